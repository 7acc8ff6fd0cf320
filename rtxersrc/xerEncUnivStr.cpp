#include "xerCharArray.h"

#define XER_UNIT XER_UNIT_OF("xerEncUnivStr")

/* Each 32-bit character is passed whole. */
extern "C" int xerEncUnivStr(ASN1CTXT* pctxt, const Asn132BitCharString* pvalue,
                             const char* elemName) {
  if (pvalue == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  const int stat = xer::encCharArray(pctxt, pvalue->charCount, pvalue->data,
                                     elemName != nullptr ? elemName : "UniversalString");
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
