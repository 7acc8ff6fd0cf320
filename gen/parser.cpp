// The module parser: tokens to the model of gen/ast.hpp. Syntax errors are
// reported where they are found; the parser then skips to the next
// assignment and goes on, so that one run reports every error.
#include <set>

#include "lexer.hpp"

namespace xgen {

namespace {

struct Bail {};  // a syntax error, already reported

const int kMaxDepth = 100;  // nesting of types, values and constraints

bool isUpper(const Token& t) { return !t.text.empty() && t.text[0] >= 'A' && t.text[0] <= 'Z'; }
bool isTypeRef(const Token& t) { return t.kind == Tok::Word && !t.reserved && isUpper(t); }
bool isIdent(const Token& t) { return t.kind == Tok::Word && !t.reserved && !isUpper(t); }

struct StringName {
  const char* word;
  StringKind kind;
};
const StringName kStrings[] = {
    {"UTF8String", StringKind::UTF8},          {"NumericString", StringKind::Numeric},
    {"PrintableString", StringKind::Printable}, {"IA5String", StringKind::IA5},
    {"VisibleString", StringKind::Visible},    {"ISO646String", StringKind::Visible},
    {"TeletexString", StringKind::Teletex},    {"T61String", StringKind::Teletex},
    {"VideotexString", StringKind::Videotex},  {"GraphicString", StringKind::Graphic},
    {"GeneralString", StringKind::General},    {"BMPString", StringKind::BMP},
    {"UniversalString", StringKind::Universal}, {"ObjectDescriptor", StringKind::ObjectDescriptor},
};

// Reserved words that begin a type the generator refuses, and the name given.
struct Refused {
  const char* word;
  const char* second;  // the word that must follow, or null
  const char* what;
};
const Refused kRefused[] = {
    {"EXTERNAL", nullptr, "EXTERNAL"},
    {"EMBEDDED", "PDV", "EMBEDDED PDV"},
    {"CHARACTER", "STRING", "CHARACTER STRING"},
    {"INSTANCE", "OF", "INSTANCE OF"},
    {"DATE", nullptr, "the DATE type"},
    {"TIME-OF-DAY", nullptr, "the TIME-OF-DAY type"},
    {"DATE-TIME", nullptr, "the DATE-TIME type"},
    {"DURATION", nullptr, "the DURATION type"},
    {"TIME", nullptr, "the TIME type"},
    {"OID-IRI", nullptr, "the OID-IRI type"},
    {"RELATIVE-OID-IRI", nullptr, "the RELATIVE-OID-IRI type"},
    {"CLASS", nullptr, "information object class (CLASS)"},
    {"TYPE-IDENTIFIER", nullptr, "information object class TYPE-IDENTIFIER"},
    {"ABSTRACT-SYNTAX", nullptr, "information object class ABSTRACT-SYNTAX"},
};

// Decimal digits without leading zeros.
std::string trimZeros(const std::string& s) {
  size_t i = 0;
  while (i + 1 < s.size() && s[i] == '0') ++i;
  return s.substr(i);
}

class Parser {
 public:
  Parser(const std::string& file, std::vector<Token> toks, Diagnostics& diags)
      : mFile(file), mT(std::move(toks)), mDiags(diags) {}

  void run(std::vector<std::unique_ptr<Module>>& out) {
    while (cur().kind != Tok::End) {
      size_t start = mP;
      try {
        parseModule(out);
      } catch (const Bail&) {
        // The module header is broken: go on after its END.
        while (cur().kind != Tok::End && !isW("END")) ++mP;
        if (isW("END")) ++mP;
      }
      if (mP == start) ++mP;
    }
  }

 private:
  // --- tokens ---
  const Token& cur() const { return mT[mP]; }
  const Token& peek(size_t k) const { return mT[std::min(mP + k, mT.size() - 1)]; }
  Loc loc(const Token& t) const { return Loc{mFile, t.line, t.col}; }
  bool isP(const char* s, size_t k = 0) const {
    const Token& t = peek(k);
    return t.kind == Tok::Punct && t.text == s;
  }
  bool isW(const char* s, size_t k = 0) const {
    const Token& t = peek(k);
    return t.kind == Tok::Word && t.text == s;
  }
  static std::string describe(const Token& t) {
    switch (t.kind) {
      case Tok::End: return "end of file";
      case Tok::CString: return "a string";
      case Tok::BString: return "a binary string";
      case Tok::HString: return "a hexadecimal string";
      default: return "'" + t.text + "'";
    }
  }
  [[noreturn]] void fail(const Token& at, const std::string& text) {
    mDiags.error(loc(at), text);
    throw Bail{};
  }
  [[noreturn]] void unsupported(const Token& at, const std::string& what) {
    fail(at, what + " not supported");
  }
  void expectP(const char* s) {
    if (!isP(s)) fail(cur(), std::string("expected '") + s + "', found " + describe(cur()));
    ++mP;
  }
  void expectW(const char* s) {
    if (!isW(s)) fail(cur(), std::string("expected ") + s + ", found " + describe(cur()));
    ++mP;
  }
  const Token& take() {
    const Token& t = cur();
    if (t.kind != Tok::End) ++mP;
    return t;
  }

