// Open-type capture over the whole decode path: the input as a document
// through each reader, ASN1CXerOpenType capturing the content of the
// document element or of the first element inside it, as a generated
// handler does for an open-type field. The captured text, written with
// xerEncOpenType into a document of BASIC-XER and of CANONICAL-XER, must be
// well-formed and capture again to the same text, through the reader that
// captured it and through each other one that accepted the input too.
// The C capture handler, installed on libexpat directly, takes the same
// text as the class through the expat reader. Either capture ends complete
// at the element's own end, with no run of white space alone at the edges
// of the text (it is dropped there).
//
// Input: an option byte, then the document. Bits 0-2 pick the source
// (memory, or a stream of reads of a few sizes); bit 3 captures the first
// element inside the document element instead of the document element;
// bit 4 captures into the decode buffer's heap instead of the capture's
// own buffer.

#include <expat.h>

#include <csetjmp>

#include "OSXMLBuiltinReader.hpp"
#include "OSXMLExpatReader.hpp"
#include "OSXMLLibxml2Reader.hpp"
#include "asn1CXerOpenType.hpp"
#include "fuzzutil.h"

namespace {

using fz::Bytes;

// Whether the captured text begins or ends with a run of white space alone
// next to a tag: such runs directly inside the open-type element are
// dropped. Character data is escaped in the text, so a ">" ends a tag, a
// "<" begins one, and a carriage return reads "&#13;".
bool blankAtAnEdge(const std::string& t) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  size_t i = 0;
  while (i < t.size() && (blank(t[i]) || t.compare(i, 5, "&#13;") == 0)) i += blank(t[i]) ? 1 : 5;
  if (i != 0 && (i == t.size() || t[i] == '<')) return true;
  size_t e = t.size();
  while (e != 0 && (blank(t[e - 1]) || (e >= 5 && t.compare(e - 5, 5, "&#13;") == 0))) e -= blank(t[e - 1]) ? 1 : 5;
  return e != t.size() && e != 0 && t[e - 1] == '>';
}

// Plays the generated handler's part: at the start of the element at depth
// `target` (1 is the document element) it starts a capture at level 0 and
// hands it every event up to and including that element's own end. Events
// outside are dropped.
class Host : public ASN1XERSAXDecodeHandler {
 public:
  Host(ASN1MessageBufferIF& msgBuf, int32_t target, bool overBuffer)
      : msgBuf_(msgBuf), target_(target), overBuffer_(overBuffer) {}

  bool done = false;      // the element was captured
  std::string captured;   // its text, copied at its end

  void startElement(const char* uri, const char* localName, const char* qName,
                    const char* const* attrs) override {
    ++depth_;
    if (capture_) {
      capture_->startElement(uri, localName, qName, attrs);
    } else if (!done && depth_ == target_) {
      value_ = ASN1TOpenType{};
      if (overBuffer_) {
        capture_.reset(new ASN1CXerOpenType(msgBuf_, value_));
      } else {
        capture_.reset(new ASN1CXerOpenType(value_));
      }
      capture_->init(0);
    }
  }
  void characters(const char* chars, uint32_t length) override {
    if (capture_) capture_->characters(chars, length);
  }
  void endElement(const char* uri, const char* localName, const char* qName) override {
    if (capture_) {
      capture_->endElement(uri, localName, qName);
      if (depth_ == target_) {
        FZ_CHECK(capture_->isComplete());
        FZ_CHECK(capture_->getState() == XER_STATE_COMPLETE);
        FZ_CHECK(value_.octetCount == 0 || value_.data != nullptr);
        captured.assign(reinterpret_cast<const char*>(value_.data), value_.octetCount);
        FZ_CHECK(!blankAtAnEdge(captured));
        capture_.reset();
        done = true;
      }
    }
    --depth_;
  }

 private:
  ASN1MessageBufferIF& msgBuf_;
  int32_t target_;
  bool overBuffer_;
  int32_t depth_ = 0;
  ASN1TOpenType value_{};
  std::unique_ptr<ASN1CXerOpenType> capture_;
};

// The captured text as the content of <ot> inside <doc>, as an encoder of a
// record with an open-type field writes it.
std::string writeBack(const std::string& text, bool canonical) {
  return fz::encodeDocument(canonical, [&](ASN1CTXT* e) {
    int stat = xerEncStartElement(e, "doc", nullptr);
    ++e->indentLevel;
    if (stat == 0)
      stat = xerEncOpenType(e, static_cast<uint32_t>(text.size()),
                            reinterpret_cast<const unsigned char*>(text.data()), "ot");
    --e->indentLevel;
    if (stat == 0) stat = xerEncEndElement(e, "doc");
    return stat;
  });
}

// The capture through R of the element at depth target; false when the
// decode fails or the document has no such element.
template <class R>
bool capture(const Bytes& doc, size_t chunk, int32_t target, bool overBuffer, std::string& text) {
  auto buf = fz::decodeBuffer(doc, chunk);
  Host host(*buf, target, overBuffer);
  if (fz::decodeXML<R>(*buf, host) != 0 || !host.done) return false;
  text = host.captured;
  return true;
}

