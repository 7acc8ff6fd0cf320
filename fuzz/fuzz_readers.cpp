// The three readers against one another. Each input goes to libxml2,
// expat and the builtin reader from memory, and to the builtin reader
// again as a stream of small reads. Where libxml2 and expat agree (both
// accept with the same events, or both refuse), the builtin reader must
// agree too, unless the document is one of the known cases below in which
// both differ from XML 1.0; where they disagree, it must agree with one of
// them (expat's names of the earlier editions fall here). Documents whose
// XML declaration names another encoding are not compared: the builtin
// reader must refuse them, as it refuses every encoding but UTF-8 (the
// conformance list's UTF-16 documents and "hst-lhs-007" are such). From memory and from a stream it must give the same outcome: the
// same events, or the same refusal at the same place. Every reader keeps
// the contract of the handler interface (names as written, attributes
// null or non-empty, charactersBeforeEnd followed by its end tag, balanced
// events after a success).
//
// Events are compared as elements, attributes in document order and
// character data joined between markup events: how a reader splits text
// is its own affair.
//
// Input: an option byte, then the document. Bits 0-2 pick the read size of
// the stream; bit 3 gives all three readers small limits (bits 6-7 pick
// them), so that limits are compared at their edges; bit 4 has the
// builtin reader's handler ask for blank text to be dropped everywhere,
// which must remove exactly the runs of white space alone and leave every
// other character where it was; bit 5 has its handler throw at an element
// event, which the parse must pass on, and a handler that is null, which
// must change nothing but the events.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "OSXMLBuiltinReader.hpp"
#include "OSXMLExpatReader.hpp"
#include "OSXMLLibxml2Reader.hpp"
#include "asn1XerSaxHandler.hpp"
#include "asn1status.h"
#include "fuzzutil.h"

namespace {

using fz::Bytes;

// The events as one string: "<name", then "@name=value" per attribute,
// "=text" per run of character data, ">name" per end tag, each followed by
// a NUL (no name or value holds one).
class Recorder : public OSXMLContentHandler {
 public:
  // The memory block a parse reads in place, for the check of
  // charactersBeforeEnd; null for a stream.
  Recorder(const unsigned char* input, size_t size, bool dropBlank, int throwAt)
      : input_(input), size_(size), throwAt_(throwAt) {
    mDropsBlankText = dropBlank;
  }

  // Thrown by the element event numbered throwAt, as a failing handler
  // throws.
  struct Stop {};
  bool threw() const { return threw_; }

  void startElement(const char* uri, const char* localName, const char* qName,
                    const char* const* attrs) override {
    event();
    FZ_CHECK(uri != nullptr && *uri == '\0');
    FZ_CHECK(localName != nullptr && qName != nullptr && std::strcmp(localName, qName) == 0);
    FZ_CHECK(attrs == nullptr || attrs[0] != nullptr);
    log_ += '<';
    log_.append(qName).push_back('\0');
    for (; attrs != nullptr && attrs[0] != nullptr; attrs += 2) {
      FZ_CHECK(attrs[1] != nullptr);
      log_ += '@';
      log_.append(attrs[0]).push_back('=');
      log_.append(attrs[1]).push_back('\0');
    }
    ++depth_;
  }
  void endElement(const char* uri, const char* localName, const char* qName) override {
    beforeEnd_ = false;
    event();
    FZ_CHECK(uri != nullptr && *uri == '\0');
    FZ_CHECK(localName != nullptr && qName != nullptr && std::strcmp(localName, qName) == 0);
    FZ_CHECK(depth_ > 0);
    --depth_;
    log_ += '>';
    log_.append(qName).push_back('\0');
  }
  void characters(const char* text, uint32_t length) override {
    FZ_CHECK(!beforeEnd_);
    FZ_CHECK(text != nullptr || length == 0);
    FZ_CHECK(depth_ > 0);
    if (mDropsBlankText) FZ_CHECK(!ASN1XERSAXDecodeHandler::isBlankText(text, length));
    text_.append(text, length);
  }
  // Followed directly by the end tag: in the input, when the text lies there.
  void charactersBeforeEnd(const char* text, uint32_t length) override {
    characters(text, length);
    beforeEnd_ = true;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    if (input_ != nullptr && length != 0 && p >= input_ && p < input_ + size_) {
      const size_t at = static_cast<size_t>(p - input_) + length;
      FZ_CHECK(at + 2 <= size_ && input_[at] == '<' && input_[at + 1] == '/');
    }
  }

