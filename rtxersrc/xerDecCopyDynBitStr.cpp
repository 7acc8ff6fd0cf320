#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerDecCopyDynBitStr")

/* The octets are taken from msgBuffer.data, as xerDecCopyBitStr takes them:
   msgBuffer.size counts from there. */
int xerDecCopyDynBitStr(ASN1CTXT* pctxt, ASN1DynBitStr* pvalue, int32_t lastBits) {
  const uint32_t n = pctxt->msgBuffer.size;
  /* Sizes whose bit count does not fit 32 bits are refused before any memory
     is taken. */
  const uint32_t used = lastBits > 0 && lastBits < 8 ? static_cast<uint32_t>(lastBits) : 8;
  if (n > 1 && n - 1 > (UINT32_MAX - used) / 8) return XER_FAIL(pctxt, ERR_TOO_BIG);
  auto* data = static_cast<unsigned char*>(rtMemHeapAlloc(&pctxt->memHeap, n));
  if (data == nullptr) return XER_FAIL(pctxt, ERR_NO_MEMORY);
  pvalue->data = data;
  int stat = xerDecCopyBitStr(pctxt, data, &pvalue->bitCount, static_cast<int32_t>(n), lastBits);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
