// The open-type capture class: the text it captures, where that text lives,
// copies, and write failures raised as SAX exceptions.
#include <cstring>

#include "asn1CXerOpenType.hpp"
#include "testutil.h"

namespace {

std::string textOf(const ASN1TOpenType& ot) {
  return ot.data != nullptr ? std::string(reinterpret_cast<const char*>(ot.data), ot.octetCount)
                            : std::string();
}

struct Ev {
  char kind;         // 'S' start, 'E' end, 'C' characters
  std::string text;  // qualified name, or the characters
  std::vector<const char*> attrs{};  // name, value, ...; the null end is added
};

// The capture class with its state readable.
struct Capture : ASN1CXerOpenType {
  using ASN1CXerOpenType::ASN1CXerOpenType;
  int32_t getLevel() const { return level; }
  int written() { return encodeBuffer.getMsgLen(); }
  void feed(const Ev& e) {
    std::vector<const char*> a = e.attrs;
    a.push_back(nullptr);
    if (e.kind == 'S') startElement("", e.text.c_str(), e.text.c_str(), e.attrs.empty() ? nullptr : a.data());
    else if (e.kind == 'E') endElement("", e.text.c_str(), e.text.c_str());
    else characters(e.text.data(), static_cast<uint32_t>(e.text.size()));
  }
  void feed(const std::vector<Ev>& events) {
    for (const Ev& e : events) feed(e);
  }
};

// The same events through the C capture handler.
std::string captureWithHandler(const std::vector<Ev>& events) {
  ASN1CTXT parent{};
  EXPECT_EQ(0, rtInitContext(&parent, nullptr));
  ASN1SAXOpenTypeHandler h{};
  ASN1TOpenType ot{};
  asn1Sax_XEROpenType_init(&parent, &h, &ot);
  for (const Ev& e : events) {
    std::vector<const char*> a = e.attrs;
    a.push_back(nullptr);
    if (e.kind == 'S') h.startElement(&h, e.text.c_str(), e.attrs.empty() ? nullptr : a.data());
    else if (e.kind == 'E') h.endElement(&h, e.text.c_str());
    else h.characters(&h, e.text.data(), static_cast<int>(e.text.size()));
  }
  asn1Sax_XEROpenType_free(&parent, &h);
  const std::string text = textOf(ot);
  rtFreeContext(&parent);
  return text;
}

const std::vector<Ev> kExample = {{'S', "a"}, {'S', "b"}, {'E', "b"}, {'C', "x"}, {'E', "a"}};

TEST(OpenTypeClass, ExampleOverBothRecords) {
  ASN1TOpenType ot{};
  Capture cap(ot);
  cap.init(0);
  cap.feed(kExample);
  EXPECT_EQ("<a><b/>x</a>", textOf(ot));
  EXPECT_EQ(12u, ot.octetCount);
  EXPECT_EQ(XER_STATE_COMPLETE, cap.getState());
  EXPECT_TRUE(cap.isComplete());

  Asn1TObject obj{0, nullptr, &obj, 9};
  Capture capObj(obj);
  capObj.feed(kExample);
  EXPECT_EQ(12u, obj.octetCount);
  EXPECT_EQ(0, std::memcmp(obj.data, "<a><b/>x</a>", 12));
  EXPECT_EQ(&obj, obj.decoded) << "the further fields are left alone";
  EXPECT_EQ(9, obj.index);
}

// Both capture paths write the same text for the same events, "E ot"
// being the open-type element's own end.
TEST(OpenTypeClass, SameTextAsTheCaptureHandler) {
  const struct {
    std::vector<Ev> events;
    std::string text;
  } scripts[] = {
      {kExample, "<a><b/>x</a>"},
      {{{'S', "a"}, {'C', "  "}, {'E', "a"}}, "<a>  </a>"},
      {{{'S', "s"}, {'C', "a < b & c > d"}, {'C', "\r\n"}, {'E', "s"}}, "<s>a &lt; b &amp; c &gt; d&#13;\n</s>"},
      {{{'S', "v", {"form", "hex"}}, {'C', "0A1F"}, {'E', "v"}}, "<v form=\"hex\">0A1F</v>"},
      {{{'S', "e", {"a", "\"<&>", "b", "\t\n\r"}}, {'E', "e"}}, "<e a=\"&quot;&lt;&amp;>\" b=\"&#9;&#10;&#13;\"/>"},
      {{{'S', "a"}, {'S', "a", {"x", "1"}}, {'E', "a"}, {'E', "a"}}, "<a><a x=\"1\"/></a>"},
      {{{'C', "lead"}, {'S', "p:q", {"xmlns:p", "urn:x"}}, {'S', "p:r"}, {'E', "p:r"}, {'E', "p:q"}},
       "lead<p:q xmlns:p=\"urn:x\"><p:r/></p:q>"},
      {{{'S', "a"}, {'C', std::string(4000, 'w')}, {'S', "b"}, {'E', "b"}, {'E', "a"}},
       "<a>" + std::string(4000, 'w') + "<b/></a>"},
      // Text directly inside the open-type element, kept up to its own end.
      {{{'C', "02 01 05"}, {'E', "ot"}}, "02 01 05"},
      {{{'S', "Int"}, {'C', "5"}, {'E', "Int"}, {'C', "ta"}, {'C', "il"}, {'E', "ot"}}, "<Int>5</Int>tail"},
      {{{'E', "ot"}}, ""},
      // White space alone around the content is dropped, other runs kept.
      {{{'C', "\n \t"}, {'C', "\r\n"}, {'E', "ot"}}, ""},
      {{{'C', "\n   "}, {'S', "Int"}, {'C', "5"}, {'E', "Int"}, {'C', "\n"}, {'E', "ot"}}, "<Int>5</Int>"},
      {{{'C', "\n "}, {'S', "a"}, {'C', "\n  "}, {'S', "b"}, {'E', "b"}, {'E', "a"}, {'C', "\n "}, {'S', "c"},
        {'E', "c"}, {'C', " \n"}, {'E', "ot"}},
       "<a>\n  <b/></a>\n <c/>"},
      {{{'C', " x\n"}, {'S', "a"}, {'E', "a"}, {'C', "\n"}, {'C', "y "}, {'E', "ot"}}, " x\n<a/>\ny "},
  };
  for (const auto& k : scripts) {
    SCOPED_TRACE(k.text);
    ASN1TOpenType ot{};
    Capture cap(ot);
    cap.init(0);
    cap.feed(k.events);
    EXPECT_EQ(k.text, textOf(ot));
    EXPECT_EQ(k.text, captureWithHandler(k.events));
    EXPECT_EQ(XER_STATE_COMPLETE, cap.getState());
    EXPECT_EQ(0, cap.getLevel());
  }
}

// The open-type element's own end, an end event with nothing open,
// completes the record whatever came before: none, or a complete element.
// Later such ends change nothing.
TEST(OpenTypeClass, OwnEndCompletesTheRecord) {
  const unsigned char sentinel[] = "s";
  const struct {
    const char* what;
    std::vector<Ev> events;
    std::string text;  // the record afterwards
  } cases[] = {
      {"before any start", {{'E', "ot"}}, ""},
      {"after completion", {{'S', "a"}, {'E', "a"}, {'E', "ot"}, {'E', "a"}}, "<a/>"},
      {"twice after text", {{'C', "t"}, {'E', "ot"}, {'E', "ot"}}, "t"},
  };
  for (int startLevel : {0, 2}) {
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(k.what) + " from level " + std::to_string(startLevel));
      ASN1TOpenType ot{1, sentinel};
      Capture cap(ot);
      cap.init(startLevel);
      cap.feed(k.events);
      EXPECT_EQ(k.text, textOf(ot));
      EXPECT_EQ(k.text.size(), ot.octetCount);
      EXPECT_EQ(startLevel, cap.getLevel());
      EXPECT_EQ(XER_STATE_COMPLETE, cap.getState());
      EXPECT_EQ(static_cast<int>(k.text.size()), cap.written());
    }
  }
}

