// Both readers against the same documents: the events they deliver, the
// three sources, failures, refused DTDs and exceptions from the handler.

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "asn1status.h"
#include "readerTestUtil.h"

namespace {

// Logs events as "+name a=v ...", "=text" (runs joined), "-name", joined
// by '|'. A non-null attribute list with no entries logs as "+name []",
// so a reader that passes an empty list where null is due shows up.
class Recorder : public OSXMLContentHandler {
 public:
  void startElement(const char* uri, const char* localName, const char* qName,
                    const char* const* attrs) override {
    flushText();
    std::string e = std::string("+") + qName;
    if (std::string(uri) != "" || std::string(localName) != qName) e += " !names";
    if (attrs != nullptr) {
      if (attrs[0] == nullptr) e += " []";
      for (; attrs[0] != nullptr; attrs += 2) e += std::string(" ") + attrs[0] + "=" + attrs[1];
    }
    events.push_back(e);
    count(0);
  }
  void characters(const char* text, uint32_t length) override {
    if (!inText) text_.clear();
    inText = true;
    text_.append(text, length);
    count(1);
  }
  void endElement(const char* uri, const char* localName, const char* qName) override {
    flushText();
    std::string e = std::string("-") + qName;
    if (std::string(uri) != "" || std::string(localName) != qName) e += " !names";
    events.push_back(e);
    count(2);
  }

  std::string log() {
    flushText();
    std::string r;
    for (const auto& e : events) r += (r.empty() ? "" : "|") + e;
    return r;
  }
  void clear() {
    events.clear();
    inText = false;
  }

  // When throwAt > 0: the throwAt-th event of kind throwOn (0 start,
  // 1 characters, 2 end) throws an exception of kind throwWhat.
  int throwOn = 0;
  int throwAt = 0;
  int throwWhat = 0;  // 0 OSRTSAXExceptionImpl, 1 std::runtime_error, 2 int

 private:
  void flushText() {
    if (inText) events.push_back("=" + text_);
    inText = false;
  }
  void count(int kind) {
    if (throwAt <= 0 || kind != throwOn || ++seen[kind] != throwAt) return;
    flushText();
    events.push_back("!");
    if (throwWhat == 0) throw OSRTSAXExceptionImpl(ERR_BAD_VALUE, "handler.cpp", 77);
    if (throwWhat == 1) throw std::runtime_error("handler failed");
    throw 42;
  }

  std::vector<std::string> events;
  std::string text_;
  bool inText = false;
  int seen[3] = {0, 0, 0};

 public:
  void rearm() { seen[0] = seen[1] = seen[2] = 0; }
};

class RecordingErrors : public OSXMLErrorHandler {
 public:
  void warning(const char*, int32_t, int32_t) override {}
  void error(const char*, int32_t, int32_t) override {}
  void fatalError(const char* message, int32_t line, int32_t) override {
    ++fatal;
    lastMessage = message != nullptr ? message : "(null)";
    lastLine = line;
  }
  void resetErrors() override { fatal = 0; }
  int fatal = 0;
  std::string lastMessage;
  int32_t lastLine = 0;
};

template <class R>
class ReaderTest : public ::testing::Test {
 protected:
  Recorder rec;
  R reader{&rec};

