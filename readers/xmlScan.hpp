#ifndef XMLSCAN_HPP
#define XMLSCAN_HPP

// The byte searches of the builtin reader and its UTF-8 decoder, and the
// count of lines and columns that the markup guard uses too. A search
// finds the first byte that needs a closer look: one of up to three given
// ASCII bytes, a C0 control other than TAB and LF (CR among them), or a
// byte of a multi-byte UTF-8 sequence, a vector at a time with SSE2 and a
// word at a time without it. Both paths are compiled where the compiler
// targets SSE2 (XERRT_XMLSCAN_NO_SSE2 leaves that one out), and the SSE2
// one is used unless XERRT_XMLSCAN_PORTABLE is defined. Internal.

#include <stdint.h>
#include <string.h>

#include "xmlBits.hpp"

#if !defined(XERRT_XMLSCAN_NO_SSE2) && \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#  include <emmintrin.h>
#  define XMLSCAN_SSE2 1
#endif

namespace xerrt_reader {
namespace scan {

// Whether b needs a look in a run searched for a, b2 or c: one of them, a
// control but TAB and LF (and, with white, TAB and LF too), or not ASCII.
template <bool White>
inline bool stops(unsigned char x, unsigned char a, unsigned char b, unsigned char c) {
  if (x == a || x == b || x == c || x >= 0x80) return true;
  if (x >= 0x20) return false;
  return White || (x != '\t' && x != '\n');
}

// The portable search: eight bytes at a time while none of them needs a look.
template <bool White>
inline size_t findStopPortable(const unsigned char* p, size_t n, unsigned char a, unsigned char b,
                               unsigned char c) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  const uint64_t wa = kOnes * a, wb = kOnes * b, wc = kOnes * c;
  size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    uint64_t w;
    memcpy(&w, p + k, 8);
    // A byte below 0x20 or from 0x80, or one equal to a, b or c.
    uint64_t hit = ((w - kOnes * 0x20) & ~w) | w;
    const uint64_t xa = w ^ wa, xb = w ^ wb, xc = w ^ wc;
    hit |= ((xa - kOnes) & ~xa) | ((xb - kOnes) & ~xb) | ((xc - kOnes) & ~xc);
    if ((hit & kHigh) != 0) break;
  }
  for (; k < n; ++k) {
    if (stops<White>(p[k], a, b, c)) return k;
  }
  return n;
}

#ifdef XMLSCAN_SSE2
template <bool White>
inline size_t findStopSse2(const unsigned char* p, size_t n, unsigned char a, unsigned char b, unsigned char c) {
  const __m128i va = _mm_set1_epi8(static_cast<char>(a)), vb = _mm_set1_epi8(static_cast<char>(b)),
                vc = _mm_set1_epi8(static_cast<char>(c));
  const __m128i below = _mm_set1_epi8(0x20), tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n');
  size_t k = 0;
  for (; k + 16 <= n; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    // Signed: the bytes below 0x20 and those from 0x80.
    __m128i odd = _mm_cmplt_epi8(v, below);
    if (!White) odd = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf)), odd);
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(odd, _mm_cmpeq_epi8(v, va)), _mm_or_si128(_mm_cmpeq_epi8(v, vb), _mm_cmpeq_epi8(v, vc)));
    const uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(hit));
    if (bits != 0) return k + lowBit(bits);
  }
  for (; k < n; ++k) {
    if (stops<White>(p[k], a, b, c)) return k;
  }
  return n;
}
#endif

// The offset in p[0, n) of the first byte that needs a look, n when none.
template <bool White>
inline size_t findStop(const unsigned char* p, size_t n, unsigned char a, unsigned char b, unsigned char c) {
#if defined(XMLSCAN_SSE2) && !defined(XERRT_XMLSCAN_PORTABLE)
  return findStopSse2<White>(p, n, a, b, c);
#else
  return findStopPortable<White>(p, n, a, b, c);
#endif
}

// A place in a document: the line and column of the next byte, and whether
// the byte before it is a CR. A line ends at LF, CR or CR LF; a column
// counts characters, the bytes that are no UTF-8 continuation byte.
struct Place {
  int32_t line = 1;
  int32_t column = 1;
  bool lastCR = false;
};

// Moves the place over n bytes, one at a time; with Lfs, adds the LFs
// among them to *lineFeeds as well.
template <bool Lfs = false>
inline void countPortable(const unsigned char* p, size_t n, Place& at, uint64_t* lineFeeds = nullptr) {
  int32_t line = at.line, column = at.column;
  bool cr = at.lastCR;
  uint64_t lf = 0;
  for (size_t k = 0; k < n; ++k) {
    const unsigned char b = p[k];
    if (b == '\n') {
      if (!cr) ++line;
      lf += Lfs;
      column = 1;
    } else if (b == '\r') {
      ++line;
      column = 1;
    } else {
      column += (b & 0xC0) != 0x80;
    }
    cr = b == '\r';
  }
  at.line = line;
  at.column = column;
  at.lastCR = cr;
  if (Lfs) *lineFeeds += lf;
}

