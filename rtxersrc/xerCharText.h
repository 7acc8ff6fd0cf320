#ifndef XERCHARTEXT_H
#define XERCHARTEXT_H

/* Private to the character-string units: the text of characters, its
   UTF-8 forms and checks, and the decode text of a string. Never installed. */

#include <cstring>

#include "xerInternal.h"

namespace xer {

/* The X.680 names of the control characters 0 to 31, by value, as escape
   elements of character strings use them. */
constexpr const char* kControlNames[32] = {
    "nul", "soh", "stx", "etx", "eot", "enq", "ack", "bel", "bs",  "ht",  "lf",
    "vt",  "ff",  "cr",  "so",  "si",  "dle", "dc1", "dc2", "dc3", "dc4", "nak",
    "syn", "etb", "can", "em",  "sub", "esc", "is4", "is3", "is2", "is1"};

/* The longest UTF-8 form of a character XML can carry. */
constexpr size_t kMaxUtf8 = 4;

/* Whether XML can carry the character ch as character data, escaped or not:
   a Unicode scalar value other than U+FFFE and U+FFFF. The controls below
   0x20 count, since they have escape elements. */
inline bool isXmlChar(uint32_t ch) {
  return ch < 0xD800 || (ch >= 0xE000 && ch < 0xFFFE) || (ch >= 0x10000 && ch <= 0x10FFFF);
}

/* Whether every one of the count characters is one that isXmlChar allows. */
template <typename Ch>
inline bool allXmlChars(const Ch* data, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (!isXmlChar(data[i])) return false;
  return true;
}

/* The end of the run of bytes below 0x80 that starts at p, stopping at
   end: four words at a time, then one, while no byte has its high bit set,
   and byte by byte from the word that has. */
inline const unsigned char* skipAscii(const unsigned char* p, const unsigned char* end) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  for (; end - p >= 32; p += 32) {
    uint64_t w[4];
    std::memcpy(w, p, 32);
    if (((w[0] | w[1] | w[2] | w[3]) & kHigh) != 0) break;
  }
  for (; end - p >= 8; p += 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if ((w & kHigh) != 0) break;
  }
  while (p != end && *p < 0x80) ++p;
  return p;
}

/* The length of the strict UTF-8 sequence (RFC 3629) at p, whose first
   byte is 0x80 or more, within end; 0 when it is ill-formed or cut. The
   second byte's range excludes overlong forms (E0, F0), surrogates (ED) and
   values above U+10FFFF (F4), as rtUTF8DecodeChar does. */