  int parseText(const std::string& doc) {
    rec.clear();
    return reader.parse(bytes(doc), static_cast<uint32_t>(doc.size()));
  }
  // A good parse after whatever went before must succeed and leave no error.
  void expectUsable() {
    EXPECT_EQ(0, parseText("<ok a='1'>x</ok>"));
    EXPECT_EQ("+ok a=1|=x|-ok", rec.log());
    EXPECT_EQ(nullptr, reader.getParseError(nullptr, nullptr));
  }
};
TYPED_TEST_SUITE(ReaderTest, ReaderTypes, ReaderNames);

TYPED_TEST(ReaderTest, Events) {
  const struct {
    const char* doc;
    const char* log;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", "+a|-a"},
      {"<a></a>", "+a|-a"},
      {"<a><b>x</b><c/>tail</a>", "+a|+b|=x|-b|+c|-c|=tail|-a"},
      // Names as written, xmlns declarations as attributes, order kept.
      {"<p:a xmlns:p='urn:x' xmlns=\"urn:d\" p:k='v' k=\"w\"><p:b/></p:a>",
       "+p:a xmlns:p=urn:x xmlns=urn:d p:k=v k=w|+p:b|-p:b|-p:a"},
      // Attribute values: references replaced, raw white space made spaces,
      // referenced white space kept.
      {"<a v=\"x&amp;y&lt;&#9;z&#10;&quot;'&#13;\t1\n2\r\n3\"/>", "+a v=x&y<\tz\n\"'\r 1 2 3|-a"},
      {"<a>&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#x20AC;&#x1F600;</a>",
       "+a|=<>&'\"AB\xE2\x82\xAC\xF0\x9F\x98\x80|-a"},
      {"<a><![CDATA[<x>&amp;]]>y</a>", "+a|=<x>&amp;y|-a"},
      {"<!-- c --><?pi x?><a><?pi y?>t<!--c-->u</a><!--after-->", "+a|=tu|-a"},
      {"\n<a> </a>\n", "+a|= |-a"},
      // Line ends: CR LF and a lone CR become LF; only a reference keeps a CR.
      {"<a>x\r\ny\rz&#13;\r</a>", "+a|=x\ny\nz\r\n|-a"},
      {"<\xC3\xA9 \xC3\xBC='\xC3\x9F'>\xE2\x82\xAC</\xC3\xA9>",
       "+\xC3\xA9 \xC3\xBC=\xC3\x9F|=\xE2\x82\xAC|-\xC3\xA9"},
      // Other encodings reach the handler as UTF-8.
      {"<?xml version='1.0' encoding='ISO-8859-1'?><a v='\xE9'>\xE9</a>",
       "+a v=\xC3\xA9|=\xC3\xA9|-a"},
      {"<a><b><c><d>deep</d></c></b></a>", "+a|+b|+c|+d|=deep|-d|-c|-b|-a"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.doc);
    if (readsUtf8Only<TypeParam>() && std::strstr(k.doc, "ISO-8859-1") != nullptr) {
      EXPECT_EQ(ERR_XML_ENCODING, this->parseText(k.doc));
      continue;
    }
    EXPECT_EQ(0, this->parseText(k.doc));
    EXPECT_EQ(k.log, this->rec.log());
    EXPECT_EQ(nullptr, this->reader.getParseError(nullptr, nullptr));
  }
}

// A document over several of the readers' 64 KiB chunks, with multi-byte
// characters and CR LF pairs that chunk boundaries split.
struct BigDoc {
  std::string text;
  std::string log;
  BigDoc() {
    text = "<r>";
    log = "+r";
    for (int i = 0; i < 9000; ++i) {
      std::string n = std::to_string(i);
      text += "<e i=\"" + n + "\">t\xC3\xA9" + n + "\r\n&lt;</e>";
      log += "|+e i=" + n + "|=t\xC3\xA9" + n + "\n<|-e";
    }
    text += "</r>";
    log += "|-r";
  }
};

TYPED_TEST(ReaderTest, Sources) {
  static const BigDoc big;
  ASSERT_GT(big.text.size(), 3u * 64 * 1024);
  // Short reads cut through references and end tags: a reader that looks
  // ahead only as far as one read goes misreads "</" after "&#13;".
  const std::string small = "<a>x\r\ny<s>l&#13;e&#13;</s>&#13;<b k='&lt;'/>&amp;</a>";
  const std::string smallLog = "+a|=x\ny|+s|=l\re\r|-s|=\r|+b k=<|-b|=&|-a";

  TempFile file("sources.xml", big.text);
  this->rec.clear();
  EXPECT_EQ(0, this->reader.parse(file.path()));
  EXPECT_EQ(big.log, this->rec.log());

  EXPECT_EQ(0, this->parseText(big.text));
  EXPECT_EQ(big.log, this->rec.log());

  const size_t chunks[] = {1, 2, 3, 4000, 4096, 65535, 65537};
  for (size_t chunk : chunks) {
    SCOPED_TRACE(chunk);
    // One-byte reads of the big document would be slow under the sanitizers
    // and show nothing more than the small one does.
    for (const std::string* doc : {&small, &big.text}) {
      if (chunk < 4 && doc == &big.text) continue;
      ChunkStream s(*doc, chunk);
      this->rec.clear();
      EXPECT_EQ(0, this->reader.parse(s));
      EXPECT_EQ(doc == &small ? smallLog : big.log, this->rec.log());
    }
  }
}

TYPED_TEST(ReaderTest, ContentHandlerReplaced) {
  Recorder other;
  this->reader.setContentHandler(&other);
  EXPECT_EQ(0, this->parseText("<a>x</a>"));
  EXPECT_EQ("", this->rec.log());
  EXPECT_EQ("+a|=x|-a", other.log());
  // Without a handler a parse only checks the document.
  this->reader.setContentHandler(nullptr);
  EXPECT_EQ(0, this->parseText("<a>x</a>"));
  EXPECT_EQ(ERR_XML_PARSE, this->parseText("<a>x</b>"));
  this->reader.setContentHandler(&this->rec);
  this->expectUsable();
}

TYPED_TEST(ReaderTest, Malformed) {
  const struct {
    const char* doc;
    int32_t line;
    const char* log;  // the events before the fault
  } cases[] = {
      {"", 1, ""},
      {"  \n ", 2, ""},
      {"<a>", 1, "+a"},
      {"<a>\n<b></a>", 2, "+a|+b"},
      {"<a>\n\n  &undefined;</a>", 3, "+a"},
      {"<a x='1' x='2'/>", 1, ""},
      {"<a/>\n<b/>", 2, "+a|-a"},
      {"<a>\x01</a>", 1, "+a"},
      {"<a>&#1;</a>", 1, "+a"},
      {"<a>\xFF</a>", 1, "+a"},
      {"<a b=c/>", 1, ""},
      {"<a>x</a", 1, "+a|=x"},
      {"<1a/>", 1, ""},
      {"<a>]]></a>", 1, "+a"},
      {"<?xml version='1.0' encoding='no-such-encoding'?><a/>", 1, ""},
  };
  RecordingErrors errors;
  this->reader.setErrorHandler(&errors);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.doc);
    errors.fatal = 0;
    EXPECT_EQ(std::strstr(k.doc, "encoding=") != nullptr ? otherEncodingStatus<TypeParam>() : ERR_XML_PARSE,
              this->parseText(k.doc));
    int32_t line = -1, column = -1;
    const char* message = this->reader.getParseError(&line, &column);
    ASSERT_NE(nullptr, message);
    EXPECT_STRNE("", message);
    EXPECT_EQ(nullptr, std::strpbrk(message, "\r\n")) << message;
    EXPECT_EQ(k.line, line);
    EXPECT_GE(column, 1);
    EXPECT_LE(column, static_cast<int32_t>(std::strlen(k.doc)) + 1);
    // The events before the fault arrive; none after it. Text in front of a
    // fault in the same run may be held back by the parser, so compare the
    // element events only.
    std::string log = this->rec.log();
    std::string want = k.log;
    auto noText = [](std::string s) {
      std::string r;
      size_t p = 0;
      while (p <= s.size()) {
        size_t q = s.find('|', p);
        if (q == std::string::npos) q = s.size();
        std::string e = s.substr(p, q - p);
        if (!e.empty() && e[0] != '=') r += (r.empty() ? "" : "|") + e;
        p = q + 1;
      }
      return r;
    };
    EXPECT_EQ(noText(want), noText(log));
    EXPECT_EQ(1, errors.fatal);
    EXPECT_EQ(message, errors.lastMessage);
    EXPECT_EQ(k.line, errors.lastLine);
    this->expectUsable();
    EXPECT_EQ(1, errors.fatal);
  }
  this->reader.setErrorHandler(nullptr);
}

