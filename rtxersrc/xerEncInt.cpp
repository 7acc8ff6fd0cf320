/*
 * Writes a 32-bit signed integer element through the shared encInteger, for either kind of name; a
 * failure is also recorded under this unit before it is returned.
 */
#include "xerIntInternal.h"

#define XER_UNIT XER_UNIT_OF("xerEncInt")

extern "C" int xerEncInt(ASN1CTXT* pctxt, int32_t value, const char* elemName) {
  const int stat = xer::encInteger(pctxt, value, elemName);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

extern "C" int xerEncIntN(ASN1CTXT* pctxt, int32_t value, const ASN1XERName* elemName) {
  const int stat = xer::encInteger(pctxt, value, elemName);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
