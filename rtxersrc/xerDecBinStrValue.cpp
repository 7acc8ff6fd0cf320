/*
 * Packs binary digits into octets, the first digit in the highest bit. Eight digits are taken at
 * once where an octet begins, and single digits otherwise. White space is skipped on request and
 * is a bad character without it.
 */
#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerDecBinStrValue")

using xer::kBinDigit;
using xer::kWhite;

int xerDecBinStrValue(ASN1CTXT* pctxt, unsigned char* pvalue, uint32_t* pnbits, int32_t bufsize,
                      int skipWhitespace) {
  const uint32_t room = xer::octetsOf(bufsize);
  const xer::DecodeText t = xer::decodeText(pctxt);
  uint32_t nbits = 0;
  for (const char* p = t.begin; p != t.end; ++p) {
    /* Eight digits that fill an octet go together. */
    for (int v; nbits % 8 == 0 && t.end - p >= 8 && nbits / 8 != room && (v = xer::binOctetAt(p)) >= 0;) {
      pvalue[nbits / 8] = static_cast<unsigned char>(v);
      p += 8;
      nbits += 8;
    }
    // The inner loop may have used up the text, and *p must not be read then.
    if (p == t.end) break;
    const unsigned d = xer::digitOf(kBinDigit, *p);
    if (d == kWhite && skipWhitespace) continue;
    /* The room is tested first: a bad character past the end overflows. */
    const uint32_t at = nbits / 8;
    if (at == room) return XER_FAIL(pctxt, ERR_STRING_OVERFLOW);
    if (d >= kWhite) return XER_FAIL(pctxt, ERR_BAD_BINARY);
    // Clearing at the first bit leaves the unused low bits zero: "101" gives 0xA0 and 3 bits.
    if (nbits % 8 == 0) pvalue[at] = 0;
    pvalue[at] = static_cast<unsigned char>(pvalue[at] | (d << (7 - nbits % 8)));
    ++nbits;
  }
  if (pnbits != nullptr) *pnbits = nbits;
  return 0;
}
