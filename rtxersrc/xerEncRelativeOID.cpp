/*
 * Writes a relative object identifier element from a record's arcs, naming it RELATIVE_OID when
 * the name is null.
 */
#include "xerObjIdArcs.h"

#define XER_UNIT XER_UNIT_OF("xerEncRelativeOID")

namespace {

/* Any arcs make a relative identifier, none included. */
int enc(ASN1CTXT* pctxt, const ASN1OBJID* pvalue, const xer::Name& name) {
  // The count is checked before the arcs are passed on, so an oversized one is never used to read
  // them; exactly ASN1_MAX_ARCS is accepted.
  if (pvalue == nullptr || pvalue->arcCount > ASN1_MAX_ARCS) return XER_FAIL(pctxt, ERR_BAD_OBJID);
  const int stat = xer::encObjIdElement(pctxt, pvalue->arcs, pvalue->arcCount, name);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

}  // namespace

int xerEncRelativeOID(ASN1CTXT* pctxt, const ASN1OBJID* pvalue, const char* elemName) {
  return enc(pctxt, pvalue, elemName != nullptr ? xer::nameOf(elemName) : xer::literalName("RELATIVE_OID"));
}

int xerEncRelativeOIDN(ASN1CTXT* pctxt, const ASN1OBJID* pvalue, const ASN1XERName* elemName) {
  return enc(pctxt, pvalue, xer::nameOr(elemName, xer::literalName("RELATIVE_OID")));
}
