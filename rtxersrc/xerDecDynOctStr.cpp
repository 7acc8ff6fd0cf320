#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerDecDynOctStr")

int xerDecDynOctStr(ASN1CTXT* pctxt, ASN1DynOctStr* pvalue) {
  uint32_t ndigits = 0;
  int stat = xerCountHexDigits(pctxt, 1, &ndigits);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  pvalue->octetCount = ndigits / 2 + ndigits % 2;
  auto* data = static_cast<unsigned char*>(rtMemHeapAlloc(&pctxt->memHeap, pvalue->octetCount));
  if (data == nullptr) return XER_FAIL(pctxt, ERR_NO_MEMORY);
  pvalue->data = data;
  /* A digit count of 0 would make the reader count again; it then finds 0. */
  stat = xerDecHexStrValue(pctxt, data, nullptr, static_cast<int32_t>(pvalue->octetCount),
                           static_cast<int32_t>(ndigits), 1);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
