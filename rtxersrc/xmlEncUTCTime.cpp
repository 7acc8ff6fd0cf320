/*
 * Writes a time string as an element through the shared encTimeElement, with rtParseUTCTime as the
 * parser.
 */
#include "xerTimeText.h"

#define XER_UNIT XER_UNIT_OF("xmlEncUTCTime")

extern "C" int xmlEncUTCTime(ASN1CTXT* pctxt, const char* value, const char* elemName) {
  const int stat = xer::encTimeElement(pctxt, value, elemName, rtParseUTCTime);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
