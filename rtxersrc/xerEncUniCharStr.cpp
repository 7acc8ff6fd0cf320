#include "xerCharText.h"
#include "xerLeafWriter.h"

#define XER_UNIT XER_UNIT_OF("xerEncUniCharStr")

/* The string ends at its first 16-bit zero; a null value is written as an
   empty string, and an empty one is "<name/>" in CANONICAL-XER. A unit that
   XML cannot carry is ERR_BAD_CHAR_VALUE before anything is written. */
extern "C" int xerEncUniCharStr(ASN1CTXT* pctxt, const uint16_t* value, const char* elemName) {
  if (elemName == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  uint32_t count = 0;
  if (value != nullptr)
    while (value[count] != 0) ++count;
  if (!xer::allXmlChars(value, count)) return XER_FAIL(pctxt, ERR_BAD_CHAR_VALUE);
  int stat;
  if (count == 0 && (stat = xer::encCanonicalEmpty(pctxt, xer::nameOf(elemName))) != 0)
    return stat > 0 ? 0 : XER_FAIL(pctxt, stat);
  stat = xerEncStartElement(pctxt, elemName, nullptr);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  pctxt->writerState = WRITER_CONTENT;
  stat = xerEncUniCharData(pctxt, value, count);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  stat = xerEncEndElement(pctxt, elemName);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
