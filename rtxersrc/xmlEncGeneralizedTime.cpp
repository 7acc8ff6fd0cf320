#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xmlEncGeneralizedTime")

extern "C" int xmlEncGeneralizedTime(ASN1CTXT* pctxt, const char* value, const char* elemName) {
  return xer::encTimeElement(pctxt, value, elemName, rtParseGeneralizedTime, XER_UNIT);
}
