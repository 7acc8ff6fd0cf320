#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerDecHexStrValue")

using xer::kHexDigit;
using xer::kWhite;

int xerCountHexDigits(ASN1CTXT* pctxt, int skipWhitespace, uint32_t* pcount) {
  const xer::DecodeText t = xer::decodeText(pctxt);
  if (xer::countDigits(kHexDigit, t.begin, t.end, skipWhitespace != 0, pcount) != nullptr)
    return XER_FAIL(pctxt, ERR_BAD_HEX);
  return 0;
}

int xerDecHexStrValue(ASN1CTXT* pctxt, unsigned char* pvalue, uint32_t* pnbits, int32_t bufsize,
                      int32_t ndigits, int skipWhitespace) {
  const uint32_t room = xer::octetsOf(bufsize);
  if (room > 0) pvalue[0] = 0;
  uint32_t left = static_cast<uint32_t>(ndigits > 0 ? ndigits : 0);
  if (left == 0) {
    int stat = xerCountHexDigits(pctxt, skipWhitespace, &left);
    if (stat != 0) return XER_FAIL(pctxt, stat);
  }
  /* A bit count that *pnbits cannot hold is refused, not wrapped. */
  if (pnbits != nullptr && left > UINT32_MAX / 4) return XER_FAIL(pctxt, ERR_TOO_BIG);
  const xer::DecodeText t = xer::decodeText(pctxt);
  uint32_t out = 0;
  uint32_t nbits = 0;
  for (const char* p = t.begin; p != t.end; ++p) {
    /* Two digits that fill an octet go together. */
    for (int v; (left & 1) == 0 && t.end - p >= 2 && out != room && (v = xer::hexOctetAt(p)) >= 0;) {
      pvalue[out++] = static_cast<unsigned char>(v);
      p += 2;
      left -= 2;
      nbits += 8;
    }
    if (p == t.end) break;
    const unsigned d = xer::digitOf(kHexDigit, *p);
    if (d == kWhite && skipWhitespace) continue;
    if (out == room) return XER_FAIL(pctxt, ERR_STRING_OVERFLOW);
    if (d >= kWhite) return XER_FAIL(pctxt, ERR_BAD_HEX);
    /* With an odd number still to come, this digit completes the octet: so
       an odd count is read as though a 0 stood in front. */
    if (left & 1) {
      pvalue[out++] |= static_cast<unsigned char>(d);
    } else {
      pvalue[out] = static_cast<unsigned char>(d << 4);
    }
    --left;
    nbits += 4;
  }
  if (pnbits != nullptr) *pnbits = nbits;
  return 0;
}
