// The C decode entry points: <M>CDec.cpp defines, for every type
// assignment, the functions that <M>.h declares (cApiPrototypes). Each one
// runs the type's SAX handler over a reader chosen by name, on the
// caller's context (see asn1XerCDecode.hpp).
#include <sstream>

#include "ast.hpp"
#include "emitText.hpp"

namespace xgen {

std::string cApiPrototypes(const Module& m) {
  std::ostringstream s;
  s << "/* Decoders: each reads one document whose element is the value's, into\n"
       " * *value, its strings and arrays from the heap of pctxt. The reader is\n"
       " * named in the With forms: \"libxml2\" (also for NULL, the plain forms) or\n"
       " * \"expat\". From memory (a length beyond 32 bits is read as a stream), a\n"
       " * file by name, or a FILE* read in chunks. 0 or the failing status, which\n"
       " * xerGetErrorPath and xerGetErrorPosition then explain. */\n";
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
