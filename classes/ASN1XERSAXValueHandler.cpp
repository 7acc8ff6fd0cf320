#include "asn1XerSaxValueHandler.hpp"

#include <stddef.h>
#include <stdlib.h>

#include <initializer_list>

#include "asn1xer.h"

// What this file finds wrong is recorded under its own unit, at the line
// that finds it; the unit a derived handler names is for its own finds.
#define VH_UNIT "..\\..\\classes\\ASN1XERSAXValueHandler"

namespace {

// A BMPString or UniversalString whose text holds NULs, each put there for
// a <nul/> escape. The decoders read up to the first NUL, so each run
// between NULs is decoded on its own and the runs are joined with U+0000
// between them.
template <typename Str, typename Ch>
int decodeWithNuls(ASN1CTXT* c, Str* out, int (*dec)(ASN1CTXT*, Str*)) {
  const uint32_t start = c->msgBuffer.index;
  const uint32_t end = c->msgBuffer.size;
  const unsigned char* text = c->msgBuffer.data;
  size_t total = 0;
  for (uint32_t at = start; at <= end;) {
    const int32_t n = rtUTF8Len(text + at);
    if (n < 0) return rtErrSetData(&c->errorInfo, n, VH_UNIT, __LINE__);
    total += static_cast<size_t>(n) + (at != start);
    at += static_cast<uint32_t>(strlen(reinterpret_cast<const char*>(text + at))) + 1;
  }
  Ch* all = static_cast<Ch*>(rtMemHeapAlloc(&c->memHeap, total * sizeof(Ch)));
  if (all == nullptr) return rtErrSetData(&c->errorInfo, ERR_NO_MEMORY, VH_UNIT, __LINE__);
  size_t k = 0;
  for (uint32_t at = start; at <= end;) {
    if (at != start) all[k++] = 0;
    Str part{};
    c->msgBuffer.index = at;
    const int stat = dec(c, &part);
    if (stat != 0) return stat;
    if (part.charCount != 0) memcpy(all + k, part.data, part.charCount * sizeof(Ch));
    k += part.charCount;
    rtMemHeapFreePtr(&c->memHeap, part.data);
    at += static_cast<uint32_t>(strlen(reinterpret_cast<const char*>(text + at))) + 1;
  }
  c->msgBuffer.index = start;
  out->charCount = static_cast<uint32_t>(total);
  out->data = all;
  return 0;
}

// Whether n bytes at a and at b are the same: whole words, the last one
// overlapping the one before, so nothing outside the n bytes is read.
inline bool sameBytes(const char* a, const char* b, size_t n) {
  if (n >= 8) {
    uint64_t x, y;
    for (size_t i = 0; i + 8 <= n; i += 8) {
      memcpy(&x, a + i, 8);
      memcpy(&y, b + i, 8);
      if (x != y) return false;
    }
    memcpy(&x, a + n - 8, 8);
    memcpy(&y, b + n - 8, 8);
    return x == y;
  }
  if (n >= 4) {
    uint32_t x, y, u, v;
    memcpy(&x, a, 4);
    memcpy(&y, b, 4);
    memcpy(&u, a + n - 4, 4);
    memcpy(&v, b + n - 4, 4);
    return ((x ^ y) | (u ^ v)) == 0;
  }
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Whether the NUL-terminated name is the identifier of the given length.
inline bool sameName(const char* name, const char* ident, uint32_t length) {
  return strlen(name) == length && sameBytes(name, ident, length);
}

// As rtMemBufReset: the buffer empty, its memory kept.
inline void resetText(ASN1MemBuf& text) {
  text.startIndex = 0;
  text.usedCount = 0;
  text.bitOffset = 0;
}

// A set of kinds, a bit each.
constexpr uint32_t kinds(std::initializer_list<ASN1XERSAXValueHandler::Kind> ks) {
  uint32_t m = 0;
  for (ASN1XERSAXValueHandler::Kind k : ks) m |= uint32_t(1) << k;
  return m;
}
inline bool kindIn(ASN1XERSAXValueHandler::Kind k, uint32_t set) { return ((set >> k) & 1) != 0; }

// The kinds whose content is one empty element naming the value.
constexpr uint32_t kNamesValue =
    kinds({ASN1XERSAXValueHandler::KIND_BOOL, ASN1XERSAXValueHandler::KIND_ENUM, ASN1XERSAXValueHandler::KIND_REAL,
           ASN1XERSAXValueHandler::KIND_ENUM_EXT});
static_assert(ASN1XERSAXValueHandler::KIND_ENUM_EXT < 32, "a kind is a bit of a word");
bool namesValue(ASN1XERSAXValueHandler::Kind k) { return kindIn(k, kNamesValue); }

// The kinds whose text decodeInPlace leaves to the buffer.
constexpr uint32_t kNotInPlace = kNamesValue | kinds({ASN1XERSAXValueHandler::KIND_NULL,
                                                      ASN1XERSAXValueHandler::KIND_NESTED,
                                                      ASN1XERSAXValueHandler::KIND_OPEN});

// As rtInitContextBuffer over the caller's bytes, without its call where
// the context reads no stream (which it refuses).
inline int pointContext(ASN1CTXT* c, unsigned char* text, uint32_t length) {
  if (c->stream != nullptr || text == nullptr) return rtInitContextBuffer(c, text, length);
  ASN1BUFFER& b = c->msgBuffer;
  b.data = text;
  b.size = length;
  b.isDynamic = 0;
  b.index = 0;
  b.bitOffset = 0;
  return 0;
}


}  // namespace

ASN1XERSAXValueHandler::ASN1XERSAXValueHandler(ASN1MessageBufferIF& msgBuf, const char* typeName,
                                               const char* unit, Shape shape,
                                               const Component* table, uint32_t count,
                                               bool extensible)
    : mMsgBuf(msgBuf),
      mItemCount(0),
      mBase(nullptr),
      mCtxt(msgBuf.getCtxtPtr()),
      mUnit(unit),
      mTypeName(typeName),
      mElemName(typeName),
      mElemLength(static_cast<uint32_t>(strlen(typeName))),
      mShape(shape),
      mTable(table),
      mCount(count),
      mSeenWords(count > 64 ? (count + 63) / 64 : 1),
      mSeen(count > 64 ? new uint64_t[2 * ((count + 63) / 64)] : mBitsInline),
      mMandatory(mSeen + mSeenWords),
      mCurrent(-1),
      mNext(0),
      mHint(0),
      mLeafDepth(shape == SHAPE_LEAF ? 1 : 2),
      mNuls(0),
      mInner(0),
      mBareLeaf(false),
      mBare(false),
      mExtensible(extensible),
      mInPlace(false),
      mRoot(this),
      mParent(nullptr),
      mActive(nullptr) {
  for (uint32_t i = 0; i < mSeenWords; ++i) mSeen[i] = mMandatory[i] = 0;
  for (uint32_t i = 0; i < count; ++i)
    if ((table[i].flags & FLAG_MANDATORY) != 0) mMandatory[i >> 6] |= uint64_t(1) << (i & 63);
  mErrorElement[0] = '\0';
  rtMemBufInit(msgBuf.getCtxtPtr(), &mText, 0);
  setTypeName(typeName);
}

ASN1XERSAXValueHandler::~ASN1XERSAXValueHandler() {
  rtMemBufFree(&mText);
  if (mSeen != mBitsInline) delete[] mSeen;
}

void ASN1XERSAXValueHandler::setElemName(const char* name) {
  mElemName = name != nullptr ? name : mTypeName;
  mElemLength = static_cast<uint32_t>(strlen(mElemName));
}

void ASN1XERSAXValueHandler::init(int32_t lvl) {
  ASN1XERSAXDecodeHandler::init(lvl);
  resetErrorInfo();
  clearProgress(this, nullptr);
}

// As init, for a nested handler about to get its value's events from its
// parent: what init does, without the calls a virtual init needs.
inline void ASN1XERSAXValueHandler::restart(int32_t lvl, ASN1XERSAXValueHandler* parent) {
  state = XER_STATE_INITIAL;
  level = lvl;
  startLevel = lvl;
  errorStatus = 0;
  clearProgress(parent->mRoot, parent);
}

// Forgets where the handler stood in a value, and any failure's element.
inline void ASN1XERSAXValueHandler::clearProgress(ASN1XERSAXValueHandler* root,
                                                  ASN1XERSAXValueHandler* parent) {
  mErrorElement[0] = '\0';
  mItemCount = 0;
  for (uint32_t i = 0; i < mSeenWords; ++i) mSeen[i] = 0;
  mCurrent = -1;
  mNext = 0;
  mHint = 0;
  mInner = 0;
  mBareLeaf = false;
  mBare = false;
  mInPlace = false;
  mRoot = root;
  mParent = parent;
  mActive = nullptr;
  mDropsBlankText = false;
  if (mOpen) mOpen.reset();
}

void ASN1XERSAXValueHandler::beginWithoutElement() {
  // The value's element is taken as open already: the next element is at
  // depth 2, where the alternatives are.
  --startLevel;
  mBare = true;
  if (!beginValue()) failFound(ERR_BAD_PARAM, nullptr, __LINE__);
  state = XER_STATE_STARTED;
  mRoot->mDropsBlankText = true;
}

int32_t ASN1XERSAXValueHandler::findComponent(const char* name, const Component* table,
                                              uint32_t count) {
  const size_t len = strlen(name);
  for (uint32_t i = 0; i < count; ++i)
    if (table[i].length == len && sameBytes(name, table[i].name, len)) return static_cast<int32_t>(i);
  return -1;
}

// The component named: components mostly come in their order, so the
// search from the one after the last that came usually finds it first.
int32_t ASN1XERSAXValueHandler::matchName(const char* name, size_t len) const {
  const uint32_t from = mHint < mCount ? mHint : 0;
  for (uint32_t i = from; i < mCount; ++i)
    if (mTable[i].length == len && sameBytes(name, mTable[i].name, len)) return static_cast<int32_t>(i);
  for (uint32_t i = 0; i < from; ++i)
    if (mTable[i].length == len && sameBytes(name, mTable[i].name, len)) return static_cast<int32_t>(i);
  return -1;
}

[[gnu::always_inline]] inline int32_t ASN1XERSAXValueHandler::find(const char* name) const {
  return matchName(name, strlen(name));
}

int32_t ASN1XERSAXValueHandler::findEnumItem(const char* text, size_t length,
                                             const EnumItem* items, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (items[i].length == length && memcmp(items[i].name, text, length) == 0)
      return static_cast<int32_t>(i);
  }
  return -1;
}

