// The copies and scans that go a word at a time (tag and text copies, the
// escape scan, the ASCII run of the string decoder) over inputs held in heap
// blocks of exactly their size, at every alignment, so that the sanitizer
// build traps a read or write past an input; and elements written in one
// write against the slow path's text, at the lengths where the copies change
// width and where tags and elements stop fitting the local buffer.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "testutil.h"
#include "xerLeafWriter.h"

namespace {

// A heap block of exactly align + n bytes whose last n bytes are the data,
// so the data starts at the given offset from an aligned address and ends
// where the block does.
class ExactBlock {
 public:
  ExactBlock(const void* data, size_t n, size_t align)
      : mBase(static_cast<unsigned char*>(std::malloc(align + n == 0 ? 1 : align + n))), mAlign(align) {
    std::memset(mBase, 0xA5, align);
    if (n != 0) std::memcpy(mBase + align, data, n);
  }
  ExactBlock(const std::string& s, size_t align) : ExactBlock(s.data(), s.size(), align) {}
  ~ExactBlock() { std::free(mBase); }
  ExactBlock(const ExactBlock&) = delete;
  ExactBlock& operator=(const ExactBlock&) = delete;
  unsigned char* data() const { return mBase + mAlign; }
  const char* str() const { return reinterpret_cast<const char*>(data()); }
  // The bytes before the data are as the constructor left them.
  bool headIntact() const {
    for (size_t i = 0; i < mAlign; ++i)
      if (mBase[i] != 0xA5) return false;
    return true;
  }

 private:
  unsigned char* mBase;
  size_t mAlign;
};

std::string pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(1 + (i * 37 + seed) % 255);
  return s;
}

TEST(WordScan, PutBytesCopiesExactlyTheBytes) {
  for (size_t n = 0; n <= 70; ++n)
    for (size_t from = 0; from < 8; ++from)
      for (size_t to = 0; to < 8; ++to) {
        SCOPED_TRACE(std::to_string(n) + " bytes, source offset " + std::to_string(from) +
                     ", target offset " + std::to_string(to));
        const std::string want = pattern(n, static_cast<unsigned>(from * 8 + to));
        ExactBlock src(want, from);
        const std::string zeros(n, '\0');
        ExactBlock dst(zeros, to);
        unsigned char* end = xer::putBytes(dst.data(), src.data(), n);
        EXPECT_EQ(dst.data() + n, end);
        EXPECT_EQ(hex(want), hex(std::string(dst.str(), n)));
        EXPECT_TRUE(dst.headIntact());
      }
}

// Whether xerPutCharStr writes each byte as itself, in either layout.
struct PlainBytes {
  bool basic[256];
  bool canonical[256];
  PlainBytes() {
    for (int layout = 0; layout < 2; ++layout)
      for (int b = 0; b < 256; ++b) {
        ASN1CTXT c{};
        rtInitContext(&c, nullptr);
        xerSetEncBufPtr(&c, nullptr, 0, layout);
        const char ch = static_cast<char>(b);
        const int stat = xerPutCharStr(&c, &ch, 1);
        const bool same = stat == 0 && c.msgBuffer.index == 1 && c.msgBuffer.data[0] == b;
        (layout == 0 ? basic : canonical)[b] = same;
        rtFreeContext(&c);
      }
  }
};

const PlainBytes& plainBytes() {
  static const PlainBytes p;
  return p;
}

