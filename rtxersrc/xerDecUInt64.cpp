#include "xerIntInternal.h"

#define XER_UNIT XER_UNIT_OF("xerDecUInt64")

extern "C" int xerDecUInt64(ASN1CTXT* pctxt, uint64_t* pvalue) {
  const int stat = xer::decInteger(pctxt, pvalue);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