ASN1XERSAXValueHandler* ASN1XERSAXValueHandler::nestedHandler(int32_t) { return nullptr; }

void* ASN1XERSAXValueHandler::leafTarget(int32_t) { return nullptr; }

void ASN1XERSAXValueHandler::endValue() {}

void ASN1XERSAXValueHandler::itemDone() {}

bool ASN1XERSAXValueHandler::checkValue(int32_t, const void*) { return true; }

void* ASN1XERSAXValueHandler::allocValue(size_t size) {
  return rtMemHeapAllocZ(&mMsgBuf.getCtxtPtr()->memHeap, size);
}

void ASN1XERSAXValueHandler::growArray(void*& array, uint32_t count, uint32_t& capacity,
                                       size_t elemSize, const char* elem) {
  if (count < capacity) return;
  const uint32_t newCap = capacity == 0 ? 4 : capacity * 2;
  void* p = nullptr;
  if (capacity <= UINT32_MAX / 2 && newCap <= SIZE_MAX / elemSize)
    p = rtMemHeapRealloc(&mMsgBuf.getCtxtPtr()->memHeap, array, newCap * elemSize);
  if (p == nullptr) failFound(ERR_NO_MEMORY, elem, __LINE__);
  array = p;
  capacity = newCap;
}

void ASN1XERSAXValueHandler::noteElement(const char* name) {
  if (name == nullptr) name = "";
  size_t n = strlen(name);
  if (n >= sizeof mErrorElement) n = sizeof mErrorElement - 1;
  memcpy(mErrorElement, name, n);
  mErrorElement[n] = '\0';
}

