/*
 * Decodes the whole remaining text as Base64, passing its length on as the character count that
 * xerDecBase64StrValue needs.
 */
#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerDecBase64Str")

int xerDecBase64Str(ASN1CTXT* pctxt, unsigned char* pvalue, int32_t* pnocts, int32_t bufsize) {
  const size_t n = xer::decodeText(pctxt).size();
  if (n > INT32_MAX) return XER_FAIL(pctxt, ERR_TOO_BIG);  /* beyond the reader's 32-bit count */
  int stat = xerDecBase64StrValue(pctxt, pvalue, static_cast<int32_t>(n), pnocts, bufsize);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