  struct Depth {
    Parser& p;
    explicit Depth(Parser& pp) : p(pp) {
      if (++p.mDepth > kMaxDepth) {
        --p.mDepth;
        p.fail(p.cur(), "nesting too deep");
      }
    }
    ~Depth() { --p.mDepth; }
  };

  // Skips a balanced { ... } starting at the current '{'.
  void skipBraces() {
    int depth = 0;
    do {
      if (cur().kind == Tok::End) fail(cur(), "expected '}', found end of file");
      if (isP("{")) ++depth;
      if (isP("}")) --depth;
      ++mP;
    } while (depth > 0);
  }

  // --- modules ---
  void parseModule(std::vector<std::unique_ptr<Module>>& out) {
    const Token& nameTok = cur();
    if (!isTypeRef(nameTok)) fail(nameTok, "expected a module name, found " + describe(nameTok));
    auto m = std::make_unique<Module>();
    m->name = nameTok.text;
    m->loc = loc(nameTok);
    m->file = mFile;
    ++mP;
    if (isP("{")) skipBraces();  // the module's object identifier
    if (cur().kind == Tok::CString) ++mP;  // its IRI
    expectW("DEFINITIONS");
    if (isW("EXPLICIT") || isW("IMPLICIT") || isW("AUTOMATIC")) {
      m->tagDefault = isW("EXPLICIT")   ? TagDefault::Explicit
                      : isW("IMPLICIT") ? TagDefault::Implicit
                                        : TagDefault::Automatic;
      ++mP;
      expectW("TAGS");
    }
    if (isW("EXTENSIBILITY")) {
      ++mP;
      expectW("IMPLIED");
      m->extensibilityImplied = true;
    }
    expectP("::=");
    expectW("BEGIN");
    Module* mod = m.get();
    out.push_back(std::move(m));
    try {
      if (isW("EXPORTS")) parseExports(*mod);
      if (isW("IMPORTS")) parseImports(*mod);
    } catch (const Bail&) {
      recover(mP);
    }
    while (cur().kind != Tok::End && !isW("END")) {
      size_t start = mP;
      if (startsModule()) {
        // The next module's header: this one lacks its END.
        mDiags.error(loc(cur()), "missing END of module " + mod->name);
        return;
      }
      try {
        if (isW("ENCODING-CONTROL")) {
          mDiags.error(loc(cur()), "encoding control section (ENCODING-CONTROL) not supported");
          while (cur().kind != Tok::End && !isW("END")) ++mP;
          break;
        }
        parseAssignment(*mod);
      } catch (const Bail&) {
        recover(start);
      }
    }
    if (!isW("END")) {
      // A comment or string left open has taken the END with it: said already.
      if (cur().text != "unterminated") mDiags.error(loc(cur()), "missing END of module " + mod->name);
      return;
    }
    ++mP;
  }

  // Name DEFINITIONS or Name { ... } DEFINITIONS at the current token.
  bool startsModule() const {
    if (!isTypeRef(cur())) return false;
    if (isW("DEFINITIONS", 1)) return true;
    if (!isP("{", 1)) return false;
    int depth = 0;
    for (size_t j = mP + 1; j < mT.size(); ++j) {
      if (mT[j].kind == Tok::Punct && mT[j].text == "{") ++depth;
      if (mT[j].kind == Tok::Punct && mT[j].text == "}" && --depth == 0)
        return j + 1 < mT.size() && mT[j + 1].kind == Tok::Word && mT[j + 1].text == "DEFINITIONS";
      if (mT[j].kind == Tok::Punct && mT[j].text == "::=") return false;
    }
    return false;
  }

  void parseExports(Module& m) {
    ++mP;
    if (isW("ALL")) {
      ++mP;
    } else {
      m.exportsAll = false;
      while (!isP(";")) {
        const Token& s = cur();
        if (s.kind != Tok::Word || s.reserved) fail(s, "expected a symbol, found " + describe(s));
        m.exports.emplace_back(s.text, loc(s));
        ++mP;
        if (isP("{") && isP("}", 1)) mP += 2;
        if (isP(",")) ++mP;
        else if (!isP(";")) fail(cur(), "expected ',' or ';', found " + describe(cur()));
      }
    }
    expectP(";");
  }

