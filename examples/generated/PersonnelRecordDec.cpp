// SAX decode handlers of PersonnelRecordModule.
//
// Each handler counts the depth of the events it is given from its start
// level: depth 1 is the value's own element, depth 2 a component's element,
// depth 3 an element inside a component. Inside a character string's
// element an empty element is an escape element (<soh/>); an unknown one,
// and <nul/>, which a C string cannot hold, is ERR_BAD_VALUE. Any other element inside a leaf component, and any text
// other than white space where no character data belongs, is
// ERR_UNEXPECTED_ELEMENT. While a component of a nested type is open, its
// events go to that type's handler.
#include "PersonnelRecordDec.hpp"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Unit under which the handlers record their own findings on the context.
const char* const kUnit = "PersonnelRecordDec";

// Whether the element name is the given identifier; the first bytes are
// compared inline, which settles most mismatches.
bool sameName(const char* name, const char* ident) {
  return name[0] == ident[0] && strcmp(name, ident) == 0;
}

// The index of name in a table of component identifiers, or -1.
int32_t componentIndex(const char* name, const char* const* table, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (sameName(name, table[i])) return i;
  }
  return -1;
}

// Keeps the name of the element at fault, cut to fit.
template <size_t N>
void noteElement(char (&err)[N], const char* name) {
  if (name == nullptr) name = "";
  size_t n = strlen(name);
  if (n >= N) n = N - 1;
  memcpy(err, name, n);
  err[n] = '\0';
}

// A structural failure: recorded on the context (so that its trace tells
// it) and in the handler, with the element at fault kept in err.
template <size_t N>
[[noreturn]] void failStructure(ASN1XERSAXDecodeHandler& h, ASN1MessageBufferIF& msgBuf,
                                char (&err)[N], int stat, const char* elem, int line) {
  noteElement(err, elem);
  rtErrSetData(&msgBuf.getCtxtPtr()->errorInfo, stat, kUnit, line);
  h.throwSAXException(stat, __FILE__, line);
  abort();  // not reached; gcc does not take [[noreturn]] from a virtual call
}

// The first component of table whose bit is missing from seen in mandatory.
const char* firstMissing(uint32_t seen, uint32_t mandatory, const char* const* table) {
  for (int32_t i = 0; i < 32; ++i) {
    if ((mandatory & ~seen & (1u << i)) != 0) return table[i];
  }
  return "";
}

// A component's value is bad: the element is kept in err and the parse stops.
template <size_t N>
[[noreturn]] void failValue(ASN1XERSAXDecodeHandler& h, char (&err)[N], int stat,
                            const char* elem, int line) {
  noteElement(err, elem);
  h.throwSAXException(stat, __FILE__, line);
  abort();  // not reached; gcc does not take [[noreturn]] from a virtual call
}

void appendText(ASN1XERSAXDecodeHandler& h, ASN1MemBuf& text, const char* chars,
                uint32_t length) {
  // Straight into the buffer while it has room; rtMemBufAppend grows it.
  if (text.buffer != nullptr && length != 0 && text.bufsize - text.usedCount >= length) {
    memcpy(text.buffer + text.usedCount, chars, length);
    text.usedCount += length;
    return;
  }
  const int stat = rtMemBufAppend(&text, chars, length);
  if (stat != 0) h.throwSAXException(stat, __FILE__, __LINE__);
}

// An escape element that appendEscapeChar refused: an unknown name, or
// <nul/>, which the NUL-terminated strings of these types cannot hold; or
// memory running out, which names no element.
template <size_t N>
[[noreturn]] void failEscape(ASN1XERSAXDecodeHandler& h, ASN1MessageBufferIF& msgBuf,
                             char (&err)[N], int stat, const char* name, int line) {
  if (stat != ERR_BAD_VALUE) {
    h.throwSAXException(stat, __FILE__, line);
    abort();  // not reached; gcc does not take [[noreturn]] from a virtual call
  }
  failStructure(h, msgBuf, err, stat, name, line);
}

// Installs the collected text as the message of msgBuf's context and
// decodes it there with dec; 0 or the failing status, recorded on the
// context.
template <class T>
int decodeLeaf(ASN1XERSAXDecodeHandler& h, ASN1MessageBufferIF& msgBuf, ASN1MemBuf& text,
               int (*dec)(ASN1CTXT*, T*), T* value) {
  ASN1CTXT* c;
  try {
    c = h.finalizeMemBuf(&msgBuf, text);
  } catch (const RTLError& e) {
    return rtErrSetData(&msgBuf.getCtxtPtr()->errorInfo, e.getStatus(), kUnit, __LINE__);
  }
  return dec(c, value);
}

