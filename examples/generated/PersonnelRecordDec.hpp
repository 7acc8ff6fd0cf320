// SAX decode handlers of PersonnelRecordModule, in the form a generator
// emits: one handler per type, derived from ASN1XERSAXDecodeHandler, nesting
// the handlers of component types and calling the primitive decoders when a
// component's element ends.
//
// A handler fills the value it was given; strings and arrays are taken from
// the heap of the message buffer's context and live until that heap is
// freed. Call init(level) before the first event (0 for the document
// element). A failure stops the parse through throwSAXException with the
// status: ERR_NAME_NOT_FOUND for an element that names no component,
// ERR_UNEXPECTED_ELEMENT for a component out of order or repeated or for text
// between components, ERR_MISSING_ELEMENT for a mandatory component that never
// came, or the status of a primitive decoder. The file name and line of the
// failure are recorded (getErrorInfo), and so is the status on the context's
// error trace: under the decoder that failed, or under the unit
// "PersonnelRecordDec" for a failure the handler finds itself.
//
// getErrorElement() tells which element the failure is about, after a
// failure of the handler or of one it nests: the identifier of the first
// mandatory component missing (ERR_MISSING_ELEMENT), the name of the element
// that came (ERR_NAME_NOT_FOUND, ERR_UNEXPECTED_ELEMENT; for text where none
// belongs, the element holding it), the component whose value a decoder
// refused, or the escape element refused (an unknown one, or <nul/>: the
// strings are NUL-terminated, ERR_BAD_VALUE). The name is copied, cut to 63
// bytes, and kept until the next init; "" when the failure names no element
// (memory ran out while collecting text) or nothing failed.
#ifndef PERSONNELRECORDDEC_HPP
#define PERSONNELRECORDDEC_HPP

#include "PersonnelRecord.h"
#include "asn1xer.hpp"

class NameSAXHandler : public ASN1XERSAXDecodeHandler {
 public:
  NameSAXHandler(ASN1MessageBufferIF& msgBuf, Name* value);
  ~NameSAXHandler() override;
  NameSAXHandler(const NameSAXHandler&) = delete;
  NameSAXHandler& operator=(const NameSAXHandler&) = delete;

  void setValue(Name* value) { mValue = value; }
  // The name the value's element must have (another fails with
  // ERR_NAME_NOT_FOUND): the type name unless set, as a parent sets its
  // component identifier; null restores the type name.
  void setElemName(const char* name);
  void init(int32_t level) override;
  void startElement(const char* uri, const char* localName, const char* qName,
                    const char* const* attrs) override;
  void characters(const char* chars, uint32_t length) override;
  void endElement(const char* uri, const char* localName, const char* qName) override;
  // The element of the last failure (see above); "" when none.
  const char* getErrorElement() const { return mErrorElement; }

 private:
  [[noreturn]] void fail(int stat, const char* elem, int line);
  char mErrorElement[64];
  ASN1MessageBufferIF& mMsgBuf;
  Name* mValue;
  ASN1MemBuf mText;
  const char* mElemName;
  int32_t mCurrent;  // index of the open component, -1 between components
  int32_t mNext;     // index the next component must have (SEQUENCE order)
};

class ChildInformationSAXHandler : public ASN1XERSAXDecodeHandler {
 public:
  ChildInformationSAXHandler(ASN1MessageBufferIF& msgBuf, ChildInformation* value);
  ~ChildInformationSAXHandler() override;
  ChildInformationSAXHandler(const ChildInformationSAXHandler&) = delete;
  ChildInformationSAXHandler& operator=(const ChildInformationSAXHandler&) = delete;

  void setValue(ChildInformation* value);
  // As NameSAXHandler::setElemName.
  void setElemName(const char* name);
  void init(int32_t level) override;
  void startElement(const char* uri, const char* localName, const char* qName,
                    const char* const* attrs) override;
  void characters(const char* chars, uint32_t length) override;
  void endElement(const char* uri, const char* localName, const char* qName) override;
  // The element of the last failure (see above); "" when none.
  const char* getErrorElement() const { return mErrorElement; }

