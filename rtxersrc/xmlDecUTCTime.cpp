#include "xerTimeText.h"

#define XER_UNIT XER_UNIT_OF("xmlDecUTCTime")

/* The string comes from the heap through rtMakeUTCTime and is passed on as is. */
extern "C" int xmlDecUTCTime(ASN1CTXT* pctxt, const char** ppvalue) {
  const int stat = xer::decTimeText(pctxt, ppvalue, rtMakeUTCTime);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
