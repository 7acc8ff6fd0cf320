/*
 * Decodes a bit string through xerDecBinStrValue, allowing white space among the digits.
 */
#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerDecBitStr")

int xerDecBitStr(ASN1CTXT* pctxt, unsigned char* pvalue, uint32_t* pnbits, int32_t bufsize) {
  int stat = xerDecBinStrValue(pctxt, pvalue, pnbits, bufsize, 1);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
