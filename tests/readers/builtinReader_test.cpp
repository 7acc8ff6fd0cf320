// What only the builtin reader has: the rules of the XML language that it
// checks itself, each at its edge; the same events however the input is
// split into reads; text handed on from the input in place; its byte
// searches, vector and portable, and its UTF-8 decoder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "OSXMLBuiltinReader.hpp"
#include "asn1status.h"
#include "readerTestUtil.h"
#include "xmlScan.hpp"

namespace {

using namespace std::string_literals;

// Events with adjacent text joined, as "+name a=v", "=text", "-name" joined
// by '|'.
class Joined : public OSXMLContentHandler {
 public:
  void startElement(const char*, const char*, const char* qName, const char* const* attrs) override {
    flush();
    log += std::string("|+") + qName;
    for (; attrs != nullptr && attrs[0] != nullptr; attrs += 2) log += std::string(" ") + attrs[0] + "=" + attrs[1];
  }
  void characters(const char* text, uint32_t length) override { pending.append(text, length); }
  void endElement(const char*, const char*, const char* qName) override {
    flush();
    log += std::string("|-") + qName;
  }
  void flush() {
    if (!pending.empty()) log += "|=" + pending;
    pending.clear();
  }
  std::string log, pending;
};

// The first read gives `first` bytes, the others the rest in reads of `size`.
class SplitStream : public OSCInputStream {
 public:
  SplitStream(const std::string& data, size_t first, size_t size) : mData(data), mFirst(first), mSize(size) {}
  long read(unsigned char* buffer, size_t room) override {
    size_t n = mPos == 0 ? mFirst : mSize;
    if (n > mData.size() - mPos) n = mData.size() - mPos;
    if (n > room) n = room;
    std::memcpy(buffer, mData.data() + mPos, n);
    mPos += n;
    return static_cast<long>(n);
  }
  int close() override { return 0; }

