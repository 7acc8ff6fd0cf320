#include "xerIntInternal.h"

#define XER_UNIT XER_UNIT_OF("xerDecUInt")

extern "C" int xerDecUInt(ASN1CTXT* pctxt, uint32_t* pvalue) {
  return xer::decInteger(pctxt, pvalue, XER_UNIT);
}

extern "C" int xerDecUInt8(ASN1CTXT* pctxt, uint8_t* pvalue) {
  return xer::decNarrow(pctxt, pvalue, xerDecUInt, XER_UNIT);
}

extern "C" int xerDecUInt16(ASN1CTXT* pctxt, uint16_t* pvalue) {
  return xer::decNarrow(pctxt, pvalue, xerDecUInt, XER_UNIT);
}