// A text is plain exactly when each of its bytes is: every byte value at
// every position of texts up to 40 bytes long, among bytes that are plain
// but close to one that is not (the scan tells them apart by arithmetic on
// whole words), and among tab, line feed and carriage return, which make
// the word scan look again byte by byte.
TEST(WordScan, PlainTextScanAgreesWithTheEscapes) {
  const PlainBytes& plain = plainBytes();
  ASSERT_FALSE(plain.basic[static_cast<unsigned char>('&')]);
  ASSERT_TRUE(plain.basic[static_cast<unsigned char>('a')]);
  const char fillers[] = {'a', ' ', '=', '?', '\'', '%', '\x7f', '\x80', '\xff', '\t', '\n', '\r'};
  for (int canonical = 0; canonical < 2; ++canonical) {
    ASN1CTXT c{};
    ASSERT_EQ(0, rtInitContext(&c, nullptr));
    ASSERT_EQ(0, xerSetEncBufPtr(&c, nullptr, 0, canonical));
    const bool* ok = canonical ? plain.canonical : plain.basic;
    for (size_t len = 0; len <= 40; ++len)
      for (char filler : fillers)
        for (size_t align = 0; align < (filler == 'a' ? 8u : 1u); ++align) {
          const std::string base(len, filler);
          {
            ExactBlock b(base, align);
            EXPECT_EQ(len == 0 || ok[static_cast<unsigned char>(filler)],
                      xer::isPlainText(&c, b.str(), len))
                << "canonical " << canonical << ", " << len << " of " << hex(std::string(1, filler));
          }
          for (size_t pos = 0; pos < len; ++pos)
            for (int v = 0; v < 256; ++v) {
              std::string text = base;
              text[pos] = static_cast<char>(v);
              ExactBlock b(text, align);
              bool want = true;
              for (char ch : text) want = want && ok[static_cast<unsigned char>(ch)];
              if (xer::isPlainText(&c, b.str(), len) != want) {
                ADD_FAILURE() << "canonical " << canonical << ", offset " << align << ": "
                              << hex(text);
                return;
              }
            }
        }
    rtFreeContext(&c);
  }
}

// The elements under test: an encoder given its element name and the
// content text, which it writes as its value (the decimal digits for the
// integers, ASCII characters for the wide strings).
struct Encoder {
  const char* what;
  const char* unit;
  std::function<int(ASN1CTXT*, const char* text, size_t len, const char* name)> enc;
  bool integer;
  bool wide;  // characters below 0x80 only, each of which is its own UTF-8
};

std::vector<Encoder> encoders() {
  return {
      {"IA5String", "xerEncAscCharStr",
       [](ASN1CTXT* c, const char* t, size_t, const char* n) { return xerEncAscCharStr(c, t, n); }, false, false},
      {"BMPString", "xerEncBMPStr",
       [](ASN1CTXT* c, const char* t, size_t len, const char* n) {
         // The characters in an exactly sized block too.
         std::vector<uint16_t> w(t, t + len);
         ExactBlock b(w.data(), len * 2, 0);
         Asn116BitCharString s{static_cast<uint32_t>(len), reinterpret_cast<uint16_t*>(b.data())};
         return xerEncBMPStr(c, &s, n);
       },
       false, true},
      {"UniversalString", "xerEncUnivStr",
       [](ASN1CTXT* c, const char* t, size_t len, const char* n) {
         std::vector<uint32_t> w(t, t + len);
         ExactBlock b(w.data(), len * 4, 0);
         Asn132BitCharString s{static_cast<uint32_t>(len), reinterpret_cast<uint32_t*>(b.data())};
         return xerEncUnivStr(c, &s, n);
       },
       false, true},
      {"INTEGER", "xerEncInt64",
       [](ASN1CTXT* c, const char* t, size_t, const char* n) {
         return xerEncInt64(c, std::strtoll(t, nullptr, 10), n);
       },
       true, false},
  };
}

// The content as xerPutCharStr writes it: the text's own slow path.
std::string escaped(const std::string& text, bool canonical) {
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  xerSetEncBufPtr(&c, nullptr, 0, canonical);
  EXPECT_EQ(0, xerPutCharStr(&c, text.data(), static_cast<int32_t>(text.size())));
  std::string r(reinterpret_cast<const char*>(c.msgBuffer.data), c.msgBuffer.index);
  rtFreeContext(&c);
  return r;
}

