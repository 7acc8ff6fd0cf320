// libexpat without namespace processing. One parser per reader, reset for
// each document; input goes straight into the parser's own buffer
// (XML_GetBuffer and XML_ParseBuffer), which spares XML_Parse's copy, and
// through the markup guard before the parser sees it.

#if defined(_WIN32) && defined(XERRT_SHARED)
#  define OSXML_READER_API __declspec(dllexport)
#endif
#include "OSXMLExpatReader.hpp"

#include <expat.h>

#include "xmlGuard.hpp"
#include "xmlReaderCommon.hpp"

using xerrt_reader::kChunkSize;
using xerrt_reader::MarkupGuard;
using xerrt_reader::ParseState;
using xerrt_reader::XmlSource;

struct OSXMLExpatReader::Impl {
  ParseState st;
  XML_Parser parser = nullptr;
  MarkupGuard guard;
  bool inCData = false;  // in a CDATA section, whose text may hold "</" itself
  // The parser's input buffer during one XML_ParseBuffer, asked for at the
  // first text that needs it (null until then): the buffer moves only
  // between calls.
  const char* inputBegin = nullptr;
  const char* inputEnd = nullptr;

  int run(XmlSource& src, const OSXMLReaderLimits& limits);

  int32_t line() const { return static_cast<int32_t>(XML_GetCurrentLineNumber(parser)); }
  // libexpat counts columns from 0.
  int32_t column() const { return static_cast<int32_t>(XML_GetCurrentColumnNumber(parser)) + 1; }
  void stop() { XML_StopParser(parser, XML_FALSE); }
  void threw() {
    st.failThrow(std::current_exception(), xerrt_reader::kHandlerThrew, line(), column());
    stop();
  }
  void refuse() {
    st.fail(ERR_XML_DTD, xerrt_reader::kDoctypeRefused, line(), column());
    stop();
  }
};

namespace {

typedef OSXMLExpatReader::Impl Impl;

void XMLCALL onStart(void* ud, const XML_Char* name, const XML_Char** atts) {
  Impl* im = static_cast<Impl*>(ud);
  if (im->st.handler == nullptr || im->st.failed) return;
  try {
    // libexpat passes an empty list where libxml2 passes null.
    im->st.handler->startElement("", name, name, atts[0] != nullptr ? atts : nullptr);
  } catch (...) {
    im->threw();
  }
}

void XMLCALL onEnd(void* ud, const XML_Char* name) {
  Impl* im = static_cast<Impl*>(ud);
  if (im->st.handler == nullptr || im->st.failed) return;
  try {
    im->st.handler->endElement("", name, name);
  } catch (...) {
    im->threw();
  }
}

// Text that is not dropped. Apart from onText, so that the blank text it
// drops, most of the calls, costs no more than that test.
[[gnu::noinline]] void deliverText(Impl* im, const XML_Char* text, int len) {
  try {
    // Text that lies in the parser's buffer (not a character it made for a
    // reference or a line end) ends where the next markup starts: when
    // that is "</", the end tag comes next.
    if (im->inputBegin == nullptr && !im->inCData) {
      int offset = 0, size = 0;
      im->inputBegin = XML_GetInputContext(im->parser, &offset, &size);
      im->inputEnd = im->inputBegin != nullptr ? im->inputBegin + size : nullptr;
    }
    const uintptr_t at = reinterpret_cast<uintptr_t>(text);
    if (!im->inCData && im->inputBegin != nullptr && at >= reinterpret_cast<uintptr_t>(im->inputBegin) &&
        at + static_cast<size_t>(len) + 1 < reinterpret_cast<uintptr_t>(im->inputEnd) && text[len] == '<' &&
        text[len + 1] == '/')
      im->st.handler->charactersBeforeEnd(text, static_cast<uint32_t>(len));
    else
      im->st.handler->characters(text, static_cast<uint32_t>(len));
  } catch (...) {
    im->threw();
  }
}

void XMLCALL onText(void* ud, const XML_Char* text, int len) {
  Impl* im = static_cast<Impl*>(ud);
  if (im->st.handler == nullptr || im->st.failed || len <= 0) return;
  if (xerrt_reader::dropped(im->st.handler, text, static_cast<size_t>(len))) return;
  deliverText(im, text, len);
}

void XMLCALL onCDataStart(void* ud) { static_cast<Impl*>(ud)->inCData = true; }

void XMLCALL onCDataEnd(void* ud) { static_cast<Impl*>(ud)->inCData = false; }

void XMLCALL onDoctype(void* ud, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  static_cast<Impl*>(ud)->refuse();
}

// Unreachable while a DOCTYPE is refused; kept so that no external entity
// is ever read.
int XMLCALL onExternalEntity(XML_Parser parser, const XML_Char*, const XML_Char*, const XML_Char*,
                             const XML_Char*) {
  static_cast<Impl*>(XML_GetUserData(parser))->refuse();
  return XML_STATUS_ERROR;
}

// libexpat scans an unfinished token again from its start at every call,
// so a token over many reads of one size costs the square of its length.
// Once the open markup holds a read's worth, each read is as long as the
// markup so far (up to kMaxRead) and filled before the parser is called:
// the reads of a token double, and its cost stays linear.
constexpr size_t kMaxRead = 256u * 1024 * 1024;
// A parser whose buffer grew past this is given up after the parse.
constexpr size_t kKeptRead = 4 * kChunkSize;

}  // namespace

