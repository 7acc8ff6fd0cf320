#include "xerIntInternal.h"

#define XER_UNIT XER_UNIT_OF("xerDecInt64")

extern "C" int xerDecInt64(ASN1CTXT* pctxt, int64_t* pvalue) {
  return xer::decInteger(pctxt, pvalue, XER_UNIT);
}
