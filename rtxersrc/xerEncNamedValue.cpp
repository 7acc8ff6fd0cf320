#include <cstring>

#include "xerLeafWriter.h"

#define XER_UNIT XER_UNIT_OF("xerEncNamedValue")

namespace {

/* Without an element name only <valueName/> is written, and WRITER_START_TAG
   stays, as the empty-element writer leaves it. */
inline int encNamedValue(ASN1CTXT* pctxt, const char* valueName, const xer::Name& name,
                         const char* attributes) {
  const size_t len = valueName != nullptr ? std::strlen(valueName) : 0;
  const int stat =
      xer::encValueElement(pctxt, name, attributes, valueName, len, true,
                           [=] { return xerEncEmptyElement(pctxt, valueName, nullptr); });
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
