// Escaped character data read back by a conforming XML parser (libexpat).
#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "testutil.h"

namespace {

// What a decode handler does with the content of the element s: it collects
// the character data and turns each escape element back into its character.
struct Collector {
  std::string text;
  std::vector<std::string> unknown;  // child elements that are no escape
  int inString = 0;                  // depth inside s
  int strings = 0;                   // s elements seen

  static void XMLCALL start(void* ud, const XML_Char* name, const XML_Char**) {
    auto* k = static_cast<Collector*>(ud);
    if (k->inString > 0) {
      const int ch = xerGetEscapeChar(name);
      if (ch < 0) k->unknown.push_back(name);
      else k->text += static_cast<char>(ch);
      ++k->inString;
    } else if (std::strcmp(name, "s") == 0) {
      k->inString = 1;
      ++k->strings;
    }
  }
  static void XMLCALL end(void* ud, const XML_Char*) {
    auto* k = static_cast<Collector*>(ud);
    if (k->inString > 0) --k->inString;
  }
  static void XMLCALL chars(void* ud, const XML_Char* s, int len) {
    auto* k = static_cast<Collector*>(ud);
    if (k->inString > 0) k->text.append(s, static_cast<size_t>(len));
  }
};

// Parses a whole document; on success the collected content of s.
::testing::AssertionResult parse(const std::string& doc, Collector* k) {
  XML_Parser p = XML_ParserCreate(nullptr);
  if (p == nullptr) return ::testing::AssertionFailure() << "no parser";
  XML_SetUserData(p, k);
  XML_SetElementHandler(p, Collector::start, Collector::end);
  XML_SetCharacterDataHandler(p, Collector::chars);
  const XML_Status st = XML_Parse(p, doc.data(), static_cast<int>(doc.size()), 1);
  ::testing::AssertionResult r = ::testing::AssertionSuccess();
  if (st != XML_STATUS_OK)
    r = ::testing::AssertionFailure()
        << "expat: " << XML_ErrorString(XML_GetErrorCode(p)) << " at line "
        << XML_GetCurrentLineNumber(p) << ", column " << XML_GetCurrentColumnNumber(p);
  XML_ParserFree(p);
  return r;
}

// Doc holding one string element s, written by the given encoder call; the
// indented form starts with the XML declaration, the canonical form has none.
template <class Enc>
std::string document(ASN1CTXT* c, bool canonical, Enc enc, int* stat) {
  *stat = xerSetEncBufPtr(c, nullptr, 0, canonical);
  if (*stat == 0 && !canonical) *stat = xerEncStartDocument(c);
  if (*stat == 0) *stat = xerEncStartElement(c, "Doc", nullptr);
  c->indentLevel = 1;
  if (*stat == 0) *stat = enc(c);
  c->indentLevel = 0;
  if (*stat == 0) *stat = xerEncEndElement(c, "Doc");
  if (*stat == 0) *stat = xerEncEndDocument(c);
  return std::string(reinterpret_cast<const char*>(xerGetMsgPtr(c)),
                     static_cast<size_t>(xerGetMsgLen(c)));
}

struct ExpatRoundTrip : Ctxt {};

// Every byte 0x01 to 0x7F, markup and controls included: the document is
// well-formed, and the reader with the escape mapping gives the bytes back.
// In canonical output the CR is raw, and an XML reader turns a raw CR into LF.
TEST_F(ExpatRoundTrip, EveryAsciiByteSurvivesAnXmlReader) {
  std::string all;
  for (int b = 1; b < 0x80; ++b) all += static_cast<char>(b);
  std::string crAsLf = all;
  crAsLf['\r' - 1] = '\n';
  const struct {
    bool canonical;
    std::string expect;
  } cases[] = {{false, all}, {true, crAsLf}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.canonical ? "canonical" : "indented");
    rtCtxtClearFlag(&c, FLAG_CANONICAL);
    int stat = -1;
    const std::string doc = document(&c, k.canonical, [&](ASN1CTXT* x) {
      return xerEncAscCharStr(x, all.c_str(), "s");
    }, &stat);
    ASSERT_EQ(0, stat);
    const std::string head =
        k.canonical ? "<Doc><s>" : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Doc>\n   <s>";
    EXPECT_EQ(head, doc.substr(0, head.size()));
    Collector got;
    ASSERT_TRUE(parse(doc, &got)) << doc;
    EXPECT_EQ(1, got.strings);
    EXPECT_TRUE(got.unknown.empty()) << got.unknown.front();
    EXPECT_EQ(hex(k.expect), hex(got.text));

    // The collected text, as a handler would install it, decodes to the same bytes.
    ASSERT_EQ(0, setText(got.text));
    const char* v = nullptr;
    ASSERT_EQ(0, xerDecDynAscCharStr(&c, &v));
    EXPECT_EQ(hex(k.expect), hex(v));
  }
}

