#include "xerCharArray.h"

#define XER_UNIT XER_UNIT_OF("xerEncBMPStr")

namespace {

int enc(ASN1CTXT* pctxt, const Asn116BitCharString* pvalue, const xer::Name& name) {
  if (pvalue == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  const int stat = xer::encCharArray(pctxt, pvalue->charCount, pvalue->data, name);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

}  // namespace

extern "C" int xerEncBMPStr(ASN1CTXT* pctxt, const Asn116BitCharString* pvalue, const char* elemName) {
  return enc(pctxt, pvalue, elemName != nullptr ? xer::nameOf(elemName) : xer::literalName("BMPString"));
}

extern "C" int xerEncBMPStrN(ASN1CTXT* pctxt, const Asn116BitCharString* pvalue, const ASN1XERName* elemName) {
  return enc(pctxt, pvalue, xer::nameOr(elemName, xer::literalName("BMPString")));
}
