// SAX decode handlers of PersonnelRecordModule.
//
// Each handler counts the depth of the events it is given from its start
// level: depth 1 is the value's own element, depth 2 a component's element,
// depth 3 an element inside a component. Inside a character string's
// element an empty element is an escape element (<soh/>); an unknown one is
// ERR_BAD_VALUE. Any other element inside a leaf component, and any text
// other than white space where no character data belongs, is
// ERR_UNEXPECTED_ELEMENT. While a component of a nested type is open, its
// events go to that type's handler.
#include "PersonnelRecordDec.hpp"

#include <stddef.h>
#include <string.h>

namespace {

bool isBlank(const char* text, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

// The index of name in a table of component identifiers, or -1.
int32_t componentIndex(const char* name, const char* const* table, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (strcmp(name, table[i]) == 0) return i;
  }
  return -1;
}

void appendText(ASN1XERSAXDecodeHandler& h, ASN1MemBuf& text, const char* chars,
                uint32_t length) {
  const int stat = rtMemBufAppend(&text, chars, length);
  if (stat != 0) h.throwSAXException(stat, __FILE__, __LINE__);
}

void appendEscape(ASN1XERSAXDecodeHandler& h, ASN1MemBuf& text, const char* name) {
  const int ch = xerGetEscapeChar(name);
  if (ch < 0) h.throwSAXException(ERR_BAD_VALUE, __FILE__, __LINE__);
  const char c = static_cast<char>(ch);
  appendText(h, text, &c, 1);
}

// The collected text as the message of msgBuf's context; a failure to
// install it stops the parse like any other.
ASN1CTXT* leafText(ASN1XERSAXDecodeHandler& h, ASN1MessageBufferIF& msgBuf, ASN1MemBuf& text) {
  int stat;
  try {
    return h.finalizeMemBuf(&msgBuf, text);
  } catch (const RTLError& e) {
    stat = e.getStatus();
  }
  h.throwSAXException(stat, __FILE__, __LINE__);
  return nullptr;  // not reached; gcc does not take [[noreturn]] from a virtual call
}

void decodeString(ASN1XERSAXDecodeHandler& h, ASN1MessageBufferIF& msgBuf, ASN1MemBuf& text,
                  const char** value) {
  const int stat = xerDecDynAscCharStr(leafText(h, msgBuf, text), value);
  if (stat != 0) h.throwSAXException(stat, __FILE__, __LINE__);
}

void decodeInt(ASN1XERSAXDecodeHandler& h, ASN1MessageBufferIF& msgBuf, ASN1MemBuf& text,
               int32_t* value) {
  const int stat = xerDecInt(leafText(h, msgBuf, text), value);
  if (stat != 0) h.throwSAXException(stat, __FILE__, __LINE__);
}

// Runs an event of a nested handler. When it fails, the failure that the
// nested handler recorded is recorded by the parent too, so that the
// outermost handler's getErrorInfo tells it.
template <class Event>
void forward(ASN1XERSAXDecodeHandler& parent, ASN1XERSAXDecodeHandler& nested, Event event) {
  try {
    event();
  } catch (...) {
    int32_t stat = 0;
    const char* file = nullptr;
    int32_t line = 0;
    if (nested.getErrorInfo(&stat, &file, &line)) parent.setErrorInfo(stat, file, line);
    throw;
  }
}

// Room for one more element in an array taken from the heap, doubling its
// capacity; false when memory runs out (the array is then unchanged).
template <class T>
bool growArray(ASN1CTXT* pctxt, T*& elem, uint32_t n, uint32_t& cap) {
  if (n < cap) return true;
  const uint32_t newCap = cap == 0 ? 4 : cap * 2;
  if (newCap <= cap || newCap > SIZE_MAX / sizeof(T)) return false;
  void* p = rtMemHeapRealloc(&pctxt->memHeap, elem, newCap * sizeof(T));
  if (p == nullptr) return false;
  elem = static_cast<T*>(p);
  cap = newCap;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Name ::= SEQUENCE: the components in order, each once, all mandatory.

namespace {
enum { kGivenName, kInitial, kFamilyName, kNameComponents };
const char* const kNameTags[kNameComponents] = {"givenName", "initial", "familyName"};
}  // namespace

NameSAXHandler::NameSAXHandler(ASN1MessageBufferIF& msgBuf, Name* value)
    : mMsgBuf(msgBuf), mValue(value), mElemName("Name"), mCurrent(-1), mNext(0) {
  rtMemBufInit(msgBuf.getCtxtPtr(), &mText, 0);
  setTypeName("Name");
}

NameSAXHandler::~NameSAXHandler() { rtMemBufFree(&mText); }

void NameSAXHandler::setElemName(const char* name) { mElemName = name != nullptr ? name : "Name"; }

void NameSAXHandler::init(int32_t lvl) {
  ASN1XERSAXDecodeHandler::init(lvl);
  resetErrorInfo();
  mCurrent = -1;
  mNext = 0;
}

void NameSAXHandler::startElement(const char*, const char*, const char* qName,
                                  const char* const*) {
  const int32_t depth = ++level - startLevel;
  if (depth == 1) {
    if (state != XER_STATE_INITIAL) throwSAXException(ERR_UNEXPECTED_ELEMENT, __FILE__, __LINE__);
    if (strcmp(qName, mElemName) != 0) throwSAXException(ERR_NAME_NOT_FOUND, __FILE__, __LINE__);
    if (mValue == nullptr) throwSAXException(ERR_BAD_PARAM, __FILE__, __LINE__);
    *mValue = Name();
    state = XER_STATE_STARTED;
  } else if (depth == 2) {
    const int32_t idx = componentIndex(qName, kNameTags, kNameComponents);
    if (idx < 0) throwSAXException(ERR_NAME_NOT_FOUND, __FILE__, __LINE__);
    // A component before its place is out of order too: a skipped one is
    // reported as missing only at the end tag if it never comes.
    if (idx != mNext) throwSAXException(ERR_UNEXPECTED_ELEMENT, __FILE__, __LINE__);
    mCurrent = idx;
    rtMemBufReset(&mText);
  } else if (depth == 3) {
    appendEscape(*this, mText, qName);
  } else {
    throwSAXException(ERR_UNEXPECTED_ELEMENT, __FILE__, __LINE__);
  }
}

void NameSAXHandler::characters(const char* chars, uint32_t length) {
  if (level - startLevel == 2) {
    appendText(*this, mText, chars, length);
  } else if (!isBlank(chars, length)) {
    throwSAXException(ERR_UNEXPECTED_ELEMENT, __FILE__, __LINE__);
  }
}

void NameSAXHandler::endElement(const char*, const char*, const char*) {
  const int32_t depth = level-- - startLevel;
  if (depth == 2) {
    switch (mCurrent) {
      case kGivenName: decodeString(*this, mMsgBuf, mText, &mValue->givenName); break;
      case kInitial: decodeString(*this, mMsgBuf, mText, &mValue->initial); break;
      case kFamilyName: decodeString(*this, mMsgBuf, mText, &mValue->familyName); break;
    }
    mCurrent = -1;
    ++mNext;
  } else if (depth == 1) {
    if (mNext != kNameComponents) throwSAXException(ERR_MISSING_ELEMENT, __FILE__, __LINE__);
    state = XER_STATE_COMPLETE;
  }
}

// ---------------------------------------------------------------------------
// ChildInformation ::= SET: any order, each once, all mandatory.

namespace {
enum { kChildName, kDateOfBirth, kChildComponents };
const char* const kChildTags[kChildComponents] = {"name", "dateOfBirth"};
const uint32_t kChildMandatory = (1u << kChildName) | (1u << kDateOfBirth);
}  // namespace

ChildInformationSAXHandler::ChildInformationSAXHandler(ASN1MessageBufferIF& msgBuf,
                                                       ChildInformation* value)
    : mMsgBuf(msgBuf),
      mValue(value),
      mName(msgBuf, nullptr),
      mElemName("ChildInformation"),
      mCurrent(-1),
      mSeen(0),
      mInName(false) {
  rtMemBufInit(msgBuf.getCtxtPtr(), &mText, 0);
  setTypeName("ChildInformation");
}

ChildInformationSAXHandler::~ChildInformationSAXHandler() { rtMemBufFree(&mText); }

void ChildInformationSAXHandler::setValue(ChildInformation* value) { mValue = value; }

void ChildInformationSAXHandler::setElemName(const char* name) {
  mElemName = name != nullptr ? name : "ChildInformation";
}

void ChildInformationSAXHandler::init(int32_t lvl) {
  ASN1XERSAXDecodeHandler::init(lvl);
  resetErrorInfo();
  mCurrent = -1;
  mSeen = 0;
  mInName = false;
}

void ChildInformationSAXHandler::startElement(const char* uri, const char* localName,
                                              const char* qName, const char* const* attrs) {
  const int32_t depth = ++level - startLevel;
  if (mInName) {
    forward(*this, mName, [&] { mName.startElement(uri, localName, qName, attrs); });
  } else if (depth == 1) {
    if (state != XER_STATE_INITIAL) throwSAXException(ERR_UNEXPECTED_ELEMENT, __FILE__, __LINE__);
    if (strcmp(qName, mElemName) != 0) throwSAXException(ERR_NAME_NOT_FOUND, __FILE__, __LINE__);
    if (mValue == nullptr) throwSAXException(ERR_BAD_PARAM, __FILE__, __LINE__);
    *mValue = ChildInformation();
    state = XER_STATE_STARTED;
  } else if (depth == 2) {
    const int32_t idx = componentIndex(qName, kChildTags, kChildComponents);
    if (idx < 0) throwSAXException(ERR_NAME_NOT_FOUND, __FILE__, __LINE__);
    if ((mSeen & (1u << idx)) != 0) throwSAXException(ERR_UNEXPECTED_ELEMENT, __FILE__, __LINE__);
    mCurrent = idx;
    if (idx == kChildName) {
      mName.setValue(&mValue->name);
      mName.setElemName(kChildTags[kChildName]);
      mName.init(level - 1);
      mInName = true;
      forward(*this, mName, [&] { mName.startElement(uri, localName, qName, attrs); });
    } else {
      rtMemBufReset(&mText);
    }
  } else if (depth == 3) {
    appendEscape(*this, mText, qName);
  } else {
    throwSAXException(ERR_UNEXPECTED_ELEMENT, __FILE__, __LINE__);
  }
}

void ChildInformationSAXHandler::characters(const char* chars, uint32_t length) {
  if (mInName) {
    forward(*this, mName, [&] { mName.characters(chars, length); });
  } else if (level - startLevel == 2) {
    appendText(*this, mText, chars, length);
  } else if (!isBlank(chars, length)) {
    throwSAXException(ERR_UNEXPECTED_ELEMENT, __FILE__, __LINE__);
  }
}

void ChildInformationSAXHandler::endElement(const char* uri, const char* localName,
                                            const char* qName) {
  if (mInName) {
    forward(*this, mName, [&] { mName.endElement(uri, localName, qName); });
    --level;
    if (mName.getState() == XER_STATE_COMPLETE) {
      mInName = false;
      mSeen |= 1u << kChildName;
      mCurrent = -1;
    }
    return;
  }
  const int32_t depth = level-- - startLevel;
  if (depth == 2) {
    decodeString(*this, mMsgBuf, mText, &mValue->dateOfBirth);
    mSeen |= 1u << kDateOfBirth;
    mCurrent = -1;
  } else if (depth == 1) {
    if ((mSeen & kChildMandatory) != kChildMandatory)
      throwSAXException(ERR_MISSING_ELEMENT, __FILE__, __LINE__);
    state = XER_STATE_COMPLETE;
  }
}

// ---------------------------------------------------------------------------
// PersonnelRecord ::= SET: any order, each once, all mandatory but children
// (DEFAULT {}: absent, it is empty).

namespace {
enum { kName, kTitle, kNumber, kDateOfHire, kNameOfSpouse, kChildren, kRecordComponents };
const char* const kRecordTags[kRecordComponents] = {"name",       "title",        "number",
                                                    "dateOfHire", "nameOfSpouse", "children"};
const uint32_t kRecordMandatory = (1u << kName) | (1u << kTitle) | (1u << kNumber) |
                                  (1u << kDateOfHire) | (1u << kNameOfSpouse);
const char* const kChildElem = "ChildInformation";
}  // namespace

PersonnelRecordSAXHandler::PersonnelRecordSAXHandler(ASN1MessageBufferIF& msgBuf,
                                                     PersonnelRecord* value)
    : mMsgBuf(msgBuf),
      mValue(value),
      mName(msgBuf, nullptr),
      mChild(msgBuf, nullptr),
      mNested(nullptr),
      mElemName("PersonnelRecord"),
      mChildCap(0),
      mCurrent(-1),
      mSeen(0) {
  rtMemBufInit(msgBuf.getCtxtPtr(), &mText, 0);
  setTypeName("PersonnelRecord");
}

PersonnelRecordSAXHandler::~PersonnelRecordSAXHandler() { rtMemBufFree(&mText); }

void PersonnelRecordSAXHandler::setValue(PersonnelRecord* value) { mValue = value; }

void PersonnelRecordSAXHandler::setElemName(const char* name) {
  mElemName = name != nullptr ? name : "PersonnelRecord";
}

void PersonnelRecordSAXHandler::init(int32_t lvl) {
  ASN1XERSAXDecodeHandler::init(lvl);
  resetErrorInfo();
  mNested = nullptr;
  mChildCap = 0;
  mCurrent = -1;
  mSeen = 0;
}

void PersonnelRecordSAXHandler::startElement(const char* uri, const char* localName,
                                             const char* qName, const char* const* attrs) {
  const int32_t depth = ++level - startLevel;
  if (mNested != nullptr) {
    forward(*this, *mNested, [&] { mNested->startElement(uri, localName, qName, attrs); });
  } else if (depth == 1) {
    if (state != XER_STATE_INITIAL) throwSAXException(ERR_UNEXPECTED_ELEMENT, __FILE__, __LINE__);
    if (strcmp(qName, mElemName) != 0) throwSAXException(ERR_NAME_NOT_FOUND, __FILE__, __LINE__);
    if (mValue == nullptr) throwSAXException(ERR_BAD_PARAM, __FILE__, __LINE__);
    // children starts empty, its DEFAULT; its array is taken anew.
    *mValue = PersonnelRecord();
    mChildCap = 0;
    state = XER_STATE_STARTED;
  } else if (depth == 2) {
    const int32_t idx = componentIndex(qName, kRecordTags, kRecordComponents);
    if (idx < 0) throwSAXException(ERR_NAME_NOT_FOUND, __FILE__, __LINE__);
    if ((mSeen & (1u << idx)) != 0) throwSAXException(ERR_UNEXPECTED_ELEMENT, __FILE__, __LINE__);
    mCurrent = idx;
    switch (idx) {
      case kName:
      case kNameOfSpouse:
        mName.setValue(idx == kName ? &mValue->name : &mValue->nameOfSpouse);
        mName.setElemName(kRecordTags[idx]);
        mName.init(level - 1);
        mNested = &mName;
        forward(*this, mName, [&] { mName.startElement(uri, localName, qName, attrs); });
        break;
      case kChildren: break;
      default: rtMemBufReset(&mText); break;
    }
  } else if (depth == 3 && mCurrent == kChildren) {
    if (strcmp(qName, kChildElem) != 0) throwSAXException(ERR_NAME_NOT_FOUND, __FILE__, __LINE__);
    PersonnelRecord_children& list = mValue->children;
    if (!growArray(mMsgBuf.getCtxtPtr(), list.elem, list.n, mChildCap))
      throwSAXException(ERR_NO_MEMORY, __FILE__, __LINE__);
    mChild.setValue(&list.elem[list.n++]);
    mChild.init(level - 1);
    mNested = &mChild;
    forward(*this, mChild, [&] { mChild.startElement(uri, localName, qName, attrs); });
  } else if (depth == 3 && mCurrent != kNumber) {
    appendEscape(*this, mText, qName);
  } else {
    throwSAXException(ERR_UNEXPECTED_ELEMENT, __FILE__, __LINE__);
  }
}

void PersonnelRecordSAXHandler::characters(const char* chars, uint32_t length) {
  if (mNested != nullptr) {
    forward(*this, *mNested, [&] { mNested->characters(chars, length); });
  } else if (level - startLevel == 2 && mCurrent != kChildren) {
    appendText(*this, mText, chars, length);
  } else if (!isBlank(chars, length)) {
    throwSAXException(ERR_UNEXPECTED_ELEMENT, __FILE__, __LINE__);
  }
}

void PersonnelRecordSAXHandler::endElement(const char* uri, const char* localName,
                                           const char* qName) {
  if (mNested != nullptr) {
    ASN1XERSAXDecodeHandler* nested = mNested;
    forward(*this, *nested, [&] { nested->endElement(uri, localName, qName); });
    --level;
    if (nested->getState() == XER_STATE_COMPLETE) {
      mNested = nullptr;
      // A child's end leaves children open; a name's end closes its component.
      if (nested == &mName) {
        mSeen |= 1u << mCurrent;
        mCurrent = -1;
      }
    }
    return;
  }
  const int32_t depth = level-- - startLevel;
  if (depth == 2) {
    switch (mCurrent) {
      case kTitle: decodeString(*this, mMsgBuf, mText, &mValue->title); break;
      case kNumber: decodeInt(*this, mMsgBuf, mText, &mValue->number); break;
      case kDateOfHire: decodeString(*this, mMsgBuf, mText, &mValue->dateOfHire); break;
      default: break;  // children: its elements are in
    }
    mSeen |= 1u << mCurrent;
    mCurrent = -1;
  } else if (depth == 1) {
    if ((mSeen & kRecordMandatory) != kRecordMandatory)
      throwSAXException(ERR_MISSING_ELEMENT, __FILE__, __LINE__);
    state = XER_STATE_COMPLETE;
  }
}

// ---------------------------------------------------------------------------
// PersonnelRecords ::= SEQUENCE OF PersonnelRecord

namespace {
const char* const kRecordsElem = "PersonnelRecords";
const char* const kRecordElem = "PersonnelRecord";
}  // namespace

PersonnelRecordsSAXHandler::PersonnelRecordsSAXHandler(ASN1MessageBufferIF& msgBuf,
                                                       PersonnelRecords* value)
    : mMsgBuf(msgBuf),
      mValue(value),
      mRecord(),
      mRecordHandler(msgBuf, &mRecord),
      mCap(0),
      mCount(0),
      mInRecord(false) {
  setTypeName("PersonnelRecords");
}

PersonnelRecordsSAXHandler::~PersonnelRecordsSAXHandler() {}

void PersonnelRecordsSAXHandler::init(int32_t lvl) {
  ASN1XERSAXDecodeHandler::init(lvl);
  resetErrorInfo();
  mCap = 0;
  mCount = 0;
  mInRecord = false;
}

void PersonnelRecordsSAXHandler::startElement(const char* uri, const char* localName,
                                              const char* qName, const char* const* attrs) {
  const int32_t depth = ++level - startLevel;
  if (mInRecord) {
    forward(*this, mRecordHandler,
            [&] { mRecordHandler.startElement(uri, localName, qName, attrs); });
  } else if (depth == 1) {
    if (state != XER_STATE_INITIAL) throwSAXException(ERR_UNEXPECTED_ELEMENT, __FILE__, __LINE__);
    if (strcmp(qName, kRecordsElem) != 0) throwSAXException(ERR_NAME_NOT_FOUND, __FILE__, __LINE__);
    if (mValue != nullptr) *mValue = PersonnelRecords();
    mCap = 0;
    state = XER_STATE_STARTED;
  } else if (depth == 2) {
    if (strcmp(qName, kRecordElem) != 0) throwSAXException(ERR_NAME_NOT_FOUND, __FILE__, __LINE__);
    mRecordHandler.init(level - 1);
    mInRecord = true;
    forward(*this, mRecordHandler,
            [&] { mRecordHandler.startElement(uri, localName, qName, attrs); });
  } else {
    throwSAXException(ERR_UNEXPECTED_ELEMENT, __FILE__, __LINE__);
  }
}

void PersonnelRecordsSAXHandler::characters(const char* chars, uint32_t length) {
  if (mInRecord) {
    forward(*this, mRecordHandler, [&] { mRecordHandler.characters(chars, length); });
  } else if (!isBlank(chars, length)) {
    throwSAXException(ERR_UNEXPECTED_ELEMENT, __FILE__, __LINE__);
  }
}

void PersonnelRecordsSAXHandler::endElement(const char* uri, const char* localName,
                                            const char* qName) {
  if (mInRecord) {
    forward(*this, mRecordHandler, [&] { mRecordHandler.endElement(uri, localName, qName); });
    --level;
    if (mRecordHandler.getState() == XER_STATE_COMPLETE) {
      mInRecord = false;
      ++mCount;  // counted before recordDecoded sees the record
      recordDecoded(mRecord);
    }
    return;
  }
  if (level-- - startLevel == 1) state = XER_STATE_COMPLETE;
}

// Appends a shallow copy: its strings and children stay where the decoders
// put them, in the heap. Without a value the record is only counted.
void PersonnelRecordsSAXHandler::recordDecoded(PersonnelRecord& record) {
  if (mValue == nullptr) return;
  if (!growArray(mMsgBuf.getCtxtPtr(), mValue->elem, mValue->n, mCap))
    throwSAXException(ERR_NO_MEMORY, __FILE__, __LINE__);
  mValue->elem[mValue->n++] = record;
}
