#ifndef XMLCHARS_HPP
#define XMLCHARS_HPP

// The character classes of XML 1.0 (fifth edition) that the builtin reader
// checks: Char, NameStartChar and NameChar, by code point, with tables for
// the ASCII range. Internal.

#include <stdint.h>

namespace xerrt_reader {

// Whether the code point is a Char. The decoder never yields surrogates.
inline bool isXmlChar(uint32_t c) {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  if (c < 0xD800) return true;
  if (c < 0xE000) return false;
  if (c < 0x10000) return c != 0xFFFE && c != 0xFFFF;
  return c <= 0x10FFFF;
}

// Bits of the byte table: a name may start with the byte, a name may hold
// it (ASCII bytes only: the others are no name of their own).
enum : uint8_t { kAsciiNameStart = 1, kAsciiName = 2 };

struct AsciiNameTable {
  uint8_t bits[256];
};

constexpr AsciiNameTable makeAsciiNameTable() {
  AsciiNameTable t{};
  for (int c = 'a'; c <= 'z'; ++c) t.bits[c] = kAsciiNameStart | kAsciiName;
  for (int c = 'A'; c <= 'Z'; ++c) t.bits[c] = kAsciiNameStart | kAsciiName;
  for (int c = '0'; c <= '9'; ++c) t.bits[c] = kAsciiName;
  t.bits[static_cast<int>(':')] = kAsciiNameStart | kAsciiName;
  t.bits[static_cast<int>('_')] = kAsciiNameStart | kAsciiName;
  t.bits[static_cast<int>('-')] = kAsciiName;
  t.bits[static_cast<int>('.')] = kAsciiName;
  return t;
}

inline constexpr AsciiNameTable kAsciiNames = makeAsciiNameTable();

inline bool isNameStartChar(uint32_t c) {
  if (c < 0x80) return (kAsciiNames.bits[c] & kAsciiNameStart) != 0;
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

inline bool isNameChar(uint32_t c) {
  if (c < 0x80) return (kAsciiNames.bits[c] & kAsciiName) != 0;
  return isNameStartChar(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

inline bool isXmlSpace(unsigned char b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }

}  // namespace xerrt_reader

#endif  // XMLCHARS_HPP
