// SAX decode handler of AllTypesModule, as a generator emits it.
//
// Levels, counted from the level given to init: +1 is the AllTypes element,
// +2 a field's element, +3 what a field holds (an escape element of a
// string, the empty element that names a BOOLEAN, ENUMERATED or special REAL
// value, an INTEGER of the list, the open type's value).

#include "AllTypesDec.hpp"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <optional>

namespace {

// Unit under which the handler records the values it checks itself.
const char* const kUnit = "AllTypesDec";

enum Field {
  F_int32, F_int64, F_bigInt, F_flag, F_null, F_colour, F_real, F_octets, F_bits, F_oid,
  F_relOid, F_utf8, F_bmp, F_univ, F_genTime, F_utcTime, F_open, F_optInt, F_list,
  F_count
};

// The element names of the fields, in SEQUENCE order.
const char* const kFieldNames[F_count] = {
    "int32", "int64", "bigInt", "flag",  "null",    "colour",  "real", "octets", "bits", "oid",
    "relOid", "utf8", "bmp",    "univ",  "genTime", "utcTime", "open", "optInt", "list"};

constexpr uint32_t bit(int f) { return 1u << f; }
constexpr uint32_t kOptional = bit(F_utcTime) | bit(F_open) | bit(F_optInt);
constexpr uint32_t kMandatory = (bit(F_count) - 1) & ~kOptional;

const char* const kColourNames[] = {"red", "green", "blue"};

bool isField(const char* name, int f) {
  return name[0] == kFieldNames[f][0] && strcmp(name, kFieldNames[f]) == 0;
}

// The field that name names, or -1. The search starts at from, the field
// that comes next in order, and wraps round: the names differ, so where it
// starts changes only how soon it ends.
int fieldIndex(const char* name, int from) {
  for (int f = from; f < F_count; ++f)
    if (isField(name, f)) return f;
  for (int f = 0; f < from && f < F_count; ++f)
    if (isField(name, f)) return f;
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

// Room for one more element in an array taken from the heap, doubling its
// capacity; false when memory runs out or the count would overflow (the
// array is then unchanged).
template <class T>
bool growArray(ASN1CTXT* pctxt, T*& elem, uint32_t n, uint32_t& cap) {
  if (n < cap) return true;
  if (cap > UINT32_MAX / 2) return false;
  const uint32_t newCap = cap == 0 ? 16 : cap * 2;
  if (newCap > SIZE_MAX / sizeof(T)) return false;
  void* p = rtMemHeapRealloc(&pctxt->memHeap, elem, newCap * sizeof(T));
  if (p == nullptr) return false;
  elem = static_cast<T*>(p);
  cap = newCap;
  return true;
}

// A BMPString or UniversalString whose text holds NULs, each put there for a
// <nul/> escape. The decoders read up to the first NUL, so each run between
// NULs is decoded on its own and the runs are joined with U+0000 between
// them.
template <typename Str, typename Ch>
int decodeWithNuls(ASN1CTXT* c, Str* out, int (*dec)(ASN1CTXT*, Str*)) {
  const uint32_t start = c->msgBuffer.index;
  const uint32_t end = c->msgBuffer.size;
  const unsigned char* text = c->msgBuffer.data;
  size_t total = 0;
  for (uint32_t at = start; at <= end;) {
    const int32_t n = rtUTF8Len(text + at);
    if (n < 0) return rtErrSetData(&c->errorInfo, n, kUnit, __LINE__);
    total += static_cast<size_t>(n) + (at != start);
    at += static_cast<uint32_t>(strlen(reinterpret_cast<const char*>(text + at))) + 1;
  }
  Ch* all = static_cast<Ch*>(rtMemHeapAlloc(&c->memHeap, total * sizeof(Ch)));
  if (all == nullptr) return rtErrSetData(&c->errorInfo, ERR_NO_MEMORY, kUnit, __LINE__);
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

}  // namespace

struct AllTypesSAXHandler::Impl {
  ASN1MemBuf text;                       // the open leaf's characters
  std::optional<ASN1CXerOpenType> open;  // the capture, while <open> is open
  int32_t current = -1;                  // the open field, -1 between fields
  int32_t next = 0;                      // fields before this one may not come again
  uint32_t seen = 0;                     // bit per field decoded
  uint32_t listCap = 0;                  // elements allocated in list.elem
  uint32_t nuls = 0;                     // <nul/> escapes in the open bmp or univ field
};

AllTypesSAXHandler::AllTypesSAXHandler(ASN1MessageBufferIF& msgBuf, AllTypes* value)
    : mImpl(new Impl), mMsgBuf(msgBuf), mValue(value), mElemName("AllTypes") {
  mErrorElement[0] = '\0';
  rtMemBufInit(msgBuf.getCtxtPtr(), &mImpl->text, 128);
  setTypeName("AllTypes");
}

AllTypesSAXHandler::~AllTypesSAXHandler() {
  rtMemBufFree(&mImpl->text);
  delete mImpl;
}

void AllTypesSAXHandler::setElemName(const char* name) {
  mElemName = name != nullptr ? name : "AllTypes";
}

// A failure the handler finds itself: recorded on the context (so that its
// trace tells it) and in the handler, with the element at fault kept.
void AllTypesSAXHandler::fail(int stat, const char* elem, int line) {
  noteElement(mErrorElement, elem);
  rtErrSetData(&mMsgBuf.getCtxtPtr()->errorInfo, stat, kUnit, line);
  throwSAXException(stat, __FILE__, line);
  abort();  // not reached; gcc does not take [[noreturn]] from a virtual call
}

// A field's decoder failed; it has recorded the status on the context.
void AllTypesSAXHandler::failValue(int stat, const char* elem, int line) {
  noteElement(mErrorElement, elem);
  throwSAXException(stat, __FILE__, line);
  abort();  // not reached; gcc does not take [[noreturn]] from a virtual call
}

void AllTypesSAXHandler::init(int32_t lvl) {
  ASN1XERSAXDecodeHandler::init(lvl);
  resetErrorInfo();
  mErrorElement[0] = '\0';
  mImpl->open.reset();
  mImpl->current = -1;
  mImpl->next = 0;
  mImpl->seen = 0;
}

void AllTypesSAXHandler::startElement(const char* uri, const char* localName, const char* qName,
                                      const char* const* attrs) {
  Impl& s = *mImpl;
  const int32_t depth = ++level - startLevel;
  if (depth == 1) {
    if (state != XER_STATE_INITIAL) fail(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
    if (strcmp(qName, mElemName) != 0) fail(ERR_NAME_NOT_FOUND, qName, __LINE__);
    if (mValue == nullptr) fail(ERR_BAD_PARAM, qName, __LINE__);
    state = XER_STATE_STARTED;
    s.open.reset();  // left by a document that broke off inside <open>
    s.current = -1;
    s.next = 0;
    s.seen = 0;
    mValue->m.utcTimePresent = 0;
    mValue->m.openPresent = 0;
    mValue->m.optIntPresent = 0;
    return;
  }
  if (depth == 2) {
    const int f = fieldIndex(qName, s.next);
    if (f < 0) fail(ERR_NAME_NOT_FOUND, qName, __LINE__);
    if (f < s.next) fail(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
    s.current = f;
    s.next = f + 1;
    s.seen |= bit(f);
    s.nuls = 0;
    rtMemBufReset(&s.text);
    switch (f) {
      case F_utcTime: mValue->m.utcTimePresent = 1; break;
      case F_optInt: mValue->m.optIntPresent = 1; break;
      case F_open:
        mValue->m.openPresent = 1;
        mValue->open.octetCount = 0;
        mValue->open.data = nullptr;
        s.open.emplace(mMsgBuf, mValue->open);
        s.open->init(0);
        break;
      case F_list:
        mValue->list.n = 0;
        mValue->list.elem = nullptr;
        s.listCap = 0;
        break;
      default: break;
    }
    return;
  }
  if (depth <= 0) fail(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);  // after the value
  // Inside a field.
  if (s.current == F_open) {
    s.open->startElement(uri, localName, qName, attrs);
    return;
  }
  if (depth > 3) fail(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
  int32_t stat;
  switch (s.current) {
    case F_list:
      if (strcmp(qName, "INTEGER") != 0) fail(ERR_NAME_NOT_FOUND, qName, __LINE__);
      rtMemBufReset(&s.text);
      break;
    case F_flag:
    case F_colour:
    case F_real:  // <true/>, <green/>, <PLUS-INFINITY/>: one element names the value
      stat = valueElementStart(s.text, qName);
      if (stat != 0) fail(stat, kFieldNames[s.current], __LINE__);
      break;
    case F_bmp:
    case F_univ:
      stat = appendEscapeChar(s.text, qName, true);
      if (stat < 0) fail(stat, stat == ERR_BAD_VALUE ? qName : nullptr, __LINE__);
      if (stat == 0) ++s.nuls;  // the decoders stop at a NUL: see decodeWithNuls
      break;
    case F_utf8:
    case F_genTime:
    case F_utcTime:  // C strings: <nul/> is refused like an unknown name
      stat = appendEscapeChar(s.text, qName, false);
      if (stat < 0) fail(stat, stat == ERR_BAD_VALUE ? qName : nullptr, __LINE__);
      break;
    default:  // fields whose content is text only
      fail(ERR_UNEXPECTED_ELEMENT, qName, __LINE__);
  }
}

namespace {

// The fields whose value is named by an empty element.
bool isValueElementField(int32_t f) { return f == F_flag || f == F_colour || f == F_real; }

}  // namespace

void AllTypesSAXHandler::characters(const char* chars, uint32_t length) {
  Impl& s = *mImpl;
  const int32_t depth = level - startLevel;
  if (depth <= 0) return;
  if (s.current == F_open && depth >= 2) {
    s.open->characters(chars, length);
    return;
  }
  const bool leafText = (depth == 2 && s.current >= 0 && s.current != F_list) ||
                        (depth == 3 && s.current == F_list);
  if (leafText) {
    append(chars, length);
  } else if (!ASN1XERSAXDecodeHandler::isBlankText(chars, length) ||
             (depth == 3 && length != 0 && isValueElementField(s.current))) {
    // Between fields, between the INTEGERs of the list, or inside the
    // element that names a value, which is empty, not even white space:
    // named by the element holding it.
    fail(ERR_UNEXPECTED_ELEMENT, s.current < 0 ? mElemName : kFieldNames[s.current], __LINE__);
  }
}

void AllTypesSAXHandler::endElement(const char* uri, const char* localName, const char* qName) {
  Impl& s = *mImpl;
  const int32_t depth = level - startLevel;
  if (depth <= 0) return;
  if (depth == 1) {
    if ((s.seen & kMandatory) != kMandatory) {
      int f = 0;
      while ((kMandatory & ~s.seen & bit(f)) == 0) ++f;
      fail(ERR_MISSING_ELEMENT, kFieldNames[f], __LINE__);
    }
  } else if (depth == 2) {
    // The open-type element's own end completes the capture, text after
    // the last inner element included.
    if (s.current == F_open) s.open->endElement(uri, localName, qName);
    decodeField();
    s.current = -1;
  } else if (s.current == F_open) {
    s.open->endElement(uri, localName, qName);
  } else if (depth == 3 && s.current == F_list) {
    decodeListItem();
  }
  if (--level == startLevel) state = XER_STATE_COMPLETE;
}

void AllTypesSAXHandler::append(const char* chars, uint32_t length) {
  ASN1MemBuf& text = mImpl->text;
  // Straight into the buffer while it has room; rtMemBufAppend grows it.
  if (text.buffer != nullptr && length != 0 && text.bufsize - text.usedCount >= length) {
    memcpy(text.buffer + text.usedCount, chars, length);
    text.usedCount += length;
    return;
  }
  const int stat = rtMemBufAppend(&text, chars, length);
  if (stat != 0) fail(stat, nullptr, __LINE__);
}

void AllTypesSAXHandler::decodeField() {
  Impl& s = *mImpl;
  if (s.current == F_open) {  // the capture has filled mValue->open
    s.open.reset();
    return;
  }
  if (s.current == F_list) return;  // its INTEGERs are decoded one by one
  if (isValueElementField(s.current)) {
    // The name of the value's element alone, or for REAL a number.
    const int stat = valueElementEnd(s.text, s.current == F_real);
    if (stat != 0) fail(stat, kFieldNames[s.current], __LINE__);
  }
  ASN1CTXT* c = leafText();
  AllTypes& v = *mValue;
  const char* text = reinterpret_cast<const char*>(c->msgBuffer.data + c->msgBuffer.index);
  const size_t len = c->msgBuffer.size - c->msgBuffer.index;
  int stat = 0;
  switch (s.current) {
    case F_int32: stat = xerDecInt(c, &v.int32); break;
    case F_int64: stat = xerDecInt64(c, &v.int64); break;
    case F_bigInt: stat = xerDecBigInt(c, &v.bigInt, 10); break;
    case F_flag: stat = xerDecBool(c, &v.flag); break;
    case F_null:
      if (!ASN1XERSAXDecodeHandler::isBlankText(text, static_cast<uint32_t>(len)))
        stat = rtErrSetData(&c->errorInfo, ERR_BAD_VALUE, kUnit, __LINE__);
      break;
    case F_colour: {
      int found = -1;
      for (int k = 0; k <= Colour_blue; ++k)
        if (strlen(kColourNames[k]) == len && memcmp(kColourNames[k], text, len) == 0) found = k;
      if (found < 0) stat = rtErrSetData(&c->errorInfo, ERR_BAD_VALUE, kUnit, __LINE__);
      else v.colour = static_cast<Colour>(found);
      break;
    }
    case F_real: stat = xerDecReal(c, &v.real); break;
    case F_octets: stat = xerDecDynOctStr(c, &v.octets); break;
    case F_bits: stat = xerDecDynBitStr(c, &v.bits); break;
    case F_oid: stat = xerDecObjId(c, &v.oid); break;
    case F_relOid: stat = xerDecRelativeOID(c, &v.relOid); break;
    case F_utf8: stat = xerDecDynUTF8Str(c, &v.utf8); break;
    case F_bmp:
      stat = s.nuls == 0 ? xerDecBMPStr(c, &v.bmp)
                         : decodeWithNuls<Asn116BitCharString, uint16_t>(c, &v.bmp, xerDecBMPStr);
      break;
    case F_univ:
      stat = s.nuls == 0 ? xerDecUnivStr(c, &v.univ)
                         : decodeWithNuls<Asn132BitCharString, uint32_t>(c, &v.univ, xerDecUnivStr);
      break;
    case F_genTime: stat = xerDecDynAscCharStr(c, &v.genTime); break;
    case F_utcTime: stat = xerDecDynAscCharStr(c, &v.utcTime); break;
    case F_optInt: stat = xerDecInt(c, &v.optInt); break;
    default: break;
  }
  if (stat != 0) failValue(stat, kFieldNames[s.current], __LINE__);
}

// The collected text installed as the message of the context; memory
// running out there stops the parse like any other failure.
ASN1CTXT* AllTypesSAXHandler::leafText() {
  try {
    return finalizeMemBuf(&mMsgBuf, mImpl->text);
  } catch (const RTLError& e) {
    fail(e.getStatus(), nullptr, __LINE__);
  }
}

// The list grows in the context's heap, doubling; while nothing else is
// taken from the heap meanwhile, the heap grows it in place.
void AllTypesSAXHandler::decodeListItem() {
  Impl& s = *mImpl;
  AllTypes_list& list = mValue->list;
  ASN1CTXT* c = leafText();
  if (!growArray(c, list.elem, list.n, s.listCap))
    fail(ERR_NO_MEMORY, kFieldNames[F_list], __LINE__);
  const int stat = xerDecInt(c, &list.elem[list.n]);
  if (stat != 0) failValue(stat, "INTEGER", __LINE__);
  ++list.n;
}
