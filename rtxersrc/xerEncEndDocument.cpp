#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xerEncEndDocument")

int xerEncEndDocument(ASN1CTXT* pctxt) {
  if (pctxt->stream != nullptr) {
    /* A stream takes the document as it is, complete or not. */
    int stat = rtStreamBufFlush(pctxt);
    if (stat != 0) return XER_FAIL(pctxt, stat);
    return 0;
  }
  if (pctxt->writerState != WRITER_END_TAG || pctxt->indentLevel != 0)
    return XER_FAIL(pctxt, ERR_BAD_STATE);
  int stat = rtWriteBytes(pctxt, "", 1);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  /* The NUL follows the message but is not part of it. */
  --pctxt->msgBuffer.index;
  return 0;
}
