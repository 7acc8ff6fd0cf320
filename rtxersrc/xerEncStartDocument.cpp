#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xerEncStartDocument")

int xerEncStartDocument(ASN1CTXT* pctxt) {
  static const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  pctxt->writerState = WRITER_INITIAL;
  pctxt->indentLevel = 0;
  /* No line break: the first start tag brings its own. */
  int stat = rtWriteBytes(pctxt, kDecl, sizeof kDecl - 1);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
