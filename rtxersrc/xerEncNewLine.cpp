/*
 * Writes a line break; its failure record is separate so that xerEncIndentFailed can reuse it.
 */
#include "xerLeafWriter.h"

#define XER_UNIT XER_UNIT_OF("xerEncNewLine")

int xerEncNewLine(ASN1CTXT* pctxt) {
  int stat = rtWriteBytes(pctxt, "\n", 1);
  if (stat != 0) return xerEncNewLineFailed(pctxt, stat);
  return 0;
}

int xerEncNewLineFailed(ASN1CTXT* pctxt, int stat) { return XER_FAIL(pctxt, stat); }
