#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerDecBitStrMemBuf")

using xer::kBinDigit;
using xer::kWhite;

/* The new bits continue a partly filled last octet. */
int xerDecBitStrMemBuf(ASN1MemBuf* pMemBuf, const char* chars, int32_t count,
                       uint8_t skipWhitespace) {
  xer::Chunk ch;
  int stat = xer::beginChunk(pMemBuf, kBinDigit, chars, count, skipWhitespace != 0, 1,
                             ERR_BAD_BINARY, &ch);
  if (stat != 0) return pMemBuf->ownerCtxt != nullptr ? XER_FAIL(pMemBuf->ownerCtxt, stat) : stat;
  if (ch.out == nullptr) return 0;
  unsigned char* out = ch.out;
  uint64_t nbits = ch.nbits;  /* 4 bits a digit: 2^31 digits need more than 32 */
  const char* const end = chars + count;
  for (const char* p = chars; p != end; ++p) {
    /* Eight digits that fill an octet go together. */
    for (int v; nbits % 8 == 0 && end - p >= 8 && (v = xer::binOctetAt(p)) >= 0; p += 8, nbits += 8)
      *out++ = static_cast<unsigned char>(v);
    if (p == end) break;
    const unsigned d = xer::digitOf(kBinDigit, *p);
    if (d == kWhite) continue;
    const uint32_t bit = static_cast<uint32_t>(nbits % 8);
    if (bit == 0) *out = 0;
    *out = static_cast<unsigned char>(*out | (d << (7 - bit)));
    if (bit == 7) ++out;
    ++nbits;
  }
  xer::endChunk(pMemBuf, nbits);
  return 0;
}
