// Character data and the character-string codecs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "testutil.h"
#include "xerCharText.h"

namespace {

// The X.680 names of the control characters that XML cannot carry.
const char* const kControlName[32] = {
    "nul", "soh", "stx", "etx", "eot", "enq", "ack", "bel", "bs",  nullptr, nullptr,
    "vt",  "ff",  nullptr, "so", "si", "dle", "dc1", "dc2", "dc3", "dc4", "nak",
    "syn", "etb", "can", "em", "sub", "esc", "is4", "is3", "is2", "is1"};

// What one byte of character data is written as.
std::string pieceOf(unsigned char b, bool canonical) {
  if (b == '&') return "&amp;";
  if (b == '<') return "&lt;";
  if (b == '>') return "&gt;";
  // In canonical mode a carriage return falls through to the last line and stays raw, because its
  // entry in kControlName is null.
  if (b == '\r' && !canonical) return "&#13;";
  // The range check has to come first, since the table has 32 entries. Tab and line feed have null
  // entries and so are written as they are.
  if (b < 0x20 && kControlName[b] != nullptr) return std::string("<") + kControlName[b] + "/>";
  return std::string(1, static_cast<char>(b));
}

// Reading the characters as unsigned char matters: a byte from 0x80 up would otherwise be negative
// where char is signed, pass the test for values below 0x20 and index before the table.
std::string escaped(const std::string& text, bool canonical) {
  std::string r;
  for (unsigned char b : text) r += pieceOf(b, canonical);
  return r;
}

// n plain bytes that differ from their neighbours, so a repeated or skipped
// byte shows.
std::string plain(size_t n) {
  // The pattern repeats after 62 characters, the size without the terminator. That differs from
  // the 80-byte stage, so a chunk written twice or dropped does not line up with its neighbour.
  static const char kAlnum[] = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string r;
  for (size_t i = 0; i < n; ++i) r += kAlnum[i % (sizeof kAlnum - 1)];
  return r;
}

// The UTF-8 form of a Unicode scalar value, from the base layer's encoder.
std::string utf8(uint32_t ch) {
  // Four bytes hold the longest form. A value the encoder refuses gives an empty string, which
  // shows up as a mismatch in the comparing test.
  unsigned char b[4];
  const int n = rtUTF8EncodeChar(ch, b, sizeof b);
  return n > 0 ? std::string(reinterpret_cast<char*>(b), static_cast<size_t>(n)) : std::string();
}

// Adds one helper to Ctxt that sets the mode, encodes an 8-bit string and returns the output. The
// encoder's status goes out through stat, so a test can check text and status separately.
struct CharStr : Ctxt {
  std::string encAsc(const char* value, const char* name, bool canonical, int* stat) {
    rtCtxtClearFlag(&c, FLAG_CANONICAL);  // a false argument would keep it
    // The marker text matches no expected output, and stat keeps the caller's -1, so a failed
    // setup cannot pass as an empty result.
    if (encInit(canonical) != 0) return "<encInit failed>";
    *stat = xerEncAscCharStr(&c, value, name);
    return out();
  }
};

// An empty name means no tags. With a name, an empty or null value becomes "<s/>" in canonical
// mode and "<s></s>" otherwise. The input is taken as plain text, so an "&amp;" already in it is
// escaped again to "&amp;amp;".
TEST_F(CharStr, AscCharStrWritesEscapedText) {
  const struct {
    const char* value;
    const char* name;
    bool canonical;
    std::string expect;
    uint8_t state;
  } cases[] = {
      {"a<b&", "", false, "a&lt;b&amp;", WRITER_CONTENT},
      {">", "", false, "&gt;", WRITER_CONTENT},
      {"&amp;", "", false, "&amp;amp;", WRITER_CONTENT},
      {"say \"it's\"", "", false, "say \"it's\"", WRITER_CONTENT},
      {"\\", "", false, "\\", WRITER_CONTENT},
      {"a\tb\nc", "", false, "a\tb\nc", WRITER_CONTENT},
      {"a\tb\nc", "", true, "a\tb\nc", WRITER_CONTENT},
      {"x\ry", "", false, "x&#13;y", WRITER_CONTENT},
      {"x\ry", "", true, "x\ry", WRITER_CONTENT},
      {"\x01", "", false, "<soh/>", WRITER_CONTENT},
      {"\x01", "", true, "<soh/>", WRITER_CONTENT},
      {"\x08\x0B\x0C", "", false, "<bs/><vt/><ff/>", WRITER_CONTENT},
      {"\x1B[0m\x1F", "", false, "<esc/>[0m<is1/>", WRITER_CONTENT},
      {"\x7F", "", false, "\x7F", WRITER_CONTENT},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "", false, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       WRITER_CONTENT},
      {"\xEF\xBF\xBD\xEF\xB7\x90\xC2\x85", "", false, "\xEF\xBF\xBD\xEF\xB7\x90\xC2\x85",
       WRITER_CONTENT},  // U+FFFD, the noncharacter U+FDD0 and NEL are XML characters
      {"", "", false, "", WRITER_CONTENT},
      {"", "", true, "", WRITER_CONTENT},
      {"a<b", "s", false, "\n<s>a&lt;b</s>", WRITER_END_TAG},
      {"x\ry", "s", true, "<s>x\ry</s>", WRITER_END_TAG},
      {"", "s", false, "\n<s></s>", WRITER_END_TAG},
      {"", "s", true, "<s/>", WRITER_END_TAG},
      {nullptr, "s", true, "<s/>", WRITER_END_TAG},
      {nullptr, "s", false, "\n<s></s>", WRITER_END_TAG},
  };
  for (const auto& k : cases) {
    // A null value needs its own label, since a std::string must not be built from a null pointer.
    SCOPED_TRACE((k.value != nullptr ? hex(k.value) : "(null)") +
                 (k.canonical ? " canonical, name " : " basic, name ") + k.name);
    int stat = -1;
    const std::string got = encAsc(k.value, k.name, k.canonical, &stat);
    EXPECT_EQ(0, stat);
    // Comparing in hex keeps control characters and broken UTF-8 readable when a row fails.
    EXPECT_EQ(hex(k.expect), hex(got));
    EXPECT_EQ(k.state, c.writerState);
  }
}