// The written document is well-formed and captures to the same text.
template <class R>
void recapture(const std::string& written, const std::string& want, bool overBuffer) {
  const Bytes doc(written, false);
  {
    R reader(nullptr);
    if (reader.parse(doc.data(), static_cast<uint32_t>(doc.size())) != 0) {
      std::fprintf(stderr, "not well-formed:\n%s\n", written.c_str());
      fz::fail("xerEncOpenType writes well-formed text", __FILE__, __LINE__);
    }
  }
  std::string again;
  if (!capture<R>(doc, 0, 2, overBuffer, again) || again != want) {
    std::fprintf(stderr, "captured:\n%s\nwritten:\n%s\ncaptured again:\n%s\n", want.c_str(),
                 written.c_str(), again.c_str());
    fz::fail("the written text captures again to itself", __FILE__, __LINE__);
  }
}

// The text captured through one reader, written in both forms, read again
// through that reader and through each other that accepted the input too:
// the readers differ in the names and characters they accept, and the
// capture passes names through.
// through: libxml2, expat, builtin.
void check(const std::string& text, const bool (&through)[3], bool overBuffer) {
  for (bool canonical : {false, true}) {
    const std::string written = writeBack(text, canonical);
    if (through[0]) recapture<OSXMLLibxml2Reader>(written, text, overBuffer);
    if (through[1]) recapture<OSXMLExpatReader>(written, text, overBuffer);
    if (through[2]) recapture<OSXMLBuiltinReader>(written, text, overBuffer);
  }
}

// The C capture handler installed on libexpat directly, as a C decoder
// does, from the start of the element at depth target to its end.
struct CCapture {
  ASN1CTXT ctxt;
  ASN1SAXOpenTypeHandler h;
  ASN1TOpenType value;
  int32_t target;
  int32_t depth;
  bool started;
  bool done;
  int status;  // of XML_Parse; kept here, where a longjmp leaves it alone
  std::string text;
};

void XMLCALL cStart(void* ud, const XML_Char* name, const XML_Char** attrs) {
  CCapture* c = static_cast<CCapture*>(ud);
  ++c->depth;
  if (c->started && !c->done) {
    c->h.startElement(&c->h, name, attrs);
  } else if (!c->started && c->depth == c->target) {
    c->started = true;
  }
}

void XMLCALL cChars(void* ud, const XML_Char* chars, int length) {
  CCapture* c = static_cast<CCapture*>(ud);
  if (c->started && !c->done) c->h.characters(&c->h, chars, length);
}

void XMLCALL cEnd(void* ud, const XML_Char* name) {
  CCapture* c = static_cast<CCapture*>(ud);
  if (c->started && !c->done) {
    c->h.endElement(&c->h, name);
    if (c->depth == c->target) {
      FZ_CHECK(c->h.level == 0);
      FZ_CHECK(c->h.state == XER_STATE_COMPLETE);
      FZ_CHECK(c->value.octetCount == 0 || c->value.data != nullptr);
      c->text.assign(reinterpret_cast<const char*>(c->value.data), c->value.octetCount);
      c->done = true;
    }
  }
  --c->depth;
}

// The document through libexpat with the C capture: the text the C++
// capture took through the expat reader from the same document.
void checkCCapture(const Bytes& doc, int32_t target, const std::string& want) {
  std::unique_ptr<CCapture> c(new CCapture());
  FZ_CHECK(rtInitContext(&c->ctxt, nullptr) == 0);
  c->target = target;
  XML_Parser parser = XML_ParserCreate(nullptr);
  FZ_CHECK(parser != nullptr);
  c->status = XML_STATUS_ERROR;
  if (setjmp(c->ctxt.jmpBuf) == 0) {
    asn1Sax_XEROpenType_init(&c->ctxt, &c->h, &c->value);
    XML_SetUserData(parser, c.get());
    XML_SetElementHandler(parser, cStart, cEnd);
    XML_SetCharacterDataHandler(parser, cChars);
    c->status = XML_Parse(parser, doc.chars(), static_cast<int>(doc.size()), 1);
  }
  XML_ParserFree(parser);
  asn1Sax_XEROpenType_free(&c->ctxt, &c->h);
  rtFreeContext(&c->ctxt);
  if (c->status != XML_STATUS_OK || !c->done || c->text != want) {
    std::fprintf(stderr, "status %d; through the reader:\n%s\nthe C capture:\n%s\n", c->status,
                 want.c_str(), c->text.c_str());
    fz::fail("the C capture takes the same text", __FILE__, __LINE__);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const size_t kChunks[] = {0, 1, 2, 3, 7, 64, 1000, 0};
  const uint8_t opt = fz::takeByte(data, size);
  const size_t chunk = kChunks[opt & 7];
  const int32_t target = (opt & 8) != 0 ? 2 : 1;
  const bool overBuffer = (opt & 16) != 0;
  const Bytes doc(data, size, false);
  std::string via[3];
  const bool accepted[3] = {capture<OSXMLLibxml2Reader>(doc, chunk, target, overBuffer, via[0]),
                            capture<OSXMLExpatReader>(doc, chunk, target, overBuffer, via[1]),
                            capture<OSXMLBuiltinReader>(doc, chunk, target, overBuffer, via[2])};
  for (int r = 0; r < 3; ++r)
    if (accepted[r]) check(via[r], accepted, overBuffer);
  // The reader refuses a DOCTYPE, so a document it accepted has none.
  if (accepted[1]) checkCCapture(doc, target, via[1]);
  return 0;
}
