// The constraint checks of the library that generated code calls: the
// alphabet scans and character counts, the range test of integer text, and
// the error path an encoder's refusal builds on its way out.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "testutil.h"

namespace {

struct CheckCtxt : ::testing::Test {
  ASN1CTXT c{};
  void SetUp() override { ASSERT_EQ(0, rtInitContext(&c, nullptr)); }
  void TearDown() override { rtFreeContext(&c); }
};

TEST(XerCheck, AsciiCharsScanTheTable) {
  unsigned char table[256] = {};
  for (int ch = 'a'; ch <= 'z'; ++ch) table[ch] = 1;
  table[0x80] = 1;  // a byte above 0x7F may be allowed as a byte
  const struct {
    const char* text;
    int ok;
    size_t count;
  } cases[] = {{"", 1, 0}, {"az", 1, 2}, {"a`", 0, 0}, {"{", 0, 0}, {"abC", 0, 0},
               {"a\x80", 1, 2}, {"a\x81", 0, 0}, {"a\xFF", 0, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    size_t n = 99;
    EXPECT_EQ(k.ok, xerCheckAsciiChars(k.text, table, &n));
    EXPECT_EQ(k.ok ? k.count : 99u, n);
    EXPECT_EQ(k.ok, xerCheckAsciiChars(k.text, table, nullptr));
  }
  // Every length, and a refused byte at every place (the scan goes in rounds).
  for (size_t len = 0; len < 10; ++len) {
    std::string t(len, 'q');
    size_t n = 99;
    EXPECT_EQ(1, xerCheckAsciiChars(t.c_str(), table, &n)) << len;
    EXPECT_EQ(len, n);
    for (size_t k = 0; k < len; ++k) {
      std::string bad = t;
      bad[k] = 'Q';
      EXPECT_EQ(0, xerCheckAsciiChars(bad.c_str(), table, nullptr)) << len << " " << k;
    }
  }
  size_t n = 99;
  EXPECT_EQ(1, xerCheckAsciiChars(nullptr, table, &n));
  EXPECT_EQ(0u, n);
}

// The byte classes of an alphabet for xerEncAlphabetStr: XER_CHAR_IN of
// each byte that allowed() takes, XER_CHAR_OUT of the others and the NUL.
template <typename Allowed>
std::vector<unsigned char> alphabet(Allowed allowed) {
  std::vector<unsigned char> t(256);
  for (int b = 0; b < 256; ++b)
    t[b] = static_cast<unsigned char>(b != 0 && allowed(b) ? XER_CHAR_IN(b) : XER_CHAR_OUT);
  return t;
}

// What an encoder writes of one element, by layout and sink: the status,
// the bytes, the error path and the outermost unit of the trace.
struct Written {
  int stat;
  std::string bytes, path, unit;
};

Written written(const std::function<int(ASN1CTXT*)>& enc, bool canonical, bool stream) {
  ASN1CTXT c{};
  RecordingStream rs;
  EXPECT_EQ(0, rtInitContext(&c, nullptr));
  if (stream) {
    EXPECT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, 0, OSRTSTRMF_OUTPUT));
    if (canonical) rtCtxtSetFlag(&c, FLAG_CANONICAL);
  } else {
    EXPECT_EQ(0, xerSetEncBufPtr(&c, nullptr, 0, canonical));
  }
  c.indentLevel = 1;
  c.writerState = WRITER_END_TAG;
  Written w{enc(&c), "", xerGetErrorPath(&c), outerUnit(c)};
  w.bytes = stream ? rs.all() : std::string(reinterpret_cast<const char*>(c.msgBuffer.data), c.msgBuffer.index);
  rtFreeContext(&c);
  return w;
}

