#include "xerIntInternal.h"

#define XER_UNIT XER_UNIT_OF("xerDecUInt64")

extern "C" int xerDecUInt64(ASN1CTXT* pctxt, uint64_t* pvalue) {
  return xer::decInteger(pctxt, pvalue, XER_UNIT);
}
