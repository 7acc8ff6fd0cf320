// Open types: writing the text back, copying it out of the message, and the
// capture handler driven from C++ where no failure (and so no jump) occurs.
// The jumps are tested from C, in tests/c99/openType_c99.c.
#include <expat.h>

#include <cstring>
#include <random>

#include "testutil.h"

namespace {

std::string textOf(const ASN1TOpenType& ot) {
  return ot.data != nullptr ? std::string(reinterpret_cast<const char*>(ot.data), ot.octetCount)
                            : std::string();
}

// The unit recorded at depth in the trace, innermost first; "" beyond it.
std::string traceUnit(const ASN1CTXT& c, int depth) {
  if (depth < 0 || depth >= c.errorInfo.stkx) return "";
  const std::string m = c.errorInfo.stack[depth].module;
  return m.substr(m.find_last_of('\\') + 1);
}

// ---------------------------------------------------------------------------
// xerEncOpenType

using OpenTypeEnc = Ctxt;

TEST_F(OpenTypeEnc, NameCases) {
  const std::string text = "<x a=\"1\">y</x>";
  const struct {
    const char* name;
    bool canonical;
    const char* out;
    int state;  // writerState afterwards
  } cases[] = {
      {nullptr, false, "\n   <x a=\"1\">y</x>", WRITER_END_TAG},
      {"ot", false, "\n   <ot><x a=\"1\">y</x></ot>", WRITER_END_TAG},
      {"", false, "<x a=\"1\">y</x>", WRITER_CONTENT},
      {nullptr, true, "<x a=\"1\">y</x>", WRITER_END_TAG},
      {"ot", true, "<ot><x a=\"1\">y</x></ot>", WRITER_END_TAG},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.name ? k.name : "(null)") + (k.canonical ? " canonical" : ""));
    rtFreeContext(&c);
    ASSERT_EQ(0, rtInitContext(&c, nullptr));
    ASSERT_EQ(0, encInit(k.canonical));
    c.indentLevel = 1;
    c.writerState = WRITER_CONTENT;
    ASSERT_EQ(0, xerEncOpenType(&c, static_cast<uint32_t>(text.size()),
                                reinterpret_cast<const unsigned char*>(text.data()), k.name));
    EXPECT_EQ(k.out, out());
    EXPECT_EQ(k.state, c.writerState);
  }
}

// Written as an element of its own, the text counts as a completed element:
// the enclosing end tag goes on a line of its own.
TEST_F(OpenTypeEnc, NullNameClosesLikeAnElement) {
  const std::string text = "<v/>";
  ASSERT_EQ(0, encInit());
  ASSERT_EQ(0, xerEncStartElement(&c, "Msg", nullptr));
  c.indentLevel = 1;
  ASSERT_EQ(0, xerEncOpenType(&c, 4, reinterpret_cast<const unsigned char*>(text.data()), nullptr));
  c.indentLevel = 0;
  ASSERT_EQ(0, xerEncEndElement(&c, "Msg"));
  ASSERT_EQ(0, xerEncEndDocument(&c));
  EXPECT_EQ("\n<Msg>\n   <v/>\n</Msg>", out());
}

TEST_F(OpenTypeEnc, Failures) {
  const unsigned char text[] = "<abcdef/>";
  const struct {
    const char* name;
    uint32_t room;        // size of the caller's output buffer
    const unsigned char* data;
    int stat;
    const char* inner;    // the unit that records just before xerEncOpenType
  } cases[] = {
      {"ot", 8, text, ERR_BAD_PARAM, ""},
      {nullptr, 4, text, ERR_BUF_OVERFLOW, "rtWriteBytes"},     // the text does not fit
      {"ot", 2, text, ERR_BUF_OVERFLOW, "xerEncStartElement"},  // nor the start tag
      {"ot", 12, text, ERR_BUF_OVERFLOW, "rtWriteBytes"},       // the tag fits, the text not
      {"ot", 16, text, ERR_BUF_OVERFLOW, "xerEncEndElement"},   // the end tag does not fit
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.room);
    rtFreeContext(&c);
    ASSERT_EQ(0, rtInitContext(&c, nullptr));
    unsigned char buf[32];
    ASSERT_EQ(0, xerSetEncBufPtr(&c, buf, k.room, 1));
    const bool badParam = k.stat == ERR_BAD_PARAM;
    EXPECT_EQ(k.stat, xerEncOpenType(&c, 9, badParam ? nullptr : k.data, k.name));
    EXPECT_EQ(k.stat, c.errorInfo.status);
    EXPECT_EQ("xerEncOpenType", traceUnit(c, c.errorInfo.stkx - 1));
    EXPECT_EQ(k.inner, traceUnit(c, c.errorInfo.stkx - 2));
  }
}