  void parseImports(Module& m) {
    ++mP;
    while (!isP(";")) {
      Import imp;
      for (;;) {
        const Token& s = cur();
        if (s.kind != Tok::Word || (s.reserved && !isStringTypeWord(s)))
          fail(s, "expected a symbol, found " + describe(s));
        // A built-in string type imported from a 1988-style module is the
        // built-in type here too.
        if (!s.reserved) imp.symbols.emplace_back(s.text, loc(s));
        ++mP;
        if (isP("{") && isP("}", 1)) mP += 2;
        if (isP(",")) {
          ++mP;
          continue;
        }
        if (isW("FROM")) break;
        fail(cur(), "expected ',' or FROM, found " + describe(cur()));
      }
      ++mP;  // FROM
      const Token& mn = cur();
      if (!isTypeRef(mn)) fail(mn, "expected a module name, found " + describe(mn));
      imp.module = mn.text;
      imp.loc = loc(mn);
      ++mP;
      // The module's identifier: an object identifier value or a value
      // reference (a symbol would be followed by ',' or FROM).
      if (isP("{")) {
        skipBraces();
      } else if (isIdent(cur()) && !isP(",", 1) && !isW("FROM", 1)) {
        ++mP;
      }
      m.imports.push_back(std::move(imp));
      if (cur().kind == Tok::End) fail(cur(), "expected ';', found end of file");
    }
    ++mP;
  }

  // After a syntax error in the assignment that began at token `from`:
  // moves to the start of the next assignment (a name before "::=") or END.
  void recover(size_t from) {
    for (size_t i = from + 1; i < mT.size(); ++i) {
      const Token& t = mT[i];
      if (t.kind == Tok::End || (t.kind == Tok::Word && t.text == "END")) {
        mP = i;
        return;
      }
      if (t.kind == Tok::Punct && t.text == "::=") {
        size_t s = assignmentStart(i);
        if (s != SIZE_MAX && s > from) {
          mP = s;
          return;
        }
      }
    }
    mP = mT.size() - 1;
  }

  size_t assignmentStart(size_t eq) const {
    if (eq == 0) return SIZE_MAX;
    size_t k = eq - 1;
    int line = mT[k].line;
    auto word = [&](size_t i) { return mT[i].kind == Tok::Word && !mT[i].reserved; };
    auto sameLine = [&](size_t i) { return mT[i].line == line; };
    // Name {Params} ::=
    auto overBraces = [&](size_t close) -> size_t {
      int depth = 0;
      for (size_t j = close + 1; j-- > 0;) {
        if (mT[j].kind == Tok::Punct && mT[j].text == "}") ++depth;
        if (mT[j].kind == Tok::Punct && mT[j].text == "{" && --depth == 0)
          return j > 0 && word(j - 1) ? j - 1 : SIZE_MAX;
      }
      return SIZE_MAX;
    };
    if (word(k)) {
      if (k > 0 && isUpper(mT[k]) && sameLine(k - 1)) {
        if (word(k - 1)) return k - 1;  // value (set) or object (set): name Type ::=
        if (mT[k - 1].kind == Tok::Punct && mT[k - 1].text == "}") return overBraces(k - 1);
      }
      return k;
    }
    if (mT[k].kind == Tok::Word) {
      // id OBJECT IDENTIFIER ::=
      while (k > 0 && mT[k].kind == Tok::Word && mT[k].reserved && sameLine(k - 1)) --k;
      return word(k) ? k : SIZE_MAX;
    }
    if (mT[k].kind == Tok::Punct && mT[k].text == "}") return overBraces(k);
    return SIZE_MAX;
  }

  static bool isStringTypeWord(const Token& t) {
    for (const StringName& s : kStrings)
      if (t.kind == Tok::Word && t.text == s.word) return true;
    return false;
  }

