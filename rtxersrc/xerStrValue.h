#ifndef XERSTRVALUE_H
#define XERSTRVALUE_H

/* Private to the octet and bit string units: the value writers and readers
   they share, and the character tables of hexadecimal and binary text. */

#include "xerDecText.h"
#include "xerLeafWriter.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes nocts octets as upper-case hexadecimal digits, staged 80 digits at
   a time. Sets WRITER_CONTENT. */
int xerEncHexStrValue(ASN1CTXT* pctxt, uint32_t nocts, const unsigned char* data);

/* Reads the hexadecimal decode text into bufsize octets; *pnbits (when not
   null) gets 4 bits a digit. ndigits 0 makes the reader count the digits
   first. An odd count is read right-aligned. ERR_BAD_HEX,
   ERR_STRING_OVERFLOW, and ERR_TOO_BIG when pnbits is given and the bits
   of the digits do not fit it. */
int xerDecHexStrValue(ASN1CTXT* pctxt, unsigned char* pvalue, uint32_t* pnbits, int32_t bufsize,
                      int32_t ndigits, int skipWhitespace);

/* Counts the hexadecimal digits of the decode text (white space passed over
   when skipWhitespace is set); ERR_BAD_HEX, recorded under the reader. */
int xerCountHexDigits(ASN1CTXT* pctxt, int skipWhitespace, uint32_t* pcount);

/* Reads nchars of base64 decode text into bufsize octets; *pnocts (when not
   null) gets the octets written. ERR_BAD_BASE64, also when they do not fit. */
int xerDecBase64StrValue(ASN1CTXT* pctxt, unsigned char* pvalue, int32_t nchars, int32_t* pnocts,
                         int32_t bufsize);

/* The octets that nchars of base64 decode text give, from its length and
   padding alone. ERR_BAD_BASE64 for a length that is not a multiple of 4. */
int xerBase64DecodedSize(ASN1CTXT* pctxt, int32_t nchars, int32_t* psize);

/* Writes nbits binary digits, staged 40 at a time. Sets WRITER_CONTENT. */
int xerEncBinStrValue(ASN1CTXT* pctxt, uint32_t nbits, const unsigned char* data);

/* Reads the binary-digit decode text into bufsize octets; *pnbits (when not
   null) gets the bit count. ERR_BAD_BINARY, ERR_STRING_OVERFLOW. */
int xerDecBinStrValue(ASN1CTXT* pctxt, unsigned char* pvalue, uint32_t* pnbits, int32_t bufsize,
                      int skipWhitespace);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <cstring>

