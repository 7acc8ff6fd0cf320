/*
 * Hands encInteger this unit's name and returns its status unchanged.
 */
#include "xerIntInternal.h"

#define XER_UNIT XER_UNIT_OF("xerEncUInt")

extern "C" int xerEncUInt(ASN1CTXT* pctxt, uint32_t value, const char* elemName) {
  return xer::encInteger(pctxt, value, elemName, XER_UNIT);
}
