#ifndef ASN1XERSAXVALUEHANDLER_HPP
#define ASN1XERSAXVALUEHANDLER_HPP

// Base of the SAX handlers that xerrt-gen writes, one per ASN.1 type: the
// events of a value are read here, by a table of the type's components
// that the derived handler gives, and the derived handler only says where
// each value goes.
//
// A handler counts the depth of the events it is given from the level
// given to init: depth 1 is the value's own element, depth 2 a component's
// element (an item's, for SEQUENCE OF and SET OF), depth 3 what a leaf
// component holds: an escape element of a character string (<soh/>) or the
// empty element that names a BOOLEAN, ENUMERATED or special REAL value. A
// type that is itself a leaf (INTEGER, a string) holds its text at depth
// 1. While a component of a constructed type is open its events go to the
// nested handler of that type, whose failure the parent takes over.
//
// The root handler tells the reader (dropsBlankText) whether the innermost
// open element has element-only content, between the components of a
// constructed value, where the reader drops white space alone before any
// handler sees it; inside a leaf, an open type or a skipped element every
// text is delivered.
//
// A handler made extensible reads what a later version of its type may
// add: an element that names no component of a SEQUENCE or SET is skipped
// with its whole subtree; one that names no alternative of a CHOICE is the
// value, kept as captured XML text (the table's row after the last
// alternative gives its place, and t becomes count + 1).
//
// Failures stop the parse through throwSAXException with the status:
// ERR_NAME_NOT_FOUND for an element that names no component (or not the
// name the value's element must have; in an extensible type only the
// latter), ERR_UNEXPECTED_ELEMENT for one out
// of order or repeated, for text where none belongs and for an element
// inside a leaf, ERR_MISSING_ELEMENT for a mandatory component that never
// came (and for a CHOICE without an alternative), or the status of the
// value's decoder. A failure the handler finds itself is recorded on the
// context's error trace where it is found: in this class, under its own
// unit; in a derived handler (through fail), under the unit that handler
// names. A decoder records its own. getErrorElement() then tells the element at
// fault: the first mandatory component missing, the element that came
// (for text, the element holding it), the component whose value was
// refused, or the escape element refused; copied, cut to 63 bytes, kept
// until the next init, "" when the failure names no element.

#include <stdint.h>
#include <string.h>

#include <optional>

#include "asn1CXerOpenType.hpp"
#include "asn1XerSaxHandler.hpp"
#include "asn1rtcpp.hpp"

class XER_API ASN1XERSAXValueHandler : public ASN1XERSAXDecodeHandler {
 public:
  // How a type's value is laid out in XML.
  enum Shape : uint8_t {
    SHAPE_SEQUENCE,  // components in order, each at most once
    SHAPE_SET,       // components in any order, each at most once
    SHAPE_CHOICE,    // exactly one alternative
    SHAPE_LIST,      // SEQUENCE OF, SET OF: any number of items
    SHAPE_LEAF       // the value's element holds the value itself
  };

  // What a component holds: a nested handler's value, or a leaf read by
  // one of the library's decoders.
  enum Kind : uint8_t {
    KIND_NESTED,   // a constructed type: its handler (nestedHandler)
    KIND_BOOL,     // uint8_t
    KIND_NULL,     // nothing; the content must be blank
    KIND_INT32,    // int32_t
    KIND_INT64,    // int64_t
    KIND_UINT64,   // uint64_t
    KIND_BIGINT,   // const char*, decimal text
    KIND_ENUM,     // an enum of int size; items names its identifiers
    KIND_REAL,     // double
    KIND_BITSTR,   // ASN1DynBitStr
    KIND_OCTSTR,   // ASN1DynOctStr
    KIND_OBJID,    // ASN1OBJID
    KIND_RELOID,   // ASN1OBJID
    KIND_UTF8STR,  // const char*, UTF-8 checked
    KIND_ASCSTR,   // const char*: other 8-bit strings and the time types
    KIND_BMPSTR,   // Asn116BitCharString
    KIND_UNIVSTR,  // Asn132BitCharString
    KIND_OPEN,     // ASN1TOpenType: the content captured as XML
    KIND_ENUM_EXT  // an extensible ENUMERATED, laid out as ExtEnum: items names its
                   // identifiers, and items[itemCount].value is the value of one
                   // that names none, kept in unknown as <identifier/>
  };

  enum Flags : uint8_t {
    FLAG_MANDATORY = 1,   // neither OPTIONAL, DEFAULT nor an extension addition
    FLAG_VALUE_LIST = 2,  // list item whose value is its own element (BOOLEAN, ENUMERATED, CHOICE)
    FLAG_NAMED = 4,       // list item with an identifier: a FLAG_VALUE_LIST item is read with or without its element
    FLAG_INDIRECT = 8,    // a leaf held through a pointer: leafTarget gives its place
    FLAG_CHECKED = 16     // the value, once complete, goes to checkValue
  };

  // An identifier of an ENUMERATED type and the C value it stands for.
  struct EnumItem {
    const char* name;
    uint32_t length;
    int value;
  };

