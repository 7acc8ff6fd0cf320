#include <cstring>

#include "xerLeafWriter.h"

#define XER_UNIT XER_UNIT_OF("xerEncNamedValue")

/* Without an element name only <valueName/> is written, and WRITER_START_TAG
   stays, as the empty-element writer leaves it. */
int xerEncNamedValue(ASN1CTXT* pctxt, const char* valueName, const char* elemName,
                     const char* attributes) {
  const size_t len = valueName != nullptr ? std::strlen(valueName) : 0;
  const int stat =
      xer::encValueElement(pctxt, elemName, attributes, valueName, len, true,
                           [=] { return xerEncEmptyElement(pctxt, valueName, nullptr); });
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