  void parseAssignment(Module& m) {
    const Token& n = cur();
    if (isStringTypeWord(n) && isP("::=", 1)) {
      // 1988-style modules define the newer string types themselves
      // (UTF8String ::= [UNIVERSAL 12] IMPLICIT OCTET STRING).
      mDiags.warning(loc(n), "definition of the built-in type " + n.text + " ignored: the built-in type is used");
      mP += 2;
      parseType();
      return;
    }
    if (n.kind != Tok::Word || n.reserved)
      fail(n, "expected an assignment, found " + describe(n));
    if (isP("{", 1))
      unsupported(n, isUpper(n) ? "parameterized type " + n.text : "parameterized value " + n.text);
    if (isP("::=", 1)) {
      if (!isUpper(n)) fail(peek(1), "a value assignment needs a type before '::='");
      mP += 2;
      const Token& r = cur();
      if (isW("CLASS") || ((isW("TYPE-IDENTIFIER") || isW("ABSTRACT-SYNTAX") ||
                            (isTypeRef(r) && mClasses.count(r.text))) &&
                           !isP(".", 1))) {
        mClasses.insert(n.text);
        unsupported(r, "information object class " + n.text);
      }
      auto a = std::make_unique<TypeAssignment>();
      a->name = n.text;
      a->loc = loc(n);
      a->module = &m;
      a->type = parseType();
      m.types.push_back(std::move(a));
      return;
    }
    const Token& second = peek(1);
    bool classRef = (second.kind == Tok::Word &&
                     (mClasses.count(second.text) || second.text == "TYPE-IDENTIFIER" ||
                      second.text == "ABSTRACT-SYNTAX"));
    if (isUpper(n)) {
      if (classRef) unsupported(n, "information object set assignment " + n.text);
      unsupported(n, "value set assignment " + n.text);
    }
    if (classRef) unsupported(n, "information object assignment " + n.text);
    ++mP;
    auto a = std::make_unique<ValueAssignment>();
    a->name = n.text;
    a->loc = loc(n);
    a->module = &m;
    mValueType = true;  // name Type ::= : the type's reference stands before "::="
    try {
      a->type = parseType();
    } catch (const Bail&) {
      mValueType = false;
      throw;
    }
    mValueType = false;
    expectP("::=");
    a->value = parseValue();
    m.values.push_back(std::move(a));
  }

  // --- types ---
  TypePtr parseType() {
    Depth guard(*this);
    auto ty = std::make_shared<Type>();
    ty->loc = loc(cur());
    while (isP("[")) {
      Tag tg;
      tg.loc = loc(cur());
      ++mP;
      if (cur().kind == Tok::Word && isP(":", 1)) unsupported(cur(), "encoding instruction [" + cur().text + ":]");
      if (isW("UNIVERSAL") || isW("APPLICATION") || isW("PRIVATE")) {
        tg.cls = isW("UNIVERSAL")     ? TagClass::Universal
                 : isW("APPLICATION") ? TagClass::Application
                                      : TagClass::Private;
        ++mP;
      }
      const Token& num = cur();
      if (isIdent(num)) unsupported(num, "a tag number given by a value reference");
      if (num.kind != Tok::Number) fail(num, "expected a tag number, found " + describe(num));
      std::string digits = trimZeros(num.text);
      if (digits.size() > 10 || (digits.size() == 10 && digits > "4294967295"))
        fail(num, "tag number too large");
      tg.number = static_cast<uint32_t>(std::stoull(digits));
      ++mP;
      expectP("]");
      if (isW("IMPLICIT")) {
        tg.mode = TagMode::Implicit;
        ++mP;
      } else if (isW("EXPLICIT")) {
        tg.mode = TagMode::Explicit;
        ++mP;
      }
      ty->tags.push_back(tg);
    }
    ty->loc = loc(cur());
    parseBare(*ty);
    while (isP("(")) ty->constraints.push_back(parseConstraint());
    return ty;
  }