TEST(ReaderErrorPosition, SameThroughEveryReader) {
  // The readers count lines from 1 and columns from 1.
  const char* doc = "<a>\n  <b></c>\n</a>";
  Recorder r1, r2;
  OSXMLLibxml2Reader x(&r1);
  OSXMLExpatReader e(&r2);
  int32_t l1 = 0, c1 = 0, l2 = 0, c2 = 0;
  EXPECT_EQ(ERR_XML_PARSE, x.parse(bytes(doc), static_cast<uint32_t>(std::strlen(doc))));
  EXPECT_EQ(ERR_XML_PARSE, e.parse(bytes(doc), static_cast<uint32_t>(std::strlen(doc))));
  ASSERT_NE(nullptr, x.getParseError(&l1, &c1));
  ASSERT_NE(nullptr, e.getParseError(&l2, &c2));
  EXPECT_EQ(2, l1);
  EXPECT_EQ(2, l2);
  // libexpat points at the name in the end tag, libxml2 somewhere past it.
  EXPECT_EQ(8, c2);
  EXPECT_GE(c1, 6);
  EXPECT_LE(c1, 12);
  // The builtin reader points at the end tag's '<'.
  Recorder r3;
  OSXMLBuiltinReader b(&r3);
  int32_t l3 = 0, c3 = 0;
  EXPECT_EQ(ERR_XML_PARSE, b.parse(bytes(doc), static_cast<uint32_t>(std::strlen(doc))));
  ASSERT_NE(nullptr, b.getParseError(&l3, &c3));
  EXPECT_EQ(2, l3);
  EXPECT_EQ(6, c3);
}

