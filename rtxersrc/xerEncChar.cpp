#include "xerCharText.h"

#define XER_UNIT XER_UNIT_OF("xerEncChar")

/* A value that XML cannot carry (a surrogate, U+FFFE, U+FFFF or one above
   U+10FFFF) is ERR_BAD_CHAR_VALUE and writes nothing. */
extern "C" int xerEncChar(ASN1CTXT* pctxt, uint32_t ch) {
  if (!xer::isXmlChar(ch)) return XER_FAIL(pctxt, ERR_BAD_CHAR_VALUE);
  unsigned char buf[xer::kMaxUtf8];
  const unsigned char* const end = xer::putUtf8(buf, ch);
  const int stat =
      xerPutCharStr(pctxt, reinterpret_cast<const char*>(buf), static_cast<int32_t>(end - buf));
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
