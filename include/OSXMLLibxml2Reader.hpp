#ifndef OSXMLLIBXML2READER_HPP
#define OSXMLLIBXML2READER_HPP

// An XML reader over libxml2, with the limits and guarantees that
// OSXMLParserReader.hpp gives.

#include "OSXMLParserReader.hpp"

class OSXML_READER_API OSXMLLibxml2Reader : public OSXMLParserReader {
 public:
  // handler may be null: then a parse only checks the document.
  explicit OSXMLLibxml2Reader(OSXMLContentHandler* handler = nullptr);
  ~OSXMLLibxml2Reader() override;
  OSXMLLibxml2Reader(const OSXMLLibxml2Reader&) = delete;
  OSXMLLibxml2Reader& operator=(const OSXMLLibxml2Reader&) = delete;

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

#endif  // OSXMLLIBXML2READER_HPP
