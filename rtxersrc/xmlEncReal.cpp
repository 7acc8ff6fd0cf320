/*
 * Writes a double as an element through the shared encReal, supplying the words for zeros,
 * infinities and NaN.
 */
#include "xerRealText.h"

#define XER_UNIT XER_UNIT_OF("xmlEncReal")

constexpr xer::RealWords kWords = {"0", "-0", "INF", "-INF", "NaN"};

extern "C" int xmlEncReal(ASN1CTXT* pctxt, double value, const char* elemName) {
  const int stat = xer::encReal(pctxt, value, elemName, 0, kWords);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