TYPED_TEST(ReaderTest, DoctypeRefused) {
  TempFile secret("secret.txt", "SECRET");
  const std::string refs[] = {
      "<!DOCTYPE a><a/>",
      "<?xml version='1.0'?>\n<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/a.dtd\"><a/>",
      "<!DOCTYPE a PUBLIC \"-//x//y\" \"a.dtd\"><a>&e;</a>",
      std::string("<!DOCTYPE a [<!ENTITY e SYSTEM \"file://") + secret.path() + "\">]><a>&e;</a>",
      std::string("<!DOCTYPE a [<!ENTITY e SYSTEM \"") + secret.path() + "\">]><a>&e;</a>",
      std::string("<!DOCTYPE a [<!ENTITY % p SYSTEM \"") + secret.path() + "\"> %p;]><a/>",
      "<!DOCTYPE a [<!ENTITY l \"lol\"><!ENTITY l2 \"&l;&l;&l;&l;&l;\"><!ENTITY l3 \"&l2;&l2;&l2;\">]>"
      "<a>&l3;</a>",
      "<!DOCTYPE a [<!ATTLIST a d CDATA 'default'>]><a/>",
  };
  for (const auto& doc : refs) {
    SCOPED_TRACE(doc);
    EXPECT_EQ(ERR_XML_DTD, this->parseText(doc));
    EXPECT_EQ("", this->rec.log());
    int32_t line = 0, column = 0;
    const char* message = this->reader.getParseError(&line, &column);
    ASSERT_NE(nullptr, message);
    EXPECT_NE(nullptr, std::strstr(message, "DOCTYPE") == nullptr ? std::strstr(message, "document type")
                                                                  : message);
    EXPECT_EQ(doc.compare(0, 5, "<?xml") == 0 ? 2 : 1, line);
    this->expectUsable();
  }
  // The same from a file, where a relative system id would resolve.
  TempFile file("doctype.xml", "<!DOCTYPE a [<!ENTITY e SYSTEM \"xerrt_secret.txt\">]><a>&e;</a>");
  this->rec.clear();
  EXPECT_EQ(ERR_XML_DTD, this->reader.parse(file.path()));
  EXPECT_EQ("", this->rec.log());
}

TYPED_TEST(ReaderTest, SourceFailures) {
  this->rec.clear();
  std::string missing = ::testing::TempDir() + "xerrt_no_such_file.xml";
  EXPECT_EQ(ERR_OPEN_FAILED, this->reader.parse(missing.c_str()));
  EXPECT_NE(nullptr, this->reader.getParseError(nullptr, nullptr));
  EXPECT_EQ(ERR_OPEN_FAILED, this->reader.parse(static_cast<const char*>(nullptr)));
  // A directory opens but cannot be read.
  EXPECT_EQ(ERR_READ_FAILED, this->reader.parse(::testing::TempDir().c_str()));
  this->expectUsable();

  // A stream's own status comes back, at any point of the document, and
  // only the events before it arrive.
  const std::string doc = "<a><b>xy</b><c/></a>";
  const struct {
    long after;
    long status;
  } cases[] = {{0, ERR_READ_FAILED}, {5, -30}, {10, ERR_READ_FAILED}, {19, -777}};
  for (const auto& k : cases) {
    for (size_t chunk : {size_t(1), size_t(64)}) {
      SCOPED_TRACE(std::to_string(k.after) + " " + std::to_string(chunk));
      ChunkStream s(doc, chunk);
      s.failAfter = k.after;
      s.failStatus = k.status;
      this->rec.clear();
      EXPECT_EQ(k.status, this->reader.parse(s));
      EXPECT_NE(nullptr, this->reader.getParseError(nullptr, nullptr));
      EXPECT_EQ(std::string::npos, this->rec.log().find("-a"));
      this->expectUsable();
    }
  }
  // An exception from the stream leaves parse unchanged.
  ChunkStream s(doc, 3);
  s.failAfter = 7;
  try {
    this->reader.parse(s);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("stream broke", e.what());
  }
  this->expectUsable();
}

