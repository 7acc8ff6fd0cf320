/*
 * Writes a 64-bit unsigned integer element through encInteger, for either kind of name; a non-zero
 * status is recorded under this unit and returned.
 */
#include "xerIntInternal.h"

#define XER_UNIT XER_UNIT_OF("xerEncUInt64")

extern "C" int xerEncUInt64(ASN1CTXT* pctxt, uint64_t value, const char* elemName) {
  const int stat = xer::encInteger(pctxt, value, elemName);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

extern "C" int xerEncUInt64N(ASN1CTXT* pctxt, uint64_t value, const ASN1XERName* elemName) {
  const int stat = xer::encInteger(pctxt, value, elemName);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
