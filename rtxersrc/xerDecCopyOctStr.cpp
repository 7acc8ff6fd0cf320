#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerDecCopyOctStr")

int xerDecCopyOctStr(ASN1CTXT* pctxt, unsigned char* pvalue, uint32_t* pnocts, int32_t bufsize,
                     int32_t shift) {
  const uint32_t n = pctxt->msgBuffer.size;
  if (n > xer::octetsOf(bufsize)) return XER_FAIL(pctxt, ERR_STRING_OVERFLOW);
  *pnocts = n;
  if (n == 0) return 0;
  const unsigned char* src = pctxt->msgBuffer.data;
  if (shift == 0) {
    std::memmove(pvalue, src, n);
    return 0;
  }
  /* Right by one nibble; the low nibble of the last octet drops out. Done
     from the end, so the destination may be the source. */
  for (uint32_t i = n - 1; i > 0; --i)
    pvalue[i] = static_cast<unsigned char>((src[i - 1] << 4) | (src[i] >> 4));
  pvalue[0] = static_cast<unsigned char>(src[0] >> 4);
  return 0;
}