 private:
  std::string mData;
  size_t mFirst, mSize;
  size_t mPos = 0;
};

// n lines of white space, each a CR LF, a LF or a CR.
std::string repeatLines(size_t n) {
  std::string r;
  for (size_t i = 0; i < n; ++i) r += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r";
  return r;
}

int parseMemory(OSXMLBuiltinReader& r, const std::string& doc) {
  return r.parse(bytes(doc), static_cast<uint32_t>(doc.size()));
}

// Each rule of the language at its edge: the status from memory, the same
// from a stream of single bytes.
TEST(BuiltinReader, LanguageRules) {
  const int P = ERR_XML_PARSE;
  const struct {
    std::string doc;
    int status;
  } cases[] = {
      // The XML declaration: at the very start (after a byte-order mark) only.
      {"<?xml version='1.0'?><a/>", 0},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding='utf-8' standalone='yes' ?>\n<a/>", 0},
      {"<?xml version='1.9'?><a/>", 0},
      {"<?xml-stylesheet href='x'?><a/>", 0},
      {" <?xml version='1.0'?><a/>", P},
      {"<a/><?xml version='1.0'?>", P},
      {"<?xml?><a/>", P},
      {"<?xml version='2.0'?><a/>", P},
      {"<?xml version='1.'?><a/>", P},
      {"<?xml encoding='UTF-8'?><a/>", P},
      {"<?xml version='1.0'encoding='UTF-8'?><a/>", P},
      {"<?xml version='1.0' standalone='maybe'?><a/>", P},
      {"<?xml version='1.0' encoding='8bit'?><a/>", P},
      {"<?xml version='1.0' encoding='ISO-8859-1'?><a/>", ERR_XML_ENCODING},
      {"\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-16'?><a/>", ERR_XML_ENCODING},
      // Processing instructions: no target xml in any case but the declaration.
      {"<a><?pi?><?pi  x ?y?></a>", 0},
      {"<?XML version='1.0'?><a/>", P},
      {"<a><?xMl x?></a>", P},
      {"<a><?pi?x?></a>", P},
      {"<a><?pi x</a>", P},
      // Document type declarations are refused; before the document element
      // with their own status.
      {"<!DOCTYPE a><a/>", ERR_XML_DTD},
      {"<!--c--><!DOCTYPE a [<!ENTITY x 'y'>]><a/>", ERR_XML_DTD},
      {"<a/><!DOCTYPE a>", P},
      {"<a><!ELEMENT x></a>", P},
      // One document element; around it white space, comments and PIs only.
      {"\r\n<!----><?p?> <a/> <!--x--><?p x?>\n", 0},
      {"", P},
      {" \n", P},
      {"<a>", P},
      {"<a/><b/>", P},
      {"x<a/>", P},
      {"<a/>x", P},
      {"</a>", P},
      {"<a></b>", P},
      {"<a></a \n>", 0},
      // End tags against open names of up to 16 bytes and beyond.
      {"<abcdefghijklmnop></abcdefghijklmnop>", 0},
      {"<abcdefghijklmnop></abcdefghijklmnoq>", P},
      {"<abcdefghijklmnopq></abcdefghijklmnopr>", P},
      {"<ab></abc>", P},
      {"<abc></ab>", P},
      {"<r><abcdefghijklmnop></Abcdefghijklmnop></r>", P},
      // Names: the NameStartChar and NameChar classes of the fifth edition.
      {"<:a _b='' c.d-e9='1' \xC3\x80\xC2\xB7\xCC\x80='' \xF3\xAF\xBF\xBF=''/>", 0},
      {"<1a/>", P},
      {"<-a/>", P},
      {"<\xC2\xB7/>", P},
      {"<a\xC3\x97/>", P},
      // Attributes: separated by white space, quoted, unique, no '<' or bare '&'.
      {"<a\n\tb\r\n=\r'1'\nc = \"2\"/>", 0},
      {"<a b='1' b='2'/>", P},
      {"<a b='1'c='2'/>", P},
      {"<a b=1/>", P},
      {"<a b/>", P},
      {"<a b='<'/>", P},
      {"<a b='&'/>", P},
      {"<a b='1/>", P},
      // Characters: well-formed UTF-8, each a Char.
      {"<a>\t\x7F\xC2\x80\xEF\xBF\xBD\xF4\x8F\xBF\xBF</a>", 0},
      {"<a>\x01</a>", P},
      {"<a>\x80</a>", P},
      {"<a>\xC0\x80</a>", P},
      {"<a>\xC3</a>", P},
      {"<a>\xED\xA0\x80</a>", P},
      {"<a>\xEF\xBF\xBE</a>", P},
      {"<a>\xF4\x90\x80\x80</a>", P},
      {"<a b='\x1F'/>", P},
      {"<a><!--\xFF--></a>", P},
      // References: the five entities, character references naming a Char.
      {"<a>&#x10FFFF;&#xFFFD;&#9;&#x20;&#32;</a>", 0},
      {"<a>&#0;</a>", P},
      {"<a>&#xD800;</a>", P},
      {"<a>&#xFFFE;</a>", P},
      {"<a>&#x110000;</a>", P},
      {"<a>&#99999999999999999999;</a>", P},
      {"<a>&#;</a>", P},
      {"<a>&#x;</a>", P},
      {"<a>&#12a;</a>", P},
      {"<a>&#X41;</a>", P},
      {"<a>&amp</a>", P},
      {"<a>& b</a>", P},
      {"<a>&nbsp;</a>", P},
      // "]]>" only as the end of a CDATA section; CDATA only in content.
      {"<a>]] ]>]</a>", 0},
      {"<a><![CDATA[]]]></a>", 0},
      {"<a>]]]></a>", P},
      {"<![CDATA[x]]><a/>", P},
      {"<a><![cdata[x]]></a>", P},
      {"<a><![CDATA[x</a>", P},
      // Comments: no "--" inside, none ending in "-".
      {"<a><!-- - --></a>", 0},
      {"<a><!-- -- --></a>", P},
      {"<a><!-- ---></a>", P},
      {"<a><!- x --></a>", P},
  };
  OSXMLBuiltinReader reader;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.doc);
    EXPECT_EQ(k.status, parseMemory(reader, k.doc));
    if (k.status != 0) {
      int32_t line = 0, column = 0;
      const char* message = reader.getParseError(&line, &column);
      ASSERT_NE(nullptr, message);
      EXPECT_EQ(nullptr, std::strpbrk(message, "\r\n")) << message;
      EXPECT_GE(line, 1);
      EXPECT_GE(column, 1);
    }
    ChunkStream s(k.doc, 1);
    EXPECT_EQ(k.status, reader.parse(s));
  }
}

