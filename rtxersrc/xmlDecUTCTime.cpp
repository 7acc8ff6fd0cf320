#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xmlDecUTCTime")

/* The string comes from the heap through rtMakeUTCTime and is passed on as is. */
extern "C" int xmlDecUTCTime(ASN1CTXT* pctxt, const char** ppvalue) {
  if (ppvalue == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  const char* text = pctxt->msgBuffer.data != nullptr
                         ? reinterpret_cast<const char*>(pctxt->msgBuffer.data + pctxt->msgBuffer.index)
                         : nullptr;
  ASN1DateTime dt;
  int stat = rtParseXmlDateTime(pctxt, text, &dt);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  char* value = nullptr;
  stat = rtMakeUTCTime(pctxt, &dt, &value, 0);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  *ppvalue = value;
  return 0;
}