void ASN1XERSAXValueHandler::fail(int stat, const char* elem, int line) {
  rtErrSetData(&mMsgBuf.getCtxtPtr()->errorInfo, stat, mUnit, line);
  failValue(stat, elem, line);
}

void ASN1XERSAXValueHandler::failFound(int stat, const char* elem, int line) {
  rtErrSetData(&mMsgBuf.getCtxtPtr()->errorInfo, stat, VH_UNIT, line);
  failValue(stat, elem, line);
}

// A decoder failed and has recorded the status on the context.
void ASN1XERSAXValueHandler::failValue(int stat, const char* elem, int line) {
  noteElement(elem);
  passUp(stat, line);
  throwSAXException(stat, __FILE__, line);
  abort();  // not reached; gcc does not take [[noreturn]] from a virtual call
}

// The failure of a nested handler becomes this handler's, so that the
// outermost handler tells it.
void ASN1XERSAXValueHandler::takeOver(ASN1XERSAXDecodeHandler& nested, const char* nestedElement) {
  int32_t stat = 0;
  const char* file = nullptr;
  int32_t line = 0;
  if (nested.getErrorInfo(&stat, &file, &line)) setErrorInfo(stat, file, line);
  noteElement(nestedElement);
}

// The element holding text at the given depth.
const char* ASN1XERSAXValueHandler::holder(int32_t depth) const {
  if (mShape == SHAPE_LEAF || depth <= 1 || mCurrent < 0) return mElemName;
  return mTable[mCurrent].name;
}

// ---------------------------------------------------------------------------
// Events

