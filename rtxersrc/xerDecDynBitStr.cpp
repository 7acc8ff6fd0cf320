#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerDecDynBitStr")

int xerDecDynBitStr(ASN1CTXT* pctxt, ASN1DynBitStr* pvalue) {
  const xer::DecodeText t = xer::decodeText(pctxt);
  uint32_t nbits = 0;
  if (xer::countDigits(xer::kBinDigit, t.begin, t.end, true, &nbits) != nullptr)
    return XER_FAIL(pctxt, ERR_BAD_BINARY);
  pvalue->bitCount = nbits;
  const uint32_t nocts = nbits / 8 + (nbits % 8 != 0);
  auto* data = static_cast<unsigned char*>(rtMemHeapAlloc(&pctxt->memHeap, nocts));
  if (data == nullptr) return XER_FAIL(pctxt, ERR_NO_MEMORY);
  pvalue->data = data;
  int stat = xerDecBinStrValue(pctxt, data, nullptr, static_cast<int32_t>(nocts), 1);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
