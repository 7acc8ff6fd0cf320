/*
 * Writes a bit string as an element whose content is either the names of its set bits or its
 * digits. The digits are the fallback, used when there is no name table or when none of the set
 * bits has a name in it. A string of zero bits gives an element without content.
 */
#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xmlEncBitStr")

namespace {

/* The names of the set bits that the table names, separated by spaces.
   *pcount gets how many were written. */
int putNames(ASN1CTXT* pctxt, const ASN1NamedBitEntry* tab, uint32_t ntab, uint32_t nbits,
             const unsigned char* data, uint32_t* pcount) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < ntab; ++i) {
    if (!rtTestBit(data, nbits, tab[i].bitNumber)) continue;
    // The state changes only ahead of the first name, so when no bit is named the writer reaches
    // encBitDigits just as the start tag left it.
    if (count++ == 0) pctxt->writerState = WRITER_CONTENT;
    else if (int stat = rtWriteBytes(pctxt, " ", 1)) return stat;
    if (int stat = xerCopyText(pctxt, tab[i].name)) return stat;
  }
  *pcount = count;
  return 0;
}

}  // namespace

int xmlEncBitStr(ASN1CTXT* pctxt, const ASN1NamedBitEntry* namedBits, uint32_t nentries,
                 uint32_t nbits, const unsigned char* data, const char* elemName,
                 ASN1StrType strType) {
  if (elemName == nullptr) elemName = "BIT_STRING";
  if (nbits != 0 && data == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  const int type = xer::strTypeOf(strType);
  int stat = xerEncStartElement(pctxt, elemName, type == ASN1STRTYPE_HEX ? "form=\"hex\"" : nullptr);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  if (nbits != 0) {
    uint32_t named = 0;
    if (namedBits != nullptr) stat = putNames(pctxt, namedBits, nentries, nbits, data, &named);
    if (stat == 0 && named == 0) stat = xer::encBitDigits(pctxt, nbits, data, type);
    if (stat != 0) return XER_FAIL(pctxt, stat);
  }
  stat = xerEncEndElement(pctxt, elemName);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
