#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xmlEncUTCTime")

extern "C" int xmlEncUTCTime(ASN1CTXT* pctxt, const char* value, const char* elemName) {
  return xer::encTimeElement(pctxt, value, elemName, rtParseUTCTime, XER_UNIT);
}
