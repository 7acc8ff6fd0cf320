#include "xerIntInternal.h"

#define XER_UNIT XER_UNIT_OF("xerEncUInt64")

extern "C" int xerEncUInt64(ASN1CTXT* pctxt, uint64_t value, const char* elemName) {
  return xer::encInteger(pctxt, value, elemName, XER_UNIT);
}