// Every byte, alone between two plain letters, in both modes. A byte from
// 0x80 up is no UTF-8 on its own: nothing is written.
TEST_F(CharStr, EveryByteIsWrittenAsItsPiece) {
  for (bool canonical : {false, true}) {
    // Starts at 1 because a zero byte would end the C string.
    for (int b = 1; b < 256; ++b) {
      char name[32];
      std::snprintf(name, sizeof name, "byte 0x%02X%s", b, canonical ? " canonical" : "");
      SCOPED_TRACE(name);
      const std::string piece = pieceOf(static_cast<unsigned char>(b), canonical);
      const char value[4] = {'a', static_cast<char>(b), 'z', '\0'};
      int stat = -1;
      const std::string got = encAsc(value, "", canonical, &stat);
      // Even a lead byte such as 0xC3 fails here, because the 'z' after it is no continuation
      // byte. The 'a' before it must not appear either: the check covers the whole text before
      // output begins.
      if (b >= 0x80) {
        EXPECT_EQ(ERR_BAD_UTF8, stat);
        EXPECT_EQ("", got);
        continue;
      }
      EXPECT_EQ(hex("a" + piece + "z"), hex(got));
      EXPECT_EQ(0, stat);
      // What the writer names, the reader maps back.
      if (piece.size() > 3 && piece[0] == '<') {
        // "<soh/>" has 6 characters, so 3 are taken from position 1 and "soh" must map back to 1.
        // An escaped '<' does not get here, as its piece starts with '&'.
        EXPECT_EQ(b, xerGetEscapeChar(piece.substr(1, piece.size() - 3).c_str()));
      }
    }
  }
}

// Names are matched whole and with case. "ht", "lf" and "cr" map too, although the writer does not
// use them. The result for an unknown name is -1, because 0 is the valid answer for "nul".
TEST_F(CharStr, GetEscapeCharMapsNamesOnly) {
  const struct {
    const char* name;
    int ch;
  } cases[] = {
      {"nul", 0},  {"soh", 1},  {"bel", 7},  {"bs", 8},    {"ht", 9},    {"lf", 10},  {"vt", 11},
      {"ff", 12},  {"cr", 13},  {"so", 14},  {"si", 15},   {"dle", 16},  {"dc4", 20}, {"em", 25},
      {"esc", 27}, {"is4", 28}, {"is1", 31}, {nullptr, -1}, {"", -1},    {"s", -1},   {"is", -1},
      {"is5", -1}, {"del", -1}, {"sp", -1},  {"SOH", -1},  {"soh ", -1}, {"sohx", -1}, {"amp", -1},
      {"nu", -1},  {"soh/", -1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name ? k.name : "(null)");
    EXPECT_EQ(k.ch, xerGetEscapeChar(k.name));
  }
}

// A null name is an error for these two encoders, unlike xerEncBMPStr and xerEncUnivStr, which
// then use their type name as the tag. An empty name is the way to ask for no tags.
TEST_F(CharStr, NullNameIsRefusedAndWritesNothing) {
  ASSERT_EQ(0, encInit());
  const uint16_t wide[] = {'a', 0};
  EXPECT_EQ(ERR_BAD_PARAM, xerEncAscCharStr(&c, "a<b", nullptr));
  EXPECT_EQ(ERR_BAD_PARAM, xerEncUniCharStr(&c, wide, nullptr));
  EXPECT_EQ("", out());
  EXPECT_EQ(WRITER_INITIAL, c.writerState);
  EXPECT_EQ(ERR_BAD_PARAM, c.errorInfo.status);
  // The errors are not reset between the two calls, so the trace holds both, in call order.
  EXPECT_EQ((std::vector<std::string>{unit("xerEncAscCharStr"), unit("xerEncUniCharStr")}),
            trace(c));
}

// The third row takes the units on both sides of the length changes: 0x7F needs one byte, 0x80 and
// 0x7FF two, 0x800 three. 0xD7FF and 0xE000 enclose the surrogates. The string is counted, so a
// zero unit is written as "<nul/>" and does not end it.
TEST_F(CharStr, BMPStrWritesEachUnitAsUTF8) {
  const struct {
    std::vector<uint16_t> chars;
    const char* name;
    std::string expect;
    // Rows that leave this out are basic. The canonical rows must stay at the end of the table,
    // because the loop does not clear the flag and encInit(false) would keep it.
    bool canonical = false;
  } cases[] = {
      {{0x00E9}, "", "\xC3\xA9"},
      {{0x20AC}, "", "\xE2\x82\xAC"},
      {{0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF, 0xE000, 0xFFFD}, "",
       "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD"},
      {{'a', '<', 0x01, 0x0D, '&'}, "", "a&lt;<soh/>&#13;&amp;"},
      {{0x0000}, "", "<nul/>"},
      {{0x00E9}, "s", "\n<s>\xC3\xA9</s>"},
      {{'A'}, nullptr, "\n<BMPString>A</BMPString>"},
      {{}, nullptr, "\n<BMPString></BMPString>"},
      {{}, nullptr, "<BMPString/>", true},
      {{}, "", "", true},
      {{'a'}, "s", "<s>a</s>", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "row " << (&k - cases));
    ASSERT_EQ(0, encInit(k.canonical));
    // The string structure takes a pointer to non-const data, so the row is copied rather than
    // cast.
    std::vector<uint16_t> chars = k.chars;
    Asn116BitCharString v{static_cast<uint32_t>(chars.size()), chars.data()};
    EXPECT_EQ(0, xerEncBMPStr(&c, &v, k.name));
    EXPECT_EQ(hex(k.expect), hex(out()));
  }
}

// Characters from 0x10000 up take four bytes, up to the last one, 0x10FFFF. Noncharacters such as
// 0xFDD0 and 0x1FFFE are carried; of that kind only 0xFFFE and 0xFFFF are refused, as the refusal
// tests show.
TEST_F(CharStr, UnivStrWritesEachCharacterAsUTF8) {
  const struct {
    std::vector<uint32_t> chars;
    const char* name;
    std::string expect;
    // As in the 16-bit table, canonical rows come last, since the flag is not cleared between
    // rows.
    bool canonical = false;
  } cases[] = {
      {{0x1F600}, "", "\xF0\x9F\x98\x80"},
      {{0x10000}, "", "\xF0\x90\x80\x80"},
      {{0x10FFFF}, "", "\xF4\x8F\xBF\xBF"},
      {{0xFFFD, 0xFDD0, 0x1FFFE}, "", "\xEF\xBF\xBD\xEF\xB7\x90\xF0\x9F\xBF\xBE"},
      {{'>', 0x1F, 0x7F}, "", "&gt;<is1/>\x7F"},
      {{0x1F600}, "u", "\n<u>\xF0\x9F\x98\x80</u>"},
      {{}, nullptr, "\n<UniversalString></UniversalString>"},
      {{}, nullptr, "<UniversalString/>", true},
      {{}, "u", "<u/>", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "row " << (&k - cases));
    ASSERT_EQ(0, encInit(k.canonical));
    std::vector<uint32_t> chars = k.chars;
    Asn132BitCharString v{static_cast<uint32_t>(chars.size()), chars.data()};
    EXPECT_EQ(0, xerEncUnivStr(&c, &v, k.name));
    EXPECT_EQ(hex(k.expect), hex(out()));
  }
}

