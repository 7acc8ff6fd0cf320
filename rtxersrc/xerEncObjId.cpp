/*
 * Writes an object identifier element through encObjIdRecord, which takes the value whole, so no
 * arc is examined here. The entry points differ only in the kind of name they accept; a null one
 * becomes OBJECT_IDENTIFIER.
 */
#include "xerObjIdArcs.h"

#define XER_UNIT XER_UNIT_OF("xerEncObjId")

/* Refused before anything is written. */
int xerEncObjId(ASN1CTXT* pctxt, const ASN1OBJID* pvalue, const char* elemName) {
  const int stat = xer::encObjIdRecord(
      pctxt, pvalue, elemName != nullptr ? xer::nameOf(elemName) : xer::literalName("OBJECT_IDENTIFIER"));
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

int xerEncObjIdN(ASN1CTXT* pctxt, const ASN1OBJID* pvalue, const ASN1XERName* elemName) {
  const int stat =
      xer::encObjIdRecord(pctxt, pvalue, xer::nameOr(elemName, xer::literalName("OBJECT_IDENTIFIER")));
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
