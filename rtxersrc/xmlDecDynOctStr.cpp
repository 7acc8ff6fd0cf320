#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xmlDecDynOctStr")

/* Every character must be a digit, so the text's length is the digit count.
   It is measured to the NUL rather than taken from msgBuffer.size, which a
   decode buffer over 8-bit text sets one larger. */
int xmlDecDynOctStr(ASN1CTXT* pctxt, ASN1DynOctStr* pvalue) {
  const size_t ndigits = xer::decodeText(pctxt).size();
  if (ndigits > INT32_MAX) return XER_FAIL(pctxt, ERR_TOO_BIG);
  pvalue->octetCount = static_cast<uint32_t>(ndigits / 2 + ndigits % 2);
  auto* data = static_cast<unsigned char*>(rtMemHeapAlloc(&pctxt->memHeap, pvalue->octetCount));
  if (data == nullptr) return XER_FAIL(pctxt, ERR_NO_MEMORY);
  pvalue->data = data;
  int stat = xerDecHexStrValue(pctxt, data, nullptr, static_cast<int32_t>(pvalue->octetCount),
                               static_cast<int32_t>(ndigits), 0);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
