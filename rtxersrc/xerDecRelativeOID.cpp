#include "xerObjIdArcs.h"

#define XER_UNIT XER_UNIT_OF("xerDecRelativeOID")

/* One arc is enough for a relative identifier. */
int xerDecRelativeOID(ASN1CTXT* pctxt, ASN1OBJID* pvalue) {
  const int stat = xerDecObjIdArcs(pctxt, pvalue->arcs, &pvalue->arcCount);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
