#include "xerCharArray.h"

#define XER_UNIT XER_UNIT_OF("xerDecUnivStr")

/* Unlike xerDecBMPStr, an empty text fails when the heap gives null for its
   zero bytes. */
extern "C" int xerDecUnivStr(ASN1CTXT* pctxt, Asn132BitCharString* pvalue) {
  if (pvalue == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  const int stat = xer::decCharArray(pctxt, &pvalue->charCount, &pvalue->data, true);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
