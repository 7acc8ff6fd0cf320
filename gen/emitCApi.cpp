// The C decode entry points: <M>CDec.cpp defines, for every type
// assignment, the functions that <M>.h declares (cApiPrototypes). Each one
// runs the type's SAX handler over a reader chosen by name, on the
// caller's context (see asn1XerCDecode.hpp).
#include <sstream>

#include "ast.hpp"
#include "ctypes.hpp"
#include "emitText.hpp"

namespace xgen {

namespace {
// The list type a type assignment stands for (references followed), or null.
const Type* listOf(const TypeAssignment& ta) {
  const Type& r = resolved(*ta.type);
  return (r.kind == Builtin::SequenceOf || r.kind == Builtin::SetOf) && r.element ? &r : nullptr;
}
// A pointer to a constant item of C type e: "const Outer*", "const char* const*".
std::string constPointer(const std::string& e) {
  return e.compare(0, 6, "const ") == 0 ? e + " const*" : "const " + e + "*";
}
}  // namespace

std::string cApiPrototypes(const Module& m) {
  std::ostringstream s;
  s << "/* Decoders: each reads one document whose element is the value's, into\n"
       " * *value, its strings and arrays from the heap of pctxt. The reader is\n"
       " * named in the With forms: \"builtin\" (the library's own; also for NULL,\n"
       " * the plain forms), \"libxml2\" or \"expat\". From memory (a length beyond\n"
       " * 32 bits is read as a stream), a file by name, or a FILE* read in chunks. 0\n"
       " * or the failing status, which xerGetErrorPath and xerGetErrorPosition then\n"
       " * explain. */\n";
  for (const auto& ta : m.types) {
    const std::string& c = ta->cName;
    s << "int xerDecode_" << c << "(ASN1CTXT* pctxt, const unsigned char* data, size_t length, " << c
      << "* value);\n";
    s << "int xerDecodeFile_" << c << "(ASN1CTXT* pctxt, const char* fileName, " << c << "* value);\n";
    s << "int xerDecodeStream_" << c << "(ASN1CTXT* pctxt, FILE* file, " << c << "* value);\n";
    s << "int xerDecodeWith_" << c
      << "(ASN1CTXT* pctxt, const char* reader, const unsigned char* data, size_t length, " << c
      << "* value);\n";
    s << "int xerDecodeFileWith_" << c << "(ASN1CTXT* pctxt, const char* reader, const char* fileName, "
      << c << "* value);\n";
    s << "int xerDecodeStreamWith_" << c << "(ASN1CTXT* pctxt, const char* reader, FILE* file, " << c
      << "* value);\n";
    if (const Type* list = listOf(*ta)) {
      s << "/* Hand each item of a " << c << " document to onItem once complete, keeping\n"
           " * none: the item's memory is in pctxt's heap, which onItem may free\n"
           " * (rtMemHeapFreeAll) before it returns. A non-zero return stops the decode\n"
           " * and is returned. From memory, a file by name, or a FILE*. */\n";
      s << "typedef int (*xerOnItem_" << c << ")(void* arg, " << constPointer(cTypeOf(*list->element))
        << " item);\n";
      s << "int xerDecodeItems_" << c
        << "(ASN1CTXT* pctxt, const char* reader, const unsigned char* data, size_t length, xerOnItem_" << c
        << " onItem, void* arg);\n";
      s << "int xerDecodeFileItems_" << c << "(ASN1CTXT* pctxt, const char* reader, const char* fileName, xerOnItem_"
        << c << " onItem, void* arg);\n";
      s << "int xerDecodeStreamItems_" << c << "(ASN1CTXT* pctxt, const char* reader, FILE* file, xerOnItem_"
        << c << " onItem, void* arg);\n";
    }
  }
  return s.str();
}

void emitCApi(const Module& m, const EmitOptions&, std::vector<OutputFile>& out) {
  const std::string base = moduleFileBase(m);
  std::ostringstream s;
  s << "// C decode entry points of " << m.name << ", written by xerrt-gen.\n"
    << "#include \"" << base << "Dec.hpp\"\n"
    << "#include \"asn1XerCDecode.hpp\"\n\n";
  for (const auto& ta : m.types) {
    const std::string& c = ta->cName;
    const std::string h = c + "SAXHandler";
    const std::string call = "xerrt_cdec::decode<" + h + ">(pctxt, ";
    s << "int xerDecodeWith_" << c
      << "(ASN1CTXT* pctxt, const char* reader, const unsigned char* data, size_t length, " << c
      << "* value) {\n  return " << call << "xerrt_cdec::memorySource(data, length), reader, value);\n}\n\n";
    s << "int xerDecodeFileWith_" << c << "(ASN1CTXT* pctxt, const char* reader, const char* fileName, "
      << c << "* value) {\n  return " << call << "xerrt_cdec::fileSource(fileName), reader, value);\n}\n\n";
    s << "int xerDecodeStreamWith_" << c << "(ASN1CTXT* pctxt, const char* reader, FILE* file, " << c
      << "* value) {\n  return " << call << "xerrt_cdec::streamSource(file), reader, value);\n}\n\n";
    if (const Type* list = listOf(*ta)) {
      const std::string items = "xerrt_cdec::decodeItems<" + h + ", " + cTypeOf(*list->element) + ">(pctxt, ";
      s << "int xerDecodeItems_" << c
        << "(ASN1CTXT* pctxt, const char* reader, const unsigned char* data, size_t length, xerOnItem_" << c
        << " onItem, void* arg) {\n  return " << items
        << "xerrt_cdec::memorySource(data, length), reader, onItem, arg);\n}\n\n";
      s << "int xerDecodeFileItems_" << c << "(ASN1CTXT* pctxt, const char* reader, const char* fileName, xerOnItem_"
        << c << " onItem, void* arg) {\n  return " << items
        << "xerrt_cdec::fileSource(fileName), reader, onItem, arg);\n}\n\n";
      s << "int xerDecodeStreamItems_" << c << "(ASN1CTXT* pctxt, const char* reader, FILE* file, xerOnItem_"
        << c << " onItem, void* arg) {\n  return " << items
        << "xerrt_cdec::streamSource(file), reader, onItem, arg);\n}\n\n";
    }
    s << "int xerDecode_" << c << "(ASN1CTXT* pctxt, const unsigned char* data, size_t length, " << c
      << "* value) {\n  return xerDecodeWith_" << c << "(pctxt, nullptr, data, length, value);\n}\n\n";
    s << "int xerDecodeFile_" << c << "(ASN1CTXT* pctxt, const char* fileName, " << c
      << "* value) {\n  return xerDecodeFileWith_" << c << "(pctxt, nullptr, fileName, value);\n}\n\n";
    s << "int xerDecodeStream_" << c << "(ASN1CTXT* pctxt, FILE* file, " << c
      << "* value) {\n  return xerDecodeStreamWith_" << c << "(pctxt, nullptr, file, value);\n}\n\n";
  }
  out.push_back({base + "CDec.cpp", s.str()});
}

}  // namespace xgen