// Each refusal names its fault, at its place.
TEST(BuiltinReader, MessagesNameTheFault) {
  const struct {
    const char* doc;
    const char* what;
    int32_t line, column;
  } cases[] = {
      {"   <?xml version='1.0'?><a/>", "not at the start", 1, 4},
      {"\xEF\xBB\xBF<?xml?><a/>", "malformed XML declaration", 1, 7},
      {"<?xml version='1.0' encoding='latin1'?><a/>", "other than UTF-8", 1, 31},
      {"<a>\n <b></a>", "does not match", 2, 5},
      {"<a x='1'\r\n x='2'/>", "given twice", 2, 2},
      {"<a>x]]>", "']]>'", 1, 5},
      {"<a><!-- -- --></a>", "'--'", 1, 9},
      {"<a>&b;</a>", "not declared", 1, 4},
      {"<a>\xC3\xA9\x01</a>", "not allowed", 1, 5},
      {"<a/>\n<b/>", "second document element", 2, 1},
  };
  OSXMLBuiltinReader reader;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.doc);
    EXPECT_NE(0, parseMemory(reader, k.doc));
    int32_t line = 0, column = 0;
    const std::string message = reader.getParseError(&line, &column);
    EXPECT_NE(std::string::npos, message.find(k.what)) << message;
    EXPECT_EQ(k.line, line);
    EXPECT_EQ(k.column, column);
  }
}

// The same events from memory and from a stream split at every byte, and
// in reads of a few bytes each.
TEST(BuiltinReader, SameEventsWhereverReadsSplit) {
  const std::string docs[] = {
      "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>\r\n<r a='x&amp;y&#10;\r\nz' b=\"\xC3\xA9\">"
      "t\r\n\xE2\x82\xAC&lt;&#x1F600;]]<![CDATA[c\r\n]]]]><!-- c --><?p d?>\r<e/>\xF0\x9F\x98\x80</r>\n",
      "<a>" + std::string(70, ' ') + "<b  x = '1'\ty='2' />x\ry</a>",
  };
  for (const std::string& doc : docs) {
    SCOPED_TRACE(doc);
    Joined whole;
    OSXMLBuiltinReader reader(&whole);
    ASSERT_EQ(0, parseMemory(reader, doc));
    whole.flush();
    for (size_t first = 1; first <= doc.size(); ++first) {
      for (size_t size : {1, 3, 1000}) {
        SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(size));
        Joined split;
        reader.setContentHandler(&split);
        SplitStream s(doc, first, size);
        ASSERT_EQ(0, reader.parse(s));
        split.flush();
        EXPECT_EQ(whole.log, split.log);
      }
    }
  }
}

// A token over the limit is refused with the same message at the same
// place from memory and from reads of every size, wherever the token's
// scan finds a fault after the limit.
TEST(BuiltinReader, LimitRefusedAlikeWhereverReadsSplit) {
  OSXMLReaderLimits limits;
  limits.maxTokenBytes = 24;
  const std::string docs[] = {
      "<?xml version=\"1.0\" standaloneo",
      "<?xml version=\"1.0\"           x?><a/>",
      "<a><?p                       \x01?></a>",
      "<a><!--                     --x--></a>",
      "<a b='                         \x01'/>",
  };
  OSXMLBuiltinReader reader;
  reader.setLimits(limits);
  for (const std::string& doc : docs) {
    SCOPED_TRACE(doc);
    ASSERT_EQ(ERR_XML_PARSE, parseMemory(reader, doc));
    int32_t line = 0, column = 0;
    const std::string message = reader.getParseError(&line, &column);
    EXPECT_NE(std::string::npos, message.find("longer than the limit of 24 bytes")) << message;
    for (size_t size = 1; size <= doc.size(); ++size) {
      SCOPED_TRACE(size);
      ChunkStream s(doc, size);
      ASSERT_EQ(ERR_XML_PARSE, reader.parse(s));
      int32_t l = 0, c = 0;
      EXPECT_EQ(message, reader.getParseError(&l, &c));
      EXPECT_EQ(line, l);
      EXPECT_EQ(column, c);
    }
  }
}