inline size_t utf8SequenceAt(const unsigned char* p, const unsigned char* end) {
  const unsigned lead = p[0];
  const size_t avail = static_cast<size_t>(end - p);
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return avail >= 2 && (p[1] & 0xC0) == 0x80 ? 2 : 0;
  unsigned lo = 0x80, hi = 0xBF;
  size_t n;
  if (lead < 0xF0) {
    n = 3;
    if (lead == 0xE0) lo = 0xA0;
    else if (lead == 0xED) hi = 0x9F;
  } else if (lead < 0xF5) {
    n = 4;
    if (lead == 0xF0) lo = 0x90;
    else if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (avail < n || p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  return n;
}

/* Whether the bytes [p, end) are strict UTF-8; with xmlOnly, also free of
   U+FFFE and U+FFFF (EF BF BE, EF BF BF), which XML cannot carry. ASCII
   runs are passed over by skipAscii; only the sequences from a byte with its
   high bit set are looked at. A NUL is an ordinary byte here. */
inline bool isUtf8Text(const unsigned char* p, const unsigned char* end, bool xmlOnly) {
  for (;;) {
    p = skipAscii(p, end);
    if (p == end) return true;
    const size_t n = utf8SequenceAt(p, end);
    if (n == 0 || (xmlOnly && n == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] >= 0xBE)) return false;
    p += n;
  }
}

/* The bytes that xerEncChar writes for ch before escaping, at p; returns
   the end: the UTF-8 form, 1 to 4 bytes, of a character that isXmlChar
   allows. Any other value, which no caller writes out, also takes at most
   4 bytes. */
inline unsigned char* putUtf8(unsigned char* p, uint32_t ch) {
  if (ch < 0x80) {
    *p = static_cast<unsigned char>(ch);
    return p + 1;
  }
  if (ch < 0x800) {
    p[0] = static_cast<unsigned char>(0xC0 | (ch >> 6));
    p[1] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
    return p + 2;
  }
  if (ch < 0x10000) {
    p[0] = static_cast<unsigned char>(0xE0 | (ch >> 12));
    p[1] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
    p[2] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
    return p + 3;
  }
  p[0] = static_cast<unsigned char>(0xF0 | (ch >> 18));
  p[1] = static_cast<unsigned char>(0x80 | ((ch >> 12) & 0x3F));
  p[2] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
  p[3] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
  return p + 4;
}

/* The text of a character-string decoder: from msgBuffer.data + index up to
   its first NUL, and never past msgBuffer.size bytes from data, so that no
   NUL is needed after it. */
struct CharText {
  const unsigned char* begin;
  const unsigned char* end;
  size_t size() const { return static_cast<size_t>(end - begin); }
};

/* The bytes a decoder may read, msgBuffer.size from data, NUL or not. */
inline CharText charText0(const ASN1CTXT* pctxt) {
  static const unsigned char kNone[1] = {0};
  const ASN1BUFFER& b = pctxt->msgBuffer;
  if (b.data == nullptr || b.index >= b.size) return {kNone, kNone};
  return {b.data + b.index, b.data + b.size};
}

inline CharText charText(const ASN1CTXT* pctxt) {
  static const unsigned char kNone[1] = {0};
  const ASN1BUFFER& b = pctxt->msgBuffer;
  if (b.data == nullptr || b.index >= b.size) return {kNone, kNone};
  const unsigned char* p = b.data + b.index;
  const size_t limit = b.size - b.index;
  const void* nul = std::memchr(p, 0, limit);
  return {p, nul != nullptr ? static_cast<const unsigned char*>(nul) : p + limit};
}

/* The length of the run of bytes 0x01 to 0x7F at p, within n bytes: a
   word at a time, where a byte that is 0 or has its high bit set is the
   lowest of the word's stop bits (the borrow of a 0 reaches only the bytes
   above it). */
inline size_t asciiBeforeNul(const unsigned char* p, size_t n) {
  size_t k = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  for (; n - k >= 8; k += 8) {
    uint64_t w;
    std::memcpy(&w, p + k, 8);
    const uint64_t stop = ((w - kOnes) | w) & kHigh;
    if (stop != 0) return k + static_cast<size_t>(__builtin_ctzll(stop)) / 8;
  }
#endif
  while (k != n && p[k] != 0 && p[k] < 0x80) ++k;
  return k;
}

/* A heap copy of the text's bytes with a NUL after them, once they are
   strict UTF-8; failures returned unrecorded, *ppvalue unchanged. Text of
   ASCII alone, the common case, is found in one scan. */
inline int decUtf8Copy(ASN1CTXT* pctxt, const char** ppvalue) {
  if (ppvalue == nullptr) return ERR_BAD_PARAM;
  CharText t = charText0(pctxt);
  const size_t ascii = asciiBeforeNul(t.begin, t.size());
  if (ascii != t.size() && t.begin[ascii] != 0) {
    t = charText(pctxt);
    if (!isUtf8Text(t.begin, t.end, false)) return ERR_BAD_UTF8;
  } else {
    t.end = t.begin + ascii;
  }
  char* out = static_cast<char*>(rtMemHeapAlloc(&pctxt->memHeap, t.size() + 1));
  if (out == nullptr) return ERR_NO_MEMORY;
  std::memcpy(out, t.begin, t.size());
  out[t.size()] = '\0';
  *ppvalue = out;
  return 0;
}

}  // namespace xer

#endif /* XERCHARTEXT_H */
