// Writes the Msg document (element Msg holding the element a with the text 5)
// twice with the free functions, indented with the XML declaration and then
// canonical, prints each under a label, and reads each back through the
// libxml2 and libexpat readers with a handler of the kind generated code
// derives, printing the decoded value.
#include <cstdio>
#include <string>

#include "OSXMLExpatReader.hpp"
#include "OSXMLLibxml2Reader.hpp"
#include "asn1xer.hpp"

namespace {

// Encodes the document into the context's growable buffer and copies the
// message out. On a failure prints the error trace and returns false.
bool encodeMsg(bool canonical, std::string& out) {
  ASN1CTXT ctx{};
  int stat = rtInitContext(&ctx, nullptr);
  if (stat == 0) stat = xerSetEncBufPtr(&ctx, nullptr, 0, canonical ? 1 : 0);
  // Canonical XER has no prolog.
  if (stat == 0 && !canonical) stat = xerEncStartDocument(&ctx);
  if (stat == 0) stat = xerEncStartElement(&ctx, "Msg", nullptr);
  ctx.indentLevel = 1;  // the content of Msg is further elements
  if (stat == 0) stat = xerEncInt(&ctx, 5, "a");
  ctx.indentLevel = 0;
  if (stat == 0) stat = xerEncEndElement(&ctx, "Msg");
  if (stat == 0) stat = xerEncEndDocument(&ctx);
  if (stat == 0) {
    out.assign(reinterpret_cast<const char*>(xerGetMsgPtr(&ctx)),
               static_cast<size_t>(xerGetMsgLen(&ctx)));
  } else {
    char trace[1024];
    rtErrFormatTrace(&ctx, trace, sizeof trace);
    std::fprintf(stderr, "xer-personnel: encoding failed\n%s", trace);
  }
  rtFreeContext(&ctx);
  return stat == 0;
}

// The handler of Msg ::= SEQUENCE { a INTEGER }: collects the text of a and
// decodes it at a's end.
class MsgHandler : public ASN1XERSAXDecodeHandler {
 public:
  MsgHandler(ASN1XERDecodeBuffer& buf, int32_t& a) : msgBuf(buf), value(a) {
    rtMemBufInit(buf.getCtxtPtr(), &text, 64);
  }
  ~MsgHandler() override { rtMemBufFree(&text); }

  void startElement(const char*, const char*, const char* qName, const char* const*) override {
    ++level;
    inA = level == startLevel + 2 && std::string(qName) == "a";
    if (inA) rtMemBufReset(&text);
  }
  void characters(const char* chars, uint32_t length) override {
    if (!inA) return;
    int stat = rtMemBufAppend(&text, reinterpret_cast<const unsigned char*>(chars), length);
    if (stat != 0) throwSAXException(stat, __FILE__, __LINE__);
  }
  void endElement(const char*, const char*, const char*) override {
    if (inA) {
      inA = false;
      int stat = xerDecInt(finalizeMemBuf(&msgBuf, text), &value);
      if (stat != 0) throwSAXException(stat, __FILE__, __LINE__);
    }
    --level;
  }

 private:
  ASN1XERDecodeBuffer& msgBuf;
  int32_t& value;
  ASN1MemBuf text{};
  bool inA = false;
};

// Decodes the document through the reader; prints the value or the failure.
template <class Reader>
bool decodeMsg(const char* readerName, const std::string& doc) {
  ASN1XERDecodeBuffer buf(reinterpret_cast<const unsigned char*>(doc.data()),
                          static_cast<uint32_t>(doc.size()));
  int32_t a = 0;
  MsgHandler handler(buf, a);
  handler.init(0);
  Reader reader(&handler);
  try {
    int stat = buf.decodeXML(&reader);
    if (stat != 0) {
      const char* msg = reader.getParseError(nullptr, nullptr);
      std::fprintf(stderr, "xer-personnel: %s: decoding failed: %s %s\n", readerName,
                   rtErrStatusName(stat), msg != nullptr ? msg : "");
      return false;
    }
  } catch (OSRTSAXException& e) {
    std::fprintf(stderr, "xer-personnel: %s: decoding failed: %s\n", readerName,
                 rtErrStatusName(e.getStatus()));
    return false;
  }
  std::printf("  read through %s: a = %d\n", readerName, static_cast<int>(a));
  return true;
}

}  // namespace

int main() {
  std::string indented, canonical;
  if (!encodeMsg(false, indented) || !encodeMsg(true, canonical)) return 1;
  bool ok = true;
  std::printf("BASIC-XER, indented (%zu bytes):\n%s\n", indented.size(), indented.c_str());
  ok = decodeMsg<OSXMLLibxml2Reader>("libxml2", indented) && ok;
  ok = decodeMsg<OSXMLExpatReader>("libexpat", indented) && ok;
  std::printf("\nCANONICAL-XER (%zu bytes):\n%s\n", canonical.size(), canonical.c_str());
  ok = decodeMsg<OSXMLLibxml2Reader>("libxml2", canonical) && ok;
  ok = decodeMsg<OSXMLExpatReader>("libexpat", canonical) && ok;
  return ok ? 0 : 1;
}
