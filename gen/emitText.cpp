#include "emitText.hpp"

#include <algorithm>
#include <set>

namespace xgen {

std::string addressOf(const std::string& ref) {
  if (ref.size() > 3 && ref.compare(0, 2, "(*") == 0 && ref.back() == ')') {
    // Only when the parentheses enclose the whole expression.
    int depth = 0;
    for (size_t i = 0; i + 1 < ref.size(); ++i) {
      if (ref[i] == '(') ++depth;
      else if (ref[i] == ')' && --depth == 0) return "&" + ref;
    }
    return ref.substr(2, ref.size() - 3);
  }
  return "&" + ref;
}

std::string cIdent(const std::string& asn1Name) {
  std::string s = asn1Name;
  std::replace(s.begin(), s.end(), '-', '_');
  return s;
}

bool isCReserved(const std::string& name) {
  static const std::set<std::string> words = {
      // C99 and C11
      "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else",
      "enum", "extern", "float", "for", "goto", "if", "inline", "int", "long", "register",
      "restrict", "return", "short", "signed", "sizeof", "static", "struct", "switch",
      "typedef", "union", "unsigned", "void", "volatile", "while",
      // C++ up to C++20
      "alignas", "alignof", "and", "and_eq", "asm", "bitand", "bitor", "bool", "catch",
      "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "consteval", "constexpr",
      "constinit", "const_cast", "co_await", "co_return", "co_yield", "decltype", "delete",
      "dynamic_cast", "explicit", "export", "false", "friend", "mutable", "namespace", "new",
      "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private", "protected",
      "public", "reinterpret_cast", "requires", "static_assert", "static_cast", "template",
      "this", "thread_local", "throw", "true", "try", "typeid", "typename", "using", "virtual",
      "wchar_t", "xor", "xor_eq",
      // macros of the standard headers and of GNU modes that break a declaration
      "errno", "stdin", "stdout", "stderr", "assert", "offsetof", "linux", "unix", "i386",
      "complex", "imaginary", "NULL", "EOF", "FILE",
  };
  return words.count(name) != 0;
}

namespace {
// Splits a decimal text into its sign and digits without leading zeros.
void splitDecimal(const std::string& s, bool& negative, std::string& digits) {
  size_t i = 0;
  negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
  }
  while (i + 1 < s.size() && s[i] == '0') ++i;
  digits = s.substr(i);
  if (digits.empty()) digits = "0";
  if (digits == "0") negative = false;
}
}  // namespace

int compareDecimal(const std::string& a, const std::string& b) {
  bool na, nb;
  std::string da, db;
  splitDecimal(a, na, da);
  splitDecimal(b, nb, db);
  if (na != nb) return na ? -1 : 1;
  int c;
  if (da.size() != db.size()) c = da.size() < db.size() ? -1 : 1;
  else c = da.compare(db) < 0 ? -1 : (da == db ? 0 : 1);
  return na ? -c : c;
}

CodeText& CodeText::lines(const std::string& s) {
  size_t p = 0;
  while (p < s.size()) {
    size_t e = s.find('\n', p);
    if (e == std::string::npos) e = s.size();
    line(s.substr(p, e - p));
    p = e + 1;
  }
  return *this;
}

CodeText& CodeText::line(const std::string& s) {
  if (!s.empty()) mText.append(static_cast<size_t>(mDepth) * 2, ' ');
  mText += s;
  mText += '\n';
  return *this;
}

namespace {

std::string tagText(const Tag& tag) {
  std::string s = "[";
  switch (tag.cls) {
    case TagClass::Universal: s += "UNIVERSAL "; break;
    case TagClass::Application: s += "APPLICATION "; break;
    case TagClass::Private: s += "PRIVATE "; break;
    case TagClass::Context: break;
  }
  s += std::to_string(tag.number) + "]";
  if (tag.mode == TagMode::Implicit) s += " IMPLICIT";
  else if (tag.mode == TagMode::Explicit) s += " EXPLICIT";
  return s;
}
}  // namespace

