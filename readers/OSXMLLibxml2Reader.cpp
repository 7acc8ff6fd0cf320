// libxml2 through its SAX1 callbacks: given a SAX1 handler, libxml2 parses
// without namespaces and passes names and attributes as written. The pull
// parser asks for input through a read callback, which serves it from a
// chunk read from the source, through the markup guard: libxml2 parses a
// whole start tag, checking each attribute against all before it, before
// the handler hears of it, so the limits must hold before libxml2 sees the
// bytes. One parser context serves the reader's parses, reset for each
// document: setting one up costs more than parsing a small document.

#if defined(_WIN32) && defined(XERRT_SHARED)
#  define OSXML_READER_API __declspec(dllexport)
#endif
#include "OSXMLLibxml2Reader.hpp"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <memory>
#include <string>
#include <vector>

#include "xmlGuard.hpp"
#include "xmlReaderCommon.hpp"

using xerrt_reader::kChunkSize;
using xerrt_reader::MarkupGuard;
using xerrt_reader::ParseState;
using xerrt_reader::XmlSource;

struct OSXMLLibxml2Reader::Impl {
  ParseState st;
  xmlSAXHandler sax;
  xmlParserCtxtPtr ctxt = nullptr;  // only during a parse
  xmlParserCtxtPtr kept = nullptr;  // between parses, for the next one
  XmlSource* source = nullptr;
  std::unique_ptr<unsigned char[]> chunk;
  // The bytes read and not yet passed on: in the chunk, or a memory block.
  const unsigned char* in = nullptr;
  size_t inLen = 0;
  size_t inPos = 0;
  bool sourceEnded = false;
  MarkupGuard guard;
  // The guard refused a byte: libxml2 is told the document ends before it.
  bool guardStopped = false;
  // The line of each open element's start tag (of its end, where libxml2
  // sees it): in SAX1 mode libxml2 names line 0 for the open element of a
  // mismatched end tag. Grows to the depth of the deepest document.
  std::vector<int32_t> openLines;
  size_t depth = 0;
  // The parser's first error; it keeps going for a while after it.
  bool parserFailed = false;
  bool parserAtEnd = false;  // it had taken all its input then
  std::string parserMessage;
  int32_t parserLine = 0;
  int32_t parserColumn = 0;

  Impl();
  ~Impl() {
    if (kept != nullptr) xmlFreeParserCtxt(kept);
  }
  int run(XmlSource& src, const OSXMLReaderLimits& limits);
  xmlParserCtxtPtr takeContext();

  void stop() { xmlStopParser(ctxt); }
  // Events reach the handler until the first failure: ours, or a fatal
  // error of the parser, after which libxml2 reads on to recover and would
  // pass on text it has found malformed ("<a/" gives the text "/").
  bool delivering() const {
    return st.handler != nullptr && !st.failed && (ctxt == nullptr || ctxt->wellFormed);
  }
  int32_t line() const {
    return ctxt != nullptr && ctxt->input != nullptr ? guard.lineOf(ctxt->input->line) : 0;
  }
  int32_t column() const { return ctxt != nullptr && ctxt->input != nullptr ? ctxt->input->col : 0; }
  void threw(const char* text) {
    st.failThrow(std::current_exception(), text, line(), column());
    stop();
  }
};

