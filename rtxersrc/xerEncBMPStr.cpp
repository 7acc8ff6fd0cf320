#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xerEncBMPStr")

extern "C" int xerEncBMPStr(ASN1CTXT* pctxt, const Asn116BitCharString* pvalue,
                            const char* elemName) {
  if (pvalue == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  return xer::encCharArray(pctxt, pvalue->charCount, pvalue->data,
                           elemName != nullptr ? elemName : "BMPString", XER_UNIT);
}
