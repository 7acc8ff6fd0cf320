#include "xerRealText.h"

#define XER_UNIT XER_UNIT_OF("xerDecReal")

/* The special values arrive as the names of their empty elements. */
extern "C" int xerDecReal(ASN1CTXT* pctxt, double* pvalue) {
  const char* p;
  const xer::DecodeText t = xer::realDecText(pctxt, &p);
  if (p != t.end && (charClassTable[static_cast<unsigned char>(*p)] & CC_UPPER) != 0) {
    if (xer::isRealWord(p, t, "PLUS-INFINITY")) *pvalue = rtGetPlusInfinity();
    else if (xer::isRealWord(p, t, "MINUS-INFINITY")) *pvalue = rtGetMinusInfinity();
    else if (xer::isRealWord(p, t, "NOT-A-NUMBER")) *pvalue = rtGetNaN();
    else return XER_FAIL(pctxt, ERR_BAD_REAL);
    return 0;
  }
  const bool negative = p != t.end && *p == '-';
  if (xerScanReal(negative ? p + 1 : p, t.end, negative, pvalue) != 0)
    return XER_FAIL(pctxt, ERR_BAD_REAL);
  return 0;
}
