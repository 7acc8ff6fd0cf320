// Hostile documents through both readers and every kind of source: the
// limits on nesting, attributes and token size, NUL bytes and what follows
// the document element, white space outside it, the reads a long token
// takes, and messages of one line.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "asn1status.h"
#include "readerTestUtil.h"

namespace {

enum class Source { Memory, File, Stream, ByteStream };
const Source kSources[] = {Source::Memory, Source::File, Source::Stream, Source::ByteStream};

const char* sourceName(Source s) {
  switch (s) {
    case Source::Memory: return "memory";
    case Source::File: return "file";
    case Source::Stream: return "stream";
    default: return "stream of single bytes";
  }
}

std::string repeat(const std::string& s, size_t n) {
  std::string r;
  r.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) r += s;
  return r;
}

// <a a0="" ... a(n-1)=""/>
std::string attributes(size_t n) {
  std::string d = "<a";
  for (size_t i = 0; i < n; ++i) d += " a" + std::to_string(i) + "=\"\"";
  return d + "/>";
}

std::string nest(size_t n) { return repeat("<e>", n) + repeat("</e>", n); }

template <class R>
struct ReaderLimits : ::testing::Test {
  EventLog log;
  R reader{&log};

  // Single-byte reads only for documents small enough for them.
  int parse(const std::string& doc, Source src) {
    log.text.clear();
    switch (src) {
      case Source::Memory:
        return reader.parse(bytes(doc), static_cast<uint32_t>(doc.size()));
      case Source::File: {
        TempFile f("limits.xml", doc);
        return reader.parse(f.path());
      }
      case Source::Stream: {
        ChunkStream s(doc, 4000);
        return reader.parse(s);
      }
      default: {
        ChunkStream s(doc, doc.size() < 100000 ? 1 : 4000);
        return reader.parse(s);
      }
    }
  }

  // A refusal with ERR_XML_PARSE at line and column (where not 0), its
  // message one line holding want.
  void expectRefused(const std::string& doc, Source src, int32_t line, int32_t column, const char* want) {
    SCOPED_TRACE(sourceName(src));
    EXPECT_EQ(ERR_XML_PARSE, parse(doc, src));
    int32_t l = 0, c = 0;
    const char* message = reader.getParseError(&l, &c);
    ASSERT_NE(nullptr, message);
    EXPECT_NE(nullptr, std::strstr(message, want)) << message;
    EXPECT_EQ(nullptr, std::strpbrk(message, "\r\n")) << message;
    if (line != 0) {
      EXPECT_EQ(line, l);
    }
    if (column != 0) {
      EXPECT_EQ(column, c);
    }
  }
};
TYPED_TEST_SUITE(ReaderLimits, ReaderTypes, ReaderNames);

TYPED_TEST(ReaderLimits, Defaults) {
  const OSXMLReaderLimits& l = this->reader.getLimits();
  EXPECT_EQ(256u, l.maxDepth);
  EXPECT_EQ(256u, l.maxAttributes);
  EXPECT_EQ(16u * 1024 * 1024, l.maxTokenBytes);
}

// The limit itself passes, one more is refused where it starts, from every
// source; both readers refuse with the same message at the same place.
TYPED_TEST(ReaderLimits, AttributesAndDepth) {
  const std::string deepest = nest(256);
  for (Source src : kSources) {
    SCOPED_TRACE(sourceName(src));
    EXPECT_EQ(0, this->parse(attributes(256), src));
    EXPECT_EQ(0, this->parse(deepest, src));
    EXPECT_EQ(0, this->parse("<r>\n" + nest(255) + "\n</r>", src));
  }
  // The 257th attribute, a256, is refused at its name: after "<a", the
  // attributes a0..a9, a10..a99 and a100..a255, and a space.
  const int32_t col257 = 2 + 10 * 6 + 90 * 7 + 156 * 8 + 2;
  for (Source src : kSources) {
    this->expectRefused(attributes(257), src, 1, col257, "attributes");
    this->expectRefused(attributes(100000), src, 1, col257, "attributes");
    // Level 257, at its '<'.
    this->expectRefused("<r>\n" + nest(256) + "\n</r>", src, 2, 255 * 3 + 1, "nested");
    this->expectRefused(repeat("<e>", 10000000 / 3), src, 1, 256 * 3 + 1, "nested");
  }
  // An empty element counts as a level too.
  this->expectRefused(repeat("<e>", 256) + "<x/>" + repeat("</e>", 256), Source::Memory, 1, 256 * 3 + 1,
                      "nested");
  // The events before the refusal arrive, none after it.
  this->parse(repeat("<e>", 300), Source::Memory);
  EXPECT_EQ(repeat("+e\n", 256), this->log.text);
}