#ifdef XMLSCAN_SSE2
// The same, sixteen bytes at a time.
template <bool Lfs = false>
inline void countSse2(const unsigned char* p, size_t n, Place& at, uint64_t* lineFeeds = nullptr) {
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), lead = _mm_set1_epi8(-64);
  size_t k = 0;
  // Sixty-four bytes at a time, as masks of their LFs, CRs and UTF-8
  // continuation bytes (0x80 to 0xBF, the signed bytes below -64).
  for (; k + 64 <= n; k += 64) {
    uint64_t lfs = 0, crs = 0, cont = 0;
    for (int q = 0; q < 4; ++q) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 16 * q));
      lfs |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))) << (16 * q);
      crs |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))) << (16 * q);
      cont |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(v, lead)))) << (16 * q);
    }
    const uint64_t ends = lfs | crs;
    if (ends == 0) {
      at.column += static_cast<int32_t>(64 - bitCount64(cont));
    } else {
      const uint64_t joined = lfs & ((crs << 1) | (at.lastCR ? 1u : 0u));  // the LF of a CR LF
      at.line += static_cast<int32_t>(bitCount64(ends) - bitCount64(joined));
      if (Lfs) *lineFeeds += bitCount64(lfs);
      const uint32_t last = highBit64(ends);
      at.column = 1 + (last == 63 ? 0 : static_cast<int32_t>(bitCount64(~cont >> (last + 1))));
    }
    at.lastCR = (crs >> 63) != 0;
  }
  for (; k + 16 <= n; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const uint32_t lfs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
    const uint32_t crs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
    // Continuation bytes, 0x80 to 0xBF, are the signed bytes below -64.
    const uint32_t chars = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(v, lead))) & 0xFFFFu;
    const uint32_t ends = lfs | crs;
    if (ends == 0) {
      at.column += static_cast<int32_t>(bitCount(chars));
    } else {
      const uint32_t joined = lfs & ((crs << 1) | (at.lastCR ? 1u : 0u));  // the LF of a CR LF
      at.line += static_cast<int32_t>(bitCount(ends) - bitCount(joined));
      if (Lfs) *lineFeeds += bitCount(lfs);
      const uint32_t last = highBit(ends);
      at.column = 1 + static_cast<int32_t>(bitCount(chars >> (last + 1)));
    }
    at.lastCR = (crs >> 15) != 0;
  }
  countPortable<Lfs>(p + k, n - k, at, lineFeeds);
}
#endif

template <bool Lfs = false>
inline void count(const unsigned char* p, size_t n, Place& at, uint64_t* lineFeeds = nullptr) {
#if defined(XMLSCAN_SSE2) && !defined(XERRT_XMLSCAN_PORTABLE)
  countSse2<Lfs>(p, n, at, lineFeeds);
#else
  countPortable<Lfs>(p, n, at, lineFeeds);
#endif
}

// Copies n bytes, n at most 16, from src to dst, where 16 bytes may be
// read at src and written at dst.
inline void copyShort(void* dst, const void* src, size_t n) {
#if defined(XMLSCAN_SSE2) && !defined(XERRT_XMLSCAN_PORTABLE)
  (void)n;
  _mm_storeu_si128(static_cast<__m128i*>(dst), _mm_loadu_si128(static_cast<const __m128i*>(src)));
#else
  memcpy(dst, src, n);
#endif
}

// Whether the n bytes at a and b are the same, n at most 16, where 16
// bytes may be read at each.
inline bool sameShort(const void* a, const void* b, size_t n) {
#if defined(XMLSCAN_SSE2) && !defined(XERRT_XMLSCAN_PORTABLE)
  const __m128i x = _mm_loadu_si128(static_cast<const __m128i*>(a));
  const __m128i y = _mm_loadu_si128(static_cast<const __m128i*>(b));
  const uint32_t same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
  const uint32_t want = (1u << n) - 1;
  return (same & want) == want;
#else
  return memcmp(a, b, n) == 0;
#endif
}

// The length of the run of white space (space, TAB, LF, CR) at p, up to n.
inline size_t spaceRunPortable(const unsigned char* p, size_t n) {
  size_t k = 0;
  while (k < n && (p[k] == ' ' || p[k] == '\n' || p[k] == '\t' || p[k] == '\r')) ++k;
  return k;
}

#ifdef XMLSCAN_SSE2
inline size_t spaceRunSse2(const unsigned char* p, size_t n) {
  const __m128i sp = _mm_set1_epi8(' '), lf = _mm_set1_epi8('\n'), tab = _mm_set1_epi8('\t'),
                cr = _mm_set1_epi8('\r');
  size_t k = 0;
  for (; k + 16 <= n; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i white = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, sp), _mm_cmpeq_epi8(v, lf)),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, cr)));
    const uint32_t other = ~static_cast<uint32_t>(_mm_movemask_epi8(white)) & 0xFFFFu;
    if (other != 0) return k + lowBit(other);
  }
  return k + spaceRunPortable(p + k, n - k);
}
#endif

inline size_t spaceRun(const unsigned char* p, size_t n) {
#if defined(XMLSCAN_SSE2) && !defined(XERRT_XMLSCAN_PORTABLE)
  return spaceRunSse2(p, n);
#else
  return spaceRunPortable(p, n);
#endif
}

// Decodes the UTF-8 sequence at p, of which n bytes are at hand: its
// length (1 to 4) with the code point in *cp; 0 when the n bytes are a
// valid start of a longer sequence; -1 when it is ill-formed (overlong,
// a surrogate, beyond U+10FFFF, a stray or missing continuation byte).
inline int decodeUtf8(const unsigned char* p, size_t n, uint32_t* cp) {
  const unsigned char b0 = p[0];
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  }
  int len;
  uint32_t c;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (b0 < 0xC2) return -1;
  if (b0 < 0xE0) {
    len = 2;
    c = b0 & 0x1Fu;
  } else if (b0 < 0xF0) {
    len = 3;
    c = b0 & 0x0Fu;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 < 0xF5) {
    len = 4;
    c = b0 & 0x07u;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i < len; ++i) {
    if (static_cast<size_t>(i) >= n) return 0;
    const unsigned char b = p[i];
    if (i == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) return -1;
    c = (c << 6) | (b & 0x3Fu);
  }
  *cp = c;
  return len;
}

}  // namespace scan
}  // namespace xerrt_reader

#endif  // XMLSCAN_HPP
