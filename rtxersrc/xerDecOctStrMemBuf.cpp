#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerDecOctStrMemBuf")

using xer::kHexDigit;
using xer::kWhite;

/* Digits are packed left-aligned: a pending half octet is completed by the
   first digit of the next chunk. */
int xerDecOctStrMemBuf(ASN1MemBuf* pMemBuf, const char* chars, int32_t count,
                       uint8_t skipWhitespace) {
  xer::Chunk ch;
  int stat = xer::beginChunk(pMemBuf, kHexDigit, chars, count, skipWhitespace != 0, 4, ERR_BAD_HEX,
                             &ch);
  if (stat != 0) return pMemBuf->ownerCtxt != nullptr ? XER_FAIL(pMemBuf->ownerCtxt, stat) : stat;
  if (ch.out == nullptr) return 0;
  unsigned char* out = ch.out;
  uint64_t nbits = ch.nbits;  /* 4 bits a digit: 2^31 digits need more than 32 */
  const char* const end = chars + count;
  for (const char* p = chars; p != end; ++p) {
    /* Two digits that fill an octet go together. */
    for (int v; nbits % 8 == 0 && end - p >= 2 && (v = xer::hexOctetAt(p)) >= 0; p += 2, nbits += 8)
      *out++ = static_cast<unsigned char>(v);
    if (p == end) break;
    const unsigned d = xer::digitOf(kHexDigit, *p);
    if (d == kWhite) continue;
    if (nbits % 8 == 0) {
      *out = static_cast<unsigned char>(d << 4);
    } else {
      *out++ |= static_cast<unsigned char>(d);
    }
    nbits += 4;
  }
  xer::endChunk(pMemBuf, nbits);
  return 0;
}
