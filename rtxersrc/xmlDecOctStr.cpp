/*
 * Decodes hexadecimal text into a caller's buffer of fixed size and converts the resulting bit
 * count to octets.
 */
#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xmlDecOctStr")

int xmlDecOctStr(ASN1CTXT* pctxt, unsigned char* pvalue, uint32_t* pnocts, int32_t bufsize) {
  uint32_t nbits = 0;
  int stat = xerDecHexStrValue(pctxt, pvalue, &nbits, bufsize, 0, 0);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  *pnocts = xer::octetsOfBits(nbits);
  return 0;
}
