/*
 * The same path as for the ASN1OBJID form, but for an ASN1OID64 value; a null name again becomes
 * OBJECT_IDENTIFIER.
 */
#include "xerObjIdArcs.h"

#define XER_UNIT XER_UNIT_OF("xerEncObjId64")

/* Refused before anything is written. */
int xerEncObjId64(ASN1CTXT* pctxt, const ASN1OID64* pvalue, const char* elemName) {
  const int stat = xer::encObjIdRecord(
      pctxt, pvalue, elemName != nullptr ? xer::nameOf(elemName) : xer::literalName("OBJECT_IDENTIFIER"));
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
