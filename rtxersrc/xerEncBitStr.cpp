/*
 * Writes a bit string as an element, with digits in the form that strTypeOf picks. Both entry
 * points settle the name and call enc, which first tries to put a binary value out as one whole
 * element, and otherwise writes start, digits and end tag in turn.
 */
#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerEncBitStr")

namespace {

int enc(ASN1CTXT* pctxt, uint32_t nbits, const unsigned char* data, const xer::Name& name,
        ASN1StrType strType) {
  const int type = xer::strTypeOf(strType);
  const char* const attrs = type == ASN1STRTYPE_HEX ? "form=\"hex\"" : nullptr;
  // Only a non-empty binary value with data takes this path; hex needs its attribute, and empty or
  // null data is left to encBeginValue.
  if (type == ASN1STRTYPE_BINARY && nbits != 0 && data != nullptr &&
      xer::putDigitElement(pctxt, name, nbits, [&](unsigned char* p) { xer::putBinDigits(p, nbits, data); }))
    return 0;
  /* An empty value is not checked for its type: it has no digits. */
  bool done;
  int stat = xer::encBeginValue(pctxt, nbits == 0, data, name, attrs, &done);
  // When done is set the element needs nothing more, so no digits or end tag may follow.
  if (stat != 0 || done) return stat != 0 ? XER_FAIL(pctxt, stat) : 0;
  stat = xer::encBitDigits(pctxt, nbits, data, type);
  if (stat == 0) stat = xer::encEndTag(pctxt, name);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

}  // namespace

int xerEncBitStr(ASN1CTXT* pctxt, uint32_t nbits, const unsigned char* data, const char* elemName,
                 ASN1StrType strType) {
  return enc(pctxt, nbits, data, elemName != nullptr ? xer::nameOf(elemName) : xer::literalName("BIT_STRING"),
             strType);
}

int xerEncBitStrN(ASN1CTXT* pctxt, uint32_t nbits, const unsigned char* data, const ASN1XERName* elemName,
                  ASN1StrType strType) {
  return enc(pctxt, nbits, data, xer::nameOr(elemName, xer::literalName("BIT_STRING")), strType);
}
