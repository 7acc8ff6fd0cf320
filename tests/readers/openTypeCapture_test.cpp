// Open-type content read through each reader, captured by ASN1CXerOpenType,
// written back with xerEncOpenType and read again: the second reading gives
// the events of the first.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "asn1xer.hpp"
#include "../testutil.h"
#include "readerTestUtil.h"

namespace {

// Logs the events inside the first element named `ot` (not its own) as
// "+name a=v ...", "=text" (runs joined) and "-name", joined by '|'.
class ContentLog : public OSXMLContentHandler {
 public:
  void startElement(const char*, const char*, const char* qName, const char* const* attrs) override {
    if (depth == 0) {
      if (std::string(qName) == "ot") depth = 1;
      return;
    }
    ++depth;
    flushText();
    std::string e = std::string("+") + qName;
    for (; attrs != nullptr && attrs[0] != nullptr; attrs += 2) e += std::string(" ") + attrs[0] + "=" + attrs[1];
    push(e);
  }
  void characters(const char* text, uint32_t length) override {
    if (depth == 0) return;
    inText = true;
    text_.append(text, length);
  }
  void endElement(const char*, const char*, const char* qName) override {
    if (depth == 0) return;
    flushText();
    if (--depth != 0) push(std::string("-") + qName);
  }
  std::string log() {
    flushText();
    return log_;
  }

 private:
  void push(const std::string& e) { log_ += (log_.empty() ? "" : "|") + e; }
  void flushText() {
    if (inText) push("=" + text_);
    text_.clear();
    inText = false;
  }
  int depth = 0;
  bool inText = false;
  std::string text_;
  std::string log_;
};

// The part a generated handler plays: for the open-type element `ot` it
// makes an ASN1CXerOpenType, starts it at level 0 and hands it every event
// up to and including the element's own end, which completes the capture
// (unless ownEnd is false: then the record is read as the inner events
// left it). Elements around `ot` are skipped.
class Host : public ASN1XERSAXDecodeHandler {
 public:
  Host(ASN1MessageBufferIF& buffer, bool overBuffer, bool ownEnd = true)
      : msgBuf(buffer), overBuffer(overBuffer), ownEnd(ownEnd) {}

  ASN1TOpenType value{};
  std::string captured;  // the text, copied once the capture is complete
  ASN1XERState state = XER_STATE_INITIAL;  // of the capture at the end of `ot`

  void startElement(const char* uri, const char* localName, const char* qName,
                    const char* const* attrs) override {
    if (capture) {
      capture->startElement(uri, localName, qName, attrs);
    } else if (std::string(qName) == "ot") {
      if (overBuffer) {
        capture.reset(new ASN1CXerOpenType(msgBuf, value));
      } else {
        capture.reset(new ASN1CXerOpenType(value));
      }
      capture->init(0);
    }
  }
  void characters(const char* text, uint32_t length) override {
    if (capture) capture->characters(text, length);
  }
  void endElement(const char* uri, const char* localName, const char* qName) override {
    if (!capture) return;
    if (ownEnd || !capture->isComplete()) capture->endElement(uri, localName, qName);
    if (!capture->isComplete() || std::string(qName) != "ot") return;
    state = capture->getState();
    captured.assign(reinterpret_cast<const char*>(value.data), value.octetCount);
    capture.reset();
  }