// Text that needs no unescaping and holds no CR reaches the handler from
// the caller's memory, whole, and as followed by its end tag; text with
// references or CRs, joined with them replaced, from the reader's own; a
// CDATA section's text never as followed by its end tag.
TEST(BuiltinReader, TextInPlace) {
  struct Texts : OSXMLContentHandler {
    void startElement(const char*, const char*, const char*, const char* const*) override {}
    void endElement(const char*, const char*, const char*) override {}
    void characters(const char* text, uint32_t length) override { add(text, length, false); }
    void charactersBeforeEnd(const char* text, uint32_t length) override { add(text, length, true); }
    void add(const char* text, uint32_t length, bool beforeEnd) {
      got.push_back({std::string(text, length), text >= begin && text < end, beforeEnd});
    }
    struct Got {
      std::string text;
      bool inPlace;
      bool beforeEnd;
      bool operator==(const Got& o) const {
        return text == o.text && inPlace == o.inPlace && beforeEnd == o.beforeEnd;
      }
    };
    std::vector<Got> got;
    const char* begin = nullptr;
    const char* end = nullptr;
  } texts;
  const std::string doc = "<r><a>plain \xC3\xA9 text</a><b>x&amp;y</b><c>1\r\n2</c><d><![CDATA[cd]]></d>tail<e/></r>";
  texts.begin = doc.data();
  texts.end = doc.data() + doc.size();
  OSXMLBuiltinReader reader(&texts);
  ASSERT_EQ(0, parseMemory(reader, doc));
  const std::vector<Texts::Got> want = {
      {"plain \xC3\xA9 text", true, true}, {"x&y", false, true}, {"1\n2", false, true},
      {"cd", true, false},                 {"tail", true, false},
  };
  EXPECT_EQ(want, texts.got);
}

// White space alone is dropped where the handler says, at the time it is
// handed on: the handler changes its mind element by element (all but k
// have element-only content, a character reference's space too).
TEST(BuiltinReader, BlankTextDroppedWhereTheHandlerSays) {
  struct Dropping : Joined {
    void startElement(const char* u, const char* l, const char* q, const char* const* a) override {
      Joined::startElement(u, l, q, a);
      mDropsBlankText = q[0] == 'd';
    }
    void endElement(const char* u, const char* l, const char* q) override {
      Joined::endElement(u, l, q);
      mDropsBlankText = true;
    }
  } h;
  OSXMLBuiltinReader reader(&h);
  ASSERT_EQ(0, parseMemory(reader, "<d> \n\t<k> </k>\r\n<d2>&#32;</d2><d3> x </d3></d>"));
  h.flush();
  EXPECT_EQ("|+d|+k|= |-k|+d2|-d2|+d3|= x |-d3|-d", h.log);
}

// Duplicate attributes are found among many too, where names are hashed.
TEST(BuiltinReader, DuplicateAmongManyAttributes) {
  OSXMLReaderLimits unlimited;
  unlimited.maxAttributes = 0;
  OSXMLBuiltinReader reader;
  reader.setLimits(unlimited);
  for (size_t n : {15, 16, 17, 40, 5000}) {
    std::string doc = "<a";
    for (size_t i = 0; i < n; ++i) doc += " n" + std::to_string(i) + "=''";
    SCOPED_TRACE(n);
    EXPECT_EQ(0, parseMemory(reader, doc + "/>"));
    for (size_t dup : {size_t(0), n / 2, n - 1}) {
      EXPECT_EQ(ERR_XML_PARSE, parseMemory(reader, doc + " n" + std::to_string(dup) + "='x'/>")) << dup;
    }
  }
}

// What need not be kept whole is let go as it is read: white space outside
// the document element and between the parts of a tag, long comments,
// processing instructions, CDATA sections and attribute values. The
// reader's buffer (the room it asks each read to fill) stays small however
// long they are; a name, which the handler is given whole, is kept.
TEST(BuiltinReader, LongRunsNotKept) {
  struct Room : OSCInputStream {
    explicit Room(std::string d) : data(std::move(d)) {}
    long read(unsigned char* buffer, size_t room) override {
      if (room > largest) largest = room;
      size_t n = std::min<size_t>(std::min<size_t>(room, 4096), data.size() - pos);
      std::memcpy(buffer, data.data() + pos, n);
      pos += n;
      return static_cast<long>(n);
    }
    int close() override { return 0; }
    std::string data;
    size_t pos = 0;
    size_t largest = 0;
  };
  const std::string run(4u << 20, ' ');
  const std::string lines = repeatLines(1u << 20);
  const std::string docs[] = {
      run + "<a/>",
      "<a/>" + lines + run,
      "<a" + run + "b" + run + "=" + run + "'1'" + run + "/>",
      "<a></a" + run + ">",
      "<?xml version='1.0'?>" + run + "<a/>",
      "<a><!--" + run + "--></a>",
      "<a><?p " + run + "?></a>",
      "<a><![CDATA[" + lines + "]]></a>",
      "<a b='" + lines + "'/>",
  };
  OSXMLBuiltinReader reader;
  for (const std::string& doc : docs) {
    SCOPED_TRACE(doc.substr(0, 8));
    Room s(doc);
    ASSERT_EQ(0, reader.parse(s));
    EXPECT_LE(s.largest, 256u * 1024);
  }
  Room s("<a" + std::string(4u << 20, 'n') + "/>");
  ASSERT_EQ(0, reader.parse(s));
  EXPECT_GT(s.largest, 4u << 20);
}

