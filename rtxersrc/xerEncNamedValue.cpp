#include <cstring>

#include "xerLeafWriter.h"

#define XER_UNIT XER_UNIT_OF("xerEncNamedValue")

namespace {

/* <valueName/> is the value's text, not an element on a line of its own:
   WRITER_START_TAG after it, so that the end tag around it (this one's, or a
   list's when elemName is empty) follows on the same line. */
inline int encNamedValue(ASN1CTXT* pctxt, const char* valueName, const xer::Name& name,
                         const char* attributes) {
  const size_t len = valueName != nullptr ? std::strlen(valueName) : 0;
  const int stat = xer::encValueElement(pctxt, name, attributes, valueName, len, true, [=] {
    const int s = xerEncEmptyElement(pctxt, valueName, nullptr);
    if (s == 0) pctxt->writerState = WRITER_START_TAG;
    return s;
  });
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

}  // namespace

int xerEncNamedValue(ASN1CTXT* pctxt, const char* valueName, const char* elemName,
                     const char* attributes) {
  const xer::Name name = elemName != nullptr ? xer::nameOf(elemName) : xer::Name{nullptr, 0, nullptr};
  return encNamedValue(pctxt, valueName, name, attributes);
}

int xerEncNamedValueN(ASN1CTXT* pctxt, const char* valueName, const ASN1XERName* elemName) {
  const xer::Name name = elemName != nullptr ? xer::nameOf(elemName) : xer::Name{nullptr, 0, nullptr};
  return encNamedValue(pctxt, valueName, name, nullptr);
}
