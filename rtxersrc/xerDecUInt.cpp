#include "xerIntInternal.h"

#define XER_UNIT XER_UNIT_OF("xerDecUInt")

extern "C" int xerDecUInt(ASN1CTXT* pctxt, uint32_t* pvalue) {
  const int stat = xer::decInteger(pctxt, pvalue);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

/* The narrow widths pass a failure of xerDecUInt on as it stands, recorded
   there. */
extern "C" int xerDecUInt8(ASN1CTXT* pctxt, uint8_t* pvalue) {
  uint32_t v;
  const int stat = xerDecUInt(pctxt, &v);
  if (stat != 0) return stat;
  if (!xer::narrowTo(v, pvalue)) return XER_FAIL(pctxt, ERR_TOO_BIG);
  return 0;
}

extern "C" int xerDecUInt16(ASN1CTXT* pctxt, uint16_t* pvalue) {
  uint32_t v;
  const int stat = xerDecUInt(pctxt, &v);
  if (stat != 0) return stat;
  if (!xer::narrowTo(v, pvalue)) return XER_FAIL(pctxt, ERR_TOO_BIG);
  return 0;
}
