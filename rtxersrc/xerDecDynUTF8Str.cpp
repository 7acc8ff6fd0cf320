#include "xerCharText.h"

#define XER_UNIT XER_UNIT_OF("xerDecDynUTF8Str")

/* The text's bytes, unchanged, once they are strict UTF-8: up to the NUL,
   and never more than msgBuffer.size bytes from the buffer's start. The
   output pointer is set only on success. */
extern "C" int xerDecDynUTF8Str(ASN1CTXT* pctxt, const char** ppvalue) {
  const int stat = xer::decUtf8Copy(pctxt, ppvalue);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
