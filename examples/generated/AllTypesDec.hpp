// SAX decode handler of AllTypesModule, in the form a generator emits:
// derived from ASN1XERSAXDecodeHandler, calling the primitive decoders when
// a field's element ends and handing the open type's content to an
// ASN1CXerOpenType capture.
//
// The handler fills the value it was given; strings and arrays are taken
// from the heap of the message buffer's context and live until that heap is
// freed. Call init(level) before the first event (0 for the document
// element). A failure stops the parse through throwSAXException with the
// status: ERR_NAME_NOT_FOUND for an element that names no field,
// ERR_UNEXPECTED_ELEMENT for a field out of order or repeated or for text
// between fields, ERR_MISSING_ELEMENT for a mandatory field that never came,
// or the status of a primitive decoder. The file name and line of the
// failure are recorded (getErrorInfo), and so is the status on the context's
// error trace: under the decoder that failed, or under the unit
// "AllTypesDec" for a failure the handler finds itself.
//
// getErrorElement() tells which element the failure is about: the first
// mandatory field missing (ERR_MISSING_ELEMENT), the name of the element that
// came (ERR_NAME_NOT_FOUND, ERR_UNEXPECTED_ELEMENT; for text where none
// belongs, the element holding it), the field (or INTEGER of the list) whose
// value a decoder or the handler refused, or the escape element refused (an
// unknown one, or <nul/> in a string kept NUL-terminated). The name is
// copied, cut to 63 bytes, and kept until the next init; "" when the failure
// names no element (memory ran out while collecting text) or nothing failed.
//
// A BOOLEAN, ENUMERATED or REAL field holds one empty element naming its
// value (<true/>, <green/>, <PLUS-INFINITY/>) with only white space around
// it, or for REAL a number; anything else is ERR_BAD_VALUE naming the field
// (text inside that element: ERR_UNEXPECTED_ELEMENT). The open type's
// content is captured whole, text and elements, up to its own end tag.
#ifndef ALLTYPESDEC_HPP
#define ALLTYPESDEC_HPP

#include "AllTypes.h"
#include "asn1xer.hpp"

class AllTypesSAXHandler : public ASN1XERSAXDecodeHandler {
 public:
  AllTypesSAXHandler(ASN1MessageBufferIF& msgBuf, AllTypes* value);
  ~AllTypesSAXHandler() override;
  AllTypesSAXHandler(const AllTypesSAXHandler&) = delete;
  AllTypesSAXHandler& operator=(const AllTypesSAXHandler&) = delete;

  void setValue(AllTypes* value) { mValue = value; }
  // The name the value's element must have (another fails with
  // ERR_NAME_NOT_FOUND): AllTypes unless set; null restores it.
  void setElemName(const char* name);
  void init(int32_t level) override;
  void startElement(const char* uri, const char* localName, const char* qName,
                    const char* const* attrs) override;
  void characters(const char* chars, uint32_t length) override;
  void endElement(const char* uri, const char* localName, const char* qName) override;
  // The element of the last failure (see above); "" when none.
  const char* getErrorElement() const { return mErrorElement; }

 private:
  // Implementation state; the generator's choice.
  struct Impl;
  void append(const char* chars, uint32_t length);
  void decodeField();     // at a field's end tag
  void decodeListItem();  // at the end tag of an INTEGER of the list
  ASN1CTXT* leafText();
  [[noreturn]] void fail(int stat, const char* elem, int line);
  [[noreturn]] void failValue(int stat, const char* elem, int line);
  Impl* mImpl;
  ASN1MessageBufferIF& mMsgBuf;
  AllTypes* mValue;
  const char* mElemName;
  char mErrorElement[64];
};

#endif  // ALLTYPESDEC_HPP