  // The C layout of an extensible ENUMERATED: the value (the enum's
  // constant), and the element of an identifier that names no item.
  struct ExtEnum {
    int value;
    ASN1TOpenType unknown;
  };

  // A component, alternative or list item: its element name and length,
  // what it holds, for KIND_ENUM the identifiers of the type, and where a
  // leaf's value is: offset bytes into mBase (the value, or a list's item).
  struct Component {
    const char* name;
    uint32_t length;
    Kind kind;
    uint8_t flags;
    const EnumItem* items;
    uint32_t itemCount;
    uint32_t offset;
  };

  ~ASN1XERSAXValueHandler() override;
  ASN1XERSAXValueHandler(const ASN1XERSAXValueHandler&) = delete;
  ASN1XERSAXValueHandler& operator=(const ASN1XERSAXValueHandler&) = delete;

  // The name the value's element must have; null restores the type's
  // name. The pointer is stored, not copied.
  void setElemName(const char* name);
  // Forgets the last value and failure; the next event starts a value.
  void init(int32_t level) override;
  void startElement(const char* uri, const char* localName, const char* qName,
                    const char* const* attrs) override;
  void characters(const char* chars, uint32_t length) override;
  // A leaf's whole text, the first the leaf gets, is decoded where it is
  // instead of being copied first; any other text is taken as characters
  // takes it.
  void charactersBeforeEnd(const char* chars, uint32_t length) override;
  void endElement(const char* uri, const char* localName, const char* qName) override;
  // The element of the last failure (see above); "" when none.
  const char* getErrorElement() const { return mErrorElement; }

  // For a CHOICE that is an item of a list in the value-list form: the
  // value has no element of its own, the next element is the alternative.
  // Call after init.
  void beginWithoutElement();

  // The index of the component of table named by the NUL-terminated name,
  // or -1: lengths compared first, then the bytes.
  static int32_t findComponent(const char* name, const Component* table, uint32_t count);
  // The position of the identifier named by the text of the given length
  // among items, or -1.
  static int32_t findEnumItem(const char* text, size_t length, const EnumItem* items,
                              uint32_t count);

 protected:
  // typeName and unit are stored, not copied: the type's name (the value's
  // element unless setElemName says otherwise) and the unit under which
  // failures are recorded. The table holds count entries (one for a list:
  // its item; one for a leaf type: its value) and lives as long as the
  // handler; for an extensible CHOICE one more entry follows, KIND_OPEN at
  // the place of the unknown alternative's text.
  ASN1XERSAXValueHandler(ASN1MessageBufferIF& msgBuf, const char* typeName, const char* unit,
                         Shape shape, const Component* table, uint32_t count,
                         bool extensible = false);

  // The value's element has started: clear the value's presence bits (a
  // CHOICE's t, a list's items) and set mBase. False when there is no
  // value to fill (a list may count items without one). The base sets a
  // CHOICE's t, an int first in its value, when an alternative starts.
  virtual bool beginValue() = 0;
  // Where the value of FLAG_INDIRECT leaf component idx goes, memory for
  // it taken; null when memory ran out.
  virtual void* leafTarget(int32_t idx);
  // The handler for constructed component idx, its value set; null when
  // memory for the value ran out.
  virtual ASN1XERSAXValueHandler* nestedHandler(int32_t idx);
  // The value's element has ended with every mandatory component: set the
  // presence bits of the components that came (isSeen) and give absent
  // DEFAULT components their values.
  virtual void endValue();
  // A list's item is complete (itemCount counts it already).
  virtual void itemDone();
  // Whether the complete value of FLAG_CHECKED component idx is within the
  // constraints of its type: a leaf's value at value, just decoded; for a
  // constructed component, value is null and its handler tells what to
  // check (itemCount). False fails the decode with ERR_CONSTRAINT, recorded
  // under the derived handler's unit and naming the component.
  virtual bool checkValue(int32_t idx, const void* value);
  // The index of the component or alternative named by the length bytes
  // at name, or -1. xerrt-gen writes a switch on the length for each type;
  // this one searches the table, from the row after the last that came.
  virtual int32_t matchName(const char* name, size_t length) const;
  // The name the value's element has.
  const char* elementName() const { return mElemName; }

  // For a type that names another: the name of the value's element and of
  // the type, in place of the named type's. Stored, not copied.
  void setDocumentName(const char* name) {
    mTypeName = name;
    setElemName(nullptr);
    setTypeName(name);
  }
  // Room for one more item, then the item appended: the array is grown
  // only when full (growArray).
  template <class T>
  void appendItemFast(T*& array, uint32_t& count, uint32_t& capacity, const T& item) {
    if (count < capacity) {
      array[count++] = item;
      return;
    }
    appendItem(array, count, capacity, item);
  }
  // Whether component idx came.
  bool isSeen(int32_t idx) const {
    return (mSeen[static_cast<uint32_t>(idx) >> 6] >> (static_cast<uint32_t>(idx) & 63) & 1) != 0;
  }
  // Memory of the context's heap, zeroed, for an indirect component; null
  // when it runs out.
  void* allocValue(size_t size);
  // Room for one more element in an array taken from the context's heap,
  // doubling its capacity (ERR_NO_MEMORY recorded and thrown, naming elem,
  // when memory runs out or the count would overflow).
  void growArray(void*& array, uint32_t count, uint32_t& capacity, size_t elemSize,
                 const char* elem);
  template <class T>
  void appendItem(T*& array, uint32_t& count, uint32_t& capacity, const T& item) {
    void* p = array;
    growArray(p, count, capacity, sizeof(T), mTable[0].name);
    array = static_cast<T*>(p);
    array[count++] = item;
  }

