#ifndef XERINTERNAL_H
#define XERINTERNAL_H

/* Private to the library: the failure macros and the internal routines that
   several units share. Never installed. */

#include "asn1xer.h"

/* Each unit defines XER_UNIT, its relative source path, before using these:
     #define XER_UNIT "..\\..\\rtxersrc\\xerEncInt"
   XER_FAIL records stat under the unit and the current line and returns it;
   XER_FAIL_UNIT does the same for a step carried out on behalf of another
   unit. */
#define XER_FAIL(pctxt, stat) rtErrSetData(&(pctxt)->errorInfo, (stat), XER_UNIT, __LINE__)
#define XER_FAIL_UNIT(pctxt, stat, unit) rtErrSetData(&(pctxt)->errorInfo, (stat), (unit), __LINE__)

#define XER_UNIT_OF(name) "..\\..\\rtxersrc\\" name

#ifdef __cplusplus
extern "C" {
#endif

/* Writes prefix and then name, each unchanged; a null prefix writes nothing
   at all. Returns the first failure of rtWriteBytes unrecorded. */
int xerCopyPrefixedText(ASN1CTXT* pctxt, const char* prefix, const char* name);

/* Writes length bytes through the escape table of character data, staged
   in 80-byte pieces. Records failures under xerPutCharStr. */
int xerPutCharStr(ASN1CTXT* pctxt, const char* text, int32_t length);

/* Writes one character as escaped UTF-8. Records failures under xerEncChar. */
int xerEncChar(ASN1CTXT* pctxt, uint32_t ch);

/* Writes ' name="value"' for each pair of a null-terminated array of name and
   value pointers (null: nothing), each value escaped for an attribute: &amp;
   &lt; &quot; and &#9; &#10; &#13;. Records failures under xerPutAttributes. */
int xerPutAttributes(ASN1CTXT* pctxt, const char* const* attrs);

/* The steps of open-type capture, shared by the capture handler and
   ASN1CXerOpenType; they return a status and record nothing of their own.
   The start tag "<name>", with xerPutAttributes between name and ">"; the
   character data escaped as non-canonical content whatever the flags; the
   empty-element check (1: the last tag was name's start tag and now ends in
   "/>"; 0: it was not; or a status); and the end tag "</name>", for an
   element that the check did not close. */
int xerCaptureStartTag(ASN1CTXT* pctxt, const char* name, const char* const* attrs);
int xerCaptureCharData(ASN1CTXT* pctxt, const char* chars, size_t length);
int xerCaptureEmptyElement(ASN1CTXT* pctxt, const char* name);
int xerCaptureEndTag(ASN1CTXT* pctxt, const char* name);
/* White space directly inside the open-type element, around its content:
   drops the text written since the last tag when it is white space only
   (a carriage return is there as "&#13;"), at the element's end (atEnd) or,
   before a child of the open-type element, only when no tag was written
   yet. A run holding any other character is left whole. */
void xerCaptureDropBlank(ASN1CTXT* pctxt, int atEnd);
/* Whether the characters are XML white space only (none counts). */
int xerCaptureIsBlank(const char* chars, size_t length);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <cstring>

/* Writes an element whose content is the len bytes of text (or, when
   emptyElement, <text/>) as one write: the indentation and start tag as
   xerEncStartElement writes them, the content, and the end tag, leaving
   WRITER_END_TAG; returns 1. Returns 0 and writes nothing when the name is
   null or empty or the element, indentation included, does not fit
   xer::kTagBuf: the caller then writes it in pieces. A failed write has
   written nothing; it is recorded as a failure of the start tag's line break
   (xerEncNewLine, xerEncIndent, xerEncStartElement; only the last when
   canonical) and returned for the caller to record again; the writer state
   is then unchanged. */
int xerEncJoinedElement(ASN1CTXT* pctxt, const char* elemName, const char* attributes,
                        const char* text, size_t len, bool emptyElement);

namespace xer {

/* Tags are assembled in a local buffer of this size and written in one call,
   together with the indentation of up to kJoinLevels levels before them;
   longer ones go out in pieces. */
constexpr size_t kTagBuf = 256;
constexpr unsigned kJoinLevels = 40;

constexpr char kSpaces[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                              ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
static_assert(1 + (3 * kJoinLevels + 15) / 16 * 16 < kTagBuf, "indentation blocks fit the buffer");

/* True when n more bytes fit the room left in the message buffer. Then
   rtWriteBytes copies them straight in: nothing fails, nothing grows and no
   stream sees a write, so one write of bytes that would have gone out in
   several pieces leaves the same bytes and state. */
inline bool hasRoom(const ASN1CTXT* pctxt, size_t n) {
  return n <= static_cast<size_t>(pctxt->msgBuffer.size - pctxt->msgBuffer.index);
}

/* The line break and indentation of the current level; none when canonical. */
inline size_t indentSize(const ASN1CTXT* pctxt) {
  return (pctxt->optionFlags & FLAG_CANONICAL) == 0 ? 1 + 3 * static_cast<size_t>(pctxt->indentLevel)
                                                    : 0;
}

/* A line break and 3 spaces per level at p, copied in whole blocks of spaces
   (up to 15 bytes beyond the end, which kTagBuf leaves room for). */
inline unsigned char* putIndent(unsigned char* p, unsigned level) {
  *p++ = '\n';
  const size_t n = 3 * static_cast<size_t>(level);
  for (size_t i = 0; i < n; i += sizeof kSpaces) std::memcpy(p + i, kSpaces, sizeof kSpaces);
  return p + n;
}

/* Copies text up to its NUL; null when it does not end before limit. Names
   are short, so a byte loop that measures as it copies beats strlen and
   memcpy. */
inline unsigned char* putText(unsigned char* p, const unsigned char* limit, const char* text) {
  for (; *text != '\0'; ++text) {
    if (p == limit) return nullptr;
    *p++ = static_cast<unsigned char>(*text);
  }
  return p;
}

/* Copies n bytes to p and returns p + n. Up to 32 bytes go as two
   overlapping moves of equal width, without a call or a loop; they read and
   write exactly the n bytes. */
inline unsigned char* putBytes(unsigned char* p, const void* src, size_t n) {
  const unsigned char* s = static_cast<const unsigned char*>(src);
  if (n >= 8) {
    if (n <= 16) {
      uint64_t a, b;
      std::memcpy(&a, s, 8);
      std::memcpy(&b, s + n - 8, 8);
      std::memcpy(p, &a, 8);
      std::memcpy(p + n - 8, &b, 8);
    } else if (n <= 32) {
      unsigned char a[16], b[16];
      std::memcpy(a, s, 16);
      std::memcpy(b, s + n - 16, 16);
      std::memcpy(p, a, 16);
      std::memcpy(p + n - 16, b, 16);
    } else {
      std::memcpy(p, s, n);
    }
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(p, &a, 4);
    std::memcpy(p + n - 4, &b, 4);
  } else if (n != 0) {
    p[0] = s[0];
    p[n / 2] = s[n / 2];
    p[n - 1] = s[n - 1];
  }
  return p + n;
}

/* The bytes below 64 that character data cannot carry as they are, one bit
   each: the controls other than tab and line feed (and carriage return,
   which stays raw in CANONICAL-XER), "&", "<" and ">". Bytes from 64 up are
   always plain. xerPutCharStr's escape table agrees (checked there). */
constexpr uint64_t kEscapedBelow64 =
    (0xFFFFFFFFull & ~((1ull << '\t') | (1ull << '\n'))) | (1ull << '&') | (1ull << '<') |
    (1ull << '>');
constexpr uint64_t kEscapedBelow64Canonical = kEscapedBelow64 & ~(1ull << '\r');

/* What one byte of character data is written as: len 0 for the byte itself,
   else the first len bytes of text. */
struct EscapePiece {
  unsigned char len;
  char text[7];
};

/* The longest piece: a control's escape element such as "<dc1/>". */
constexpr size_t kMaxEscape = 6;

/* xerPutCharStr's table, by byte, for the layout pctxt writes. */
const EscapePiece* escapeTable(const ASN1CTXT* pctxt);

/* Whether a word of text may hold a byte that needs an escape: one below
   0x20, "&", or "<" or ">" (0x3C and 0x3E, alike but for bit 1), each found
   by the borrow of a subtraction in every byte at once. Tab, line feed and
   (in CANONICAL-XER) carriage return give a false alarm, which the caller
   settles byte by byte. */
template <typename W>
inline bool mayNeedEscape(W x) {
  constexpr W ones = static_cast<W>(~W{0}) / 0xFF;
  constexpr W highs = ones * 0x80;
  const W amp = x ^ (ones * 0x26);
  const W angle = (x | (ones * 0x02)) ^ (ones * 0x3E);
  return (((x - ones * 0x20) & ~x) | ((amp - ones) & ~amp) | ((angle - ones) & ~angle)) & highs;
}

/* True when none of the len bytes of text needs an escape (and, when
   asciiOnly, none is 0x80 or more): a word at a time (the last word
   overlapping the one before), then byte by byte when a word may. */
inline bool isPlainText(const ASN1CTXT* pctxt, const char* text, size_t len, bool asciiOnly = false) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  const uint64_t high = asciiOnly ? 0x8080808080808080ull : 0;
  if (len >= 8) {
    bool maybe = false;
    uint64_t w;
    for (size_t i = 0; i + 8 < len && !maybe; i += 8) {
      std::memcpy(&w, s + i, 8);
      maybe = mayNeedEscape(w) || (w & high) != 0;
    }
    std::memcpy(&w, s + len - 8, 8);
    if (!maybe && !mayNeedEscape(w) && (w & high) == 0) return true;
  } else if (len >= 4) {
    uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + len - 4, 4);
    if (!mayNeedEscape(a) && !mayNeedEscape(b) && ((a | b) & static_cast<uint32_t>(high)) == 0)
      return true;
  }
  const uint64_t escaped =
      (pctxt->optionFlags & FLAG_CANONICAL) != 0 ? kEscapedBelow64Canonical : kEscapedBelow64;
  for (size_t i = 0; i < len; ++i) {
    const unsigned c = s[i];
    if ((c < 64 && ((escaped >> c) & 1) != 0) || (asciiOnly && c >= 0x80)) return false;
  }
  return true;
}

/* Returns n, hiding its bounds from the optimiser: g++ copies a run that it
   can bound as short with "rep movs", far slower for the tens of bytes of an
   element than the library's memcpy. */
inline size_t opaqueSize(size_t n) {
  __asm__("" : "+r"(n));
  return n;
}

/* Writes a whole element in one write: the line break and indentation
   unless canonical, "<name>", the len bytes of text and "</name>", leaving
   WRITER_END_TAG; returns true. It goes only when the element fits kTagBuf
   and the room left in the message buffer (see hasRoom), where the start
   tag, content and end tag written one by one would all have been copied
   straight in, so nothing can fail. Otherwise it writes nothing and returns
   false, and the caller writes the element in pieces. */
inline bool putLeafElement(ASN1CTXT* pctxt, const char* name, size_t nameLen, const char* text,
                           size_t len) {
  const size_t total = indentSize(pctxt) + 2 * nameLen + 5 + len;
  // putIndent may write up to 15 bytes beyond the indentation.
  if (nameLen > kTagBuf || len > kTagBuf || total + 15 > kTagBuf || !hasRoom(pctxt, total))
    return false;
  unsigned char buf[kTagBuf];
  unsigned char* p =
      (pctxt->optionFlags & FLAG_CANONICAL) == 0 ? putIndent(buf, pctxt->indentLevel) : buf;
  *p++ = '<';
  p = putBytes(p, name, nameLen);
  *p++ = '>';
  p = putBytes(p, text, len);
  *p++ = '<';
  *p++ = '/';
  p = putBytes(p, name, nameLen);
  *p++ = '>';
  rtWriteBytes(pctxt, buf, opaqueSize(total));  // cannot fail: the room was checked
  pctxt->writerState = WRITER_END_TAG;
  return true;
}

/* Writes an element of character data (the len bytes of text, escaped as
   xerPutCharStr escapes them) in one write through putLeafElement, when it
   is short enough to be escaped in a local buffer; returns false, having
   written nothing, when it is not or does not fit. */
inline bool putTextElement(ASN1CTXT* pctxt, const char* name, const char* text, size_t len) {
  if (len > kTagBuf) return false;
  if (isPlainText(pctxt, text, len)) return putLeafElement(pctxt, name, std::strlen(name), text, len);
  if (len > kTagBuf / kMaxEscape) return false;
  const EscapePiece* tab = escapeTable(pctxt);
  char buf[kTagBuf + sizeof(EscapePiece::text)];  // slack for a whole-piece copy
  char* p = buf;
  for (size_t i = 0; i < len; ++i) {
    const EscapePiece& e = tab[static_cast<unsigned char>(text[i])];
    if (e.len == 0) {
      *p++ = text[i];
    } else {
      std::memcpy(p, e.text, sizeof e.text);
      p += e.len;
    }
  }
  return putLeafElement(pctxt, name, std::strlen(name), buf, static_cast<size_t>(p - buf));
}

/* The X.680 names of the control characters 0 to 31, by value, as escape
   elements of character strings use them. */
constexpr const char* kControlNames[32] = {
    "nul", "soh", "stx", "etx", "eot", "enq", "ack", "bel", "bs",  "ht",  "lf",
    "vt",  "ff",  "cr",  "so",  "si",  "dle", "dc1", "dc2", "dc3", "dc4", "nak",
    "syn", "etb", "can", "em",  "sub", "esc", "is4", "is3", "is2", "is1"};

/* The longest UTF-8 form of a character XML can carry. */
constexpr size_t kMaxUtf8 = 4;

/* Whether XML can carry the character ch as character data, escaped or not:
   a Unicode scalar value other than U+FFFE and U+FFFF. The controls below
   0x20 count, since they have escape elements. */
inline bool isXmlChar(uint32_t ch) {
  return ch < 0xD800 || (ch >= 0xE000 && ch < 0xFFFE) || (ch >= 0x10000 && ch <= 0x10FFFF);
}

/* Whether every one of the count characters is one that isXmlChar allows. */
template <typename Ch>
inline bool allXmlChars(const Ch* data, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (!isXmlChar(data[i])) return false;
  return true;
}

/* The end of the run of bytes below 0x80 that starts at p, stopping at
   end: four words at a time, then one, while no byte has its high bit set,
   and byte by byte from the word that has. */
inline const unsigned char* skipAscii(const unsigned char* p, const unsigned char* end) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  for (; end - p >= 32; p += 32) {
    uint64_t w[4];
    std::memcpy(w, p, 32);
    if (((w[0] | w[1] | w[2] | w[3]) & kHigh) != 0) break;
  }
  for (; end - p >= 8; p += 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if ((w & kHigh) != 0) break;
  }
  while (p != end && *p < 0x80) ++p;
  return p;
}