// A failure about to be thrown, taken over by each enclosing handler up to
// the root, so that the outermost handler tells it.
void ASN1XERSAXValueHandler::passUp(int stat, int line) {
  static_cast<OSXMLErrorInfo*>(this)->setErrorInfo(stat, __FILE__, line);
  for (ASN1XERSAXValueHandler* h = this; h->mParent != nullptr; h = h->mParent)
    h->mParent->takeOver(*h, h->mErrorElement);
}

// The failure of the open-type capture, thrown by it: taken over, and
// passed up.
void ASN1XERSAXValueHandler::captureFailed() {
  takeOver(*mOpen, nullptr);
  for (ASN1XERSAXValueHandler* h = this; h->mParent != nullptr; h = h->mParent)
    h->mParent->takeOver(*h, h->mErrorElement);
}

// The first event of a nested value, handed on by its parent.
[[gnu::noinline]] void ASN1XERSAXValueHandler::startNested(const char* uri, const char* localName,
                                                         const char* qName, const char* const* attrs) {
  ownStart(uri, localName, qName, attrs);
}

void ASN1XERSAXValueHandler::startElement(const char* uri, const char* localName,
                                                           const char* qName, const char* const* attrs) {
  ASN1XERSAXValueHandler* const h = mActive != nullptr ? mActive : this;
  ++h->level;
  h->ownStart(uri, localName, qName, attrs);
}

inline void ASN1XERSAXValueHandler::appendText(const char* chars, uint32_t length) {
  // Straight into the buffer while it has room.
  ASN1MemBuf& text = mText;
  if (text.buffer != nullptr && text.bufsize - text.usedCount >= length) {
    memcpy(text.buffer + text.usedCount, chars, length);
    text.usedCount += length;
    return;
  }
  const int stat = rtMemBufAppend(&text, chars, length);
  if (stat != 0) failFound(stat, nullptr, __LINE__);
}

void ASN1XERSAXValueHandler::characters(const char* chars, uint32_t length) {
  ASN1XERSAXValueHandler* const h = mActive != nullptr ? mActive : this;
  // The common case first: text of the open leaf.
  if (h->level - h->startLevel == h->mLeafDepth && h->mCurrent >= 0 && !h->mBareLeaf &&
      h->mInner == 0 && !h->mOpen) {
    h->appendText(chars, length);
    return;
  }
  h->ownCharacters(chars, length);
}

void ASN1XERSAXValueHandler::endElement(const char* uri, const char* localName,
                                                         const char* qName) {
  ASN1XERSAXValueHandler* h = mActive != nullptr ? mActive : this;
  h->ownEnd(uri, localName, qName);
  // A nested value complete: its parent goes on, and may be complete in
  // turn (a CHOICE item without an element of its own).
  while (h != this && h->state == XER_STATE_COMPLETE) {
    ASN1XERSAXValueHandler* const parent = h->mParent;
    mActive = parent != this ? parent : nullptr;
    parent->nestedDone();
    h = parent;
  }
}

// The nested handler of the open component has completed its value.
inline void ASN1XERSAXValueHandler::nestedDone() {
  if ((mTable[mCurrent].flags & FLAG_CHECKED) != 0 && !checkValue(mCurrent, nullptr))
    fail(ERR_CONSTRAINT, mTable[mCurrent].name, __LINE__);
  --level;
  markSeen(mCurrent);
  mCurrent = -1;
  mRoot->mDropsBlankText = true;  // between components again
  if (mShape == SHAPE_LIST) {
    ++mItemCount;
    itemDone();
  }
  if (mBare && level - startLevel == 1) finishValue();
}