  // A failure the derived handler finds: recorded on the context under its
  // unit, elem kept as the element at fault, and thrown.
  [[noreturn]] void fail(int stat, const char* elem, int line);

  ASN1MessageBufferIF& mMsgBuf;
  uint64_t mItemCount;  // items of a list completed since init
  void* mBase;          // what the leaves' offsets count from; set by beginValue
  ASN1CTXT* mCtxt;      // mMsgBuf's context

 private:
  [[noreturn]] void failValue(int stat, const char* elem, int line);
  void noteElement(const char* name);
  void takeOver(ASN1XERSAXDecodeHandler& nested, const char* nestedElement);
  void passUp(int stat, int line);
  void captureFailed();
  void* placeOf(int32_t idx) {
    const Component& comp = mTable[idx];
    if ((comp.flags & FLAG_INDIRECT) != 0) return leafTarget(idx);
    return static_cast<char*>(mBase) + comp.offset;
  }
  void restart(int32_t level, ASN1XERSAXValueHandler* parent);
  void clearProgress(ASN1XERSAXValueHandler* root, ASN1XERSAXValueHandler* parent);
  void nestedDone();
  int32_t find(const char* name) const;
  void appendText(const char* chars, uint32_t length);
  void ownStart(const char* uri, const char* localName, const char* qName,
                const char* const* attrs);
  void ownCharacters(const char* chars, uint32_t length);
  void startNested(const char* uri, const char* localName, const char* qName,
                   const char* const* attrs);
  void ownEnd(const char* uri, const char* localName, const char* qName);
  void startComponent(const char* uri, const char* localName, const char* qName,
                      const char* const* attrs);
  void startLeafContent(const char* qName);
  void startUnknown(const char* uri, const char* localName, const char* qName,
                    const char* const* attrs);
  void outsideComponent(const char* qName, int32_t depth);
  int keepUnknownEnum(const Component& comp, void* target, const char* name, size_t length);
  void finishLeaf();
  void finishValue();
  int decodeLeaf(const Component& comp, void* target);
  int decodeText(const Component& comp, void* target);
  bool decodeInPlace(const char* chars, uint32_t length);
  void markSeen(int32_t idx) {
    mSeen[static_cast<uint32_t>(idx) >> 6] |= uint64_t(1) << (static_cast<uint32_t>(idx) & 63);
  }
  const char* holder(int32_t depth) const;
  // As fail, for what this class finds: recorded under its own unit.
  [[noreturn]] void failFound(int stat, const char* elem, int line);

  static constexpr int32_t kSkipping = -2;

  const char* mUnit;
  const char* mTypeName;
  const char* mElemName;
  uint32_t mElemLength;
  Shape mShape;
  const Component* mTable;
  uint32_t mCount;
  uint32_t mSeenWords;
  uint64_t* mSeen;           // bit per component decoded
  uint64_t* mMandatory;      // bit per FLAG_MANDATORY component
  uint64_t mBitsInline[2];   // both, for up to 64 components
  int32_t mCurrent;          // the open component, -1 between components, kSkipping in
                             // an unknown element skipped; a CHOICE's count while its
                             // unknown alternative is captured
  int32_t mNext;             // SEQUENCE: components before this one may not come again
  uint32_t mHint;            // where the search for the next component's name starts
  int32_t mLeafDepth;        // depth of a leaf's text: 1 for a leaf type, else 2
  uint32_t mNuls;            // <nul/> escapes in the open BMPString or UniversalString
  uint8_t mInner;            // 1: in an escape element, 2: in a value's element
  bool mBareLeaf;            // the open item is a value's element without an item element
  bool mBare;                // the value has no element of its own
  bool mExtensible;          // unknown elements skipped (SEQUENCE, SET) or kept (CHOICE)
  bool mInPlace;             // the open leaf's value is decoded already, from its text in place
  // The handler the reader calls (the root) hands each event straight to
  // the innermost open one, mActive; each nested handler knows its parent,
  // which takes over at its end and, on a failure, its error record.
  ASN1XERSAXValueHandler* mRoot;
  ASN1XERSAXValueHandler* mParent;
  ASN1XERSAXValueHandler* mActive;  // on the root: the innermost open nested handler, or null
  std::optional<ASN1CXerOpenType> mOpen;  // the capture of the open KIND_OPEN component
  ASN1MemBuf mText;          // the open leaf's characters
  char mErrorElement[64];
};

#endif  // ASN1XERSAXVALUEHANDLER_HPP