// The string encoder with an alphabet writes what xerEncAscCharStr writes
// of a value the alphabet allows, escapes and all, and refuses any other
// value as xerCheckFailed does, writing nothing of it.
TEST(XerCheck, AlphabetStrChecksInTheEncodersScan) {
  const auto visible = alphabet([](int b) { return b >= 0x20 && b <= 0x7E; });
  const auto ia5 = alphabet([](int b) { return b < 0x80; });
  const auto lowerAndE9 = alphabet([](int b) { return (b >= 'a' && b <= 'z') || b == 0xC3 || b == 0xA9; });
  std::vector<std::pair<const std::vector<unsigned char>*, std::string>> allowed, refused;
  // Every byte alone and inside longer text, where the IA5 alphabet takes it.
  for (int b = 1; b < 0x80; ++b) {
    const std::string one(1, static_cast<char>(b));
    allowed.push_back({&ia5, one});
    allowed.push_back({&ia5, "abcdefgh" + one + "ijk"});
    (b >= 0x20 && b <= 0x7E ? allowed : refused).push_back({&visible, "Director" + one});
  }
  for (const char* v : {"", "a&b<c>d\re\tf\ng", "\r", "1234567\r", "\x1f%'=?;:9@>"})
    allowed.push_back({&ia5, v});
  allowed.push_back({&visible, std::string(300, 't')});
  allowed.push_back({&ia5, std::string(300, '&')});
  allowed.push_back({&lowerAndE9, "caf\xC3\xA9"});
  for (const char* v : {"\x80", "Dir\xC3\xA9", "\x7F", "Di\x01rector", "abc\xFF"})
    refused.push_back({&visible, v});
  refused.push_back({&visible, std::string(300, 't') + "\t"});
  refused.push_back({&lowerAndE9, "cafe\xC3\xA8"});
  for (bool canonical : {false, true})
    for (bool stream : {false, true}) {
      for (const auto& k : allowed) {
        SCOPED_TRACE(hex(k.second) + (canonical ? " canonical" : " basic") + (stream ? " stream" : ""));
        const char* v = k.second.c_str();
        const Written want = written([v](ASN1CTXT* c) { return xerEncAscCharStr(c, v, "v"); }, canonical, stream);
        ASSERT_EQ(0, want.stat);
        const Written got =
            written([&](ASN1CTXT* c) { return xerEncAlphabetStr(c, v, k.first->data(), "v"); }, canonical, stream);
        EXPECT_EQ(0, got.stat);
        EXPECT_EQ(hex(want.bytes), hex(got.bytes));
        const ASN1XERName rec = XER_NAME("v");
        EXPECT_EQ(hex(want.bytes),
                  hex(written([&](ASN1CTXT* c) { return xerEncAlphabetStrN(c, v, k.first->data(), &rec); },
                              canonical, stream)
                          .bytes));
      }
      for (const auto& k : refused) {
        SCOPED_TRACE(hex(k.second) + (canonical ? " canonical" : " basic") + (stream ? " stream" : ""));
        const char* v = k.second.c_str();
        const Written got =
            written([&](ASN1CTXT* c) { return xerEncAlphabetStr(c, v, k.first->data(), "leaf"); }, canonical, stream);
        EXPECT_EQ(ERR_CONSTRAINT, got.stat);
        EXPECT_EQ("", got.bytes);
        EXPECT_EQ("/leaf", got.path);
        EXPECT_EQ(unit("xerCheckFailed"), got.unit);
      }
    }
  // A UTF-8 sequence cut short is refused as the encoder without an
  // alphabet refuses it; a null value is an empty string.
  EXPECT_EQ(ERR_BAD_UTF8,
            written([&](ASN1CTXT* c) { return xerEncAlphabetStr(c, "caf\xC3", lowerAndE9.data(), "v"); }, false, false)
                .stat);
  EXPECT_EQ("\n   <v></v>",
            written([&](ASN1CTXT* c) { return xerEncAlphabetStr(c, nullptr, visible.data(), "v"); }, false, false)
                .bytes);
  // An alphabet whose NUL would not end the scan, or none, is refused.
  auto noEnd = visible;
  noEnd[0] = XER_CHAR_IN(32);
  for (const unsigned char* t : {static_cast<const unsigned char*>(noEnd.data()),
                                 static_cast<const unsigned char*>(nullptr)}) {
    const Written w = written([t](ASN1CTXT* c) { return xerEncAlphabetStr(c, "a", t, "v"); }, false, false);
    EXPECT_EQ(ERR_BAD_PARAM, w.stat);
    EXPECT_EQ("", w.bytes);
  }
  EXPECT_EQ(ERR_BAD_PARAM,
            written([&](ASN1CTXT* c) { return xerEncAlphabetStrN(c, "a", visible.data(), nullptr); }, false, false)
                .stat);
}

