// The C++ excerpts of README.md at work: the Name encoder (its first ```c
// block, compiled here as C++ and, in readme_encoder.c, as C99), the
// handler (its first ```cpp block) and the decoding (its second, inside
// decodeFile). Encodes a Name, decodes it back, then decodes documents that
// the handler and the reader refuse; prints one line per document.
#include <cstdio>
#include <cstring>
#include <string>

#include "OSXMLLibxml2Reader.hpp"
#include "asn1xer.hpp"

extern "C" {
#include "readme_encoder.inc"
}
#include "readme_handler.inc"

namespace {

void decodeFile(const char* what) {
#include "readme_decode.inc"
  std::printf("%s: %d %s", what, stat, stat == 0 ? "" : rtErrStatusName(stat));
  if (stat == 0) std::printf("%s %s %s", name.givenName, name.initial, name.familyName);
  if (message != nullptr) std::printf(" at %d:%d: %s", line, column, message);
  std::printf("\n");
}

bool writeFile(const char* text) {
  FILE* f = std::fopen("name.xml", "wb");
  if (f == nullptr) return false;
  bool ok = std::fputs(text, f) >= 0;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main() {
  ASN1CTXT ctx;
  if (rtInitContext(&ctx, nullptr) != 0) return 1;
  const Name value = {"John", "P", "Smith"};
  int stat = xerSetEncBufPtr(&ctx, nullptr, 0, 0);
  if (stat == 0) stat = xerEncStartDocument(&ctx);
  if (stat == 0) stat = xerEnc_Name(&ctx, &value, nullptr);
  if (stat == 0) stat = xerEncEndDocument(&ctx);
  const bool written = stat == 0 && writeFile(reinterpret_cast<const char*>(xerGetMsgPtr(&ctx)));
  rtFreeContext(&ctx);
  if (!written) return 1;
  decodeFile("encoded");

  const char* const refused[][2] = {
      {"unknown element", "<Name><givenName>John</givenName><nickName>J</nickName></Name>"},
      {"malformed", "<Name><givenName>John</Name>"},
  };
  for (const auto& r : refused) {
    if (!writeFile(r[1])) return 1;
    decodeFile(r[0]);
  }
  return 0;
}
