#ifndef OSXMLEXPATREADER_HPP
#define OSXMLEXPATREADER_HPP

// An XML reader over libexpat, with the limits and guarantees that
// OSXMLParserReader.hpp gives.

#include "OSXMLParserReader.hpp"

class OSXML_READER_API OSXMLExpatReader : public OSXMLParserReader {
 public:
  // handler may be null: then a parse only checks the document.
  explicit OSXMLExpatReader(OSXMLContentHandler* handler = nullptr);
  ~OSXMLExpatReader() override;
  OSXMLExpatReader(const OSXMLExpatReader&) = delete;
  OSXMLExpatReader& operator=(const OSXMLExpatReader&) = delete;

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

#endif  // OSXMLEXPATREADER_HPP