std::string typeNotation(const Type& t) {
  std::string s;
  for (const Tag& tag : t.tags) s += tagText(tag) + " ";
  switch (t.kind) {
    case Builtin::Boolean: s += "BOOLEAN"; break;
    case Builtin::Null: s += "NULL"; break;
    case Builtin::Integer: s += "INTEGER"; break;
    case Builtin::Enumerated: {
      s += "ENUMERATED {";
      bool first = true;
      for (const NamedNumber& n : t.named) {
        s += first ? " " : ", ";
        s += n.name;
        first = false;
      }
      s += t.hasExtensionMarker ? (t.named.empty() ? " ... }" : ", ... }") : " }";
      break;
    }
    case Builtin::Real: s += "REAL"; break;
    case Builtin::BitString: s += "BIT STRING"; break;
    case Builtin::OctetString: s += "OCTET STRING"; break;
    case Builtin::ObjectIdentifier: s += "OBJECT IDENTIFIER"; break;
    case Builtin::RelativeOid: s += "RELATIVE-OID"; break;
    case Builtin::CharString: s += xmlTypeName(t); break;
    case Builtin::UTCTime: s += "UTCTime"; break;
    case Builtin::GeneralizedTime: s += "GeneralizedTime"; break;
    case Builtin::Sequence: s += "SEQUENCE"; break;
    case Builtin::Set: s += "SET"; break;
    case Builtin::Choice: s += "CHOICE"; break;
    case Builtin::SequenceOf:
    case Builtin::SetOf:
      s += t.kind == Builtin::SequenceOf ? "SEQUENCE OF " : "SET OF ";
      if (!t.itemName.empty()) s += t.itemName + " ";
      if (t.element) {
        const Type& e = *t.element;
        if (e.kind == Builtin::Reference || e.kind == Builtin::Sequence ||
            e.kind == Builtin::Set || e.kind == Builtin::Choice ||
            e.kind == Builtin::SequenceOf || e.kind == Builtin::SetOf ||
            e.kind == Builtin::Enumerated) {
          std::string inner;
          for (const Tag& tag : e.tags) inner += tagText(tag) + " ";
          if (e.kind == Builtin::Reference) inner += e.refName;
          else if (e.kind == Builtin::SequenceOf) inner += "SEQUENCE OF ...";
          else if (e.kind == Builtin::SetOf) inner += "SET OF ...";
          else if (e.kind == Builtin::Enumerated) inner += "ENUMERATED";
          else inner += e.kind == Builtin::Sequence ? "SEQUENCE" : e.kind == Builtin::Set ? "SET" : "CHOICE";
          s += inner;
        } else {
          s += typeNotation(e);
        }
      }
      break;
    case Builtin::Any:
      s += "ANY";
      if (!t.definedBy.empty()) s += " DEFINED BY " + t.definedBy;
      break;
    case Builtin::Reference:
      s += t.refModule.empty() ? t.refName : t.refModule + "." + t.refName;
      break;
  }
  // Identifiers and type names cannot hold "*/"; keep the comment closed anyway.
  size_t p;
  while ((p = s.find("*/")) != std::string::npos) s.replace(p, 2, "* /");
  return s;
}

std::string itemElementName(const Type& list) {
  if (!list.itemName.empty()) return list.itemName;
  return list.element ? xmlTypeName(*list.element) : std::string("ITEM");
}

bool isValueListItem(const Type& t) {
  const Builtin k = resolved(t).kind;
  return k == Builtin::Boolean || k == Builtin::Enumerated || k == Builtin::Choice;
}

std::vector<const Component*> canonicalOrder(const Type& t) {
  std::vector<const Component*> out;
  for (const Component& c : t.components) out.push_back(&c);
  if (t.kind != Builtin::Set) return out;
  struct Keyed {
    const Component* c;
    bool has;
    Tag tag;
  };
  std::vector<Keyed> keyed;
  for (const Component* c : out) {
    Keyed k{c, false, Tag{}};
    if (c->type) k.has = outermostTag(*c->type, k.tag);
    keyed.push_back(k);
  }
  // An untagged open type has no tag; it keeps its place after the tagged ones.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.has != b.has) return a.has;
    if (!a.has) return false;
    return tagLess(a.tag, b.tag);
  });
  out.clear();
  for (const Keyed& k : keyed) out.push_back(k.c);
  return out;
}

std::string cLeafType(CKind k) {
  switch (k) {
    case CKind::Bool: return "uint8_t";
    case CKind::Null: return "uint8_t";
    case CKind::Int32: return "int32_t";
    case CKind::Int64: return "int64_t";
    case CKind::UInt64: return "uint64_t";
    case CKind::BigInt: return "const char*";
    case CKind::Real: return "double";
    case CKind::BitStr: return "ASN1DynBitStr";
    case CKind::OctStr: return "ASN1DynOctStr";
    case CKind::ObjId:
    case CKind::RelOid: return "ASN1OBJID";
    case CKind::CStr:
    case CKind::UTCTime:
    case CKind::GenTime: return "const char*";
    case CKind::BMPStr: return "Asn116BitCharString";
    case CKind::UnivStr: return "Asn132BitCharString";
    case CKind::Open: return "ASN1TOpenType";
    case CKind::Enum:
    case CKind::Struct:
    case CKind::Choice:
    case CKind::List: break;
  }
  return "";
}

namespace {
void collectInline(const Type& t, std::vector<NamedType>& out) {
  if (t.kind == Builtin::Sequence || t.kind == Builtin::Set || t.kind == Builtin::Choice) {
    for (const Component& c : t.components) {
      if (!c.type) continue;
      if (!c.type->cName.empty() && c.type->kind != Builtin::Reference)
        out.push_back(NamedType{c.type.get(), nullptr, c.name});
      collectInline(*c.type, out);
    }
  } else if ((t.kind == Builtin::SequenceOf || t.kind == Builtin::SetOf) && t.element) {
    const Type& e = *t.element;
    if (!e.cName.empty() && e.kind != Builtin::Reference)
      out.push_back(NamedType{&e, nullptr, t.itemName});
    collectInline(e, out);
  }
}
}  // namespace

std::vector<NamedType> namedTypesOf(const TypeAssignment& ta) {
  std::vector<NamedType> out;
  if (!ta.type) return out;
  out.push_back(NamedType{ta.type.get(), &ta, ta.name});
  collectInline(*ta.type, out);
  return out;
}

std::vector<NamedType> namedTypes(const Module& m) {
  std::vector<NamedType> out;
  for (const auto& ta : m.types) {
    std::vector<NamedType> one = namedTypesOf(*ta);
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}

bool structHasPresenceBits(const Type& t) {
  for (const Component& c : t.components)
    if (hasPresenceBit(c)) return true;
  return false;
}

}  // namespace xgen
