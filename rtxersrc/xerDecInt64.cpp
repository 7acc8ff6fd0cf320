#include "xerIntInternal.h"

#define XER_UNIT XER_UNIT_OF("xerDecInt64")

extern "C" int xerDecInt64(ASN1CTXT* pctxt, int64_t* pvalue) {
  const int stat = xer::decInteger(pctxt, pvalue);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
