/*
 * Writes an octet string as an element of hex digits. enc first tries to place the whole element
 * at once, and otherwise goes through start tag, digits and end tag.
 */
#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerEncOctStr")

namespace {

int enc(ASN1CTXT* pctxt, uint32_t nocts, const unsigned char* data, const xer::Name& name) {
  // The count is widened before doubling: 0x80000000 octets would wrap to 0 digits in 32 bits.
  if (nocts != 0 && data != nullptr &&
      xer::putDigitElement(pctxt, name, 2 * static_cast<size_t>(nocts),
                           [&](unsigned char* p) { xer::putHexDigits(p, nocts, data); }))
    return 0;
  bool done;
  int stat = xer::encBeginValue(pctxt, nocts == 0, data, name, nullptr, &done);
  // A set done means the element is already complete, so returning here avoids a stray end tag.
  if (stat != 0 || done) return stat != 0 ? XER_FAIL(pctxt, stat) : 0;
  stat = xerEncHexStrValue(pctxt, nocts, data);
  if (stat == 0) stat = xer::encEndTag(pctxt, name);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

}  // namespace

int xerEncOctStr(ASN1CTXT* pctxt, uint32_t nocts, const unsigned char* data, const char* elemName) {
  return enc(pctxt, nocts, data, elemName != nullptr ? xer::nameOf(elemName) : xer::literalName("OCTET_STRING"));
}

int xerEncOctStrN(ASN1CTXT* pctxt, uint32_t nocts, const unsigned char* data, const ASN1XERName* elemName) {
  return enc(pctxt, nocts, data, xer::nameOr(elemName, xer::literalName("OCTET_STRING")));
}
