#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerEncBase64Str")

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

/* Unlike the hexadecimal writer this one leaves writerState as the start tag
   left it. */
int xerEncBase64Str(ASN1CTXT* pctxt, uint32_t nocts, const unsigned char* data, const char* elemName) {
  if (elemName == nullptr) elemName = "OCTET_STRING";
  bool done;
  int stat = xer::encBeginValue(pctxt, nocts == 0, data, elemName, nullptr, &done);
  if (stat != 0 || done) return stat != 0 ? XER_FAIL(pctxt, stat) : 0;

  char buf[128];  /* 32 groups a write */
  size_t used = 0;
  const unsigned char* p = data;
  for (uint32_t left = nocts; left >= 3; left -= 3, p += 3) {
    buf[used] = kAlphabet[p[0] >> 2];
    buf[used + 1] = kAlphabet[((p[0] & 3) << 4) | (p[1] >> 4)];
    buf[used + 2] = kAlphabet[((p[1] & 0x0F) << 2) | (p[2] >> 6)];
    buf[used + 3] = kAlphabet[p[2] & 0x3F];
    used += 4;
    if (used == sizeof buf) {
      stat = rtWriteBytes(pctxt, buf, used);
      if (stat != 0) return XER_FAIL(pctxt, stat);
      used = 0;
    }
  }
  /* A full buffer has just been written, so the last group has room. */
  switch (nocts % 3) {
    case 1:
      buf[used] = kAlphabet[p[0] >> 2];
      buf[used + 1] = kAlphabet[(p[0] & 3) << 4];
      buf[used + 2] = '=';
      buf[used + 3] = '=';
      used += 4;
      break;
    case 2:
      buf[used] = kAlphabet[p[0] >> 2];
      buf[used + 1] = kAlphabet[((p[0] & 3) << 4) | (p[1] >> 4)];
      buf[used + 2] = kAlphabet[(p[1] & 0x0F) << 2];
      buf[used + 3] = '=';
      used += 4;
      break;
    default:
      break;
  }
  if (used != 0) {
    stat = rtWriteBytes(pctxt, buf, used);
    if (stat != 0) return XER_FAIL(pctxt, stat);
  }
  stat = xerEncEndElement(pctxt, elemName);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
