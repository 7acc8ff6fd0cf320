#include <cstring>

#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xmlEncNamedValue")

int xmlEncNamedValue(ASN1CTXT* pctxt, const char* valueName, const char* elemName,
                     const char* attributes) {
  const size_t len = valueName != nullptr ? std::strlen(valueName) : 0;
  return xer::encValueElement(pctxt, elemName, attributes, valueName, len, false,
                              [=] { return xerCopyText(pctxt, valueName); }, XER_UNIT);
}
