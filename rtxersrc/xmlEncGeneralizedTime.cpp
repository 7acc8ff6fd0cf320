#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xmlEncGeneralizedTime")

extern "C" int xmlEncGeneralizedTime(ASN1CTXT* pctxt, const char* value, const char* elemName) {
  ASN1DateTime dt;
  int stat = rtParseGeneralizedTime(pctxt, value, &dt);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  char buf[48];  // 45 characters and the NUL: the longest dateTime of a GeneralizedTime
  char* text = buf;
  stat = rtMakeXmlDateTime(pctxt, &dt, &text, 46);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  stat = xerEncAscCharStr(pctxt, text, elemName);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