// Every character XML carries that is written raw: the output is its UTF-8 form, and
// the decoders give the values back.
TEST_F(CharStr, EveryScalarValueRoundTrips) {
  std::vector<uint32_t> chars;
  std::string expect;
  // Control characters are left out at the start, and the loop skips the three escaped characters,
  // the 2048 surrogates and the two values XML does not allow. That leaves 1,112,027 characters in
  // one string.
  for (uint32_t ch = 0x20; ch <= 0x10FFFF; ++ch) {
    if (ch == '&' || ch == '<' || ch == '>' || (ch >= 0xD800 && ch <= 0xDFFF) || ch == 0xFFFE ||
        ch == 0xFFFF)
      continue;
    chars.push_back(ch);
    expect += utf8(ch);
  }
  ASSERT_EQ(0, encInit());
  Asn132BitCharString v{static_cast<uint32_t>(chars.size()), chars.data()};
  ASSERT_EQ(0, xerEncUnivStr(&c, &v, ""));
  // A plain truth check, so that a mismatch does not print several megabytes of text.
  ASSERT_TRUE(out() == expect) << "UniversalString output differs from the UTF-8 forms";

  ASSERT_EQ(0, setText(expect));
  Asn132BitCharString back{};
  ASSERT_EQ(0, xerDecUnivStr(&c, &back));
  // The count is asserted before the comparison, which reads that many elements from back.data.
  ASSERT_EQ(chars.size(), back.charCount);
  EXPECT_TRUE(std::equal(chars.begin(), chars.end(), back.data));

  // The values up to 0xFFFF, through the 16-bit encoders and decoder.
  std::vector<uint16_t> bmp;
  // The same characters up to 0xFFFF are collected again, so the cast to 16 bits loses nothing.
  // The text has to match for xerEncBMPStr and for xerEncUniCharData, which takes a bare pointer
  // and count.
  std::string bmpText;
  for (uint32_t ch : chars)
    if (ch <= 0xFFFF) {
      bmp.push_back(static_cast<uint16_t>(ch));
      bmpText += utf8(ch);
    }
  ASSERT_EQ(0, encInit());
  Asn116BitCharString w{static_cast<uint32_t>(bmp.size()), bmp.data()};
  ASSERT_EQ(0, xerEncBMPStr(&c, &w, ""));
  ASSERT_TRUE(out() == bmpText) << "BMPString output differs from the UTF-8 forms";
  ASSERT_EQ(0, encInit());
  ASSERT_EQ(0, xerEncUniCharData(&c, bmp.data(), static_cast<uint32_t>(bmp.size())));
  ASSERT_TRUE(out() == bmpText) << "16-bit character data differs from the UTF-8 forms";
  ASSERT_EQ(0, setText(bmpText));
  Asn116BitCharString wback{};
  ASSERT_EQ(0, xerDecBMPStr(&c, &wback));
  ASSERT_EQ(bmp.size(), wback.charCount);
  EXPECT_TRUE(std::equal(bmp.begin(), bmp.end(), wback.data));
}

// This encoder has no count: {'a', 0, 'b'} gives just "a", where the counted encoders would write
// "<nul/>" and go on.
TEST_F(CharStr, UniCharStrEndsAtTheFirstZero) {
  const struct {
    std::vector<uint16_t> chars;  // a zero is appended
    const char* name;
    std::string expect;
    bool canonical = false;
  } cases[] = {
      {{'a', '<', 0xE9}, "s", "\n<s>a&lt;\xC3\xA9</s>"},
      {{'a', 0, 'b'}, "", "a"},
      {{0x20AC, '\r'}, "", "\xE2\x82\xAC&#13;"},
      {{}, "s", "\n<s></s>"},
      {{}, "s", "<s/>", true},
      {{'a'}, "s", "<s>a</s>", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "row " << (&k - cases));
    ASSERT_EQ(0, encInit(k.canonical));
    std::vector<uint16_t> chars = k.chars;
    // Besides ending the string, the zero makes the vector non-empty, so the rows without
    // characters still pass a valid pointer.
    chars.push_back(0);
    EXPECT_EQ(0, xerEncUniCharStr(&c, chars.data(), k.name));
    EXPECT_EQ(hex(k.expect), hex(out()));
  }
}

// The count alone decides the length. A zero inside it is written as "<nul/>", units after it are
// ignored, and a count of 0 succeeds without output.
TEST_F(CharStr, UniCharDataWritesCountUnitsIncludingZeros) {
  const struct {
    std::vector<uint16_t> chars;
    uint32_t count;
    std::string expect;
  } cases[] = {
      {{'a', 0, 'b'}, 3, "a<nul/>b"},
      {{'a', 'b', 'c'}, 2, "ab"},
      {{0x0A, 0x09, 0x0B}, 3, "\n\t<vt/>"},
      {{0x00E9}, 0, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "row " << (&k - cases));
    ASSERT_EQ(0, encInit());
    EXPECT_EQ(0, xerEncUniCharData(&c, k.chars.data(), k.count));
    EXPECT_EQ(hex(k.expect), hex(out()));
  }
}

