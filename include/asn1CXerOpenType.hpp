#ifndef ASN1CXEROPENTYPE_HPP
#define ASN1CXEROPENTYPE_HPP

// Open-type capture for generated SAX handlers: the events of an open-type
// field's content are written back as XML text, which the field's record
// then points at.

#include <stdint.h>

#include "asn1XerMsgBuf.hpp"
#include "asn1XerSaxHandler.hpp"
#include "asn1rtcpp.hpp"
#include "asn1xer.h"

// Start tags keep their attributes as name="value", character data and
// attribute values are escaped, an element without content becomes an
// empty-element tag, and no line breaks are added. The record is rewritten
// at every captured end event. Hand the capture the events of the content
// and then the open-type element's own end (an end event with nothing
// open): that end completes the record, text after the last element
// included, and sets XER_STATE_COMPLETE, whatever the content (text only,
// none). White space alone directly inside the open-type element, before
// its first child and after its last, is dropped; text holding any other
// character is kept whole, and everything inside captured elements as
// delivered. A failed write is thrown as a SAX exception (throwSAXException
// with the status, no file, line 0).
class XER_API ASN1CXerOpenType : public ASN1CType, public ASN1XERSAXDecodeHandler {
 public:
  // Captures into a buffer of the object's own: the text lives as long as
  // the object and its copies, so read the record before they go.
  explicit ASN1CXerOpenType(ASN1TOpenType& openType);
  explicit ASN1CXerOpenType(Asn1TObject& openType);
  // Captures into memory of msgBuf's context heap: the text outlives the
  // object and lives as long as that context. RTLError when the capture
  // buffer cannot be set up.
  ASN1CXerOpenType(ASN1MessageBufferIF& msgBuf, ASN1TOpenType& openType);
  ASN1CXerOpenType(ASN1MessageBufferIF& msgBuf, Asn1TObject& openType);
  // The copy shares the record and the capture buffer.
  ASN1CXerOpenType(const ASN1CXerOpenType& other);
  ASN1CXerOpenType& operator=(const ASN1CXerOpenType&) = delete;
  ~ASN1CXerOpenType() override;

  void characters(const char* chars, uint32_t length) override;
  void endElement(const char* uri, const char* localName, const char* qName) override;
  void startElement(const char* uri, const char* localName, const char* qName,
                    const char* const* attrs) override;

 protected:
  // When the last tag written is the start tag of qName, turns it into an
  // empty-element tag and returns true.
  uint8_t isEmptyElement(const char* qName);

  ASN1TOpenType* openType;           // the caller's record; not owned
  ASN1XEREncodeBuffer encodeBuffer;  // canonical; receives the text
  ASN1CTXT* captureCtxt;             // encodeBuffer's context
};

#endif  // ASN1CXEROPENTYPE_HPP
