#include "xerObjIdArcs.h"

#define XER_UNIT XER_UNIT_OF("xerEncObjId")

namespace {

template <typename Rec>
int encObjId(ASN1CTXT* pctxt, const Rec* pvalue, const char* elemName) {
  /* Refused before anything is written. */
  if (pvalue == nullptr || pvalue->arcCount > ASN1_MAX_ARCS ||
      !xer::objIdArcsValid(pvalue->arcs, pvalue->arcCount))
    return XER_FAIL(pctxt, ERR_BAD_OBJID);
  if (elemName == nullptr) elemName = "OBJECT_IDENTIFIER";
  return xer::encObjIdElement(pctxt, pvalue->arcs, pvalue->arcCount, elemName, XER_UNIT);
}

}  // namespace

int xerEncObjId(ASN1CTXT* pctxt, const ASN1OBJID* pvalue, const char* elemName) {
  return encObjId(pctxt, pvalue, elemName);
}

int xerEncObjId64(ASN1CTXT* pctxt, const ASN1OID64* pvalue, const char* elemName) {
  return encObjId(pctxt, pvalue, elemName);
}
