#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xmlDecDynBitStr")

/* Every character must be a digit, so the text's length is the bit count.
   It is measured to the NUL rather than taken from msgBuffer.size, which a
   decode buffer over 8-bit text sets one larger. */
int xmlDecDynBitStr(ASN1CTXT* pctxt, ASN1DynBitStr* pvalue) {
  const size_t nbits = xer::decodeText(pctxt).size();
  if (nbits > UINT32_MAX) return XER_FAIL(pctxt, ERR_TOO_BIG);  /* beyond the 32-bit bit count */
  pvalue->bitCount = static_cast<uint32_t>(nbits);
  const uint32_t nocts = xer::octetsOfBits(static_cast<uint32_t>(nbits));
  auto* data = static_cast<unsigned char*>(rtMemHeapAlloc(&pctxt->memHeap, nocts));
  if (data == nullptr) return XER_FAIL(pctxt, ERR_NO_MEMORY);
  pvalue->data = data;
  int stat = xerDecBinStrValue(pctxt, data, nullptr, static_cast<int32_t>(nocts), 0);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
