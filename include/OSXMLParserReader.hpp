#ifndef OSXMLPARSERREADER_HPP
#define OSXMLPARSERREADER_HPP

// What the readers over an XML parser library (OSXMLLibxml2Reader,
// OSXMLExpatReader) share: their limits, their interface and its
// guarantees.
//
// The readers do no namespace processing: element and attribute names
// reach the content handler as written, xmlns declarations among the
// attributes. They are safe by default: a DOCTYPE is refused (ERR_XML_DTD),
// so no DTD, external entity or network access is ever loaded. Input is
// read in chunks, so memory stays flat however large the document, within
// the limits below; the document is checked to its end. Documents are in
// UTF-8 or another encoding in which markup characters are ASCII bytes: a
// NUL byte is refused anywhere.

#include <stdint.h>

#include "asn1sax.hpp"

// Marks a reader class as exported from its library. A reader's own source
// defines it as an export before it includes its header.
#ifndef OSXML_READER_API
#  if defined(_WIN32) && defined(XERRT_SHARED)
#    define OSXML_READER_API __declspec(dllimport)
#  elif defined(__GNUC__)
#    define OSXML_READER_API __attribute__((visibility("default")))
#  else
#    define OSXML_READER_API
#  endif
#endif

// The limits a reader holds each document to; 0 lifts a limit. Exceeded,
// the parse fails with ERR_XML_PARSE, at the line and column of the start
// tag, attribute or token.
struct OSXMLReaderLimits {
  // Levels of nested elements, the document element being level 1.
  uint32_t maxDepth = 256;
  // Attributes on one start tag, xmlns declarations among them.
  uint32_t maxAttributes = 256;
  // Bytes of the longest markup token: a name, an attribute value (between
  // its quotes), a reference, or a whole comment, processing instruction,
  // CDATA section or declaration. Character data is no token: the text of
  // an element reaches the handler in pieces, however long it is.
  uint32_t maxTokenBytes = 16u * 1024 * 1024;
};

// Header-only: each reader's library compiles it.
class
#if defined(__GNUC__)
    __attribute__((visibility("default")))
#endif
    OSXMLParserReader : public OSXMLReader {
 public:
  // The limits of the parses that follow; a parse under way keeps its own.
  void setLimits(const OSXMLReaderLimits& limits) { mLimits = limits; }
  const OSXMLReaderLimits& getLimits() const { return mLimits; }

  // Each returns 0, or: ERR_XML_PARSE for malformed XML or a limit
  // exceeded, ERR_XML_DTD for a DOCTYPE, ERR_OPEN_FAILED when the file
  // cannot be opened, ERR_READ_FAILED when reading it fails, a stream's own
  // negative status. An exception thrown by the content handler or the
  // stream leaves parse unchanged once the parser has been stopped.
  // ERR_BAD_STATE, with nothing else done, for a parse asked for by the
  // handler while one is under way.
  int parse(const char* fileName) override = 0;
  int parse(const unsigned char* data, uint32_t length) override = 0;
  int parse(OSCInputStream& stream) override = 0;

  // handler may be null: then a parse only checks the document.
  void setContentHandler(OSXMLContentHandler* handler) override = 0;
  // Told of the failure (fatalError) after a parse that failed.
  void setErrorHandler(OSXMLErrorHandler* handler) override = 0;
  // The failure's message, one line, and its place. Line and column count
  // from 1; both are 0 for a failure that has no place in the document (a
  // file that cannot be opened).
  const char* getParseError(int32_t* line, int32_t* column) const override = 0;

 protected:
  OSXMLParserReader() {}
  OSXMLParserReader(const OSXMLParserReader& other) : OSXMLReader(other), mLimits(other.mLimits) {}
  OSXMLParserReader& operator=(const OSXMLParserReader& other) {
    mLimits = other.mLimits;
    return *this;
  }

  OSXMLReaderLimits mLimits;
};

#endif  // OSXMLPARSERREADER_HPP
