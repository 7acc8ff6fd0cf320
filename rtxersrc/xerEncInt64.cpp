/*
 * Hands encInteger this unit's name and returns its status unchanged.
 */
#include "xerIntInternal.h"

#define XER_UNIT XER_UNIT_OF("xerEncInt64")

extern "C" int xerEncInt64(ASN1CTXT* pctxt, int64_t value, const char* elemName) {
  return xer::encInteger(pctxt, value, elemName, XER_UNIT);
}
