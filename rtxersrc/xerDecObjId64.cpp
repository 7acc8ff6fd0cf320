#include "xerObjIdArcs.h"

#define XER_UNIT XER_UNIT_OF("xerDecObjId64")

/* The arcs stay stored when the first-arc rules refuse them. */
int xerDecObjId64(ASN1CTXT* pctxt, ASN1OID64* pvalue) {
  const int stat = xer::decObjIdRecord(pctxt, pvalue);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
