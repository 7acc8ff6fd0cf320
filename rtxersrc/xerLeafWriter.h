#ifndef XERLEAFWRITER_H
#define XERLEAFWRITER_H

/* Private to the element writers: the leaf and joined writes that put a
   whole element out in one call, and the frame of a value's element. Never
   installed. */

#include <cstring>

#include "xerInternal.h"

/* Writes an element whose content is the len bytes of text (or, when
   emptyElement, <text/>) as one write: the indentation and start tag as
   xerEncStartElement writes them, the content, and the end tag, leaving
   WRITER_END_TAG; returns 1. Returns 0 and writes nothing when the name is
   null or empty or the element, indentation included, does not fit
   xer::kTagBuf: the caller then writes it in pieces. A failed write has
   written nothing; it is recorded as a failure of the start tag's line break
   (xerEncStartTagFailed) and returned for the caller to record again; the
   writer state is then unchanged. */
int xerEncJoinedElement(ASN1CTXT* pctxt, const char* elemName, const char* attributes,
                        const char* text, size_t len, bool emptyElement);

/* The records of a write that failed at its first byte, the line break of
   an indented line, when the line break, indentation and tag went out as
   one write; each records stat in its own unit and returns it.
   xerEncNewLineFailed records under xerEncNewLine; xerEncIndentFailed under
   xerEncNewLine and xerEncIndent; xerEncStartTagFailed under those two when
   indented, then under xerEncStartElement. */
int xerEncNewLineFailed(ASN1CTXT* pctxt, int stat);
int xerEncIndentFailed(ASN1CTXT* pctxt, int stat);
int xerEncStartTagFailed(ASN1CTXT* pctxt, int stat, bool indented);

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

/* A line break and 3 spaces per level at p, exactly: blocks of spaces, the
   last one overlapping the one before, so that the bytes can go straight
   into the message buffer. */
