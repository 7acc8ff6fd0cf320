#ifndef OSXMLEXPATREADER_HPP
#define OSXMLEXPATREADER_HPP

// An XML reader over libexpat, without namespace processing:
// element and attribute names reach the content handler as written, xmlns
// declarations among the attributes. Safe by default: a DOCTYPE is refused
// (ERR_XML_DTD), so no DTD, external entity or network access is ever
// loaded. Input is read in chunks, so memory stays flat however large the
// document.

#include "asn1sax.hpp"

#ifndef OSXML_READER_API
#  if defined(__GNUC__)
#    define OSXML_READER_API __attribute__((visibility("default")))
#  else
#    define OSXML_READER_API
#  endif
#endif

class OSXML_READER_API OSXMLExpatReader : public OSXMLReader {
 public:
  // handler may be null: then a parse only checks the document.
  explicit OSXMLExpatReader(OSXMLContentHandler* handler = nullptr);
  ~OSXMLExpatReader() override;
  OSXMLExpatReader(const OSXMLExpatReader&) = delete;
  OSXMLExpatReader& operator=(const OSXMLExpatReader&) = delete;

  // Deletes a reader made with new.
  void release() override;

  // Each returns 0, or: ERR_XML_PARSE for malformed XML, ERR_XML_DTD for a
  // DOCTYPE, ERR_OPEN_FAILED when the file cannot be opened, ERR_READ_FAILED
  // when reading it fails, a stream's own negative status. An exception
  // thrown by the content handler or the stream leaves parse unchanged
  // once the parser has been stopped. ERR_BAD_STATE, with nothing else
  // done, for a parse asked for by the handler while one is under way.
  int parse(const char* fileName) override;
  int parse(const unsigned char* data, uint32_t length) override;
  int parse(OSCInputStream& stream) override;

  void setContentHandler(OSXMLContentHandler* handler) override;
  // Told of the failure (fatalError) after a parse that failed.
  void setErrorHandler(OSXMLErrorHandler* handler) override;
  // Line and column count from 1; both are 0 for a failure that has no
  // place in the document (a file that cannot be opened).
  const char* getParseError(int32_t* line, int32_t* column) const override;

  struct Impl;

 private:
  Impl* mImpl;
};

#endif  // OSXMLEXPATREADER_HPP
