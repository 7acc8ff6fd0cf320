#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xmlDecUTCTime")

/* The string comes from the heap through rtMakeUTCTime and is passed on as is. */
extern "C" int xmlDecUTCTime(ASN1CTXT* pctxt, const char** ppvalue) {
  return xer::decTimeText(pctxt, ppvalue, rtMakeUTCTime, XER_UNIT);
}