  // After the parse: the events, with the last text flushed.
  const std::string& finish(bool ok) {
    if (ok) FZ_CHECK(!beforeEnd_ && depth_ == 0 && !log_.empty());
    flush();
    return log_;
  }

 private:
  void event() {
    FZ_CHECK(!beforeEnd_);
    FZ_CHECK(!threw_);
    flush();
    if (++events_ == throwAt_) {
      threw_ = true;
      throw Stop();
    }
  }
  void flush() {
    if (text_.empty()) return;
    log_ += '=';
    log_ += text_;
    log_.push_back('\0');
    text_.clear();
  }

  const unsigned char* input_;
  size_t size_;
  std::string log_;
  std::string text_;
  bool beforeEnd_ = false;
  uint32_t depth_ = 0;
  int throwAt_;
  int events_ = 0;
  bool threw_ = false;
};

// Told of each failure; there must be exactly one, the parse's own.
class FatalOnce : public OSXMLErrorHandler {
 public:
  void warning(const char*, int32_t, int32_t) override {}
  void error(const char*, int32_t, int32_t) override {}
  void fatalError(const char* message, int32_t line, int32_t column) override {
    ++count;
    this->message = message != nullptr ? message : "(null)";
    this->line = line;
    this->column = column;
  }
  void resetErrors() override {}
  int count = 0;
  std::string message;
  int32_t line = 0, column = 0;
};

struct Outcome {
  int status = 0;
  std::string events;
  std::string message;  // with its place, after a failure
  bool stopped = false;  // by the handler's exception, which the parse passed on
  bool ok() const { return status == 0 && !stopped; }
};

// One parse through reader from memory (chunk 0) or a stream of reads of
// chunk bytes; with throwAt, the handler throws at that element event.
Outcome run(OSXMLParserReader& reader, const Bytes& doc, size_t chunk, const OSXMLReaderLimits& limits,
            bool dropBlank, int throwAt = 0) {
  Recorder rec(chunk == 0 ? doc.data() : nullptr, doc.size(), dropBlank, throwAt);
  FatalOnce errors;
  reader.setContentHandler(&rec);
  reader.setErrorHandler(&errors);
  reader.setLimits(limits);
  Outcome o;
  try {
    if (chunk == 0) {
      o.status = reader.parse(doc.data(), static_cast<uint32_t>(doc.size()));
    } else {
      fz::PieceStream in(doc.data(), doc.size(), chunk);
      o.status = reader.parse(in);
    }
  } catch (Recorder::Stop&) {
    o.stopped = true;
  }
  FZ_CHECK(o.stopped == rec.threw());
  reader.setContentHandler(nullptr);
  reader.setErrorHandler(nullptr);
  if (o.stopped) return o;
  FZ_CHECK(o.status <= 0);
  int32_t line = -1, column = -1;
  const char* message = reader.getParseError(&line, &column);
  if (o.ok()) {
    FZ_CHECK(message == nullptr && errors.count == 0);
  } else {
    FZ_CHECK(message != nullptr && std::strpbrk(message, "\r\n") == nullptr);
    FZ_CHECK(line >= 1 && column >= 1);
    FZ_CHECK(errors.count == 1 && errors.message == message && errors.line == line && errors.column == column);
    o.message = std::string(message) + " at " + std::to_string(line) + ":" + std::to_string(column);
  }
  o.events = rec.finish(o.ok());
  return o;
}

// A failure's message without its line and column.
std::string what(const std::string& message) { return message.substr(0, message.rfind(" at ")); }

bool same(const Outcome& a, const Outcome& b) { return a.ok() == b.ok() && (!a.ok() || a.events == b.events); }

// The value of the pseudo-attribute `name` of the XML declaration at the
// start of the document (after a byte order mark), or false when there is
// none.
bool declared(const Bytes& doc, const char* name, std::string& value) {
  const std::string d(doc.chars(), doc.size());
  const size_t at = d.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (d.compare(at, 5, "<?xml") != 0 || at + 5 >= d.size() || std::strchr(" \t\r\n", d[at + 5]) == nullptr ||
      d[at + 5] == '\0')
    return false;
  const size_t end = d.find("?>", at);
  size_t k = d.find(name, at + 5);
  if (k == std::string::npos || k > end) return false;
  k += std::strlen(name);
  while (k < d.size() && std::strchr(" \t\r\n", d[k]) != nullptr && d[k] != '\0') ++k;
  if (k >= d.size() || d[k] != '=') return false;
  ++k;
  while (k < d.size() && std::strchr(" \t\r\n", d[k]) != nullptr && d[k] != '\0') ++k;
  if (k >= d.size() || (d[k] != '"' && d[k] != '\'')) return false;
  const size_t close = d.find(d[k], k + 1);
  if (close == std::string::npos) return false;
  value = d.substr(k + 1, close - k - 1);
  return true;
}

// A document whose XML declaration names an encoding other than UTF-8: the
// builtin reader refuses it by design, the others read it in that encoding.
bool declaresOtherEncoding(const Bytes& doc) {
  std::string name;
  if (!declared(doc, "encoding", name)) return false;
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return name != "utf-8";
}

// Documents that libxml2 and expat both accept and XML 1.0 does not: the
// reason, or null. The builtin reader must refuse them.
const char* knownDisagreement(const Bytes& doc) {
  std::string version;
  // VersionNum is '1.' [0-9]+: both take "1." without a digit.
  if (declared(doc, "version", version) && version == "1.")
    return "libxml2 and expat accept version \"1.\", which has no digit after the point";
  return nullptr;
}

// The events as text: NULs as line ends, bytes outside printable ASCII
// escaped.
std::string shown(const std::string& s) {
  std::string out;
  char b[8];
  for (unsigned char c : s) {
    if (c == 0) {
      out += "\n    ";
    } else if (c < 0x20 || c >= 0x7F || c == '\\') {
      std::snprintf(b, sizeof b, "\\x%02X", c);
      out += b;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void report(const char* what, const Bytes& doc, const char* const names[], const Outcome* const o[], int n) {
  std::string d(doc.chars(), doc.size());
  d.push_back('\0');
  std::fprintf(stderr, "%s\ndocument (%zu bytes):\n    %s\n", what, doc.size(), shown(d).c_str());
  for (int i = 0; i < n; ++i)
    std::fprintf(stderr, "%s: status %d %s\n    %s\n", names[i], o[i]->status, o[i]->message.c_str(),
                 shown(o[i]->events).c_str());
}

#define FZ_AGREE(cond, what, ...)                                               \
  do {                                                                          \
    if (!(cond)) {                                                              \
      const char* const names_[] = {"libxml2", "expat", "builtin", "streamed"}; \
      const Outcome* const o_[] = {__VA_ARGS__};                                \
      report(what, doc, names_, o_, sizeof o_ / sizeof o_[0]);                  \
      ::fz::fail(#cond, __FILE__, __LINE__);                                    \
    }                                                                           \
  } while (0)

// Character data with the runs of white space alone dropped: what a
// handler that drops blank text everywhere is to receive.
std::string withoutBlankRuns(const std::string& events) {
  std::string out;
  size_t i = 0;
  while (i < events.size()) {
    const size_t end = events.find('\0', i);
    const char* p = events.data() + i + 1;
    const uint32_t n = static_cast<uint32_t>(end - i - 1);
    if (events[i] != '=' || !ASN1XERSAXDecodeHandler::isBlankText(p, n)) out.append(events, i, end - i + 1);
    i = end + 1;
  }
  return out;
}

// The events with the white space of their character data taken out:
// text is split into pieces and only pieces of white space alone are
// dropped, so no other character may move.
std::string nonBlank(const std::string& events) {
  std::string out;
  for (size_t i = 0; i < events.size();) {
    const size_t end = events.find('\0', i);
    if (events[i] != '=') {
      out.append(events, i, end - i + 1);
    } else {
      for (size_t k = i; k <= end; ++k)
        if (std::strchr(" \t\n\r", events[k]) == nullptr || events[k] == '\0') out += events[k];
    }
    i = end + 1;
  }
  return out;
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const size_t kChunks[] = {1, 2, 3, 5, 7, 64, 1000, 4096};
  const uint8_t opt = fz::takeByte(data, size);
  const size_t chunk = kChunks[opt & 7];
  // Small limits: depth 4 to 1, attributes 3 to 1, tokens of 24, 7, 64 or 1 byte.
  static const uint32_t kTokens[] = {24, 7, 64, 1};
  OSXMLReaderLimits limits;
  if ((opt & 8) != 0) limits = OSXMLReaderLimits{4u - (opt >> 6), 3u - (opt >> 6) % 3, kTokens[opt >> 6]};
  const bool dropBlank = (opt & 16) != 0;
  const Bytes doc(data, size, false);

  OSXMLLibxml2Reader libxml2;
  OSXMLExpatReader expat;
  const Outcome lx = run(libxml2, doc, 0, limits, false);
  const Outcome ex = run(expat, doc, 0, limits, false);
  // The same readers again, over a stream: nothing of the first parse
  // stays behind, and the reads change nothing but the place of a failure
  // that the parser itself finds.
  const Outcome lxs = run(libxml2, doc, chunk, limits, false);
  const Outcome exs = run(expat, doc, chunk, limits, false);
  FZ_AGREE(lx.status == lxs.status && (!lx.ok() || lx.events == lxs.events),
           "libxml2 reads a stream otherwise than memory", &lx, &lxs);
  FZ_AGREE(ex.status == exs.status && (!ex.ok() || ex.events == exs.events),
           "expat reads a stream otherwise than memory", &ex, &exs);
  const bool otherEncoding = declaresOtherEncoding(doc);
  OSXMLBuiltinReader builtin;
  const Outcome bi = run(builtin, doc, 0, limits, false);
  const Outcome st = run(builtin, doc, chunk, limits, false);

  FZ_AGREE(bi.status == 0 || bi.status == ERR_XML_PARSE || bi.status == ERR_XML_DTD ||
               bi.status == ERR_XML_ENCODING,
           "the builtin reader gives a status no reader gives for a document", &bi);
  // Its own failures are found at the same place however the reads fall.
  FZ_AGREE(bi.status == st.status && (!bi.ok() || bi.events == st.events) && bi.message == st.message,
           "the builtin reader reads a stream otherwise than memory", &lx, &ex, &bi, &st);

  if ((opt & 32) != 0) {
    const Outcome th = run(builtin, doc, chunk, limits, false, 1 + static_cast<int>(size % 5));
    FZ_AGREE(th.stopped || th.status == bi.status, "a handler's exception changes the outcome", &bi, &th);
    // The reader is whole again after the exception.
    const Outcome again = run(builtin, doc, 0, limits, false);
    FZ_AGREE(again.status == bi.status && again.events == bi.events && again.message == bi.message,
             "the builtin reader reads otherwise after a handler's exception", &bi, &again);
    builtin.setLimits(limits);
    const int quiet = builtin.parse(doc.data(), static_cast<uint32_t>(doc.size()));
    const char* message = builtin.getParseError(nullptr, nullptr);
    FZ_AGREE(quiet == bi.status && (quiet == 0) == (message == nullptr) &&
                 (message == nullptr || bi.message.compare(0, std::strlen(message), message) == 0),
             "the builtin reader without a handler gives another outcome", &bi);
  }

  if (dropBlank) {
    const Outcome dr = run(builtin, doc, chunk, limits, true);
    FZ_AGREE(dr.status == bi.status && dr.message == bi.message, "dropping blank text changes the outcome",
             &lx, &ex, &bi, &dr);
    if (bi.ok()) {
      const std::string want = withoutBlankRuns(bi.events);
      FZ_AGREE(nonBlank(dr.events) == nonBlank(want) && dr.events.size() <= bi.events.size(),
               "dropping blank text drops what is not blank", &lx, &ex, &bi, &dr);
    }
  }

  if (otherEncoding) {
    FZ_AGREE(!bi.ok(), "the builtin reader accepts a document in another encoding", &lx, &ex, &bi);
    return 0;
  }
  FZ_AGREE(bi.status != ERR_XML_ENCODING, "ERR_XML_ENCODING for a document that names no other encoding",
           &lx, &ex, &bi);
  if (knownDisagreement(doc) != nullptr) {
    FZ_AGREE(!bi.ok(), knownDisagreement(doc), &lx, &ex, &bi);
  } else if (same(lx, ex)) {
    FZ_AGREE(same(bi, lx), "libxml2 and expat agree, the builtin reader does not", &lx, &ex, &bi);
    // The same message at the same place from both is the shared byte
    // guard's (a limit or a NUL byte). The guard runs ahead of the parser,
    // so the builtin reader may find another fault first; where it finds
    // the same one, it names the same place.
    if (lx.status == ERR_XML_PARSE && lx.message == ex.message && what(bi.message) == what(lx.message))
      FZ_AGREE(bi.message == lx.message, "the builtin reader places a limit or a NUL byte elsewhere", &lx, &ex,
               &bi);
  } else {
    FZ_AGREE(same(bi, lx) || same(bi, ex), "the builtin reader agrees with neither libxml2 nor expat", &lx, &ex,
             &bi);
  }
  return 0;
}
