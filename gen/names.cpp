// The names pass: C names for types, members, constants and inline types.
#include <set>

#include "ast.hpp"
#include "emitText.hpp"

namespace xgen {

namespace {

// Names the library and the standard headers it includes already use.
const char* const kLibraryNames[] = {
    "ASN1BUFFER", "ASN1BigInt", "ASN1CTXT", "ASN1CtxtPtr", "ASN1DateTime", "ASN1DynBitStr",
    "ASN1DynOctStr", "ASN1ErrInfo", "ASN1ErrLocn", "ASN1MemBuf", "ASN1NamedBitEntry", "ASN1OBJID",
    "ASN1OID64", "ASN1SAXOpenTypeHandler", "ASN1SeqElemEntry", "ASN1StrType", "ASN1TOpenType",
    "Asn116BitCharString", "Asn132BitCharString", "Asn1TObject", "OSRTAllocator", "OSRTMemHeap",
    "OSRTStream", "OSRTStreamOps", "OSRTTokCtxt", "ASN1CType", "ASN1CXerOpenType", "ASN1Context",
    "ASN1MessageBuffer", "ASN1MessageBufferIF", "ASN1RTLException", "ASN1Stream",
    "ASN1XERDecodeBuffer", "ASN1XEREncodeBuffer", "ASN1XERFileOutputStream",
    "ASN1XERMessageBuffer", "ASN1XEROutputStream", "ASN1XERSAXDecodeHandler",
    "ASN1XERSocketOutputStream", "OSCFileInputStream", "OSCInputStream", "OSCMemoryInputStream",
    "OSCStream", "OSCStreamException", "OSRTSAXException", "OSRTSAXExceptionImpl", "OSXMLBase",
    "OSXMLBuiltinReader", "OSXMLContentHandler", "OSXMLErrorHandler", "OSXMLErrorInfo",
    "OSXMLExpatReader", "OSXMLLibxml2Reader", "OSXMLReader", "OSXMLReaderLimits", "OSXMLString", "RTLError", "StrX",
    "ASN1_MAX_ARCS", "ASN_K_MAXERRSTK", "FLAG_CANONICAL", "FLAG_OPEN_TYPE", "WRITER_INITIAL",
    "WRITER_START_TAG", "WRITER_CONTENT", "WRITER_END_TAG", "XER_API", "XER_INLINE", "ENC_UNIT",
    "ENC_FAIL", "FILE", "BUFSIZ", "EOF", "NULL", "SEEK_SET", "SEEK_CUR", "SEEK_END",
    "INFINITY", "NAN", "HUGE_VAL", "TMP_MAX", "FILENAME_MAX", "L_tmpnam", "FOPEN_MAX",
};

class Namer {
 public:
  explicit Namer(const std::string& prefix) : mPrefix(prefix) {
    for (const char* n : kLibraryNames) mUsed.insert(n);
  }

  // A new global name from base: keyword -> "_" suffix, clash -> _2, _3...
  std::string unique(std::string base) {
    if (isCReserved(base)) base += "_";
    std::string name = base;
    for (int n = 2; mUsed.count(name) != 0; ++n) name = base + "_" + std::to_string(n);
    mUsed.insert(name);
    return name;
  }

  void topLevel(TypeAssignment& ta) {
    ta.cName = unique(mPrefix + cIdent(ta.name));
    if (ta.type) ta.type->cName = ta.cName;
  }

  // Member names of a SEQUENCE, SET or CHOICE, then the inline types
  // inside t, depth first in definition order.
  void inner(Type& t, const std::string& owner) {
    if (t.kind == Builtin::Sequence || t.kind == Builtin::Set || t.kind == Builtin::Choice) {
      const bool bits = t.kind != Builtin::Choice && structHasPresenceBits(t);
      std::set<std::string> local;
      for (Component& c : t.components) {
        std::string base = cIdent(c.name);
        if (isCReserved(base)) base += "_";
        if (bits && base == "m") base = "m_";
        std::string name = base;
        for (int n = 2; local.count(name) != 0; ++n) name = base + "_" + std::to_string(n);
        local.insert(name);
        c.cName = name;
      }
      for (Component& c : t.components) {
        if (!c.type) continue;
        child(*c.type, owner + "_" + cIdent(c.name));
      }
    } else if ((t.kind == Builtin::SequenceOf || t.kind == Builtin::SetOf) && t.element) {
      child(*t.element, owner + "_" + (t.itemName.empty() ? std::string("elem") : cIdent(t.itemName)));
    }
  }

  // Constants: ENUMERATED items, CHOICE alternatives, named numbers and bits.
  void constants(Type& t, const std::string& owner) {
    const std::string base = t.cName.empty() ? owner : t.cName;
    for (NamedNumber& n : t.named) n.cName = unique(base + "_" + cIdent(n.name));
    if (t.kind == Builtin::Choice)
      for (Component& c : t.components) c.cAltName = unique(base + "_" + cIdent(c.name));
    unknownConstant(t, base);
    if (t.kind == Builtin::Sequence || t.kind == Builtin::Set || t.kind == Builtin::Choice) {
      for (Component& c : t.components)
        if (c.type) constants(*c.type, base + "_" + cIdent(c.name));
    } else if ((t.kind == Builtin::SequenceOf || t.kind == Builtin::SetOf) && t.element) {
      constants(*t.element,
                base + "_" + (t.itemName.empty() ? std::string("elem") : cIdent(t.itemName)));
    }
  }

  // The enum type of an extensible ENUMERATED's items, T_Value, for t and
  // the types inside it; after every type's own name, which it yields to.
  void valueTypes(Type& t) {
    if (t.kind == Builtin::Enumerated && t.extensible && !t.cName.empty())
      t.cValueName = unique(t.cName + "_Value");
    for (Component& c : t.components)
      if (c.type) valueTypes(*c.type);
    if ((t.kind == Builtin::SequenceOf || t.kind == Builtin::SetOf) && t.element) valueTypes(*t.element);
  }

 private:
  // T_unknown_, after the constants of the items or alternatives.
  void unknownConstant(Type& t, const std::string& base) {
    if (t.extensible && (t.kind == Builtin::Choice || t.kind == Builtin::Enumerated))
      t.cUnknownName = unique(base + "_unknown_");
  }

  void child(Type& t, const std::string& name) {
    const bool typedefNeeded = t.kind == Builtin::Sequence || t.kind == Builtin::Set ||
                               t.kind == Builtin::Choice || t.kind == Builtin::Enumerated ||
                               t.kind == Builtin::SequenceOf || t.kind == Builtin::SetOf;
    if (typedefNeeded) t.cName = unique(name);
    inner(t, typedefNeeded ? t.cName : name);
  }

  std::string mPrefix;
  std::set<std::string> mUsed;
};

}  // namespace

void assignNames(std::vector<std::unique_ptr<Module>>& modules, const std::string& prefix) {
  Namer namer(prefix);
  // Type assignments first, so that their names never yield to an inline
  // type's; then inline types; then the enums of extensible ENUMERATED
  // types; then the constants.
  for (auto& m : modules)
    for (auto& ta : m->types) namer.topLevel(*ta);
  for (auto& m : modules)
    for (auto& ta : m->types)
      if (ta->type) namer.inner(*ta->type, ta->cName);
  for (auto& m : modules)
    for (auto& ta : m->types)
      if (ta->type) namer.valueTypes(*ta->type);
  for (auto& m : modules)
    for (auto& ta : m->types)
      if (ta->type) namer.constants(*ta->type, ta->cName);
}

std::string moduleFileBase(const Module& m) { return cIdent(m.name); }

}  // namespace xgen
