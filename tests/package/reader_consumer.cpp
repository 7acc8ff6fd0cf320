// A C++ program built against the installed readers and the core
// library's own: parses one document through each, then one with a DOCTYPE, then one whose handler throws, and
// prints what came back, one line each.
#include <stdio.h>

#include <string>

#include "OSXMLBuiltinReader.hpp"
#include "OSXMLExpatReader.hpp"
#include "OSXMLLibxml2Reader.hpp"
#include "asn1status.h"

namespace {

class Printer : public OSXMLContentHandler {
 public:
  std::string out;
  bool throwOnText = false;
  void startElement(const char*, const char*, const char* qName, const char* const* attrs) override {
    out += std::string(" +") + qName;
    for (; attrs != nullptr && attrs[0] != nullptr; attrs += 2)
      out += std::string(" ") + attrs[0] + "=" + attrs[1];
  }
  void characters(const char* text, uint32_t length) override {
    if (throwOnText) throw OSRTSAXExceptionImpl(ERR_BAD_VALUE, "consumer", 1);
    out += " =" + std::string(text, length);
  }
  void endElement(const char*, const char*, const char* qName) override {
    out += std::string(" -") + qName;
  }
};

int run(const char* name, OSXMLReader& reader, Printer& printer) {
  const std::string doc = "<Msg xmlns:p='urn:p' p:x='1'><a>5</a><!-- c --><b/></Msg>";
  const std::string dtd = "<!DOCTYPE Msg><Msg/>";
  const unsigned char* d = reinterpret_cast<const unsigned char*>(doc.data());
  int stat = reader.parse(d, static_cast<uint32_t>(doc.size()));
  printf("%s: %d%s\n", name, stat, printer.out.c_str());
  stat = reader.parse(reinterpret_cast<const unsigned char*>(dtd.data()), static_cast<uint32_t>(dtd.size()));
  printf("%s: DOCTYPE %d\n", name, stat);
  printer.throwOnText = true;
  try {
    reader.parse(d, static_cast<uint32_t>(doc.size()));
    printf("%s: no exception\n", name);
    return 1;
  } catch (OSRTSAXException& e) {
    printf("%s: exception %d\n", name, static_cast<int>(e.getStatus()));
  }
  return 0;
}

}  // namespace

int main() {
  Printer p1, p2, p3;
  OSXMLLibxml2Reader libxml2(&p1);
  OSXMLExpatReader expat;
  expat.setContentHandler(&p2);
  OSXMLBuiltinReader builtin(&p3);
  return run("libxml2", libxml2, p1) | run("expat", expat, p2) | run("builtin", builtin, p3);
}
