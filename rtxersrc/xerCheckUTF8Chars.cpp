#include "xerCheckChars.h"
#include "xerInternal.h"

namespace {

/* The code point of the sequence at p, advancing p past it: a byte that
   starts no well-formed sequence (a stray continuation byte, a lead byte
   without its continuation bytes) is taken alone as its byte value. */
inline uint32_t next(const unsigned char*& p) {
  const unsigned char b = *p;
  if (b < 0x80) {
    ++p;
    return b;
  }
  int more;
  uint32_t c;
  if (b >= 0xC2 && b <= 0xDF) {
    more = 1;
    c = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    more = 2;
    c = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    more = 3;
    c = b & 0x07u;
  } else {
    ++p;
    return b;
  }
  for (int i = 1; i <= more; ++i) {
    if ((p[i] & 0xC0) != 0x80) {  // the NUL stops here too
      ++p;
      return b;
    }
    c = (c << 6) | (p[i] & 0x3Fu);
  }
  p += more + 1;
  return c;
}

}  // namespace

int xerCheckUTF8Chars(const char* text, const uint32_t* ranges, uint32_t n, size_t* count) {
  size_t chars = 0;
  if (text != nullptr) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    if (n == 0) {
      /* Counting only: every byte but a continuation byte starts a character. */
      for (; *p != 0; ++p) chars += (*p & 0xC0) != 0x80;
    } else {
      while (*p != 0) {
        if (!xer::inRanges(next(p), ranges, n)) return 0;
        ++chars;
      }
    }
  }
  if (count != nullptr) *count = chars;
  return 1;
}