// The element after a completed one: its line break and indentation unless
// canonical, then the tags around the content; no tags for an empty name,
// and an empty-element tag for empty content when canonical.
std::string element(const std::string& name, const std::string& content, bool canonical, int level) {
  if (name.empty()) return content;
  if (canonical && content.empty()) return "<" + name + "/>";
  const std::string lead = canonical ? "" : "\n" + std::string(3 * static_cast<size_t>(level), ' ');
  return lead + "<" + name + ">" + content + "</" + name + ">";
}

void afterElement(ASN1CTXT* c, int level) {
  c->indentLevel = static_cast<uint8_t>(level);
  c->writerState = WRITER_END_TAG;
}

// Digits of an INTEGER, n characters long: negative when n is even.
std::string integerText(size_t n) {
  return n % 2 == 0 ? "-" + std::string(n - 1, '7') : std::string(n, '7');
}

// Letters, with a byte to escape in every third text and, unless wide, the
// two UTF-8 bytes of U+00E9 in every fifth.
std::string textOf(size_t n, unsigned seed, bool wide) {
  std::string s(n, 'x');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i + seed) % 26);
  if (n != 0 && seed % 3 == 0) s[seed % n] = "&<>\r\x01\t\x1f"[seed / 3 % 7];
  if (n > 2 && !wide && seed % 5 == 0) s.replace((seed + 1) % (n - 1), 2, "\xc3\xa9");
  return s;
}

std::string nameOf(size_t n) {
  std::string s(n, 'n');
  for (size_t i = 1; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

// Names and contents of the lengths where a copy changes width (4, 8, 16,
// 32) and where the start tag, the end tag or the whole element stops
// fitting the local buffer of 256 bytes, at the indentation levels that are
// joined to the tag (up to 40) and that are not; in a growable buffer with
// room, a fixed one exactly as long as the element and one a byte short,
// and a stream whose stage holds the element exactly.
TEST(WordScan, OneWriteGivesTheSlowPathBytesAtEveryBoundary) {
  const size_t nameLens[] = {0,  1,  2,   3,   4,   7,   8,   9,   15,  16,  17,  31,  32, 33,
                             60, 61, 100, 118, 119, 125, 126, 127, 128, 251, 252, 253, 254, 255,
                             256, 257, 300};
  const size_t textLens[] = {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 19, 20, 31, 32, 33, 42, 43, 100, 255, 256, 257};
  unsigned variant = 0;
  for (const Encoder& e : encoders())
    for (bool canonical : {false, true})
      for (int level : {0, 1, 40, 41})
        for (size_t nl : nameLens)
          for (size_t tl : textLens) {
            if (e.integer && (tl == 0 || tl > 20)) continue;
            const std::string name = nameOf(nl);
            const std::string text = e.integer ? integerText(tl) : textOf(tl, variant, e.wide);
            const std::string content = e.integer ? text : escaped(text, canonical);
            const std::string want = element(name, content, canonical, level);
            SCOPED_TRACE(std::string(e.what) + (canonical ? " canonical" : " basic") + " level " +
                         std::to_string(level) + " name " + std::to_string(nl) + " text " +
                         std::to_string(tl));
            ++variant;
            ExactBlock nameBlock(name.c_str(), nl + 1, variant % 8);
            ExactBlock textBlock(text.c_str(), tl + 1, (variant / 8) % 8);
            auto run = [&](ASN1CTXT* c) {
              afterElement(c, level);
              return e.enc(c, textBlock.str(), tl, nameBlock.str());
            };

            ASN1CTXT c{};
            ASSERT_EQ(0, rtInitContext(&c, nullptr));
            ASSERT_EQ(0, xerSetEncBufPtr(&c, nullptr, static_cast<uint32_t>(want.size() + 64), canonical));
            EXPECT_EQ(0, run(&c));
            EXPECT_EQ(want, std::string(reinterpret_cast<const char*>(c.msgBuffer.data), c.msgBuffer.index));
            EXPECT_EQ(nl != 0 ? WRITER_END_TAG : WRITER_CONTENT, c.writerState);
            EXPECT_EQ(level, c.indentLevel);
            EXPECT_EQ(0u, c.errorInfo.stkx);
            rtFreeContext(&c);

            for (size_t size : {want.size(), want.size() - 1}) {
              if (want.empty() && size != 0) continue;
              SCOPED_TRACE("fixed buffer of " + std::to_string(size));
              ASSERT_EQ(0, rtInitContext(&c, nullptr));
              const std::string zeros(size, '\0');
              ExactBlock out(zeros, 0);
              ASSERT_EQ(0, xerSetEncBufPtr(&c, out.data(), static_cast<uint32_t>(size), canonical));
              const int stat = run(&c);
              const std::string got(out.str(), c.msgBuffer.index);
              if (size == want.size()) {
                EXPECT_EQ(0, stat);
                EXPECT_EQ(want, got);
                EXPECT_EQ(0u, c.errorInfo.stkx);
              } else {
                EXPECT_EQ(ERR_BUF_OVERFLOW, stat);
                EXPECT_EQ(0, want.compare(0, got.size(), got));
                EXPECT_EQ(unit(e.unit), outerUnit(c));
              }
              rtFreeContext(&c);
              if (want.empty()) break;
            }

            RecordingStream rs;
            ASSERT_EQ(0, rtInitContext(&c, nullptr));
            ASSERT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, want.size() + 1, OSRTSTRMF_OUTPUT));
            if (canonical) rtCtxtSetFlag(&c, FLAG_CANONICAL);
            ASSERT_EQ(0, rtWriteBytes(&c, "|", 1));
            EXPECT_EQ(0, run(&c));
            EXPECT_TRUE(rs.writes.empty());  // all of it staged
            EXPECT_EQ(0, rtStreamClose(&c));
            EXPECT_EQ("|" + want, rs.all());
            rtFreeContext(&c);
          }
}

