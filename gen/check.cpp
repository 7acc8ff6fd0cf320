// The checker: completes the parsed model (references, COMPONENTS OF,
// tags, extensibility, numbers, object identifiers, ranges, recursion).
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "ast.hpp"

namespace xgen {

namespace {

const size_t kMaxCopies = 100000;  // types COMPONENTS OF may copy in one run
// The same bound limits recursion depth in the evaluators below: past it they return "no result"
// or "no restriction" instead of exhausting the stack.
const int kMaxHops = 1000;  // references followed before giving up (cycles are errors)

// --- decimal integers as text ---

bool isNeg(const std::string& s) { return !s.empty() && s[0] == '-'; }

// Compares two unsigned decimal strings by length first and digit by digit only at equal length,
// so "9" is below "10". This holds only for numbers without leading zeros, which is why decMag
// strips them.
int cmpMag(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A negative number is below any non-negative one. For two negatives the result of the magnitudes
// is reversed: for -5 and -12, cmpMag("5", "12") is -1, so cmpDec gives 1 and -5 is the greater.
// An empty string is not a number here: callers test for an open side before they compare.
int cmpDec(const std::string& a, const std::string& b) {
  bool na = isNeg(a), nb = isNeg(b);
  if (na != nb) return na ? -1 : 1;
  int c = cmpMag(na ? a.substr(1) : a, nb ? b.substr(1) : b);
  return na ? -c : c;
}

// Magnitude plus one / minus one (magnitude > 0 for minus).
std::string incMag(std::string m) {
  // Carries from the last digit: in "199" both nines turn to 0 and the 1 becomes 2, giving "200".
  for (size_t i = m.size(); i-- > 0;) {
    if (m[i] != '9') {
      ++m[i];
      return m;
    }
    m[i] = '0';
  }
  // Reached only when every digit was 9: "99" has become "00" and the new leading 1 makes "100".
  return "1" + m;
}
// Borrows from the last digit: "200" becomes "199", and "100" becomes "099", from which the
// leading zero is then cut. Zero must not be passed in, since the borrow would run off the front
// and turn "0" into "9"; subOne handles zero itself.
std::string decMag(std::string m) {
  for (size_t i = m.size(); i-- > 0;) {
    if (m[i] != '0') {
      --m[i];
      break;
    }
    m[i] = '9';
  }
  // The last digit is kept even when it is 0, so that "1" minus one gives "0" and not an empty
  // string, which would mean an open side.
  size_t z = 0;
  while (z + 1 < m.size() && m[z] == '0') ++z;
  return m.substr(z);
}
// Adding one to a negative number shrinks its magnitude: "-10" gives "-9". "-1" gives "0" with the
// sign dropped, so that no "-0" arises, which cmpDec would take for a number below "0".
std::string addOne(const std::string& s) {
  if (!isNeg(s)) return incMag(s);
  std::string m = decMag(s.substr(1));
  return m == "0" ? "0" : "-" + m;
}
// The mirror of addOne: "-9" gives "-10", "0" crosses to "-1", and a positive number goes through
// decMag.
std::string subOne(const std::string& s) {
  if (isNeg(s)) return "-" + incMag(s.substr(1));
  if (s == "0") return "-1";
  return decMag(s);
}

// An evaluated constraint: the hull of the values (or sizes) it permits.
struct Eval {
  // When false, lo and hi mean nothing. When true they may still both be empty, for a constraint
  // that was evaluated and came out as MIN..MAX.
  bool restricts = false;
  std::string lo, hi;  // empty: open side
  bool ext = false;
};

Eval unrestricted() { return Eval{}; }

Eval intersect(const Eval& a, const Eval& b) {
  if (!a.restricts) return b;
  if (!b.restricts) return a;
  Eval r;
  r.restricts = true;
  r.lo = a.lo.empty() ? b.lo : (b.lo.empty() ? a.lo : (cmpDec(a.lo, b.lo) >= 0 ? a.lo : b.lo));
  r.hi = a.hi.empty() ? b.hi : (b.hi.empty() ? a.hi : (cmpDec(a.hi, b.hi) <= 0 ? a.hi : b.hi));
  r.ext = a.ext || b.ext;
  return r;
}

// One range over both operands, so a gap between them is lost: 1..3 with 7..9 gives 1..9. An
// operand without a restriction makes the whole union unrestricted, and a side that is open in
// either stays open. The exact sets with their gaps are kept by RangeSet further down.
Eval hull(const Eval& a, const Eval& b) {
  if (!a.restricts || !b.restricts) return unrestricted();
  Eval r;
  r.restricts = true;
  r.lo = (a.lo.empty() || b.lo.empty()) ? "" : (cmpDec(a.lo, b.lo) <= 0 ? a.lo : b.lo);
  r.hi = (a.hi.empty() || b.hi.empty()) ? "" : (cmpDec(a.hi, b.hi) >= 0 ? a.hi : b.hi);
  return r;
}

// The UNIVERSAL tag numbers of X.680. SEQUENCE shares 16 with SEQUENCE OF and SET shares 17 with
// SET OF, so two such alternatives in one CHOICE collide unless they are tagged. A reference, a
// CHOICE and an open type have no number of their own and give 0.
uint32_t universalTag(const Type& t) {
  switch (t.kind) {
    case Builtin::Boolean: return 1;
    case Builtin::Integer: return 2;
    case Builtin::BitString: return 3;
    case Builtin::OctetString: return 4;
    case Builtin::Null: return 5;
    case Builtin::ObjectIdentifier: return 6;
    case Builtin::Real: return 9;
    case Builtin::Enumerated: return 10;
    case Builtin::RelativeOid: return 13;
    case Builtin::Sequence:
    case Builtin::SequenceOf: return 16;
    case Builtin::Set:
    case Builtin::SetOf: return 17;
    case Builtin::UTCTime: return 23;
    case Builtin::GeneralizedTime: return 24;
    case Builtin::CharString:
      switch (t.string) {
        case StringKind::UTF8: return 12;
        case StringKind::Numeric: return 18;
        case StringKind::Printable: return 19;
        case StringKind::Teletex: return 20;
        case StringKind::Videotex: return 21;
        case StringKind::IA5: return 22;
        case StringKind::Graphic: return 25;
        case StringKind::Visible: return 26;
        case StringKind::General: return 27;
        case StringKind::Universal: return 28;
        case StringKind::BMP: return 30;
        case StringKind::ObjectDescriptor: return 7;
      }
      return 0;
    default: return 0;
  }
}

// The outermost tags a value of t can have: its own, or through an untagged
// reference the referenced type's, or every alternative's of an untagged
// CHOICE; none for an untagged open type. Each type is looked at once, so
// that CHOICEs that hold themselves cost no more than their size.
void collectTags(const Type& t, std::vector<Tag>& out, std::set<const Type*>& seen, int depth) {
  // The set belongs to the caller and must be a new one for each question asked: a type already in
  // it adds no tags, so a set reused across components would hide the tags of a second component
  // that shares a type with the first.
  if (depth > kMaxHops || !seen.insert(&t).second) return;
  if (!t.tags.empty()) {
    // Tags are stored outermost first, so the front one hides the inner tags and the type itself.
    out.push_back(t.tags.front());
    return;
  }
  switch (t.kind) {
    case Builtin::Reference:
      if (t.ref && t.ref->type) collectTags(*t.ref->type, out, seen, depth + 1);
      return;
    case Builtin::Any:
      return;
    case Builtin::Choice:
      for (const Component& c : t.components)
        if (c.type) collectTags(*c.type, out, seen, depth + 1);
      return;
    default: {
      Tag tg;
      tg.cls = TagClass::Universal;
      tg.number = universalTag(t);
      tg.mode = TagMode::Implicit;
      tg.loc = t.loc;
      out.push_back(tg);
      return;
    }
  }
}

// Every type object in t, t included, before its parts.
void forEachType(const TypePtr& t, const std::function<void(const TypePtr&)>& fn) {
  // Walks what the type contains and does not go through Type::ref, so the walk ends even when
  // types refer to each other in a circle. Since fn runs before the components are looped over, it
  // may add components to t, and those are then visited in the same walk; the pass that expands
  // COMPONENTS OF depends on this.
  if (!t) return;
  fn(t);
  for (Component& c : t->components) forEachType(c.type, fn);
  for (auto& co : t->componentsOf) forEachType(co.type, fn);
  forEachType(t->element, fn);
  // A std::function because the lambda has to call itself for nested constraints. It reaches the
  // types named by contained subtypes, which need their references resolved like any other type.
  std::function<void(const ConstraintPtr&)> walkC = [&](const ConstraintPtr& c) {
    if (!c) return;
    forEachType(c->type, fn);
    for (auto& i : c->items) walkC(i);
  };
  for (auto& c : t->constraints) walkC(c);
}

// Copying a Value copies only the pointers to its items, so each item is replaced by a copy of its
// own. checkValue rewrites values in place (it names items, erases one, turns references into
// numbers), and through a shared item that would show in the original as well.
ValuePtr cloneValue(const ValuePtr& v) {
  if (!v) return v;
  auto n = std::make_shared<Value>(*v);
  for (auto& i : n->items) i = cloneValue(i);
  return n;
}

// Gives the copy its own component types, default values, element and named-number values, since
// later passes put tags on component types and rewrite values. Constraints stay shared with the
// original, and so does the assignment that ref points to. Because of the shared constraints,
// warnIgnored, which remembers constraint objects, does not warn again for a copy.
TypePtr cloneType(const TypePtr& t) {
  if (!t) return t;
  auto n = std::make_shared<Type>(*t);
  for (Component& c : n->components) {
    c.type = cloneType(c.type);
    c.defaultValue = cloneValue(c.defaultValue);
  }
  n->element = cloneType(n->element);
  for (NamedNumber& nn : n->named) nn.value = cloneValue(nn.value);
  return n;
}

const char* kindName(Builtin k) {
  switch (k) {
    case Builtin::Sequence: return "SEQUENCE";
    case Builtin::Set: return "SET";
    case Builtin::Choice: return "CHOICE";
    case Builtin::SequenceOf: return "SEQUENCE OF";
    case Builtin::SetOf: return "SET OF";
    default: return "other";
  }
}


// --- sets of integers for the constraint checks: sorted, disjoint ranges ---

using RangeSet = std::vector<Range>;

// lo <= hi, an empty side open.
bool loLess(const std::string& a, const std::string& b) {
  // A strict order of two lower bounds: an empty one is MIN and comes before every number, and two
  // empty ones count as equal, as std::sort requires.
  if (a.empty() || b.empty()) return a.empty() && !b.empty();
  return cmpDec(a, b) < 0;
}

// Drops ranges whose lo is above hi, sorts by lower bound and joins neighbours. For {7..9, 1..3,
// 4..5, 6..2}: 6..2 goes, the rest sorts to 1..3, 4..5, 7..9, then 4 is not above 3+1, so the
// first two become 1..5, while 7 is above 5+1. The result is {1..5, 7..9}. The extensible flag is
// cleared on the way.
RangeSet normalized(RangeSet v) {
  RangeSet kept;
  for (Range& r : v)
    if (r.lo.empty() || r.hi.empty() || cmpDec(r.lo, r.hi) <= 0) kept.push_back(Range{r.lo, r.hi, false});
  std::sort(kept.begin(), kept.end(), [](const Range& a, const Range& b) { return loLess(a.lo, b.lo); });
  RangeSet out;
  for (Range& r : kept) {
    if (!out.empty()) {
      Range& last = out.back();
      // Overlapping or adjacent: one range.
      if (last.hi.empty() || (!r.lo.empty() && cmpDec(r.lo, addOne(last.hi)) <= 0)) {
        // Only a range that reaches further moves the end: after 1..9, a 2..4 changes nothing.
        // Once the last range is open upwards it absorbs all that follow, as they start no lower.
        if (!last.hi.empty() && (r.hi.empty() || cmpDec(r.hi, last.hi) > 0)) last.hi = r.hi;
        continue;
      }
    }
    out.push_back(r);
  }
  return out;
}

RangeSet uniteSets(const RangeSet& a, const RangeSet& b) {
  RangeSet v = a;
  v.insert(v.end(), b.begin(), b.end());
  return normalized(v);
}

// Overlaps every range of a with every range of b. Pairs that do not meet come out with lo above
// hi and are dropped by normalized: {1..5, 8..9} with {4..8} leaves {4..5, 8..8}. An empty result
// means that nothing is permitted, which is not the same as no restriction; the has-flags of Perm
// keep the two apart.
RangeSet intersectSets(const RangeSet& a, const RangeSet& b) {
  RangeSet v;
  for (const Range& x : a)
    for (const Range& y : b) {
      Range r;
      r.lo = x.lo.empty() ? y.lo : (y.lo.empty() ? x.lo : (cmpDec(x.lo, y.lo) >= 0 ? x.lo : y.lo));
      r.hi = x.hi.empty() ? y.hi : (y.hi.empty() ? x.hi : (cmpDec(x.hi, y.hi) <= 0 ? x.hi : y.hi));
      v.push_back(r);
    }
  return normalized(v);
}

// Collects the gaps between the ranges. For {3..5, 8..MAX}: before 3 lies MIN..2, then from
// becomes 6, before 8 lies 6..7, and the open end stops the walk. An empty set skips the loop and
// gives MIN..MAX.
RangeSet complementSet(const RangeSet& a) {
  RangeSet n = normalized(a);
  RangeSet v;
  std::string from;  // empty: from MIN
  bool open = true;  // the next gap starts at MIN
  for (const Range& r : n) {
    // A range that is open downwards has no gap before it. The flag tells "start at MIN" from a
    // start that an earlier range has set.
    if (!r.lo.empty()) v.push_back(Range{open ? "" : from, subOne(r.lo), false});
    if (r.hi.empty()) return normalized(v);
    from = addOne(r.hi);
    open = false;
  }
  v.push_back(Range{open ? "" : from, "", false});
  return normalized(v);
}

// Looks for the full set in its joined form of a single range: MIN..0 and 1..MAX pass only after
// normalized has made them one.
bool isFull(const RangeSet& a) { return a.size() == 1 && a[0].lo.empty() && a[0].hi.empty(); }

// The code points of UTF-8 text (as the lexer keeps string literals).
std::vector<uint32_t> codePoints(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    // The lead byte tells how many bytes follow, and the mask keeps its payload: 5 bits with one
    // more byte, 4 with two, 3 with three. The bytes C3 A9 give 3, then 3 * 64 + 0x29 = 233. A
    // byte from 0x80 to 0xBF in lead position is taken as a value of its own.
    const unsigned char b = static_cast<unsigned char>(s[i]);
    int more = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    uint32_t c = more == 0 ? b : b & (0x3Fu >> more);
    size_t k = 1;
    // The test against the size stops a sequence that is cut off at the end of the text. Since k
    // starts at 1, the outer loop moves on in every case.
    for (; k <= static_cast<size_t>(more) && i + k < s.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
    out.push_back(c);
    i += k;
  }
  return out;
}

// Characters become decimal text so that the same set functions serve code points, sizes and
// integers.
RangeSet pointSet(uint32_t c) { return RangeSet{Range{std::to_string(c), std::to_string(c), false}}; }

// What a constraint permits, one set per dimension of a value; a
// dimension without its flag is not restricted. Values outside a union of
// different dimensions may pass: the checks refuse only what the
// constraint certainly excludes.
struct Perm {
  // A flag that is set with an empty set beside it means that no value passes; a cleared flag
  // means that any value passes, whatever the set holds. Code that tests only the set would mix up
  // the two.
  bool hasV = false;  // integers: the value, or inside SIZE and FROM the size or character
  RangeSet v;
  bool hasS = false;  // sizes
  RangeSet s;
  bool hasA = false;  // characters
  RangeSet a;
  bool hasStr = false;  // whole string values
  std::vector<std::string> strs;
};

// A value must satisfy both sides, so a dimension restricted on one side only is taken over from
// it and one restricted on both is intersected. ("ab" | "cd") with ("cd" | "ef") leaves the string
// "cd". A default Perm is neutral here.
Perm intersectPerm(const Perm& x, const Perm& y) {
  Perm r;
  const auto dim = [](bool hx, const RangeSet& sx, bool hy, const RangeSet& sy, bool& h, RangeSet& out) {
    h = hx || hy;
    out = hx && hy ? intersectSets(sx, sy) : (hx ? sx : sy);
  };
  dim(x.hasV, x.v, y.hasV, y.v, r.hasV, r.v);
  dim(x.hasS, x.s, y.hasS, y.s, r.hasS, r.s);
  dim(x.hasA, x.a, y.hasA, y.a, r.hasA, r.a);
  r.hasStr = x.hasStr || y.hasStr;
  if (x.hasStr && y.hasStr) {
    for (const std::string& t : x.strs)
      if (std::find(y.strs.begin(), y.strs.end(), t) != y.strs.end()) r.strs.push_back(t);
  } else {
    r.strs = x.hasStr ? x.strs : y.strs;
  }
  return r;
}

// A dimension stays restricted only where both sides restrict it. SIZE (2) | FROM ("a") therefore
// restricts neither sizes nor characters: a string of another size may still pass by its
// characters, and the other way round.
Perm unitePerm(const Perm& x, const Perm& y) {
  Perm r;
  r.hasV = x.hasV && y.hasV;
  if (r.hasV) r.v = uniteSets(x.v, y.v);
  r.hasS = x.hasS && y.hasS;
  if (r.hasS) r.s = uniteSets(x.s, y.s);
  r.hasA = x.hasA && y.hasA;
  if (r.hasA) r.a = uniteSets(x.a, y.a);
  r.hasStr = x.hasStr && y.hasStr;
  if (r.hasStr) {
    r.strs = x.strs;
    for (const std::string& t : y.strs)
      if (std::find(r.strs.begin(), r.strs.end(), t) == r.strs.end()) r.strs.push_back(t);
  }
  return r;
}

// x EXCEPT y: exact where y restricts one dimension (or names string
// values), else x.
Perm exceptPerm(const Perm& x, const Perm& y) {
  Perm r = x;
  // Strings must be looked at first: a string value also sets sizes and characters, and taking
  // those away would refuse other strings of the same length. Only the listed strings are removed,
  // and where x lists none it is returned unchanged.
  if (y.hasStr) {
    if (x.hasStr) {
      r.strs.clear();
      for (const std::string& t : x.strs)
        if (std::find(y.strs.begin(), y.strs.end(), t) == y.strs.end()) r.strs.push_back(t);
    }
    return r;
  }
  // With two dimensions, excluding y means "outside one or outside the other", which separate sets
  // cannot express, so the wider x is returned. Zero dimensions means that y was not evaluated or
  // restricts nothing, and x stays too.
  const int dims = int(y.hasV) + int(y.hasS) + int(y.hasA);
  if (dims != 1) return r;
  // One range with both sides empty, which is MIN..MAX: what x permits in a dimension it does not
  // restrict. For 1..10 EXCEPT 5 the complement is {MIN..4, 6..MAX} and the result {1..4, 6..10}.
  const RangeSet full{Range{}};
  if (y.hasV) {
    r.v = intersectSets(x.hasV ? x.v : full, complementSet(y.v));
    r.hasV = true;
  } else if (y.hasS) {
    r.s = intersectSets(x.hasS ? x.s : full, complementSet(y.s));
    r.hasS = true;
  } else {
    r.a = intersectSets(x.hasA ? x.a : full, complementSet(y.a));
    r.hasA = true;
  }
  return r;
}

// Completes the modules in place through a fixed series of passes that run() starts, each relying
// on what the ones before it have filled in. Names are looked up through one scope per module, and
// mTypeModule tells in which module's scope the names inside a type are to be read. Several passes
// remember the types they have handled by address, so that a type reached twice is worked on once
// and recursive types come to an end. Findings go through mD, which some steps point at a scratch
// list for a while to keep repeated messages out.
class Checker {
 public:
  Checker(std::vector<std::unique_ptr<Module>>& mods, Diagnostics& d) : mMods(mods), mD(&d) {}

  void run() {
    // Scopes come first for all modules, since an import or a reference may name a module that
    // stands later in the list.
    buildScopes();
    resolveImports();
    // Notes where each type is written before any copy exists. Copies made later get the module of
    // their source, so that names inside them are still looked up there.
    for (auto& m : mMods) forModuleTypes(*m, [&](const TypePtr& t) { mTypeModule.emplace(t.get(), m.get()); });
    // References must be resolved before tags are settled, because whether an IMPLICIT tag can
    // stand depends on the type behind the reference.
    forAll([&](Module& m, Type& t) { resolveRef(m, t); });
    forAll([&](Module& m, Type& t) { settleTags(m, t); });
    // Expansion follows the settling of tags, so copied components carry the modes of the module
    // they were written in. It comes before automatic tagging, so that the numbers run over the
    // final component list and copies arrive without automatic tags.
    forAll([&](Module&, Type& t) { expandComponentsOf(t); });
    forAll([&](Module& m, Type& t) { autoTag(m, t); });
    checkRecursion();
    // Numbers the named numbers and ENUMERATED items, which the value and range passes after it
    // look up.
    forAll([&](Module& m, Type& t) { checkLocal(m, t); });
    for (auto& m : mMods)
      for (auto& v : m->values) checkValue(*m, *v->type, *v->value, 0);
    forAll([&](Module& m, Type& t) {
      for (Component& c : t.components) {
        if (!c.defaultValue) continue;
        // A copy's value was checked where it was written: say nothing twice.
        Diagnostics scratch;
        // checkValue and everything it calls report through mD, so changing the pointer silences
        // the whole call. It has to be put back before the next component.
        Diagnostics* keep = mD;
        if (c.fromComponentsOf) mD = &scratch;
        checkValue(m, *c.type, *c.defaultValue, 0);
        mD = keep;
      }
    });
    // Errors in bounds and the warnings for ignored constraints come out in this pass.
    // computeCheck evaluates the same constraints again without reporting, so it has to run
    // afterwards.
    forAll([&](Module& m, Type& t) { computeRanges(m, t, 0); });
    forAll([&](Module& m, Type& t) { computeCheck(m, t, 0); });
  }

  // Every type of every module with the module it is written in (copies
  // made by COMPONENTS OF: the module of what they copy).
  void forAll(const std::function<void(Module&, Type&)>& fn) {
    // Copies that fn adds to a type are visited in the same pass, since a type is handed over
    // before its parts. A type without an entry counts as belonging to the module being walked.
    for (auto& m : mMods)
      forModuleTypes(*m, [&](const TypePtr& t) {
        auto it = mTypeModule.find(t.get());
        fn(it != mTypeModule.end() ? *it->second : *m, *t);
      });
  }

 private:
  struct Scope {
    std::map<std::string, TypeAssignment*> types;
    std::map<std::string, ValueAssignment*> values;
    std::map<std::string, Module*> imported;  // null: from a module not found
  };

  void forModuleTypes(Module& m, const std::function<void(const TypePtr&)>& fn) {
    for (auto& a : m.types) forEachType(a->type, fn);
    for (auto& v : m.values) forEachType(v->type, fn);
  }

  static std::string where(const Loc& l) { return "line " + std::to_string(l.line); }

  // The first module of a name is the one that imports find. A second one still gets a scope, so
  // its own types are resolved and checked too.
  void buildScopes() {
    for (auto& m : mMods) {
      auto it = mByName.find(m->name);
      if (it != mByName.end()) {
        mD->error(m->loc, "module " + m->name + " defined twice (first at " + it->second->file + ":" +
                              std::to_string(it->second->loc.line) + ")");
        continue;
      }
      mByName[m->name] = m.get();
    }
    for (auto& m : mMods) {
      Scope& s = mScopes[m.get()];
      for (auto& a : m->types) {
        // emplace leaves an existing entry alone, so the first assignment keeps the name and
        // r.first leads to it for the message.
        auto r = s.types.emplace(a->name, a.get());
        if (!r.second)
          mD->error(a->loc, "duplicate assignment " + a->name + " (first at " + where(r.first->second->loc) + ")");
      }
      for (auto& v : m->values) {
        auto r = s.values.emplace(v->name, v.get());
        if (!r.second)
          mD->error(v->loc, "duplicate assignment " + v->name + " (first at " + where(r.first->second->loc) + ")");
      }
    }
  }

  // Imported names count as well, so a module can pass on a symbol that it imports itself.
  bool defines(Module* m, const std::string& name) {
    Scope& s = mScopes[m];
    return s.types.count(name) || s.values.count(name) || s.imported.count(name);
  }

  void resolveImports() {
    for (auto& m : mMods) {
      Scope& s = mScopes[m.get()];
      for (auto& imp : m->imports) {
        auto it = mByName.find(imp.module);
        Module* src = it == mByName.end() ? nullptr : it->second;
        if (!src) mD->error(imp.loc, "module " + imp.module + " not found");
        for (auto& sym : imp.symbols) {
          if (s.types.count(sym.first) || s.values.count(sym.first))
            mD->error(sym.second, sym.first + " is both imported and defined in module " + m->name);
          // The name is recorded even when src is null. findIn can then tell a name from a missing
          // module from an undefined one, and its uses give no further errors.
          s.imported[sym.first] = src;
        }
      }
    }
    // Symbols checked once every module's imports are known (re-exports).
    for (auto& m : mMods) {
      for (auto& imp : m->imports) {
        auto it = mByName.find(imp.module);
        if (it == mByName.end()) continue;
        Module* src = it->second;
        for (auto& sym : imp.symbols) {
          if (!defines(src, sym.first)) {
            mD->error(sym.second, sym.first + " is not defined in module " + imp.module);
            mScopes[m.get()].imported[sym.first] = nullptr;  // its uses are not errors again
          } else if (!src->exportsAll &&
                     std::none_of(src->exports.begin(), src->exports.end(),
                                  [&](const std::pair<std::string, Loc>& e) { return e.first == sym.first; })) {
            // The import entry stays usable after this error, so references to the symbol still
            // resolve and only the import itself is reported.
            mD->error(sym.second, sym.first + " is not exported by module " + imp.module);
          }
        }
      }
      if (!m->exportsAll)
        for (auto& e : m->exports)
          if (!defines(m.get(), e.first)) mD->error(e.second, "exported symbol " + e.first + " is not defined");
    }
  }

  // The type assignment `name` means in module m (its own, then imported);
  // `known` is false when it comes from a module that was not found.
  TypeAssignment* findType(Module* m, const std::string& name, bool& known) {
    return findIn(&Scope::types, m, name, known, 0);
  }

  ValueAssignment* findValue(Module* m, const std::string& name, bool& known) {
    return findIn(&Scope::values, m, name, known, 0);
  }

  // The assignment of the given table that name means in module m,
  // following imports.
  template <class A>
  A* findIn(std::map<std::string, A*> Scope::*table, Module* m, const std::string& name,
            bool& known, int depth) {
    // The member pointer picks the table of types or of values, so one search serves both. A
    // module's own definition wins over an import of the same name, and imports are followed from
    // module to module. If two modules import a name from each other, the search ends at kMaxHops
    // with null and known still true, so the caller reports the name as undefined.
    known = true;
    if (!m || depth > kMaxHops) return nullptr;
    Scope& s = mScopes[m];
    auto t = (s.*table).find(name);
    if (t != (s.*table).end()) return t->second;
    auto i = s.imported.find(name);
    if (i != s.imported.end()) {
      if (!i->second) {
        known = false;
        return nullptr;
      }
      return findIn(table, i->second, name, known, depth + 1);
    }
    return nullptr;
  }

  void resolveRef(Module& m, Type& t) {
    if (t.kind != Builtin::Reference || t.ref) return;
    bool known = true;
    // A reference written with a module name is looked up in that module's scope, not in m's. A
    // failed lookup leaves ref null, and later passes take that as "already reported".
    if (!t.refModule.empty()) {
      auto it = mByName.find(t.refModule);
      if (it == mByName.end()) {
        mD->error(t.loc, "module " + t.refModule + " not found");
        return;
      }
      t.ref = findType(it->second, t.refName, known);
      if (!t.ref && known) mD->error(t.loc, "type " + t.refName + " is not defined in module " + t.refModule);
      return;
    }
    t.ref = findType(&m, t.refName, known);
    if (!t.ref && known) mD->error(t.loc, "type " + t.refName + " is not defined");
  }

  // The type inside the tag at index i of t is an untagged CHOICE or open
  // type, which an IMPLICIT tag cannot replace.
  static bool innerIsChoiceOrAny(const Type& t, size_t i) {
    // Another tag inside tag i is what an IMPLICIT tag would replace, so the type behind it does
    // not matter. The same holds when a tag turns up on a referenced type further down.
    if (i + 1 < t.tags.size()) return false;
    const Type* p = &t;
    for (int hop = 0; hop <= kMaxHops; ++hop) {
      if (p->kind == Builtin::Choice || p->kind == Builtin::Any) return true;
      if (p->kind != Builtin::Reference || !p->ref || !p->ref->type) return false;
      p = p->ref->type.get();
      if (!p->tags.empty()) return false;
    }
    return false;
  }

  // Turns Default into the module's mode, where AUTOMATIC counts as IMPLICIT, and then makes
  // IMPLICIT into EXPLICIT around an untagged CHOICE or open type. With Foo a CHOICE, [0] Foo in a
  // module of IMPLICIT TAGS ends up EXPLICIT.
  static void settleTag(TagDefault def, Type& t, size_t i) {
    Tag& tg = t.tags[i];
    if (tg.mode == TagMode::Default) tg.mode = def == TagDefault::Explicit ? TagMode::Explicit : TagMode::Implicit;
    if (tg.mode == TagMode::Implicit && innerIsChoiceOrAny(t, i)) tg.mode = TagMode::Explicit;
  }

  void settleTags(Module& m, Type& t) {
    for (size_t i = 0; i < t.tags.size(); ++i) {
      // Tested before settleTag changes the mode, so the warning is given only where IMPLICIT was
      // written out and not where it came from the module's default.
      if (t.tags[i].mode == TagMode::Implicit && innerIsChoiceOrAny(t, i))
        mD->warning(t.tags[i].loc, "IMPLICIT tag on a CHOICE or open type: made EXPLICIT");
      settleTag(m.tagDefault, t, i);
    }
  }

  // Follows references to the defining type (mutable).
  static Type* follow(Type* t) {
    // Unlike resolved(), it gives null when a reference in the chain is unresolved or the chain is
    // too long, so a result that is not null is a real definition.
    for (int hop = 0; t && t->kind == Builtin::Reference && hop <= kMaxHops; ++hop)
      t = t->ref && t->ref->type ? t->ref->type.get() : nullptr;
    return t && t->kind != Builtin::Reference ? t : nullptr;
  }

  void expandComponentsOf(Type& t) {
    if (t.componentsOf.empty() || mCopyLimitHit) return;
    if (mExpanding.count(&t)) return;  // reported by the caller that found the cycle
    mExpanding.insert(&t);
    std::vector<Type::ComponentsOf> list;
    // Taking the entries off the type marks it as done: a later visit, from the walk or from
    // another type that includes this one, finds nothing left to expand.
    list.swap(t.componentsOf);
    // Last written first, so that the positions of those before stay valid
    // and two at one position keep their order.
    std::reverse(list.begin(), list.end());
    for (auto& co : list) {
      Type* src = follow(co.type.get());
      if (!src) {
        // A null src with an unresolved reference was reported by resolveRef. Only a reference
        // that leads nowhere further on, or a type that is no reference, gets a message here.
        if (co.type->kind != Builtin::Reference || co.type->ref)
          mD->error(co.loc, "COMPONENTS OF needs a " + std::string(kindName(t.kind)) + " type");
        continue;
      }
      if (src->kind != t.kind) {
        if (t.kind == Builtin::Set && src->kind == Builtin::Sequence) {
          mD->warning(co.loc, "COMPONENTS OF a SEQUENCE type in a SET");
        } else {
          // The XML names join words with underscores, so SEQUENCE_OF is turned back into SEQUENCE
          // OF for the message. ANY has an empty XML name and needs its own text.
          std::string what = src->kind == Builtin::Any ? "ANY" : xmlTypeName(*src);
          std::replace(what.begin(), what.end(), '_', ' ');
          mD->error(co.loc, "COMPONENTS OF needs a " + std::string(kindName(t.kind)) + " type, not " + what);
          continue;
        }
      }
      // Types being expanded further up the call chain are in mExpanding, so finding src there
      // means that the inclusion has come round in a circle.
      if (src == &t || mExpanding.count(src)) {
        mD->error(co.loc, "COMPONENTS OF includes the type itself");
        continue;
      }
      // The source must be complete first: what it takes in by its own COMPONENTS OF is to be
      // copied along with its other components. Its extension additions are left out below.
      expandComponentsOf(*src);
      std::vector<Component> copies;
      for (const Component& c : src->components) {
        if (c.extension) continue;
        Component n = c;
        // The copied Component still points to the source's type. Without its own clone, tags
        // added to the copy would also appear on the source component.
        n.type = cloneType(c.type);
        auto srcModule = mTypeModule.find(src);
        size_t types = 0;
        forEachType(n.type, [&](const TypePtr& x) {
          ++types;
          if (srcModule != mTypeModule.end()) mTypeModule[x.get()] = srcModule->second;
        });
        // COMPONENTS OF of types made of COMPONENTS OF double at each step.
        mCopied += types;
        // One component doubled 17 times already makes 131072 copies. The flag set below ends
        // later expansions, and t is taken out of mExpanding so that it does not look like part of
        // a cycle.
        if (mCopied > kMaxCopies) {
          mD->error(co.loc, "COMPONENTS OF copies more than " + std::to_string(kMaxCopies) + " types");
          mExpanding.erase(&t);
          mCopyLimitHit = true;
          return;
        }
        n.defaultValue = cloneValue(c.defaultValue);
        n.fromComponentsOf = true;
        // The copy sits in another type and may lie on other cycles, so the mark is left for
        // checkRecursion to set.
        n.indirect = false;
        copies.push_back(std::move(n));
      }
      // The position counts components as written. For { a, COMPONENTS OF X, b, COMPONENTS OF Y }
      // the positions are 1 and 2: Y goes in behind b first, then X behind a. In the other order,
      // X's components would have moved b and position 2 would no longer be behind it.
      size_t at = std::min(co.position, t.components.size());
      t.components.insert(t.components.begin() + static_cast<std::ptrdiff_t>(at), copies.begin(), copies.end());
    }
    mExpanding.erase(&t);
  }

  void autoTag(Module& m, Type& t) {
    if (m.tagDefault != TagDefault::Automatic) return;
    if (t.kind != Builtin::Sequence && t.kind != Builtin::Set && t.kind != Builtin::Choice) return;
    // Types inside constraints are shared between a type and its COMPONENTS OF copies, so the walk
    // can meet one more than once. A second run would put another layer of tags on its components.
    if (mAutoTagged.count(&t)) return;
    mAutoTagged.insert(&t);
    // One tag written on a component turns automatic tagging off for the whole type. Tags on
    // components that came in by COMPONENTS OF do not count.
    for (const Component& c : t.components)
      if (!c.fromComponentsOf && c.type && !c.type->tags.empty()) return;
    uint32_t n = 0;
    // Numbers run over all components in their order, copies included. In { a INTEGER, b CHOICE
    // {...} } a gets [0] IMPLICIT and b gets [1], which settleTag turns into EXPLICIT. The new tag
    // goes to the front because it is the outermost, and it has to be in the list before settleTag
    // looks at index 0.
    for (Component& c : t.components) {
      if (!c.type) continue;
      Tag tg;
      tg.cls = TagClass::Context;
      tg.number = n++;
      tg.mode = TagMode::Implicit;
      tg.loc = c.loc;
      c.type->tags.insert(c.type->tags.begin(), tg);
      settleTag(m.tagDefault, *c.type, 0);
    }
  }

  // --- recursion ---
  struct Edge {
    // One step from a type to another that it holds by value.
    Type* to;
    Component* comp;  // null for a reference
    bool breaks;      // OPTIONAL, DEFAULT or a CHOICE alternative
  };

  // Builds a graph of the types held by value and looks for cycles in two rounds. In T ::=
  // SEQUENCE { next T OPTIONAL } the edge from T to the reference breaks and the one from the
  // reference to T does not. The first round finds both types in one group and marks next as
  // indirect; the second, without the breaking edge, finds no cycle. Without OPTIONAL the cycle
  // would remain and be an error.
  void checkRecursion() {
    std::map<Type*, TypeAssignment*> owner;
    std::vector<Type*> nodes;
    for (auto& m : mMods)
      for (auto& a : m->types) {
        TypeAssignment* ta = a.get();
        forEachType(a->type, [&](const TypePtr& t) {
          if (owner.emplace(t.get(), ta).second) nodes.push_back(t.get());
        });
      }
    std::map<Type*, std::vector<Edge>> edges;
    for (Type* t : nodes) {
      auto& e = edges[t];
      // The element of SEQUENCE OF and SET OF gets no edge, so a cycle through a list is neither
      // marked nor refused.
      if (t->kind == Builtin::Sequence || t->kind == Builtin::Set || t->kind == Builtin::Choice) {
        for (Component& c : t->components)
          if (c.type)
            e.push_back({c.type.get(), &c, t->kind == Builtin::Choice || c.optional || c.defaultValue != nullptr});
      } else if (t->kind == Builtin::Reference && t->ref && t->ref->type) {
        e.push_back({t->ref->type.get(), nullptr, false});
      }
    }
    auto sccs = components(nodes, edges, false);
    for (auto& scc : sccs) {
      std::set<Type*> in(scc.begin(), scc.end());
      // A group of one type is a cycle only if the type has an edge to itself, which is tested
      // next.
      bool cyclic = scc.size() > 1;
      for (Type* t : scc)
        for (Edge& e : edges[t])
          if (e.to == t) cyclic = true;
      if (!cyclic) continue;
      // Only edges that stay inside the group are on a cycle; an OPTIONAL component that leads out
      // of it is left as it is. comp is set on each edge that breaks, since reference edges are
      // created with breaks false.
      for (Type* t : scc)
        for (Edge& e : edges[t])
          if (e.breaks && in.count(e.to)) e.comp->indirect = true;
      // What is left without the edges that break a cycle must be acyclic.
      std::map<Type*, std::vector<Edge>> hard;
      for (Type* t : scc)
        for (Edge& e : edges[t])
          if (!e.breaks && in.count(e.to)) hard[t].push_back(e);
      for (auto& bad : components(scc, hard, true)) {
        std::vector<TypeAssignment*> names;
        for (Type* t : bad)
          if (std::find(names.begin(), names.end(), owner[t]) == names.end()) names.push_back(owner[t]);
        // The group comes in the order the search popped it. Sorting by file and line gives a
        // steady message, placed at the first of the types.
        std::sort(names.begin(), names.end(), [](TypeAssignment* a, TypeAssignment* b) {
          return a->loc.file != b->loc.file ? a->loc.file < b->loc.file : a->loc.line < b->loc.line;
        });
        std::string list;
        for (auto* n : names) list += (list.empty() ? "" : ", ") + n->name;
        bool one = names.size() == 1;
        mD->error(names.front()->loc, (one ? "type " : "types ") + list + (one ? " contains itself" : " contain themselves") +
                                          " by value: no SEQUENCE OF, SET OF, OPTIONAL or CHOICE on the cycle");
      }
    }
  }

  // Strongly connected components (Tarjan, without recursion so that a long
  // chain of references cannot exhaust the stack); with onlyCycles, only
  // those that hold a cycle.
  std::vector<std::vector<Type*>> components(const std::vector<Type*>& nodes,
                                             std::map<Type*, std::vector<Edge>>& edges, bool onlyCycles) {
    // index is the order in which nodes were first met; low is the smallest index known to be
    // reachable among nodes still on the stack. A node whose low equals its own index is the first
    // one met of its group, and the group is what lies on the stack from it upwards.
    std::map<Type*, int> index, low;
    std::set<Type*> onStack;
    std::vector<Type*> stack;
    std::vector<std::vector<Type*>> out;
    int counter = 0;
    static const std::vector<Edge> none;
    auto edgesOf = [&](Type* v) -> const std::vector<Edge>& {
      auto it = edges.find(v);
      return it == edges.end() ? none : it->second;
    };
    // Stands for one call of the recursive form: the node and how far its edges have been
    // followed.
    struct Frame {
      Type* v;
      size_t next;  // the next edge to follow
    };
    for (Type* root : nodes) {
      if (index.count(root)) continue;
      std::vector<Frame> calls{{root, 0}};
      index[root] = low[root] = counter++;
      stack.push_back(root);
      onStack.insert(root);
      while (!calls.empty()) {
        Frame& f = calls.back();
        // v is copied out, and the edge counter moved on below, before anything is pushed:
        // push_back on calls may move the frames and leave f dangling.
        Type* v = f.v;
        const std::vector<Edge>& es = edgesOf(v);
        if (f.next < es.size()) {
          Type* w = es[f.next++].to;
          if (!index.count(w)) {
            index[w] = low[w] = counter++;
            stack.push_back(w);
            onStack.insert(w);
            calls.push_back({w, 0});
          } else if (onStack.count(w)) {
            // A node already off the stack belongs to a finished group that cannot lead back to v,
            // so only nodes on the stack lower low[v].
            low[v] = std::min(low[v], index[w]);
          }
          continue;
        }
        if (low[v] == index[v]) {
          std::vector<Type*> scc;
          Type* w;
          do {
            w = stack.back();
            stack.pop_back();
            onStack.erase(w);
            scc.push_back(w);
          } while (w != v);
          // Most groups are single nodes without a cycle. With onlyCycles such a node is kept only
          // if an edge leads from it to itself.
          bool keep = !onlyCycles || scc.size() > 1;
          for (const Edge& e : es)
            if (e.to == v) keep = true;
          if (keep) out.push_back(std::move(scc));
        }
        calls.pop_back();
        // The step after a recursive call returns: the parent, now on top, can reach what v
        // reached. Without it a cycle longer than one edge would fall apart into single nodes.
        if (!calls.empty()) low[calls.back().v] = std::min(low[calls.back().v], low[v]);
      }
    }
    return out;
  }

  // --- names, numbers, extensibility ---
  void checkLocal(Module& m, Type& t) {
    if (t.kind == Builtin::Sequence || t.kind == Builtin::Set || t.kind == Builtin::Choice ||
        t.kind == Builtin::Enumerated)
      t.extensible = t.hasExtensionMarker || m.extensibilityImplied;
    if (t.kind == Builtin::Sequence || t.kind == Builtin::Set || t.kind == Builtin::Choice) {
      // Runs after COMPONENTS OF is expanded, so a copied component that clashes with a written
      // one is found too.
      std::map<std::string, const Component*> seen;
      for (const Component& c : t.components) {
        auto r = seen.emplace(c.name, &c);
        if (!r.second)
          mD->error(c.loc, std::string("duplicate ") + (t.kind == Builtin::Choice ? "alternative " : "component ") +
                              c.name + " (first at " + where(r.first->second->loc) + ")");
        if (c.type && c.type->kind == Builtin::Any && !c.type->definedBy.empty() &&
            std::none_of(t.components.begin(), t.components.end(),
                         [&](const Component& o) { return o.name == c.type->definedBy; }))
          mD->error(c.type->loc, "ANY DEFINED BY " + c.type->definedBy + ": no such component");
      }
    }
    if (t.kind == Builtin::Set || t.kind == Builtin::Choice) checkDistinctTags(t);
    if (t.kind == Builtin::Integer || t.kind == Builtin::BitString || t.kind == Builtin::Enumerated) {
      std::map<std::string, const NamedNumber*> seen;
      for (const NamedNumber& n : t.named) {
        auto r = seen.emplace(n.name, &n);
        if (!r.second) mD->error(n.loc, "duplicate name " + n.name + " (first at " + where(r.first->second->loc) + ")");
      }
      if (t.kind == Builtin::Enumerated) {
        numberEnum(m, t);
      } else {
        for (NamedNumber& n : t.named) {
          std::string v;
          // Named numbers are evaluated without a list of names, so one cannot be defined by a
          // sibling's name. If the evaluation fails, number stays empty, and integerOf takes that
          // as "not known yet".
          if (n.value && integerOf(m, *n.value, nullptr, v, 0)) {
            if (t.kind == Builtin::BitString && isNeg(v)) mD->error(n.loc, "a named bit must not be negative");
            n.number = v;
          }
        }
      }
    }
  }

  static std::string tagName(const Tag& t) {
    // Indexed by TagClass, so the order must follow the enum. A context-specific tag has no class
    // word: [2] beside [APPLICATION 2].
    static const char* const cls[] = {"UNIVERSAL ", "APPLICATION ", "", "PRIVATE "};
    return "[" + std::string(cls[static_cast<int>(t.cls)]) + std::to_string(t.number) + "]";
  }

  // The alternatives of a CHOICE and the components of a SET must differ
  // in their tags.
  void checkDistinctTags(const Type& t) {
    // Maps each tag to the first component that can begin with it. In CHOICE { a INTEGER, b CHOICE
    // { c INTEGER, d NULL } } b brings in the tags 2 and 5, and 2 is already a's, so b is
    // reported.
    std::map<std::pair<int, uint32_t>, const Component*> seen;
    for (const Component& c : t.components) {
      if (!c.type) continue;
      std::vector<Tag> tags;
      std::set<const Type*> visited;
      collectTags(*c.type, tags, visited, 0);
      for (const Tag& tg : tags) {
        auto r = seen.emplace(std::make_pair(static_cast<int>(tg.cls), tg.number), &c);
        // A component may bring the same tag twice through a nested CHOICE. That is a clash inside
        // the nested type, which gets its own check, and not one between the components here.
        if (!r.second && r.first->second != &c) {
          mD->error(c.loc, "tag " + tagName(tg) + " of " + c.name + " is also the tag of " + r.first->second->name);
          break;
        }
      }
    }
  }

  // Three rounds: root items with a number, root items without one, then the additions in order.
  // For { a, b(0), c, ..., d } b takes 0 first, a and c get the free numbers 1 and 2, and d starts
  // at 0 and moves up to 3. Doing a before b would give both 0.
  void numberEnum(Module& m, Type& t) {
    std::set<std::string, bool (*)(const std::string&, const std::string&)> used(
        [](const std::string& a, const std::string& b) { return cmpDec(a, b) < 0; });
    std::map<std::string, const NamedNumber*> byNumber;
    auto take = [&](NamedNumber& n) {
      auto r = byNumber.emplace(n.number, &n);
      if (!r.second)
        mD->error(n.loc, "duplicate number " + n.number + " in ENUMERATED (" + r.first->second->name + " has it)");
      used.insert(n.number);
    };
    for (NamedNumber& n : t.named)
      if (!n.extension && n.value) {
        std::string v;
        if (integerOf(m, *n.value, nullptr, v, 0)) {
          n.number = v;
          take(n);
        }
      }
    std::string next = "0";
    // next is not advanced after an item takes it; the loop does that for the following item,
    // since the number is then in used.
    for (NamedNumber& n : t.named)
      if (!n.extension && !n.value) {
        while (used.count(next)) next = addOne(next);
        n.number = next;
        take(n);
      }
    // An addition without a number: the smallest unused value above the
    // additions before it.
    std::string last;
    for (NamedNumber& n : t.named) {
      if (!n.extension) continue;
      if (n.value) {
        std::string v;
        if (!integerOf(m, *n.value, nullptr, v, 0)) continue;
        // The number is kept in spite of the error, so that the items after it are compared with
        // what was written and no number is missing.
        if (!last.empty() && cmpDec(v, last) <= 0)
          mD->error(n.loc, "an ENUMERATED addition's number must be greater than the additions' before it");
        n.number = v;
      } else {
        std::string v = last.empty() ? "0" : addOne(last);
        while (used.count(v)) v = addOne(v);
        n.number = v;
      }
      last = n.number;
      take(n);
    }
  }

  // --- values ---
  // The integer that v stands for: a number, a named number of `names`
  // (INTEGER's), or a reference to an INTEGER value.
  bool integerOf(Module& m, const Value& v, const Type* names, std::string& out, int depth) {
    // Writes out only when it succeeds. names is the type whose named numbers v may use, or null
    // where only numbers and value references are allowed.
    if (depth > kMaxHops) return false;
    if (v.kind == Value::Kind::Integer) {
      out = v.text;
      return true;
    }
    if (v.kind != Value::Kind::Identifier) {
      mD->error(v.loc, "expected an integer value");
      return false;
    }
    // Named numbers come before value references of the same name. resolved() lets a constraint on
    // a type reference use the names of the INTEGER type behind it.
    if (names) {
      const Type* r = &resolved(*names);
      for (const NamedNumber& n : r->named)
        if (n.name == v.text) {
          // number is filled by checkLocal. When the type has not had its turn yet, the value as
          // written is evaluated instead; the comparison with v keeps a named number from being
          // evaluated through itself.
          if (!n.number.empty()) {
            out = n.number;
            return true;
          }
          if (n.value && n.value.get() != &v) return integerOf(m, *n.value, nullptr, out, depth + 1);
        }
    }
    bool known = true;
    ValueAssignment* a = findValue(&m, v.text, known);
    if (!a) {
      if (known) mD->error(v.loc, "value " + v.text + " is not defined");
      return false;
    }
    if (!a->value || !a->module || !enter(a)) return false;
    // The assigned value is read in the module and with the type of its own assignment, since its
    // names mean nothing in the module that uses it. Taking it out of mEvaluating afterwards lets
    // the same value be used again elsewhere.
    bool ok = integerOf(*a->module, *a->value, a->type.get(), out, depth + 1);
    mEvaluating.erase(a);
    return ok;
  }

  // Marks a value assignment as being evaluated; false (and an error, once)
  // when it already is: its value is defined by itself.
  bool enter(const ValueAssignment* a) {
    // mEvaluating holds the values on the current path, so a caller that got true must erase the
    // value when it is done. With a ::= b and b ::= a, the second arrival at a is refused, and
    // mCyclic keeps the message from coming again with each use.
    if (mEvaluating.insert(a).second) return true;
    if (mCyclic.insert(a).second) mD->error(a->loc, "value " + a->name + " is defined by itself");
    return false;
  }

  // Object identifier arcs of v (a value of OBJECT IDENTIFIER, or of
  // RELATIVE-OID when relative).
  bool oidArcs(Module& m, Value& v, bool relative, int depth) {
    if (depth > kMaxHops) return false;
    // Arcs that are already there mean that the value was completed earlier. A failed value keeps
    // an empty list, because arcs are gathered in a local list and stored only at the end.
    if (!v.arcs.empty()) return true;
    if (v.kind == Value::Kind::Identifier) {
      ValueAssignment* a = lookupValue(m, v);
      if (!a) return false;
      v.ref = a;
      if (!enter(a)) return false;
      bool ok = oidArcs(*a->module, *a->value, relative, depth + 1);
      mEvaluating.erase(a);
      if (!ok) return false;
      v.arcs = a->value->arcs;
      return true;
    }
    if (v.kind != Value::Kind::Braces) {
      mD->error(v.loc, relative ? "expected a RELATIVE-OID value" : "expected an OBJECT IDENTIFIER value");
      return false;
    }
    std::vector<std::string> arcs;
    for (size_t i = 0; i < v.items.size(); ++i) {
      Value& it = *v.items[i];
      if (it.kind == Value::Kind::Integer) {
        if (isNeg(it.text)) {
          mD->error(it.loc, "an object identifier arc must not be negative");
          return false;
        }
        arcs.push_back(it.text);
        continue;
      }
      if (it.kind != Value::Kind::Identifier) {
        mD->error(it.loc, "bad object identifier component");
        return false;
      }
      // In name(ref) the name in front is only a label, and the arc is the integer behind ref. The
      // form name(1) was handled above as a plain number.
      if (!it.name.empty()) {  // name(ref)
        std::string n;
        if (!integerOf(m, it, nullptr, n, depth + 1)) return false;
        arcs.push_back(n);
        continue;
      }
      // { iso member-body 5 } gives 1, 2, 5: iso is known in first place, and member-body in
      // second place after 1. A value assignment of the same name in this module takes precedence
      // over the well-known meaning.
      std::string wk = wellKnownArc(arcs, it.text, relative, i);
      if (!wk.empty() && (!mScopes[&m].values.count(it.text))) {
        arcs.push_back(wk);
        continue;
      }
      ValueAssignment* a = lookupValue(m, it);
      if (!a) return false;
      it.ref = a;
      // The type of the referenced value decides what it adds: an INTEGER one arc, an OBJECT
      // IDENTIFIER all of its arcs but only as the first item, a RELATIVE-OID all of its arcs at
      // any place. With base as { iso 2 }, { base 5 } gives 1, 2, 5.
      const Type& at = resolved(*a->type);
      if (at.kind == Builtin::Integer) {
        std::string n;
        if (!integerOf(*a->module, *a->value, a->type.get(), n, depth + 1)) return false;
        arcs.push_back(n);
      } else if ((at.kind == Builtin::ObjectIdentifier && i == 0 && !relative) ||
                 at.kind == Builtin::RelativeOid) {
        if (!enter(a)) return false;
        bool ok = oidArcs(*a->module, *a->value, at.kind == Builtin::RelativeOid, depth + 1);
        mEvaluating.erase(a);
        if (!ok) return false;
        arcs.insert(arcs.end(), a->value->arcs.begin(), a->value->arcs.end());
      } else {
        mD->error(it.loc, it.text + " cannot stand in an object identifier here");
        return false;
      }
    }
    if (arcs.empty()) {
      mD->error(v.loc, "an object identifier needs at least one arc");
      return false;
    }
    v.arcs = arcs;
    return true;
  }

  static std::string wellKnownArc(const std::vector<std::string>& before, const std::string& name, bool relative,
                                  size_t i) {
    if (relative) return "";
    if (i == 0) {
      if (name == "itu-t" || name == "ccitt") return "0";
      if (name == "iso") return "1";
      if (name == "joint-iso-itu-t" || name == "joint-iso-ccitt") return "2";
      return "";
    }
    // i counts items and before counts arcs, and both must be 1: if the first item was a reference
    // that brought in several arcs, the second item is no longer the second arc.
    if (i != 1 || before.size() != 1) return "";
    if (before[0] == "1") {
      if (name == "standard") return "0";
      if (name == "registration-authority") return "1";
      if (name == "member-body") return "2";
      if (name == "identified-organization") return "3";
    } else if (before[0] == "0") {
      if (name == "recommendation") return "0";
      if (name == "question") return "1";
      if (name == "administration") return "2";
      if (name == "network-operator") return "3";
      if (name == "identified-organization") return "4";
    }
    return "";
  }

  ValueAssignment* lookupValue(Module& m, const Value& v) {
    bool known = true;
    ValueAssignment* a = findValue(&m, v.text, known);
    if (!a && known) mD->error(v.loc, "value " + v.text + " is not defined");
    // Gives callers the promise they build on: a result that is not null has a value, a module and
    // a type and can be used without further tests.
    if (a && (!a->value || !a->module || !a->type)) return nullptr;
    return a;
  }

  // Checks v as a value of type t and completes it: references resolved,
  // object identifiers expanded, SEQUENCE values' items named.
  void checkValue(Module& m, const Type& t, Value& v, int depth) {
    if (depth > kMaxHops) return;
    const Type& r = resolved(t);
    if (r.kind == Builtin::Reference) return;  // unresolved: reported already
    switch (r.kind) {
      case Builtin::Integer:
        if (v.kind == Value::Kind::Identifier) {
          // A named number stays an Identifier under its own name. A reference to another value is
          // replaced by the number it stands for, with ref still telling where it came from.
          for (const NamedNumber& n : r.named)
            if (n.name == v.text) return;
          ValueAssignment* a = lookupValue(m, v);
          std::string n;
          if (a && integerOf(*a->module, *a->value, a->type.get(), n, depth + 1)) {
            v.ref = a;
            v.kind = Value::Kind::Integer;
            v.text = n;
          }
        } else if (v.kind != Value::Kind::Integer) {
          mD->error(v.loc, "expected an INTEGER value");
        }
        return;
      case Builtin::Boolean:
        if (v.kind == Value::Kind::Identifier) {
          ValueAssignment* a = lookupValue(m, v);
          if (!a) return;
          v.ref = a;
          // Follows a chain of references, each read in the module of the assignment it stands in,
          // until a literal is found, and then copies the literal into v. The hop limit ends a
          // chain that runs in a circle.
          for (int hop = 0; a && a->value->kind == Value::Kind::Identifier && hop < kMaxHops; ++hop)
            a = lookupValue(*a->module, *a->value);
          if (a && a->value->kind == Value::Kind::Boolean) {
            v.kind = Value::Kind::Boolean;
            v.boolean = a->value->boolean;
          } else if (a) {
            mD->error(v.loc, "expected a BOOLEAN value");
          }
        } else if (v.kind != Value::Kind::Boolean) {
          mD->error(v.loc, "expected a BOOLEAN value");
        }
        return;
      case Builtin::Null:
        if (v.kind != Value::Kind::Null && v.kind != Value::Kind::Identifier) mD->error(v.loc, "expected NULL");
        return;
      case Builtin::ObjectIdentifier:
      case Builtin::RelativeOid:
        oidArcs(m, v, r.kind == Builtin::RelativeOid, depth + 1);
        return;
      case Builtin::Enumerated:
        if (v.kind != Value::Kind::Identifier) {
          mD->error(v.loc, "expected an ENUMERATED item");
          return;
        }
        // Item names win over value references, so a value assignment with the name of an item
        // does not hide the item.
        for (const NamedNumber& n : r.named)
          if (n.name == v.text) return;
        if (ValueAssignment* a = findValueQuiet(m, v.text)) {
          v.ref = a;
          return;
        }
        mD->error(v.loc, v.text + " is not an item of the ENUMERATED type");
        return;
      case Builtin::BitString:
        if (v.kind == Value::Kind::Braces) {
          for (auto& i : v.items) {
            if (i->kind != Value::Kind::Identifier ||
                std::none_of(r.named.begin(), r.named.end(), [&](const NamedNumber& n) { return n.name == i->text; }))
              mD->error(i->loc, "expected a named bit of the BIT STRING type");
          }
        } else if (v.kind == Value::Kind::Identifier) {
          if (ValueAssignment* a = findValueQuiet(m, v.text)) v.ref = a;
          else mD->error(v.loc, "value " + v.text + " is not defined");
        } else if (v.kind != Value::Kind::BString && v.kind != Value::Kind::HString) {
          mD->error(v.loc, "expected a BIT STRING value");
        }
        return;
      case Builtin::OctetString:
        if (v.kind == Value::Kind::Identifier) {
          if (ValueAssignment* a = findValueQuiet(m, v.text)) v.ref = a;
          else mD->error(v.loc, "value " + v.text + " is not defined");
        } else if (v.kind != Value::Kind::BString && v.kind != Value::Kind::HString) {
          mD->error(v.loc, "expected an OCTET STRING value");
        }
        return;
      case Builtin::Real:
        if (v.kind == Value::Kind::Braces) {
          // The three numbers must be integers. References among them are replaced by their
          // numbers in place, while the items keep their names and order.
          if (v.items.size() == 3) {
            // { mantissa m, base b, exponent e } or { m, b, e }
            for (auto& i : v.items)
              if (i->kind != Value::Kind::Integer) {
                std::string n;
                if (!integerOf(m, *i, nullptr, n, depth + 1)) return;
                i->kind = Value::Kind::Integer;
                i->text = n;
              }
          } else {
            mD->error(v.loc, "expected a REAL value");
          }
        } else if (v.kind == Value::Kind::Identifier) {
          if (ValueAssignment* a = findValueQuiet(m, v.text)) v.ref = a;
          else mD->error(v.loc, "value " + v.text + " is not defined");
        } else if (v.kind != Value::Kind::Real && v.kind != Value::Kind::Integer) {
          mD->error(v.loc, "expected a REAL value");
        }
        return;
      case Builtin::CharString:
      case Builtin::UTCTime:
      case Builtin::GeneralizedTime:
        if (v.kind == Value::Kind::Identifier) {
          if (ValueAssignment* a = findValueQuiet(m, v.text)) v.ref = a;
          else mD->error(v.loc, "value " + v.text + " is not defined");
        } else if (v.kind != Value::Kind::CString && v.kind != Value::Kind::Braces) {
          mD->error(v.loc, "expected a character string value");
        }
        return;
      case Builtin::Sequence:
      case Builtin::Set: {
        if (v.kind == Value::Kind::Identifier) {
          if (ValueAssignment* a = findValueQuiet(m, v.text)) v.ref = a;
          else mD->error(v.loc, "value " + v.text + " is not defined");
          return;
        }
        if (v.kind != Value::Kind::Braces) {
          mD->error(v.loc, std::string("expected a ") + kindName(r.kind) + " value");
          return;
        }
        // Must come before the pairing below, which would otherwise take the two items for a name
        // and its value.
        if (v.items.size() == 2 && v.items[0]->kind == Value::Kind::Identifier && v.items[0]->name.empty() &&
            v.items[1]->kind == Value::Kind::Choice) {
          mD->error(v.items[1]->loc, "a CHOICE value as a component of a SEQUENCE or SET value not supported");
          return;
        }
        // { a 1 } reads like an object identifier: pair the items up.
        if (v.items.size() == 2 && v.items[0]->kind == Value::Kind::Identifier && v.items[0]->name.empty() &&
            v.items[1]->name.empty()) {
          // { a 1 } arrives as the identifier a followed by the number 1, both unnamed. It becomes
          // a single item 1 with the name a, at a's place so that messages point to the start of
          // the component. The identifier is erased last, as its text and place are read first.
          v.items[1]->name = v.items[0]->text;
          v.items[1]->loc = v.items[0]->loc;
          v.items.erase(v.items.begin());
        }
        for (auto& i : v.items) {
          auto c = std::find_if(r.components.begin(), r.components.end(),
                                [&](const Component& k) { return k.name == i->name; });
          if (i->name.empty() || c == r.components.end()) {
            mD->error(i->loc, i->name.empty() ? "expected a component identifier in the value"
                                             : "no component " + i->name + " in the type");
            continue;
          }
          checkValue(m, *c->type, *i, depth + 1);
        }
        return;
      }
      case Builtin::SequenceOf:
      case Builtin::SetOf:
        if (v.kind != Value::Kind::Braces) {
          mD->error(v.loc, std::string("expected a ") + kindName(r.kind) + " value");
          return;
        }
        if (r.element)
          for (auto& i : v.items) checkValue(m, *r.element, *i, depth + 1);
        return;
      case Builtin::Choice: {
        if (v.kind != Value::Kind::Choice || v.items.empty()) {
          mD->error(v.loc, "expected a CHOICE value (alternative : value)");
          return;
        }
        auto c = std::find_if(r.components.begin(), r.components.end(),
                              [&](const Component& k) { return k.name == v.name; });
        if (c == r.components.end()) {
          mD->error(v.loc, "no alternative " + v.name + " in the CHOICE");
          return;
        }
        checkValue(m, *c->type, *v.items[0], depth + 1);
        return;
      }
      default:
        return;
    }
  }

  // Reports nothing itself and gives null both for an undefined name and for one from a module
  // that was not found.
  ValueAssignment* findValueQuiet(Module& m, const std::string& name) {
    bool known = true;
    return findValue(&m, name, known);
  }

  // --- constraints ---
  // The range that a contained subtype (INCLUDES T) gives: T's own.
  Eval containedRange(Module& m, const Constraint& c, bool Type::*has, Range Type::*range,
                      int depth) {
    // The two member pointers choose between the value range and the size range. computeRanges is
    // called first because the pass may not have reached the contained type yet; for one already
    // done it returns at once. The contained type's extensible flag is not carried over.
    Eval r;
    if (!c.type) return r;
    computeRanges(m, *c.type, depth + 1);
    const Type& t = *c.type;
    if (t.*has) {
      r.restricts = true;
      r.lo = (t.*range).lo;
      r.hi = (t.*range).hi;
    }
    return r;
  }

  Eval evalValue(Module& m, const Constraint* c, const Type* names, int depth) {
    // Works out a single range that covers what the constraint permits on an INTEGER. It may be
    // wider than the constraint, and whatever cannot be evaluated restricts nothing.
    if (!c || depth > kMaxHops) return unrestricted();
    Eval r;
    switch (c->kind) {
      case Constraint::Kind::SingleValue: {
        std::string v;
        if (!c->lower || !isIntegerish(*c->lower) || !integerOf(m, *c->lower, names, v, depth + 1)) return r;
        r.restricts = true;
        r.lo = r.hi = v;
        return r;
      }
      case Constraint::Kind::Range: {
        std::string lo, hi;
        if (c->lower && (!isIntegerish(*c->lower) || !integerOf(m, *c->lower, names, lo, depth + 1))) return r;
        if (c->upper && (!isIntegerish(*c->upper) || !integerOf(m, *c->upper, names, hi, depth + 1))) return r;
        // "<" leaves out the bound itself: 1<..<10 becomes 2..9. MIN and MAX are empty here and
        // stay open.
        if (c->lowerOpen && !lo.empty()) lo = addOne(lo);
        if (c->upperOpen && !hi.empty()) hi = subOne(hi);
        r.restricts = true;
        r.lo = lo;
        r.hi = hi;
        return r;
      }
      case Constraint::Kind::Union: {
        bool first = true;
        for (auto& i : c->items) {
          Eval e = evalValue(m, i.get(), names, depth + 1);
          // The first item must start the union: the default Eval is unrestricted, and a hull with
          // it would always be unrestricted. The intersection below can start from that default,
          // as it is neutral there.
          r = first ? e : hull(r, e);
          first = false;
        }
        return r;
      }
      case Constraint::Kind::Intersection:
        for (auto& i : c->items) r = intersect(r, evalValue(m, i.get(), names, depth + 1));
        return r;
      case Constraint::Kind::Except:
        // The exclusion is dropped, since one range cannot show a hole: 1..10 EXCEPT 5 gives
        // 1..10. evalPerm works out the exact set.
        return c->items.empty() ? r : evalValue(m, c->items[0].get(), names, depth + 1);
      case Constraint::Kind::Extensible:
        if (!c->items.empty() && c->items[0]) r = evalValue(m, c->items[0].get(), names, depth + 1);
        r.ext = true;
        return r;
      case Constraint::Kind::Contained:
        return containedRange(m, *c, &Type::hasValueRange, &Type::valueRange, depth);
      default:
        return r;
    }
  }

  // Asked before integerOf, which reports an error for any other kind of value. A constraint may
  // well hold a string or a list, and that is no mistake.
  static bool isIntegerish(const Value& v) {
    return v.kind == Value::Kind::Integer || v.kind == Value::Kind::Identifier;
  }

  // Combines constraints as evalValue does, but only SIZE gives a range, and its inside is
  // evaluated as an integer constraint. SIZE (1..4) | SIZE (8) gives 1..8. In SIZE (1..4) ^ FROM
  // (...) the FROM part restricts nothing, so 1..4 remains.
  Eval evalSize(Module& m, const Constraint* c, int depth) {
    if (!c || depth > kMaxHops) return unrestricted();
    Eval r;
    switch (c->kind) {
      case Constraint::Kind::Size:
        return c->items.empty() ? r : evalValue(m, c->items[0].get(), nullptr, depth + 1);
      case Constraint::Kind::Union: {
        bool first = true;
        for (auto& i : c->items) {
          Eval e = evalSize(m, i.get(), depth + 1);
          r = first ? e : hull(r, e);
          first = false;
        }
        return r;
      }
      case Constraint::Kind::Intersection:
        for (auto& i : c->items) r = intersect(r, evalSize(m, i.get(), depth + 1));
        return r;
      case Constraint::Kind::Except:
        return c->items.empty() ? r : evalSize(m, c->items[0].get(), depth + 1);
      case Constraint::Kind::Extensible:
        if (!c->items.empty() && c->items[0]) r = evalSize(m, c->items[0].get(), depth + 1);
        r.ext = true;
        return r;
      case Constraint::Kind::Contained:
        return containedRange(m, *c, &Type::hasSizeRange, &Type::sizeRange, depth);
      default:
        return r;
    }
  }

  void warnIgnored(const ConstraintPtr& c) {
    if (!c || !mWarned.insert(c.get()).second) return;
    if (c->kind == Constraint::Kind::Ignored)
      mD->warning(c->loc, "constraint " + (c->what.empty() ? std::string("") : c->what + " ") + "read and ignored");
    for (auto& i : c->items) warnIgnored(i);
  }

  static bool sized(const Type& t) {
    return t.kind == Builtin::CharString || t.kind == Builtin::BitString || t.kind == Builtin::OctetString ||
           t.kind == Builtin::SequenceOf || t.kind == Builtin::SetOf;
  }

  void computeRanges(Module& m, Type& t, int depth) {
    // The type is marked before its base is computed, so a type that leads back to itself meets
    // its own mark and stops.
    if (depth > kMaxHops || !mRanged.insert(&t).second) return;
    for (auto& c : t.constraints) warnIgnored(c);
    Type* base = nullptr;
    Module* baseModule = &m;
    if (t.kind == Builtin::Reference && t.ref && t.ref->type) {
      base = t.ref->type.get();
      baseModule = t.ref->module ? t.ref->module : &m;
      computeRanges(*baseModule, *base, depth + 1);
    }
    const Type& r = resolved(t);
    if (r.kind == Builtin::Integer) {
      Eval e;
      // Starts from the range of the referenced type and narrows it: with A ::= INTEGER (0..100),
      // B ::= A (50..MAX) gives 50..100. The base was computed in the module of its own
      // assignment, where its names belong.
      if (base && base->hasValueRange) {
        e.restricts = true;
        e.lo = base->valueRange.lo;
        e.hi = base->valueRange.hi;
        e.ext = base->valueRange.extensible;
      }
      for (auto& c : t.constraints) {
        Eval x = evalValue(m, c.get(), &t, depth + 1);
        if (x.restricts) {
          // The last constraint that restricts decides whether the result is extensible, so the
          // flag that intersect combines from both sides is overwritten. INTEGER (1..10, ...)
          // (2..5) gives 2..5, not extensible.
          bool ext = x.ext;
          e = intersect(e, x);
          e.ext = ext;
        }
      }
      if (e.restricts) {
        t.hasValueRange = true;
        t.valueRange = Range{e.lo, e.hi, e.ext};
      }
    } else if (sized(r)) {
      // The same steps for sizes: the base's size range first, then each constraint narrows it.
      Eval e;
      if (base && base->hasSizeRange) {
        e.restricts = true;
        e.lo = base->sizeRange.lo;
        e.hi = base->sizeRange.hi;
        e.ext = base->sizeRange.extensible;
      }
      for (auto& c : t.constraints) {
        Eval x = evalSize(m, c.get(), depth + 1);
        if (x.restricts) {
          bool ext = x.ext;
          e = intersect(e, x);
          e.ext = ext;
        }
      }
      if (e.restricts) {
        t.hasSizeRange = true;
        t.sizeRange = Range{e.lo, e.hi, e.ext};
      }
    }
  }


  // --- the constraint checks of the generated code ---
  // Where a constraint is evaluated: on an INTEGER's value, on a string's
  // or list's value (SIZE, FROM, string values), inside SIZE (sizes) and
  // inside FROM (characters).
  enum class At { Value, String, Size, Char };

  // A value that is one character: its code point.
  static bool oneChar(const Value* v, uint32_t& c) {
    // Counts code points and not bytes, so a character of several bytes in UTF-8 can still be the
    // end of a range.
    if (!v || v->kind != Value::Kind::CString) return false;
    std::vector<uint32_t> cps = codePoints(v->text);
    if (cps.size() != 1) return false;
    c = cps[0];
    return true;
  }

  // Works out the exact sets that a constraint permits. What a plain value or range means depends
  // on at, and inside SIZE and FROM the result is first gathered in v. Whatever cannot be
  // evaluated leaves its flags unset, so it restricts nothing.
  Perm evalPerm(Module& m, const Constraint* c, At at, const Type* names, int depth) {
    Perm r;
    if (!c || depth > kMaxHops) return r;
    switch (c->kind) {
      case Constraint::Kind::SingleValue: {
        if (!c->lower) return r;
        const Value& v = *c->lower;
        if (at == At::Value || at == At::Size) {
          std::string x;
          if (!isIntegerish(v) || !integerOf(m, v, at == At::Value ? names : nullptr, x, depth + 1)) return r;
          r.hasV = true;
          r.v = RangeSet{Range{x, x, false}};
        } else if (v.kind == Value::Kind::CString) {
          std::vector<uint32_t> cps = codePoints(v.text);
          RangeSet chars;
          for (uint32_t cp : cps) chars = uniteSets(chars, pointSet(cp));
          if (at == At::Char) {
            r.hasV = true;
            r.v = chars;
          } else {
            r.hasStr = true;
            r.strs.push_back(v.text);
            r.hasS = true;
            r.s = RangeSet{Range{std::to_string(cps.size()), std::to_string(cps.size()), false}};
            r.hasA = true;
            r.a = chars;
          }
        }
        return r;
      }
      case Constraint::Kind::Range: {
        std::string lo, hi;
        if (at == At::Char) {
          uint32_t a = 0, b = 0;
          // Each end of a character range must be a single character, so "a".."z" gives 97..122;
          // with a longer string as an end the range restricts nothing. A missing end (MIN or MAX)
          // stays open.
          if ((c->lower && !oneChar(c->lower.get(), a)) || (c->upper && !oneChar(c->upper.get(), b))) return r;
          if (c->lower) lo = std::to_string(a);
          if (c->upper) hi = std::to_string(b);
        } else if (at == At::Value || at == At::Size) {
          const Type* nm = at == At::Value ? names : nullptr;
          if (c->lower && (!isIntegerish(*c->lower) || !integerOf(m, *c->lower, nm, lo, depth + 1))) return r;
          if (c->upper && (!isIntegerish(*c->upper) || !integerOf(m, *c->upper, nm, hi, depth + 1))) return r;
        } else {
          return r;
        }
        if (c->lowerOpen && !lo.empty()) lo = addOne(lo);
        if (c->upperOpen && !hi.empty()) hi = subOne(hi);
        r.hasV = true;
        // A range such as 5..2 is dropped by normalized and leaves an empty set with hasV set,
        // which permits nothing.
        r.v = normalized(RangeSet{Range{lo, hi, false}});
        return r;
      }
      case Constraint::Kind::Size:
      case Constraint::Kind::From: {
        if (at != At::String || c->items.empty()) return r;
        const bool size = c->kind == Constraint::Kind::Size;
        // The inner result comes back in v, as sizes or as code points according to At, and is
        // moved to the dimension it belongs to.
        Perm in = evalPerm(m, c->items[0].get(), size ? At::Size : At::Char, names, depth + 1);
        if (!in.hasV) return r;
        if (size) {
          r.hasS = true;
          r.s = in.v;
        } else {
          r.hasA = true;
          r.a = in.v;
        }
        return r;
      }
      case Constraint::Kind::Union: {
        bool first = true;
        for (auto& i : c->items) {
          Perm e = evalPerm(m, i.get(), at, names, depth + 1);
          r = first ? e : unitePerm(r, e);
          first = false;
        }
        return r;
      }
      case Constraint::Kind::Intersection:
        for (auto& i : c->items) r = intersectPerm(r, evalPerm(m, i.get(), at, names, depth + 1));
        return r;
      case Constraint::Kind::Except:
        if (c->items.size() != 2) return r;
        return exceptPerm(evalPerm(m, c->items[0].get(), at, names, depth + 1),
                          evalPerm(m, c->items[1].get(), at, names, depth + 1));
      case Constraint::Kind::All:
        if (c->items.empty()) return r;
        // ALL EXCEPT x is "anything EXCEPT x". FROM (ALL EXCEPT "a") gives {MIN..96, 98..MAX},
        // which computeCheck later limits to the range of code points.
        return exceptPerm(Perm{}, evalPerm(m, c->items[0].get(), at, names, depth + 1));
      case Constraint::Kind::Contained: {
        if (!c->type || (at != At::Value && at != At::String)) return r;
        // The contained type may come from another module, as inside a COMPONENTS OF copy, so its
        // own module is looked up for the names in its constraints. If it has no check, permOf
        // gives an unrestricted Perm.
        Module* tm = &m;
        auto it = mTypeModule.find(c->type.get());
        if (it != mTypeModule.end()) tm = it->second;
        computeCheck(*tm, *c->type, depth + 1);
        return permOf(c->type->check.get());
      }
      default:  // extensible (restricts nothing) and the constraints not evaluated
        return r;
    }
  }

  // Turns a finished check back into sets, so that a referenced or contained type can be combined
  // further. A null check, meaning nothing is checked, becomes a Perm without flags.
  static Perm permOf(const ValueCheck* k) {
    Perm p;
    if (!k) return p;
    p.hasV = k->hasValues;
    p.v = k->values;
    p.hasS = k->hasSizes;
    p.s = k->sizes;
    p.hasA = k->hasAlphabet;
    for (auto& r : k->alphabet) p.a.push_back(Range{std::to_string(r.first), std::to_string(r.second), false});
    p.hasStr = k->hasStrings;
    p.strs = k->strings;
    return p;
  }

  // The alphabet a string type has by definition; false for none.
  static bool builtinAlphabet(StringKind k, RangeSet& out) {
    const auto r = [](uint32_t a, uint32_t b) { return Range{std::to_string(a), std::to_string(b), false}; };
    switch (k) {
      case StringKind::Numeric: out = {r(' ', ' '), r('0', '9')}; return true;
      case StringKind::Printable:
        // '+' to '/', the digits and ':' follow each other without a gap, so normalized joins them
        // into 43..58.
        out = normalized({r(' ', ' '), r('\'', ')'), r('+', '/'), r('0', '9'), r(':', ':'), r('=', '='),
                          r('?', '?'), r('A', 'Z'), r('a', 'z')});
        return true;
      case StringKind::Visible: out = {r(0x20, 0x7E)}; return true;
      case StringKind::IA5: out = {r(0x00, 0x7F)}; return true;
      default: return false;
    }
  }

  void computeCheck(Module& m, Type& t, int depth) {
    if (depth > kMaxHops || !mChecked.insert(&t).second) return;
    // Values in constraints were reported on when the ranges were computed.
    Diagnostics scratch;
    Diagnostics* keep = mD;
    // Everything down to the line that restores mD must run without an early return, or later
    // messages would be lost in scratch, which ends with this call.
    mD = &scratch;
    Perm p;
    if (t.kind == Builtin::Reference && t.ref && t.ref->type) {
      Module* bm = t.ref->module ? t.ref->module : &m;
      computeCheck(*bm, *t.ref->type, depth + 1);
      p = permOf(t.ref->type->check.get());
    }
    const Type& r = resolved(t);
    RangeSet builtin;
    // Tests t itself and not the resolved type: a reference gets the alphabet through the check of
    // the type it refers to.
    if (t.kind == Builtin::CharString && builtinAlphabet(t.string, builtin))
      p = intersectPerm(p, [&] { Perm b; b.hasA = true; b.a = builtin; return b; }());
    const bool integer = r.kind == Builtin::Integer;
    const bool sized = this->sized(r);
    // Constraints written one after another must all hold, so each is intersected with what the
    // base and the earlier ones permit.
    if (integer || sized)
      for (auto& c : t.constraints)
        p = intersectPerm(p, evalPerm(m, c.get(), integer ? At::Value : At::String, &t, depth + 1));
    mD = keep;
    auto k = std::make_shared<ValueCheck>();
    if (integer && p.hasV && !isFull(p.v)) {
      k->hasValues = true;
      k->values = p.v;
    }
    if (sized && p.hasS) {
      // Sizes cannot be negative, so the set is cut at 0 before it is judged. If 0..MAX is left,
      // as with SIZE (0..MAX), there is nothing to check. An empty set does set the flag, since
      // then no size is allowed.
      RangeSet s = intersectSets(p.s, RangeSet{Range{"0", "", false}});
      if (!(s.size() == 1 && s[0].lo == "0" && s[0].hi.empty())) {
        k->hasSizes = true;
        k->sizes = s;
      }
    }
    if (r.kind == Builtin::CharString && p.hasA) {
      // 1114111 is 0x10FFFF, the highest Unicode code point. The cut also closes open ends, so
      // stoul below never meets an empty string. An alphabet that covers the whole range is not
      // checked.
      RangeSet a = intersectSets(p.a, RangeSet{Range{"0", "1114111", false}});
      if (!(a.size() == 1 && a[0].lo == "0" && a[0].hi == "1114111")) {
        k->hasAlphabet = true;
        for (const Range& x : a)
          k->alphabet.emplace_back(static_cast<uint32_t>(std::stoul(x.lo)), static_cast<uint32_t>(std::stoul(x.hi)));
      }
    }
    if (r.kind == Builtin::CharString && p.hasStr) {
      k->hasStrings = true;
      k->strings = p.strs;
    }
    // check stays null when no dimension is restricted, and readers take null as "nothing to
    // check".
    if (k->any()) t.check = k;
  }

  std::set<const Type*> mChecked;

  std::vector<std::unique_ptr<Module>>& mMods;
  Diagnostics* mD;  // where diagnostics go (a scratch list for copies)
  std::map<const Type*, Module*> mTypeModule;  // the module each type is written in
  std::map<std::string, Module*> mByName;
  std::map<const Module*, Scope> mScopes;
  // Holds only the types on the current expansion path, so it has to be emptied again on each way
  // out. The other sets of types only grow.
  std::set<const Type*> mExpanding;
  std::set<const Type*> mAutoTagged;
  // Entered before the range is worked out, which ends recursion through a type that leads to
  // itself.
  std::set<const Type*> mRanged;
  std::set<const Constraint*> mWarned;
  size_t mCopied = 0;          // types copied by COMPONENTS OF so far
  bool mCopyLimitHit = false;  // ... more than kMaxCopies: copying stopped
  std::set<const ValueAssignment*> mEvaluating;  // values being evaluated (cycles)
  std::set<const ValueAssignment*> mCyclic;      // reported as defined by themselves
};

}  // namespace

// The checker and its tables last for this call only. What remains is in the model, whose ref
// pointers lead to assignments owned by the modules, so the modules must live as long as the model
// is read.
void checkModules(std::vector<std::unique_ptr<Module>>& modules, Diagnostics& diags) {
  Checker(modules, diags).run();
}

// Gives back the last type reached. When a reference is unresolved or the chain exceeds the limit,
// that is still a Reference, so callers that need a real definition must test the kind.
const Type& resolved(const Type& t) {
  const Type* p = &t;
  for (int hop = 0; p->kind == Builtin::Reference && p->ref && p->ref->type && hop <= kMaxHops; ++hop)
    p = p->ref->type.get();
  return *p;
}

bool ValueCheck::operator==(const ValueCheck& o) const {
  // Compares bounds as text, which works because the numbers carry no leading zeros. The
  // extensible flag is left out, as it has no meaning in a check.
  const auto same = [](const std::vector<Range>& a, const std::vector<Range>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].lo != b[i].lo || a[i].hi != b[i].hi) return false;
    return true;
  };
  return hasValues == o.hasValues && same(values, o.values) && hasSizes == o.hasSizes &&
         same(sizes, o.sizes) && hasAlphabet == o.hasAlphabet && alphabet == o.alphabet &&
         hasStrings == o.hasStrings && strings == o.strings;
}

