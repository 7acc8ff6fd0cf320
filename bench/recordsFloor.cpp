// Hand-written encoders: the floor of the encode benchmarks.
#include "recordsFloor.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace recbench {

namespace {

// A fixed buffer with a capacity check on every copy, as any safe encoder
// has to make; a copy that does not fit fails the whole document.
class Out {
 public:
  Out(char* buf, size_t capacity) : mP(buf), mBegin(buf), mEnd(buf + capacity) {}

  void put(const char* s, size_t n) {
    if (static_cast<size_t>(mEnd - mP) < n) {
      mFailed = true;
      return;
    }
    std::memcpy(mP, s, n);
    mP += n;
  }
  template <size_t N>
  void lit(const char (&s)[N]) {
    put(s, N - 1);
  }
  // Room for n bytes written directly at cursor(); false when there is none.
  bool room(size_t n) {
    if (static_cast<size_t>(mEnd - mP) >= n) return true;
    mFailed = true;
    return false;
  }
  char* cursor() { return mP; }
  void advance(char* to) { mP = to; }
  void fail() { mFailed = true; }
  size_t length() const { return mFailed ? 0 : static_cast<size_t>(mP - mBegin); }

 private:
  char* mP;
  char* mBegin;
  char* mEnd;
  bool mFailed = false;
};

// A line break and three spaces a level.
const char kIndent[] = "\n                                                            ";

inline void indent(Out& o, bool canonical, unsigned level) {
  if (!canonical) o.put(kIndent, 1 + 3 * level);
}

template <typename Int>
inline void putInt(Out& o, Int v) {
  if (!o.room(24)) return;
  o.advance(std::to_chars(o.cursor(), o.cursor() + 24, v).ptr);
}

// Character data: markup characters as entity references, a carriage
// return as a character reference outside CANONICAL-XER; a control
// character, which needs an escape element, is not written by the floor.
inline void putEscaped(Out& o, const char* s, size_t n, bool canonical) {
  const char* run = s;
  const char* const end = s + n;
  for (const char* p = s; p != end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c > '>' || (c >= ' ' && c != '&' && c != '<' && c != '>')) continue;
    if (c == '\t' || c == '\n' || (c == '\r' && canonical)) continue;
    o.put(run, static_cast<size_t>(p - run));
    run = p + 1;
    switch (c) {
      case '&': o.lit("&amp;"); break;
      case '<': o.lit("&lt;"); break;
      case '>': o.lit("&gt;"); break;
      case '\r': o.lit("&#13;"); break;
      default: o.fail(); return;
    }
  }
  o.put(run, static_cast<size_t>(end - run));
}

// <tag>text</tag> on a line of its own; tag given with its brackets.
template <size_t N, size_t M>
inline void leaf(Out& o, bool canonical, unsigned level, const char (&open)[N], const char* text,
                 const char (&close)[M]) {
  indent(o, canonical, level);
  o.lit(open);
  if (text != nullptr) putEscaped(o, text, std::strlen(text), canonical);
  o.lit(close);
}

// A character string's leaf: as leaf, but empty content is <tag/> in
// CANONICAL-XER.
template <size_t N, size_t M>
inline void strLeaf(Out& o, bool canonical, unsigned level, const char (&open)[N], const char* text,
                    const char (&close)[M]) {
  if (!canonical || (text != nullptr && *text != '\0')) return leaf(o, canonical, level, open, text, close);
  o.put(open, N - 2);
  o.lit("/>");
}

// <tag>number</tag> on a line of its own.
template <size_t N, size_t M, typename Int>
inline void intLeaf(Out& o, bool canonical, unsigned level, const char (&open)[N], Int v, const char (&close)[M]) {
  indent(o, canonical, level);
  o.lit(open);
  putInt(o, v);
  o.lit(close);
}

void name(Out& o, bool c, unsigned level, const Name& n, const char* open, size_t openLen,
          const char* close, size_t closeLen) {
  indent(o, c, level);
  o.put(open, openLen);
  strLeaf(o, c, level + 1, "<givenName>", n.givenName, "</givenName>");
  strLeaf(o, c, level + 1, "<initial>", n.initial, "</initial>");
  strLeaf(o, c, level + 1, "<familyName>", n.familyName, "</familyName>");
  indent(o, c, level);
  o.put(close, closeLen);
}

