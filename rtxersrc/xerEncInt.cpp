#include "xerIntInternal.h"

#define XER_UNIT XER_UNIT_OF("xerEncInt")

extern "C" int xerEncInt(ASN1CTXT* pctxt, int32_t value, const char* elemName) {
  return xer::encInteger(pctxt, value, elemName, XER_UNIT);
}