TYPED_TEST(ReaderLimits, SetLimits) {
  OSXMLReaderLimits limits;
  limits.maxDepth = 3;
  limits.maxAttributes = 1;
  limits.maxTokenBytes = 12;
  this->reader.setLimits(limits);
  EXPECT_EQ(3u, this->reader.getLimits().maxDepth);
  const struct {
    const char* doc;   // passes
    const char* over;  // refused
    int32_t column;    // where
    const char* what;
  } cases[] = {
      {"<a><b><c/></b></a>", "<a><b><c><d/></c></b></a>", 10, "nested"},
      {"<a x='1'/>", "<a x='1' y='2'/>", 10, "attributes"},
      {"<abcdefghijkl/>", "<abcdefghijklm/>", 2, "a name longer than the limit of 12 bytes"},
      {"<abcdefghijkl></abcdefghijkl>", "<a></abcdefghijklm>", 6, "a name"},
      {"<a abcdefghijkl='1'/>", "<a abcdefghijklm='1'/>", 4, "a name"},
      {"<a x='123456789012'/>", "<a x=\"1234567890123\"/>", 6, "an attribute value"},
      {"<a>&abcdefghijkl;</a>", "<a>&abcdefghijklm;</a>", 4, "a reference"},
      // Comments, processing instructions and CDATA sections count whole.
      {"<a><!--12345--></a>", "<a><!--123456--></a>", 4, "a comment"},
      {"<a><?p 123456?></a>", "<a><?p 1234567?></a>", 4, "a processing instruction"},
      {"<a>x<![CDATA[]]></a>", "<a>x<![CDATA[1]]></a>", 5, "a CDATA section"},
      // Character data is no token.
      {"<a>12345678901234567890</a>", nullptr, 0, nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.doc);
    for (Source src : {Source::Memory, Source::ByteStream}) {
      // The reference is no predefined entity: the parser refuses it, after
      // the guard has let it through.
      if (std::strchr(k.doc, '&') == nullptr) {
        EXPECT_EQ(0, this->parse(k.doc, src)) << sourceName(src);
      }
      if (k.over != nullptr) this->expectRefused(k.over, src, 1, k.column, k.what);
    }
  }
  limits.maxDepth = limits.maxAttributes = limits.maxTokenBytes = 0;
  this->reader.setLimits(limits);
  EXPECT_EQ(0, this->parse(nest(3000), Source::Memory));
  EXPECT_EQ(0, this->parse(attributes(3000), Source::Memory));
  this->reader.setLimits(OSXMLReaderLimits());
  EXPECT_EQ(ERR_XML_PARSE, this->parse(nest(3000), Source::Memory));
}

