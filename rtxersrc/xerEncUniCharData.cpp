#include "xerCharText.h"

#define XER_UNIT XER_UNIT_OF("xerEncUniCharData")

/* Each 16-bit unit is written by itself, as one character. A unit that XML
   cannot carry as a character of its own (a surrogate, paired or not, U+FFFE
   or U+FFFF) is ERR_BAD_CHAR_VALUE before anything is written. */
extern "C" int xerEncUniCharData(ASN1CTXT* pctxt, const uint16_t* value, uint32_t count) {
  if (count != 0 && value == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  if (!xer::allXmlChars(value, count)) return XER_FAIL(pctxt, ERR_BAD_CHAR_VALUE);
  for (uint32_t i = 0; i < count; ++i) {
    unsigned char buf[xer::kMaxUtf8];
    const unsigned char* const end = xer::putUtf8(buf, value[i]);
    const int stat =
        xerPutCharStr(pctxt, reinterpret_cast<const char*>(buf), static_cast<int32_t>(end - buf));
    if (stat != 0) return XER_FAIL(pctxt, stat);
  }
  return 0;
}
