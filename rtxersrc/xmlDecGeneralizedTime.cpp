#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xmlDecGeneralizedTime")

/* The string comes from the heap through rtMakeGeneralizedTime and is passed on as is. */
extern "C" int xmlDecGeneralizedTime(ASN1CTXT* pctxt, const char** ppvalue) {
  return xer::decTimeText(pctxt, ppvalue, rtMakeGeneralizedTime, XER_UNIT);
}