// Over a message buffer the text is in that buffer's heap and outlives the
// object; it goes when the buffer's context goes.
TEST(OpenTypeClass, TextOutlivesObjectOverMessageBuffer) {
  const std::string fill(3000, 'k');  // the capture buffer grows and moves
  ASN1TOpenType ot{};
  ASN1XEREncodeBuffer msg;
  {
    Capture cap(msg, ot);
    cap.feed({{'S', "a", {"n", "1"}}, {'C', fill}, {'E', "a"}});
  }
  EXPECT_EQ("<a n=\"1\">" + fill + "</a>", textOf(ot));
  // The buffer's own message is untouched by the capture.
  EXPECT_EQ(0, xerGetMsgLen(msg.getCtxtPtr()));
}

// A copy shares the record and the capture buffer; the one that goes first
// leaves the capture of the other running.
TEST(OpenTypeClass, CopySharesTheCapture) {
  ASN1TOpenType ot{};
  ASN1XEREncodeBuffer msg;
  {
    Capture cap(msg, ot);
    cap.feed({{'S', "a"}, {'S', "b"}, {'E', "b"}});
    {
      Capture copy(cap);
      copy.feed({{'C', "x"}, {'S', "c"}, {'E', "c"}});
      EXPECT_EQ("<a><b/>x<c/>", textOf(ot));
    }
    cap.feed({{'C', "y"}, {'E', "a"}});
  }
  EXPECT_EQ("<a><b/>x<c/>y</a>", textOf(ot));
}

// The n-th allocation of the message buffer's heap fails: first in the
// constructor (the capture buffer), then when the capture grows.
TEST(OpenTypeClass, WriteFailuresThrow) {
  const std::string fill(5000, 'g');
  for (long failAt : {1L, 2L}) {
    SCOPED_TRACE(failAt);
    FailingHeap fh;
    fh.failAt = failAt;
    const unsigned char doc[] = "<d/>";
    ASN1XERDecodeBuffer msg(doc, 4, 0, new ASN1Context(&fh.ops));
    ASN1TOpenType ot{};
    if (failAt == 1) {
      try {
        Capture cap(msg, ot);
        ADD_FAILURE() << "constructed";
      } catch (const RTLError& e) {
        EXPECT_EQ(ERR_NO_MEMORY, e.getStatus());
      }
      continue;
    }
    Capture cap(msg, ot);
    cap.feed({{'S', "a"}, {'S', "b"}, {'E', "b"}});
    try {
      cap.feed({'C', fill});
      ADD_FAILURE() << "no exception";
    } catch (OSRTSAXException& e) {
      EXPECT_EQ(ERR_NO_MEMORY, e.getStatus());
      EXPECT_EQ(nullptr, e.getSrcFileName());
      EXPECT_EQ(0, e.getSrcLineNum());
    }
    int32_t status = 0, line = -1;
    const char* file = "x";
    EXPECT_EQ(1, cap.getErrorInfo(&status, &file, &line));
    EXPECT_EQ(ERR_NO_MEMORY, status);
    EXPECT_EQ(nullptr, file);
    EXPECT_EQ(0, line);
    // The record still describes the text up to the last closed element.
    EXPECT_EQ("<a><b/>", textOf(ot));
  }
}

}  // namespace