// ---------------------------------------------------------------------------
// xerDecOpenType

using OpenTypeDec = Ctxt;

TEST_F(OpenTypeDec, CopiesTextUpToNul) {
  const struct {
    std::string msg;
    uint32_t index;
    const char* value;
  } cases[] = {
      {"", 0, ""},
      {"<a><b/>x</a>", 0, "<a><b/>x</a>"},
      {"<s>a &lt; b</s>", 3, "a &lt; b</s>"},
      {std::string("<a/>\0<b/>", 9), 0, "<a/>"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.value);
    ASSERT_EQ(0, setText(k.msg));
    c.msgBuffer.index = k.index;
    ASN1TOpenType ot{7, nullptr};
    ASSERT_EQ(0, xerDecOpenType(&c, &ot));
    EXPECT_EQ(std::strlen(k.value), ot.octetCount);
    EXPECT_EQ(k.value, textOf(ot));
    ASSERT_NE(nullptr, ot.data);
    EXPECT_NE(c.msgBuffer.data + k.index, ot.data) << "a copy, not the message itself";
  }
}

TEST(OpenTypeDecHeap, NoMemoryLeavesCountAndNullData) {
  FailingHeap fh;
  fh.failAt = 1;
  ASN1CTXT c{};
  ASSERT_EQ(0, rtInitContext(&c, &fh.ops));
  const char msg[] = "<a/>";
  ASSERT_EQ(0, xerSetDecBufPtr(&c, reinterpret_cast<const unsigned char*>(msg), 4));
  Asn1TObject obj{0, reinterpret_cast<const unsigned char*>(msg), nullptr, 5};
  EXPECT_EQ(ERR_NO_MEMORY, xerDecOpenType(&c, reinterpret_cast<ASN1TOpenType*>(&obj)));
  EXPECT_EQ(4u, obj.octetCount);
  EXPECT_EQ(nullptr, obj.data);
  EXPECT_EQ(5, obj.index);
  EXPECT_EQ(0, c.errorInfo.status) << "returned unrecorded";
  rtFreeContext(&c);
  EXPECT_EQ(0, fh.live);
}

// ---------------------------------------------------------------------------
// Capture handler driven through its record

struct Ev {
  char kind;  // 'S' start, 'E' end, 'C' characters
  std::string text;  // name, or the characters
  std::vector<const char*> attrs{};  // name, value, ...; the null end is added
};

struct CaptureRun {
  ASN1SAXOpenTypeHandler h{};
  ASN1TOpenType ot{};
  explicit CaptureRun(ASN1CTXT* parent) { asn1Sax_XEROpenType_init(parent, &h, &ot); }
  ~CaptureRun() { asn1Sax_XEROpenType_free(h.parentCtxt, &h); }
  void feed(const Ev& e) {
    if (e.kind == 'S') {
      std::vector<const char*> a = e.attrs;
      a.push_back(nullptr);
      h.startElement(&h, e.text.c_str(), e.attrs.empty() ? nullptr : a.data());
    } else if (e.kind == 'E') {
      h.endElement(&h, e.text.c_str());
    } else {
      h.characters(&h, e.text.data(), static_cast<int>(e.text.size()));
    }
  }
  // Everything written so far, also after the last end event.
  std::string buffer() const {
    return std::string(reinterpret_cast<const char*>(h.captureCtxt.msgBuffer.data),
                       h.captureCtxt.msgBuffer.index);
  }
};

using Capture = Ctxt;

