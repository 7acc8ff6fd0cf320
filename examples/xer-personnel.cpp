// Writes the Msg document (element Msg holding the element a with the text 5)
// twice with the free functions, indented with the XML declaration and then
// canonical, and prints each under a label.
#include <cstdio>
#include <string>

#include "asn1xer.h"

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

}  // namespace

int main() {
  std::string indented, canonical;
  if (!encodeMsg(false, indented) || !encodeMsg(true, canonical)) return 1;
  std::printf("BASIC-XER, indented (%zu bytes):\n%s\n\n", indented.size(), indented.c_str());
  std::printf("CANONICAL-XER (%zu bytes):\n%s\n", canonical.size(), canonical.c_str());
  return 0;
}
