#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerDecCopyDynOctStr")

int xerDecCopyDynOctStr(ASN1CTXT* pctxt, ASN1DynOctStr* pvalue, int32_t shift) {
  const uint32_t n = pctxt->msgBuffer.size;
  if (n > INT32_MAX) return XER_FAIL(pctxt, ERR_TOO_BIG);  /* beyond the copy's 32-bit size */
  auto* data = static_cast<unsigned char*>(rtMemHeapAlloc(&pctxt->memHeap, n));
  if (data == nullptr) return XER_FAIL(pctxt, ERR_NO_MEMORY);
  pvalue->data = data;
  int stat = xerDecCopyOctStr(pctxt, data, &pvalue->octetCount, static_cast<int32_t>(n), shift);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
