/*
 * Writes a boolean as the word true or false, either as bare content or inside an element, named
 * BOOLEAN by default. Any nonzero value counts as true.
 */
#include "xerLeafWriter.h"

#define XER_UNIT XER_UNIT_OF("xmlEncBool")

int xmlEncBoolValue(ASN1CTXT* pctxt, uint8_t value) {
  pctxt->writerState = WRITER_CONTENT;
  const int stat = value != 0 ? rtWriteBytes(pctxt, "true", 4) : rtWriteBytes(pctxt, "false", 5);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

int xmlEncBool(ASN1CTXT* pctxt, uint8_t value, const char* elemName) {
  if (elemName == nullptr) elemName = "BOOLEAN";
  const char* const word = value != 0 ? "true" : "false";
  // The word and its length are passed along with a callback that writes the same word through
  // xmlEncBoolValue.
  const int stat = xer::encValueElement(pctxt, elemName, nullptr, word, value != 0 ? 4 : 5, false,
                                        [=] { return xmlEncBoolValue(pctxt, value); });
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