// Text that XML cannot carry fails the encoder before its start tag:
// nothing is written, the writer state is kept, and the failure is recorded
// under the encoder. Long values take the path that writes in pieces.
TEST(CharStrRefused, CharactersXmlCannotCarryWriteNothing) {
  // The bad byte is the last of 301, so the whole text must be checked before the start tag goes
  // out; an encoder checking as it writes would already have produced output.
  static const std::string longBad = plain(300) + "\xC3";
  static std::vector<uint16_t> longBmp(100, 0x20AC);
  // A lone low surrogate after 100 good units. The zero added next serves xerEncUniCharStr; the
  // counted BMP row leaves it off by stopping one element early.
  longBmp.push_back(0xDFFF);
  longBmp.push_back(0);
  using Enc = std::function<int(ASN1CTXT*)>;
  // The lambda holds its own copy of the value, so the text lives as long as the row that uses it.
  // The other helpers below do the same.
  auto asc = [](std::string v) {
    return Enc([v](ASN1CTXT* c) { return xerEncAscCharStr(c, v.c_str(), "s"); });
  };
  auto bmp = [](std::vector<uint16_t> v) {
    return Enc([v](ASN1CTXT* c) {
      // Inside the lambda the captured vector is const, while the structure wants a non-const
      // pointer, hence the cast.
      Asn116BitCharString s{static_cast<uint32_t>(v.size()), const_cast<uint16_t*>(v.data())};
      return xerEncBMPStr(c, &s, "s");
    });
  };
  auto univ = [](std::vector<uint32_t> v) {
    return Enc([v](ASN1CTXT* c) {
      Asn132BitCharString s{static_cast<uint32_t>(v.size()), const_cast<uint32_t*>(v.data())};
      return xerEncUnivStr(c, &s, "s");
    });
  };
  auto uniStr = [](std::vector<uint16_t> v) {
    v.push_back(0);
    return Enc([v](ASN1CTXT* c) { return xerEncUniCharStr(c, v.data(), "s"); });
  };
  auto uniData = [](std::vector<uint16_t> v) {
    return Enc([v](ASN1CTXT* c) {
      return xerEncUniCharData(c, v.data(), static_cast<uint32_t>(v.size()));
    });
  };
  // Bad 8-bit text gives ERR_BAD_UTF8, even for the well-formed sequences of U+FFFE and U+FFFF.
  // The 16-bit and 32-bit encoders give ERR_BAD_CHAR_VALUE. A matched surrogate pair is refused as
  // well: units are taken one by one and not combined.
  const struct {
    const char* what;
    Enc enc;
    int stat;
    const char* unit;
  } cases[] = {
      {"8-bit Latin-1 byte", asc("Jos\xE9"), ERR_BAD_UTF8, "xerEncAscCharStr"},
      {"8-bit lone continuation", asc("\xFF\x80"), ERR_BAD_UTF8, "xerEncAscCharStr"},
      {"8-bit cut sequence", asc("a\xE2\x82"), ERR_BAD_UTF8, "xerEncAscCharStr"},
      {"8-bit overlong", asc("\xC0\xBC"), ERR_BAD_UTF8, "xerEncAscCharStr"},
      {"8-bit surrogate", asc("\xED\xA0\x80"), ERR_BAD_UTF8, "xerEncAscCharStr"},
      {"8-bit above U+10FFFF", asc("\xF4\x90\x80\x80"), ERR_BAD_UTF8, "xerEncAscCharStr"},
      {"8-bit U+FFFE", asc("a\xEF\xBF\xBE" "b"), ERR_BAD_UTF8, "xerEncAscCharStr"},
      {"8-bit U+FFFF", asc("\xEF\xBF\xBF"), ERR_BAD_UTF8, "xerEncAscCharStr"},
      {"8-bit long, cut at the end", asc(longBad), ERR_BAD_UTF8, "xerEncAscCharStr"},
      {"BMP U+FFFE", bmp({'a', 0xFFFE, 'b'}), ERR_BAD_CHAR_VALUE, "xerEncBMPStr"},
      {"BMP U+FFFF", bmp({0xFFFF}), ERR_BAD_CHAR_VALUE, "xerEncBMPStr"},
      {"BMP surrogate pair", bmp({0xD83D, 0xDE00}), ERR_BAD_CHAR_VALUE, "xerEncBMPStr"},
      {"BMP lone low surrogate", bmp({'x', 0xDC00}), ERR_BAD_CHAR_VALUE, "xerEncBMPStr"},
      {"BMP long, surrogate at the end",
       bmp(std::vector<uint16_t>(longBmp.begin(), longBmp.end() - 1)), ERR_BAD_CHAR_VALUE,
       "xerEncBMPStr"},
      {"univ surrogate", univ({0xD800}), ERR_BAD_CHAR_VALUE, "xerEncUnivStr"},
      {"univ U+FFFF", univ({0xFFFF}), ERR_BAD_CHAR_VALUE, "xerEncUnivStr"},
      {"univ 0x110000", univ({'a', 0x110000}), ERR_BAD_CHAR_VALUE, "xerEncUnivStr"},
      {"univ 0xFFFFFFFF", univ({0xFFFFFFFF}), ERR_BAD_CHAR_VALUE, "xerEncUnivStr"},
      {"univ 0x80000000", univ({0x80000000}), ERR_BAD_CHAR_VALUE, "xerEncUnivStr"},
      {"UniCharStr U+FFFE", uniStr({'a', 0xFFFE}), ERR_BAD_CHAR_VALUE, "xerEncUniCharStr"},
      {"UniCharStr surrogate pair", uniStr({0xD83D, 0xDE00}), ERR_BAD_CHAR_VALUE,
       "xerEncUniCharStr"},
      {"UniCharStr long", Enc([](ASN1CTXT* c) { return xerEncUniCharStr(c, longBmp.data(), "s"); }),
       ERR_BAD_CHAR_VALUE, "xerEncUniCharStr"},
      {"UniCharData surrogate", uniData({'a', 'b', 0xD800}), ERR_BAD_CHAR_VALUE,
       "xerEncUniCharData"},
      {"UniCharData U+FFFF", uniData({0xFFFF}), ERR_BAD_CHAR_VALUE, "xerEncUniCharData"},
  };
  for (const auto& k : cases) {
    for (bool canonical : {false, true}) {
      SCOPED_TRACE(std::string(k.what) + (canonical ? " canonical" : ""));
      // A fresh context per round, so the trace holds just this failure and no canonical flag is
      // carried over.
      ASN1CTXT c{};
      ASSERT_EQ(0, rtInitContext(&c, nullptr));
      ASSERT_EQ(0, xerSetEncBufPtr(&c, nullptr, 0, canonical));
      // Set by hand to a state that would put a line break and indentation before a start tag.
      // Both the empty buffer and the unchanged state then show that the encoder stopped before
      // its first step of output.
      c.writerState = WRITER_END_TAG;
      c.indentLevel = 1;
      EXPECT_EQ(k.stat, k.enc(&c));
      EXPECT_EQ(0u, c.msgBuffer.index) << "written: " << hex(std::string(
                                              reinterpret_cast<const char*>(c.msgBuffer.data), c.msgBuffer.index));
      EXPECT_EQ(WRITER_END_TAG, c.writerState);
      EXPECT_EQ(k.stat, c.errorInfo.status);
      // One entry only: the encoder finds the bad character itself, before calling a writer that
      // would record its own unit.
      EXPECT_EQ(std::vector<std::string>{unit(k.unit)}, xerTrace(c));
      rtFreeContext(&c);
    }
  }
}

// The UTF-8 check of the 8-bit encoder passes ASCII a word at a time and
// decodes from a byte with its high bit set: a good or a bad sequence at
// every position of texts around the word size, each in a heap block of
// exactly its size, at every alignment.
TEST(CharStrRefused, EightBitCheckAtEveryPositionAndAlignment) {
  // Two-, four- and three-byte sequences that are accepted, then a lead byte alone, a continuation
  // byte alone, U+FFFF and a four-byte sequence without its end. With plain text behind them, the
  // cut ones also meet a wrong next byte.
  const struct {
    std::string bytes;
    bool good;
  } inserts[] = {{"\xC3\xA9", true},  {"\xF4\x8F\xBF\xBF", true}, {"\xEF\xBF\xBD", true},
                 {"\xC3", false},      {"\x80", false},              {"\xEF\xBF\xBF", false},
                 {"\xF0\x9F\x98", false}};
  for (const auto& ins : inserts)
    for (size_t len = 0; len <= 17; ++len)
      for (size_t pos = 0; pos <= len; ++pos)
        for (size_t align = 0; align < 8; align += 3) {
          std::string text = plain(len);
          text.insert(pos, ins.bytes);
          SCOPED_TRACE(hex(text) + " at offset " + std::to_string(align));
          // The block ends right after the terminator, so a word-sized read past the text leaves
          // it and ASan reports it. The offsets used are 0, 3 and 6.
          std::unique_ptr<char[]> block(new char[align + text.size() + 1]);
          std::memcpy(block.get() + align, text.c_str(), text.size() + 1);
          ASN1CTXT c{};
          ASSERT_EQ(0, rtInitContext(&c, nullptr));
          ASSERT_EQ(0, xerSetEncBufPtr(&c, nullptr, 0, 0));
          EXPECT_EQ(ins.good ? 0 : ERR_BAD_UTF8, xerEncAscCharStr(&c, block.get() + align, "v"));
          const std::string got(reinterpret_cast<const char*>(c.msgBuffer.data), c.msgBuffer.index);
          // Neither the plain bytes nor the inserted ones need escaping, so accepted text appears
          // unchanged between the tags.
          EXPECT_EQ(ins.good ? "\n<v>" + text + "</v>" : "", got);
          rtFreeContext(&c);
        }
}

