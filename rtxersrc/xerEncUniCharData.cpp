#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xerEncUniCharData")

/* Each 16-bit unit is written by itself, as one character: a surrogate pair
   becomes two 3-byte sequences. */
extern "C" int xerEncUniCharData(ASN1CTXT* pctxt, const uint16_t* value, uint32_t count) {
  if (count != 0 && value == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned ch = value[i];
    unsigned char buf[3];
    int n;
    if (ch < 0x80) {
      buf[0] = static_cast<unsigned char>(ch);
      n = 1;
    } else if (ch < 0x800) {
      buf[0] = static_cast<unsigned char>(0xC0 | (ch >> 6));
      buf[1] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
      n = 2;
    } else {
      buf[0] = static_cast<unsigned char>(0xE0 | (ch >> 12));
      buf[1] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
      buf[2] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
      n = 3;
    }
    const int stat = xerPutCharStr(pctxt, reinterpret_cast<const char*>(buf), n);
    if (stat != 0) return XER_FAIL(pctxt, stat);
  }
  return 0;
}
