// libexpat without namespace processing. One parser per reader, reset for
// each document; input goes straight into the parser's own buffer
// (XML_GetBuffer and XML_ParseBuffer), which spares XML_Parse's copy.

#include "OSXMLExpatReader.hpp"

#include <expat.h>

#include "xmlReaderCommon.hpp"

using xerrt_reader::kChunkSize;
using xerrt_reader::ParseState;
using xerrt_reader::XmlSource;

struct OSXMLExpatReader::Impl {
  ParseState st;
  XML_Parser parser = nullptr;

  int run(XmlSource& src);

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

void XMLCALL onText(void* ud, const XML_Char* text, int len) {
  Impl* im = static_cast<Impl*>(ud);
  if (im->st.handler == nullptr || im->st.failed || len <= 0) return;
  try {
    im->st.handler->characters(text, static_cast<uint32_t>(len));
  } catch (...) {
    im->threw();
  }
}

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

}  // namespace

int Impl::run(XmlSource& src) {
  st.begin();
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
  XML_SetStartDoctypeDeclHandler(parser, onDoctype);
  XML_SetExternalEntityRefHandler(parser, onExternalEntity);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);

  for (;;) {
    void* buffer = XML_GetBuffer(parser, static_cast<int>(kChunkSize));
    if (buffer == nullptr) {
      st.fail(ERR_NO_MEMORY, "no memory for the parser's buffer", line(), column());
      break;
    }
    long n;
    try {
      n = src.read(static_cast<unsigned char*>(buffer), kChunkSize);
    } catch (...) {
      st.failThrow(std::current_exception(), xerrt_reader::kStreamThrew, line(), column());
      break;
    }
    if (n < 0) {
      st.failRead(n, line(), column());
      break;
    }
    if (XML_ParseBuffer(parser, static_cast<int>(n), n == 0) != XML_STATUS_OK) {
      // A stop from a callback has recorded its own failure already.
      st.fail(ERR_XML_PARSE, XML_ErrorString(XML_GetErrorCode(parser)), line(), column());
      break;
    }
    if (n == 0) break;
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
  return xerrt_reader::parseFile(mImpl->st, fileName, [this](XmlSource& src) { return mImpl->run(src); });
}

int OSXMLExpatReader::parse(const unsigned char* data, uint32_t length) {
  return xerrt_reader::parseGuarded(mImpl->st, XmlSource::Memory{data, length},
                                    [this](XmlSource& src) { return mImpl->run(src); });
}

int OSXMLExpatReader::parse(OSCInputStream& stream) {
  return xerrt_reader::parseGuarded(mImpl->st, stream, [this](XmlSource& src) { return mImpl->run(src); });
}

void OSXMLExpatReader::setContentHandler(OSXMLContentHandler* handler) { mImpl->st.handler = handler; }

void OSXMLExpatReader::setErrorHandler(OSXMLErrorHandler* handler) { mImpl->st.errorHandler = handler; }

const char* OSXMLExpatReader::getParseError(int32_t* line, int32_t* column) const {
  return mImpl->st.error(line, column);
}
