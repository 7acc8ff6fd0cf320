/*
 * Writes an enumeration identifier as character content, with no element of its own around it.
 */
#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xmlEncEnum")

int xmlEncEnum(ASN1CTXT* pctxt, const char* identifier) {
  pctxt->writerState = WRITER_CONTENT;
  const int stat = xerCopyText(pctxt, identifier);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