namespace xer {

/* Classes of text bytes for the digit readers: a digit's value, or one of
   these. White space is what charClassTable marks CC_SPACE. */
constexpr unsigned char kWhite = 0xFE;
constexpr unsigned char kOther = 0xFF;

struct DigitTable {
  unsigned char v[256];
};

constexpr DigitTable makeDigitTable(unsigned radix) {
  DigitTable t{};
  for (unsigned i = 0; i < 256; ++i) t.v[i] = kOther;
  for (unsigned i = 0x09; i <= 0x0D; ++i) t.v[i] = kWhite;
  t.v[0x20] = kWhite;
  for (unsigned i = 0; i < 10 && i < radix; ++i) t.v['0' + i] = static_cast<unsigned char>(i);
  if (radix == 16) {
    for (unsigned i = 0; i < 6; ++i) {
      t.v['A' + i] = static_cast<unsigned char>(10 + i);
      t.v['a' + i] = static_cast<unsigned char>(10 + i);
    }
  }
  return t;
}

inline constexpr DigitTable kHexDigit = makeDigitTable(16);
inline constexpr DigitTable kBinDigit = makeDigitTable(2);

inline unsigned digitOf(const DigitTable& t, char c) { return t.v[static_cast<unsigned char>(c)]; }

/* The octet that two hexadecimal digits at p give, or -1 when they are not
   both digits. */
inline int hexOctetAt(const char* p) {
  const unsigned hi = digitOf(kHexDigit, p[0]);
  const unsigned lo = digitOf(kHexDigit, p[1]);
  return (hi | lo) < 16 ? static_cast<int>(hi << 4 | lo) : -1;
}

/* The octet that eight binary digits at p give, or -1 when they are not all
   digits. */
inline int binOctetAt(const char* p) {
  unsigned v = 0, any = 0;
  for (int i = 0; i < 8; ++i) {
    const unsigned d = digitOf(kBinDigit, p[i]);
    any |= d;
    v = v << 1 | (d & 1);
  }
  return any <= 1 ? static_cast<int>(v) : -1;
}

/* Counts the digits in [p, end); white space is passed over when skipWhite
   is set. Returns the first byte that is neither (or white space when it is
   not skipped), or null when there is none. */
inline const char* countDigits(const DigitTable& t, const char* p, const char* end, bool skipWhite,
                               uint32_t* pcount) {
  uint32_t n = 0;
  for (; p != end; ++p) {
    /* Runs of eight digits at a time: digit values are below 16, the other
       classes are not. */
    for (; end - p >= 8; p += 8, n += 8) {
      unsigned any = 0;
      for (int i = 0; i < 8; ++i) any |= digitOf(t, p[i]);
      if (any >= 16) break;
    }
    if (p == end) break;
    const unsigned d = digitOf(t, *p);
    if (d < kWhite) {
      ++n;
    } else if (d != kWhite || !skipWhite) {
      return p;
    }
  }
  *pcount = n;
  return nullptr;
}

/* The value a caller passed as an ASN1StrType: any int (the type is
   int-based in C++, so every value is valid to load). */
inline int strTypeOf(ASN1StrType t) {
  static_assert(sizeof(ASN1StrType) == sizeof(int), "ASN1StrType is int-sized");
  return static_cast<int>(t);
}

/* The digits of a bit string in the chosen form: one a bit, or the octets
   in hexadecimal, whole. ERR_BAD_PARAM for a type other than the two. The
   writers have recorded their failures. */
/* The two upper-case hex digits of every octet value, and its eight binary
   digits, most significant bit first. */
struct HexPairs {
  char digits[512];
  constexpr HexPairs() : digits() {
    constexpr char kDigit[] = "0123456789ABCDEF";
    for (unsigned i = 0; i < 256; ++i) {
      digits[2 * i] = kDigit[i >> 4];
      digits[2 * i + 1] = kDigit[i & 0x0F];
    }
  }
};
inline constexpr HexPairs kHexPairs{};

struct BinOctets {
  char digits[256 * 8];
  constexpr BinOctets() : digits() {
    for (unsigned i = 0; i < 256; ++i)
      for (unsigned b = 0; b < 8; ++b) digits[8 * i + b] = (i & (0x80u >> b)) != 0 ? '1' : '0';
  }
};
inline constexpr BinOctets kBinOctets{};

/* The element of a value whose content is n digits, straight into the
   message buffer, putDigits(p) storing the n digits at p: the bytes of the
   start tag, the digits and the end tag written one by one, leaving
   WRITER_END_TAG; true. False, nothing written, when the name is empty or
   the element does not fit the room left. */
template <typename PutDigits>
inline bool putDigitElement(ASN1CTXT* pctxt, const Name& name, size_t n, PutDigits putDigits) {
  if (name.len == 0) return false;
  const size_t total = indentSize(pctxt) + 2 * name.len + 5 + n;
  unsigned char* p = reserve(pctxt, total);
  if (p == nullptr) return false;
  p = putStart(putLineStart(pctxt, p, total), name);
  putDigits(p);
  commit(pctxt, putEnd(p + n, name));
  pctxt->writerState = WRITER_END_TAG;
  return true;
}

/* The hex digits of nocts octets at p. */
inline void putHexDigits(unsigned char* p, uint32_t nocts, const unsigned char* data) {
  for (uint32_t i = 0; i < nocts; ++i, p += 2) std::memcpy(p, kHexPairs.digits + 2 * static_cast<size_t>(data[i]), 2);
}

/* The binary digits of nbits bits at p. */
inline void putBinDigits(unsigned char* p, uint32_t nbits, const unsigned char* data) {
  for (; nbits >= 8; nbits -= 8, p += 8) std::memcpy(p, kBinOctets.digits + 8 * static_cast<size_t>(*data++), 8);
  if (nbits != 0) std::memcpy(p, kBinOctets.digits + 8 * static_cast<size_t>(*data), nbits);
}

inline int encBitDigits(ASN1CTXT* pctxt, uint32_t nbits, const unsigned char* data,
                        int strType) {
  switch (strType) {
    case ASN1STRTYPE_BINARY:
      return xerEncBinStrValue(pctxt, nbits, data);
    case ASN1STRTYPE_HEX:
      return xerEncHexStrValue(pctxt, nbits / 8 + (nbits % 8 != 0), data);
    default:
      return ERR_BAD_PARAM;
  }
}

/* Opens the element of a string value. An empty value is written whole,
   as an empty-element tag on a new indented line leaving WRITER_END_TAG,
   and *pdone is set; with an empty name, which asks for the bare value
   text, nothing at all is written ("</>" would not be XML). Otherwise null
   data is ERR_BAD_PARAM and the start tag is written. Failures come back
   unrecorded. */
inline int encBeginValue(ASN1CTXT* pctxt, bool empty, const void* data, const Name& name,
                         const char* attrs, bool* pdone) {
  *pdone = empty;
  if (!empty) {
    if (data == nullptr) return ERR_BAD_PARAM;
    return attrs == nullptr ? encStartTag(pctxt, name) : xerEncStartElement(pctxt, name.s, attrs);
  }
  if (name.len == 0) return 0;
  int stat = xerEncIndent(pctxt);
  if (stat == 0) stat = xerEncEmptyElement(pctxt, name.s, attrs);
  if (stat == 0) pctxt->writerState = WRITER_END_TAG;
  return stat;
}

inline int encBeginValue(ASN1CTXT* pctxt, bool empty, const void* data, const char* elemName,
                         const char* attrs, bool* pdone) {
  return encBeginValue(pctxt, empty, data, nameOf(elemName), attrs, pdone);
}

/* The octets that nbits bits fill, without the overflow of (nbits + 7) / 8. */
inline uint32_t octetsOfBits(uint32_t nbits) { return nbits / 8 + (nbits % 8 != 0); }

/* The used count of a memory buffer once nbits more bits follow its first
   base octets; false when it does not fit the 32-bit count. */
inline bool chunkEnd(uint32_t base, uint64_t nbits, uint32_t* pend) {
  const uint64_t end = base + nbits / 8 + (nbits % 8 != 0);
  if (end > UINT32_MAX) return false;
  *pend = static_cast<uint32_t>(end);
  return true;
}

/* Where a chunked decoder writes the digits of one chunk. */
struct Chunk {
  unsigned char* out;  /* write position: a partly filled last octet, or the end */
  uint64_t nbits;      /* bits already in the octet at out */
};

/* Starts a chunked decoder: counts the chunk's digits (bitsPerDigit each),
   makes room for their octets and steps back over a partly filled last
   octet. A chunk with a character that is not a digit (or white space when
   it is not skipped) fails with badDigit, and one whose octets would take
   the used count past 32 bits with ERR_TOO_BIG, before anything changes.
   Failures are returned unrecorded, for the caller to record in the owner
   (ERR_BAD_PARAM when there is none); out is null when there is nothing to
   do. */
inline int beginChunk(ASN1MemBuf* pMemBuf, const DigitTable& t, const char* chars, int32_t count,
                      bool skipWhite, uint32_t bitsPerDigit, int badDigit, Chunk* pchunk) {
  pchunk->out = nullptr;
  ASN1CTXT* pctxt = pMemBuf->ownerCtxt;
  if (pctxt == nullptr) return ERR_BAD_PARAM;  /* no context to record in */
  if (count <= 0) return 0;
  if (chars == nullptr) return ERR_BAD_PARAM;
  uint32_t ndigits = 0;
  if (countDigits(t, chars, chars + count, skipWhite, &ndigits) != nullptr)
    return badDigit;
  const bool partial =
      pMemBuf->bitOffset > 0 && pMemBuf->bitOffset < 8 && pMemBuf->usedCount > pMemBuf->startIndex;
  const uint32_t base = pMemBuf->usedCount - (partial ? 1 : 0);
  const uint64_t before = partial ? static_cast<uint64_t>(pMemBuf->bitOffset) : 0;
  uint32_t end = 0;
  if (!chunkEnd(base, before + static_cast<uint64_t>(ndigits) * bitsPerDigit, &end))
    return ERR_TOO_BIG;
  int stat = rtMemBufPreAllocate(pMemBuf, end - pMemBuf->usedCount);
  if (stat != 0) return stat;
  pMemBuf->usedCount = base;
  pchunk->nbits = before;
  pchunk->out = pMemBuf->buffer + pMemBuf->usedCount;
  return 0;
}

/* Ends a chunked decoder: the octets now used, and the bits of the last;
   beginChunk has checked that they fit. */
inline void endChunk(ASN1MemBuf* pMemBuf, uint64_t nbits) {
  pMemBuf->usedCount += static_cast<uint32_t>(nbits / 8 + (nbits % 8 != 0));
  pMemBuf->bitOffset = static_cast<int16_t>(nbits % 8);
}

/* A caller's buffer size as a count of octets; a negative size holds none. */
inline uint32_t octetsOf(int32_t bufsize) { return bufsize > 0 ? static_cast<uint32_t>(bufsize) : 0; }

}  // namespace xer
#endif /* __cplusplus */

#endif /* XERSTRVALUE_H */
