#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xerSetDecBufPtr")

int xerSetDecBufPtr(ASN1CTXT* pctxt, const unsigned char* bufaddr, uint32_t bufsiz) {
  /* A null text is an empty one; a null address would make the base layer
     install an uninitialised growable buffer. */
  static const unsigned char kEmpty[1] = {0};
  if (bufaddr == nullptr) {
    bufaddr = kEmpty;
    bufsiz = 0;
  }
  /* Decoders only read the text; the buffer record has no const form. */
  int stat = rtInitContextBuffer(pctxt, const_cast<unsigned char*>(bufaddr), bufsiz);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  pctxt->writerState = WRITER_INITIAL;
  return 0;
}