 private:
  ASN1MessageBufferIF& msgBuf;
  bool overBuffer;
  bool ownEnd;
  std::unique_ptr<ASN1CXerOpenType> capture;
};

// Equal logs, or the place where they part.
::testing::AssertionResult sameLog(const std::string& want, const std::string& got) {
  if (want == got) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  const size_t from = at < 40 ? 0 : at - 40;
  return ::testing::AssertionFailure() << "logs part at " << at << ": want \"" << want.substr(from, 80)
                                       << "\", got \"" << got.substr(from, 80) << "\"";
}

template <class R>
std::string contentLog(const std::string& doc) {
  ContentLog log;
  R reader(&log);
  EXPECT_EQ(0, reader.parse(bytes(doc), static_cast<uint32_t>(doc.size()))) << doc;
  return log.log();
}

// The document with the captured text as the content of `ot`.
std::string writeBack(const std::string& text, bool canonical) {
  ASN1XEREncodeBuffer enc(static_cast<uint8_t>(canonical ? 1 : 0));
  ASN1CTXT* c = enc.getCtxtPtr();
  int stat = xerEncStartElement(c, "doc", nullptr);
  ++c->indentLevel;
  if (stat == 0) stat = xerEncOpenType(c, static_cast<uint32_t>(text.size()), bytes(text), "ot");
  --c->indentLevel;
  if (stat == 0) stat = xerEncEndElement(c, "doc");
  EXPECT_EQ(0, stat);
  return std::string(reinterpret_cast<const char*>(enc.getMsgPtr()), enc.getMsgLen());
}

template <class R>
class OpenTypeCapture : public ::testing::Test {};
TYPED_TEST_SUITE(OpenTypeCapture, ReaderTypes, ReaderNames);

TYPED_TEST(OpenTypeCapture, ReadsBackToTheSameEvents) {
  const char* contents[] = {
      "",
      // Markup characters in text arrive as themselves and must be escaped
      // again, or they turn into markup.
      "<a>x &lt; y &amp;&amp; z &gt; w</a>",
      "<a>&lt;b&gt;not an element&lt;/b&gt;</a>",
      "<a>a]]&gt;b</a>",
      // A carriage return survives only as a reference, in either form of
      // the document the text is written into.
      "<s>line&#13;end&#13;</s>&#13;<t/>",
      "<s>tab\there\nnewline</s>",
      // Attributes, the bit-string form among them, with values that need
      // every escape an attribute value has.
      "<bs form=\"hex\">A5F0</bs>",
      "<e q='&quot;&amp;&lt;&gt;&#9;&#10;&#13;&apos;' k=\"&apos;\"/>",
      "<p:x xmlns:p=\"urn:x\" xmlns=\"urn:d\" p:k=\"v\"><p:y/></p:x>",
      // Nested and empty elements; an element with only white space keeps
      // its end tag.
      "<a><b/><c></c><d> </d><e><f/><g k=\"v\"></g></e></a>",
      "<a k=\"v\">x&gt;</a><ab><a></a></ab><a><ab/></a>",
      // Text directly inside `ot`: alone (as asn1c writes an ANY, the hex
      // of its encoding), in front of, between and after the elements.
      "02 01 05",
      "hello &amp; &lt;bye&gt;",
      "<Int>5</Int>tail",
      "before<a/>between<b>x</b>after",
      " x <a/> y ",
      "<\xC3\xA9 \xC3\xBC='\xE2\x82\xAC'>\xF0\x9F\x98\x80</\xC3\xA9>",
      "<a><b><c><d><e>deep</e></d></c></b></a>",
  };
  for (const char* content : contents) {
    const std::string doc = std::string("<doc><pre>x</pre><ot>") + content + "</ot><post/></doc>";
    const std::string want = contentLog<TypeParam>(doc);
    for (bool overBuffer : {true, false}) {
      // A stream handing out one byte at a time splits every run of text.
      for (bool oneByte : {false, true}) {
        SCOPED_TRACE(std::string(content) + (overBuffer ? " over a buffer" : " own buffer") +
                     (oneByte ? " 1-byte stream" : " memory"));
        std::unique_ptr<ASN1XERDecodeBuffer> buf(
            oneByte ? new ASN1XERDecodeBuffer(*new ChunkStream(doc, 1))
                    : new ASN1XERDecodeBuffer(bytes(doc), static_cast<uint32_t>(doc.size()), 0, nullptr));
        Host host(*buf, overBuffer);
        TypeParam reader(&host);
        ASSERT_EQ(0, buf->decodeXML(&reader));
        EXPECT_EQ(XER_STATE_COMPLETE, host.state);
        // Over a message buffer the record still points at the text once the
        // capture object is gone; its own buffer goes with it.
        if (overBuffer) {
          EXPECT_EQ(host.captured, std::string(reinterpret_cast<const char*>(host.value.data),
                                               host.value.octetCount));
        }
        for (bool canonical : {false, true}) {
          SCOPED_TRACE(canonical ? "canonical" : "basic");
          const std::string again = writeBack(host.captured, canonical);
          // The text is the same through both readers, so read it back
          // through the other one too.
          EXPECT_TRUE(sameLog(want, contentLog<OSXMLLibxml2Reader>(again))) << host.captured;
          EXPECT_TRUE(sameLog(want, contentLog<OSXMLExpatReader>(again))) << host.captured;
        }
      }
    }
  }
}

// Content deep and long enough that the capture buffer grows many times
// while the record is rewritten at each end event.
TYPED_TEST(OpenTypeCapture, LargeContent) {
  std::string content;
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    content += "<e i=\"" + n + "&amp;\">t&lt;" + n + "&#13;</e><z" + n + "></z" + n + ">";
  }
  const std::string doc = "<ot>" + content + "</ot>";
  const std::string want = contentLog<TypeParam>(doc);
  ASN1XERDecodeBuffer buf(bytes(doc), static_cast<uint32_t>(doc.size()), 0, nullptr);
  Host host(buf, true);
  TypeParam reader(&host);
  ASSERT_EQ(0, buf.decodeXML(&reader));
  EXPECT_EQ(XER_STATE_COMPLETE, host.state);
  EXPECT_TRUE(sameLog(want, contentLog<TypeParam>(writeBack(host.captured, false))));
}

