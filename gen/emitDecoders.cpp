// The decoder emitter: <M>Dec.hpp and <M>Dec.cpp, one SAX handler class
// per type assignment and per inline constructed type. Each handler
// derives from the library's ASN1XERSAXValueHandler, which reads the
// events by a table of the type's components; the generated class gives
// the table and says where each component's value goes.
#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ast.hpp"
#include "ctypes.hpp"
#include "emitCheck.hpp"
#include "emitText.hpp"

namespace xgen {
namespace {

// One handler class to write.
struct Handler {
  std::string cls;       // NameSAXHandler
  std::string ctype;     // the C type of its value
  std::string typeName;  // the type's own element name
  const Type* type;      // the type it reads (for an assignment, the assignment's type)
  const TypeAssignment* assignment = nullptr;  // set for a type assignment
};

bool isConstructed(CKind k) { return k == CKind::Struct || k == CKind::Choice || k == CKind::List; }

// ASN1XERSAXValueHandler::FLAG_CHECKED: the row's value goes to checkValue.
const unsigned ASN1_CHECKED_FLAG = 16;

// The handler class that reads a value of t when t is constructed; empty
// for leaves.
std::string handlerClassOf(const Type& t) {
  if (!isConstructed(cKindOf(t))) return "";
  if (t.kind == Builtin::Reference) return t.ref != nullptr ? t.ref->cName + "SAXHandler" : "";
  return t.cName + "SAXHandler";
}

std::string quoted(const std::string& s) { return cStringLiteral(s); }

const char* kindName(const Type& t) {
  switch (cKindOf(t)) {
    case CKind::Bool: return "KIND_BOOL";
    case CKind::Null: return "KIND_NULL";
    case CKind::Int32: return "KIND_INT32";
    case CKind::Int64: return "KIND_INT64";
    case CKind::UInt64: return "KIND_UINT64";
    case CKind::BigInt: return "KIND_BIGINT";
    case CKind::Enum: return isExtensibleEnum(t) ? "KIND_ENUM_EXT" : "KIND_ENUM";
    case CKind::Real: return "KIND_REAL";
    case CKind::BitStr: return "KIND_BITSTR";
    case CKind::OctStr: return "KIND_OCTSTR";
    case CKind::ObjId: return "KIND_OBJID";
    case CKind::RelOid: return "KIND_RELOID";
    case CKind::CStr: return resolved(t).string == StringKind::UTF8 ? "KIND_UTF8STR" : "KIND_ASCSTR";
    case CKind::BMPStr: return "KIND_BMPSTR";
    case CKind::UnivStr: return "KIND_UNIVSTR";
    case CKind::UTCTime:
    case CKind::GenTime: return "KIND_ASCSTR";
    case CKind::Open: return "KIND_OPEN";
    case CKind::Struct:
    case CKind::Choice:
    case CKind::List: return "KIND_NESTED";
  }
  return "KIND_NULL";
}

// Collects the handlers of a type and of the inline constructed types in
// it, inner ones first.
void collectInline(const Type& t, std::vector<Handler>& out, std::set<const Type*>& done) {
  const auto visit = [&](const Type& inner) {
    if (inner.kind == Builtin::Reference) return;
    if (!isConstructed(cKindOf(inner)) || inner.cName.empty()) {
      collectInline(inner, out, done);
      return;
    }
    if (!done.insert(&inner).second) return;
    collectInline(inner, out, done);
    out.push_back({inner.cName + "SAXHandler", inner.cName, xmlTypeName(inner), &inner, nullptr});
  };
  for (const Component& c : t.components) visit(*c.type);
  if (t.element) visit(*t.element);
}

// What a handler class holds of other handlers, for the order of the
// classes and for the handlers that must be made when first needed
// (a type that leads back to itself).
struct Graph {
  std::map<std::string, std::set<std::string>> edges;  // class -> classes it nests or derives from
  bool reaches(const std::string& from, const std::string& to) const {
    std::set<std::string> seen;
    std::vector<std::string> todo{from};
    while (!todo.empty()) {
      const std::string c = todo.back();
      todo.pop_back();
      if (c == to) return true;
      if (!seen.insert(c).second) continue;
      auto it = edges.find(c);
      if (it != edges.end())
        for (const std::string& n : it->second) todo.push_back(n);
    }
    return false;
  }
};

// The classes a handler of t holds: one per distinct handler class of its
// components (or items), in order of first use.
std::vector<std::string> nestedClasses(const Type& t) {
  std::vector<std::string> v;
  if (t.kind == Builtin::Reference) return v;
  const auto add = [&](const Type& inner) {
    const std::string c = handlerClassOf(inner);
    if (!c.empty() && std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
  };
  for (const Component& c : t.components) add(*c.type);
  if (t.element) add(*t.element);
  return v;
}

// The edges of the handler classes of t and of every type it leads to,
// other modules' included: a class nests its components' classes, and the
// class of an assignment that names another type derives from that type's.
void addEdges(const Type& t, Graph& g, std::set<const Type*>& visited) {
  if (!visited.insert(&t).second) return;
  if (t.kind == Builtin::Reference) {
    if (t.ref == nullptr || !t.ref->type) return;
    const Type& target = *t.ref->type;
    if (target.kind == Builtin::Reference && target.ref != nullptr)
      g.edges[t.ref->cName + "SAXHandler"].insert(target.ref->cName + "SAXHandler");
    addEdges(target, g, visited);
    return;
  }
  if (isConstructed(cKindOf(t)) && !t.cName.empty())
    for (const std::string& n : nestedClasses(t)) g.edges[t.cName + "SAXHandler"].insert(n);
  for (const Component& c : t.components) addEdges(*c.type, g, visited);
  if (t.element) addEdges(*t.element, g, visited);
}

struct Emitter {
  const Module& m;
  std::string base;
  std::string unit;
  Graph graph;
  std::vector<Handler> handlers;
  std::ostringstream hpp, cpp;
  std::string statics;
  CheckWriter checks;  // the constraint checks used

  explicit Emitter(const Module& mod) : m(mod) {
    base = moduleFileBase(m);
    unit = base + "Dec";
  }

  void collect() {
    std::set<const Type*> done;
    std::set<const Type*> visited;
    for (const auto& ta : m.types) {
      collectInline(*ta->type, handlers, done);
      handlers.push_back({ta->cName + "SAXHandler", ta->cName, ta->name, ta->type.get(), ta.get()});
      const std::string cls = ta->cName + "SAXHandler";
      if (ta->type->kind == Builtin::Reference && ta->type->ref != nullptr)
        graph.edges[cls].insert(ta->type->ref->cName + "SAXHandler");
      else
        for (const std::string& n : nestedClasses(*ta->type)) graph.edges[cls].insert(n);
      addEdges(*ta->type, graph, visited);
    }
  }

  // A nested handler held through a pointer, made when first needed: the
  // nested type leads back to this one.
  bool lazy(const std::string& cls, const std::string& nested) const {
    return nested == cls || graph.reaches(nested, cls);
  }

  // Classes in an order where every class held by value, and every base,
  // comes before its holder.
  std::vector<const Handler*> ordered() const {
    std::map<std::string, const Handler*> byName;
    for (const Handler& h : handlers) byName[h.cls] = &h;
    std::vector<const Handler*> out;
    std::set<std::string> placed, busy;
    std::function<void(const Handler&)> place = [&](const Handler& h) {
      if (placed.count(h.cls) != 0 || busy.count(h.cls) != 0) return;
      busy.insert(h.cls);
      std::vector<std::string> deps = valueDeps(h);
      for (const std::string& d : deps) {
        auto it = byName.find(d);
        if (it != byName.end()) place(*it->second);
      }
      busy.erase(h.cls);
      placed.insert(h.cls);
      out.push_back(&h);
    };
    for (const Handler& h : handlers) place(h);
    return out;
  }

  std::vector<std::string> valueDeps(const Handler& h) const {
    std::vector<std::string> d;
    const Type& t = *h.type;
    if (t.kind == Builtin::Reference) {
      if (t.ref != nullptr) d.push_back(t.ref->cName + "SAXHandler");
      return d;
    }
    for (const std::string& n : nestedClasses(t))
      if (!lazy(h.cls, n)) d.push_back(n);
    return d;
  }

  // The headers of the other modules whose handlers these use.
  std::set<std::string> includes() const {
    std::set<std::string> inc;
    std::function<void(const Type&)> walk = [&](const Type& t) {
      if (t.kind == Builtin::Reference) {
        if (t.ref != nullptr && t.ref->module != nullptr && t.ref->module != &m)
          inc.insert(moduleFileBase(*t.ref->module) + "Dec.hpp");
        return;
      }
      for (const Component& c : t.components) walk(*c.type);
      if (t.element) walk(*t.element);
    };
    for (const auto& ta : m.types) walk(*ta->type);
    return inc;
  }

  std::string member(const std::string& nested) const { return "m" + nested; }

  // ---------------------------------------------------------------------
  // Constraint checks

  // A checked row: its index and type, and the check function.
  struct CheckedRow {
    size_t idx;
    const Type* type;
    std::string fn;
  };

  // The check of a row of type t: a leaf's whole check, or what a nested
  // value's use adds to its handler's own; empty for none.
  std::string rowCheck(const Type& t) {
    if (isConstructed(cKindOf(t)) && !CheckWriter::checksMore(t)) return "";
    return checks.function(t);
  }

  // The rows of h's table that go to checkValue (a leaf type's one row
  // always, so that a type naming it may check more).
  std::vector<CheckedRow> checkedRows(const Handler& h) {
    std::vector<CheckedRow> v;
    const Type& t = *h.type;
    if (t.kind == Builtin::Reference) return v;
    const CKind k = cKindOf(t);
    const Type& r = resolved(t);
    if (!isConstructed(k)) {
      v.push_back({0, &t, checks.function(t)});
    } else if (k == CKind::List) {
      std::string fn = rowCheck(*r.element);
      if (!fn.empty()) v.push_back({0, r.element.get(), fn});
    } else {
      for (size_t i = 0; i < r.components.size(); ++i) {
        const Component& comp = r.components[i];
        if (!comp.type || cKindOf(*comp.type) == CKind::Null) continue;
        std::string fn = rowCheck(*comp.type);
        if (!fn.empty()) v.push_back({i, comp.type.get(), fn});
      }
    }
    return v;
  }

  bool rowChecked(const Handler& h, size_t idx) {
    for (const CheckedRow& c : checkedRows(h))
      if (c.idx == idx) return true;
    return false;
  }

  // What the handler of h checks beyond its base: a list's own SIZE
  // (endValue), the rows of its table (checkValue), or for a type that
  // names another what it adds (either, by the shape of the value).
  std::string ownListCheck(const Handler& h) {
    const Type& t = *h.type;
    if (cKindOf(t) != CKind::List) return "";
    if (t.kind == Builtin::Reference) return CheckWriter::checksMore(t) ? checks.function(t) : "";
    return checks.function(t);
  }

  bool hasCheckValue(const Handler& h) {
    const Type& t = *h.type;
    if (t.kind == Builtin::Reference)
      return !isConstructed(cKindOf(t)) && !checks.function(t).empty() &&
             (t.ref == nullptr || !t.ref->type || !t.ref->type->check || *t.ref->type->check != *t.check);
    for (const CheckedRow& c : checkedRows(h))
      if (!c.fn.empty()) return true;
    return false;
  }

  void declareChecks(const Handler& h) {
    if (hasCheckValue(h)) hpp << "  bool checkValue(int32_t idx, const void* value) override;\n";
    if (!ownListCheck(h).empty()) hpp << "  void endValue() override;\n";
  }

  // The call of check function fn on row value of type t (value: the
  // leaf's address; a nested list's count from its handler).
  std::string checkCall(const Handler& h, const Type& t, const std::string& fn) {
    if (isConstructed(cKindOf(t))) {
      const std::string n = handlerClassOf(t);
      return fn + "(" + member(n) + (lazy(h.cls, n) ? "->" : ".") + "itemCount())";
    }
    return fn + "(mCtxt, static_cast<" + cTypeOf(t) + " const*>(value))";
  }

  void defineChecks(const Handler& h) {
    const std::string& c = h.cls;
    const Type& t = *h.type;
    if (hasCheckValue(h)) {
      cpp << "bool " << c << "::checkValue(int32_t" << (t.kind == Builtin::Reference ? "" : " idx")
          << ", const void* value) {\n";
      if (t.kind == Builtin::Reference) {
        cpp << "  return " << checkCall(h, t, checks.function(t)) << " != 0;\n}\n\n";
      } else {
        bool anyNested = false;
        cpp << "  switch (idx) {\n";
        for (const CheckedRow& r : checkedRows(h)) {
          if (r.fn.empty()) continue;
          anyNested = anyNested || isConstructed(cKindOf(*r.type));
          cpp << "    case " << r.idx << ": return " << checkCall(h, *r.type, r.fn) << " != 0;\n";
        }
        cpp << "    default: return true;\n  }\n";
        if (anyNested) cpp << "  (void)value;\n";
        cpp << "}\n\n";
      }
    }
    const std::string own = ownListCheck(h);
    if (!own.empty()) {
      cpp << "void " << c << "::endValue() {\n";
      if (t.kind == Builtin::Reference && t.ref != nullptr) cpp << "  " << t.ref->cName << "SAXHandler::endValue();\n";
      cpp << "  if (" << own << "(mItemCount) == 0) fail(ERR_CONSTRAINT, elementName(), __LINE__);\n}\n\n";
    }
  }

  // ---------------------------------------------------------------------
  // The header

  void declare(const Handler& h) {
    const Type& t = *h.type;
    const std::string& c = h.cls;
    if (h.assignment != nullptr && t.kind == Builtin::Reference) {
      const std::string baseCls = t.ref != nullptr ? t.ref->cName + "SAXHandler" : "";
      hpp << "// " << h.typeName << ": read as the type it names.\n";
      hpp << "class " << c << " : public " << baseCls << " {\n public:\n";
      hpp << "  " << c << "(ASN1MessageBufferIF& msgBuf, " << h.ctype << "* value);\n";
      if (hasCheckValue(h) || !ownListCheck(h).empty()) {
        hpp << "\n protected:\n";
        declareChecks(h);
      }
      hpp << "};\n\n";
      return;
    }
    const CKind k = cKindOf(t);
    const bool list = k == CKind::List;
    hpp << "class " << c << " : public ASN1XERSAXValueHandler {\n public:\n";
    hpp << "  " << c << "(ASN1MessageBufferIF& msgBuf, " << h.ctype << "* value);\n";
    hpp << "  ~" << c << "() override;\n";
    hpp << "  void setValue(" << h.ctype << "* value) { mValue = value; }\n";
    if (list) {
      hpp << "  // Items completed since init, whether kept or not; within itemDecoded,\n"
             "  // the item given is counted already.\n";
      hpp << "  uint64_t itemCount() const { return mItemCount; }\n";
    }
    hpp << "\n protected:\n";
    if (list) {
      const std::string e = cTypeOf(*t.element);
      hpp << "  // Each item once complete: appended to the value by default (with a null\n"
             "  // value only counted). An override may free the context's heap here: the\n"
             "  // handler keeps nothing in it from one item to the next.\n";
      hpp << "  virtual void itemDecoded(" << e << "& item);\n";
      hpp << "  void itemDone() override;\n";
    }
    hpp << "  bool beginValue() override;\n";
    if (hasIndirectLeaf(t)) hpp << "  void* leafTarget(int32_t idx) override;\n";
    const std::vector<std::string> nested = nestedClasses(t);
    if (!nested.empty()) hpp << "  ASN1XERSAXValueHandler* nestedHandler(int32_t idx) override;\n";
    if (hasDefaults(t) || hasBits(t)) hpp << "  void endValue() override;\n";
    if (matchesNames(t)) hpp << "  int32_t matchName(const char* name, size_t length) const override;\n";
    declareChecks(h);
    hpp << "\n private:\n";
    hpp << "  " << h.ctype << "* mValue;\n";
    if (list) {
      hpp << "  " << cTypeOf(*t.element) << " mItem;\n";
      hpp << "  uint32_t mCap;  // items allocated in mValue->elem\n";
    }
    for (const std::string& n : nested) {
      if (lazy(c, n))
        hpp << "  std::unique_ptr<" << n << "> " << member(n) << ";  // made when first needed\n";
      else
        hpp << "  " << n << " " << member(n) << ";\n";
    }
    hpp << "};\n\n";
  }

  // An extensible SEQUENCE or SET, whose handler skips unknown elements,
  // or CHOICE, whose handler keeps them.
  static bool readsUnknown(const Type& r) {
    return r.extensible && (r.kind == Builtin::Sequence || r.kind == Builtin::Set || r.kind == Builtin::Choice);
  }

  // The table row after an extensible CHOICE's alternatives: where its
  // unknown alternative's text goes.
  static std::string unknownAlternativeRow(const std::string& ctype) {
    return "    {\"\", 0, ASN1XERSAXValueHandler::KIND_OPEN, 0, nullptr, 0, offsetof(" + ctype +
           ", u)},  // an alternative that names none\n";
  }

  // A SEQUENCE or SET with presence bits.
  static bool hasBits(const Type& t) {
    if (t.kind == Builtin::Reference || cKindOf(t) != CKind::Struct) return false;
    for (const Component& c : t.components)
      if (hasPresenceBit(c)) return true;
    return false;
  }

  static bool hasIndirectLeaf(const Type& t) {
    if (t.kind == Builtin::Reference || cKindOf(t) == CKind::List) return false;
    for (const Component& c : t.components) {
      const CKind k = cKindOf(*c.type);
      if (c.indirect && k != CKind::Null && !isConstructed(k)) return true;
    }
    return false;
  }

  static bool hasDefaults(const Type& t) {
    if (t.kind == Builtin::Reference) return false;
    for (const Component& c : t.components)
      if (c.defaultValue) return true;
    return false;
  }

  // ---------------------------------------------------------------------
  // The source

  std::string tableName(const Handler& h) const { return "k" + h.cls + "Table"; }

  std::map<const Type*, std::string> enumTables;  // by the ENUMERATED type they list

  std::string enumTable(const Type& t, const std::string& name) {
    const Type& r = resolved(t);
    auto it = enumTables.find(&r);
    if (it != enumTables.end()) return it->second;
    enumTables[&r] = name;
    std::ostringstream s;
    s << "const ASN1XERSAXValueHandler::EnumItem " << name << "[] = {\n";
    for (const NamedNumber& n : r.named)
      s << "    {" << quoted(n.name) << ", " << n.name.size() << ", " << n.cName << "},\n";
    if (r.named.empty()) s << "    {\"\", 0, 0},\n";
    if (r.extensible) s << "    {nullptr, 0, " << r.cUnknownName << "},  // an identifier that names none\n";
    s << "};\n";
    statics += s.str();
    return name;
  }

  std::string componentRow(const Type& t, const std::string& name, unsigned flags,
                           const std::string& enumName, const std::string& offset = "0") {
    std::ostringstream s;
    const Type& r = resolved(t);
    s << "    {" << quoted(name) << ", " << name.size() << ", ASN1XERSAXValueHandler::" << kindName(t)
      << ", " << flags << ", ";
    if (cKindOf(t) == CKind::Enum)
      s << enumName << ", " << (r.named.empty() ? 0 : r.named.size());
    else
      s << "nullptr, 0";
    s << ", " << offset << "},\n";
    return s.str();
  }

  // Whether the handler of t finds its components by name: a SEQUENCE,
  // SET or CHOICE with at least one.
  static bool matchesNames(const Type& t) {
    const CKind k = cKindOf(t);
    return isConstructed(k) && k != CKind::List && !resolved(t).components.empty();
  }

  // matchName: a switch on the length, then the bytes of each name of
  // that length.
  void defineMatchName(const Handler& h) {
    const Type& r = resolved(*h.type);
    std::map<size_t, std::vector<size_t>> byLength;
    for (size_t i = 0; i < r.components.size(); ++i) byLength[r.components[i].name.size()].push_back(i);
    cpp << "int32_t " << h.cls << "::matchName(const char* name, size_t length) const {\n";
    cpp << "  switch (length) {\n";
    for (const auto& [len, rows] : byLength) {
      cpp << "    case " << len << ":\n";
      for (size_t i : rows)
        cpp << "      if (memcmp(name, " << quoted(r.components[i].name) << ", " << len
            << ") == 0) return " << i << ";\n";
      cpp << "      return -1;\n";
    }
    cpp << "    default: return -1;\n  }\n}\n\n";
  }

  void define(const Handler& h) {
    const Type& t = *h.type;
    const std::string& c = h.cls;
    if (h.assignment != nullptr && t.kind == Builtin::Reference) {
      const std::string baseCls = t.ref != nullptr ? t.ref->cName + "SAXHandler" : "";
      cpp << c << "::" << c << "(ASN1MessageBufferIF& msgBuf, " << h.ctype << "* value)\n"
          << "    : " << baseCls << "(msgBuf, value) {\n"
          << "  setDocumentName(" << quoted(h.typeName) << ");\n}\n\n";
      defineChecks(h);
      return;
    }
    const CKind k = cKindOf(t);
    const Type& r = resolved(t);
    const bool list = k == CKind::List;
    const bool leaf = !isConstructed(k);
    const char* shape = leaf                         ? "SHAPE_LEAF"
                        : list                       ? "SHAPE_LIST"
                        : k == CKind::Choice         ? "SHAPE_CHOICE"
                        : r.kind == Builtin::Set     ? "SHAPE_SET"
                                                     : "SHAPE_SEQUENCE";
    // The table.
    std::ostringstream table;
    size_t count = 0;
    const std::string tn = tableName(h);
    if (leaf) {
      std::string en;
      if (k == CKind::Enum) en = enumTable(t, "k" + c + "Items");
      table << componentRow(t, h.typeName, 1 | ASN1_CHECKED_FLAG, en);
      count = 1;
    } else if (list) {
      std::string en;
      if (cKindOf(*r.element) == CKind::Enum) en = enumTable(*r.element, "k" + c + "Items");
      unsigned flags = 1;
      if (isValueListItem(*r.element)) flags |= 2;
      if (!r.itemName.empty()) flags |= 4;
      if (rowChecked(h, 0)) flags |= ASN1_CHECKED_FLAG;
      table << componentRow(*r.element, itemElementName(r), flags, en);
      count = 1;
    } else {
      for (size_t i = 0; i < r.components.size(); ++i) {
        const Component& comp = r.components[i];
        std::string en;
        if (cKindOf(*comp.type) == CKind::Enum)
          en = enumTable(*comp.type, "k" + c + "Items" + std::to_string(i));
        const bool mandatory = k != CKind::Choice && !comp.optional && !comp.defaultValue &&
                               !comp.extension;
        const CKind ck = cKindOf(*comp.type);
        unsigned flags = mandatory ? 1 : 0;
        std::string offset = "0";
        if (comp.indirect && ck != CKind::Null && !isConstructed(ck)) {
          flags |= 8;
        } else if (ck != CKind::Null && !isConstructed(ck)) {
          offset = "offsetof(" + h.ctype + ", " + (k == CKind::Choice ? std::string("u") : comp.cName) + ")";
        }
        if (rowChecked(h, i)) flags |= ASN1_CHECKED_FLAG;
        table << componentRow(*comp.type, comp.name, flags, en, offset);
      }
      count = r.components.size();
      if (k == CKind::Choice && r.extensible) table << unknownAlternativeRow(h.ctype);
    }
    statics += "const ASN1XERSAXValueHandler::Component " + tn + "[] = {\n" +
               (count != 0 || !table.str().empty()
                    ? table.str()
                    : "    {\"\", 0, ASN1XERSAXValueHandler::KIND_NULL, 0, nullptr, 0, 0},\n") +
               "};\n";
    const std::vector<std::string> nested = nestedClasses(t);

    // Constructor and destructor.
    cpp << c << "::" << c << "(ASN1MessageBufferIF& msgBuf, " << h.ctype << "* value)\n"
        << "    : ASN1XERSAXValueHandler(msgBuf, " << quoted(h.typeName) << ", kUnit, " << shape
        << ", " << tn << ", " << count << (readsUnknown(r) ? ", true" : "") << "),\n"
        << "      mValue(value)";
    if (list) cpp << ",\n      mItem(),\n      mCap(0)";
    for (const std::string& n : nested)
      if (!lazy(c, n)) cpp << ",\n      " << member(n) << "(msgBuf, nullptr)";
    cpp << " {}\n\n";
    cpp << c << "::~" << c << "() {}\n\n";

    // beginValue
    cpp << "bool " << c << "::beginValue() {\n";
    if (list) {
      cpp << "  if (mValue != nullptr) *mValue = {};\n";
      cpp << "  mCap = 0;\n  mBase = &mItem;\n  return true;\n}\n\n";
    } else if (leaf) {
      cpp << "  if (mValue == nullptr) return false;\n";
      cpp << "  *mValue = {};\n  mBase = mValue;\n  return true;\n}\n\n";
    } else {
      // Only what tells presence is cleared: every member a value has is
      // written by its decoder, or given its DEFAULT at the end.
      cpp << "  if (mValue == nullptr) return false;\n";
      if (k == CKind::Choice) {
        cpp << "  mValue->t = 0;\n";
      } else {
        if (hasBits(r)) cpp << "  mValue->m = {};\n";
        for (const Component& comp : r.components)
          if (comp.indirect) cpp << "  mValue->" << comp.cName << " = nullptr;\n";
      }
      cpp << "  mBase = mValue;\n  return true;\n}\n\n";
    }

    // leafTarget (indirect leaves) and nestedHandler
    std::ostringstream leafCases, nestCases;
    bool anyIndirectLeaf = false;
    if (list) {
      const Type& e = *r.element;
      if (isConstructed(cKindOf(e))) {
        nestCases << "  mItem = {};\n";
        nestCases << handlerAccess(c, handlerClassOf(e), "&mItem");
      }
    } else if (!leaf) {
      leafCases << "  switch (idx) {\n";
      nestCases << "  switch (idx) {\n";
      for (size_t i = 0; i < r.components.size(); ++i) {
        const Component& comp = r.components[i];
        const CKind ck = cKindOf(*comp.type);
        if (ck == CKind::Null || (!comp.indirect && !isConstructed(ck))) continue;
        const std::string place = k == CKind::Choice ? "mValue->u." + comp.cName : "mValue->" + comp.cName;
        std::ostringstream body;
        std::string addr = "&" + place;
        if (comp.indirect) {
          const std::string ct = cTypeOf(*comp.type);
          body << "      if (" << place << " == nullptr) " << place << " = static_cast<" << ct
               << "*>(allocValue(sizeof(" << ct << ")));\n";
          body << "      if (" << place << " == nullptr) return nullptr;\n";
          addr = place;
        }
        if (isConstructed(ck)) {
          nestCases << "    case " << i << ": {\n" << body.str();
          std::istringstream lines(handlerAccess(c, handlerClassOf(*comp.type), addr));
          for (std::string ln; std::getline(lines, ln);) nestCases << "    " << ln << "\n";
          nestCases << "    }\n";
        } else {
          anyIndirectLeaf = true;
          leafCases << "    case " << i << ":\n" << body.str() << "      return " << addr << ";\n";
        }
      }
      leafCases << "    default: return nullptr;\n  }\n";
      nestCases << "    default: return nullptr;\n  }\n";
    }
    if (anyIndirectLeaf)
      cpp << "void* " << c << "::leafTarget(int32_t idx) {\n" << leafCases.str() << "}\n\n";
    if (!nested.empty()) {
      cpp << "ASN1XERSAXValueHandler* " << c << "::nestedHandler(int32_t" << (list ? "" : " idx")
          << ") {\n" << nestCases.str() << "}\n\n";
    }
    if (list) {
      const std::string e = cTypeOf(*r.element);
      cpp << "void " << c << "::itemDone() { itemDecoded(mItem); }\n\n";
      cpp << "void " << c << "::itemDecoded(" << e << "& item) {\n"
          << "  if (mValue != nullptr) appendItemFast(mValue->elem, mValue->n, mCap, item);\n}\n\n";
    }
    if (hasDefaults(t) || hasBits(t)) {
      // Presence bits from the components that came; absent DEFAULT
      // components get their values.
      cpp << "void " << c << "::endValue() {\n";
      for (size_t i = 0; i < r.components.size(); ++i) {
        const Component& comp = r.components[i];
        if (!hasPresenceBit(comp)) continue;
        const std::string bit = "mValue->m." + comp.cName + "Present = 1;";
        if (!comp.defaultValue || cKindOf(*comp.type) == CKind::Null) {
          cpp << "  if (isSeen(" << i << ")) " << bit << "\n";
          continue;
        }
        cpp << "  if (isSeen(" << i << ")) {\n    " << bit << "\n  } else {\n";
        std::string lv = "mValue->" + comp.cName;
        if (comp.indirect) {
          const std::string ct = cTypeOf(*comp.type);
          cpp << "    " << lv << " = static_cast<" << ct << "*>(allocValue(sizeof(" << ct << ")));\n";
          cpp << "    if (" << lv << " == nullptr) fail(ERR_NO_MEMORY, " << quoted(comp.name)
              << ", __LINE__);\n";
          lv = "(*" + lv + ")";
        }
        std::string st = heapArrays(cAssignValue(*comp.type, *comp.defaultValue, lv,
                                                 "kDefault_" + c + "_" + std::to_string(i), statics),
                                    comp.name);
        std::istringstream lines(st);
        for (std::string ln; std::getline(lines, ln);) cpp << "    " << ln << "\n";
        cpp << "  }\n";
      }
      cpp << "}\n\n";
    }
    if (matchesNames(t)) defineMatchName(h);
    defineChecks(h);
  }

  // Extensible ENUMERATED types are read as the handler base's ExtEnum.
  static void extensibleEnumLayouts(std::ostream& file, const std::set<std::string>& types) {
    for (const std::string& e : types)
      file << "static_assert(sizeof(" << e << "::value) == sizeof(int) && offsetof(" << e
           << ", unknown) == offsetof(ASN1XERSAXValueHandler::ExtEnum, unknown),\n"
           << "              \"extensible enums are read as ExtEnum\");\n";
  }

  // The items of a list default are filled at run time into arrays of the
  // statements' block; a decoded value outlives that block, so the arrays
  // are taken from the context's heap, zeroed, instead.
  static std::string heapArrays(const std::string& statements, const std::string& component) {
    static const std::regex local(R"(([^\n]+) (\w+_items)\[(\d+)\];\nmemset\(\2, 0, sizeof \2\);\n)");
    return std::regex_replace(statements, local,
                              "$1* $2 = static_cast<$1*>(allocValue(sizeof($1) * $3));\n"
                              "if ($2 == nullptr) fail(ERR_NO_MEMORY, " + quoted(component) +
                                  ", __LINE__);\n");
  }

  // The statements that give nested handler n the value at addr and
  // return it.
  std::string handlerAccess(const std::string& cls, const std::string& n, const std::string& addr) {
    std::ostringstream s;
    const std::string mem = member(n);
    if (lazy(cls, n)) {
      s << "  if (!" << mem << ") " << mem << ".reset(new " << n << "(mMsgBuf, nullptr));\n";
      s << "  " << mem << "->setValue(" << addr << ");\n";
      s << "  return " << mem << ".get();\n";
    } else {
      s << "  " << mem << ".setValue(" << addr << ");\n";
      s << "  return &" << mem << ";\n";
    }
    return s.str();
  }

  // The constant of t for an alternative (numbered from 1 in definition order).
  static std::string choiceConst(const Component& comp, size_t i) {
    return !comp.cAltName.empty() ? comp.cAltName : std::to_string(i + 1);
  }

  void run(std::vector<OutputFile>& out) {
    collect();
    const std::vector<const Handler*> order = ordered();
    std::string guard = base + "DEC_HPP";
    for (char& ch : guard) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));

    hpp << "// SAX decode handlers of " << m.name << ", written by xerrt-gen.\n"
        << "//\n"
        << "// One handler per type: construct it with the message buffer whose context\n"
        << "// receives the decoded strings and arrays and with the value to fill, call\n"
        << "// init(level) before the first event (0 for the document element), and hand\n"
        << "// it the reader's events. Failures are thrown as SAX exceptions and recorded\n"
        << "// on the context's trace where they are found (the library's handler base,\n"
        << "// or the unit \"" << unit << "\" for what these handlers find themselves);\n"
        << "// getErrorElement() names the element at fault (see asn1XerSaxValueHandler.hpp).\n"
        << "#ifndef " << guard << "\n#define " << guard << "\n\n"
        << "#include <stdint.h>\n\n#include <memory>\n\n"
        << "#include \"" << base << ".h\"\n";
    for (const std::string& inc : includes()) hpp << "#include \"" << inc << "\"\n";
    hpp << "#include \"asn1xer.hpp\"\n\n";
    // Forward declarations for the handlers held through pointers.
    for (const Handler* h : order) hpp << "class " << h->cls << ";\n";
    hpp << "\n";
    for (const Handler* h : order) declare(*h);
    hpp << "#endif  // " << guard << "\n";

    std::ostringstream body;
    cpp.swap(body);
    for (const Handler* h : order) define(*h);
    std::string defs = cpp.str();
    std::ostringstream file;
    file << "// SAX decode handlers of " << m.name << ", written by xerrt-gen.\n"
         << "#include \"" << base << "Dec.hpp\"\n\n"
         << "#include <stddef.h>\n#include <string.h>\n\n"
         << "namespace {\n\n"
         << "// Unit under which the handlers record their own findings.\n"
         << "const char* const kUnit = " << quoted(unit) << ";\n\n";
    // The enum tables store values as int.
    std::set<std::string> enums, extEnums;
    std::function<void(const Type&)> findEnums = [&](const Type& t) {
      if (isExtensibleEnum(t)) extEnums.insert(cTypeOf(t));
      else if (cKindOf(t) == CKind::Enum) enums.insert(cTypeOf(t));
      if (t.kind == Builtin::Reference) return;
      for (const Component& c : t.components) findEnums(*c.type);
      if (t.element) findEnums(*t.element);
    };
    for (const auto& ta : m.types) findEnums(*ta->type);
    for (const std::string& e : enums)
      file << "static_assert(sizeof(" << e << ") == sizeof(int), \"enums are read as int\");\n";
    extensibleEnumLayouts(file, extEnums);
    if (!enums.empty() || !extEnums.empty()) file << "\n";
    file << checks.text() << statics << "\n}  // namespace\n\n" << defs;
    out.push_back({base + "Dec.hpp", hpp.str()});
    out.push_back({base + "Dec.cpp", file.str()});
  }
};

}  // namespace

void emitDecoders(const Module& m, const EmitOptions&, std::vector<OutputFile>& out) {
  Emitter e(m);
  e.run(out);
}

}  // namespace xgen
