// The character-class table and the tests built on it.
#include <cstdio>

#include "testutil.h"

namespace {

bool in(int c, int lo, int hi) { return c >= lo && c <= hi; }

// The class rules, written out as ranges of code values.
unsigned char expectedClasses(int c) {
  const bool upper = in(c, 0x41, 0x5A), lower = in(c, 0x61, 0x7A), digit = in(c, 0x30, 0x39);
  unsigned char m = 0;
  if (upper) m |= CC_UPPER;
  if (lower) m |= CC_LOWER;
  if (digit) m |= CC_DIGIT;
  if (in(c, 0x09, 0x0D) || c == 0x20) m |= CC_SPACE;
  if (in(c, 0x21, 0x7E) && !upper && !lower && !digit) m |= CC_PUNCT;
  if (in(c, 0x00, 0x1F) || c == 0x7F) m |= CC_CONTROL;
  if (in(c, 0x41, 0x46) || in(c, 0x61, 0x66)) m |= CC_HEX;
  if (c == 0x20) m |= CC_BLANK;
  return m;
}

std::string byteName(int c) {
  char s[8];
  std::snprintf(s, sizeof s, "0x%02X", c);
  return s;
}

TEST(CharClass, EveryByteHasTheClassesOfItsRules) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(byteName(c));
    EXPECT_EQ(expectedClasses(c), charClassTable[c]);
  }
}

// The three tests the decoders use, over every byte, including a plain char
// argument above 0x7F (negative where char is signed).
TEST(CharClass, DecoderTestsAcceptExactlyTheirBytes) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(byteName(c));
    const char ch = static_cast<char>(c);
    EXPECT_EQ(in(c, 0x09, 0x0D) || c == ' ', OS_ISSPACE(ch));
    EXPECT_EQ(in(c, '0', '9'), OS_ISDIGIT(ch));
    EXPECT_EQ(in(c, '0', '9') || in(c, 'A', 'F') || in(c, 'a', 'f'), OS_ISXDIGIT(ch));
  }
}

TEST(CharClass, PinnedEntries) {
  const struct { int byte; unsigned char mask; } cases[] = {
      {0x09, 0x28}, {0x0B, 0x28}, {0x0C, 0x28}, {0x0D, 0x28}, {0x0E, 0x20}, {0x20, 0x88},
      {0x7F, 0x20}, {'0', 0x04},  {'@', 0x10},  {'A', 0x41},  {'F', 0x41},  {'G', 0x01},
      {'`', 0x10},  {'a', 0x42},  {'f', 0x42},  {'g', 0x02},  {'~', 0x10},  {0x85, 0x00},
      {0xA0, 0x00}, {0xFF, 0x00}};
  for (const auto& k : cases) {
    SCOPED_TRACE(byteName(k.byte));
    EXPECT_EQ(k.mask, charClassTable[k.byte]);
  }
}

}  // namespace