  void parseBare(Type& ty) {
    const Token& k = cur();
    if (k.kind != Tok::Word) fail(k, "expected a type, found " + describe(k));
    const std::string& w = k.text;
    for (const StringName& s : kStrings)
      if (w == s.word) {
        ty.kind = Builtin::CharString;
        ty.string = s.kind;
        ++mP;
        return;
      }
    for (const Refused& r : kRefused)
      if (w == r.word && (r.second == nullptr || isW(r.second, 1))) {
        if (w == "TYPE-IDENTIFIER" || w == "ABSTRACT-SYNTAX") {
          if (isP(".", 1)) unsupported(k, "information object class field type");
        }
        unsupported(k, r.what);
      }
    if (w == "BOOLEAN") {
      ty.kind = Builtin::Boolean;
      ++mP;
    } else if (w == "NULL") {
      ty.kind = Builtin::Null;
      ++mP;
    } else if (w == "REAL") {
      ty.kind = Builtin::Real;
      ++mP;
    } else if (w == "UTCTime") {
      ty.kind = Builtin::UTCTime;
      ++mP;
    } else if (w == "GeneralizedTime") {
      ty.kind = Builtin::GeneralizedTime;
      ++mP;
    } else if (w == "INTEGER") {
      ty.kind = Builtin::Integer;
      ++mP;
      if (isP("{")) parseNamedNumbers(ty, false);
    } else if (w == "ENUMERATED") {
      ty.kind = Builtin::Enumerated;
      ++mP;
      parseEnumItems(ty);
    } else if (w == "BIT") {
      ++mP;
      expectW("STRING");
      ty.kind = Builtin::BitString;
      if (isP("{")) parseNamedNumbers(ty, true);
    } else if (w == "OCTET") {
      ++mP;
      expectW("STRING");
      ty.kind = Builtin::OctetString;
    } else if (w == "OBJECT") {
      ++mP;
      expectW("IDENTIFIER");
      ty.kind = Builtin::ObjectIdentifier;
    } else if (w == "RELATIVE-OID") {
      ty.kind = Builtin::RelativeOid;
      ++mP;
    } else if (w == "SEQUENCE" || w == "SET") {
      bool seq = w == "SEQUENCE";
      ++mP;
      if (isP("{")) {
        ty.kind = seq ? Builtin::Sequence : Builtin::Set;
        parseComponents(ty, false);
        return;
      }
      ty.kind = seq ? Builtin::SequenceOf : Builtin::SetOf;
      if (isW("SIZE")) {
        auto c = std::make_shared<Constraint>();
        c->kind = Constraint::Kind::Size;
        c->loc = loc(cur());
        ++mP;
        c->items.push_back(parseConstraint());
        ty.constraints.push_back(c);
      } else if (isP("(")) {
        ty.constraints.push_back(parseConstraint());
      }
      expectW("OF");
      if (isIdent(cur()) && !isP(":", 1) && !isP("<", 1)) {
        ty.itemName = cur().text;
        ++mP;
      }
      ty.element = parseType();
    } else if (w == "CHOICE") {
      ty.kind = Builtin::Choice;
      ++mP;
      parseComponents(ty, true);
    } else if (w == "ANY") {
      ty.kind = Builtin::Any;
      ++mP;
      if (isW("DEFINED")) {
        ++mP;
        expectW("BY");
        if (!isIdent(cur())) fail(cur(), "expected a component identifier, found " + describe(cur()));
        ty.definedBy = take().text;
      }
    } else if (isTypeRef(k) && isP("::=", 1) && !mValueType) {
      fail(k, "expected a type, found the assignment of " + w);
    } else if (isTypeRef(k)) {
      ty.kind = Builtin::Reference;
      ty.refName = w;
      ++mP;
      if (isP(".") && peek(1).kind == Tok::Field) unsupported(k, "information object class field type");
      if (isP(".") && isTypeRef(peek(1))) {
        ty.refModule = w;
        ty.refName = peek(1).text;
        mP += 2;
        if (isP(".") && peek(1).kind == Tok::Field) unsupported(k, "information object class field type");
      }
      if (mClasses.count(ty.refName)) unsupported(k, "information object class " + ty.refName);
      if (isP("{")) unsupported(k, "parameterized type reference " + ty.refName + "{...}");
    } else if (isIdent(k) && isP("<", 1)) {
      unsupported(k, "selection type");
    } else {
      fail(k, "expected a type, found " + describe(k));
    }
  }

  // INTEGER { a(1), b(-2), c(ref) } and BIT STRING { a(0) }.
  void parseNamedNumbers(Type& ty, bool bits) {
    expectP("{");
    for (;;) {
      const Token& n = cur();
      if (!isIdent(n)) fail(n, "expected an identifier, found " + describe(n));
      NamedNumber nn;
      nn.name = n.text;
      nn.loc = loc(n);
      ++mP;
      expectP("(");
      nn.value = parseNumberOrRef(!bits);
      expectP(")");
      ty.named.push_back(std::move(nn));
      if (isP(",")) {
        ++mP;
        continue;
      }
      expectP("}");
      return;
    }
  }

  ValuePtr parseNumberOrRef(bool allowNegative) {
    auto v = std::make_shared<Value>();
    v->loc = loc(cur());
    if (isIdent(cur())) {
      v->kind = Value::Kind::Identifier;
      v->text = take().text;
      return v;
    }
    bool neg = false;
    if (allowNegative && isP("-")) {
      neg = true;
      ++mP;
    }
    if (cur().kind != Tok::Number) fail(cur(), "expected a number, found " + describe(cur()));
    v->kind = Value::Kind::Integer;
    v->text = trimZeros(take().text);
    if (neg && v->text != "0") v->text = "-" + v->text;
    return v;
  }

  void parseEnumItems(Type& ty) {
    expectP("{");
    int markers = 0;
    for (;;) {
      if (isP("...")) {
        if (++markers > 1) fail(cur(), "a second '...' in ENUMERATED");
        ty.hasExtensionMarker = true;
        ++mP;
        if (isP("!")) parseException();
      } else {
        const Token& n = cur();
        if (!isIdent(n)) fail(n, "expected an identifier, found " + describe(n));
        NamedNumber nn;
        nn.name = n.text;
        nn.loc = loc(n);
        nn.extension = markers > 0;
        ++mP;
        if (isP("(")) {
          ++mP;
          nn.value = parseNumberOrRef(true);
          expectP(")");
        }
        ty.named.push_back(std::move(nn));
      }
      if (isP(",")) {
        ++mP;
        continue;
      }
      expectP("}");
      return;
    }
  }

