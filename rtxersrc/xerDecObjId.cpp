#include "xerObjIdArcs.h"

#define XER_UNIT XER_UNIT_OF("xerDecObjId")

/* The arcs stay stored when the first-arc rules refuse them. */
int xerDecObjId(ASN1CTXT* pctxt, ASN1OBJID* pvalue) {
  const int stat = xer::decObjIdRecord(pctxt, pvalue);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
