/*
 * Records a constraint failure, emptying the old path first so that it holds elemName alone.
 */
#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xerCheckFailed")

int xerCheckFailed(ASN1CTXT* pctxt, const char* elemName) {
  xerSetDecodeError(pctxt, "", 0, 0);
  xerCheckPath(pctxt, ERR_CONSTRAINT, elemName, 0);
  return XER_FAIL(pctxt, ERR_CONSTRAINT);
}