[[gnu::always_inline]] inline void ASN1XERSAXValueHandler::ownStart(const char* uri, const char* localName,
                                                        const char* qName,
                                                        const char* const* attrs) {
  const int32_t depth = level - startLevel;
  if (depth == 1) {
    if (state != XER_STATE_INITIAL) failFound(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
    if (!sameName(qName, mElemName, mElemLength)) failFound(ERR_NAME_NOT_FOUND, qName, __LINE__);
    if (!beginValue()) failFound(ERR_BAD_PARAM, qName, __LINE__);
    state = XER_STATE_STARTED;
    mRoot->mDropsBlankText = mShape != SHAPE_LEAF;
    if (mShape == SHAPE_LEAF) {
      mCurrent = 0;
      mInner = 0;
      mNuls = 0;
      if (mTable[0].kind == KIND_OPEN) {
        ASN1TOpenType* p = static_cast<ASN1TOpenType*>(placeOf(0));
        if (p == nullptr) failFound(ERR_NO_MEMORY, qName, __LINE__);
        p->octetCount = 0;
        p->data = nullptr;
        mOpen.emplace(mMsgBuf, *p);
        mOpen->init(0);
      } else {
        resetText(mText);
      }
    }
    return;
  }
  if (depth == 2 && mShape != SHAPE_LEAF) {
    startComponent(uri, localName, qName, attrs);
    return;
  }
  if (depth <= 0 || mCurrent < 0) {
    outsideComponent(qName, depth);
    return;
  }
  if (mOpen) {
    try {
      mOpen->startElement(uri, localName, qName, attrs);
    } catch (...) {
      captureFailed();
      throw;
    }
    return;
  }
  if (depth != mLeafDepth + 1 || mInner != 0 || mBareLeaf)
    failFound(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
  startLeafContent(qName);
}

// An element inside a leaf's element: an escape element of a character
// string, or the element naming a BOOLEAN, ENUMERATED or REAL value.
void ASN1XERSAXValueHandler::startLeafContent(const char* qName) {
  const Component& comp = mTable[mCurrent];
  int32_t stat;
  switch (comp.kind) {
    case KIND_BOOL:
    case KIND_ENUM:
    case KIND_ENUM_EXT:
    case KIND_REAL:
      stat = valueElementStart(mText, qName);
      if (stat != 0) failFound(stat, holder(mLeafDepth), __LINE__);
      mInner = 2;
      return;
    case KIND_BMPSTR:
    case KIND_UNIVSTR:
      stat = appendEscapeChar(mText, qName, true);
      if (stat < 0) failFound(stat, stat == ERR_BAD_VALUE ? qName : nullptr, __LINE__);
      if (stat == 0) ++mNuls;  // the decoders stop at a NUL: see decodeWithNuls
      mInner = 1;
      return;
    case KIND_UTF8STR:
    case KIND_ASCSTR:  // C strings: <nul/> is refused like an unknown name
      stat = appendEscapeChar(mText, qName, false);
      if (stat < 0) failFound(stat, stat == ERR_BAD_VALUE ? qName : nullptr, __LINE__);
      mInner = 1;
      return;
    default:  // content of text only
      failFound(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
  }
}

[[gnu::always_inline]] inline void ASN1XERSAXValueHandler::startComponent(const char* uri, const char* localName,
                                            const char* qName, const char* const* attrs) {
  mRoot->mDropsBlankText = false;  // a component's content, or a nested value's
  int32_t idx = 0;
  bool bare = false;
  if (mShape == SHAPE_LIST) {
    const Component& item = mTable[0];
    const bool named = sameName(qName, item.name, item.length);
    if ((item.flags & FLAG_VALUE_LIST) != 0) {
      bare = !(named && (item.flags & FLAG_NAMED) != 0);
    } else if (!named) {
      failFound(ERR_NAME_NOT_FOUND, qName, __LINE__);
    }
  } else {
    idx = find(qName);
    if (idx < 0) {
      startUnknown(uri, localName, qName, attrs);
      return;
    }
    mHint = static_cast<uint32_t>(idx) + 1;
    if (mShape == SHAPE_SEQUENCE) {
      // Components come in order; one skipped is missing only if it never
      // comes, which the end tag tells.
      if (idx < mNext) failFound(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
      mNext = idx + 1;
    } else if (mShape == SHAPE_SET) {
      if (isSeen(idx)) failFound(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
    } else {  // CHOICE: one alternative
      if (mNext != 0) failFound(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
      mNext = 1;
      const int t = idx + 1;
      memcpy(mBase, &t, sizeof t);
    }
  }
  const Component& comp = mTable[idx];
  mCurrent = idx;
  switch (comp.kind) {
    case KIND_NESTED: {
      ASN1XERSAXValueHandler* h = nestedHandler(idx);
      if (h == nullptr) failFound(ERR_NO_MEMORY, qName, __LINE__);
      h->restart(level - 1, this);
      mRoot->mActive = h;
      if (bare) {
        h->beginWithoutElement();
      } else {
        h->mElemName = comp.name;
        h->mElemLength = comp.length;
      }
      ++h->level;
      h->startNested(uri, localName, qName, attrs);
      return;
    }
    case KIND_OPEN: {
      ASN1TOpenType* p = static_cast<ASN1TOpenType*>(placeOf(idx));
      if (p == nullptr) failFound(ERR_NO_MEMORY, qName, __LINE__);
      p->octetCount = 0;
      p->data = nullptr;
      mOpen.emplace(mMsgBuf, *p);
      mOpen->init(0);
      return;
    }
    default:
      resetText(mText);
      mNuls = 0;
      mInner = 0;
      if (bare) {
        // The element names the value (<true/>): nothing may be inside it.
        const int stat = valueElementStart(mText, qName);
        if (stat != 0) failFound(stat, comp.name, __LINE__);
        mBareLeaf = true;
      }
      return;
  }
}

[[gnu::noinline]] void ASN1XERSAXValueHandler::ownCharacters(const char* chars, uint32_t length) {
  const int32_t depth = level - startLevel;
  if (mOpen && depth >= mLeafDepth) {
    try {
      mOpen->characters(chars, length);
    } catch (...) {
      captureFailed();
      throw;
    }
    return;
  }
  if (depth == mLeafDepth && mCurrent >= 0 && !mBareLeaf && mInner == 0) {
    appendText(chars, length);
    return;
  }
  // Inside the element that names a value, which is empty, not even white
  // space; or where only white space may be, between components and inside
  // an escape element.
  const bool empty = (mInner == 2 && depth == mLeafDepth + 1) || (mBareLeaf && depth == 2);
  if ((empty && length != 0) || !isBlankText(chars, length)) {
    if (mCurrent == kSkipping) return;  // any text of a skipped element
    failFound(ERR_UNEXPECTED_ELEMENT, holder(depth), __LINE__);
  }
}

[[gnu::always_inline]] inline void ASN1XERSAXValueHandler::ownEnd(const char* uri, const char* localName,
                                                      const char* qName) {
  const int32_t depth = level - startLevel;
  if (depth <= 0) return;
  if (mOpen) {
    // The open-type element's own end completes the capture, text after
    // the last inner element included.
    try {
      mOpen->endElement(uri, localName, qName);
    } catch (...) {
      captureFailed();
      throw;
    }
    if (depth > mLeafDepth) {
      --level;
      return;
    }
    mOpen.reset();
    if (mCurrent < static_cast<int32_t>(mCount)) markSeen(mCurrent);  // not an unknown alternative
    mCurrent = -1;
    mRoot->mDropsBlankText = depth == 2;
    if (mShape == SHAPE_LIST) {
      ++mItemCount;
      itemDone();
    }
    --level;
    if (depth == 1 || (mBare && depth == 2)) finishValue();
    return;
  }
  if (depth == mLeafDepth + 1) {  // an escape element or a value's element
    mInner = 0;
    --level;
    return;
  }
  if (depth == mLeafDepth) {
    if (mCurrent >= 0) finishLeaf();
    else mCurrent = -1;  // the end of a skipped element
    mRoot->mDropsBlankText = mShape != SHAPE_LEAF;
  }
  --level;
  if (depth == 1 || (mBare && depth == 2)) finishValue();
}

// At a leaf's end tag: the text decoded into the leaf's place.
[[gnu::always_inline]] inline void ASN1XERSAXValueHandler::finishLeaf() {
  const int32_t idx = mCurrent;
  const Component& comp = mTable[idx];
  if (namesValue(comp.kind)) {
    // The name of the value's element alone, or for REAL a number.
    const int stat = valueElementEnd(mText, comp.kind == KIND_REAL);
    if (stat != 0) failFound(stat, comp.name == nullptr || mShape == SHAPE_LEAF ? mElemName : comp.name,
                        __LINE__);
  }
  void* target = nullptr;
  if (mInPlace) {
    mInPlace = false;
    target = static_cast<char*>(mBase) + comp.offset;
  } else {
    if (comp.kind != KIND_NULL) {
      target = placeOf(idx);
      if (target == nullptr) failFound(ERR_NO_MEMORY, comp.name, __LINE__);
    }
    const int stat = decodeLeaf(comp, target);
    if (stat != 0) failValue(stat, mShape == SHAPE_LEAF ? mElemName : comp.name, __LINE__);
  }
  if ((comp.flags & FLAG_CHECKED) != 0 && !checkValue(idx, target))
    fail(ERR_CONSTRAINT, mShape == SHAPE_LEAF ? mElemName : comp.name, __LINE__);
  markSeen(idx);
  mCurrent = -1;
  mBareLeaf = false;
  mInner = 0;
  if (mShape == SHAPE_LIST) {
    ++mItemCount;
    itemDone();
  }
}

[[gnu::always_inline]] inline int ASN1XERSAXValueHandler::decodeLeaf(const Component& comp, void* target) {
  // The text becomes the context's message, NUL-terminated (the NUL not
  // counted), as finalizeMemBuf makes it, without the buffer's virtual
  // calls: the context is the buffer's own.
  ASN1CTXT* const c = mCtxt;
  int stat = mText.buffer != nullptr && mText.bufsize != mText.usedCount ? 0 : rtMemBufPreAllocate(&mText, 1);
  if (stat == 0)
    stat = pointContext(c, mText.buffer + mText.startIndex, mText.usedCount - mText.startIndex);
  if (stat != 0) failFound(stat, nullptr, __LINE__);
  mText.buffer[mText.usedCount] = 0;
  return decodeText(comp, target);
}

// The value of the text that is the context's message, into target.
[[gnu::always_inline]] inline int ASN1XERSAXValueHandler::decodeText(const Component& comp, void* target) {
  ASN1CTXT* const c = mCtxt;
  switch (comp.kind) {
    case KIND_BOOL: return xerDecBool(c, static_cast<uint8_t*>(target));
    case KIND_NULL: {
      const char* text = reinterpret_cast<const char*>(c->msgBuffer.data + c->msgBuffer.index);
      const uint32_t len = c->msgBuffer.size - c->msgBuffer.index;
      if (!isBlankText(text, len)) return rtErrSetData(&c->errorInfo, ERR_BAD_VALUE, VH_UNIT, __LINE__);
      return 0;
    }
    case KIND_INT32: return xerDecInt(c, static_cast<int32_t*>(target));
    case KIND_INT64: return xerDecInt64(c, static_cast<int64_t*>(target));
    case KIND_UINT64: return xerDecUInt64(c, static_cast<uint64_t*>(target));
    case KIND_BIGINT: return xerDecBigInt(c, static_cast<const char**>(target), 10);
    case KIND_ENUM: {
      const char* text = reinterpret_cast<const char*>(c->msgBuffer.data + c->msgBuffer.index);
      const size_t len = c->msgBuffer.size - c->msgBuffer.index;
      const int32_t k = findEnumItem(text, len, comp.items, comp.itemCount);
      if (k < 0) return rtErrSetData(&c->errorInfo, ERR_BAD_VALUE, VH_UNIT, __LINE__);
      memcpy(target, &comp.items[k].value, sizeof(int));
      return 0;
    }
    case KIND_ENUM_EXT: {
      const char* text = reinterpret_cast<const char*>(c->msgBuffer.data + c->msgBuffer.index);
      const size_t len = c->msgBuffer.size - c->msgBuffer.index;
      const int32_t k = findEnumItem(text, len, comp.items, comp.itemCount);
      if (k < 0) return keepUnknownEnum(comp, target, text, len);
      memcpy(target, &comp.items[k].value, sizeof(int));
      ASN1TOpenType* unknown =
          reinterpret_cast<ASN1TOpenType*>(static_cast<char*>(target) + offsetof(ExtEnum, unknown));
      unknown->octetCount = 0;
      unknown->data = nullptr;
      return 0;
    }
    case KIND_REAL: return xerDecReal(c, static_cast<double*>(target));
    case KIND_BITSTR: return xerDecDynBitStr(c, static_cast<ASN1DynBitStr*>(target));
    case KIND_OCTSTR: return xerDecDynOctStr(c, static_cast<ASN1DynOctStr*>(target));
    case KIND_OBJID: return xerDecObjId(c, static_cast<ASN1OBJID*>(target));
    case KIND_RELOID: return xerDecRelativeOID(c, static_cast<ASN1OBJID*>(target));
    case KIND_UTF8STR: return xerDecDynUTF8Str(c, static_cast<const char**>(target));
    case KIND_ASCSTR: return xerDecDynAscCharStr(c, static_cast<const char**>(target));
    case KIND_BMPSTR: {
      Asn116BitCharString* p = static_cast<Asn116BitCharString*>(target);
      return mNuls == 0 ? xerDecBMPStr(c, p)
                        : decodeWithNuls<Asn116BitCharString, uint16_t>(c, p, xerDecBMPStr);
    }
    case KIND_UNIVSTR: {
      Asn132BitCharString* p = static_cast<Asn132BitCharString*>(target);
      return mNuls == 0 ? xerDecUnivStr(c, p)
                        : decodeWithNuls<Asn132BitCharString, uint32_t>(c, p, xerDecUnivStr);
    }
    default: return 0;
  }
}

// The open leaf's value decoded from text at chars, the leaf's whole text;
// false when the kind's text needs the buffer (a value named by an
// element, NULL, a leaf held through a pointer). A failure is reported as
// at the end tag.
[[gnu::always_inline]] inline bool ASN1XERSAXValueHandler::decodeInPlace(const char* chars, uint32_t length) {
  const Component& comp = mTable[mCurrent];
  if (kindIn(comp.kind, kNotInPlace) || (comp.flags & FLAG_INDIRECT) != 0) return false;
  // The decoders only read the text, at most msgBuffer.size bytes of it.
  unsigned char* text = reinterpret_cast<unsigned char*>(const_cast<char*>(chars));
  int stat = pointContext(mCtxt, text, length);
  if (stat != 0) failFound(stat, nullptr, __LINE__);
  stat = decodeText(comp, static_cast<char*>(mBase) + comp.offset);
  if (stat != 0) failValue(stat, mShape == SHAPE_LEAF ? mElemName : comp.name, __LINE__);
  mInPlace = true;
  return true;
}

void ASN1XERSAXValueHandler::charactersBeforeEnd(const char* chars, uint32_t length) {
  ASN1XERSAXValueHandler* const h = mActive != nullptr ? mActive : this;
  if (h->level - h->startLevel == h->mLeafDepth && h->mCurrent >= 0 && !h->mBareLeaf &&
      h->mInner == 0 && !h->mOpen && h->mText.usedCount == 0 && !h->mInPlace &&
      h->decodeInPlace(chars, length))
    return;
  ASN1XERSAXValueHandler::characters(chars, length);
}

// Outside any component, an element is an error unless it is inside an
// unknown element being skipped.
[[gnu::noinline]] void ASN1XERSAXValueHandler::outsideComponent(const char* qName, int32_t depth) {
  if (mCurrent == kSkipping && depth > 2) return;
  failFound(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
}

// An element that names no component or alternative. An extensible
// SEQUENCE or SET skips it with its subtree: its events pass until its end
// tag, counted by depth. An extensible CHOICE keeps it, element and all,
// as the captured text of its unknown alternative.
[[gnu::noinline]] void ASN1XERSAXValueHandler::startUnknown(const char* uri, const char* localName,
                                                          const char* qName, const char* const* attrs) {
  if (!mExtensible) failFound(ERR_NAME_NOT_FOUND, qName, __LINE__);
  if (mShape != SHAPE_CHOICE) {
    mCurrent = kSkipping;
    mInner = 0;
    mBareLeaf = false;
    return;
  }
  if (mNext != 0) failFound(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
  mNext = 1;
  const int t = static_cast<int>(mCount) + 1;
  memcpy(mBase, &t, sizeof t);
  mCurrent = static_cast<int32_t>(mCount);
  ASN1TOpenType* p =
      reinterpret_cast<ASN1TOpenType*>(static_cast<char*>(mBase) + mTable[mCount].offset);
  p->octetCount = 0;
  p->data = nullptr;
  mOpen.emplace(mMsgBuf, *p);
  mOpen->init(0);
  try {
    mOpen->startElement(uri, localName, qName, attrs);
  } catch (...) {
    captureFailed();
    throw;
  }
}

// An identifier that names no item of an extensible ENUMERATED: the value
// is the type's unknown constant, and its element, <identifier/>, is kept in
// memory of the context's heap.
int ASN1XERSAXValueHandler::keepUnknownEnum(const Component& comp, void* target, const char* name,
                                            size_t length) {
  ASN1CTXT* const c = mCtxt;
  unsigned char* text =
      length <= UINT32_MAX - 3 ? static_cast<unsigned char*>(rtMemHeapAlloc(&c->memHeap, length + 3))
                               : nullptr;
  if (text == nullptr) return rtErrSetData(&c->errorInfo, ERR_NO_MEMORY, VH_UNIT, __LINE__);
  text[0] = '<';
  memcpy(text + 1, name, length);
  text[length + 1] = '/';
  text[length + 2] = '>';
  memcpy(target, &comp.items[comp.itemCount].value, sizeof(int));
  ASN1TOpenType* unknown =
      reinterpret_cast<ASN1TOpenType*>(static_cast<char*>(target) + offsetof(ExtEnum, unknown));
  unknown->octetCount = static_cast<uint32_t>(length + 3);
  unknown->data = text;
  return 0;
}

// At the value's end tag: every mandatory component must have come.
void ASN1XERSAXValueHandler::finishValue() {
  if (mShape == SHAPE_CHOICE) {
    if (mNext == 0) failFound(ERR_MISSING_ELEMENT, mElemName, __LINE__);
  } else if (mShape == SHAPE_SEQUENCE || mShape == SHAPE_SET) {
    for (uint32_t w = 0; w < mSeenWords; ++w) {
      const uint64_t missing = mMandatory[w] & ~mSeen[w];
      if (missing != 0) {
        uint32_t i = w * 64;
        while ((missing >> (i & 63) & 1) == 0) ++i;
        failFound(ERR_MISSING_ELEMENT, mTable[i].name, __LINE__);
      }
    }
  }
  endValue();
  state = XER_STATE_COMPLETE;
  mRoot->mDropsBlankText = false;
}
