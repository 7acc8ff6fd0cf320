/*
 * Writes a boolean as an empty element, true or false, inside a named element. Both entry points
 * reach encBool, which hands encValueElement the bare word together with a callback that writes
 * the value through xerEncBoolValue.
 */
#include "xerLeafWriter.h"

#define XER_UNIT XER_UNIT_OF("xerEncBool")

int xerEncBoolValue(ASN1CTXT* pctxt, uint8_t value) {
  // Content state, not end-tag state, keeps a following end tag on the same line.
  pctxt->writerState = WRITER_CONTENT;
  const int stat =
      value != 0 ? rtWriteBytes(pctxt, "<true/>", 7) : rtWriteBytes(pctxt, "<false/>", 8);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

namespace {

inline int encBool(ASN1CTXT* pctxt, uint8_t value, const xer::Name& name) {
  // Any non-zero value counts as true; the length passed below, 4 or 5, must match the word.
  const char* const word = value != 0 ? "true" : "false";
  const int stat = xer::encValueElement(pctxt, name, nullptr, word, value != 0 ? 4 : 5, true,
                                        [=] { return xerEncBoolValue(pctxt, value); });
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

}  // namespace

int xerEncBool(ASN1CTXT* pctxt, uint8_t value, const char* elemName) {
  return encBool(pctxt, value, xer::nameOf(elemName != nullptr ? elemName : "BOOLEAN"));
}

int xerEncBoolN(ASN1CTXT* pctxt, uint8_t value, const ASN1XERName* elemName) {
  if (elemName == nullptr) return xerEncBool(pctxt, value, nullptr);
  return encBool(pctxt, value, xer::nameOf(elemName));
}