// White space alone directly inside `ot`, before its first child and
// after its last, is dropped, so an indented and an unindented document
// capture the same text; a run with other characters is kept whole, and so
// is everything inside the captured elements.
TYPED_TEST(OpenTypeCapture, WhiteSpaceAroundTheContent) {
  const struct {
    const char* content;
    const char* text;
  } cases[] = {
      {"<Int>5</Int>", "<Int>5</Int>"},
      {"\n      <Int>5</Int>\n   ", "<Int>5</Int>"},
      {"\r\n\t<Int>5</Int>&#13;&#10; ", "<Int>5</Int>"},
      {"\n  <a>\n    <b/>\n  </a>\n", "<a>\n    <b/>\n  </a>"},
      {"\n  <a/>\n  <b/>\n", "<a/>\n  <b/>"},
      {" \n\t ", ""},
      {"&#13;", ""},
      {"", ""},
      {"\n  02 01 05\n", "\n  02 01 05\n"},
      {"\n  <a/> tail\n", "<a/> tail\n"},
  };
  for (const auto& k : cases) {
    const std::string doc = std::string("<doc>\n  <ot>") + k.content + "</ot>\n</doc>";
    for (bool oneByte : {false, true}) {
      SCOPED_TRACE(doc + (oneByte ? " 1-byte stream" : " memory"));
      std::unique_ptr<ASN1XERDecodeBuffer> buf(
          oneByte ? new ASN1XERDecodeBuffer(*new ChunkStream(doc, 1))
                  : new ASN1XERDecodeBuffer(bytes(doc), static_cast<uint32_t>(doc.size()), 0, nullptr));
      Host host(*buf, true);
      TypeParam reader(&host);
      ASSERT_EQ(0, buf->decodeXML(&reader));
      EXPECT_EQ(k.text, host.captured);
      EXPECT_EQ(XER_STATE_COMPLETE, host.state);
    }
  }
}

// Content after the last end tag is kept at the own end; writing it may
// move the capture buffer, and a record read before that end must follow
// it and still hold the text up to the last end tag.
TYPED_TEST(OpenTypeCapture, TrailingContentMovesTheBuffer) {
  const std::string kept = "<a>" + std::string(5000, 'w') + "</a>";
  const std::string tail(100000, 'z');
  const std::string doc = "<ot>" + kept + tail + "</ot>";
  for (bool overBuffer : {true, false}) {
    for (bool ownEnd : {true, false}) {
      SCOPED_TRACE(std::string(overBuffer ? "over a buffer" : "own buffer") + (ownEnd ? "" : ", no own end"));
      ASN1XERDecodeBuffer buf(bytes(doc), static_cast<uint32_t>(doc.size()), 0, nullptr);
      Host host(buf, overBuffer, ownEnd);
      TypeParam reader(&host);
      ASSERT_EQ(0, buf.decodeXML(&reader));
      const std::string want = ownEnd ? kept + tail : kept;
      EXPECT_EQ(want.size(), host.captured.size());
      EXPECT_TRUE(want == host.captured);
      EXPECT_EQ(ownEnd ? XER_STATE_COMPLETE : XER_STATE_DATA, host.state);
      if (overBuffer) {
        EXPECT_TRUE(want == std::string(reinterpret_cast<const char*>(host.value.data), host.value.octetCount));
      }
    }
  }
}

// A capture that runs out of memory stops the parse with its SAX exception,
// which leaves decodeXML as thrown; the reader then reads the next document.
TYPED_TEST(OpenTypeCapture, WriteFailureLeavesDecodeXML) {
  const std::string doc = "<ot><a>" + std::string(5000, 'g') + "</a></ot>";
  FailingHeap heap;
  // The first allocation is the capture buffer; the second, its growth.
  heap.failAt = 2;
  ASN1XERDecodeBuffer buf(bytes(doc), static_cast<uint32_t>(doc.size()), 0, new ASN1Context(&heap.ops));
  Host host(buf, true);
  TypeParam reader(&host);
  try {
    buf.decodeXML(&reader);
    ADD_FAILURE() << "no exception";
  } catch (OSRTSAXException& e) {
    EXPECT_EQ(ERR_NO_MEMORY, e.getStatus());
  }
  EXPECT_NE(nullptr, reader.getParseError(nullptr, nullptr));
  ContentLog log;
  reader.setContentHandler(&log);
  const std::string next = "<ot><b k='1'/></ot>";
  EXPECT_EQ(0, reader.parse(bytes(next), static_cast<uint32_t>(next.size())));
  EXPECT_EQ("+b k=1|-b", log.log());
}

}  // namespace