TEST_F(Capture, EventsToText) {
  const std::string longText(3000, 'z');  // beyond the first 1024 octets: the buffer moves
  const std::string hugeText(100000, 'z');  // beyond the heap's blocks: the old buffer is freed
  const struct {
    const char* what;
    std::vector<Ev> events;
    std::string text;    // what the open type holds
    std::string buffer;  // all that was written
    int32_t state;
    int32_t level;
  } cases[] = {
      {"example", {{'S', "a"}, {'S', "b"}, {'E', "b"}, {'C', "x"}, {'E', "a"}},
       "<a><b/>x</a>", "<a><b/>x</a>", 3, 0},
      {"whitespace only", {{'S', "a"}, {'C', " \n "}, {'E', "a"}}, "<a> \n </a>", "<a> \n </a>", 3, 0},
      {"empty characters", {{'S', "a"}, {'C', ""}, {'E', "a"}}, "<a/>", "<a/>", 3, 0},
      {"markup characters", {{'S', "s"}, {'C', "a < b && c > d ]]>"}, {'E', "s"}},
       "<s>a &lt; b &amp;&amp; c &gt; d ]]&gt;</s>", "<s>a &lt; b &amp;&amp; c &gt; d ]]&gt;</s>",
       3, 0},
      {"carriage return", {{'S', "s"}, {'C', "x\ry\r\n"}, {'E', "s"}}, "<s>x&#13;y&#13;\n</s>",
       "<s>x&#13;y&#13;\n</s>", 3, 0},
      {"hex bit string", {{'S', "v", {"form", "hex"}}, {'C', "0A1F"}, {'E', "v"}},
       "<v form=\"hex\">0A1F</v>", "<v form=\"hex\">0A1F</v>", 3, 0},
      {"attribute escapes", {{'S', "e", {"a", "x\"y<z&w>'", "b", "\t\n\r", "c", ""}}, {'E', "e"}},
       "<e a=\"x&quot;y&lt;z&amp;w>'\" b=\"&#9;&#10;&#13;\" c=\"\"/>",
       "<e a=\"x&quot;y&lt;z&amp;w>'\" b=\"&#9;&#10;&#13;\" c=\"\"/>", 3, 0},
      // The inner a is already an empty-element tag whose name matches: the
      // outer one must still get its end tag.
      {"nested same name", {{'S', "a"}, {'S', "a", {"x", "1"}}, {'E', "a"}, {'E', "a"}},
       "<a><a x=\"1\"/></a>", "<a><a x=\"1\"/></a>", 3, 0},
      {"value ending in slash", {{'S', "a", {"x", "/"}}, {'E', "a"}}, "<a x=\"/\"/>",
       "<a x=\"/\"/>", 3, 0},
      {"longer name", {{'S', "a", {"k", "v"}}, {'S', "ab"}, {'C', "1"}, {'E', "ab"}, {'E', "a"}},
       "<a k=\"v\"><ab>1</ab></a>", "<a k=\"v\"><ab>1</ab></a>", 3, 0},
      // Until the open-type element's own end (E ot) the record holds the
      // text up to the last inner end; that end completes it.
      {"characters around", {{'C', "lead"}, {'S', "a"}, {'E', "a"}, {'C', "tail"}}, "lead<a/>",
       "lead<a/>tail", 2, 0},
      {"characters around, own end", {{'C', "lead"}, {'S', "a"}, {'E', "a"}, {'C', "tail"}, {'E', "ot"}},
       "lead<a/>tail", "lead<a/>tail", 3, 0},
      {"text only", {{'C', "02 01 05"}, {'E', "ot"}}, "02 01 05", "02 01 05", 3, 0},
      {"text in pieces, escaped", {{'C', "a < "}, {'C', "b\r"}, {'E', "ot"}}, "a &lt; b&#13;",
       "a &lt; b&#13;", 3, 0},
      {"element and text", {{'S', "Int"}, {'C', "5"}, {'E', "Int"}, {'C', "tail"}, {'E', "ot"}},
       "<Int>5</Int>tail", "<Int>5</Int>tail", 3, 0},
      {"empty", {{'E', "ot"}}, "", "", 3, 0},
      {"end after completion", {{'S', "a"}, {'E', "a"}, {'E', "ot"}, {'E', "ot"}}, "<a/>", "<a/>", 3, 0},
      // White space alone directly inside ot, before the first child and
      // after the last, is dropped; inside an element, between children or
      // in a run with other characters it is kept.
      {"white space only", {{'C', " \n\t"}, {'C', "\r\n "}, {'E', "ot"}}, "", "", 3, 0},
      {"indented element", {{'C', "\n   "}, {'S', "Int"}, {'C', "5"}, {'E', "Int"}, {'C', "\n"}, {'E', "ot"}},
       "<Int>5</Int>", "<Int>5</Int>", 3, 0},
      // Before the own end the white space after the element is written
      // but not taken: it is no data either.
      {"indented element, no own end", {{'C', "\n   "}, {'S', "Int"}, {'E', "Int"}, {'C', "\r\n"}},
       "<Int/>", "<Int/>&#13;\n", 3, 0},
      {"carriage returns around", {{'C', "\r"}, {'S', "a"}, {'E', "a"}, {'C', "\r\n"}, {'E', "ot"}},
       "<a/>", "<a/>", 3, 0},
      {"indented inside kept", {{'C', "\n "}, {'S', "a"}, {'C', "\n  "}, {'S', "b"}, {'E', "b"}, {'C', "\n "},
                                {'E', "a"}, {'C', "\n"}, {'E', "ot"}},
       "<a>\n  <b/>\n </a>", "<a>\n  <b/>\n </a>", 3, 0},
      {"between children kept", {{'C', "\n "}, {'S', "a"}, {'E', "a"}, {'C', "\n "}, {'S', "b"}, {'E', "b"},
                                 {'C', "\n"}, {'E', "ot"}},
       "<a/>\n <b/>", "<a/>\n <b/>", 3, 0},
      {"runs with text kept whole", {{'C', " x "}, {'S', "a"}, {'E', "a"}, {'C', " "}, {'C', "y\r"}, {'E', "ot"}},
       " x <a/> y&#13;", " x <a/> y&#13;", 3, 0},
      {"open element", {{'S', "a"}, {'S', "b"}, {'E', "b"}}, "<a><b/>", "<a><b/>", 1, 1},
      {"growth", {{'S', "a"}, {'C', longText}, {'C', longText}, {'E', "a"}},
       "<a>" + longText + longText + "</a>", "<a>" + longText + longText + "</a>", 3, 0},
      // What follows the last end tag is not kept, but it moves the buffer
      // the text lies in.
      {"trailing text moves", {{'S', "a"}, {'E', "a"}, {'C', hugeText}}, "<a/>", "<a/>" + hugeText, 2, 0},
      {"trailing start moves", {{'S', "a"}, {'E', "a"}, {'S', "b"}, {'C', hugeText}}, "<a/>",
       "<a/><b>" + hugeText, 2, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    CaptureRun run(&c);
    for (const Ev& e : k.events) run.feed(e);
    EXPECT_EQ(k.text, textOf(run.ot));
    EXPECT_EQ(k.text.size(), run.ot.octetCount);
    EXPECT_EQ(k.buffer, run.buffer());
    // The text is the start of the buffer as it is now, wherever it moved.
    if (!k.text.empty()) {
      EXPECT_EQ(run.h.captureCtxt.msgBuffer.data, run.ot.data);
    }
    EXPECT_EQ(k.state, run.h.state);
    EXPECT_EQ(k.level, run.h.level);
    EXPECT_EQ(0, c.errorInfo.status);
  }
}

// The text comes from the parent's heap: it outlives the capture context
// and goes with the parent, leaving nothing behind.
TEST(CaptureHeap, TextOutlivesFreeAndGoesWithParent) {
  FailingHeap fh;
  ASN1CTXT parent{};
  ASSERT_EQ(0, rtInitContext(&parent, &fh.ops));
  ASN1TOpenType ot{};
  std::string expected;
  {
    CaptureRun run(&parent);
    for (const Ev& e : std::vector<Ev>{{'S', "a", {"n", "1"}}, {'C', std::string(1500, 'q')},
                                       {'S', "b"}, {'E', "b"}, {'E', "a"}})
      run.feed(e);
    ot = run.ot;
    expected = "<a n=\"1\">" + std::string(1500, 'q') + "<b/></a>";
  }
  EXPECT_EQ(expected, textOf(ot));
  EXPECT_GT(fh.live, 0) << "the text is held by the parent's heap";
  rtFreeContext(&parent);
  EXPECT_EQ(0, fh.live);
}

// ---------------------------------------------------------------------------
// Captured from a reader, written back, and read again

// The events inside the element ot, characters joined, as text; the events
// can also be passed on to a capture.
struct ExpatEvents {
  std::vector<std::string> events;
  int depth = 0;  // 1 inside ot
  ASN1SAXOpenTypeHandler* capture = nullptr;

  void add(const std::string& e) { events.push_back(e); }
  static void XMLCALL start(void* ud, const XML_Char* name, const XML_Char** atts) {
    auto* k = static_cast<ExpatEvents*>(ud);
    if (k->depth > 0) {
      std::string e = std::string("S ") + name;
      for (const XML_Char** a = atts; *a != nullptr; a += 2) e += std::string(" ") + a[0] + "=[" + a[1] + "]";
      k->add(e);
      if (k->capture) k->capture->startElement(k->capture, name, atts[0] ? atts : nullptr);
    }
    if (k->depth > 0 || std::strcmp(name, "ot") == 0) ++k->depth;
  }
  static void XMLCALL end(void* ud, const XML_Char* name) {
    auto* k = static_cast<ExpatEvents*>(ud);
    if (k->depth == 0) return;
    if (--k->depth > 0) k->add(std::string("E ") + name);
    // ot's own end reaches the capture too, which ignores it.
    if (k->capture) k->capture->endElement(k->capture, name);
  }
  static void XMLCALL chars(void* ud, const XML_Char* s, int len) {
    auto* k = static_cast<ExpatEvents*>(ud);
    if (k->depth == 0) return;
    if (k->events.empty() || k->events.back()[0] != 'C') k->add("C ");
    k->events.back().append(s, static_cast<size_t>(len));
    if (k->capture) k->capture->characters(k->capture, s, len);
  }
};

::testing::AssertionResult parse(const std::string& doc, ExpatEvents* k) {
  XML_Parser p = XML_ParserCreate(nullptr);
  if (p == nullptr) return ::testing::AssertionFailure() << "no parser";
  XML_SetUserData(p, k);
  XML_SetElementHandler(p, ExpatEvents::start, ExpatEvents::end);
  XML_SetCharacterDataHandler(p, ExpatEvents::chars);
  const XML_Status st = XML_Parse(p, doc.data(), static_cast<int>(doc.size()), 1);
  ::testing::AssertionResult r = ::testing::AssertionSuccess();
  if (st != XML_STATUS_OK)
    r = ::testing::AssertionFailure() << "expat: " << XML_ErrorString(XML_GetErrorCode(p))
                                      << " in " << doc;
  XML_ParserFree(p);
  return r;
}

// Captures the content of ot in doc through expat, writes it back as the
// element ot of a new document and reads that again: the same events.
// expectedText, when given, is the captured form.
void roundTrip(const std::string& doc, const char* expectedText) {
  ASN1CTXT parent{};
  ASSERT_EQ(0, rtInitContext(&parent, nullptr));
  ExpatEvents first;
  std::string text;
  {
    CaptureRun run(&parent);
    first.capture = &run.h;
    ASSERT_TRUE(parse(doc, &first));
    EXPECT_EQ(3, run.h.state);
    text = textOf(run.ot);
  }
  if (expectedText != nullptr) { EXPECT_EQ(expectedText, text); }

  ASN1CTXT out{};
  ASSERT_EQ(0, rtInitContext(&out, nullptr));
  ASSERT_EQ(0, xerSetEncBufPtr(&out, nullptr, 0, 0));
  ASSERT_EQ(0, xerEncStartDocument(&out));
  ASSERT_EQ(0, xerEncOpenType(&out, static_cast<uint32_t>(text.size()),
                              reinterpret_cast<const unsigned char*>(text.data()), "ot"));
  ASSERT_EQ(0, xerEncEndDocument(&out));
  const std::string written(reinterpret_cast<const char*>(xerGetMsgPtr(&out)),
                            static_cast<size_t>(xerGetMsgLen(&out)));
  ExpatEvents again;
  EXPECT_TRUE(parse(written, &again));
  EXPECT_EQ(first.events, again.events);
  EXPECT_FALSE(first.events.empty());
  rtFreeContext(&out);
  rtFreeContext(&parent);
}

TEST(CaptureRoundTrip, ReadsBackToTheSameEvents) {
  const struct {
    const char* content;  // inside <ot>
    const char* text;     // the captured form
  } cases[] = {
      {"<a><b/>x</a>", "<a><b/>x</a>"},
      {"<a><b></b>x</a>", "<a><b/>x</a>"},
      {"<s>a &lt; b &amp;&amp; c &gt; d ]]&gt;</s>", "<s>a &lt; b &amp;&amp; c &gt; d ]]&gt;</s>"},
      {"<s>one&#13;two\r\nthree&#13;</s>", "<s>one&#13;two\nthree&#13;</s>"},
      {"<v form=\"hex\">0A1F</v>", "<v form=\"hex\">0A1F</v>"},
      {"<e a='x\"y&lt;z&amp;w&gt;' b=\"&#9;&#10;&#13;\" c=\"1  2\"/>",
       "<e a=\"x&quot;y&lt;z&amp;w>\" b=\"&#9;&#10;&#13;\" c=\"1  2\"/>"},
      {"<a><a x=\"1\"/></a>", "<a><a x=\"1\"/></a>"},
      {"<a x=\"/\"></a>", "<a x=\"/\"/>"},
      {"<u>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</u>", "<u>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</u>"},
      {"<a>  </a>", "<a>  </a>"},
      {"<r><p q=\"&amp;\"><s/><s>t</s></p><p/></r>", "<r><p q=\"&amp;\"><s/><s>t</s></p><p/></r>"},
      // Text directly inside ot: what asn1c writes for ANY, a word, text
      // and elements mixed.
      {"02 01 05", "02 01 05"},
      {"hello", "hello"},
      {"x &lt; y &amp;&#13;", "x &lt; y &amp;&#13;"},
      {"<Int>5</Int>tail", "<Int>5</Int>tail"},
      {"head <a/> mid <b>x</b> tail", "head <a/> mid <b>x</b> tail"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.content);
    roundTrip(std::string("<doc><ot>") + k.content + "</ot></doc>", k.text);
  }
}

// A bit string in hexadecimal digits is marked only by its form attribute:
// the value written by our encoder survives capture and reads back equal.
TEST(CaptureRoundTrip, HexBitStringFromEncoder) {
  const unsigned char bits[] = {0xA5, 0x3C, 0xF0};
  ASN1CTXT enc{};
  ASSERT_EQ(0, rtInitContext(&enc, nullptr));
  ASSERT_EQ(0, xerSetEncBufPtr(&enc, nullptr, 0, 1));
  ASSERT_EQ(0, xerEncStartElement(&enc, "ot", nullptr));
  ASSERT_EQ(0, xerEncBitStr(&enc, 20, bits, "v", ASN1STRTYPE_HEX));
  ASSERT_EQ(0, xerEncEndElement(&enc, "ot"));
  const std::string doc(reinterpret_cast<const char*>(enc.msgBuffer.data), enc.msgBuffer.index);
  ASSERT_NE(std::string::npos, doc.find("form=\"hex\"")) << doc;
  const std::string inner = doc.substr(4, doc.size() - 9);
  roundTrip(doc, inner.c_str());
  rtFreeContext(&enc);
}

// A long text delivered by expat in pieces, with references in it.
TEST(CaptureRoundTrip, LongContent) {
  std::mt19937_64 rng(7);
  const char* pieces[] = {"a", "&lt;", "&amp;", "&#13;", " ", "\n", "<b/>", "<c d=\"&quot;\">e</c>"};
  std::string content;
  while (content.size() < 20000) content += pieces[rng() % 8];
  roundTrip("<ot><x>" + content + "</x></ot>", nullptr);
}

}  // namespace