  // ! ExceptionIdentification: a number, a value reference or Type : value.
  void parseException() {
    ++mP;
    if (cur().kind == Tok::Number || isP("-") || isIdent(cur())) {
      parseValue();
      return;
    }
    parseType();
    expectP(":");
    parseValue();
  }

  // { components } of SEQUENCE, SET (choice false) or CHOICE.
  void parseComponents(Type& ty, bool choice) {
    expectP("{");
    if (isP("}")) {
      ++mP;
      return;
    }
    int markers = 0;
    int group = 0;
    for (;;) {
      if (isP("...")) {
        if (++markers > 2) fail(cur(), "a third '...' in one type");
        ty.hasExtensionMarker = true;
        ++mP;
        if (isP("!")) parseException();
      } else if (isP("[[")) {
        if (markers != 1) fail(cur(), "an extension addition group outside the extension additions");
        ++mP;
        ++group;
        if (cur().kind == Tok::Number && isP(":", 1)) mP += 2;  // the group's version number
        for (;;) {
          if (isW("COMPONENTS") && isW("OF", 1))
            unsupported(cur(), "COMPONENTS OF in an extension addition group");
          Component c = parseComponent(choice);
          c.extension = true;
          c.group = group;
          ty.components.push_back(std::move(c));
          if (isP(",")) {
            ++mP;
            continue;
          }
          expectP("]]");
          break;
        }
      } else if (isW("COMPONENTS") && isW("OF", 1)) {
        if (choice) fail(cur(), "COMPONENTS OF in a CHOICE");
        if (markers == 1) unsupported(cur(), "COMPONENTS OF among extension additions");
        Type::ComponentsOf co;
        co.loc = loc(cur());
        mP += 2;
        co.position = ty.components.size();
        co.type = parseType();
        ty.componentsOf.push_back(std::move(co));
      } else {
        Component c = parseComponent(choice);
        c.extension = markers == 1;
        ty.components.push_back(std::move(c));
      }
      if (isP(",")) {
        ++mP;
        continue;
      }
      if (isP("}")) {
        ++mP;
        return;
      }
      fail(cur(), "expected ',' or '}', found " + describe(cur()));
    }
  }

  Component parseComponent(bool choice) {
    const Token& n = cur();
    if (!isIdent(n)) fail(n, "expected a component identifier, found " + describe(n));
    Component c;
    c.name = n.text;
    c.loc = loc(n);
    ++mP;
    c.type = parseType();
    if (!choice) {
      if (isW("OPTIONAL")) {
        c.optional = true;
        ++mP;
      } else if (isW("DEFAULT")) {
        ++mP;
        c.defaultValue = parseValue();
      }
    }
    return c;
  }

  // --- values ---
  ValuePtr parseValue() {
    Depth guard(*this);
    auto v = std::make_shared<Value>();
    const Token& k = cur();
    v->loc = loc(k);
    switch (k.kind) {
      case Tok::Number:
        v->kind = Value::Kind::Integer;
        v->text = trimZeros(k.text);
        ++mP;
        return v;
      case Tok::Real:
      case Tok::CString:
      case Tok::BString:
      case Tok::HString:
        v->kind = k.kind == Tok::Real      ? Value::Kind::Real
                  : k.kind == Tok::CString ? Value::Kind::CString
                  : k.kind == Tok::BString ? Value::Kind::BString
                                           : Value::Kind::HString;
        v->text = k.text;
        ++mP;
        return v;
      default:
        break;
    }
    if (isP("-") && (peek(1).kind == Tok::Number || peek(1).kind == Tok::Real)) {
      ++mP;
      const Token& n = take();
      v->kind = n.kind == Tok::Number ? Value::Kind::Integer : Value::Kind::Real;
      v->text = n.kind == Tok::Number ? trimZeros(n.text) : n.text;
      if (v->text != "0") v->text = "-" + v->text;
      return v;
    }
    if (isW("TRUE") || isW("FALSE")) {
      v->kind = Value::Kind::Boolean;
      v->boolean = isW("TRUE");
      ++mP;
      return v;
    }
    if (isW("NULL")) {
      v->kind = Value::Kind::Null;
      ++mP;
      return v;
    }
    if (isW("PLUS-INFINITY") || isW("MINUS-INFINITY") || isW("NOT-A-NUMBER")) {
      v->kind = Value::Kind::Real;
      v->text = take().text;
      return v;
    }
    if (isIdent(k)) {
      ++mP;
      if (isP(":")) {
        ++mP;
        v->kind = Value::Kind::Choice;
        v->name = k.text;
        v->items.push_back(parseValue());
        return v;
      }
      v->kind = Value::Kind::Identifier;
      v->text = k.text;
      return v;
    }
    if (isTypeRef(k) && isP(".", 1) && isIdent(peek(2))) {
      // Module.value
      mP += 3;
      v->kind = Value::Kind::Identifier;
      v->text = mT[mP - 1].text;
      return v;
    }
    if (isTypeRef(k) && isP(":", 1)) unsupported(k, "open type value (Type : value)");
    if (isP("{")) return parseBraces(v);
    fail(k, "expected a value, found " + describe(k));
  }