int Impl::run(XmlSource& src, const OSXMLReaderLimits& limits) {
  st.begin();
  guard.begin(limits, false);
  if (parser == nullptr) {
    parser = XML_ParserCreate(nullptr);
  } else if (!XML_ParserReset(parser, nullptr)) {
    XML_ParserFree(parser);
    parser = XML_ParserCreate(nullptr);
  }
  if (parser == nullptr) {
    st.fail(ERR_NO_MEMORY, "no memory for the parser", 0, 0);
    return st.finish();
  }
  // A reset clears the handlers and the user data.
  XML_SetUserData(parser, this);
  XML_SetElementHandler(parser, onStart, onEnd);
  XML_SetCharacterDataHandler(parser, onText);
  XML_SetCdataSectionHandler(parser, onCDataStart, onCDataEnd);
  inCData = false;
  XML_SetStartDoctypeDeclHandler(parser, onDoctype);
  XML_SetExternalEntityRefHandler(parser, onExternalEntity);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);

  // A memory block stays where it is for the whole parse: the guard scans
  // it there, and counts lines only for a refusal.
  const unsigned char* block = nullptr;
  size_t blockLeft = 0;
  const bool inMemory = src.takeBlock(&block, &blockLeft);
  size_t largest = kChunkSize;
  for (;;) {
    const uint64_t open = guard.openMarkup();
    const bool fill = open >= kChunkSize;
    const size_t want = !fill ? kChunkSize : open < kMaxRead ? static_cast<size_t>(open) : kMaxRead;
    if (want > largest) largest = want;
    unsigned char* buffer = static_cast<unsigned char*>(XML_GetBuffer(parser, static_cast<int>(want)));
    if (buffer == nullptr) {
      st.fail(ERR_NO_MEMORY, "no memory for the parser's buffer", line(), column());
      break;
    }
    size_t got = 0;
    long n = 0;
    if (inMemory) {
      got = blockLeft < want ? blockLeft : want;
      if (got != 0) memcpy(buffer, block, got);
      n = static_cast<long>(got);
    }
    while (!inMemory) {
      try {
        n = src.read(buffer + got, want - got);
      } catch (...) {
        st.failThrow(std::current_exception(), xerrt_reader::kStreamThrew, line(), column());
        break;
      }
      if (n < 0) {
        st.failRead(n, line(), column());
        break;
      }
      got += static_cast<size_t>(n);
      if (!fill || n == 0 || got >= want) break;
    }
    if (st.failed) break;
    // The bytes before a refused one are parsed first: a failure in them,
    // the parser's or the handler's, comes before the refusal.
    size_t good;
    if (inMemory) {
      good = guard.checkKept(block, got);
      block += got;
      blockLeft -= got;
    } else {
      good = guard.check(buffer, got);
    }
    const bool last = n == 0 && !guard.failed();
    inputBegin = inputEnd = nullptr;
    if (XML_ParseBuffer(parser, static_cast<int>(good), last) != XML_STATUS_OK) {
      // A stop from a callback has recorded its own failure already.
      st.fail(ERR_XML_PARSE, XML_ErrorString(XML_GetErrorCode(parser)), line(), column());
      break;
    }
    if (guard.failed()) {
      st.fail(ERR_XML_PARSE, guard.message(), guard.line(), guard.column());
      break;
    }
    if (last) break;
  }
  if (largest > kKeptRead) {
    XML_ParserFree(parser);
    parser = nullptr;
  }
  return st.finish();
}

OSXMLExpatReader::OSXMLExpatReader(OSXMLContentHandler* handler) : mImpl(new Impl) {
  mImpl->st.handler = handler;
}

OSXMLExpatReader::~OSXMLExpatReader() {
  if (mImpl->parser != nullptr) XML_ParserFree(mImpl->parser);
  delete mImpl;
}

void OSXMLExpatReader::release() { delete this; }

int OSXMLExpatReader::parse(const char* fileName) {
  return xerrt_reader::parseFile(mImpl->st, fileName, [this](XmlSource& src) { return mImpl->run(src, mLimits); });
}

int OSXMLExpatReader::parse(const unsigned char* data, uint32_t length) {
  return xerrt_reader::parseGuarded(mImpl->st, XmlSource::Memory{data, length},
                                    [this](XmlSource& src) { return mImpl->run(src, mLimits); });
}

int OSXMLExpatReader::parse(OSCInputStream& stream) {
  return xerrt_reader::parseGuarded(mImpl->st, stream, [this](XmlSource& src) { return mImpl->run(src, mLimits); });
}

void OSXMLExpatReader::setContentHandler(OSXMLContentHandler* handler) { mImpl->st.handler = handler; }

void OSXMLExpatReader::setErrorHandler(OSXMLErrorHandler* handler) { mImpl->st.errorHandler = handler; }

const char* OSXMLExpatReader::getParseError(int32_t* line, int32_t* column) const {
  return mImpl->st.error(line, column);
}