TEST(XerCheck, UTF8CharsCountCodePointsAndCheckRanges) {
  // a..z, U+00E9, U+4E00..U+4EFF, U+1F600: sorted and disjoint.
  const uint32_t ranges[] = {'a', 'z', 0xE9, 0xE9, 0x4E00, 0x4EFF, 0x1F600, 0x1F600};
  const struct {
    const char* text;
    size_t count;  // characters
    int ok;        // against ranges
  } cases[] = {
      {"", 0, 1},
      {"abc", 3, 1},
      {"`", 1, 0},
      {"{", 1, 0},
      {"caf\xC3\xA9", 4, 1},
      {"\xC3\xA8", 1, 0},           // U+00E8, beside U+00E9
      {"\xC3\xAA", 1, 0},           // U+00EA
      {"\xE4\xB8\x80\xE4\xBB\xBF", 2, 1},  // U+4E00, U+4EFF
      {"\xE4\xBC\x80", 1, 0},       // U+4F00
      {"\xE4\xB7\xBF", 1, 0},       // U+4DFF
      {"\xF0\x9F\x98\x80", 1, 1},   // U+1F600
      {"\xF0\x9F\x98\x81", 1, 0},   // U+1F601
      {"a\xC3", 2, 0},              // a lead byte without its continuation: U+00C3
      {"\x80" "a", 1, 0},           // a stray continuation byte
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    size_t n = 99;
    EXPECT_EQ(1, xerCheckUTF8Chars(k.text, nullptr, 0, &n));
    EXPECT_EQ(k.count, n);
    n = 99;
    EXPECT_EQ(k.ok, xerCheckUTF8Chars(k.text, ranges, 4, &n));
    if (k.ok) {
      EXPECT_EQ(k.count, n);
    }
  }
  // A lead byte read alone counts as its own character against ranges.
  const uint32_t withC3[] = {'a', 'a', 0xC3, 0xC3};
  size_t n = 0;
  EXPECT_EQ(1, xerCheckUTF8Chars("a\xC3", withC3, 2, &n));
  EXPECT_EQ(2u, n);
  EXPECT_EQ(1, xerCheckUTF8Chars(nullptr, ranges, 4, &n));
  EXPECT_EQ(0u, n);
}

TEST(XerCheck, WideCharsCheckEveryCharacter) {
  const uint32_t ranges[] = {'A', 'Z', 0x3000, 0x3000, 0x10000, 0x10FFFF};
  const struct {
    uint32_t ch;
    int ok;
  } cases[] = {{'@', 0}, {'A', 1}, {'Z', 1}, {'[', 0}, {0x2FFF, 0}, {0x3000, 1},
               {0x3001, 0}, {0xFFFF, 0}, {0x10000, 1}, {0x10FFFF, 1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.ch);
    uint32_t u[] = {'B', k.ch};
    const Asn132BitCharString s32{2, u};
    EXPECT_EQ(k.ok, xerCheckUnivChars(&s32, ranges, 3));
    if (k.ch <= 0xFFFF) {
      uint16_t b[] = {'B', static_cast<uint16_t>(k.ch)};
      const Asn116BitCharString s16{2, b};
      EXPECT_EQ(k.ok, xerCheckBMPChars(&s16, ranges, 3));
    }
  }
  const Asn116BitCharString none{3, nullptr};
  EXPECT_EQ(1, xerCheckBMPChars(&none, ranges, 3));
  EXPECT_EQ(1, xerCheckBMPChars(nullptr, ranges, 3));
  uint32_t any[] = {0x10FFFF};
  const Asn132BitCharString one{1, any};
  EXPECT_EQ(1, xerCheckUnivChars(&one, nullptr, 0));
}