  // { }, { a, b }, { 1 2 3 }, { iso(1) 3 }, { a 1, b TRUE }.
  ValuePtr parseBraces(ValuePtr v) {
    v->kind = Value::Kind::Braces;
    ++mP;
    std::vector<std::vector<ValuePtr>> groups;
    while (!isP("}")) {
      std::vector<ValuePtr> group;
      while (!isP(",") && !isP("}")) {
        if (cur().kind == Tok::End) fail(cur(), "expected '}', found end of file");
        if (isIdent(cur()) && isP("(", 1)) {
          const Token& n = cur();
          mP += 2;
          ValuePtr num = parseNumberOrRef(true);
          num->name = n.text;
          num->loc = loc(n);
          expectP(")");
          group.push_back(num);
        } else {
          group.push_back(parseValue());
        }
      }
      if (group.empty()) fail(cur(), "expected a value, found " + describe(cur()));
      groups.push_back(std::move(group));
      if (isP(",")) {
        ++mP;
        if (isP("}")) fail(cur(), "expected a value, found '}'");
      }
    }
    ++mP;
    if (groups.size() == 1) {
      v->items = std::move(groups[0]);
      return v;
    }
    for (auto& g : groups) {
      if (g.size() == 1) {
        v->items.push_back(g[0]);
      } else if (g.size() == 2 && g[0]->kind == Value::Kind::Identifier && g[0]->name.empty()) {
        // The item's identifier and a CHOICE value's alternative would both
        // be the value's name.
        if (g[1]->kind == Value::Kind::Choice) {
          mDiags.error(g[1]->loc, "a CHOICE value as a component of a SEQUENCE or SET value not supported");
          throw Bail{};
        }
        g[1]->name = g[0]->text;
        g[1]->loc = g[0]->loc;
        v->items.push_back(g[1]);
      } else {
        mDiags.error(g[1]->loc, "expected ',' or '}' in a value list");
        throw Bail{};
      }
    }
    return v;
  }

  // --- constraints ---
  ConstraintPtr parseConstraint() {
    Depth guard(*this);
    expectP("(");
    ConstraintPtr c = parseSetSpecs();
    if (isP("!")) parseException();
    expectP(")");
    return c;
  }

  ConstraintPtr make(Constraint::Kind k, const Token& at) {
    auto c = std::make_shared<Constraint>();
    c->kind = k;
    c->loc = loc(at);
    return c;
  }

  // Root [, ... [, additions]], or ... [, additions].
  ConstraintPtr parseSetSpecs() {
    const Token& at = cur();
    if (isP("...")) {
      ++mP;
      auto e = make(Constraint::Kind::Extensible, at);
      e->items.push_back(nullptr);
      ConstraintPtr add;
      if (isP(",")) {
        ++mP;
        add = parseUnions();
      }
      e->items.push_back(add);
      return e;
    }
    ConstraintPtr root = parseUnions();
    if (isP(",") && isP("...", 1)) {
      auto e = make(Constraint::Kind::Extensible, at);
      mP += 2;
      ConstraintPtr add;
      if (isP(",")) {
        ++mP;
        add = parseUnions();
      }
      e->items.push_back(root);
      e->items.push_back(add);
      return e;
    }
    return root;
  }

  ConstraintPtr parseUnions() {
    return parseSetOperation(Constraint::Kind::Union, "|", "UNION", &Parser::parseIntersections);
  }

  ConstraintPtr parseIntersections() {
    return parseSetOperation(Constraint::Kind::Intersection, "^", "INTERSECTION",
                             &Parser::parseIntersectionElements);
  }

  // operand (op operand)*, the operator written as punctuation or a word:
  // one constraint of the kind holding every operand, or the operand alone.
  ConstraintPtr parseSetOperation(Constraint::Kind kind, const char* punct, const char* word,
                                  ConstraintPtr (Parser::*operand)()) {
    const Token& at = cur();
    ConstraintPtr first = (this->*operand)();
    if (!isP(punct) && !isW(word)) return first;
    auto u = make(kind, at);
    u->items.push_back(first);
    while (isP(punct) || isW(word)) {
      ++mP;
      u->items.push_back((this->*operand)());
    }
    return u;
  }

  ConstraintPtr parseIntersectionElements() {
    const Token& at = cur();
    if (isW("ALL") && isW("EXCEPT", 1)) {
      mP += 2;
      auto a = make(Constraint::Kind::All, at);
      a->items.push_back(parseElements());
      return a;
    }
    ConstraintPtr e = parseElements();
    if (isW("EXCEPT")) {
      ++mP;
      auto x = make(Constraint::Kind::Except, at);
      x->items.push_back(e);
      x->items.push_back(parseElements());
      return x;
    }
    return e;
  }

