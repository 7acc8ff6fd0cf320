#ifndef ASN1SAX_HPP
#define ASN1SAX_HPP

// The meeting point of XML readers and the SAX handlers of this library:
// reader, content handler, error interfaces and the SAX exception.

#include <stdint.h>

#include "asn1rtdefs.h"

class OSCInputStream;

// Base of readers. Never destroyed through this class.
class XER_API OSXMLBase {
 protected:
  OSXMLBase() {}
  virtual ~OSXMLBase() {}

 public:
  OSXMLBase(const OSXMLBase&) {}
  OSXMLBase& operator=(const OSXMLBase&) { return *this; }
  // Destroys the reader (for readers created with new).
  virtual void release() = 0;
};

class OSXMLContentHandler;
class OSXMLErrorHandler;

// An XML reader: delivers the SAX events of a document to its content
// handler. Each parse returns 0 or a negative status; on failure the
// parser's message and position are kept until the next parse.
class XER_API OSXMLReader : public OSXMLBase {
 public:
  OSXMLReader() {}
  OSXMLReader(const OSXMLReader& other) : OSXMLBase(other) {}
  OSXMLReader& operator=(const OSXMLReader&) { return *this; }
  virtual ~OSXMLReader() {}

  void release() override = 0;
  virtual int parse(const char* fileName) = 0;
  virtual int parse(const unsigned char* data, uint32_t length) = 0;
  virtual int parse(OSCInputStream& stream) = 0;
  // The handler that receives the events of the following parses.
  virtual void setContentHandler(OSXMLContentHandler* handler) = 0;
  // An error handler told of fatal errors, or null.
  virtual void setErrorHandler(OSXMLErrorHandler* handler) = 0;
  // After a failed parse: the parser's message (null after a parse that
  // succeeded) and, when the pointers are not null, the line and column
  // at which it stopped.
  virtual const char* getParseError(int32_t* line, int32_t* column) const = 0;
};

// SAX events, in document order. Readers do no namespace processing: uri
// is "", localName and qName are the name as written. attrs is a
// null-terminated array of name and value pointers (name, value, name,
// value, ..., null), or null when the element has none; xmlns
// declarations are ordinary attributes.
class XER_API OSXMLContentHandler {
 public:
  OSXMLContentHandler() {}
  OSXMLContentHandler(const OSXMLContentHandler&) {}
  OSXMLContentHandler& operator=(const OSXMLContentHandler&) { return *this; }
  virtual ~OSXMLContentHandler() {}

  // length bytes of UTF-8 at text, not NUL-terminated.
  virtual void characters(const char* text, uint32_t length) = 0;
  virtual void endElement(const char* uri, const char* localName, const char* qName) = 0;
  virtual void startElement(const char* uri, const char* localName, const char* qName,
                            const char* const* attrs) = 0;
  // Text that its element's end tag follows directly, with no event
  // between: the reader calls this in place of characters where it can
  // tell. The text is valid for the length of the call only.
  virtual void charactersBeforeEnd(const char* text, uint32_t length) { characters(text, length); }
  // Whether the open element has element-only content, so that the reader
  // drops text of white space alone there instead of calling characters.
  bool dropsBlankText() const { return mDropsBlankText; }

 protected:
  bool mDropsBlankText = false;  // kept by the handler as elements open and close
};

// The failure that stopped a handler.
class XER_API OSXMLErrorInfo {
 public:
  OSXMLErrorInfo() {}
  OSXMLErrorInfo(const OSXMLErrorInfo&) {}
  OSXMLErrorInfo& operator=(const OSXMLErrorInfo&) { return *this; }
  virtual ~OSXMLErrorInfo() {}

  virtual void resetErrorInfo() = 0;
  virtual void setErrorInfo(int32_t status, const char* file, int32_t line) = 0;
  // 0 when nothing is recorded (the out-arguments untouched); else 1.
  virtual int32_t getErrorInfo(int32_t* status, const char** file, int32_t* line) = 0;
};

// Told of the parser's warnings and errors.
class XER_API OSXMLErrorHandler {
 public:
  OSXMLErrorHandler() {}
  OSXMLErrorHandler(const OSXMLErrorHandler&) {}
  OSXMLErrorHandler& operator=(const OSXMLErrorHandler&) { return *this; }
  virtual ~OSXMLErrorHandler() {}

  virtual void warning(const char* message, int32_t line, int32_t column) = 0;
  virtual void error(const char* message, int32_t line, int32_t column) = 0;
  virtual void fatalError(const char* message, int32_t line, int32_t column) = 0;
  virtual void resetErrors() = 0;
};

// The exception that stops a parse.
class XER_API OSRTSAXException {
 public:
  OSRTSAXException() {}
  OSRTSAXException(const OSRTSAXException&) {}
  OSRTSAXException& operator=(const OSRTSAXException&) { return *this; }
  virtual ~OSRTSAXException() {}

  virtual const char* getMessage() = 0;
  virtual int32_t getStatus() = 0;
  virtual const char* getSrcFileName() = 0;
  virtual int32_t getSrcLineNum() = 0;
};

class XER_API OSRTSAXExceptionImpl : public OSRTSAXException {
 public:
  OSRTSAXExceptionImpl();
  explicit OSRTSAXExceptionImpl(const char* message);
  OSRTSAXExceptionImpl(const char* message, int32_t status, const char* srcFileName,
                       int32_t srcLineNum);
  OSRTSAXExceptionImpl(int32_t status, const char* srcFileName, int32_t srcLineNum);
  OSRTSAXExceptionImpl(const OSRTSAXExceptionImpl& other);
  OSRTSAXExceptionImpl& operator=(const OSRTSAXExceptionImpl& other);
  ~OSRTSAXExceptionImpl() override;

  const char* getMessage() override;
  int32_t getStatus() override;
  const char* getSrcFileName() override;
  int32_t getSrcLineNum() override;
  // Destroys an exception made by createSAXException.
  void release();

 protected:
  char* message;
  int32_t status;
  char* srcFileName;
  int32_t srcLineNum;
};

XER_API OSRTSAXException* createSAXException();
XER_API OSRTSAXException* createSAXException(const char* message, int32_t status,
                                             const char* srcFileName, int32_t srcLineNum);

#endif  // ASN1SAX_HPP
