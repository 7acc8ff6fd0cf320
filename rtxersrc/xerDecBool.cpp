#include "xerDecText.h"

#define XER_UNIT XER_UNIT_OF("xerDecBool")

int xerDecBool(ASN1CTXT* pctxt, uint8_t* pvalue) {
  if (pctxt->msgBuffer.data == nullptr) return XER_FAIL(pctxt, ERR_BAD_VALUE);
  const xer::DecodeText t = xer::trimmed(xer::decodeText(pctxt));
  if (xer::isWordText(t.begin, t.end, "true")) {
    *pvalue = 1;
  } else if (xer::isWordText(t.begin, t.end, "false")) {
    *pvalue = 0;
  } else {
    return XER_FAIL(pctxt, ERR_BAD_VALUE);
  }
  return 0;
}
