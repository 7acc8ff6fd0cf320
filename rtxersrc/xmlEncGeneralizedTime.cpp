/*
 * Writes a time string as an element through the shared encTimeElement, with
 * rtParseGeneralizedTime as the parser.
 */
#include "xerTimeText.h"

#define XER_UNIT XER_UNIT_OF("xmlEncGeneralizedTime")

extern "C" int xmlEncGeneralizedTime(ASN1CTXT* pctxt, const char* value, const char* elemName) {
  const int stat = xer::encTimeElement(pctxt, value, elemName, rtParseGeneralizedTime);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
