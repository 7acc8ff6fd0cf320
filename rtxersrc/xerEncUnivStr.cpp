#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xerEncUnivStr")

/* Each 32-bit character is passed whole. */
extern "C" int xerEncUnivStr(ASN1CTXT* pctxt, const Asn132BitCharString* pvalue,
                             const char* elemName) {
  if (pvalue == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  return xer::encCharArray(pctxt, pvalue->charCount, pvalue->data,
                           elemName != nullptr ? elemName : "UniversalString", XER_UNIT);
}
