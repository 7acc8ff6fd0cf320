#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerDecDynBase64Str")

int xerDecDynBase64Str(ASN1CTXT* pctxt, ASN1DynOctStr* pvalue) {
  const size_t n = xer::decodeText(pctxt).size();
  if (n > INT32_MAX) return XER_FAIL(pctxt, ERR_TOO_BIG);  /* beyond the reader's 32-bit count */
  int32_t size = 0;
  int stat = xerBase64DecodedSize(pctxt, static_cast<int32_t>(n), &size);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  pvalue->octetCount = static_cast<uint32_t>(size);
  auto* data = static_cast<unsigned char*>(rtMemHeapAlloc(&pctxt->memHeap, pvalue->octetCount));
  if (data == nullptr) return XER_FAIL(pctxt, ERR_NO_MEMORY);
  pvalue->data = data;
  stat = xerDecBase64StrValue(pctxt, data, static_cast<int32_t>(n), nullptr, size);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
