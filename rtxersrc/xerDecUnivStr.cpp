#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xerDecUnivStr")

/* Unlike xerDecBMPStr, an empty text fails when the heap gives null for its
   zero bytes. */
extern "C" int xerDecUnivStr(ASN1CTXT* pctxt, Asn132BitCharString* pvalue) {
  if (pvalue == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  return xer::decCharArray(pctxt, &pvalue->charCount, &pvalue->data, true, XER_UNIT);
}