// The ASCII run of xerDecDynAscCharStr, over text that ends its block with
// no NUL after it: plain ASCII of every length up to 40 at every alignment,
// and the same text with a UTF-8 character or a bad byte at each position,
// which the UTF-8 check takes over, or a NUL, which ends the text.
TEST(WordScan, AsciiStringDecoderReadsTheTextOnly) {
  struct Insert {
    const char* what;
    std::string bytes;
    int status;         // of the decode
    std::string value;  // what the inserted bytes become
    bool cuts = false;  // the text ends with them
  };
  const Insert inserts[] = {
      {"nothing", "", 0, ""},
      {"e acute", "\xc3\xa9", 0, "\xc3\xa9"},
      {"euro sign", "\xe2\x82\xac", 0, "\xe2\x82\xac"},
      {"U+10FFFF", "\xf4\x8f\xbf\xbf", 0, "\xf4\x8f\xbf\xbf"},
      {"DEL", "\x7f", 0, "\x7f"},
      {"lone continuation byte", "\x80", ERR_BAD_UTF8, ""},
      {"cut sequence", "\xe2\x82", ERR_BAD_UTF8, ""},
      {"surrogate", "\xed\xa0\x80", ERR_BAD_UTF8, ""},
      {"NUL", std::string(1, '\0'), 0, "", true},
      {"NUL, then a bad byte", std::string("\0\xff", 2), 0, "", true},
      {"e acute, NUL, bad byte", std::string("\xc3\xa9\0\xff", 4), 0, "\xc3\xa9", true},
  };
  for (const Insert& k : inserts)
    for (size_t len = 0; len <= 40; ++len)
      for (size_t pos = 0; pos <= len; pos += (k.bytes.empty() ? len + 1 : 1))
        for (size_t align = 0; align < 8; ++align) {
          SCOPED_TRACE(std::string(k.what) + " at " + std::to_string(pos) + " of " +
                       std::to_string(len) + ", offset " + std::to_string(align));
          std::string ascii(len, 'a');
          for (size_t i = 0; i < len; ++i) ascii[i] = static_cast<char>(1 + (i * 11 + align) % 127);
          std::string text = ascii;
          text.insert(pos, k.bytes);
          ExactBlock b(text.data(), text.size(), align);
          ASN1CTXT c{};
          ASSERT_EQ(0, rtInitContext(&c, nullptr));
          ASSERT_EQ(0, xerSetDecBufPtr(&c, b.data(), static_cast<uint32_t>(text.size())));
          const char* kept = "unchanged";
          const char* value = kept;
          const int stat = xerDecDynAscCharStr(&c, &value);
          EXPECT_EQ(k.status, stat);
          if (k.status == 0) {
            std::string want = ascii;
            if (k.cuts) want.resize(pos);
            want.insert(pos, k.value);
            ASSERT_NE(nullptr, value);
            EXPECT_EQ(hex(want), hex(value));
            EXPECT_EQ(0u, c.errorInfo.stkx);
          } else {
            EXPECT_EQ(kept, value);
            EXPECT_EQ(unit("xerDecDynAscCharStr"), outerUnit(c));
          }
          rtFreeContext(&c);
        }
}