// Non-ASCII text among markup and controls, through each encoder and the
// decoder of its width.
TEST_F(ExpatRoundTrip, UnicodeTextRoundTrips) {
  const std::vector<uint32_t> rows[] = {
      {0xE9, 0x20AC, 0x1F600, 0x4E2D, 0x6587},
      {'<', 0xE9, '&', 0x01, 0x1F600, '>', 0x1B, 0xA0},
      {0x85, 0x2028, 0xFFFD, 0x10FFFF, 0x7F, 0x80},
      {'\t', 0x0B, 'x', 0x1F, 0x10000},
      {'\r', 0x20AC, '\n', '"', '\''},
  };
  for (const auto& chars : rows) {
    for (bool canonical : {false, true}) {
      SCOPED_TRACE(testing::Message() << "row " << (&chars - rows)
                                      << (canonical ? " canonical" : " indented"));
      // The expected content: the characters as UTF-8, a raw CR read as LF.
      std::string utf8;
      std::vector<uint32_t> expect;
      for (uint32_t ch : chars) {
        const uint32_t e = (canonical && ch == '\r') ? '\n' : ch;
        unsigned char b[4];
        const int n = rtUTF8EncodeChar(e, b, sizeof b);
        ASSERT_GT(n, 0);
        utf8.append(reinterpret_cast<char*>(b), static_cast<size_t>(n));
        expect.push_back(e);
      }
      std::string source;  // the value given to the 8-bit encoder
      for (uint32_t ch : chars) {
        unsigned char b[4];
        source.append(reinterpret_cast<char*>(b),
                      static_cast<size_t>(rtUTF8EncodeChar(ch, b, sizeof b)));
      }
      const bool fitsBMP =
          std::all_of(chars.begin(), chars.end(), [](uint32_t ch) { return ch <= 0xFFFF; });
      std::vector<uint32_t> univ = chars;
      std::vector<uint16_t> bmp(chars.begin(), chars.end());

      enum { Asc, BMP, Univ };
      for (int kind : {Asc, BMP, Univ}) {
        if (kind == BMP && !fitsBMP) continue;
        SCOPED_TRACE(kind == Asc   ? "xerEncAscCharStr"
                     : kind == BMP ? "xerEncBMPStr"
                                   : "xerEncUnivStr");
        rtCtxtClearFlag(&c, FLAG_CANONICAL);
        int stat = -1;
        const std::string doc = document(&c, canonical, [&](ASN1CTXT* x) {
          if (kind == Asc) return xerEncAscCharStr(x, source.c_str(), "s");
          if (kind == BMP) {
            Asn116BitCharString v{static_cast<uint32_t>(bmp.size()), bmp.data()};
            return xerEncBMPStr(x, &v, "s");
          }
          Asn132BitCharString v{static_cast<uint32_t>(univ.size()), univ.data()};
          return xerEncUnivStr(x, &v, "s");
        }, &stat);
        ASSERT_EQ(0, stat);
        Collector got;
        ASSERT_TRUE(parse(doc, &got)) << doc;
        EXPECT_TRUE(got.unknown.empty());
        EXPECT_EQ(hex(utf8), hex(got.text));

        ASSERT_EQ(0, setText(got.text));
        if (kind == Asc) {
          const char* v = nullptr;
          ASSERT_EQ(0, xerDecDynUTF8Str(&c, &v));
          EXPECT_EQ(hex(utf8), hex(v));
        } else if (kind == BMP) {
          Asn116BitCharString v{};
          ASSERT_EQ(0, xerDecBMPStr(&c, &v));
          EXPECT_EQ(std::vector<uint16_t>(expect.begin(), expect.end()),
                    std::vector<uint16_t>(v.data, v.data + v.charCount));
        } else {
          Asn132BitCharString v{};
          ASSERT_EQ(0, xerDecUnivStr(&c, &v));
          EXPECT_EQ(expect, std::vector<uint32_t>(v.data, v.data + v.charCount));
        }
      }
    }
  }
}

// U+0000 is written as <nul/> and the document stays well-formed; the reader
// gives the character back, though NUL-terminated decode text cannot hold it.
TEST_F(ExpatRoundTrip, NulIsWrittenAsAnEscapeElement) {
  uint32_t chars[] = {'a', 0, 'b'};
  int stat = -1;
  const std::string doc = document(&c, false, [&](ASN1CTXT* x) {
    Asn132BitCharString v{3, chars};
    return xerEncUnivStr(x, &v, "s");
  }, &stat);
  ASSERT_EQ(0, stat);
  EXPECT_NE(std::string::npos, doc.find("<s>a<nul/>b</s>")) << doc;
  Collector got;
  ASSERT_TRUE(parse(doc, &got)) << doc;
  EXPECT_EQ(hex(std::string("a\0b", 3)), hex(got.text));
}

}  // namespace
