// What the tests of generated code share, for a codec K (the C type C, its
// handler class Handler, and enc, equal and print): the printed value,
// whole documents in BASIC-XER or CANONICAL-XER, and decoding through
// each reader from memory or one byte a read.
#ifndef XERRT_TESTS_GENTESTUTIL_HPP
#define XERRT_TESTS_GENTESTUTIL_HPP

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "OSXMLBuiltinReader.hpp"
#include "asn1xer.hpp"
#include "readers/readerTestUtil.h"

namespace gentest {

inline std::string pathOf(const ASN1CTXT* c) {
  const char* p = xerGetErrorPath(c);
  return p != nullptr ? p : "";
}

// The printed value, for failure messages.
template <class K>
std::string dump(const typename K::C& v) {
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  if (f == nullptr) return "(no dump)";
  const int stat = K::print(f, &v);
  std::fclose(f);
  std::string s(text, size);
  std::free(text);
  if (stat != 0) s += "(print failed)";
  return s;
}

// A whole document: the declaration in BASIC-XER, none in CANONICAL-XER.
// On failure, path is the element path the context gives.
template <class K>
int encode(const typename K::C& v, bool canonical, std::string& doc, std::string* path = nullptr) {
  ASN1XEREncodeBuffer enc(static_cast<uint8_t>(canonical ? 1 : 0));
  ASN1CTXT* c = enc.getCtxtPtr();
  int stat = canonical ? 0 : xerEncStartDocument(c);
  if (stat == 0) stat = K::enc(c, &v, nullptr);
  if (stat == 0) stat = xerEncEndDocument(c);
  if (stat == 0) doc.assign(reinterpret_cast<const char*>(enc.getMsgPtr()), enc.getMsgLen());
  if (stat != 0 && path != nullptr) *path = pathOf(c);
  return stat;
}

template <class K>
std::string canonical(const typename K::C& v) {
  std::string doc;
  const int stat = encode<K>(v, true, doc);
  return stat == 0 ? doc : "(failed: " + std::to_string(stat) + ")";
}

enum class Rd { libxml2, expat, builtin };

// Every reader, for the tests that run over each.
constexpr Rd kEveryRd[] = {Rd::libxml2, Rd::expat, Rd::builtin};

inline const char* rdName(Rd rd) {
  switch (rd) {
    case Rd::expat: return "expat";
    case Rd::builtin: return "builtin";
    case Rd::libxml2: break;
  }
  return "libxml2";
}

// A document held in memory, or handed out one byte a read so that every
// event reaches the handlers in the smallest pieces.
inline std::unique_ptr<ASN1XERDecodeBuffer> source(const std::string& doc, bool oneByte) {
  if (oneByte) return std::make_unique<ASN1XERDecodeBuffer>(*new ChunkStream(doc, 1));
  return std::make_unique<ASN1XERDecodeBuffer>(bytes(doc), static_cast<uint32_t>(doc.size()));
}

// Parses buf's document into a handler made ready at level 0: the
// status, thrown or returned.
template <class H>
int parse(ASN1XERDecodeBuffer& buf, Rd rd, H& handler) {
  handler.init(0);
  try {
    if (rd == Rd::expat) {
      OSXMLExpatReader reader(&handler);
      return buf.decodeXML(&reader);
    }
    if (rd == Rd::builtin) {
      OSXMLBuiltinReader reader(&handler);
      return buf.decodeXML(&reader);
    }
    OSXMLLibxml2Reader reader(&handler);
    return buf.decodeXML(&reader);
  } catch (OSRTSAXExceptionImpl& e) {
    return e.getStatus();
  }
}

// Decodes with a new handler: the status and, where asked, the handler's
// error element. The value's memory is buf's.
template <class K>
int decode(ASN1XERDecodeBuffer& buf, Rd rd, typename K::C* out, std::string* element = nullptr) {
  typename K::Handler handler(buf, out);
  const int status = parse(buf, rd, handler);
  if (element != nullptr) *element = handler.getErrorElement();
  return status;
}

}  // namespace gentest

#endif