// Every byte that takes an escape, and tab, line feed and carriage return,
// at every position of texts around the word sizes and around the longest
// text escaped in the local buffer (42 escapes of 6 bytes): the element
// written in one write holds the slow path's escapes.
TEST(WordScan, EveryEscapeAtEveryPosition) {
  std::vector<int> bytes = {'&', '<', '>'};
  for (int b = 1; b < 0x20; ++b) bytes.push_back(b);
  for (bool canonical : {false, true})
    for (size_t len : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 41, 42, 43})
      for (size_t pos = 0; pos < len; ++pos)
        for (int b : bytes) {
          // The rest of the text escaped too when long: the local buffer's limit.
          std::string text(len, len > 40 ? '\x01' : 'q');
          text[pos] = static_cast<char>(b);
          SCOPED_TRACE(std::string(canonical ? "canonical" : "basic") + ", " + hex(text));
          ExactBlock t(text.c_str(), len + 1, pos % 8);
          ASN1CTXT c{};
          ASSERT_EQ(0, rtInitContext(&c, nullptr));
          ASSERT_EQ(0, xerSetEncBufPtr(&c, nullptr, 1024, canonical));
          afterElement(&c, 1);
          EXPECT_EQ(0, xerEncAscCharStr(&c, t.str(), "v"));
          EXPECT_EQ(element("v", escaped(text, canonical), canonical, 1),
                    std::string(reinterpret_cast<const char*>(c.msgBuffer.data), c.msgBuffer.index));
          rtFreeContext(&c);
        }
}

// Strings of every length up to 40 under names of the lengths where the
// copies change width, each in an exactly sized block at every alignment.
TEST(WordScan, EveryLengthAndAlignment) {
  for (bool canonical : {false, true})
    for (size_t tl = 0; tl <= 40; ++tl)
      for (size_t nl : {0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40})
        for (size_t align = 0; align < 8; ++align) {
          const std::string name = nameOf(nl);
          const std::string text = textOf(tl, static_cast<unsigned>(tl * 8 + align), false);
          SCOPED_TRACE(std::string(canonical ? "canonical" : "basic") + ", text " + std::to_string(tl) +
                       ", name " + std::to_string(nl) + ", offset " + std::to_string(align));
          ExactBlock n(name.c_str(), nl + 1, align);
          ExactBlock t(text.c_str(), tl + 1, 7 - align);
          ASN1CTXT c{};
          ASSERT_EQ(0, rtInitContext(&c, nullptr));
          ASSERT_EQ(0, xerSetEncBufPtr(&c, nullptr, 1024, canonical));
          afterElement(&c, 2);
          EXPECT_EQ(0, xerEncAscCharStr(&c, t.str(), n.str()));
          EXPECT_EQ(element(name, escaped(text, canonical), canonical, 2),
                    std::string(reinterpret_cast<const char*>(c.msgBuffer.data), c.msgBuffer.index));
          rtFreeContext(&c);
        }
}

}  // namespace
