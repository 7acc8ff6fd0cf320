#include "xerCharArray.h"

#define XER_UNIT XER_UNIT_OF("xerEncBMPStr")

extern "C" int xerEncBMPStr(ASN1CTXT* pctxt, const Asn116BitCharString* pvalue,
                            const char* elemName) {
  if (pvalue == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  const int stat = xer::encCharArray(pctxt, pvalue->charCount, pvalue->data,
                                     elemName != nullptr ? elemName : "BMPString");
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
