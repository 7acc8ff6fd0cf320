#include "xerRealText.h"

#define XER_UNIT XER_UNIT_OF("xerEncReal")

/* Minus zero keeps its sign, and a NaN has an empty element of its own. */
constexpr xer::RealWords kWords = {"0", "-0", "<PLUS-INFINITY/>", "<MINUS-INFINITY/>",
                                   "<NOT-A-NUMBER/>"};

extern "C" int xerEncReal(ASN1CTXT* pctxt, double value, const char* elemName) {
  const int plusSign = (pctxt->optionFlags & FLAG_CANONICAL) == 0;  // CANONICAL-XER has no "+"
  const int stat = xer::encReal(pctxt, value, elemName, plusSign, kWords);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

extern "C" int xerEncRealN(ASN1CTXT* pctxt, double value, const ASN1XERName* elemName) {
  if (elemName == nullptr) return xerEncReal(pctxt, value, nullptr);
  const int plusSign = (pctxt->optionFlags & FLAG_CANONICAL) == 0;
  const int stat = xer::encReal(pctxt, value, xer::nameOf(elemName), plusSign, kWords);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