namespace {

typedef OSXMLLibxml2Reader::Impl Impl;

// libxml2 reports a start tag once it has read the name and attributes,
// before it looks for the '>': a tag that the input cuts off ("<na" at the
// end) would reach the handler as an element, ahead of the parser's error.
// A complete tag has its '>' or "/>" next (the input keeps a NUL at its end).
bool tagComplete(const Impl* im) {
  const xmlChar* cur = im->ctxt != nullptr && im->ctxt->input != nullptr ? im->ctxt->input->cur : nullptr;
  return cur == nullptr || cur[0] == '>' || (cur[0] == '/' && cur[1] == '>');
}

void onStart(void* ud, const xmlChar* name, const xmlChar** atts) {
  Impl* im = static_cast<Impl*>(ud);
  if (im->depth < im->openLines.size()) {
    im->openLines[im->depth] = im->line();
  } else {
    try {
      im->openLines.push_back(im->line());
    } catch (...) {
      // Without memory the mismatch message keeps libxml2's line.
    }
  }
  ++im->depth;
  if (!im->delivering() || !tagComplete(im)) return;
  try {
    const char* qName = reinterpret_cast<const char*>(name);
    im->st.handler->startElement("", qName, qName, reinterpret_cast<const char* const*>(atts));
  } catch (...) {
    im->threw(xerrt_reader::kHandlerThrew);
  }
}

void onEnd(void* ud, const xmlChar* name) {
  Impl* im = static_cast<Impl*>(ud);
  if (im->depth != 0) --im->depth;
  if (!im->delivering()) return;
  try {
    const char* qName = reinterpret_cast<const char*>(name);
    im->st.handler->endElement("", qName, qName);
  } catch (...) {
    im->threw(xerrt_reader::kHandlerThrew);
  }
}

// Text that is not dropped, and whether it may be followed directly by
// its element's end tag (character data that libxml2 hands over where it
// lies in its input). Apart from deliver, so that the blank text it drops,
// most of the calls, costs no more than that test.
[[gnu::noinline]] void deliverText(Impl* im, const char* chars, int len, bool mayEnd) {
  const xmlChar* text = reinterpret_cast<const xmlChar*>(chars);
  try {
    // In its input the text ends where the next markup starts, and the
    // input ends in a NUL: when it is "</", the end tag comes next.
    const xmlParserInputPtr in = im->ctxt != nullptr ? im->ctxt->input : nullptr;
    const uintptr_t at = reinterpret_cast<uintptr_t>(text);
    if (mayEnd && in != nullptr && at + static_cast<size_t>(len) + 1 < reinterpret_cast<uintptr_t>(in->end) &&
        at >= reinterpret_cast<uintptr_t>(in->base) && text[len] == '<' && text[len + 1] == '/')
      im->st.handler->charactersBeforeEnd(chars, static_cast<uint32_t>(len));
    else
      im->st.handler->characters(chars, static_cast<uint32_t>(len));
  } catch (...) {
    im->threw(xerrt_reader::kHandlerThrew);
  }
}

inline void deliver(Impl* im, const xmlChar* text, int len, bool mayEnd) {
  if (!im->delivering() || len <= 0) return;
  const char* chars = reinterpret_cast<const char*>(text);
  if (xerrt_reader::dropped(im->st.handler, chars, static_cast<size_t>(len))) return;
  deliverText(im, chars, len, mayEnd);
}

void onText(void* ud, const xmlChar* text, int len) { deliver(static_cast<Impl*>(ud), text, len, true); }

// A CDATA section's text, which may hold "</" itself.
void onCData(void* ud, const xmlChar* text, int len) { deliver(static_cast<Impl*>(ud), text, len, false); }

// Called once the DOCTYPE's name and external id are read, before any of
// its subset: nothing of a DTD is ever taken in.
void onDoctype(void* ud, const xmlChar*, const xmlChar*, const xmlChar*) {
  Impl* im = static_cast<Impl*>(ud);
  im->st.fail(ERR_XML_DTD, xerrt_reader::kDoctypeRefused, im->line(), im->column());
  im->stop();
}

// Keeps the first error and prints nothing. libxml2 has stored the error
// in the context before it calls this.
void onError(void* ud, const char*, ...) {
  Impl* im = static_cast<Impl*>(ud);
  if (im->ctxt == nullptr) return;
  const xmlError& err = im->ctxt->lastError;
  if (err.level < XML_ERR_ERROR) return;
  // A fatal error ends the parse: to recover, libxml2 would read on to the
  // end of the source, however long a stream runs.
  if (err.level == XML_ERR_FATAL) im->stop();
  if (im->parserFailed) return;
  im->parserFailed = true;
  im->parserAtEnd = im->ctxt->input == nullptr || im->ctxt->input->cur >= im->ctxt->input->end;
  im->parserLine = im->guard.lineOf(err.line);
  im->parserColumn = err.int2;
  try {
    im->parserMessage = err.message != nullptr ? err.message : "malformed XML";
    // "Opening and ending tag mismatch: a line 0 and b": the open
    // element's line from our own stack.
    const std::string::size_type at = im->parserMessage.find(" line 0 and ");
    if (err.code == XML_ERR_TAG_NAME_MISMATCH && at != std::string::npos && im->depth != 0 &&
        im->depth <= im->openLines.size())
      im->parserMessage.replace(at + 6, 1, std::to_string(im->openLines[im->depth - 1]));
  } catch (...) {
  }
}

// Fills all of the len bytes asked for unless the document ends first. The
// pull parser looks ahead only as far as one read takes it, so a short read
// in mid-document (a stream handing out a byte at a time, a pipe) would make
// it misread the markup that the read cut through: "</" seen as "<" alone.
// Every byte goes through the guard, which may thin white space out; at a
// byte it refuses the document ends for libxml2, which parses what came
// before, and the guard's failure is reported after it.
int onRead(void* ctx, char* buffer, int len) {
  Impl* im = static_cast<Impl*>(ctx);
  if (im->st.failed || len <= 0) return -1;
  if (im->guardStopped) return 0;
  if (im->ctxt != nullptr && im->ctxt->input != nullptr) im->guard.reached(im->ctxt->input->line);
  unsigned char* out = reinterpret_cast<unsigned char*>(buffer);
  const size_t room = static_cast<size_t>(len);
  size_t filled = 0;
  while (filled < room) {
    if (im->inPos == im->inLen && !im->sourceEnded) {
      im->inPos = im->inLen = 0;
      if (im->source->takeBlock(&im->in, &im->inLen)) {
        im->sourceEnded = true;  // the block is all there is
      } else {
        long n;
        im->guard.leave();  // the chunk is read over
        try {
          n = im->source->read(im->chunk.get(), kChunkSize);
        } catch (...) {
          im->st.failThrow(std::current_exception(), xerrt_reader::kStreamThrew, im->line(), im->column());
          return -1;
        }
        if (n < 0) {
          im->st.failRead(n, im->line(), im->column());
          return -1;
        }
        im->in = im->chunk.get();
        im->inLen = static_cast<size_t>(n);
        im->sourceEnded = n == 0;
      }
    }
    size_t used = 0;
    const size_t k = im->guard.pass(im->in + im->inPos, im->inLen - im->inPos, out + filled, room - filled, &used);
    im->inPos += used;
    filled += k;
    if (im->guard.failed()) {
      im->guardStopped = true;
      break;
    }
    if (k == 0 && used == 0 && im->sourceEnded && im->inPos == im->inLen) break;
  }
  return static_cast<int>(filled);
}

struct CtxtDeleter {
  void operator()(xmlParserCtxtPtr c) const { xmlFreeParserCtxt(c); }
};

// Names a kept context may have taken into its dictionary before it is
// given up: the dictionary holds every name of every document it parsed.
constexpr int kDictLimit = 4096;
// And the bytes their strings may take: libxml2 refuses new names once the
// dictionary's strings pass some ten megabytes, a limit meant for one
// document that the names of the documents before must not bring nearer.
constexpr size_t kDictBytesLimit = 128 * 1024;

// libxml2 sends what it raises outside a parser context (a failed encoding
// conversion, say) to its generic error function, which prints to standard
// error. For the length of a parse those messages go nowhere: the parse
// reports its own failure. The caller's function comes back afterwards.
// The function is libxml2's state of the calling thread (libxml2 keeps one
// set of such globals per thread, the first thread's being the process's
// own), so parses on other threads neither see nor race with the swap.
class QuietGenericErrors {
 public:
  QuietGenericErrors() : func(xmlGenericError), arg(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, ignore);
  }
  ~QuietGenericErrors() { xmlSetGenericErrorFunc(arg, func); }
  QuietGenericErrors(const QuietGenericErrors&) = delete;
  QuietGenericErrors& operator=(const QuietGenericErrors&) = delete;