// A long CDATA section handed on in pieces gives the text whole, its line
// ends made LF wherever the pieces end.
TEST(BuiltinReader, LongCdataInPieces) {
  std::string body, want;
  for (size_t i = 0; i < 300000; ++i) {
    body += i % 7 == 0 ? "\r\n" : i % 11 == 0 ? "\r" : "x\xC3\xA9";
    want += i % 7 == 0 || i % 11 == 0 ? "\n" : "x\xC3\xA9";
  }
  const std::string doc = "<r>\n<a><![CDATA[" + body + "]]></a></r>";
  for (size_t size : {0, 1000, 4093, 65536}) {
    SCOPED_TRACE(size);
    Joined h;
    OSXMLBuiltinReader reader(&h);
    if (size == 0) {
      ASSERT_EQ(0, parseMemory(reader, doc));
    } else {
      ChunkStream s(doc, size);
      ASSERT_EQ(0, reader.parse(s));
    }
    h.flush();
    EXPECT_TRUE(h.log == "|+r|=\n|+a|=" + want + "|-a|-r") << h.log.size();
  }
}

// A long token over the limit is refused at its start from every source,
// whether its bytes were kept or let go.
TEST(BuiltinReader, LongTokenRefusedAtItsStart) {
  const std::string body(300000, 'x');
  const struct {
    std::string doc;
    const char* what;
  } cases[] = {
      {"<r>\n\xC3\xA9<![CDATA[" + body + "]]></r>", "a CDATA section"},
      {"<r>\n\xC3\xA9<!--" + body + "--></r>", "a comment"},
      {"<r>\n\xC3\xA9<?p " + body + "?></r>", "a processing instruction"},
      {"<r>\n\xC3\xA9<a b='" + body + "'/></r>", "an attribute value"},
  };
  OSXMLReaderLimits limits;
  limits.maxTokenBytes = 200000;
  OSXMLBuiltinReader reader;
  reader.setLimits(limits);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    for (size_t size : {0, 1000, 65536}) {
      SCOPED_TRACE(size);
      ChunkStream s(k.doc, size == 0 ? k.doc.size() : size);
      EXPECT_EQ(ERR_XML_PARSE, size == 0 ? parseMemory(reader, k.doc) : reader.parse(s));
      int32_t line = 0, column = 0;
      const std::string message = reader.getParseError(&line, &column);
      EXPECT_NE(std::string::npos, message.find(k.what)) << message;
      EXPECT_EQ(2, line);
      EXPECT_EQ(std::strcmp(k.what, "an attribute value") == 0 ? 7 : 2, column);
    }
  }
}

// Both searches find the first byte that needs a look, for every byte
// value at every place of a block and its tail.
TEST(BuiltinScan, SearchesAgreeForEveryByte) {
  using namespace xerrt_reader::scan;
  for (int white = 0; white < 2; ++white) {
    for (int v = 0; v < 256; ++v) {
      const unsigned char b = static_cast<unsigned char>(v);
      const bool stop = white ? stops<true>(b, '<', '&', '"') : stops<false>(b, '<', '&', '"');
      const bool want = b == '<' || b == '&' || b == '"' || b >= 0x80 || (b < 0x20 && (white || (b != 9 && b != 10)));
      ASSERT_EQ(want, stop) << v;
      for (size_t at = 0; at < 40; ++at) {
        unsigned char block[40];
        std::memset(block, 'x', sizeof block);
        block[at] = b;
        const size_t expect = stop ? at : sizeof block;
        const size_t portable = white ? findStopPortable<true>(block, sizeof block, '<', '&', '"')
                                      : findStopPortable<false>(block, sizeof block, '<', '&', '"');
        ASSERT_EQ(expect, portable) << v << " at " << at;
#ifdef XMLSCAN_SSE2
        const size_t sse2 = white ? findStopSse2<true>(block, sizeof block, '<', '&', '"')
                                  : findStopSse2<false>(block, sizeof block, '<', '&', '"');
        ASSERT_EQ(expect, sse2) << v << " at " << at;
#endif
      }
    }
  }
}