// The encoder's inline UTF-8 check and the base layer's decoder agree on
// every lead byte followed by every second byte and the boundary values of
// the continuation range for the rest.
TEST(CharStrRefused, InlineCheckAgreesWithTheDecoder) {
  // These values lie on both sides of the limits where validity changes: 0x7F and 0x80 or 0xBF and
  // 0xC0 for a continuation byte in general, and 0x8F, 0x90, 0x9F and 0xA0 for the narrower ranges
  // after some lead bytes.
  const unsigned char tails[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBE, 0xBF, 0xC0, 0xFF};
  for (unsigned lead = 0x80; lead < 0x100; ++lead)
    for (unsigned second = 0; second < 0x100; ++second)
      for (unsigned char third : tails)
        for (unsigned char fourth : tails) {
          const unsigned char b[4] = {static_cast<unsigned char>(lead),
                                      static_cast<unsigned char>(second), third, fourth};
          // Each combination is also cut to 1, 2 and 3 bytes, so sequences that end too early are
          // compared as well.
          for (size_t n = 1; n <= 4; ++n) {
            // Goes in as the number of bytes available and comes back as the length of the
            // sequence.
            size_t used = n;
            const int32_t ch = rtUTF8DecodeChar(nullptr, b, &used);
            const size_t got = xer::utf8SequenceAt(b, b + n);
            if (got != (ch < 0 ? 0 : used)) {
              ADD_FAILURE() << hex(std::string(reinterpret_cast<const char*>(b), n)) << ": "
                            << got << " bytes, the decoder " << ch << " in " << used;
              // Stops at the first disagreement; the loops cover almost 16 million inputs, and one
              // wrong rule could fail a great many of them.
              return;
            }
            // What follows the sequence is valid only as ASCII: none of the
            // tail bytes from 0x80 up can start a sequence.
            bool valid = ch >= 0 && ch != 0xFFFE && ch != 0xFFFF;
            // For C3 A9 7F the sequence uses two bytes and 7F is ASCII, so the text is valid; with
            // 80 in third place it is not. A zero byte counts as valid here, since the text is
            // given by its two ends.
            for (size_t i = used; valid && i < n; ++i) valid = b[i] < 0x80;
            EXPECT_EQ(valid, xer::isUtf8Text(b, b + n, true)) << hex(std::string(reinterpret_cast<const char*>(b), n));
          }
        }
}

// Text passes through without escaping or checking, so markup and even a raw 0x01 come out as they
// went in. The length is signed: zero, a negative length or a null pointer writes nothing and
// still reports success.
TEST_F(CharStr, XmlCharDataWritesTextUnchanged) {
  const struct {
    const char* text;
    int32_t length;
    std::string expect;
  } cases[] = {
      {"<a>&amp;\x01</a>", 13, "<a>&amp;\x01</a>"},
      {"<a>&amp;</a>", 3, "<a>"},
      {"abc", 0, ""},
      {"abc", -1, ""},
      {nullptr, 5, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "row " << (&k - cases));
    ASSERT_EQ(0, encInit());
    EXPECT_EQ(0, xerEncXmlCharData(&c, k.text, k.length));
    EXPECT_EQ(hex(k.expect), hex(out()));
  }
}

// Write sizes as the device sees them: the stage holds 80 bytes, and a piece
// that does not fit what is left starts the next write.
TEST(CharStrWrites, StagingOfPieces) {
  // Thirteen pieces of "<soh/>" take 78 of the 80 bytes. The 2 left hold a plain byte but not
  // another piece, which the last two rows test.
  std::string soh13;
  for (int i = 0; i < 13; ++i) soh13 += '\x01';
  const struct {
    std::string value;
    bool canonical;
    // Plain bytes fill the stage to the end, but an escaped piece is not split. For 79 plain
    // bytes, '<' and 77 more: "&lt;" does not fit the 1 byte left, so 79 go out; then 4 + 76 make
    // 80, and 1 byte remains.
    std::vector<size_t> writes;
  } cases[] = {
      {"", false, {}},
      {"a", false, {1}},
      {plain(80), false, {80}},
      {plain(81), false, {80, 1}},
      {plain(161), false, {80, 80, 1}},
      {"<" + plain(160), false, {80, 80, 4}},
      {std::string(20, '<'), false, {80}},
      {std::string(21, '<'), false, {80, 4}},
      {plain(76) + "<", false, {80}},
      {plain(79) + "<", false, {79, 4}},
      {plain(79) + "<" + plain(77), false, {79, 80, 1}},
      {plain(75) + "\x01", false, {75, 6}},
      {plain(73) + "\x01" + "a", false, {80}},
      {plain(75) + "\x1A" + plain(80), false, {75, 80, 6}},
      {plain(74) + "\x01", false, {80}},
      {plain(76) + "\r", false, {76, 5}},
      {plain(76) + "\r", true, {77}},
      {plain(76) + "\x08", false, {76, 5}},
      {soh13 + "\x01", false, {78, 6}},
      {soh13 + "a\x01", false, {79, 6}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "value " << hex(k.value)
                                    << (k.canonical ? " canonical" : ""));
    ASN1CTXT c{};
    RecordingStream rs;
    ASSERT_EQ(0, rtInitContext(&c, nullptr));
    ASSERT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, 0, OSRTSTRMF_OUTPUT));
    // The stream is attached without xerSetEncBufPtr, which takes the mode elsewhere, so the flag
    // is set directly.
    if (k.canonical) rtCtxtSetFlag(&c, FLAG_CANONICAL);
    EXPECT_EQ(0, xerEncAscCharStr(&c, k.value.c_str(), ""));
    std::vector<size_t> sizes;
    for (const auto& w : rs.writes) sizes.push_back(w.size());
    EXPECT_EQ(k.writes, sizes);
    // Sizes alone could match with wrong bytes, so the joined writes are compared with the
    // expected text too.
    EXPECT_EQ(hex(escaped(k.value, k.canonical)), hex(rs.all()));
    rtFreeContext(&c);
  }
}