TEST_F(CheckCtxt, BigIntWithinRanges) {
  // -5..5 and 100..MAX.
  const char* const bounds[] = {"-5", "5", "100", nullptr};
  const char* const below[] = {nullptr, "-18446744073709551616"};
  const struct {
    const char* text;
    int ok;
  } cases[] = {
      {"-6", 0}, {"-5", 1}, {"5", 1}, {"6", 0}, {"99", 0}, {"100", 1},
      {"123456789012345678901234567890", 1}, {"-123456789012345678901234567890", 0},
      {"-0", 1}, {"  005", 1}, {" 007", 0}, {"0005", 1}, {"0006", 0},
      {"0x64", 1}, {"0x63", 0}, {"0b101", 1}, {"0o7", 0},
      // No integer: left to the codec, which refuses it.
      {"abc", 1}, {"-", 1}, {"", 1}, {"5x", 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(k.ok, xerCheckBigInt(&c, k.text, bounds, 2));
  }
  EXPECT_EQ(1, xerCheckBigInt(&c, nullptr, bounds, 2));
  EXPECT_EQ(1, xerCheckBigInt(&c, "-18446744073709551617", below, 1));
  EXPECT_EQ(1, xerCheckBigInt(&c, "-18446744073709551616", below, 1));
  EXPECT_EQ(0, xerCheckBigInt(&c, "-18446744073709551615", below, 1));
  EXPECT_EQ(0, xerCheckBigInt(&c, "1", bounds, 0));
}

TEST_F(CheckCtxt, FailedSetsThePathAndRecords) {
  xerSetDecodeError(&c, "/old/path", 3, 4);
  EXPECT_EQ(ERR_CONSTRAINT, xerCheckFailed(&c, "leaf"));
  EXPECT_STREQ("/leaf", xerGetErrorPath(&c));
  int32_t line = 9, column = 9;
  EXPECT_EQ(0, xerGetErrorPosition(&c, &line, &column));
  EXPECT_EQ(ERR_CONSTRAINT, c.errorInfo.status);
  EXPECT_EQ(1, c.errorInfo.stkx);
  EXPECT_EQ(ERR_CONSTRAINT, xerCheckFailed(&c, ""));
  EXPECT_STREQ("", xerGetErrorPath(&c));
  EXPECT_EQ(ERR_CONSTRAINT, xerCheckFailed(&c, nullptr));
  EXPECT_STREQ("", xerGetErrorPath(&c));
  EXPECT_STREQ("ERR_CONSTRAINT", rtErrStatusName(ERR_CONSTRAINT));
}

TEST_F(CheckCtxt, PathGrowsOutwards) {
  const struct {
    const char* path;  // before
    const char* name;
    uint64_t item;
    const char* want;
  } cases[] = {
      {"/leaf", "Rec", 0, "/Rec/leaf"},
      {"/Item/f", nullptr, 3, "/Item[3]/f"},
      {"/Item/f", nullptr, 1, "/Item[1]/f"},    // an upper-case name: always numbered
      {"/item/f", nullptr, 1, "/item/f"},       // else from 2, as decode paths
      {"/item", "L", 2, "/L/item[2]"},
      {"/INTEGER", "Ints", 12345678901ULL, "/Ints/INTEGER[12345678901]"},
      {"", "Doc", 0, "/Doc"},
      {"", "Doc", 4, "/Doc"},                   // no element to number
      {"/a", "", 0, "/a"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.path) + " " + (k.name ? k.name : "null"));
    xerSetDecodeError(&c, k.path, 0, 0);
    EXPECT_EQ(ERR_CONSTRAINT, xerCheckPath(&c, ERR_CONSTRAINT, k.name, k.item));
    EXPECT_STREQ(k.want, xerGetErrorPath(&c));
  }
  // Other failures leave the path alone.
  xerSetDecodeError(&c, "/kept", 0, 0);
  EXPECT_EQ(ERR_BAD_VALUE, xerCheckPath(&c, ERR_BAD_VALUE, "Rec", 2));
  EXPECT_EQ(0, xerCheckPath(&c, 0, "Rec", 2));
  EXPECT_STREQ("/kept", xerGetErrorPath(&c));
  // Too long: the outer elements kept, the end cut to "...".
  std::string leaf(300, 'x');
  EXPECT_EQ(ERR_CONSTRAINT, xerCheckFailed(&c, leaf.c_str()));
  EXPECT_EQ(ERR_CONSTRAINT, xerCheckPath(&c, ERR_CONSTRAINT, "Outer", 0));
  const std::string p = xerGetErrorPath(&c);
  EXPECT_EQ(ASN_K_MAXERRPATH - 1u, p.size());
  EXPECT_EQ("/Outer/xxx", p.substr(0, 10));
  EXPECT_EQ("...", p.substr(p.size() - 3));
}

}  // namespace
