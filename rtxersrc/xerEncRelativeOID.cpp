#include "xerObjIdArcs.h"

#define XER_UNIT XER_UNIT_OF("xerEncRelativeOID")

/* Any arcs make a relative identifier, none included. */
int xerEncRelativeOID(ASN1CTXT* pctxt, const ASN1OBJID* pvalue, const char* elemName) {
  if (pvalue == nullptr || pvalue->arcCount > ASN1_MAX_ARCS) return XER_FAIL(pctxt, ERR_BAD_OBJID);
  if (elemName == nullptr) elemName = "RELATIVE_OID";
  const int stat = xer::encObjIdElement(pctxt, pvalue->arcs, pvalue->arcCount, elemName);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