// A failing write ends the call at once; what went out before stays, and the
// failure is recorded at each level it passes.
TEST(CharStrWrites, WriteFailureIsRecordedAtEachLevel) {
  static const std::string text = plain(100) + "<" + plain(100);  // writes of 80, 80 and 44
  // The arrays are static so that lambdas without captures can use them; only such lambdas convert
  // to the plain function pointer in the table. The closing zero is for xerEncUniCharStr, while
  // the counted encoders take 2 units.
  static uint16_t wide[] = {0x20AC, 0x20AC, 0};
  static uint32_t chars[] = {0x1F600, 0x1F600};
  const struct {
    const char* what;
    int (*enc)(ASN1CTXT*);
    // The number of writes that succeed before one fails. With 1, the two-character rows fail on
    // the second character, so the error also has to leave the character loop.
    int failAfter;
    // Innermost unit first. A failing write under xerEncBMPStr passes three levels: xerPutCharStr,
    // xerEncChar and the encoder itself.
    std::vector<std::string> units;
  } cases[] = {
      {"xerEncAscCharStr", [](ASN1CTXT* c) { return xerEncAscCharStr(c, text.c_str(), ""); }, 1,
       {unit("xerPutCharStr"), unit("xerEncAscCharStr")}},
      {"xerEncAscCharStr", [](ASN1CTXT* c) { return xerEncAscCharStr(c, text.c_str(), ""); }, 2,
       {unit("xerPutCharStr"), unit("xerEncAscCharStr")}},
      {"xerEncBMPStr",
       [](ASN1CTXT* c) {
         Asn116BitCharString v{2, wide};
         return xerEncBMPStr(c, &v, "");
       },
       1, {unit("xerPutCharStr"), unit("xerEncChar"), unit("xerEncBMPStr")}},
      {"xerEncUnivStr",
       [](ASN1CTXT* c) {
         Asn132BitCharString v{2, chars};
         return xerEncUnivStr(c, &v, "");
       },
       1, {unit("xerPutCharStr"), unit("xerEncChar"), unit("xerEncUnivStr")}},
      {"xerEncUniCharData", [](ASN1CTXT* c) { return xerEncUniCharData(c, wide, 2); }, 0,
       {unit("xerPutCharStr"), unit("xerEncUniCharData")}},
      {"xerEncUniCharStr", [](ASN1CTXT* c) { return xerEncUniCharStr(c, wide, ""); }, 1,
       {unit("xerPutCharStr"), unit("xerEncUniCharData"), unit("xerEncUniCharStr")}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.what << " failing after " << k.failAfter);
    ASN1CTXT c{};
    RecordingStream rs;
    rs.failAfter = k.failAfter;
    ASSERT_EQ(0, rtInitContext(&c, nullptr));
    ASSERT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, 0, OSRTSTRMF_OUTPUT));
    EXPECT_EQ(ERR_WRITE_FAILED, k.enc(&c));
    EXPECT_EQ(ERR_WRITE_FAILED, c.errorInfo.status);
    // No write may follow the failed one: the stream has recorded just those that succeeded.
    EXPECT_EQ(static_cast<size_t>(k.failAfter), rs.writes.size());
    EXPECT_EQ(k.units, xerTrace(c));
    rtFreeContext(&c);
  }
}

// A failing start or end tag is recorded again under the encoder.
TEST(CharStrWrites, TagFailureIsRecordedUnderTheEncoder) {
  static uint16_t wide[] = {'x', 0};
  static uint32_t chars[] = {'x'};
  const struct {
    const char* what;
    int (*enc)(ASN1CTXT*);
  } cases[] = {
      {"xerEncAscCharStr", [](ASN1CTXT* c) { return xerEncAscCharStr(c, "x", "s"); }},
      {"xerEncUniCharStr", [](ASN1CTXT* c) { return xerEncUniCharStr(c, wide, "s"); }},
      {"xerEncBMPStr",
       [](ASN1CTXT* c) {
         Asn116BitCharString v{1, wide};
         return xerEncBMPStr(c, &v, "s");
       }},
      {"xerEncUnivStr",
       [](ASN1CTXT* c) {
         Asn132BitCharString v{1, chars};
         return xerEncUnivStr(c, &v, "s");
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // The writes of a whole element; the last one belongs to its end tag.
    int total = 0;
    {
      // A first run without failures counts the writes, so the position of the end tag is measured
      // and does not depend on how the tags are divided into writes.
      ASN1CTXT c{};
      RecordingStream rs;
      ASSERT_EQ(0, rtInitContext(&c, nullptr));
      ASSERT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, 0, OSRTSTRMF_OUTPUT));
      ASSERT_EQ(0, k.enc(&c));
      EXPECT_EQ("\n<s>x</s>", rs.all());
      total = static_cast<int>(rs.writes.size());
      rtFreeContext(&c);
    }
    const struct {
      int failAfter;
      // The unit expected just inside the encoder: the first write belongs to the start tag, the
      // last to the end tag.
      const char* tagUnit;
    } sites[] = {{0, "xerEncStartElement"}, {total - 1, "xerEncEndElement"}};
    for (const auto& site : sites) {
      SCOPED_TRACE(site.tagUnit);
      ASN1CTXT c{};
      RecordingStream rs;
      rs.failAfter = site.failAfter;
      ASSERT_EQ(0, rtInitContext(&c, nullptr));
      ASSERT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, 0, OSRTSTRMF_OUTPUT));
      EXPECT_EQ(ERR_WRITE_FAILED, k.enc(&c));
      const std::vector<std::string> t = xerTrace(c);
      // Guards the index t.size() - 2, which would wrap round for a shorter trace.
      ASSERT_GE(t.size(), 2u);
      EXPECT_EQ(unit(site.tagUnit), t[t.size() - 2]);
      EXPECT_EQ(unit(k.what), t.back());
      rtFreeContext(&c);
    }
  }
}

