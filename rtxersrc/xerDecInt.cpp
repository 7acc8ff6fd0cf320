#include "xerIntInternal.h"

#define XER_UNIT XER_UNIT_OF("xerDecInt")

extern "C" int xerDecInt(ASN1CTXT* pctxt, int32_t* pvalue) {
  return xer::decInteger(pctxt, pvalue, XER_UNIT);
}

extern "C" int xerDecInt8(ASN1CTXT* pctxt, int8_t* pvalue) {
  return xer::decNarrow(pctxt, pvalue, xerDecInt, XER_UNIT);
}

extern "C" int xerDecInt16(ASN1CTXT* pctxt, int16_t* pvalue) {
  return xer::decNarrow(pctxt, pvalue, xerDecInt, XER_UNIT);
}
