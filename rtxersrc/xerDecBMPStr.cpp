#include "xerCharArray.h"

#define XER_UNIT XER_UNIT_OF("xerDecBMPStr")

/* A character above 0xFFFF, which a BMPString cannot hold, is ERR_BAD_VALUE.
   For an empty text the record gets whatever the heap gave for zero bytes,
   null included. */
extern "C" int xerDecBMPStr(ASN1CTXT* pctxt, Asn116BitCharString* pvalue) {
  if (pvalue == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  const int stat = xer::decCharArray(pctxt, &pvalue->charCount, &pvalue->data, false);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