#define NAME_TAGS(t) "<" t ">", sizeof("<" t ">") - 1, "</" t ">", sizeof("</" t ">") - 1

void record(Out& o, bool c, const PersonnelRecord& r) {
  indent(o, c, 1);
  o.lit("<PersonnelRecord>");
  name(o, c, 2, r.name, NAME_TAGS("name"));
  if (c) {
    // Tag order: number [APPLICATION 2] before title [0].
    intLeaf(o, c, 2, "<number>", r.number, "</number>");
    strLeaf(o, c, 2, "<title>", r.title, "</title>");
  } else {
    strLeaf(o, c, 2, "<title>", r.title, "</title>");
    intLeaf(o, c, 2, "<number>", r.number, "</number>");
  }
  leaf(o, c, 2, "<dateOfHire>", r.dateOfHire, "</dateOfHire>");
  name(o, c, 2, r.nameOfSpouse, NAME_TAGS("nameOfSpouse"));
  // children is DEFAULT {}: BASIC-XER writes it when present, CANONICAL-XER
  // always, an empty list as <children/>.
  const uint32_t children = r.m.childrenPresent ? r.children.n : 0;
  if (children == 0 && (c || r.m.childrenPresent)) {
    indent(o, c, 2);
    o.lit("<children/>");
  } else if (children != 0) {
    indent(o, c, 2);
    o.lit("<children>");
    for (uint32_t k = 0; k < children; ++k) {
      const ChildInformation& ch = r.children.elem[k];
      indent(o, c, 3);
      o.lit("<ChildInformation>");
      name(o, c, 4, ch.name, NAME_TAGS("name"));
      leaf(o, c, 4, "<dateOfBirth>", ch.dateOfBirth, "</dateOfBirth>");
      indent(o, c, 3);
      o.lit("</ChildInformation>");
    }
    indent(o, c, 2);
    o.lit("</children>");
  }
  indent(o, c, 1);
  o.lit("</PersonnelRecord>");
}

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// A REAL as "%1.20E" gives it with the mantissa's trailing zeros dropped
// (one digit after the point stays) and the exponent without leading zeros;
// "+" before a positive exponent outside CANONICAL-XER.
void putReal(Out& o, double v, bool canonical) {
  if (v == 0) {
    if (std::signbit(v)) o.lit("-0");
    else o.lit("0");
    return;
  }
  if (v != v) return o.lit("<NOT-A-NUMBER/>");
  if (v > 1.7976931348623157e308) return o.lit("<PLUS-INFINITY/>");
  if (v < -1.7976931348623157e308) return o.lit("<MINUS-INFINITY/>");
  char text[40];
  char* const end = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 20).ptr;
  char* const e = text + (v < 0 ? 1 : 0) + 22;  // d.<20 digits> then 'e'
  char* m = e;
  while (m[-1] == '0' && m[-2] != '.') --m;
  o.put(text, static_cast<size_t>(m - text));
  const bool negative = e[1] == '-';
  const char* d = e + 2;
  while (d + 1 < end && *d == '0') ++d;
  if (negative) o.lit("E-");
  else if (!canonical) o.lit("E+");
  else o.lit("E");
  o.put(d, static_cast<size_t>(end - d));
}

