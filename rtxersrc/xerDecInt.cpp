#include "xerIntInternal.h"

#define XER_UNIT XER_UNIT_OF("xerDecInt")

extern "C" int xerDecInt(ASN1CTXT* pctxt, int32_t* pvalue) {
  const int stat = xer::decInteger(pctxt, pvalue);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

/* The narrow widths pass a failure of xerDecInt on as it stands, recorded
   there. */
extern "C" int xerDecInt8(ASN1CTXT* pctxt, int8_t* pvalue) {
  int32_t v;
  const int stat = xerDecInt(pctxt, &v);
  if (stat != 0) return stat;
  if (!xer::narrowTo(v, pvalue)) return XER_FAIL(pctxt, ERR_TOO_BIG);
  return 0;
}

extern "C" int xerDecInt16(ASN1CTXT* pctxt, int16_t* pvalue) {
  int32_t v;
  const int stat = xerDecInt(pctxt, &v);
  if (stat != 0) return stat;
  if (!xer::narrowTo(v, pvalue)) return XER_FAIL(pctxt, ERR_TOO_BIG);
  return 0;
}