// Runs an event of a nested handler. When it fails, the failure that the
// nested handler recorded, and the element at fault, are taken over by the
// parent, so that the outermost handler tells them.
template <size_t N, class Event>
void forward(ASN1XERSAXDecodeHandler& parent, char (&err)[N], ASN1XERSAXDecodeHandler& nested,
             const char* nestedErr, Event event) {
  try {
    event();
  } catch (...) {
    int32_t stat = 0;
    const char* file = nullptr;
    int32_t line = 0;
    if (nested.getErrorInfo(&stat, &file, &line)) parent.setErrorInfo(stat, file, line);
    noteElement(err, nestedErr);
    throw;
  }
}

// Room for one more element in an array taken from the heap, doubling its
// capacity; false when memory runs out (the array is then unchanged).
template <class T>
bool growArray(ASN1CTXT* pctxt, T*& elem, uint32_t n, uint32_t& cap) {
  if (n < cap) return true;
  if (cap > UINT32_MAX / 2) return false;  // the count would overflow
  const uint32_t newCap = cap == 0 ? 4 : cap * 2;
  if (newCap > SIZE_MAX / sizeof(T)) return false;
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
  mErrorElement[0] = '\0';
  rtMemBufInit(msgBuf.getCtxtPtr(), &mText, 0);
  setTypeName("Name");
}

NameSAXHandler::~NameSAXHandler() { rtMemBufFree(&mText); }

void NameSAXHandler::setElemName(const char* name) { mElemName = name != nullptr ? name : "Name"; }

void NameSAXHandler::fail(int stat, const char* elem, int line) {
  failStructure(*this, mMsgBuf, mErrorElement, stat, elem, line);
}

void NameSAXHandler::init(int32_t lvl) {
  ASN1XERSAXDecodeHandler::init(lvl);
  resetErrorInfo();
  mErrorElement[0] = '\0';
  mCurrent = -1;
  mNext = 0;
}

