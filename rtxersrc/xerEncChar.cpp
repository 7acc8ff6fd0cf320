#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xerEncChar")

/* Any 32-bit value is written: surrogates and values above 0x10FFFF take the
   same long form as characters (up to 6 bytes, lead 0xFE or 0xFF from
   0x80000000), so what the caller stored comes out unchanged in shape. */
extern "C" int xerEncChar(ASN1CTXT* pctxt, uint32_t ch) {
  static const unsigned char kLead[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  unsigned char buf[6];
  int n = 1;
  if (ch < 0x80) {
    buf[0] = static_cast<unsigned char>(ch);
  } else {
    n = 2;
    if (ch & 0xFFFFF800u) {
      ++n;
      if (ch & 0xFFFF0000u) {
        ++n;
        if (ch & 0xFFE00000u) {
          ++n;
          if (ch & 0xFC000000u) ++n;
        }
      }
    }
    for (int i = n - 1; i > 0; --i) {
      buf[i] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
      ch >>= 6;
    }
    buf[0] = static_cast<unsigned char>(kLead[n] | ch);
  }
  const int stat = xerPutCharStr(pctxt, reinterpret_cast<const char*>(buf), n);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
