/*
 * Encodes a string of 32-bit characters as one XER element. Both entry points only settle the
 * element name, then share enc, which refuses a null value and records failures under this unit.
 */
#include "xerCharArray.h"

#define XER_UNIT XER_UNIT_OF("xerEncUnivStr")

/* Each 32-bit character is passed whole. */
namespace {

int enc(ASN1CTXT* pctxt, const Asn132BitCharString* pvalue, const xer::Name& name) {
  if (pvalue == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  const int stat = xer::encCharArray(pctxt, pvalue->charCount, pvalue->data, name);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

}  // namespace

extern "C" int xerEncUnivStr(ASN1CTXT* pctxt, const Asn132BitCharString* pvalue, const char* elemName) {
  // Only a null name takes the default; an empty one goes on with length 0.
  return enc(pctxt, pvalue, elemName != nullptr ? xer::nameOf(elemName) : xer::literalName("UniversalString"));
}

extern "C" int xerEncUnivStrN(ASN1CTXT* pctxt, const Asn132BitCharString* pvalue, const ASN1XERName* elemName) {
  return enc(pctxt, pvalue, xer::nameOr(elemName, xer::literalName("UniversalString")));
}
