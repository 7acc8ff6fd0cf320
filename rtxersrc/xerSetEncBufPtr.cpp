#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xerSetEncBufPtr")

int xerSetEncBufPtr(ASN1CTXT* pctxt, unsigned char* bufaddr, uint32_t bufsiz, uint8_t canonical) {
  int stat = rtInitContextBuffer(pctxt, bufaddr, bufsiz);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  /* An untouched buffer reads as an empty string; a zero-size caller buffer
     has no byte to hold the NUL. */
  if (pctxt->msgBuffer.size != 0 && pctxt->msgBuffer.data != nullptr) pctxt->msgBuffer.data[0] = 0;
  pctxt->writerState = WRITER_INITIAL;
  if (canonical) rtCtxtSetFlag(pctxt, FLAG_CANONICAL);
  return 0;
}