// The place of each kind of refusal after many lines of plain markup,
// with every line end and characters of more than one byte, for reads of
// every size: wherever the reads split the document, the line and column
// are the same.
TYPED_TEST(ReaderLimits, PlacesAgreeForReadsOfEverySize) {
  OSXMLReaderLimits limits;
  limits.maxDepth = 2;
  limits.maxAttributes = 1;
  limits.maxTokenBytes = 100;
  this->reader.setLimits(limits);
  // Three line ends a repetition: 121 is the line after them.
  const std::string lines = "<r>" + repeat("<a>x\xC3\xA9y</a>&amp;\r\n<b/>\r<c>z</c>\n", 40);
  const struct {
    std::string rest;
    int32_t column;
    const char* what;
  } cases[] = {
      {std::string("ab\xC3\xA9") + '\0' + "</r>", 4, "NUL"},
      {"x<d><e/></d></r>", 5, "nested"},
      {"<d \xC3\xA9='1' q='2'/></r>", 10, "attributes"},
      {"<d v='\n" + std::string(200, 'x') + "'/></r>", 6, "an attribute value"},
      {"\xC3\xA9<!--" + std::string(200, 'x') + "--></r>", 2, "a comment"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string doc = lines + k.rest;
    this->expectRefused(doc, Source::Memory, 121, k.column, k.what);
    for (size_t size = 1; size <= doc.size(); ++size) {
      SCOPED_TRACE(size);
      ChunkStream s(doc, size);
      EXPECT_EQ(ERR_XML_PARSE, this->reader.parse(s));
      int32_t line = 0, column = 0;
      const char* message = this->reader.getParseError(&line, &column);
      ASSERT_NE(nullptr, message);
      EXPECT_NE(nullptr, std::strstr(message, k.what)) << message;
      EXPECT_EQ(121, line);
      EXPECT_EQ(k.column, column);
    }
  }
}

// The default token limit, 16 MiB, on a comment counted with its
// delimiters: at the limit it passes, one byte more is refused at the '<'.
TYPED_TEST(ReaderLimits, LargestToken) {
  const size_t limit = 16u * 1024 * 1024;
  std::string doc = "<a>\n <!--" + std::string(limit - 7, 'x') + "--></a>";
  EXPECT_EQ(0, this->parse(doc, Source::Memory));
  doc.insert(10, "x");
  this->expectRefused(doc, Source::Memory, 2, 2, "a comment longer than the limit of 16777216 bytes");
  this->expectRefused(doc, Source::Stream, 2, 2, "a comment");
}

// A NUL byte anywhere, and anything after the document element but white
// space, comments and processing instructions, are refused, from every
// source.
TYPED_TEST(ReaderLimits, CheckedToTheEnd) {
  using namespace std::string_literals;
  const struct {
    std::string doc;
    int32_t line, column;  // where the NUL is; 0 for the parser's refusals
  } refused[] = {
      {"<PersonnelRecords/>\0<<<junk"s, 1, 20},
      {"<a/>\n\0"s, 2, 1},
      {"\0<a/>"s, 1, 1},
      {"\xFF\xFE<\0a\0/\0>\0"s, 1, 4},  // UTF-16
      {"<a>x\0y</a>"s, 1, 5},
      {"<a x='\0'/>"s, 1, 7},
      {"<!--\0--><a/>"s, 1, 5},
      {"<a><![CDATA[\0]]></a>"s, 1, 13},
      {"<a/><?p \0?>"s, 1, 9},
      {"<a/>" + std::string(100000, ' ') + "\0"s, 1, 100005},
      {"<a/>junk", 0, 0},
      {"<a/>\n<b/>", 0, 0},
      {"<a/>&amp;", 0, 0},
      {"<a/><![CDATA[x]]>", 0, 0},
      {"<a/><!-- -- -->", 0, 0},
      {"<a/>" + std::string(100000, '\n') + "x", 0, 0},
  };
  for (const auto& k : refused) {
    SCOPED_TRACE(k.doc.substr(0, 40));
    for (Source src : kSources) {
      this->expectRefused(k.doc, src, k.line, k.column, k.line != 0 ? "NUL" : "");
    }
  }
  const std::string accepted[] = {
      "<a/> <!--c-->\n<?p x?>\r\n",
      "<a/>" + std::string(100000, ' ') + "<!--c-->" + std::string(100000, '\n'),
  };
  for (const auto& doc : accepted) {
    for (Source src : kSources) {
      SCOPED_TRACE(sourceName(src));
      EXPECT_EQ(0, this->parse(doc, src));
      EXPECT_EQ("+a\n-a\n", this->log.text);
    }
  }
}

// White space before and after the document element, however long, is
// accepted, and the lines of later failures are the document's; before an
// XML declaration it stays refused.
TYPED_TEST(ReaderLimits, WhiteSpaceOutsideTheDocumentElement) {
  const std::string lines(100000, '\n');
  const std::string spaces(100000, ' ');
  const std::string mixed = repeat(" \t\r\n", 30000);  // 30,000 lines for both readers
  for (Source src : {Source::Memory, Source::File, Source::Stream}) {
    SCOPED_TRACE(sourceName(src));
    EXPECT_EQ(0, this->parse(lines + "<a>x</a>" + lines, src));
    EXPECT_EQ("+a\n=x\n-a\n", this->log.text);
    EXPECT_EQ(0, this->parse(spaces + mixed + "<!---->" + spaces + "<a/>" + mixed + spaces, src));
    // More than the ten megabytes that libxml2 once looked ahead.
    EXPECT_EQ(0, this->parse("<a/>" + std::string(11000000, '\n'), src));
    // The place of a failure after the white space, the parser's own.
    this->expectRefused(lines + "<a>\n<b></a>", src, 100002, 0, "");
    int32_t line = 0, column = 0;
    this->reader.getParseError(&line, &column);
    EXPECT_EQ(100002, line);
    this->expectRefused(lines + "  <?xml version='1.0'?><a/>", src, 0, 0, "");
    this->expectRefused(mixed + "<a/>" + mixed + "<!-- -- -->", src, 0, 0, "");
    this->reader.getParseError(&line, &column);
    EXPECT_EQ(60001, line);
    // The guard's refusals count lines as the parsers do.
    this->expectRefused(lines + spaces + "<a>" + std::string(1, '\0') + "</a>", src, 100001, 100004, "NUL");
  }
  this->expectRefused(std::string(100000, ' ') + "<?xml version='1.0'?><a/>", Source::Memory, 0, 0, "");
  this->expectRefused(" <?xml version='1.0'?><a/>", Source::Memory, 0, 0, "");
}

// A token over many reads is not read in reads of one size: their number
// grows with the logarithm of its length (expat scans an unfinished token
// again at every call).
TYPED_TEST(ReaderLimits, ReadsOfALongToken) {
  long reads[2];
  const size_t sizes[2] = {1000000, 16000000};
  for (int i = 0; i < 2; ++i) {
    const std::string doc = "<a><!--" + std::string(sizes[i], 'x') + "--></a>";
    ChunkStream s(doc, doc.size());
    this->log.text.clear();
    EXPECT_EQ(0, this->reader.parse(s));
    reads[i] = s.reads;
  }
  // Reads of one size would be 16 times as many, 245 against 16. libxml2
  // and the builtin reader take their input as they need it: their reads
  // stay of one size.
  if (std::is_same<TypeParam, OSXMLExpatReader>::value) {
    EXPECT_LE(reads[1], reads[0] + 6) << reads[0] << " " << reads[1];
  }
}

// Every message is one line; libxml2 names the line of the open element of
// a mismatched end tag.
TYPED_TEST(ReaderLimits, MessagesOfOneLine) {
  const char* docs[] = {"<a>\xFF</a>", "<a>\n\n<b>\n</a>", "<a b='<'/>", "<a></a >x", "<a>&#0;</a>",
                        "<?xml version='1.0' encoding='no-such-encoding'?><a/>"};
  for (const char* doc : docs) {
    SCOPED_TRACE(doc);
    if (readsUtf8Only<TypeParam>() && std::strstr(doc, "encoding=") != nullptr) {
      EXPECT_EQ(ERR_XML_ENCODING, this->parse(doc, Source::Memory));
      const char* message = this->reader.getParseError(nullptr, nullptr);
      ASSERT_NE(nullptr, message);
      EXPECT_EQ(nullptr, std::strpbrk(message, "\r\n")) << message;
      continue;
    }
    this->expectRefused(doc, Source::Memory, 0, 0, "");
  }
  this->parse("<a>\n\n<b>\n</a>", Source::Memory);
  const std::string message = this->reader.getParseError(nullptr, nullptr);
  if (std::is_same<TypeParam, OSXMLLibxml2Reader>::value) {
    EXPECT_NE(std::string::npos, message.find("b line 3 and a")) << message;
  }
  EXPECT_EQ(std::string::npos, message.find("line 0")) << message;
}

}  // namespace
