#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerDecCopyBitStr")

int xerDecCopyBitStr(ASN1CTXT* pctxt, unsigned char* pvalue, uint32_t* pnbits, int32_t bufsize,
                     int32_t lastBits) {
  const uint32_t n = pctxt->msgBuffer.size;
  if (n > xer::octetsOf(bufsize)) return XER_FAIL(pctxt, ERR_STRING_OVERFLOW);
  if (lastBits < 0 || lastBits > 8) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  if (n == 0) {
    *pnbits = 0;
    return 0;
  }
  const uint32_t used = lastBits == 0 ? 8 : static_cast<uint32_t>(lastBits);
  /* A bit count beyond 32 bits is refused, not wrapped. */
  if (n - 1 > (UINT32_MAX - used) / 8) return XER_FAIL(pctxt, ERR_TOO_BIG);
  std::memmove(pvalue, pctxt->msgBuffer.data, n);
  /* Bits beyond the count are left 0 whatever the source held. */
  pvalue[n - 1] = static_cast<unsigned char>(pvalue[n - 1] & (0xFFu << (8 - used)));
  *pnbits = (n - 1) * 8 + used;
  return 0;
}