inline unsigned char* putIndent(unsigned char* p, unsigned level) {
  *p++ = '\n';
  const size_t n = 3 * static_cast<size_t>(level);
  if (n >= sizeof kSpaces) {
    for (size_t i = 0; i + sizeof kSpaces < n; i += sizeof kSpaces) std::memcpy(p + i, kSpaces, sizeof kSpaces);
    std::memcpy(p + n - sizeof kSpaces, kSpaces, sizeof kSpaces);
  } else if (n >= 8) {
    std::memcpy(p, kSpaces, 8);
    std::memcpy(p + n - 8, kSpaces, 8);
  } else if (n >= 4) {
    std::memcpy(p, kSpaces, 4);
    std::memcpy(p + n - 4, kSpaces, 4);
  } else if (n != 0) {
    p[0] = p[1] = p[2] = ' ';  // n is a multiple of 3
  }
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

/* Returns p, hiding from the optimiser the object it points into, which
   otherwise warns of the wider moves of putBytes that a short text never
   reaches. */
inline const char* opaque(const char* p) {
  __asm__("" : "+r"(p));
  return p;
}

/* An element name and its length; tags is "<name></name>" when the caller
   built it ahead (an ASN1XERName), else null. */
struct Name {
  const char* s;
  size_t len;
  const char* tags;
};

inline Name nameOf(const char* s) { return Name{s, std::strlen(s), nullptr}; }
inline Name nameOf(const ASN1XERName* n) { return Name{n->name, n->len, n->tags}; }

/* The name of a value encoder's record: the record's, or the default
   name's (a literal) for a null record. */
inline Name nameOr(const ASN1XERName* n, const Name& dflt) { return n != nullptr ? nameOf(n) : dflt; }
template <size_t N>
inline Name literalName(const char (&s)[N]) {
  return Name{s, N - 1, nullptr};
}

/* The start and end tags of a name as xerEncStartElement (without
   attributes) and xerEncEndElement write them, recorded under those units;
   nothing for a name of length 0. */
inline int encStartTag(ASN1CTXT* pctxt, const Name& n) {
  const ASN1XERName r{n.s, n.tags, n.len};
  return xerEncStartElementN(pctxt, &r);
}
inline int encEndTag(ASN1CTXT* pctxt, const Name& n) {
  const ASN1XERName r{n.s, n.tags, n.len};
  return xerEncEndElementN(pctxt, &r);
}

/* Where n more bytes go in the message buffer, or null when they do not fit
   the room left (see hasRoom). The caller stores no byte past those it then
   commits, and those end as what rtWriteBytes would have copied there. */
inline unsigned char* reserve(ASN1CTXT* pctxt, size_t n) {
  ASN1BUFFER& b = pctxt->msgBuffer;
  return n <= static_cast<size_t>(b.size - b.index) ? b.data + b.index : nullptr;
}

/* Makes the bytes stored from the reserved place up to end part of the message. */
inline void commit(ASN1CTXT* pctxt, const unsigned char* end) {
  pctxt->msgBuffer.index = static_cast<uint32_t>(end - pctxt->msgBuffer.data);
}

/* "<name>" at p. */
inline unsigned char* putStart(unsigned char* p, const Name& n) {
  if (n.tags != nullptr) return putBytes(p, n.tags, n.len + 2);
  *p++ = '<';
  p = putBytes(p, n.s, n.len);
  *p++ = '>';
  return p;
}

/* "</name>" at p. */
inline unsigned char* putEnd(unsigned char* p, const Name& n) {
  if (n.tags != nullptr) return putBytes(p, n.tags + n.len + 2, n.len + 3);
  *p++ = '<';
  *p++ = '/';
  p = putBytes(p, n.s, n.len);
  *p++ = '>';
  return p;
}

/* The same where the caller stores at least room bytes from p, the
   indentation first: a short indentation goes as one move of 16 spaces
   when room covers it, whatever lies past the indentation being stored
   again by the caller. */
inline unsigned char* putIndentIn(unsigned char* p, unsigned level, size_t room) {
  const size_t n = 3 * static_cast<size_t>(level);
  if (n <= sizeof kSpaces && room >= 1 + sizeof kSpaces) {
    *p = '\n';
    std::memcpy(p + 1, kSpaces, sizeof kSpaces);
    return p + 1 + n;
  }
  return putIndent(p, level);
}

/* The line break and indentation at p unless canonical, where the caller
   stores at least room bytes from p (see putIndentIn). */
inline unsigned char* putLineStart(const ASN1CTXT* pctxt, unsigned char* p, size_t room) {
  return (pctxt->optionFlags & FLAG_CANONICAL) == 0 ? putIndentIn(p, pctxt->indentLevel, room) : p;
}

/* Writes a whole element straight into the message buffer: the line break
   and indentation unless canonical, "<name>", the len bytes of text and
   "</name>", leaving WRITER_END_TAG; returns true. It goes only when the
   element fits the room left in the message buffer, where the start tag,
   content and end tag written one by one would all have been copied
   straight in, so nothing can fail and no stream sees a write. Otherwise it
   writes nothing and returns false, and the caller writes the element in
   pieces. */
inline bool putLeafElement(ASN1CTXT* pctxt, const Name& name, const char* text, size_t len) {
  const size_t total = indentSize(pctxt) + 2 * name.len + 5 + len;
  unsigned char* p = reserve(pctxt, total);
  if (p == nullptr) return false;
  p = putStart(putLineStart(pctxt, p, total), name);
  p = putBytes(p, text, len);
  commit(pctxt, putEnd(p, name));
  pctxt->writerState = WRITER_END_TAG;
  return true;
}

/* Writes an element of character data (the len bytes of text, escaped as
   xerPutCharStr escapes them) in one write through putLeafElement, when it
   is short enough to be escaped in a local buffer; returns false, having
   written nothing, when it is not or does not fit. */
inline bool putTextElement(ASN1CTXT* pctxt, const Name& name, const char* text, size_t len) {
  if (len > kTagBuf) return false;
  if (isPlainText(pctxt, text, len)) return putLeafElement(pctxt, name, text, len);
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
  return putLeafElement(pctxt, name, buf, static_cast<size_t>(p - buf));
}

/* Writes "<name/>" straight into the message buffer, on a line of its own
   when indent, leaving WRITER_END_TAG; returns true. Writes nothing and
   returns false when it does not fit the room left. */
inline bool putEmptyElement(ASN1CTXT* pctxt, const Name& name, bool indent) {
  const size_t total = (indent ? 1 + 3 * static_cast<size_t>(pctxt->indentLevel) : 0) + name.len + 3;
  unsigned char* p = reserve(pctxt, total);
  if (p == nullptr) return false;
  if (indent) p = putIndent(p, pctxt->indentLevel);
  *p++ = '<';
  p = putBytes(p, name.s, name.len);
  *p++ = '/';
  *p++ = '>';
  commit(pctxt, p);
  pctxt->writerState = WRITER_END_TAG;
  return true;
}

/* The element of a string with empty content in CANONICAL-XER, "<name/>",
   leaving WRITER_END_TAG; returns 1. Returns 0 and writes nothing when the
   layout is not canonical or the name is empty: the caller then writes the
   element as it does any other. A failed write is recorded under
   xerEncEmptyElement and returned for the caller to record again. */
inline int encCanonicalEmpty(ASN1CTXT* pctxt, const Name& name) {
  if ((pctxt->optionFlags & FLAG_CANONICAL) == 0 || name.len == 0) return 0;
  if (putEmptyElement(pctxt, name, false)) return 1;
  const int stat = xerEncEmptyElement(pctxt, name.s, nullptr);
  if (stat != 0) return stat;
  pctxt->writerState = WRITER_END_TAG;
  return 1;
}

/* The joined element of a value straight into the message buffer: the
   bytes xerEncJoinedElement writes, "<name attributes>text</name>" or, when
   emptyElement, "<name attributes><text/></name>", indented unless
   canonical, leaving WRITER_END_TAG; returns true. Writes nothing and
   returns false when it does not fit the room left. */
inline bool putJoinedElement(ASN1CTXT* pctxt, const Name& name, const char* attributes,
                             const char* text, size_t len, bool emptyElement) {
  const size_t attrLen = attributes != nullptr ? std::strlen(attributes) : 0;
  const size_t total = indentSize(pctxt) + 2 * name.len + 5 +
                       (attributes != nullptr ? 1 + attrLen : 0) + len + (emptyElement ? 3 : 0);
  unsigned char* p = reserve(pctxt, total);
  if (p == nullptr) return false;
  p = putLineStart(pctxt, p, total);
  if (attributes == nullptr) {
    p = putStart(p, name);
  } else {
    *p++ = '<';
    p = putBytes(p, name.s, name.len);
    *p++ = ' ';
    p = putBytes(p, attributes, attrLen);
    *p++ = '>';
  }
  if (emptyElement) *p++ = '<';
  p = putBytes(p, text, len);
  if (emptyElement) {
    *p++ = '/';
    *p++ = '>';
  }
  commit(pctxt, putEnd(p, name));
  pctxt->writerState = WRITER_END_TAG;
  return true;
}

/* A value's element: joined as above when it can be, else the start tag,
   WRITER_CONTENT, the content through writeContent() and the end tag.
   text and len are the content as the joined write gives it; a name of
   length 0 (s may then be null) writes the content alone. Failures are
   returned unrecorded. */
template <typename WriteContent>
int encValueElement(ASN1CTXT* pctxt, const Name& name, const char* attributes, const char* text,
                    size_t len, bool emptyElement, WriteContent writeContent) {
  if (name.len != 0 && putJoinedElement(pctxt, name, attributes, text, len, emptyElement))
    return 0;
  int stat = xerEncJoinedElement(pctxt, name.s, attributes, text, len, emptyElement);
  if (stat > 0) return 0;
  if (stat < 0) return stat;
  stat = xerEncStartElement(pctxt, name.s, attributes);
  if (stat != 0) return stat;
  pctxt->writerState = WRITER_CONTENT;
  stat = writeContent();
  if (stat != 0) return stat;
  return xerEncEndElement(pctxt, name.s);
}

/* The same for a name that may be null. */
template <typename WriteContent>
int encValueElement(ASN1CTXT* pctxt, const char* elemName, const char* attributes,
                    const char* text, size_t len, bool emptyElement, WriteContent writeContent) {
  const Name name = elemName != nullptr ? nameOf(elemName) : Name{nullptr, 0, nullptr};
  return encValueElement(pctxt, name, attributes, text, len, emptyElement, writeContent);
}

}  // namespace xer

#endif /* XERLEAFWRITER_H */