TYPED_TEST(ReaderTest, HandlerExceptionsRethrown) {
  // Text before each element so that every kind of event occurs often.
  const std::string doc = "<a>1<b>2<c>3</c>4</b>5<d/>6</a>";
  const char* kinds[] = {"start", "characters", "end"};
  for (int on = 0; on < 3; ++on) {
    for (int at = 1; at <= 3; ++at) {
      for (int what = 0; what < 3; ++what) {
        SCOPED_TRACE(std::string(kinds[on]) + " #" + std::to_string(at) + " kind " + std::to_string(what));
        this->rec.throwOn = on;
        this->rec.throwAt = at;
        this->rec.throwWhat = what;
        this->rec.rearm();
        bool caught = false;
        try {
          this->parseText(doc);
        } catch (OSRTSAXExceptionImpl& e) {
          caught = what == 0;
          EXPECT_EQ(ERR_BAD_VALUE, e.getStatus());
          EXPECT_STREQ("handler.cpp", e.getSrcFileName());
          EXPECT_EQ(77, e.getSrcLineNum());
          EXPECT_EQ(nullptr, e.getMessage());
        } catch (const std::runtime_error& e) {
          caught = what == 1;
          EXPECT_STREQ("handler failed", e.what());
        } catch (int v) {
          caught = what == 2;
          EXPECT_EQ(42, v);
        } catch (...) {
        }
        EXPECT_TRUE(caught);
        // The parse stopped at the throwing event: it is the last logged.
        std::string log = this->rec.log();
        EXPECT_EQ('!', log.back()) << log;
        EXPECT_EQ(std::string::npos, log.find("-a"));
        EXPECT_NE(nullptr, this->reader.getParseError(nullptr, nullptr));
        this->rec.throwAt = 0;
        this->expectUsable();
      }
    }
  }
}

// A handler that asks its own reader for another parse in mid-document is
// refused, from each kind of source, and the running parse goes on as if
// nothing had happened.
TYPED_TEST(ReaderTest, ParseFromItsOwnHandlerRefused) {
  struct Nested : OSXMLContentHandler {
    OSXMLReader* reader = nullptr;
    Recorder* rec = nullptr;
    const char* path = nullptr;
    std::vector<int> results;
    void startElement(const char* uri, const char* localName, const char* qName,
                      const char* const* attrs) override {
      rec->startElement(uri, localName, qName, attrs);
      if (!results.empty()) return;
      const std::string inner = "<inner/>";
      results.push_back(reader->parse(bytes(inner), static_cast<uint32_t>(inner.size())));
      results.push_back(reader->parse(path));
      ChunkStream s(inner, 1);
      results.push_back(reader->parse(s));
    }
    void characters(const char* text, uint32_t length) override { rec->characters(text, length); }
    void endElement(const char* uri, const char* localName, const char* qName) override {
      rec->endElement(uri, localName, qName);
    }
  };
  TempFile file("nested.xml", "<inner/>");
  Nested nested;
  nested.reader = &this->reader;
  nested.rec = &this->rec;
  nested.path = file.path();
  this->reader.setContentHandler(&nested);
  // Over 64 KiB, so that the outer parse still reads from its source after
  // the refused ones.
  const std::string doc = "<a>" + std::string(100000, 'x') + "<b k='v'/></a>";
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind == 0 ? "memory" : "stream");
    nested.results.clear();
    this->rec.clear();
    int stat;
    if (kind == 0) {
      stat = this->reader.parse(bytes(doc), static_cast<uint32_t>(doc.size()));
    } else {
      ChunkStream s(doc, 4000);
      stat = this->reader.parse(s);
    }
    EXPECT_EQ(0, stat);
    EXPECT_EQ((std::vector<int>{ERR_BAD_STATE, ERR_BAD_STATE, ERR_BAD_STATE}), nested.results);
    EXPECT_EQ("+a|=" + std::string(100000, 'x') + "|+b k=v|-b|-a", this->rec.log());
    EXPECT_EQ(nullptr, this->reader.getParseError(nullptr, nullptr));
  }
  this->reader.setContentHandler(&this->rec);
  this->expectUsable();
}

// Readers made with new and given back with release; several at once on
// the same handler do not share state.
TEST(ReaderLifetime, ReleaseAndInterleave) {
  Recorder rec;
  OSXMLReader* readers[] = {new OSXMLLibxml2Reader(&rec), new OSXMLExpatReader(&rec), new OSXMLBuiltinReader(&rec)};
  const std::string bad = "<a><b></a>";
  const std::string good = "<z/>";
  for (OSXMLReader* r : readers) EXPECT_EQ(ERR_XML_PARSE, r->parse(bytes(bad), uint32_t(bad.size())));
  EXPECT_EQ(0, readers[0]->parse(bytes(good), uint32_t(good.size())));
  EXPECT_EQ(nullptr, readers[0]->getParseError(nullptr, nullptr));
  EXPECT_NE(nullptr, readers[1]->getParseError(nullptr, nullptr));
  EXPECT_NE(nullptr, readers[2]->getParseError(nullptr, nullptr));
  for (OSXMLReader* r : readers) r->release();
}

}  // namespace