 private:
  static void ignore(void*, const char*, ...) {}
  xmlGenericErrorFunc func;
  void* arg;
};

}  // namespace

Impl::Impl() : chunk(new unsigned char[kChunkSize]) {
  memset(&sax, 0, sizeof sax);
  // A SAX1 handler: libxml2 then parses without namespaces.
  sax.initialized = 1;
  sax.startElement = onStart;
  sax.endElement = onEnd;
  sax.characters = onText;
  sax.ignorableWhitespace = onText;
  sax.cdataBlock = onCData;
  sax.internalSubset = onDoctype;
  sax.warning = onError;
  sax.error = onError;
  sax.fatalError = onError;
}

// A context reading through onRead: the kept one reset, with a new input,
// or a new one; null without memory.
xmlParserCtxtPtr Impl::takeContext() {
  xmlParserCtxtPtr c = kept;
  kept = nullptr;
  if (c == nullptr) return xmlCreateIOParserCtxt(&sax, this, onRead, nullptr, this, XML_CHAR_ENCODING_NONE);
  xmlCtxtReset(c);
  xmlParserInputBufferPtr in = xmlParserInputBufferCreateIO(onRead, nullptr, this, XML_CHAR_ENCODING_NONE);
  xmlParserInputPtr input = in != nullptr ? xmlNewIOInputStream(c, in, XML_CHAR_ENCODING_NONE) : nullptr;
  if (input == nullptr) {
    if (in != nullptr) xmlFreeParserInputBuffer(in);
    xmlFreeParserCtxt(c);
    return nullptr;
  }
  // The reset left no input, so the stack has room: the push cannot fail.
  if (inputPush(c, input) < 0) {
    xmlFreeParserCtxt(c);
    return nullptr;
  }
  return c;
}

