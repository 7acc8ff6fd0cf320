#include "xerObjIdArcs.h"

#define XER_UNIT XER_UNIT_OF("xerDecObjId")

namespace {

template <typename Rec>
int decObjId(ASN1CTXT* pctxt, Rec* pvalue) {
  const int stat = xerDecObjIdArcs(pctxt, pvalue->arcs, &pvalue->arcCount);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  /* The arcs stay stored when the first-arc rules refuse them. */
  if (!xer::objIdArcsValid(pvalue->arcs, pvalue->arcCount)) return XER_FAIL(pctxt, ERR_BAD_OBJID);
  return 0;
}

}  // namespace

int xerDecObjId(ASN1CTXT* pctxt, ASN1OBJID* pvalue) { return decObjId(pctxt, pvalue); }

int xerDecObjId64(ASN1CTXT* pctxt, ASN1OID64* pvalue) { return decObjId(pctxt, pvalue); }
