/*
 * Writes a value name as the content of an element with optional attributes.
 */
#include <cstring>

#include "xerLeafWriter.h"

#define XER_UNIT XER_UNIT_OF("xmlEncNamedValue")

int xmlEncNamedValue(ASN1CTXT* pctxt, const char* valueName, const char* elemName,
                     const char* attributes) {
  // A null name counts as length 0, since strlen must not be given null.
  const size_t len = valueName != nullptr ? std::strlen(valueName) : 0;
  const int stat = xer::encValueElement(pctxt, elemName, attributes, valueName, len, false,
                                        [=] { return xerCopyText(pctxt, valueName); });
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
