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
// or the status of a primitive decoder.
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
  void init(int32_t level) override;
  void startElement(const char* uri, const char* localName, const char* qName,
                    const char* const* attrs) override;
  void characters(const char* chars, uint32_t length) override;
  void endElement(const char* uri, const char* localName, const char* qName) override;

 private:
  // Implementation state; the generator's choice.
  struct Impl;
  void append(const char* chars, uint32_t length);
  void decodeField();     // at a field's end tag
  void decodeListItem();  // at the end tag of an INTEGER of the list
  Impl* mImpl;
  ASN1MessageBufferIF& mMsgBuf;
  AllTypes* mValue;
};

#endif  // ALLTYPESDEC_HPP
