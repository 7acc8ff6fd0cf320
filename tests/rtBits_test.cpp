// Bit access and the tokenizer of the base layer.
#include <cstring>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

TEST(RtBits, TestAndSetFollowTheBitNumbering) {
  // Every bit of three octets, set alone: it lands in octet n / 8 under mask
  // 0x80 >> n % 8, and no other bit reads as set.
  for (uint32_t n = 0; n < 24; ++n) {
    SCOPED_TRACE(n);
    unsigned char b[4] = {0, 0, 0, 0x5A};  // the fourth octet lies beyond the bits
    EXPECT_EQ(0, rtSetBit(b, 24, n));
    EXPECT_EQ(1, rtSetBit(b, 24, n)) << "a second set reports the bit as set before";
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(i == n / 8 ? 0x80 >> n % 8 : 0, b[i]) << i;
    EXPECT_EQ(0x5A, b[3]);
    for (uint32_t m = 0; m < 24; ++m) EXPECT_EQ(m == n, rtTestBit(b, 24, m) != 0) << m;
  }
}

TEST(RtBits, BitsAtOrBeyondTheCountAreNotTouched) {
  const struct {
    uint32_t numbits, bit;
  } cases[] = {{0, 0}, {5, 5}, {5, 7}, {16, 16}, {16, 0xFFFFFFFF}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.numbits) + " bits, bit " + std::to_string(k.bit));
    unsigned char b[3] = {0xFF, 0xFF, 0xFF};  // all set, so a test must not see them
    EXPECT_EQ(0, rtTestBit(b, k.numbits, k.bit));
    unsigned char z[3] = {0, 0, 0};
    EXPECT_EQ(ERR_STRING_OVERFLOW, rtSetBit(z, k.numbits, k.bit));
    EXPECT_EQ(0, z[0] | z[1] | z[2]);
  }
}

// Tokens a text gives, and the text left unconsumed after them.
struct TokResult {
  std::vector<std::string> tokens;
  std::string rest;
};

TokResult tokenize(std::string text, const char* delims, size_t ndelims) {
  TokResult r;
  OSRTTokCtxt t;
  for (const char* p = rtTokGetFirst(&t, &text[0], text.size(), delims, ndelims); p != nullptr;
       p = rtTokGetNext(&t))
    r.tokens.emplace_back(p);
  r.rest.assign(t.pos, static_cast<size_t>(t.end - t.pos));
  return r;
}

TEST(RtToken, OnlyDelimitedTokensAreTaken) {
  const std::string nul(1, '\0');
  const struct {
    std::string text;
    std::vector<std::string> tokens;
    std::string rest;
  } cases[] = {
      {"", {}, ""},
      {"   ", {}, ""},
      {"a", {}, "a"},
      {"a ", {"a"}, ""},
      {"  a  b", {"a"}, "b"},
      {"\ta\r\nbc\n", {"a", "bc"}, ""},
      {"alpha beta gam", {"alpha", "beta"}, "gam"},
      {"a b" + nul, {"a", "b"}, ""},           // a NUL delimiter ends the last one
      {"x\x0By ", {"x\x0By"}, ""},             // a vertical tab is not among the delimiters
      {"\xC3\xA9 z", {"\xC3\xA9"}, "z"},
  };
  const char delims[] = " \r\n\t";
  for (const auto& k : cases) {
    SCOPED_TRACE(hex(k.text));
    const TokResult r = tokenize(k.text, delims, sizeof delims);
    EXPECT_EQ(k.tokens, r.tokens);
    EXPECT_EQ(k.rest, r.rest);
  }
}

TEST(RtToken, TheDelimiterCountBoundsTheSet) {
  // Without its NUL the set does not end a token at a NUL, and only the
  // first delimCount delimiters count.
  const std::string text("a b\0", 4);
  EXPECT_EQ((std::vector<std::string>{"a"}), tokenize(text, " \t", 2).tokens);
  EXPECT_EQ(std::string("b\0", 2), tokenize(text, " \t", 2).rest);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), tokenize(text, " \t", 3).tokens);
  EXPECT_EQ("a\tb", tokenize("a\tb", " \t", 1).rest);
}

}  // namespace