 private:
  // The events of the handler's own elements, kept apart from the path
  // that hands events to a nested handler.
  void ownStart(const char* uri, const char* localName, const char* qName,
                const char* const* attrs);
  void ownCharacters(const char* chars, uint32_t length);
  void ownEnd();
  [[noreturn]] void fail(int stat, const char* elem, int line);
  char mErrorElement[64];
  ASN1MessageBufferIF& mMsgBuf;
  ChildInformation* mValue;
  ASN1MemBuf mText;
  NameSAXHandler mName;
  const char* mElemName;
  int32_t mCurrent;
  uint32_t mSeen;  // bit per component already decoded (SET: any order)
  bool mInName;    // events go to mName
};

class PersonnelRecordSAXHandler : public ASN1XERSAXDecodeHandler {
 public:
  PersonnelRecordSAXHandler(ASN1MessageBufferIF& msgBuf, PersonnelRecord* value);
  ~PersonnelRecordSAXHandler() override;
  PersonnelRecordSAXHandler(const PersonnelRecordSAXHandler&) = delete;
  PersonnelRecordSAXHandler& operator=(const PersonnelRecordSAXHandler&) = delete;

  void setValue(PersonnelRecord* value);
  // As NameSAXHandler::setElemName.
  void setElemName(const char* name);
  void init(int32_t level) override;
  void startElement(const char* uri, const char* localName, const char* qName,
                    const char* const* attrs) override;
  void characters(const char* chars, uint32_t length) override;
  void endElement(const char* uri, const char* localName, const char* qName) override;
  // The element of the last failure (see above); "" when none.
  const char* getErrorElement() const { return mErrorElement; }

 private:
  // The events of the handler's own elements, kept apart from the path
  // that hands events to a nested handler.
  void ownStart(const char* uri, const char* localName, const char* qName,
                const char* const* attrs);
  void ownCharacters(const char* chars, uint32_t length);
  void ownEnd();
  [[noreturn]] void fail(int stat, const char* elem, int line);
  char mErrorElement[64];
  ASN1MessageBufferIF& mMsgBuf;
  PersonnelRecord* mValue;
  ASN1MemBuf mText;
  NameSAXHandler mName;
  ChildInformationSAXHandler mChild;
  ASN1XERSAXDecodeHandler* mNested;  // mName or mChild while it has events, else null
  const char* nestedErrorElement() const;
  const char* mElemName;
  uint32_t mChildCap;  // elements allocated in mValue->children.elem
  int32_t mCurrent;
  uint32_t mSeen;
};

// Decodes <PersonnelRecords>. Each record, once complete, goes to
// recordDecoded; by default it is appended to the value (with a null value
// it is only counted). A handler that keeps one record at a time overrides
// recordDecoded and may free the context's heap there (nothing of the
// record is used afterwards, and the handler keeps no state in the heap).
class PersonnelRecordsSAXHandler : public ASN1XERSAXDecodeHandler {
 public:
  PersonnelRecordsSAXHandler(ASN1MessageBufferIF& msgBuf, PersonnelRecords* value);
  ~PersonnelRecordsSAXHandler() override;
  PersonnelRecordsSAXHandler(const PersonnelRecordsSAXHandler&) = delete;
  PersonnelRecordsSAXHandler& operator=(const PersonnelRecordsSAXHandler&) = delete;

  void init(int32_t level) override;
  void startElement(const char* uri, const char* localName, const char* qName,
                    const char* const* attrs) override;
  void characters(const char* chars, uint32_t length) override;
  void endElement(const char* uri, const char* localName, const char* qName) override;
  // The element of the last failure (see above); "" when none.
  const char* getErrorElement() const { return mErrorElement; }

  // Records completed so far, whether kept or not; within recordDecoded,
  // the record given is counted already.
  uint64_t recordCount() const { return mCount; }

 protected:
  virtual void recordDecoded(PersonnelRecord& record);
  ASN1MessageBufferIF& mMsgBuf;

 private:
  // The events of the handler's own elements, kept apart from the path
  // that hands events to a nested handler.
  void ownStart(const char* uri, const char* localName, const char* qName,
                const char* const* attrs);
  void ownCharacters(const char* chars, uint32_t length);
  [[noreturn]] void fail(int stat, const char* elem, int line);
  char mErrorElement[64];
  PersonnelRecords* mValue;
  PersonnelRecord mRecord;
  PersonnelRecordSAXHandler mRecordHandler;
  uint32_t mCap;  // elements allocated in mValue->elem
  uint64_t mCount;
  bool mInRecord;  // events go to mRecordHandler
};

#endif  // PERSONNELRECORDDEC_HPP