// The two 8-bit decoders are one: the text's bytes, unchanged, once they
// are strict UTF-8; characters above U+00FF, and those whose low 8 bits are
// 0, stay whole.
TEST_F(CharStr, DecDynAscAndUTF8StrKeepTheUTF8Bytes) {
  // The decoders do no unescaping: a backslash and "&amp;" stay as they are, and surrounding
  // spaces are kept. U+FFFE is accepted here, although xerEncAscCharStr refuses to write it.
  const struct {
    std::string text;
    int stat;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"  a b  ", 0},
      {"\\n&amp;", 0},
      {"\xE2\x82\xAC", 0},
      {"Jos\xC3\xA9", 0},
      {"\xC4\xAE\xC4\xAE\xC4\xAF" "etc", 0},  // U+012E U+012E U+012F: was "../etc"
      {"J\xE4\xB8\x80ohn", 0},                  // U+4E00: was "J"
      {"\xC4\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", 0},
      {"\xEF\xBF\xBE", 0},  // U+FFFE is UTF-8, though no XML reader delivers it
      {"\xC3", ERR_BAD_UTF8},
      {"a\xC0\x80", ERR_BAD_UTF8},
      {"a\xED\xA0\x80", ERR_BAD_UTF8},
      {"\xF4\x90\x80\x80", ERR_BAD_UTF8},
      {"\xFF", ERR_BAD_UTF8},
      {"\x80", ERR_BAD_UTF8},
      {"caf\xE9", ERR_BAD_UTF8},
  };
  const struct {
    const char* name;
    int (*dec)(ASN1CTXT*, const char**);
  } decoders[] = {{"xerDecDynAscCharStr", xerDecDynAscCharStr},
                  {"xerDecDynUTF8Str", xerDecDynUTF8Str}};
  for (const auto& d : decoders)
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(d.name) + " on " + hex(k.text));
      rtErrReset(&c);
      ASSERT_EQ(0, setText(k.text));
      // A pointer no decoder can return by itself. It must be replaced on success, even for empty
      // text, and still be there after a failure.
      const char* sentinel = "untouched";
      const char* v = sentinel;
      EXPECT_EQ(k.stat, d.dec(&c, &v));
      if (k.stat == 0) {
        ASSERT_NE(sentinel, v);
        // Reading v as a C string relies on the decoder ending its result with a zero.
        EXPECT_EQ(hex(k.text), hex(v));
        EXPECT_EQ(0u, c.errorInfo.stkx);
      } else {
        EXPECT_EQ(sentinel, v);
        EXPECT_EQ(k.stat, c.errorInfo.status);
        EXPECT_EQ(std::vector<std::string>{unit(d.name)}, xerTrace(c));
      }
    }
}

// Every decoder reads the text from the index up to msgBuffer.size bytes
// from the buffer's start, or to a NUL before that, and needs no NUL after
// it: each text sits in a heap block of exactly its size (ASan traps a read
// past it), and a size short of the text must cut it.
TEST(CharStrDecoders, ReadAtMostTheSizeAndNeedNoNul) {
  const struct {
    std::string bytes;  // the whole block
    uint32_t index;
    // Counted from the start of the block, not from the index: index 2 with size 5 leaves three
    // bytes, "cde". An index beyond the size gives empty text and no error.
    uint32_t size;
    int stat;              // of every decoder
    std::string value;     // the UTF-8 text decoded
    bool beyondBmp;        // xerDecBMPStr refuses it
  } cases[] = {
      {"", 0, 0, 0, "", false},
      {"a", 0, 1, 0, "a", false},
      {"abcdefghij", 0, 10, 0, "abcdefghij", false},
      {"abcdefghij", 0, 3, 0, "abc", false},
      {"abcdefghij", 2, 5, 0, "cde", false},
      {"abcdefghij", 5, 5, 0, "", false},
      {"abcdefghij", 7, 5, 0, "", false},  // an index past the size: no text
      {std::string("ab\0cd", 5), 0, 5, 0, "ab", false},
      {"x\xC3\xA9", 0, 3, 0, "x\xC3\xA9", false},
      {"x\xC3\xA9", 0, 2, ERR_BAD_UTF8, "", false},       // the sequence cut by the size
      {"\xE2\x82\xAC\xE2\x82\xAC", 0, 5, ERR_BAD_UTF8, "", false},
      {"\xE2\x82\xAC\xE2\x82\xAC", 3, 6, 0, "\xE2\x82\xAC", false},
      {"abcdefgh\xF0\x9F\x98\x80", 0, 12, 0, "abcdefgh\xF0\x9F\x98\x80", true},
      {"abcdefgh\xF0\x9F\x98", 0, 11, ERR_BAD_UTF8, "", false},  // cut at the block's end
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(hex(k.bytes) + " from " + std::to_string(k.index) + " size " +
                 std::to_string(k.size));
    // Exactly the bytes of the row and no terminator, so one read too many leaves the block.
    std::unique_ptr<unsigned char[]> block(new unsigned char[k.bytes.size()]);
    std::memcpy(block.get(), k.bytes.data(), k.bytes.size());
    // 0 and 1 are the two 8-bit decoders, 2 is xerDecBMPStr and 3 is xerDecUnivStr. Each gets a
    // fresh context over the same block.
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE(testing::Message() << "decoder " << d);
      ASN1CTXT c{};
      ASSERT_EQ(0, rtInitContext(&c, nullptr));
      ASSERT_EQ(0, xerSetDecBufPtr(&c, block.get(), k.size));
      c.msgBuffer.index = k.index;
      std::string got;
      int stat = 0;
      if (d < 2) {
        const char* v = nullptr;
        stat = (d == 0 ? xerDecDynAscCharStr : xerDecDynUTF8Str)(&c, &v);
        if (stat == 0) got = v;
        EXPECT_EQ(k.stat, stat);
      } else if (d == 2) {
        Asn116BitCharString v{};
        stat = xerDecBMPStr(&c, &v);
        // The decoded units are turned back into UTF-8, so one expected value serves all four
        // decoders.
        for (uint32_t i = 0; stat == 0 && i < v.charCount; ++i) got += utf8(v.data[i]);
        // Malformed text keeps its own error here too; ERR_BAD_VALUE is expected just for valid
        // text with a character too large for 16 bits.
        EXPECT_EQ(k.stat == 0 && k.beyondBmp ? ERR_BAD_VALUE : k.stat, stat);
      } else {
        Asn132BitCharString v{};
        stat = xerDecUnivStr(&c, &v);
        for (uint32_t i = 0; stat == 0 && i < v.charCount; ++i) got += utf8(v.data[i]);
        EXPECT_EQ(k.stat, stat);
      }
      if (stat == 0) {
        EXPECT_EQ(hex(k.value), hex(got));
      }
      rtFreeContext(&c);
    }
  }
}

// The three decoders run one after another without the index being set again, so it has to stay at
// 1. The 3 bytes from there are 2 characters, 'y' and U+00E9.
TEST_F(CharStr, DecodersReadFromTheIndex) {
  ASSERT_EQ(0, setText("xy\xC3\xA9"));
  c.msgBuffer.index = 1;
  const char* a = nullptr;
  ASSERT_EQ(0, xerDecDynAscCharStr(&c, &a));
  EXPECT_EQ(hex("y\xC3\xA9"), hex(a));
  Asn116BitCharString b{};
  ASSERT_EQ(0, xerDecBMPStr(&c, &b));
  ASSERT_EQ(2u, b.charCount);
  EXPECT_EQ('y', b.data[0]);
  EXPECT_EQ(0xE9, b.data[1]);
  Asn132BitCharString u{};
  ASSERT_EQ(0, xerDecUnivStr(&c, &u));
  ASSERT_EQ(2u, u.charCount);
  EXPECT_EQ(0xE9u, u.data[1]);
}

