#ifndef ASN1XERSAXHANDLER_HPP
#define ASN1XERSAXHANDLER_HPP

// Base of the SAX handlers of generated decoders and of the open-type
// capture: the decoding state, the nesting level, the error record and the
// SAX exception that stops a parse.

#include <stdint.h>
#include <string.h>

#include "asn1rtcpp.hpp"
#include "asn1sax.hpp"

// Where a handler stands in its value. Derived handlers move it; the base
// sets only XER_STATE_INITIAL.
enum ASN1XERState {
  XER_STATE_INITIAL = 0,   // nothing seen yet
  XER_STATE_STARTED = 1,   // a start element of the value has been seen
  XER_STATE_DATA = 2,      // character data has been seen
  XER_STATE_COMPLETE = 3   // the value's outermost element has ended
};

class XER_API ASN1XERSAXDecodeHandler : public OSXMLContentHandler, public OSXMLErrorInfo {
 public:
  ASN1XERSAXDecodeHandler();
  ASN1XERSAXDecodeHandler(const ASN1XERSAXDecodeHandler& other) = default;
  ASN1XERSAXDecodeHandler& operator=(const ASN1XERSAXDecodeHandler& other) = default;
  ~ASN1XERSAXDecodeHandler() override;

  // The events do nothing here; derived handlers override them.
  void characters(const char* text, uint32_t length) override;
  void endElement(const char* uri, const char* localName, const char* qName) override;
  void startElement(const char* uri, const char* localName, const char* qName,
                    const char* const* attrs) override;
  virtual void startDocument();
  virtual void endDocument();
  virtual void finalize();

  // Called before the first event of the value: state XER_STATE_INITIAL,
  // level and startLevel both the given level.
  virtual void init(int32_t level);

  // Records the failure with setErrorInfo (an override takes part) and
  // throws an OSRTSAXExceptionImpl with the status, a copy of the file name
  // and the line, and no message.
  [[noreturn]] virtual void throwSAXException(int32_t status, const char* file, int32_t line);

  // Forgets the status; the file and line stay.
  void resetErrorInfo() override;
  // Stores the three values; the file name is kept as a pointer, not copied.
  void setErrorInfo(int32_t status, const char* file, int32_t line) override;
  // 0 when no status is recorded, the out-arguments untouched; otherwise 1
  // with the recorded values written (through the pointers that are not null).
  int32_t getErrorInfo(int32_t* status, const char** file, int32_t* line) override;

  // True when nothing of the value is open: level equals startLevel.
  uint8_t isComplete() const { return level == startLevel; }
  ASN1XERState getState() const { return state; }
  // Names the ASN.1 type, for diagnostics; the pointer is stored.
  void setTypeName(const char* name) { typeName = name; }

  // Makes the text collected in memBuf the current message of msgBuf's
  // context, NUL-terminated (the NUL not counted in msgBuffer.size), and
  // returns that context for the primitive decoder. RTLError with the
  // status when the memory buffer cannot grow or initBuffer fails
  // (ERR_BAD_PARAM for a null msgBuf).
  ASN1CTXT* finalizeMemBuf(ASN1MessageBufferIF* msgBuf, ASN1MemBuf& memBuf);

  // True when the text is XML white space only (space, tab, line feed,
  // carriage return), as between the elements of a constructed value.
  // Indentation, a line end or space and then spaces, is settled a word at
  // a time; any other text a byte at a time.
  static bool isBlankText(const char* text, uint32_t length) {
    if (length != 0 && (text[0] == '\n' || text[0] == ' ') && spacesOnly(text + 1, length - 1))
      return true;
    for (uint32_t i = 0; i < length; ++i) {
      const char c = text[i];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    }
    return true;
  }

 private:
  // Whether n bytes at p are all spaces: whole words, the last one
  // overlapping the one before, so nothing outside the n bytes is read.
  static bool spacesOnly(const char* p, uint32_t n) {
    const uint64_t kSpaces = 0x2020202020202020u;
    uint64_t w8;
    uint32_t w4;
    uint16_t w2;
    if (n >= 8) {
      for (uint32_t i = 0; i + 8 <= n; i += 8) {
        memcpy(&w8, p + i, 8);
        if (w8 != kSpaces) return false;
      }
      memcpy(&w8, p + n - 8, 8);
      return w8 == kSpaces;
    }
    if (n >= 4) {
      memcpy(&w4, p, 4);
      const bool head = w4 == static_cast<uint32_t>(kSpaces);
      memcpy(&w4, p + n - 4, 4);
      return head && w4 == static_cast<uint32_t>(kSpaces);
    }
    if (n >= 2) {
      memcpy(&w2, p, 2);
      const bool head = w2 == static_cast<uint16_t>(kSpaces);
      memcpy(&w2, p + n - 2, 2);
      return head && w2 == static_cast<uint16_t>(kSpaces);
    }
    return n == 0 || p[0] == ' ';
  }

 protected:
  // Rules of leaf content shared by the handlers of generated decoders. They
  // use no member of the handler and return their status unrecorded: the
  // handler records it with the element at fault and raises it.

  // An escape element inside a character string's element (<soh/> is 1):
  // appends the character it stands for to text and returns it (0 to 31).
  // ERR_BAD_VALUE for a name that is no escape element, and for <nul/>
  // unless nulAllowed: a string kept NUL-terminated cannot hold U+0000. The
  // status of growing text (ERR_NO_MEMORY).
  static int32_t appendEscapeChar(ASN1MemBuf& text, const char* name, bool nulAllowed);

  // The content of a BOOLEAN, ENUMERATED or REAL component is one empty
  // element naming the value (<true/>, <red/>, <PLUS-INFINITY/>) with only
  // white space around it or, for a REAL, a number as text. The handler
  // collects the component's characters in text as for any leaf, calls
  // valueElementStart at the start of an element inside the component, and
  // refuses text inside that element itself. ERR_BAD_VALUE when an element
  // or text other than white space came before; the status of growing text.
  static int valueElementStart(ASN1MemBuf& text, const char* name);
  // At the component's end, before finalizeMemBuf: leaves the element's
  // name alone in text, for the primitive decoder, or the text as it is for
  // a number (numberAllowed). ERR_BAD_VALUE when text other than white space
  // follows the element, or when no element came and either numberAllowed
  // is false or the text is a word (true, red, INF).
  static int valueElementEnd(ASN1MemBuf& text, bool numberAllowed);

  ASN1XERState state;
  int32_t auxValue;      // free for derived handlers
  int32_t level;         // element nesting level
  int32_t startLevel;    // level at which nothing of the value is open
  const char* typeName;  // not owned
  int32_t errorStatus;   // 0: nothing recorded
  const char* errorFile; // not owned
  int32_t errorLine;
};

#endif  // ASN1XERSAXHANDLER_HPP
