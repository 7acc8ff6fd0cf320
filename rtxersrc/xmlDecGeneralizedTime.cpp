#include "xerTimeText.h"

#define XER_UNIT XER_UNIT_OF("xmlDecGeneralizedTime")

/* The string comes from the heap through rtMakeGeneralizedTime and is passed on as is. */
extern "C" int xmlDecGeneralizedTime(ASN1CTXT* pctxt, const char** ppvalue) {
  const int stat = xer::decTimeText(pctxt, ppvalue, rtMakeGeneralizedTime);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