TEST_F(CharStr, DecBMPAndUnivStr) {
  const struct {
    std::string text;
    int stat;     // xerDecUnivStr
    // "a" followed by U+10000 shows the difference: valid for 32 bits, refused for 16, with no
    // surrogate pair made from it. The good "a" before it does not turn the call into a partial
    // success.
    int bmpStat;  // xerDecBMPStr: a character above U+FFFF does not fit
    std::vector<uint16_t> bmp;
    std::vector<uint32_t> univ;
  } cases[] = {
      {"", 0, 0, {}, {}},
      {"a\xC3\xA9\xE2\x82\xAC", 0, 0, {0x61, 0xE9, 0x20AC}, {0x61, 0xE9, 0x20AC}},
      {"\xEF\xBF\xBD\xEE\x80\x80", 0, 0, {0xFFFD, 0xE000}, {0xFFFD, 0xE000}},
      {"\xF0\x9F\x98\x80", 0, ERR_BAD_VALUE, {}, {0x1F600}},
      {"a\xF0\x90\x80\x80", 0, ERR_BAD_VALUE, {}, {0x61, 0x10000}},
      {"\xF4\x8F\xBF\xBF ", 0, ERR_BAD_VALUE, {}, {0x10FFFF, 0x20}},
      {"\\t", 0, 0, {'\\', 't'}, {'\\', 't'}},
      {"ab\xC3", ERR_BAD_UTF8, ERR_BAD_UTF8, {}, {}},
      {"\xED\xB8\x80", ERR_BAD_UTF8, ERR_BAD_UTF8, {}, {}},
      {"\xF4\x90\x80\x80", ERR_BAD_UTF8, ERR_BAD_UTF8, {}, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(hex(k.text));
    ASSERT_EQ(0, setText(k.text));
    rtErrReset(&c);
    Asn116BitCharString b{};
    EXPECT_EQ(k.bmpStat, xerDecBMPStr(&c, &b));
    if (k.bmpStat == 0) {
      ASSERT_EQ(k.bmp.size(), b.charCount);
      EXPECT_TRUE(std::equal(k.bmp.begin(), k.bmp.end(), b.data));
    } else {
      EXPECT_EQ(std::vector<std::string>{unit("xerDecBMPStr")}, xerTrace(c));
    }
    // The same context runs the second decoder, so the first one's failure must be cleared or the
    // trace would hold two entries.
    rtErrReset(&c);
    Asn132BitCharString u{};
    EXPECT_EQ(k.stat, xerDecUnivStr(&c, &u));
    if (k.stat == 0) {
      ASSERT_EQ(k.univ.size(), u.charCount);
      EXPECT_TRUE(std::equal(k.univ.begin(), k.univ.end(), u.data));
    } else {
      EXPECT_EQ(std::vector<std::string>{unit("xerDecUnivStr")}, xerTrace(c));
    }
  }
}

// The n-th allocation fails, for every n until the decoder succeeds: each
// failure is ERR_NO_MEMORY, leaves the output alone and leaks nothing.
TEST(CharStrAlloc, EveryDecoderFailsCleanlyWhenTheHeapIsExhausted) {
  enum Decoder { Asc, UTF8, BMP, Univ };
  const struct {
    Decoder dec;
    const char* name;
  } decoders[] = {{Asc, "xerDecDynAscCharStr"},
                  {UTF8, "xerDecDynUTF8Str"},
                  {BMP, "xerDecBMPStr"},
                  {Univ, "xerDecUnivStr"}};
  const std::string texts[] = {"a\xE2\x82\xAC", std::string(3000, 'x')};
  for (const auto& d : decoders) {
    for (const auto& t : texts) {
      SCOPED_TRACE(testing::Message() << d.name << " on " << t.size() << " bytes");
      int failures = 0;
      bool done = false;
      // Raises the failing allocation by one per round until the decoder gets through. The limit
      // of 9 keeps the loop finite; the check on done after it fails if the decoder has not
      // succeeded by then.
      for (long failAt = 1; failAt < 10 && !done; ++failAt) {
        FailingHeap heap;
        heap.failAt = failAt;
        ASN1CTXT c{};
        // This must succeed even with failAt at 1, so that the first failure falls inside the
        // decoder.
        ASSERT_EQ(0, rtInitContext(&c, &heap.ops));
        ASSERT_EQ(0, xerSetDecBufPtr(&c, reinterpret_cast<const unsigned char*>(t.c_str()),
                                     static_cast<uint32_t>(t.size())));
        const char* s = nullptr;
        Asn116BitCharString b{};
        Asn132BitCharString u{};
        int stat = 0;
        switch (d.dec) {
          case Asc: stat = xerDecDynAscCharStr(&c, &s); break;
          case UTF8: stat = xerDecDynUTF8Str(&c, &s); break;
          case BMP: stat = xerDecBMPStr(&c, &b); break;
          case Univ: stat = xerDecUnivStr(&c, &u); break;
        }
        if (stat == 0) {
          done = true;
          // Each decoder fills just one of the three outputs; the others stay null.
          EXPECT_TRUE(s != nullptr || b.data != nullptr || u.data != nullptr);
        } else {
          ++failures;
          EXPECT_EQ(ERR_NO_MEMORY, stat);
          EXPECT_EQ(ERR_NO_MEMORY, c.errorInfo.status);
          EXPECT_EQ(std::vector<std::string>{unit(d.name)}, xerTrace(c));
          EXPECT_EQ(nullptr, s);
          EXPECT_EQ(nullptr, b.data);
          EXPECT_EQ(nullptr, u.data);
        }
        rtFreeContext(&c);
        // Checked after success as well: the decoded result comes from the context's memory and is
        // released with it, so it must not be used after rtFreeContext.
        EXPECT_EQ(0, heap.live);
      }
      EXPECT_TRUE(done);
      // Without at least one failure the heap would not have been exercised and the round would
      // prove nothing.
      EXPECT_GE(failures, 1);
    }
  }
}

// An empty text asks the heap for zero bytes: the 16-bit decoder keeps what it
// gets, null included, the 32-bit decoder fails on null.
TEST(CharStrAlloc, EmptyTextWithTheHeapExhausted) {
  for (bool univ : {false, true}) {
    SCOPED_TRACE(univ ? "xerDecUnivStr" : "xerDecBMPStr");
    FailingHeap heap;
    heap.failAt = 1;
    ASN1CTXT c{};
    ASSERT_EQ(0, rtInitContext(&c, &heap.ops));
    ASSERT_EQ(0, xerSetDecBufPtr(&c, reinterpret_cast<const unsigned char*>(""), 0));
    if (univ) {
      // The count is preset to 7 to show which decoder writes it. Here the failure must leave it
      // at 7.
      Asn132BitCharString u{7, nullptr};
      EXPECT_EQ(ERR_NO_MEMORY, xerDecUnivStr(&c, &u));
      EXPECT_EQ(7u, u.charCount);
    } else {
      Asn116BitCharString b{7, nullptr};
      // Success with a null result is possible for empty text, so the count, now 0, tells the
      // caller that there is nothing to read, not the data pointer.
      EXPECT_EQ(0, xerDecBMPStr(&c, &b));
      EXPECT_EQ(0u, b.charCount);
    }
    rtFreeContext(&c);
    EXPECT_EQ(0, heap.live);
  }
}

}  // namespace
