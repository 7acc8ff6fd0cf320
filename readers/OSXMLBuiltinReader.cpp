// The builtin reader: one pass over the bytes, no recursion, no allocation
// once its buffers have grown to the document's needs.
//
// The input lies in a window: the caller's memory, or the reader's buffer
// holding what is left of the last read plus the next. Positions are
// offsets from the start of the document, so that a refill, which moves
// what is kept to the front of the buffer, changes none of them. Each scan
// asks for more input where its bytes run out, keeping the bytes from the
// start of the token under way; a token over many reads is scanned on from
// where the last read ended. Text is no token: what a window holds of it
// is handed on before the next read.
//
// Lines and columns are not counted as the scan goes but over the bytes
// that a refill drops and, at a failure, up to its place.

#include "OSXMLBuiltinReader.hpp"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "xmlChars.hpp"
#include "xmlReaderCommon.hpp"
#include "xmlScan.hpp"

using xerrt_reader::isNameChar;
using xerrt_reader::isNameStartChar;
using xerrt_reader::isXmlChar;
using xerrt_reader::isXmlSpace;
using xerrt_reader::kChunkSize;
using xerrt_reader::ParseState;
using xerrt_reader::XmlSource;
using xerrt_reader::scan::decodeUtf8;
using xerrt_reader::scan::findStop;