void putUtf8(Out& o, uint32_t cp, bool canonical) {
  char u[4];
  size_t n;
  if (cp < 0x80) {
    const char ch = static_cast<char>(cp);
    return putEscaped(o, &ch, 1, canonical);
  }
  if (cp < 0x800) {
    u[0] = static_cast<char>(0xC0 | (cp >> 6));
    u[1] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    u[0] = static_cast<char>(0xE0 | (cp >> 12));
    u[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    u[2] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    u[0] = static_cast<char>(0xF0 | (cp >> 18));
    u[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    u[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    u[3] = static_cast<char>(0x80 | (cp & 0x3F));
    n = 4;
  }
  o.put(u, n);
}

void putArcs(Out& o, const ASN1OBJID& id) {
  for (uint32_t k = 0; k < id.arcCount; ++k) {
    if (k != 0) o.lit(".");
    putInt(o, id.arcs[k]);
  }
}

const char kHex[] = "0123456789ABCDEF";

}  // namespace

size_t floorPersonnel(char* buf, size_t capacity, const PersonnelRecords& records, bool canonical) {
  Out o(buf, capacity);
  if (!canonical) o.lit(kDecl);
  indent(o, canonical, 0);
  o.lit("<PersonnelRecords>");
  for (uint32_t i = 0; i < records.n; ++i) record(o, canonical, records.elem[i]);
  indent(o, canonical, 0);
  o.lit("</PersonnelRecords>");
  return o.length();
}

size_t floorAllTypes(char* buf, size_t capacity, const AllTypes& v, bool c) {
  static const char* const kColours[] = {"<red/>", "<green/>", "<blue/>"};
  Out o(buf, capacity);
  if (!c) o.lit(kDecl);
  indent(o, c, 0);
  o.lit("<AllTypes>");
  intLeaf(o, c, 1, "<int32>", v.int32, "</int32>");
  intLeaf(o, c, 1, "<int64>", v.int64, "</int64>");
  leaf(o, c, 1, "<bigInt>", v.bigInt, "</bigInt>");
  indent(o, c, 1);
  if (v.flag) o.lit("<flag><true/></flag>");
  else o.lit("<flag><false/></flag>");
  indent(o, c, 1);
  o.lit("<null/>");
  indent(o, c, 1);
  o.lit("<colour>");
  if (static_cast<unsigned>(v.colour) > 2) return 0;
  o.put(kColours[v.colour], std::strlen(kColours[v.colour]));
  o.lit("</colour>");
  indent(o, c, 1);
  o.lit("<real>");
  putReal(o, v.real, c);
  o.lit("</real>");
  indent(o, c, 1);
  o.lit("<octets>");
  if (!o.room(2 * static_cast<size_t>(v.octets.octetCount))) return 0;
  char* p = o.cursor();
  for (uint32_t k = 0; k < v.octets.octetCount; ++k) {
    *p++ = kHex[v.octets.data[k] >> 4];
    *p++ = kHex[v.octets.data[k] & 0x0F];
  }
  o.advance(p);
  o.lit("</octets>");
  indent(o, c, 1);
  o.lit("<bits>");
  if (!o.room(v.bits.bitCount)) return 0;
  p = o.cursor();
  for (uint32_t k = 0; k < v.bits.bitCount; ++k)
    *p++ = static_cast<char>('0' + ((v.bits.data[k >> 3] >> (7 - (k & 7))) & 1));
  o.advance(p);
  o.lit("</bits>");
  indent(o, c, 1);
  o.lit("<oid>");
  putArcs(o, v.oid);
  o.lit("</oid>");
  indent(o, c, 1);
  o.lit("<relOid>");
  putArcs(o, v.relOid);
  o.lit("</relOid>");
  strLeaf(o, c, 1, "<utf8>", v.utf8, "</utf8>");
  indent(o, c, 1);
  if (c && v.bmp.charCount == 0) {
    o.lit("<bmp/>");
  } else {
    o.lit("<bmp>");
    for (uint32_t k = 0; k < v.bmp.charCount; ++k) putUtf8(o, v.bmp.data[k], c);
    o.lit("</bmp>");
  }
  indent(o, c, 1);
  if (c && v.univ.charCount == 0) {
    o.lit("<univ/>");
  } else {
    o.lit("<univ>");
    for (uint32_t k = 0; k < v.univ.charCount; ++k) putUtf8(o, v.univ.data[k], c);
    o.lit("</univ>");
  }
  leaf(o, c, 1, "<genTime>", v.genTime, "</genTime>");
  if (v.m.utcTimePresent) leaf(o, c, 1, "<utcTime>", v.utcTime, "</utcTime>");
  if (v.m.openPresent) return 0;  // none in the benchmark values
  if (v.m.optIntPresent) intLeaf(o, c, 1, "<optInt>", v.optInt, "</optInt>");
  indent(o, c, 1);
  if (c && v.list.n == 0) {
    o.lit("<list/>");  // CANONICAL-XER's empty content
  } else {
    o.lit("<list>");
    for (uint32_t k = 0; k < v.list.n; ++k) intLeaf(o, c, 2, "<INTEGER>", v.list.elem[k], "</INTEGER>");
    if (v.list.n != 0) indent(o, c, 1);
    o.lit("</list>");
  }
  indent(o, c, 0);
  o.lit("</AllTypes>");
  return o.length();
}

}  // namespace recbench
