#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xerEncChar")

/* Any 32-bit value is written: surrogates and values above 0x10FFFF take the
   same long form as characters, so what the caller stored comes out
   unchanged in shape. */
extern "C" int xerEncChar(ASN1CTXT* pctxt, uint32_t ch) {
  unsigned char buf[xer::kMaxUtf8];
  const unsigned char* const end = xer::putUtf8(buf, ch);
  const int stat =
      xerPutCharStr(pctxt, reinterpret_cast<const char*>(buf), static_cast<int32_t>(end - buf));
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