namespace {

// Copied text handed on when it grows past this, so that memory stays
// flat over long text full of references or CRs.
constexpr size_t kTextFlush = 64 * 1024;
// A buffer grown past this for one long token is given up after the parse.
constexpr size_t kKeptBuffer = 4 * kChunkSize;
// Attributes on one tag beyond which duplicates are found by hashing.
constexpr size_t kLinearAttributes = 16;

const char* const kNul = "a NUL byte, which no XML document may hold";
const char* const kNulAtStart = "a NUL byte at the start: the document is not in UTF-8 or an encoding like it";

bool equalsNoCase(const unsigned char* p, size_t n, const char* want) {
  if (strlen(want) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char a = p[i], b = static_cast<unsigned char>(want[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

uint32_t hashName(const char* p) {
  uint32_t h = 2166136261u;
  for (; *p != '\0'; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  return h;
}

}  // namespace

struct OSXMLBuiltinReader::Impl {
  ParseState st;
  OSXMLReaderLimits lim;

  // The window: len bytes at buf, the first at document offset bufOff.
  XmlSource* src = nullptr;
  const unsigned char* buf = nullptr;
  uint64_t bufOff = 0;
  size_t len = 0;
  bool eof = false;
  std::vector<unsigned char> store;

  // The place counted to: that of the byte at posOff.
  uint64_t posOff = 0;
  xerrt_reader::scan::Place place;
  // The start of a long token whose bytes are let go as it is scanned, and
  // its place, kept for a refusal there.
  uint64_t heldOff = UINT64_MAX;
  xerrt_reader::scan::Place heldPlace;

  uint64_t pos = 0;       // the next byte to scan
  uint64_t docStart = 0;  // past the byte-order mark, if any
  bool rootDone = false;

  // The names of the open elements, each NUL-terminated, namesLen bytes
  // in all, and where each starts.
  std::vector<char> names;
  size_t namesLen = 0;
  std::vector<uint32_t> nameStarts;
  // The attributes of the start tag under way: names and values,
  // NUL-terminated, at the offsets in attrOffs (name, value, ...).
  std::string attrChars;
  std::vector<uint32_t> attrOffs;
  std::vector<const char*> attrPtrs;
  std::vector<uint32_t> attrTable;  // open hashing of attribute numbers + 1
  // Text that needed unescaping.
  std::string text;

  int run(XmlSource& source, const OSXMLReaderLimits& limits);
  void document();

  // --- the window ---------------------------------------------------------
  const unsigned char* at(uint64_t off) const { return buf + (off - bufOff); }
  uint64_t endOff() const { return bufOff + len; }
  bool more(uint64_t keep);
  // The byte at off, reading on (keeping from keep) as needed; -1 at the
  // end of the input or when reading failed.
  int peek(uint64_t off, uint64_t keep) {
    while (off >= endOff()) {
      if (!more(keep)) return -1;
    }
    return buf[off - bufOff];
  }
  // Whether n bytes from off are at hand, reading on as needed.
  bool have(uint64_t off, size_t n, uint64_t keep) {
    while (off + n > endOff()) {
      if (!more(keep)) return false;
    }
    return true;
  }

  // What a read keeps of a token from lt that is not needed whole (a
  // comment, a PI, a CDATA section, an attribute value, each passed on or
  // copied as it is scanned): the token from lt while it is short, else
  // only the bytes from pos, lt's place kept.
  uint64_t held(uint64_t lt) {
    if (pos - lt < kChunkSize) return lt;
    if (heldOff != lt) {
      advanceTo(lt);
      heldOff = lt;
      heldPlace = place;
    }
    return pos;
  }

  // --- places and failures ------------------------------------------------
  void advanceTo(uint64_t off);
  void placeOf(uint64_t off, int32_t* l, int32_t* c) {
    if (off == heldOff) {
      *l = heldPlace.line;
      *c = heldPlace.column;
      return;
    }
    if (off < posOff) off = posOff;
    if (off > endOff()) off = endOff();
    advanceTo(off);
    *l = place.line;
    *c = place.column;
  }
  // Fails at the byte at off: a NUL byte there is named as such.
  void fail(uint64_t off, const char* what, int status = ERR_XML_PARSE) {
    if (st.failed) return;
    if (off >= posOff && off < endOff() && *at(off) == 0) what = off < 4 ? kNulAtStart : kNul;
    int32_t l, c;
    placeOf(off, &l, &c);
    st.fail(status, what, l, c);
  }
  void failf(uint64_t off, const char* format, const char* kind, unsigned value) {
    char message[128];
    snprintf(message, sizeof message, format, kind, value);
    fail(off, message);
  }
  // Fails when the token of kind from start to end is over the limit.
  // It is refused at reportAt, its start unless given.
  bool tokenTooLong(uint64_t start, uint64_t end, const char* kind, uint64_t reportAt = UINT64_MAX) {
    if (lim.maxTokenBytes == 0 || end - start <= lim.maxTokenBytes) return false;
    failf(reportAt != UINT64_MAX ? reportAt : start, "%s longer than the limit of %u bytes", kind, lim.maxTokenBytes);
    return true;
  }
  void failEnd(const char* what) { fail(endOff(), what); }
  // A byte where none of its kind belongs: a control, ill-formed UTF-8 or
  // a character that is no Char.
  void failChar(uint64_t off) { fail(off, "a byte or character that is not allowed in XML"); }

  // --- the parts of the language ------------------------------------------
  // A non-ASCII character at pos, checked and passed: false on failure or
  // when the input ends in it (having read on as needed, keeping keep).
  bool multiByte(uint64_t keep);
  // White space from pos, reading on. Outside a token (keep kFollow) the
  // run is let go as it is passed; within one it is kept from keep, and
  // the token (of kind) refused once over the limit.
  static constexpr uint64_t kFollow = UINT64_MAX;
  bool skipSpace(uint64_t keep, bool* any = nullptr, const char* kind = nullptr);
  // Most names: ASCII, ended by an ASCII byte within the window, no longer
  // than the limit. Such a name at pos is passed, up to *end; false for
  // any other.
  bool asciiName(uint64_t* end) {
    const uint8_t* bits = xerrt_reader::kAsciiNames.bits;
    const unsigned char* p = at(pos);
    const unsigned char* e = at(endOff());
    if (p == e || (bits[*p] & xerrt_reader::kAsciiNameStart) == 0) return false;
    const unsigned char* q = p + 1;
    while (q != e && (bits[*q] & xerrt_reader::kAsciiName) != 0) ++q;
    if (q == e || *q >= 0x80 || (lim.maxTokenBytes != 0 && static_cast<uint64_t>(q - p) > lim.maxTokenBytes))
      return false;
    pos += static_cast<uint64_t>(q - p);
    *end = pos;
    return true;
  }
  // A Name at pos, up to *end, reading on and keeping from keep. The token
  // it belongs to starts at tokenStart; refused over the limit at reportAt.
  bool nameAt(uint64_t keep, uint64_t* end, const char* kind = "a name", uint64_t tokenStart = UINT64_MAX,
              uint64_t reportAt = UINT64_MAX);
  bool expect(const char* bytes, uint64_t keep, const char* what);
  bool reference(std::string& out, uint64_t* start, uint64_t keep);
  bool textRun();
  void deliver(const char* p, size_t n, bool beforeEnd);
  void startTag();
  bool attributeValue();
  bool duplicateAttribute(size_t count);
  void endTag();
  void markupDecl();
  void comment(uint64_t lt);
  void scanToClose(uint64_t lt, const char* close, const char* kind, const char* endsIn, const char* doubled);
  void cdata(uint64_t lt);
  void cdataText(uint64_t from, uint64_t to);
  void pi();
  void xmlDecl();
};

typedef OSXMLBuiltinReader::Impl Impl;

bool Impl::more(uint64_t keep) {
  if (eof || st.failed) return false;
  if (keep > pos) keep = pos;
  advanceTo(keep);
  const size_t drop = static_cast<size_t>(keep - bufOff);
  const size_t live = len - drop;
  if (drop != 0 && live != 0) memmove(store.data(), store.data() + drop, live);
  bufOff = keep;
  len = live;
  if (store.size() - len < kChunkSize) store.resize(store.size() * 2 > len + kChunkSize ? store.size() * 2 : len + kChunkSize);
  buf = store.data();
  long n;
  try {
    n = src->read(store.data() + len, store.size() - len);
  } catch (...) {
    int32_t l, c;
    placeOf(pos, &l, &c);
    st.failThrow(std::current_exception(), xerrt_reader::kStreamThrew, l, c);
    return false;
  }
  if (n < 0) {
    int32_t l, c;
    placeOf(pos, &l, &c);
    st.failRead(n, l, c);
    return false;
  }
  if (n == 0) {
    eof = true;
    return false;
  }
  len += static_cast<size_t>(n);
  return true;
}

void Impl::advanceTo(uint64_t off) {
  if (off <= posOff) return;
  xerrt_reader::scan::count(at(posOff), static_cast<size_t>(off - posOff), place);
  posOff = off;
}

bool Impl::multiByte(uint64_t keep) {
  uint32_t c = 0;
  for (;;) {
    const int k = decodeUtf8(at(pos), static_cast<size_t>(endOff() - pos), &c);
    if (k > 0) {
      if (!isXmlChar(c)) {
        failChar(pos);
        return false;
      }
      pos += static_cast<uint64_t>(k);
      return true;
    }
    if (k < 0) {
      failChar(pos);
      return false;
    }
    if (!more(keep)) {
      if (!st.failed) failChar(pos);
      return false;
    }
  }
}

bool Impl::skipSpace(uint64_t keep, bool* any, const char* kind) {
  bool seen = false;
  for (;;) {
    const size_t n = static_cast<size_t>(endOff() - pos);
    const size_t k = xerrt_reader::scan::spaceRun(at(pos), n);
    if (k != 0) seen = true;
    pos += k;
    if (k != n) break;
    if (keep != kFollow && kind != nullptr && tokenTooLong(keep, pos, kind)) return false;
    if (!more(keep == kFollow ? pos : keep)) break;
  }
  // Checked where the run ends too, as where a read ends within it: the
  // same refusal wherever the reads split.
  if (keep != kFollow && kind != nullptr && tokenTooLong(keep, pos, kind)) return false;
  if (any != nullptr) *any = seen;
  return !st.failed;
}

bool Impl::nameAt(uint64_t keep, uint64_t* end, const char* kind, uint64_t tokenStart, uint64_t reportAt) {
  const uint64_t start = pos;
  if (tokenStart == UINT64_MAX) tokenStart = start;
  if (reportAt == UINT64_MAX) reportAt = tokenStart;
  // Most names: ASCII, ended by an ASCII byte within the window.
  {
    const uint8_t* bits = xerrt_reader::kAsciiNames.bits;
    const unsigned char* p = at(pos);
    const unsigned char* e = at(endOff());
    if (p != e && (bits[*p] & xerrt_reader::kAsciiNameStart) != 0) {
      const unsigned char* q = p + 1;
      while (q != e && (bits[*q] & xerrt_reader::kAsciiName) != 0) ++q;
      if (q != e && *q < 0x80 &&
          (lim.maxTokenBytes == 0 || start + static_cast<uint64_t>(q - p) - tokenStart <= lim.maxTokenBytes)) {
        pos += static_cast<uint64_t>(q - p);
        *end = pos;
        return true;
      }
    }
  }
  for (;;) {
    const int b = peek(pos, keep);
    if (b < 0) break;
    if (b < 0x80) {
      const bool ok = pos == start ? isNameStartChar(static_cast<uint32_t>(b)) : isNameChar(static_cast<uint32_t>(b));
      if (!ok) break;
      ++pos;
    } else {
      uint32_t c = 0;
      const int k = decodeUtf8(at(pos), static_cast<size_t>(endOff() - pos), &c);
      if (k == 0) {
        if (more(keep)) continue;
        if (!st.failed) failChar(pos);
        return false;
      }
      if (k < 0 || !isXmlChar(c)) {
        failChar(pos);
        return false;
      }
      if (!(pos == start ? isNameStartChar(c) : isNameChar(c))) break;
      pos += static_cast<uint64_t>(k);
    }
    if (lim.maxTokenBytes != 0 && pos - tokenStart > lim.maxTokenBytes) {
      tokenTooLong(tokenStart, pos, kind, reportAt);
      return false;
    }
  }
  if (st.failed) return false;
  if (pos == start) {
    fail(pos, "a name expected");
    return false;
  }
  *end = pos;
  return true;
}

bool Impl::expect(const char* bytes, uint64_t keep, const char* what) {
  for (; *bytes != '\0'; ++bytes, ++pos) {
    const int b = peek(pos, keep);
    if (b != static_cast<unsigned char>(*bytes)) {
      if (b < 0 && !st.failed) {
        failEnd(what);
      } else {
        fail(pos, what);
      }
      return false;
    }
  }
  return true;
}

// A reference at pos ('&'), its replacement appended to out. *start, when
// not null, is the offset of the text not yet copied: set past the
// reference.
bool Impl::reference(std::string& out, uint64_t* start, uint64_t keep) {
  const uint64_t amp = pos;
  if (keep > amp) keep = amp;
  ++pos;
  int b = peek(pos, keep);
  if (b < 0) {
    if (!st.failed) failEnd("the document ends in a reference");
    return false;
  }
  uint64_t nameEnd = 0;
  uint32_t value = 0;
  if (b == '#') {
    ++pos;
    b = peek(pos, keep);
    const bool hex = b == 'x';
    if (hex) ++pos;
    const uint64_t digits = pos;
    for (;;) {
      b = peek(pos, keep);
      int d;
      if (b >= '0' && b <= '9') {
        d = b - '0';
      } else if (hex && b >= 'a' && b <= 'f') {
        d = b - 'a' + 10;
      } else if (hex && b >= 'A' && b <= 'F') {
        d = b - 'A' + 10;
      } else {
        break;
      }
      if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      ++pos;
      if (tokenTooLong(amp + 1, pos, "a reference", amp)) return false;
    }
    if (st.failed) return false;
    if (pos == digits || b != ';') {
      fail(b < 0 ? endOff() : pos, "a character reference is malformed");
      return false;
    }
    if (!isXmlChar(value)) {
      fail(amp, "a character reference names no character allowed in XML");
      return false;
    }
    ++pos;
    char utf8[4];
    size_t n;
    if (value < 0x80) {
      utf8[0] = static_cast<char>(value);
      n = 1;
    } else if (value < 0x800) {
      utf8[0] = static_cast<char>(0xC0 | (value >> 6));
      utf8[1] = static_cast<char>(0x80 | (value & 0x3F));
      n = 2;
    } else if (value < 0x10000) {
      utf8[0] = static_cast<char>(0xE0 | (value >> 12));
      utf8[1] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
      utf8[2] = static_cast<char>(0x80 | (value & 0x3F));
      n = 3;
    } else {
      utf8[0] = static_cast<char>(0xF0 | (value >> 18));
      utf8[1] = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
      utf8[2] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
      utf8[3] = static_cast<char>(0x80 | (value & 0x3F));
      n = 4;
    }
    out.append(utf8, n);
  } else {
    const uint64_t nameStart = pos;
    if (!nameAt(keep, &nameEnd, "a reference", amp + 1, amp)) return false;
    const unsigned char* p = at(nameStart);
    const size_t n = static_cast<size_t>(nameEnd - nameStart);
    char c = 0;
    if (n == 2 && p[0] == 'l' && p[1] == 't') c = '<';
    else if (n == 2 && p[0] == 'g' && p[1] == 't') c = '>';
    else if (n == 3 && memcmp(p, "amp", 3) == 0) c = '&';
    else if (n == 4 && memcmp(p, "apos", 4) == 0) c = '\'';
    else if (n == 4 && memcmp(p, "quot", 4) == 0) c = '"';
    b = peek(pos, keep);
    if (b != ';') {
      if (!st.failed) fail(b < 0 ? endOff() : pos, "a reference lacks its ';'");
      return false;
    }
    if (c == 0) {
      fail(amp, "a reference to an entity that is not declared (no DTD is read)");
      return false;
    }
    ++pos;
    out += c;
  }
  if (start != nullptr) *start = pos;
  return true;
}

void Impl::deliver(const char* p, size_t n, bool beforeEnd) {
  OSXMLContentHandler* h = st.handler;
  if (h == nullptr || n == 0 || xerrt_reader::dropped(h, p, n)) return;
  if (beforeEnd) {
    h->charactersBeforeEnd(p, static_cast<uint32_t>(n));
  } else {
    h->characters(p, static_cast<uint32_t>(n));
  }
}

// Character data from pos to the next markup or the end of the input:
// handed on in place while nothing needs unescaping, else copied with the
// references replaced and line ends made LF. False on failure.
bool Impl::textRun() {
  {
    // Most runs: short, nothing in them to look at, ended by markup.
    const unsigned char* p = at(pos);
    const unsigned char* e = at(endOff());
    if (p != e && *p == '<') return true;  // none at all
    const size_t k = findStop<false>(p, e - p > 64 ? 64 : static_cast<size_t>(e - p), '<', '&', ']');
    const unsigned char* q = p + k;
    if (q != e && *q == '<') {
      pos += static_cast<uint64_t>(q - p);
      if (q != p) deliver(reinterpret_cast<const char*>(p), static_cast<size_t>(q - p), q + 1 != e && q[1] == '/');
      return true;
    }
  }
  uint64_t start = pos;  // of the bytes not yet handed on or copied
  bool copying = false;
  text.clear();
  // Hands on what is pending, before a read that would drop it.
  auto flush = [&](bool beforeEnd) {
    if (copying) {
      text.append(reinterpret_cast<const char*>(at(start)), static_cast<size_t>(pos - start));
      deliver(text.data(), text.size(), beforeEnd);
      text.clear();
      copying = false;
    } else {
      deliver(reinterpret_cast<const char*>(at(start)), static_cast<size_t>(pos - start), beforeEnd);
    }
    start = pos;
  };
  // Makes n bytes from pos available, handing on what is pending first.
  auto need = [&](size_t n) {
    if (pos + n <= endOff()) return true;
    flush(false);
    return have(pos, n, pos);
  };
  for (;;) {
    const size_t n = static_cast<size_t>(endOff() - pos);
    const size_t k = findStop<false>(at(pos), n, '<', '&', ']');
    pos += k;
    if (k == n) {
      flush(false);
      if (!more(pos)) return !st.failed;
      continue;
    }
    const unsigned char b = *at(pos);
    if (b == '<') {
      const bool endTag = pos + 1 < endOff() && *at(pos + 1) == '/';
      flush(endTag);
      return true;
    }
    if (b == '&') {
      text.append(reinterpret_cast<const char*>(at(start)), static_cast<size_t>(pos - start));
      start = pos;
      copying = true;
      if (!reference(text, &start, pos)) return false;
      if (text.size() >= kTextFlush) flush(false);
    } else if (b == ']') {
      if (!need(3)) {
        if (st.failed) return false;
        ++pos;
        continue;
      }
      if (*at(pos + 1) == ']' && *at(pos + 2) == '>') {
        fail(pos, "']]>' in character data");
        return false;
      }
      ++pos;
    } else if (b == '\r') {
      text.append(reinterpret_cast<const char*>(at(start)), static_cast<size_t>(pos - start));
      text += '\n';
      copying = true;
      ++pos;
      start = pos;
      if (!need(1)) {
        if (st.failed) return false;
        continue;
      }
      if (*at(pos) == '\n') start = ++pos;
      if (text.size() >= kTextFlush) flush(false);
    } else if (b >= 0x80) {
      if (pos + 4 > endOff() && !need(4) && st.failed) return false;
      if (!multiByte(pos)) return false;
      // Text in a script beyond ASCII: its characters one after the other.
      while (pos + 4 <= endOff() && *at(pos) >= 0x80) {
        if (!multiByte(pos)) return false;
      }
    } else {
      failChar(pos);
      return false;
    }
  }
}

bool Impl::duplicateAttribute(size_t count) {
  const char* chars = attrChars.data();
  const char* name = chars + attrOffs[2 * count];
  if (count < kLinearAttributes) {
    for (size_t i = 0; i < count; ++i) {
      if (strcmp(chars + attrOffs[2 * i], name) == 0) return true;
    }
    return false;
  }
  // Past the linear count: an open hash table of the names, rebuilt as it fills.
  size_t size = attrTable.size();
  if (count == kLinearAttributes || (count + 1) * 2 > size) {
    size_t want = 64;
    while (want < (count + 1) * 4) want *= 2;
    attrTable.assign(want, 0);
    size = want;
    for (size_t i = 0; i < count; ++i) {
      size_t h = hashName(chars + attrOffs[2 * i]) & (size - 1);
      while (attrTable[h] != 0) h = (h + 1) & (size - 1);
      attrTable[h] = static_cast<uint32_t>(i + 1);
    }
  }
  size_t h = hashName(name) & (size - 1);
  while (attrTable[h] != 0) {
    if (strcmp(chars + attrOffs[2 * (attrTable[h] - 1)], name) == 0) return true;
    h = (h + 1) & (size - 1);
  }
  attrTable[h] = static_cast<uint32_t>(count + 1);
  return false;
}

// An attribute value at pos (its quote), normalised into attrChars.
bool Impl::attributeValue() {
  const int q = peek(pos, pos);
  if (q != '"' && q != '\'') {
    if (!st.failed) fail(q < 0 ? endOff() : pos, "an attribute value must be quoted");
    return false;
  }
  const unsigned char quote = static_cast<unsigned char>(q);
  const uint64_t quoteAt = pos++;  // kept: a value too long is refused there
  const uint64_t start = pos;
  for (;;) {
    const size_t n = static_cast<size_t>(endOff() - pos);
    const size_t k = findStop<true>(at(pos), n, quote, '<', '&');
    attrChars.append(reinterpret_cast<const char*>(at(pos)), k);
    pos += k;
    if (tokenTooLong(start, pos, "an attribute value", quoteAt)) return false;
    if (k == n) {
      if (!more(held(quoteAt))) {
        if (!st.failed) failEnd("the document ends in an attribute value");
        return false;
      }
      continue;
    }
    const unsigned char b = *at(pos);
    if (b == quote) {
      ++pos;
      attrChars += '\0';
      return true;
    }
    if (b == '<') {
      fail(pos, "'<' in an attribute value");
      return false;
    }
    if (b == '&') {
      if (!reference(attrChars, nullptr, held(quoteAt))) return false;
    } else if (b == '\t' || b == '\n') {
      attrChars += ' ';
      ++pos;
    } else if (b == '\r') {
      attrChars += ' ';
      ++pos;
      if (peek(pos, held(quoteAt)) == '\n') ++pos;
    } else if (b >= 0x80) {
      const uint64_t from = pos;
      if (!multiByte(held(quoteAt))) return false;
      attrChars.append(reinterpret_cast<const char*>(at(from)), static_cast<size_t>(pos - from));
    } else {
      failChar(pos);
      return false;
    }
  }
}

void Impl::startTag() {
  const uint64_t lt = pos;
  if (lim.maxDepth != 0 && nameStarts.size() >= lim.maxDepth) {
    char message[96];
    snprintf(message, sizeof message, "elements nested deeper than the limit of %u levels",
             static_cast<unsigned>(lim.maxDepth));
    fail(lt, message);
    return;
  }
  ++pos;
  const uint64_t nameStart = pos;
  uint64_t nameEnd = 0;
  if (!asciiName(&nameEnd) && !nameAt(nameStart, &nameEnd)) return;
  const uint32_t nameOff = static_cast<uint32_t>(namesLen);
  const size_t nameLen = static_cast<size_t>(nameEnd - nameStart);
  // Each name with 16 bytes readable from its start, for the end tag's compare.
  if (namesLen + nameLen + 1 + 16 > names.size()) names.resize(2 * (namesLen + nameLen + 1) + 256);
  if (nameLen <= 16 && nameStart + 16 <= endOff()) {
    xerrt_reader::scan::copyShort(names.data() + namesLen, at(nameStart), nameLen);
  } else {
    memcpy(names.data() + namesLen, at(nameStart), nameLen);
  }
  names[namesLen + nameLen] = '\0';
  namesLen += nameLen + 1;
  nameStarts.push_back(nameOff);
  attrChars.clear();
  attrOffs.clear();
  size_t count = 0;
  bool empty = false;
  for (;;) {
    bool space = false;
    int b;
    if (pos < endOff() && !isXmlSpace(*at(pos))) {
      b = *at(pos);
    } else {
      if (!skipSpace(kFollow, &space)) return;
      b = peek(pos, pos);
    }
    if (b < 0) {
      if (!st.failed) failEnd("the document ends in a start tag");
      return;
    }
    if (b == '>') {
      ++pos;
      break;
    }
    if (b == '/') {
      ++pos;
      if (pos < endOff() && *at(pos) == '>') {
        ++pos;
      } else if (!expect(">", pos, "'/' not followed by '>' in a start tag")) {
        return;
      }
      empty = true;
      break;
    }
    if (!space) {
      fail(pos, "white space expected before an attribute");
      return;
    }
    const uint64_t attrStart = pos;
    if (lim.maxAttributes != 0 && count >= lim.maxAttributes) {
      char message[96];
      snprintf(message, sizeof message, "more attributes on one start tag than the limit of %u",
               static_cast<unsigned>(lim.maxAttributes));
      fail(attrStart, message);
      return;
    }
    uint64_t attrEnd = 0;
    if (!asciiName(&attrEnd) && !nameAt(attrStart, &attrEnd)) return;
    attrOffs.push_back(static_cast<uint32_t>(attrChars.size()));
    attrChars.append(reinterpret_cast<const char*>(at(attrStart)), static_cast<size_t>(attrEnd - attrStart));
    attrChars += '\0';
    if (duplicateAttribute(count)) {
      fail(attrStart, "an attribute given twice on one start tag");
      return;
    }
    if (pos < endOff() && *at(pos) == '=') {
      ++pos;
    } else {
      if (!skipSpace(kFollow)) return;
      if (!expect("=", pos, "'=' expected after an attribute name")) return;
    }
    if (!skipSpace(kFollow)) return;
    attrOffs.push_back(static_cast<uint32_t>(attrChars.size()));
    if (!attributeValue()) return;
    ++count;
  }
  const char* name = names.data() + nameOff;
  if (OSXMLContentHandler* h = st.handler) {
    const char* const* attrs = nullptr;
    if (count != 0) {
      attrPtrs.resize(2 * count + 1);
      for (size_t i = 0; i < 2 * count; ++i) attrPtrs[i] = attrChars.data() + attrOffs[i];
      attrPtrs[2 * count] = nullptr;
      attrs = attrPtrs.data();
    }
    h->startElement("", name, name, attrs);
    if (empty) h->endElement("", name, name);
  }
  if (empty) {
    namesLen = nameOff;
    nameStarts.pop_back();
    if (nameStarts.empty()) rootDone = true;
  }
}

void Impl::endTag() {
  const uint64_t lt = pos;
  pos += 2;
  const uint32_t open = nameStarts.back();
  const char* name = names.data() + open;
  const size_t n = namesLen - open - 1;
  // Most end tags: the open element's name and '>', within the window
  // (the open name being a Name, so is this one).
  if (pos + n < endOff() && *at(pos + n) == '>' &&
      (n <= 16 && pos + 16 <= endOff() ? xerrt_reader::scan::sameShort(name, at(pos), n)
                                       : memcmp(name, at(pos), n) == 0) &&
      (lim.maxTokenBytes == 0 || n <= lim.maxTokenBytes)) {
    pos += n + 1;
  } else {
    const uint64_t nameStart = pos;
    uint64_t nameEnd;
    if (!nameAt(lt, &nameEnd)) return;
    if (nameEnd - nameStart != n || memcmp(name, at(nameStart), n) != 0) {
      fail(lt, "an end tag that does not match the open element");
      return;
    }
    if (!skipSpace(kFollow)) return;
    if (!expect(">", pos, "'>' expected to close an end tag")) return;
  }
  if (OSXMLContentHandler* h = st.handler) h->endElement("", name, name);
  namesLen = open;
  nameStarts.pop_back();
  if (nameStarts.empty()) rootDone = true;
}

void Impl::comment(uint64_t lt) {
  pos = lt + 4;
  scanToClose(lt, "-->", "a comment", "the document ends in a comment", "'--' in a comment");
}

// The rest of a comment or a processing instruction from pos, a token of
// kind from lt that ends at close: its characters are checked up to the
// close and the token refused over the limit, reading on as needed. Of a
// close of three bytes, the first two without the third fail as doubled
// says.
void Impl::scanToClose(uint64_t lt, const char* close, const char* kind, const char* endsIn, const char* doubled) {
  const unsigned char mark = static_cast<unsigned char>(close[0]);
  for (;;) {
    const size_t n = static_cast<size_t>(endOff() - pos);
    const size_t k = findStop<false>(at(pos), n, mark, mark, mark);
    pos += k;
    if (tokenTooLong(lt, pos, kind)) return;
    if (k == n) {
      if (!more(held(lt))) {
        if (!st.failed) failEnd(endsIn);
        return;
      }
      continue;
    }
    const unsigned char b = *at(pos);
    if (b == mark) {
      size_t i = 1;
      for (; close[i] != '\0'; ++i) {
        if (!have(pos, i + 1, held(lt))) {
          if (!st.failed) failEnd(endsIn);
          return;
        }
        if (*at(pos + i) != static_cast<unsigned char>(close[i])) break;
      }
      if (close[i] == '\0') {
        pos += i;
        tokenTooLong(lt, pos, kind);
        return;
      }
      if (i > 1) {
        fail(pos, doubled);
        return;
      }
      ++pos;
    } else if (b == '\r') {
      ++pos;
    } else if (b >= 0x80) {
      if (!multiByte(held(lt))) return;
    } else {
      failChar(pos);
      return;
    }
  }
}

// Hands on the text of a CDATA section from `from` to `to`, line ends made LF.
void Impl::cdataText(uint64_t from, uint64_t to) {
  const char* p = reinterpret_cast<const char*>(at(from));
  const size_t n = static_cast<size_t>(to - from);
  if (memchr(p, '\r', n) == nullptr) {
    deliver(p, n, false);
    return;
  }
  text.clear();
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != '\r') {
      text += p[i];
    } else {
      text += '\n';
      if (i + 1 < n && p[i + 1] == '\n') ++i;
    }
  }
  deliver(text.data(), text.size(), false);
}

// A CDATA section at lt. A short one is handed on whole; a long one in
// pieces as reads end, none ending in a CR whose LF may follow.
void Impl::cdata(uint64_t lt) {
  pos = lt + 9;
  uint64_t start = pos;  // of the text not yet handed on
  auto keep = [&]() -> uint64_t {
    if (start == lt + 9 && pos - lt < kChunkSize) return lt;
    if (heldOff != lt) {
      advanceTo(lt);
      heldOff = lt;
      heldPlace = place;
    }
    return start;
  };
  for (;;) {
    const size_t n = static_cast<size_t>(endOff() - pos);
    const size_t k = findStop<false>(at(pos), n, ']', ']', ']');
    pos += k;
    if (tokenTooLong(lt, pos, "a CDATA section")) return;
    if (k == n) {
      if (pos - start >= kChunkSize) {
        const uint64_t end = *at(pos - 1) == '\r' ? pos - 1 : pos;
        keep();  // lt's place, before its bytes go
        cdataText(start, end);
        start = end;
      }
      if (!more(keep())) {
        if (!st.failed) failEnd("the document ends in a CDATA section");
        return;
      }
      continue;
    }
    const unsigned char b = *at(pos);
    if (b == ']') {
      if (!have(pos, 3, keep())) {
        if (!st.failed) failEnd("the document ends in a CDATA section");
        return;
      }
      if (*at(pos + 1) == ']' && *at(pos + 2) == '>') break;
      ++pos;
    } else if (b == '\r') {
      ++pos;
    } else if (b >= 0x80) {
      if (!multiByte(keep())) return;
    } else {
      failChar(pos);
      return;
    }
  }
  const uint64_t end = pos;
  pos += 3;
  if (tokenTooLong(lt, pos, "a CDATA section")) return;
  cdataText(start, end);
}

void Impl::pi() {
  const uint64_t lt = pos;
  pos += 2;
  const uint64_t target = pos;
  uint64_t targetEnd = 0;
  if (!nameAt(lt, &targetEnd, "a processing instruction", lt)) return;
  if (equalsNoCase(at(target), static_cast<size_t>(targetEnd - target), "xml")) {
    fail(lt, lt == docStart ? "a malformed XML declaration"
                                : "an XML declaration or a processing instruction named 'xml' not at the start");
    return;
  }
  // The target, then "?>" or white space and the rest, scanned as one.
  const int after = peek(pos, lt);
  if (after < 0 || !isXmlSpace(static_cast<unsigned char>(after))) {
    if (!st.failed && expect("?>", lt, "white space expected after the target of a processing instruction"))
      tokenTooLong(lt, pos, "a processing instruction");
    return;
  }
  ++pos;
  scanToClose(lt, "?>", "a processing instruction", "the document ends in a processing instruction", nullptr);
}

// The XML declaration at pos, which has "<?xml" and a byte that ends the name.
void Impl::xmlDecl() {
  const uint64_t lt = pos;
  pos += 5;
  const char* const bad = "a malformed XML declaration";
  const char* const kDecl = "a processing instruction";
  bool space = false;
  if (!skipSpace(lt, &space, kDecl)) return;
  if (!space) {
    fail(pos, bad);
    return;
  }
  // name Eq quoted value: the value's place and length.
  auto pseudo = [&](const char* name, uint64_t* value, size_t* length) {
    if (!expect(name, lt, bad)) return false;
    if (!skipSpace(lt, nullptr, kDecl)) return false;
    if (!expect("=", lt, bad)) return false;
    if (!skipSpace(lt, nullptr, kDecl)) return false;
    const int q = peek(pos, lt);
    if (q != '"' && q != '\'') {
      if (!st.failed) fail(pos, bad);
      return false;
    }
    ++pos;
    *value = pos;
    for (;;) {
      const int b = peek(pos, lt);
      if (b < 0) {
        if (!st.failed) failEnd(bad);
        return false;
      }
      if (b == q) break;
      if (b == '<' || b == '>' || b == '?' || b < 0x20 || b >= 0x80) {
        fail(pos, bad);
        return false;
      }
      ++pos;
      if (tokenTooLong(lt, pos, kDecl)) return false;
    }
    *length = static_cast<size_t>(pos - *value);
    ++pos;
    return true;
  };
  uint64_t v = 0;
  size_t n = 0;
  if (!pseudo("version", &v, &n)) return;
  const unsigned char* p = at(v);
  bool versionOk = n >= 3 && p[0] == '1' && p[1] == '.';
  for (size_t i = 2; versionOk && i < n; ++i) versionOk = p[i] >= '0' && p[i] <= '9';
  if (!versionOk) {
    fail(v, "an XML declaration with a version other than 1.x");
    return;
  }
  if (!skipSpace(lt, &space, kDecl)) return;
  int b = peek(pos, lt);
  if (space && b == 'e') {
    if (!pseudo("encoding", &v, &n)) return;
    p = at(v);
    bool nameOk = n != 0 && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'));
    for (size_t i = 1; nameOk && i < n; ++i) {
      const unsigned char c = p[i];
      nameOk = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-';
    }
    if (!nameOk) {
      fail(v, "an XML declaration with a malformed encoding name");
      return;
    }
    if (!equalsNoCase(p, n, "UTF-8")) {
      fail(v, "an XML declaration names an encoding other than UTF-8, the only one this reader reads",
           ERR_XML_ENCODING);
      return;
    }
    if (!skipSpace(lt, &space, kDecl)) return;
    b = peek(pos, lt);
  }
  if (space && b == 's') {
    if (!pseudo("standalone", &v, &n)) return;
    p = at(v);
    if (!((n == 3 && memcmp(p, "yes", 3) == 0) || (n == 2 && memcmp(p, "no", 2) == 0))) {
      fail(v, "an XML declaration with a standalone value other than yes or no");
      return;
    }
    if (!skipSpace(lt, nullptr, kDecl)) return;
  }
  if (!expect("?>", lt, bad)) return;
  tokenTooLong(lt, pos, kDecl);
}

// Markup that starts "<!" at pos.
void Impl::markupDecl() {
  const uint64_t lt = pos;
  const bool inContent = !nameStarts.empty();
  int b = peek(pos + 2, lt);
  if (b == '-') {
    if (peek(pos + 3, lt) == '-') {
      comment(lt);
      return;
    }
  } else if (b == '[' && inContent) {
    static const char kCdata[] = "<![CDATA[";
    if (have(lt, 9, lt) && memcmp(at(lt), kCdata, 9) == 0) {
      cdata(lt);
      return;
    }
  } else if (b == 'D' && !inContent && !rootDone) {
    static const char kDoctype[] = "<!DOCTYPE";
    if (have(lt, 10, lt) && memcmp(at(lt), kDoctype, 9) == 0 && isXmlSpace(*at(lt + 9))) {
      fail(lt, xerrt_reader::kDoctypeRefused, ERR_XML_DTD);
      return;
    }
  }
  if (st.failed) return;
  if (pos + 2 >= endOff() && eof) {
    failEnd("the document ends in markup");
    return;
  }
  fail(lt, inContent ? "markup that is no comment or CDATA section after '<!'"
                     : "markup that is no comment after '<!' (a DOCTYPE is allowed only before the document element)");
}

void Impl::document() {
  // A NUL in the first bytes: most likely UTF-16 or UTF-32.
  have(0, 4, 0);
  if (st.failed) return;
  for (uint64_t i = 0; i < 4 && i < endOff(); ++i) {
    if (*at(i) == 0) {
      fail(i, kNulAtStart);
      return;
    }
  }
  if (have(0, 3, 0) && memcmp(at(0), "\xEF\xBB\xBF", 3) == 0) pos = 3;
  docStart = pos;
  if (have(pos, 6, pos) && memcmp(at(pos), "<?xml", 5) == 0) {
    const unsigned char after = *at(pos + 5);
    if (isXmlSpace(after) || after == '?') {
      xmlDecl();
      if (st.failed) return;
    }
  }
  if (st.failed) return;
  for (;;) {
    if (st.failed) return;
    if (nameStarts.empty()) {
      if (!skipSpace(kFollow)) return;
      if (pos == endOff() && !have(pos, 1, pos)) {
        if (st.failed) return;
        if (!rootDone) failEnd("no document element");
        return;
      }
      if (*at(pos) != '<') {
        fail(pos, rootDone ? "content after the document element" : "content before the document element");
        return;
      }
    } else {
      if (!textRun()) return;
      if (pos == endOff()) {
        failEnd("the document ends inside an element");
        return;
      }
    }
    const int b = peek(pos + 1, pos);
    if (b < 0) {
      if (!st.failed) failEnd("the document ends in markup");
      return;
    }
    if (b == '/') {
      if (nameStarts.empty()) {
        fail(pos, "an end tag outside the document element");
        return;
      }
      endTag();
    } else if (b == '!') {
      markupDecl();
    } else if (b == '?') {
      pi();
    } else {
      if (nameStarts.empty() && rootDone) {
        fail(pos, "a second document element");
        return;
      }
      startTag();
    }
  }
}

int Impl::run(XmlSource& source, const OSXMLReaderLimits& limits) {
  st.begin();
  lim = limits;
  src = &source;
  bufOff = posOff = pos = 0;
  place = xerrt_reader::scan::Place();
  heldOff = UINT64_MAX;
  rootDone = false;
  namesLen = 0;
  nameStarts.clear();
  const unsigned char* block = nullptr;
  size_t blockLen = 0;
  if (source.takeBlock(&block, &blockLen)) {
    buf = block;
    len = blockLen;
    eof = true;
  } else {
    if (store.size() < kChunkSize) store.resize(kChunkSize);
    buf = store.data();
    len = 0;
    eof = false;
  }
  try {
    document();
  } catch (...) {
    int32_t l, c;
    placeOf(pos, &l, &c);
    st.failThrow(std::current_exception(), xerrt_reader::kHandlerThrew, l, c);
  }
  if (store.size() > kKeptBuffer) std::vector<unsigned char>().swap(store);
  buf = nullptr;
  len = 0;
  src = nullptr;
  return st.finish();
}

OSXMLBuiltinReader::OSXMLBuiltinReader(OSXMLContentHandler* handler) : mImpl(new Impl) {
  mImpl->st.handler = handler;
}

OSXMLBuiltinReader::~OSXMLBuiltinReader() { delete mImpl; }

void OSXMLBuiltinReader::release() { delete this; }

int OSXMLBuiltinReader::parse(const char* fileName) {
  return xerrt_reader::parseFile(mImpl->st, fileName, [this](XmlSource& src) { return mImpl->run(src, mLimits); });
}

int OSXMLBuiltinReader::parse(const unsigned char* data, uint32_t length) {
  return xerrt_reader::parseGuarded(mImpl->st, XmlSource::Memory{data, length},
                                    [this](XmlSource& src) { return mImpl->run(src, mLimits); });
}

int OSXMLBuiltinReader::parse(OSCInputStream& stream) {
  return xerrt_reader::parseGuarded(mImpl->st, stream, [this](XmlSource& src) { return mImpl->run(src, mLimits); });
}

void OSXMLBuiltinReader::setContentHandler(OSXMLContentHandler* handler) { mImpl->st.handler = handler; }

void OSXMLBuiltinReader::setErrorHandler(OSXMLErrorHandler* handler) { mImpl->st.errorHandler = handler; }

const char* OSXMLBuiltinReader::getParseError(int32_t* line, int32_t* column) const {
  return mImpl->st.error(line, column);
}