/* The length of the strict UTF-8 sequence (RFC 3629) at p, whose first
   byte is 0x80 or more, within end; 0 when it is ill-formed or cut. The
   second byte's range excludes overlong forms (E0, F0), surrogates (ED) and
   values above U+10FFFF (F4), as rtUTF8DecodeChar does. */
inline size_t utf8SequenceAt(const unsigned char* p, const unsigned char* end) {
  const unsigned lead = p[0];
  const size_t avail = static_cast<size_t>(end - p);
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return avail >= 2 && (p[1] & 0xC0) == 0x80 ? 2 : 0;
  unsigned lo = 0x80, hi = 0xBF;
  size_t n;
  if (lead < 0xF0) {
    n = 3;
    if (lead == 0xE0) lo = 0xA0;
    else if (lead == 0xED) hi = 0x9F;
  } else if (lead < 0xF5) {
    n = 4;
    if (lead == 0xF0) lo = 0x90;
    else if (lead == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (avail < n || p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  return n;
}

/* Whether the bytes [p, end) are strict UTF-8; with xmlOnly, also free of
   U+FFFE and U+FFFF (EF BF BE, EF BF BF), which XML cannot carry. ASCII
   runs are passed over by skipAscii; only the sequences from a byte with its
   high bit set are looked at. A NUL is an ordinary byte here. */
inline bool isUtf8Text(const unsigned char* p, const unsigned char* end, bool xmlOnly) {
  for (;;) {
    p = skipAscii(p, end);
    if (p == end) return true;
    const size_t n = utf8SequenceAt(p, end);
    if (n == 0 || (xmlOnly && n == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] >= 0xBE)) return false;
    p += n;
  }
}

/* The bytes that xerEncChar writes for ch before escaping, at p; returns
   the end: the UTF-8 form, 1 to 4 bytes, of a character that isXmlChar
   allows. Any other value, which no caller writes out, also takes at most
   4 bytes. */
inline unsigned char* putUtf8(unsigned char* p, uint32_t ch) {
  if (ch < 0x80) {
    *p = static_cast<unsigned char>(ch);
    return p + 1;
  }
  if (ch < 0x800) {
    p[0] = static_cast<unsigned char>(0xC0 | (ch >> 6));
    p[1] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
    return p + 2;
  }
  if (ch < 0x10000) {
    p[0] = static_cast<unsigned char>(0xE0 | (ch >> 12));
    p[1] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
    p[2] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
    return p + 3;
  }
  p[0] = static_cast<unsigned char>(0xF0 | (ch >> 18));
  p[1] = static_cast<unsigned char>(0x80 | ((ch >> 12) & 0x3F));
  p[2] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
  p[3] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
  return p + 4;
}

/* The element of a string with empty content in CANONICAL-XER, "<name/>",
   leaving WRITER_END_TAG; returns 1. Returns 0 and writes nothing when the
   layout is not canonical or the name is empty: the caller then writes the
   element as it does any other. A failed write is recorded under
   xerEncEmptyElement and returned for the caller to record again. */
inline int encCanonicalEmpty(ASN1CTXT* pctxt, const char* elemName) {
  if ((pctxt->optionFlags & FLAG_CANONICAL) == 0 || elemName[0] == '\0') return 0;
  const int stat = xerEncEmptyElement(pctxt, elemName, nullptr);
  if (stat != 0) return stat;
  pctxt->writerState = WRITER_END_TAG;
  return 1;
}

/* The element of a BMPString or UniversalString: each character as escaped
   UTF-8 through xerEncChar; failures recorded under unit. A character XML
   cannot carry (isXmlChar) is ERR_BAD_CHAR_VALUE before anything is
   written. A short string is made in a local buffer and written as one
   element (putTextElement); an empty one is "<name/>" in CANONICAL-XER. */
template <typename Ch>
int encCharArray(ASN1CTXT* pctxt, uint32_t count, const Ch* data, const char* elemName,
                 const char* unit) {
  if (count != 0 && data == nullptr) return XER_FAIL_UNIT(pctxt, ERR_BAD_PARAM, unit);
  /* A short string is checked as it is converted; any other before. */
  const bool joinable = elemName[0] != '\0' && count != 0 && count <= kTagBuf / kMaxUtf8;
  if (!joinable && !allXmlChars(data, count)) return XER_FAIL_UNIT(pctxt, ERR_BAD_CHAR_VALUE, unit);
  int stat;
  if (count == 0 && (stat = encCanonicalEmpty(pctxt, elemName)) != 0)
    return stat > 0 ? 0 : XER_FAIL_UNIT(pctxt, stat, unit);
  if (joinable) {
    unsigned char text[kTagBuf];
    unsigned char* p = text;
    bool xml = true;
    for (uint32_t i = 0; i < count; ++i) {
      xml &= isXmlChar(data[i]);
      p = putUtf8(p, data[i]);  // at most 4 bytes, whatever the value
    }
    if (!xml) return XER_FAIL_UNIT(pctxt, ERR_BAD_CHAR_VALUE, unit);
    if (putTextElement(pctxt, elemName, reinterpret_cast<const char*>(text),
                       static_cast<size_t>(p - text)))
      return 0;
  }
  stat = xerEncStartElement(pctxt, elemName, nullptr);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  pctxt->writerState = WRITER_CONTENT;
  for (uint32_t i = 0; i < count; ++i) {
    stat = xerEncChar(pctxt, data[i]);
    if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  }
  stat = xerEncEndElement(pctxt, elemName);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  return 0;
}

/* The text of a character-string decoder: from msgBuffer.data + index up to
   its first NUL, and never past msgBuffer.size bytes from data, so that no
   NUL is needed after it. */
struct CharText {
  const unsigned char* begin;
  const unsigned char* end;
  size_t size() const { return static_cast<size_t>(end - begin); }
};

inline CharText charText(const ASN1CTXT* pctxt) {
  static const unsigned char kNone[1] = {0};
  const ASN1BUFFER& b = pctxt->msgBuffer;
  if (b.data == nullptr || b.index >= b.size) return {kNone, kNone};
  const unsigned char* p = b.data + b.index;
  const size_t limit = b.size - b.index;
  const void* nul = std::memchr(p, 0, limit);
  return {p, nul != nullptr ? static_cast<const unsigned char*>(nul) : p + limit};
}

/* A heap copy of the text's bytes with a NUL after them, once they are
   strict UTF-8; failures recorded under unit, *ppvalue unchanged. */
inline int decUtf8Copy(ASN1CTXT* pctxt, const char** ppvalue, const char* unit) {
  if (ppvalue == nullptr) return XER_FAIL_UNIT(pctxt, ERR_BAD_PARAM, unit);
  const CharText t = charText(pctxt);
  if (!isUtf8Text(t.begin, t.end, false)) return XER_FAIL_UNIT(pctxt, ERR_BAD_UTF8, unit);
  char* out = static_cast<char*>(rtMemHeapAlloc(&pctxt->memHeap, t.size() + 1));
  if (out == nullptr) return XER_FAIL_UNIT(pctxt, ERR_NO_MEMORY, unit);
  std::memcpy(out, t.begin, t.size());
  out[t.size()] = '\0';
  *ppvalue = out;
  return 0;
}

/* Decodes the message text into characters of type Ch taken from the heap;
   failures recorded under unit. A null allocation for an empty text fails
   only when nullEmptyFails. The count and data are set once the memory is
   there; a decoding failure keeps what was stored. */
template <typename Ch>
int decCharArray(ASN1CTXT* pctxt, uint32_t* pcount, Ch** pdata, bool nullEmptyFails,
                 const char* unit) {
  const CharText t = charText(pctxt);
  /* Counted first: the text is checked whole before the heap is asked. */
  size_t n = 0;
  for (const unsigned char* p = t.begin; p != t.end; ++n) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    size_t used = static_cast<size_t>(t.end - p);
    if (rtUTF8DecodeChar(nullptr, p, &used) < 0) return XER_FAIL_UNIT(pctxt, ERR_BAD_UTF8, unit);
    p += used;
  }
  auto* data = static_cast<Ch*>(rtMemHeapAlloc(&pctxt->memHeap, n * sizeof(Ch)));
  if (data == nullptr && (n != 0 || nullEmptyFails)) return XER_FAIL_UNIT(pctxt, ERR_NO_MEMORY, unit);
  *pcount = static_cast<uint32_t>(n);
  *pdata = data;
  const unsigned char* p = t.begin;
  for (size_t i = 0; i < n; ++i) {
    size_t used = static_cast<size_t>(t.end - p);
    const int32_t ch = rtUTF8DecodeChar(nullptr, p, &used);
    // A 16-bit array holds the Basic Multilingual Plane only; cutting a wider
    // character to its low bits would make it another character.
    if (sizeof(Ch) < 4 && ch > 0xFFFF) return XER_FAIL_UNIT(pctxt, ERR_BAD_VALUE, unit);
    data[i] = static_cast<Ch>(ch);
    p += used;
  }
  return 0;
}

/* A value's element: joined as above when it can be, else the start tag,
   WRITER_CONTENT, the content through writeContent() and the end tag.
   text and len are the content as the joined write gives it. Failures are
   recorded under unit. */
template <typename WriteContent>
int encValueElement(ASN1CTXT* pctxt, const char* elemName, const char* attributes,
                    const char* text, size_t len, bool emptyElement, WriteContent writeContent,
                    const char* unit) {
  int stat = xerEncJoinedElement(pctxt, elemName, attributes, text, len, emptyElement);
  if (stat > 0) return 0;
  if (stat < 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  stat = xerEncStartElement(pctxt, elemName, attributes);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  pctxt->writerState = WRITER_CONTENT;
  stat = writeContent();
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  stat = xerEncEndElement(pctxt, elemName);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  return 0;
}

/* A GeneralizedTime or UTCTime string, read by parse, as a dateTime element
   through xerEncAscCharStr; failures recorded under unit. */
inline int encTimeElement(ASN1CTXT* pctxt, const char* value, const char* elemName,
                          int (*parse)(ASN1CTXT*, const char*, ASN1DateTime*), const char* unit) {
  ASN1DateTime dt;
  int stat = parse(pctxt, value, &dt);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  char buf[46];  // 45 characters and the NUL: the longest dateTime of a GeneralizedTime
  char* text = buf;
  stat = rtMakeXmlDateTime(pctxt, &dt, &text, sizeof buf);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  stat = xerEncAscCharStr(pctxt, text, elemName);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  return 0;
}

/* The dateTime text of the message read and made again by make into a
   string from the heap, which *ppvalue then receives; failures recorded
   under unit, *ppvalue unchanged. */
inline int decTimeText(ASN1CTXT* pctxt, const char** ppvalue,
                       int (*make)(ASN1CTXT*, const ASN1DateTime*, char**, size_t),
                       const char* unit) {
  if (ppvalue == nullptr) return XER_FAIL_UNIT(pctxt, ERR_BAD_PARAM, unit);
  /* The parser wants a NUL-terminated text: at most msgBuffer.size bytes, up
     to a NUL, are copied, on the stack when short (every valid text is). */
  const ASN1BUFFER& b = pctxt->msgBuffer;
  const char* text = b.data != nullptr ? reinterpret_cast<const char*>(b.data + b.index) : nullptr;
  const size_t limit = b.data != nullptr && b.index < b.size ? b.size - b.index : 0;
  const void* nul = limit != 0 ? std::memchr(text, 0, limit) : nullptr;
  const size_t len = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : limit;
  char local[128];
  char* copy = len < sizeof local ? local : static_cast<char*>(rtMemHeapAlloc(&pctxt->memHeap, len + 1));
  if (copy == nullptr) return XER_FAIL_UNIT(pctxt, ERR_NO_MEMORY, unit);
  if (len != 0) std::memcpy(copy, text, len);
  copy[len] = '\0';
  ASN1DateTime dt;
  int stat = rtParseXmlDateTime(pctxt, text != nullptr ? copy : nullptr, &dt);
  if (copy != local) rtMemHeapFreePtr(&pctxt->memHeap, copy);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  char* value = nullptr;
  stat = make(pctxt, &dt, &value, 0);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  *ppvalue = value;
  return 0;
}

}  // namespace xer
#endif /* __cplusplus */

#endif /* XERINTERNAL_H */
