#ifndef OSXMLBUILTINREADER_HPP
#define OSXMLBUILTINREADER_HPP

// The reader of the core library itself, which needs no XML parser
// library: XML 1.0 documents in UTF-8 (with or without a byte-order mark)
// that have no document type declaration, checked as a non-validating
// parser checks them, with the limits and guarantees that
// OSXMLParserReader.hpp gives. A DOCTYPE is refused with ERR_XML_DTD, an
// XML declaration naming another encoding with ERR_XML_ENCODING.
//
// Text that needs no unescaping and holds no CR reaches the handler from
// the input itself: from the caller's memory for a parse of memory, else
// from the reader's buffer.

#include "OSXMLParserReader.hpp"

class XER_API OSXMLBuiltinReader : public OSXMLParserReader {
 public:
  // handler may be null: then a parse only checks the document.
  explicit OSXMLBuiltinReader(OSXMLContentHandler* handler = nullptr);
  ~OSXMLBuiltinReader() override;
  OSXMLBuiltinReader(const OSXMLBuiltinReader&) = delete;
  OSXMLBuiltinReader& operator=(const OSXMLBuiltinReader&) = delete;

  // Deletes a reader made with new.
  void release() override;
  int parse(const char* fileName) override;
  int parse(const unsigned char* data, uint32_t length) override;
  int parse(OSCInputStream& stream) override;
  void setContentHandler(OSXMLContentHandler* handler) override;
  void setErrorHandler(OSXMLErrorHandler* handler) override;
  const char* getParseError(int32_t* line, int32_t* column) const override;

  struct Impl;

 private:
  Impl* mImpl;
};

#endif  // OSXMLBUILTINREADER_HPP