// An untagged CHOICE can begin with several tags, and the smallest in tag order is taken. When no
// tag is found, out is left untouched.
bool outermostTag(const Type& t, Tag& out) {
  std::vector<Tag> tags;
  std::set<const Type*> seen;
  collectTags(t, tags, seen, 0);
  if (tags.empty()) return false;
  out = *std::min_element(tags.begin(), tags.end(), tagLess);
  return true;
}

std::string xmlTypeName(const Type& t) {
  switch (t.kind) {
    // A reference gives its name as written in the module, without the module name that may stand
    // before it.
    case Builtin::Reference: return t.refName;
    case Builtin::Boolean: return "BOOLEAN";
    case Builtin::Null: return "NULL";
    case Builtin::Integer: return "INTEGER";
    case Builtin::Enumerated: return "ENUMERATED";
    case Builtin::Real: return "REAL";
    case Builtin::BitString: return "BIT_STRING";
    case Builtin::OctetString: return "OCTET_STRING";
    case Builtin::ObjectIdentifier: return "OBJECT_IDENTIFIER";
    case Builtin::RelativeOid: return "RELATIVE_OID";
    case Builtin::UTCTime: return "UTCTime";
    case Builtin::GeneralizedTime: return "GeneralizedTime";
    case Builtin::Sequence: return "SEQUENCE";
    case Builtin::Set: return "SET";
    case Builtin::Choice: return "CHOICE";
    case Builtin::SequenceOf: return "SEQUENCE_OF";
    case Builtin::SetOf: return "SET_OF";
    // An open type has no element name of its own; callers that need text for it must supply their
    // own.
    case Builtin::Any: return "";
    case Builtin::CharString:
      switch (t.string) {
        case StringKind::UTF8: return "UTF8String";
        case StringKind::Numeric: return "NumericString";
        case StringKind::Printable: return "PrintableString";
        case StringKind::IA5: return "IA5String";
        case StringKind::Visible: return "VisibleString";
        case StringKind::Teletex: return "TeletexString";
        case StringKind::Videotex: return "VideotexString";
        case StringKind::Graphic: return "GraphicString";
        case StringKind::General: return "GeneralString";
        case StringKind::BMP: return "BMPString";
        case StringKind::Universal: return "UniversalString";
        case StringKind::ObjectDescriptor: return "ObjectDescriptor";
      }
  }
  return "";
}

}  // namespace xgen
