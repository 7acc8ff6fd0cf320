#include "xerRealText.h"

#define XER_UNIT XER_UNIT_OF("xmlDecReal")

/* A sign may stand before INF and NaN as before a number; NaN ignores it. */
extern "C" int xmlDecReal(ASN1CTXT* pctxt, double* pvalue) {
  const char* p;
  const xer::DecodeText t = xer::realDecText(pctxt, &p);
  const bool negative = p != t.end && *p == '-';
  if (negative || (p != t.end && *p == '+')) ++p;
  if (xer::isRealWord(p, t, "INF")) {
    *pvalue = negative ? rtGetMinusInfinity() : rtGetPlusInfinity();
    return 0;
  }
  if (xer::isRealWord(p, t, "NaN")) {
    *pvalue = rtGetNaN();
    return 0;
  }
  if (xerScanReal(p, t.end, negative, pvalue) != 0) return XER_FAIL(pctxt, ERR_BAD_REAL);
  return 0;
}