// Both runs of white space end at the first other byte, wherever it is.
TEST(BuiltinScan, SpaceRunsAgree) {
  using namespace xerrt_reader::scan;
  for (int v = 0; v < 256; ++v) {
    for (size_t at = 0; at < 40; ++at) {
      std::string block(40, " \t\r\n"[at % 4]);
      block[at] = static_cast<char>(v);
      const bool white = v == ' ' || v == '\t' || v == '\r' || v == '\n';
      const size_t want = white ? block.size() : at;
      ASSERT_EQ(want, spaceRunPortable(bytes(block), block.size())) << v << " at " << at;
#ifdef XMLSCAN_SSE2
      ASSERT_EQ(want, spaceRunSse2(bytes(block), block.size())) << v << " at " << at;
#endif
    }
  }
}

// Both counts of lines and columns agree with a count byte by byte, for
// line ends and characters of every length at every place of a block,
// counted in two parts split anywhere.
TEST(BuiltinScan, CountsAgree) {
  using namespace xerrt_reader::scan;
  const std::string pieces[] = {"\r\n", "\r", "\n", "\r\r\n\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  for (const std::string& piece : pieces) {
    for (size_t at = 0; at < 140; ++at) {
      const std::string text = std::string(at, 'x') + piece + std::string(at % 2 == 0 ? 40 : 70, 'y') + piece + "z";
      // By hand: each line end, each byte that starts a character.
      Place want;
      for (size_t k = 0; k < text.size(); ++k) {
        const unsigned char b = static_cast<unsigned char>(text[k]);
        if (b == '\r' || (b == '\n' && (k == 0 || text[k - 1] != '\r'))) {
          ++want.line;
          want.column = 1;
        } else if (b == '\n') {
          want.column = 1;
        } else if ((b & 0xC0) != 0x80) {
          ++want.column;
        }
      }
      for (size_t split = 0; split <= text.size(); ++split) {
        SCOPED_TRACE(std::to_string(at) + " split " + std::to_string(split));
        Place portable, vector;
        countPortable(bytes(text), split, portable);
        countPortable(bytes(text) + split, text.size() - split, portable);
        EXPECT_EQ(want.line, portable.line);
        EXPECT_EQ(want.column, portable.column);
#ifdef XMLSCAN_SSE2
        countSse2(bytes(text), split, vector);
        countSse2(bytes(text) + split, text.size() - split, vector);
        EXPECT_EQ(want.line, vector.line);
        EXPECT_EQ(want.column, vector.column);
#endif
      }
    }
  }
}

TEST(BuiltinScan, DecodeUtf8) {
  using xerrt_reader::scan::decodeUtf8;
  const struct {
    std::string bytes;
    int length;  // 0 incomplete, -1 ill-formed
    uint32_t cp;
  } cases[] = {
      {"A", 1, 0x41},
      {"\xC2\x80", 2, 0x80},
      {"\xDF\xBF", 2, 0x7FF},
      {"\xE0\xA0\x80", 3, 0x800},
      {"\xED\x9F\xBF", 3, 0xD7FF},
      {"\xEE\x80\x80", 3, 0xE000},
      {"\xF0\x90\x80\x80", 4, 0x10000},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\xC1\xBF", -1, 0},       // overlong
      {"\xE0\x9F\xBF", -1, 0},   // overlong
      {"\xF0\x8F\xBF\xBF", -1, 0},
      {"\xED\xA0\x80", -1, 0},   // surrogate
      {"\xF4\x90\x80\x80", -1, 0},
      {"\xF5\x80\x80\x80", -1, 0},
      {"\x80", -1, 0},
      {"\xC3\x41", -1, 0},
      {"\xE2\x82", 0, 0},
      {"\xF0\x9F\x98", 0, 0},
      {"\xE2\x28", -1, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.bytes);
    uint32_t cp = 0;
    EXPECT_EQ(k.length, decodeUtf8(bytes(k.bytes), k.bytes.size(), &cp));
    if (k.length > 0) {
      EXPECT_EQ(k.cp, cp);
    }
  }
}

}  // namespace
