#include "xerCharText.h"

#define XER_UNIT XER_UNIT_OF("xerDecDynAscCharStr")

/* The 8-bit string types hold UTF-8: the text's bytes are the value,
   unchanged, once they are strict UTF-8. No character set beyond that is
   checked. The output pointer is set only on success. */
extern "C" int xerDecDynAscCharStr(ASN1CTXT* pctxt, const char** ppvalue) {
  const int stat = xer::decUtf8Copy(pctxt, ppvalue);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