int Impl::run(XmlSource& src, const OSXMLReaderLimits& limits) {
  st.begin();
  parserFailed = false;
  parserAtEnd = false;
  parserMessage.clear();
  source = &src;
  in = nullptr;
  inLen = inPos = 0;
  sourceEnded = false;
  guard.begin(limits, true);
  guardStopped = false;
  depth = 0;
  std::unique_ptr<xmlParserCtxt, CtxtDeleter> owner(takeContext());
  if (!owner) {
    st.fail(ERR_NO_MEMORY, "no memory for the parser", 0, 0);
  } else {
    ctxt = owner.get();
    // No DTD loading and no network; blanks kept. Entities are substituted
    // because without it libxml2 hands "&amp;" in an attribute value on as
    // "&#38;"; with every DOCTYPE refused before its first declaration, the
    // predefined entities are the only ones there are. libxml2's own limits
    // (256 levels, names of 50,000 bytes, comments and the like of ten
    // million, ten megabytes of lookahead) are lifted: the guard's hold,
    // the same on every reader.
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_HUGE);
    int ret;
    {
      QuietGenericErrors quiet;
      ret = xmlParseDocument(ctxt);
    }
    // A failure libxml2 found before the refused byte comes first; one at
    // the end of its input is the refusal's doing.
    if (!st.failed && guard.failed() && !(parserFailed && !parserAtEnd)) {
      st.fail(ERR_XML_PARSE, guard.message(), guard.line(), guard.column());
    } else if (!st.failed && (ret != 0 || !ctxt->wellFormed)) {
      if (parserFailed) {
        st.fail(ERR_XML_PARSE, parserMessage.c_str(), parserLine, parserColumn);
      } else {
        st.fail(ERR_XML_PARSE, "malformed XML", line(), column());
      }
    }
    ctxt = nullptr;
    if (owner->dict == nullptr ||
        (xmlDictSize(owner->dict) <= kDictLimit && xmlDictGetUsage(owner->dict) <= kDictBytesLimit))
      kept = owner.release();
  }
  owner.reset();
  source = nullptr;
  return st.finish();
}

namespace {

// libxml2's global set-up, once in the process: xmlInitParser may not run
// on two threads at once (it fills libxml2's global tables), and readers
// are made on any thread. The initialisation of a function's static is
// safe on every thread and costs one load after the first.
void initLibxml2Once() {
  static const bool done = (xmlInitParser(), true);
  (void)done;
}

}  // namespace

OSXMLLibxml2Reader::OSXMLLibxml2Reader(OSXMLContentHandler* handler) : mImpl(new Impl) {
  initLibxml2Once();
  mImpl->st.handler = handler;
}

OSXMLLibxml2Reader::~OSXMLLibxml2Reader() { delete mImpl; }

void OSXMLLibxml2Reader::release() { delete this; }

int OSXMLLibxml2Reader::parse(const char* fileName) {
  return xerrt_reader::parseFile(mImpl->st, fileName, [this](XmlSource& src) { return mImpl->run(src, mLimits); });
}

int OSXMLLibxml2Reader::parse(const unsigned char* data, uint32_t length) {
  return xerrt_reader::parseGuarded(mImpl->st, XmlSource::Memory{data, length},
                                    [this](XmlSource& src) { return mImpl->run(src, mLimits); });
}

int OSXMLLibxml2Reader::parse(OSCInputStream& stream) {
  return xerrt_reader::parseGuarded(mImpl->st, stream, [this](XmlSource& src) { return mImpl->run(src, mLimits); });
}

void OSXMLLibxml2Reader::setContentHandler(OSXMLContentHandler* handler) { mImpl->st.handler = handler; }

void OSXMLLibxml2Reader::setErrorHandler(OSXMLErrorHandler* handler) { mImpl->st.errorHandler = handler; }

const char* OSXMLLibxml2Reader::getParseError(int32_t* line, int32_t* column) const {
  return mImpl->st.error(line, column);
}
