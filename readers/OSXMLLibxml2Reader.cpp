// libxml2 through its SAX1 callbacks: given a SAX1 handler, libxml2 parses
// without namespaces and passes names and attributes as written. The pull
// parser asks for input through a read callback, which serves it from a
// chunk read from the source. One parser context serves the reader's
// parses, reset for each document: setting one up costs more than parsing
// a small document.

#include "OSXMLLibxml2Reader.hpp"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <memory>

#include "xmlReaderCommon.hpp"

using xerrt_reader::kChunkSize;
using xerrt_reader::ParseState;
using xerrt_reader::XmlSource;

struct OSXMLLibxml2Reader::Impl {
  ParseState st;
  xmlSAXHandler sax;
  xmlParserCtxtPtr ctxt = nullptr;  // only during a parse
  xmlParserCtxtPtr kept = nullptr;  // between parses, for the next one
  XmlSource* source = nullptr;
  std::unique_ptr<unsigned char[]> chunk;
  size_t chunkLen = 0;
  size_t chunkPos = 0;
  // The parser's first error; it keeps going for a while after it.
  bool parserFailed = false;
  std::string parserMessage;
  int32_t parserLine = 0;
  int32_t parserColumn = 0;

  Impl();
  ~Impl() {
    if (kept != nullptr) xmlFreeParserCtxt(kept);
  }
  int run(XmlSource& src);
  xmlParserCtxtPtr takeContext();

  void stop() { xmlStopParser(ctxt); }
  // Events reach the handler until the first failure: ours, or a fatal
  // error of the parser, after which libxml2 reads on to recover and would
  // pass on text it has found malformed ("<a/" gives the text "/").
  bool delivering() const {
    return st.handler != nullptr && !st.failed && (ctxt == nullptr || ctxt->wellFormed);
  }
  int32_t line() const { return ctxt != nullptr && ctxt->input != nullptr ? ctxt->input->line : 0; }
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
  if (!im->delivering()) return;
  try {
    const char* qName = reinterpret_cast<const char*>(name);
    im->st.handler->endElement("", qName, qName);
  } catch (...) {
    im->threw(xerrt_reader::kHandlerThrew);
  }
}

void onText(void* ud, const xmlChar* text, int len) {
  Impl* im = static_cast<Impl*>(ud);
  if (!im->delivering() || len <= 0) return;
  try {
    im->st.handler->characters(reinterpret_cast<const char*>(text), static_cast<uint32_t>(len));
  } catch (...) {
    im->threw(xerrt_reader::kHandlerThrew);
  }
}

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
  im->parserLine = err.line;
  im->parserColumn = err.int2;
  try {
    im->parserMessage = err.message != nullptr ? err.message : "malformed XML";
  } catch (...) {
  }
}

// Fills all of the len bytes asked for unless the document ends first. The
// pull parser looks ahead only as far as one read takes it, so a short read
// in mid-document (a stream handing out a byte at a time, a pipe) would make
// it misread the markup that the read cut through: "</" seen as "<" alone.
int onRead(void* ctx, char* buffer, int len) {
  Impl* im = static_cast<Impl*>(ctx);
  if (im->st.failed || len <= 0) return -1;
  // A block in memory goes straight into the parser's buffer.
  if (im->source->inMemory())
    return static_cast<int>(im->source->read(reinterpret_cast<unsigned char*>(buffer), static_cast<size_t>(len)));
  size_t filled = 0;
  while (filled < static_cast<size_t>(len)) {
    if (im->chunkPos == im->chunkLen) {
      long n;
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
      if (n == 0) break;
      im->chunkLen = static_cast<size_t>(n);
      im->chunkPos = 0;
    }
    size_t n = im->chunkLen - im->chunkPos;
    if (n > static_cast<size_t>(len) - filled) n = static_cast<size_t>(len) - filled;
    memcpy(buffer + filled, im->chunk.get() + im->chunkPos, n);
    im->chunkPos += n;
    filled += n;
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
  sax.cdataBlock = onText;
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

int Impl::run(XmlSource& src) {
  st.begin();
  parserFailed = false;
  parserMessage.clear();
  source = &src;
  chunkLen = chunkPos = 0;
  std::unique_ptr<xmlParserCtxt, CtxtDeleter> owner(takeContext());
  if (!owner) {
    st.fail(ERR_NO_MEMORY, "no memory for the parser", 0, 0);
  } else {
    ctxt = owner.get();
    // No DTD loading and no network; blanks kept. Entities are substituted
    // because without it libxml2 hands "&amp;" in an attribute value on as
    // "&#38;"; with every DOCTYPE refused before its first declaration, the
    // predefined entities are the only ones there are.
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOENT);
    int ret;
    {
      QuietGenericErrors quiet;
      ret = xmlParseDocument(ctxt);
    }
    if (!st.failed && (ret != 0 || !ctxt->wellFormed)) {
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

OSXMLLibxml2Reader::OSXMLLibxml2Reader(OSXMLContentHandler* handler) : mImpl(new Impl) {
  xmlInitParser();
  mImpl->st.handler = handler;
}

OSXMLLibxml2Reader::~OSXMLLibxml2Reader() { delete mImpl; }

void OSXMLLibxml2Reader::release() { delete this; }

int OSXMLLibxml2Reader::parse(const char* fileName) {
  return xerrt_reader::parseFile(mImpl->st, fileName, [this](XmlSource& src) { return mImpl->run(src); });
}

int OSXMLLibxml2Reader::parse(const unsigned char* data, uint32_t length) {
  return xerrt_reader::parseGuarded(mImpl->st, XmlSource::Memory{data, length},
                                    [this](XmlSource& src) { return mImpl->run(src); });
}

int OSXMLLibxml2Reader::parse(OSCInputStream& stream) {
  return xerrt_reader::parseGuarded(mImpl->st, stream, [this](XmlSource& src) { return mImpl->run(src); });
}

void OSXMLLibxml2Reader::setContentHandler(OSXMLContentHandler* handler) { mImpl->st.handler = handler; }

void OSXMLLibxml2Reader::setErrorHandler(OSXMLErrorHandler* handler) { mImpl->st.errorHandler = handler; }

const char* OSXMLLibxml2Reader::getParseError(int32_t* line, int32_t* column) const {
  return mImpl->st.error(line, column);
}