void NameSAXHandler::startElement(const char*, const char*, const char* qName,
                                  const char* const*) {
  const int32_t depth = ++level - startLevel;
  if (depth == 1) {
    if (state != XER_STATE_INITIAL) fail(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
    if (!sameName(qName, mElemName)) fail(ERR_NAME_NOT_FOUND, qName, __LINE__);
    if (mValue == nullptr) fail(ERR_BAD_PARAM, qName, __LINE__);
    *mValue = Name();
    state = XER_STATE_STARTED;
  } else if (depth == 2) {
    const int32_t idx = componentIndex(qName, kNameTags, kNameComponents);
    if (idx < 0) fail(ERR_NAME_NOT_FOUND, qName, __LINE__);
    // A component before its place is out of order too: a skipped one is
    // reported as missing only at the end tag if it never comes.
    if (idx != mNext) fail(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
    mCurrent = idx;
    rtMemBufReset(&mText);
  } else if (depth == 3) {
    const int32_t ch = appendEscapeChar(mText, qName, false);
    if (ch < 0) failEscape(*this, mMsgBuf, mErrorElement, ch, qName, __LINE__);
  } else {
    fail(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
  }
}

void NameSAXHandler::characters(const char* chars, uint32_t length) {
  if (level - startLevel == 2) {
    appendText(*this, mText, chars, length);
  } else if (!isBlankText(chars, length)) {
    fail(ERR_UNEXPECTED_ELEMENT, mCurrent < 0 ? mElemName : kNameTags[mCurrent], __LINE__);
  }
}

void NameSAXHandler::endElement(const char*, const char*, const char*) {
  const int32_t depth = level-- - startLevel;
  if (depth == 2) {
    const char** leaf = mCurrent == kGivenName ? &mValue->givenName
                        : mCurrent == kInitial ? &mValue->initial
                                               : &mValue->familyName;
    const int stat = decodeLeaf(*this, mMsgBuf, mText, xerDecDynAscCharStr, leaf);
    if (stat != 0) failValue(*this, mErrorElement, stat, kNameTags[mCurrent], __LINE__);
    mCurrent = -1;
    ++mNext;
  } else if (depth == 1) {
    if (mNext != kNameComponents) fail(ERR_MISSING_ELEMENT, kNameTags[mNext], __LINE__);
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
  mErrorElement[0] = '\0';
  rtMemBufInit(msgBuf.getCtxtPtr(), &mText, 0);
  setTypeName("ChildInformation");
}

ChildInformationSAXHandler::~ChildInformationSAXHandler() { rtMemBufFree(&mText); }

void ChildInformationSAXHandler::setValue(ChildInformation* value) { mValue = value; }

void ChildInformationSAXHandler::setElemName(const char* name) {
  mElemName = name != nullptr ? name : "ChildInformation";
}

void ChildInformationSAXHandler::fail(int stat, const char* elem, int line) {
  failStructure(*this, mMsgBuf, mErrorElement, stat, elem, line);
}

void ChildInformationSAXHandler::init(int32_t lvl) {
  ASN1XERSAXDecodeHandler::init(lvl);
  resetErrorInfo();
  mErrorElement[0] = '\0';
  mCurrent = -1;
  mSeen = 0;
  mInName = false;
}

void ChildInformationSAXHandler::startElement(const char* uri, const char* localName,
                                              const char* qName, const char* const* attrs) {
  ++level;
  if (mInName) {
    forward(*this, mErrorElement, mName, mName.getErrorElement(),
            [&] { mName.startElement(uri, localName, qName, attrs); });
  } else {
    ownStart(uri, localName, qName, attrs);
  }
}

[[gnu::noinline]] void ChildInformationSAXHandler::ownStart(const char* uri, const char* localName,
                                                            const char* qName,
                                                            const char* const* attrs) {
  const int32_t depth = level - startLevel;
  if (depth == 1) {
    if (state != XER_STATE_INITIAL) fail(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
    if (!sameName(qName, mElemName)) fail(ERR_NAME_NOT_FOUND, qName, __LINE__);
    if (mValue == nullptr) fail(ERR_BAD_PARAM, qName, __LINE__);
    *mValue = ChildInformation();
    state = XER_STATE_STARTED;
  } else if (depth == 2) {
    const int32_t idx = componentIndex(qName, kChildTags, kChildComponents);
    if (idx < 0) fail(ERR_NAME_NOT_FOUND, qName, __LINE__);
    if ((mSeen & (1u << idx)) != 0) fail(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
    mCurrent = idx;
    if (idx == kChildName) {
      mName.setValue(&mValue->name);
      mName.setElemName(kChildTags[kChildName]);
      mName.init(level - 1);
      mInName = true;
      forward(*this, mErrorElement, mName, mName.getErrorElement(),
              [&] { mName.startElement(uri, localName, qName, attrs); });
    } else {
      rtMemBufReset(&mText);
    }
  } else if (depth == 3) {
    const int32_t ch = appendEscapeChar(mText, qName, false);
    if (ch < 0) failEscape(*this, mMsgBuf, mErrorElement, ch, qName, __LINE__);
  } else {
    fail(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
  }
}

void ChildInformationSAXHandler::characters(const char* chars, uint32_t length) {
  if (mInName) {
    forward(*this, mErrorElement, mName, mName.getErrorElement(),
            [&] { mName.characters(chars, length); });
  } else {
    ownCharacters(chars, length);
  }
}

[[gnu::noinline]] void ChildInformationSAXHandler::ownCharacters(const char* chars,
                                                                 uint32_t length) {
  if (level - startLevel == 2) {
    appendText(*this, mText, chars, length);
  } else if (!isBlankText(chars, length)) {
    fail(ERR_UNEXPECTED_ELEMENT, mCurrent < 0 ? mElemName : kChildTags[mCurrent], __LINE__);
  }
}

void ChildInformationSAXHandler::endElement(const char* uri, const char* localName,
                                            const char* qName) {
  if (mInName) {
    forward(*this, mErrorElement, mName, mName.getErrorElement(),
            [&] { mName.endElement(uri, localName, qName); });
    --level;
    if (mName.getState() == XER_STATE_COMPLETE) {
      mInName = false;
      mSeen |= 1u << kChildName;
      mCurrent = -1;
    }
    return;
  }
  ownEnd();
}

[[gnu::noinline]] void ChildInformationSAXHandler::ownEnd() {
  const int32_t depth = level-- - startLevel;
  if (depth == 2) {
    const int stat = decodeLeaf(*this, mMsgBuf, mText, xerDecDynAscCharStr, &mValue->dateOfBirth);
    if (stat != 0) failValue(*this, mErrorElement, stat, kChildTags[kDateOfBirth], __LINE__);
    mSeen |= 1u << kDateOfBirth;
    mCurrent = -1;
  } else if (depth == 1) {
    if ((mSeen & kChildMandatory) != kChildMandatory)
      fail(ERR_MISSING_ELEMENT, firstMissing(mSeen, kChildMandatory, kChildTags), __LINE__);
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
  mErrorElement[0] = '\0';
  rtMemBufInit(msgBuf.getCtxtPtr(), &mText, 0);
  setTypeName("PersonnelRecord");
}

PersonnelRecordSAXHandler::~PersonnelRecordSAXHandler() { rtMemBufFree(&mText); }

void PersonnelRecordSAXHandler::setValue(PersonnelRecord* value) { mValue = value; }

void PersonnelRecordSAXHandler::setElemName(const char* name) {
  mElemName = name != nullptr ? name : "PersonnelRecord";
}

const char* PersonnelRecordSAXHandler::nestedErrorElement() const {
  return mNested == &mName ? mName.getErrorElement() : mChild.getErrorElement();
}

void PersonnelRecordSAXHandler::fail(int stat, const char* elem, int line) {
  failStructure(*this, mMsgBuf, mErrorElement, stat, elem, line);
}

void PersonnelRecordSAXHandler::init(int32_t lvl) {
  ASN1XERSAXDecodeHandler::init(lvl);
  resetErrorInfo();
  mErrorElement[0] = '\0';
  mNested = nullptr;
  mChildCap = 0;
  mCurrent = -1;
  mSeen = 0;
}

void PersonnelRecordSAXHandler::startElement(const char* uri, const char* localName,
                                             const char* qName, const char* const* attrs) {
  ++level;
  if (mNested != nullptr) {
    forward(*this, mErrorElement, *mNested, nestedErrorElement(),
            [&] { mNested->startElement(uri, localName, qName, attrs); });
  } else {
    ownStart(uri, localName, qName, attrs);
  }
}

[[gnu::noinline]] void PersonnelRecordSAXHandler::ownStart(const char* uri, const char* localName,
                                                           const char* qName,
                                                           const char* const* attrs) {
  const int32_t depth = level - startLevel;
  if (depth == 1) {
    if (state != XER_STATE_INITIAL) fail(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
    if (!sameName(qName, mElemName)) fail(ERR_NAME_NOT_FOUND, qName, __LINE__);
    if (mValue == nullptr) fail(ERR_BAD_PARAM, qName, __LINE__);
    // children starts empty, its DEFAULT; its array is taken anew.
    *mValue = PersonnelRecord();
    mChildCap = 0;
    state = XER_STATE_STARTED;
  } else if (depth == 2) {
    const int32_t idx = componentIndex(qName, kRecordTags, kRecordComponents);
    if (idx < 0) fail(ERR_NAME_NOT_FOUND, qName, __LINE__);
    if ((mSeen & (1u << idx)) != 0) fail(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
    mCurrent = idx;
    switch (idx) {
      case kName:
      case kNameOfSpouse:
        mName.setValue(idx == kName ? &mValue->name : &mValue->nameOfSpouse);
        mName.setElemName(kRecordTags[idx]);
        mName.init(level - 1);
        mNested = &mName;
        forward(*this, mErrorElement, mName, mName.getErrorElement(),
                [&] { mName.startElement(uri, localName, qName, attrs); });
        break;
      case kChildren: break;
      default: rtMemBufReset(&mText); break;
    }
  } else if (depth == 3 && mCurrent == kChildren) {
    if (!sameName(qName, kChildElem)) fail(ERR_NAME_NOT_FOUND, qName, __LINE__);
    PersonnelRecord_children& list = mValue->children;
    if (!growArray(mMsgBuf.getCtxtPtr(), list.elem, list.n, mChildCap))
      fail(ERR_NO_MEMORY, qName, __LINE__);
    mChild.setValue(&list.elem[list.n++]);
    mChild.init(level - 1);
    mNested = &mChild;
    forward(*this, mErrorElement, mChild, mChild.getErrorElement(),
            [&] { mChild.startElement(uri, localName, qName, attrs); });
  } else if (depth == 3 && mCurrent != kNumber) {
    const int32_t ch = appendEscapeChar(mText, qName, false);
    if (ch < 0) failEscape(*this, mMsgBuf, mErrorElement, ch, qName, __LINE__);
  } else {
    fail(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
  }
}

void PersonnelRecordSAXHandler::characters(const char* chars, uint32_t length) {
  if (mNested != nullptr) {
    forward(*this, mErrorElement, *mNested, nestedErrorElement(),
            [&] { mNested->characters(chars, length); });
  } else {
    ownCharacters(chars, length);
  }
}

[[gnu::noinline]] void PersonnelRecordSAXHandler::ownCharacters(const char* chars,
                                                                uint32_t length) {
  if (level - startLevel == 2 && mCurrent != kChildren) {
    appendText(*this, mText, chars, length);
  } else if (!isBlankText(chars, length)) {
    fail(ERR_UNEXPECTED_ELEMENT, mCurrent < 0 ? mElemName : kRecordTags[mCurrent], __LINE__);
  }
}

void PersonnelRecordSAXHandler::endElement(const char* uri, const char* localName,
                                           const char* qName) {
  if (mNested != nullptr) {
    ASN1XERSAXDecodeHandler* nested = mNested;
    forward(*this, mErrorElement, *nested, nestedErrorElement(),
            [&] { nested->endElement(uri, localName, qName); });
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
  ownEnd();
}

[[gnu::noinline]] void PersonnelRecordSAXHandler::ownEnd() {
  const int32_t depth = level-- - startLevel;
  if (depth == 2) {
    int stat = 0;
    switch (mCurrent) {
      case kTitle:
        stat = decodeLeaf(*this, mMsgBuf, mText, xerDecDynAscCharStr, &mValue->title);
        break;
      case kNumber: stat = decodeLeaf(*this, mMsgBuf, mText, xerDecInt, &mValue->number); break;
      case kDateOfHire:
        stat = decodeLeaf(*this, mMsgBuf, mText, xerDecDynAscCharStr, &mValue->dateOfHire);
        break;
      default: break;  // children: its elements are in
    }
    if (stat != 0) failValue(*this, mErrorElement, stat, kRecordTags[mCurrent], __LINE__);
    mSeen |= 1u << mCurrent;
    mCurrent = -1;
  } else if (depth == 1) {
    if ((mSeen & kRecordMandatory) != kRecordMandatory)
      fail(ERR_MISSING_ELEMENT, firstMissing(mSeen, kRecordMandatory, kRecordTags), __LINE__);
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
  mErrorElement[0] = '\0';
  setTypeName("PersonnelRecords");
}

PersonnelRecordsSAXHandler::~PersonnelRecordsSAXHandler() {}

void PersonnelRecordsSAXHandler::fail(int stat, const char* elem, int line) {
  failStructure(*this, mMsgBuf, mErrorElement, stat, elem, line);
}

void PersonnelRecordsSAXHandler::init(int32_t lvl) {
  ASN1XERSAXDecodeHandler::init(lvl);
  resetErrorInfo();
  mErrorElement[0] = '\0';
  mCap = 0;
  mCount = 0;
  mInRecord = false;
}

void PersonnelRecordsSAXHandler::startElement(const char* uri, const char* localName,
                                              const char* qName, const char* const* attrs) {
  ++level;
  if (mInRecord) {
    forward(*this, mErrorElement, mRecordHandler, mRecordHandler.getErrorElement(),
            [&] { mRecordHandler.startElement(uri, localName, qName, attrs); });
  } else {
    ownStart(uri, localName, qName, attrs);
  }
}

[[gnu::noinline]] void PersonnelRecordsSAXHandler::ownStart(const char* uri, const char* localName,
                                                            const char* qName,
                                                            const char* const* attrs) {
  const int32_t depth = level - startLevel;
  if (depth == 1) {
    if (state != XER_STATE_INITIAL) fail(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
    if (!sameName(qName, kRecordsElem)) fail(ERR_NAME_NOT_FOUND, qName, __LINE__);
    if (mValue != nullptr) *mValue = PersonnelRecords();
    mCap = 0;
    state = XER_STATE_STARTED;
  } else if (depth == 2) {
    if (!sameName(qName, kRecordElem)) fail(ERR_NAME_NOT_FOUND, qName, __LINE__);
    mRecordHandler.init(level - 1);
    mInRecord = true;
    forward(*this, mErrorElement, mRecordHandler, mRecordHandler.getErrorElement(),
            [&] { mRecordHandler.startElement(uri, localName, qName, attrs); });
  } else {
    fail(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
  }
}

void PersonnelRecordsSAXHandler::characters(const char* chars, uint32_t length) {
  if (mInRecord) {
    forward(*this, mErrorElement, mRecordHandler, mRecordHandler.getErrorElement(),
            [&] { mRecordHandler.characters(chars, length); });
  } else {
    ownCharacters(chars, length);
  }
}

[[gnu::noinline]] void PersonnelRecordsSAXHandler::ownCharacters(const char* chars,
                                                                 uint32_t length) {
  if (!isBlankText(chars, length)) fail(ERR_UNEXPECTED_ELEMENT, kRecordsElem, __LINE__);
}

void PersonnelRecordsSAXHandler::endElement(const char* uri, const char* localName,
                                            const char* qName) {
  if (mInRecord) {
    forward(*this, mErrorElement, mRecordHandler, mRecordHandler.getErrorElement(),
            [&] { mRecordHandler.endElement(uri, localName, qName); });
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
    fail(ERR_NO_MEMORY, kRecordElem, __LINE__);
  mValue->elem[mValue->n++] = record;
}