  static bool isTypeKeyword(const Token& t) {
    static const char* const words[] = {
        "BOOLEAN", "INTEGER", "ENUMERATED", "REAL", "BIT", "OCTET", "OBJECT", "RELATIVE-OID",
        "SEQUENCE", "SET", "CHOICE", "UTCTime", "GeneralizedTime", "ANY"};
    if (t.kind != Tok::Word) return false;
    for (const char* w : words)
      if (t.text == w) return true;
    for (const StringName& s : kStrings)
      if (t.text == s.word) return true;
    return false;
  }

  ConstraintPtr parseElements() {
    Depth guard(*this);
    const Token& at = cur();
    if (isP("(")) {
      ++mP;
      ConstraintPtr c = parseSetSpecs();
      expectP(")");
      return c;
    }
    if (isW("SIZE") || isW("FROM")) {
      auto c = make(isW("SIZE") ? Constraint::Kind::Size : Constraint::Kind::From, at);
      ++mP;
      c->items.push_back(parseConstraint());
      return c;
    }
    auto ignored = make(Constraint::Kind::Ignored, at);
    if (isW("WITH") && isW("COMPONENT", 1)) {
      ignored->what = "WITH COMPONENT";
      mP += 2;
      parseConstraint();
      return ignored;
    }
    if (isW("WITH") && isW("COMPONENTS", 1)) {
      ignored->what = "WITH COMPONENTS";
      mP += 2;
      if (!isP("{")) fail(cur(), "expected '{', found " + describe(cur()));
      skipBraces();
      return ignored;
    }
    if (isW("PATTERN")) {
      ignored->what = "PATTERN";
      ++mP;
      parseValue();
      return ignored;
    }
    if (isW("CONTAINING")) {
      ignored->what = "CONTAINING";
      ++mP;
      parseType();
      if (isW("ENCODED") && isW("BY", 1)) {
        mP += 2;
        parseValue();
      }
      return ignored;
    }
    if (isW("ENCODED") && isW("BY", 1)) {
      ignored->what = "ENCODED BY";
      mP += 2;
      parseValue();
      return ignored;
    }
    if (isW("CONSTRAINED") && isW("BY", 1)) {
      ignored->what = "CONSTRAINED BY";
      mP += 2;
      if (!isP("{")) fail(cur(), "expected '{', found " + describe(cur()));
      skipBraces();
      return ignored;
    }
    if (isW("INCLUDES") || (isTypeRef(at) && !isP(".", 1)) || isTypeKeyword(at)) {
      if (isW("INCLUDES")) ++mP;
      auto c = make(Constraint::Kind::Contained, at);
      c->type = parseType();
      return c;
    }
    // ({ObjectSet}) and ({ObjectSet}{@component}); a value in braces starts otherwise.
    if (isP("{") && ((isTypeRef(peek(1)) && isP("}", 2)) || isP("@", 1))) unsupported(at, "table constraint");
    ValuePtr lower;
    bool lowerOpen = false;
    if (isW("MIN")) {
      ++mP;
    } else {
      lower = parseValue();
    }
    if (isP("<") && isP("..", 1)) {
      lowerOpen = true;
      ++mP;
    }
    if (isP("..")) {
      ++mP;
      auto r = make(Constraint::Kind::Range, at);
      r->lower = lower;
      r->lowerOpen = lowerOpen;
      if (isP("<")) {
        r->upperOpen = true;
        ++mP;
      }
      if (isW("MAX")) {
        ++mP;
      } else {
        r->upper = parseValue();
      }
      return r;
    }
    if (!lower) fail(cur(), "expected '..' after MIN, found " + describe(cur()));
    auto s = make(Constraint::Kind::SingleValue, at);
    s->lower = lower;
    return s;
  }

  const std::string& mFile;
  std::vector<Token> mT;
  Diagnostics& mDiags;
  size_t mP = 0;
  int mDepth = 0;
  bool mValueType = false;  // parsing the type of a value assignment
  std::set<std::string> mClasses;  // names assigned an information object class
};

}  // namespace

void parseModules(const std::string& file, const std::string& text, Diagnostics& diags,
                  std::vector<std::unique_ptr<Module>>& out) {
  std::vector<Token> toks = lex(file, text, diags);
  size_t before = out.size();
  size_t errors = diags.errorCount();
  Parser(file, std::move(toks), diags).run(out);
  if (out.size() == before && diags.errorCount() == errors) diags.error(Loc{file, 1, 1}, "no module in the file");
}

}  // namespace xgen
