#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xmlEncUTCTime")

extern "C" int xmlEncUTCTime(ASN1CTXT* pctxt, const char* value, const char* elemName) {
  ASN1DateTime dt;
  int stat = rtParseUTCTime(pctxt, value, &dt);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  char buf[48];  // a UTCTime gives 25 characters at most
  char* text = buf;
  stat = rtMakeXmlDateTime(pctxt, &dt, &text, 46);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  stat = xerEncAscCharStr(pctxt, text, elemName);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
