// Elements go straight into the message buffer when they fit what is left
// of it, and in pieces (start tag, content, end tag) or through a local
// buffer when they do not: character strings, integers, the other value
// writers, tags and empty elements, each also with its name as an
// ASN1XERName. Both ways must give the same bytes and state, a buffer that
// is too short must fail the way the pieces fail, and a stream device must
// receive the writes it would receive from the pieces.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <functional>

#include "testutil.h"

namespace {

using Enc = std::function<int(ASN1CTXT*, const char*)>;

struct Case {
  std::string what;
  Enc enc;
  const char* unit;  // the encoder's own unit, recorded last on failure
};

Enc ascii(std::string v) {
  return [v](ASN1CTXT* c, const char* n) { return xerEncAscCharStr(c, v.c_str(), n); };
}

template <typename Ch, typename Str, int (*F)(ASN1CTXT*, const Str*, const char*)>
Enc chars(std::vector<Ch> v) {
  return [v](ASN1CTXT* c, const char* n) {
    Str s{static_cast<uint32_t>(v.size()), const_cast<Ch*>(v.data())};
    return F(c, &s, n);
  };
}
const auto bmp = chars<uint16_t, Asn116BitCharString, xerEncBMPStr>;
const auto univ = chars<uint32_t, Asn132BitCharString, xerEncUnivStr>;

// A name as an ASN1XERName, its tags as XER_NAME builds them, or none.
class NameRecord {
 public:
  explicit NameRecord(const char* n, bool tags = true)
      : mTags(std::string("<") + n + "></" + n + ">"),
        mRec{n, tags ? mTags.c_str() : nullptr, std::strlen(n)} {}
  const ASN1XERName* get() const { return &mRec; }

 private:
  std::string mTags;
  ASN1XERName mRec;
};

// A value writer that takes its name as a record, beside its twin that
// takes a NUL-terminated name.
struct RecordForm {
  std::string what;
  std::function<int(ASN1CTXT*, const char*)> twin;
  std::function<int(ASN1CTXT*, const ASN1XERName*)> record;
  const char* unit;
};

std::vector<RecordForm> recordForms() {
  static const unsigned char* const octs = [] {
    static unsigned char o[64];
    for (int i = 0; i < 64; ++i) o[i] = static_cast<unsigned char>(i * 37 + 1);
    return o;
  }();
  static const uint16_t bmpChars[] = {'a', 0xE9, '<', 0x01};
  static const uint32_t univChars[] = {0x1F600, '&'};
  static const unsigned char open[] = "<x>1</x>";
  static ASN1OBJID oid = [] {
    ASN1OBJID v{};
    v.arcCount = 4;
    v.arcs[0] = 1, v.arcs[1] = 2, v.arcs[2] = 840, v.arcs[3] = 113549;
    return v;
  }();
  static const Asn116BitCharString bmpStr{4, const_cast<uint16_t*>(bmpChars)};
  static const Asn132BitCharString univStr{2, const_cast<uint32_t*>(univChars)};
  std::vector<RecordForm> f;
  for (const char* v : {"-123456789012345678901234567890", "0x1F", "0", "-0", "-007", "007", "-7"})
    f.push_back({std::string("big integer ") + v, [v](ASN1CTXT* c, const char* n) { return xerEncBigInt(c, v, n); },
                 [v](ASN1CTXT* c, const ASN1XERName* n) { return xerEncBigIntN(c, v, n); }, "xerEncBigInt"});
  // Beyond the 80 bytes of a piece of digits, too.
  for (uint32_t n : {0u, 3u, 64u})
    f.push_back({"octets " + std::to_string(n), [n](ASN1CTXT* c, const char* e) { return xerEncOctStr(c, n, octs, e); },
                 [n](ASN1CTXT* c, const ASN1XERName* e) { return xerEncOctStrN(c, n, octs, e); }, "xerEncOctStr"});
  for (uint32_t n : {0u, 13u, 16u, 333u})
    for (ASN1StrType t : {ASN1STRTYPE_BINARY, ASN1STRTYPE_HEX})
      f.push_back({"bits " + std::to_string(n) + (t == ASN1STRTYPE_HEX ? " hex" : ""),
                   [n, t](ASN1CTXT* c, const char* e) { return xerEncBitStr(c, n, octs, e, t); },
                   [n, t](ASN1CTXT* c, const ASN1XERName* e) { return xerEncBitStrN(c, n, octs, e, t); },
                   "xerEncBitStr"});
  f.push_back({"objid", [](ASN1CTXT* c, const char* e) { return xerEncObjId(c, &oid, e); },
               [](ASN1CTXT* c, const ASN1XERName* e) { return xerEncObjIdN(c, &oid, e); }, "xerEncObjId"});
  f.push_back({"relative oid", [](ASN1CTXT* c, const char* e) { return xerEncRelativeOID(c, &oid, e); },
               [](ASN1CTXT* c, const ASN1XERName* e) { return xerEncRelativeOIDN(c, &oid, e); }, "xerEncRelativeOID"});
  f.push_back({"bmp", [](ASN1CTXT* c, const char* e) { return xerEncBMPStr(c, &bmpStr, e); },
               [](ASN1CTXT* c, const ASN1XERName* e) { return xerEncBMPStrN(c, &bmpStr, e); }, "xerEncBMPStr"});
  f.push_back({"univ", [](ASN1CTXT* c, const char* e) { return xerEncUnivStr(c, &univStr, e); },
               [](ASN1CTXT* c, const ASN1XERName* e) { return xerEncUnivStrN(c, &univStr, e); }, "xerEncUnivStr"});
  f.push_back({"open type", [](ASN1CTXT* c, const char* e) { return xerEncOpenType(c, 8, open, e); },
               [](ASN1CTXT* c, const ASN1XERName* e) { return xerEncOpenTypeN(c, 8, open, e); }, "xerEncOpenType"});
  return f;
}

std::vector<Case> cases() {
  std::vector<Case> k;
  // Lengths around the word scan (4, 8, 16), the escape limit of a short
  // value (42 of the longest escape) and the local buffer (256).
  for (size_t n : {1, 3, 4, 7, 8, 9, 16, 17, 42, 43, 200, 255, 256, 257})
    k.push_back({"plain " + std::to_string(n), ascii(std::string(n, 'p')), "xerEncAscCharStr"});
  for (size_t n : {42, 43}) {
    k.push_back({"controls " + std::to_string(n), ascii(std::string(n, '\x11')), "xerEncAscCharStr"});
    k.push_back({"ampersands " + std::to_string(n), ascii(std::string(n, '&')), "xerEncAscCharStr"});
  }
  // The bytes that need an escape and their neighbours, which a word of the
  // scan must tell apart: alone, in words of 4 and 8 bytes, after bytes
  // from 0x80 and at the end of a longer run.
  for (const char* v : {"&", "<", ">", "\r", "\t", "\n", "\x01", "\x1f", " ", "%", "'", ";", "=",
                        "?", "\x7f", "\xc3\xa9", "a%'=", "a%'<", "\x1f%'=", "%'=?;:9@", "%'=?;:9@>",
                        " !%'=?;:9@\x7f", "\xc3\xa9\xe2\x82\xac<", "\xc2\x80\xdf\xbf\x1f",
                        "a&b<c>d\re\tf\ng", "1234567&", "1234567\t", "1234567\r", "abcdefghijklmno<",
                        "abcdefghijklmn\x02x", "Director"})
    k.push_back({std::string("text ") + hex(v), ascii(v), "xerEncAscCharStr"});
  k.push_back({"empty", ascii(""), "xerEncAscCharStr"});
  k.push_back({"null value", [](ASN1CTXT* c, const char* n) { return xerEncAscCharStr(c, nullptr, n); },
               "xerEncAscCharStr"});
  // With IA5String's alphabet, checked in the scan that finds the escapes.
  static const std::vector<unsigned char> kIa5 = [] {
    std::vector<unsigned char> t(256, XER_CHAR_OUT);
    for (int b = 1; b < 0x80; ++b) t[b] = static_cast<unsigned char>(XER_CHAR_IN(b));
    return t;
  }();
  for (const std::string& v : {std::string("Director"), std::string("a&b<c>d\re\tf"), std::string(300, 'q'),
                               std::string(43, '\x11'), std::string()}) {
    k.push_back({"alphabet " + hex(v),
                 [v](ASN1CTXT* c, const char* n) { return xerEncAlphabetStr(c, v.c_str(), kIa5.data(), n); },
                 "xerEncAscCharStr"});
    k.push_back({"record alphabet " + hex(v),
                 [v](ASN1CTXT* c, const char* n) {
                   return xerEncAlphabetStrN(c, v.c_str(), kIa5.data(), NameRecord(n).get());
                 },
                 "xerEncAscCharStr"});
  }

  auto i32 = [](int32_t v) { return [v](ASN1CTXT* c, const char* n) { return xerEncInt(c, v, n); }; };
  auto i64 = [](int64_t v) { return [v](ASN1CTXT* c, const char* n) { return xerEncInt64(c, v, n); }; };
  for (int32_t v : {INT32_MIN, -1, 0, 7, INT32_MAX})
    k.push_back({"int " + std::to_string(v), i32(v), "xerEncInt"});
  for (int64_t v : {INT64_MIN, INT64_MAX})
    k.push_back({"int64 " + std::to_string(v), i64(v), "xerEncInt64"});
  k.push_back({"uint max", [](ASN1CTXT* c, const char* n) { return xerEncUInt(c, UINT32_MAX, n); },
               "xerEncUInt"});
  k.push_back({"uint64 max",
               [](ASN1CTXT* c, const char* n) { return xerEncUInt64(c, UINT64_MAX, n); },
               "xerEncUInt64"});

  // The other value writers, and the tags and empty elements of the writer.
  auto oid = [](std::vector<uint32_t> arcs, bool relative) {
    return [arcs, relative](ASN1CTXT* c, const char* n) {
      ASN1OBJID v{};
      v.arcCount = static_cast<uint32_t>(arcs.size());
      std::copy(arcs.begin(), arcs.end(), v.arcs);
      return relative ? xerEncRelativeOID(c, &v, n) : xerEncObjId(c, &v, n);
    };
  };
  k.push_back({"objid", oid({1, 2, 840, 113549, 1, 1, 11}, false), "xerEncObjId"});
  // Past the local buffer, every arc at its most digits.
  std::vector<uint32_t> longest(24, UINT32_MAX);
  longest[0] = 2;
  k.push_back({"objid long", oid(longest, false), "xerEncObjId"});
  k.push_back({"relative oid", oid({4294967295u, 0, 7}, true), "xerEncRelativeOID"});
  k.push_back({"bool true", [](ASN1CTXT* c, const char* n) { return xerEncBool(c, 1, n); }, "xerEncBool"});
  k.push_back({"bool false", [](ASN1CTXT* c, const char* n) { return xerEncBool(c, 0, n); }, "xerEncBool"});
  k.push_back({"null", [](ASN1CTXT* c, const char* n) { return xerEncNull(c, n); }, "xerEncNull"});
  k.push_back({"named value",
               [](ASN1CTXT* c, const char* n) { return xerEncNamedValue(c, "blue", n, nullptr); },
               "xerEncNamedValue"});
  k.push_back({"named value with attributes",
               [](ASN1CTXT* c, const char* n) { return xerEncNamedValue(c, "blue", n, "a=\"1\""); },
               "xerEncNamedValue"});
  k.push_back({"real", [](ASN1CTXT* c, const char* n) { return xerEncReal(c, -1.5e-300, n); }, "xerEncReal"});
  k.push_back({"real nan", [](ASN1CTXT* c, const char* n) { return xerEncReal(c, NAN, n); }, "xerEncReal"});
  k.push_back({"start tag", [](ASN1CTXT* c, const char* n) { return xerEncStartElement(c, n, nullptr); },
               "xerEncStartElement"});
  k.push_back({"start tag with attributes",
               [](ASN1CTXT* c, const char* n) { return xerEncStartElement(c, n, "x=\"y\""); },
               "xerEncStartElement"});
  k.push_back({"end tag", [](ASN1CTXT* c, const char* n) { return xerEncEndElement(c, n); },
               "xerEncEndElement"});
  k.push_back({"end tag after content",
               [](ASN1CTXT* c, const char* n) {
                 c->writerState = WRITER_CONTENT;
                 return xerEncEndElement(c, n);
               },
               "xerEncEndElement"});
  k.push_back({"empty element", [](ASN1CTXT* c, const char* n) { return xerEncEmptyElement(c, n, nullptr); },
               "xerEncEmptyElement"});
  k.push_back({"empty element with attributes",
               [](ASN1CTXT* c, const char* n) { return xerEncEmptyElement(c, n, "z=\"\""); },
               "xerEncEmptyElement"});

  // The same writers given the name as a record.
  auto rec = [](int (*f)(ASN1CTXT*, const ASN1XERName*)) {
    return [f](ASN1CTXT* c, const char* n) { return f(c, NameRecord(n).get()); };
  };
  k.push_back({"record int", [](ASN1CTXT* c, const char* n) { return xerEncIntN(c, -42, NameRecord(n).get()); },
               "xerEncInt"});
  k.push_back({"record uint", [](ASN1CTXT* c, const char* n) { return xerEncUIntN(c, 42, NameRecord(n).get()); },
               "xerEncUInt"});
  k.push_back({"record int64",
               [](ASN1CTXT* c, const char* n) { return xerEncInt64N(c, INT64_MIN, NameRecord(n).get()); },
               "xerEncInt64"});
  k.push_back({"record uint64",
               [](ASN1CTXT* c, const char* n) { return xerEncUInt64N(c, UINT64_MAX, NameRecord(n).get()); },
               "xerEncUInt64"});
  k.push_back({"record bool", [](ASN1CTXT* c, const char* n) { return xerEncBoolN(c, 1, NameRecord(n).get()); },
               "xerEncBool"});
  k.push_back({"record null", rec(xerEncNullN), "xerEncNull"});
  k.push_back({"record named value",
               [](ASN1CTXT* c, const char* n) { return xerEncNamedValueN(c, "red", NameRecord(n).get()); },
               "xerEncNamedValue"});
  k.push_back({"record real", [](ASN1CTXT* c, const char* n) { return xerEncRealN(c, 0.25, NameRecord(n).get()); },
               "xerEncReal"});
  for (const char* v : {"Director", "", "a&b<c", "\x11"})
    k.push_back({std::string("record text ") + hex(v),
                 [v](ASN1CTXT* c, const char* n) { return xerEncAscCharStrN(c, v, NameRecord(n).get()); },
                 "xerEncAscCharStr"});
  k.push_back({"record text 300",
               [](ASN1CTXT* c, const char* n) {
                 return xerEncAscCharStrN(c, std::string(300, 't').c_str(), NameRecord(n).get());
               },
               "xerEncAscCharStr"});
  k.push_back({"record start tag", rec(xerEncStartElementN), "xerEncStartElement"});
  k.push_back({"record without tags: start tag",
               [](ASN1CTXT* c, const char* n) { return xerEncStartElementN(c, NameRecord(n, false).get()); },
               "xerEncStartElement"});
  k.push_back({"record without tags: end tag",
               [](ASN1CTXT* c, const char* n) { return xerEncEndElementN(c, NameRecord(n, false).get()); },
               "xerEncEndElement"});
  k.push_back({"record without tags: text",
               [](ASN1CTXT* c, const char* n) {
                 return xerEncAscCharStrN(c, "Director", NameRecord(n, false).get());
               },
               "xerEncAscCharStr"});
  for (const auto& f : recordForms())
    k.push_back({"record " + f.what, [f](ASN1CTXT* c, const char* n) { return f.record(c, NameRecord(n).get()); },
                 f.unit});
  k.push_back({"record end tag", rec(xerEncEndElementN), "xerEncEndElement"});
  k.push_back({"record empty element", rec(xerEncEmptyElementN), "xerEncEmptyElement"});

  k.push_back({"bmp empty", bmp({}), "xerEncBMPStr"});
  k.push_back({"bmp mixed", bmp({'a', 0xE9, 0x20AC, '&', 0x01, '\r', 0xFFFD}), "xerEncBMPStr"});
  // Around the local buffer's 64 characters of the longest form.
  k.push_back({"bmp 64 euros", bmp(std::vector<uint16_t>(64, 0x20AC)), "xerEncBMPStr"});
  k.push_back({"bmp 65 euros", bmp(std::vector<uint16_t>(65, 0x20AC)), "xerEncBMPStr"});
  k.push_back({"bmp 43 letters", bmp(std::vector<uint16_t>(43, 'x')), "xerEncBMPStr"});
  k.push_back({"univ empty", univ({}), "xerEncUnivStr"});
  k.push_back({"univ wide", univ({0x1F600, 0x10FFFF, 0xD7FF, 0xE000, 0xFFFD, '<'}), "xerEncUnivStr"});
  k.push_back({"univ 64 longest", univ(std::vector<uint32_t>(64, 0x10FFFF)), "xerEncUnivStr"});
  k.push_back({"univ 65 longest", univ(std::vector<uint32_t>(65, 0x10FFFF)), "xerEncUnivStr"});
  k.push_back({"univ 43 letters", univ(std::vector<uint32_t>(43, 'y')), "xerEncUnivStr"});
  return k;
}

const std::string kLongName(120, 'n');
// Levels 5 and 6 lie either side of an indentation of 16 spaces.
const int kLevels[] = {0, 1, 5, 6, 40, 41, 255};

struct Layout {
  bool canonical;
  int level;
  const char* name;
};

std::string label(const Case& k, const Layout& s) {
  return k.what + (s.canonical ? " canonical" : " basic") + " level " + std::to_string(s.level) +
         " name length " + std::to_string(std::strlen(s.name));
}

// Prepares a context for one element after a completed one.
void begin(ASN1CTXT* c, const Layout& s) {
  c->indentLevel = static_cast<uint8_t>(s.level);
  c->writerState = WRITER_END_TAG;
}

// The element through a stream without staging: the room is always 0, so
// every piece reaches the device as a write of its own.
std::string inPieces(const Case& k, const Layout& s, uint8_t* state,
                     std::vector<std::string>* writes = nullptr) {
  ASN1CTXT c{};
  RecordingStream rs;
  EXPECT_EQ(0, rtInitContext(&c, nullptr));
  EXPECT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, 0, OSRTSTRMF_OUTPUT));
  if (s.canonical) rtCtxtSetFlag(&c, FLAG_CANONICAL);
  begin(&c, s);
  EXPECT_EQ(0, k.enc(&c, s.name));
  *state = c.writerState;
  EXPECT_EQ(s.level, c.indentLevel);
  rtFreeContext(&c);
  if (writes != nullptr) *writes = rs.writes;
  return rs.all();
}

TEST(LeafElement, OneWriteAndPiecesGiveTheSameBytes) {
  for (const Case& k : cases())
    for (bool canonical : {false, true})
      for (int level : kLevels)
        for (const char* name : {"v", kLongName.c_str(), ""}) {
          const Layout s{canonical, level, name};
          SCOPED_TRACE(label(k, s));
          uint8_t pieceState = 0;
          const std::string pieces = inPieces(k, s, &pieceState);
          // Caller memory with room to spare: the element goes in one write.
          ASN1CTXT c{};
          ASSERT_EQ(0, rtInitContext(&c, nullptr));
          std::vector<unsigned char> mem(pieces.size() + 64);
          ASSERT_EQ(0, xerSetEncBufPtr(&c, mem.data(), static_cast<uint32_t>(mem.size()), canonical));
          begin(&c, s);
          EXPECT_EQ(0, k.enc(&c, name));
          EXPECT_EQ(hex(pieces), hex(std::string(mem.begin(), mem.begin() + c.msgBuffer.index)));
          EXPECT_EQ(pieceState, c.writerState);
          EXPECT_EQ(level, c.indentLevel);
          rtFreeContext(&c);
          // A growable buffer: the first element grows it, the second may
          // find the room.
          ASSERT_EQ(0, rtInitContext(&c, nullptr));
          ASSERT_EQ(0, xerSetEncBufPtr(&c, nullptr, 0, canonical));
          for (int i = 0; i < 2; ++i) {
            begin(&c, s);
            EXPECT_EQ(0, k.enc(&c, name));
          }
          EXPECT_EQ(hex(pieces + pieces),
                    hex(std::string(reinterpret_cast<const char*>(c.msgBuffer.data), c.msgBuffer.index)));
          EXPECT_EQ(pieceState, c.writerState);
          rtFreeContext(&c);
        }
}

// Caller memory of exactly n bytes, so that ASan traps a write past its end.
struct ExactBuf {
  unsigned char* base;
  explicit ExactBuf(size_t n) : base(static_cast<unsigned char*>(std::malloc(n ? n : 1))) {}
  ~ExactBuf() { std::free(base); }
  ExactBuf(const ExactBuf&) = delete;
  ExactBuf& operator=(const ExactBuf&) = delete;
};

// Every size of a fixed buffer, short by any amount or just enough: the
// element is whole exactly when it fits; a short one fails with nothing past
// the buffer, what went out being the start of the element.
TEST(LeafElement, FixedBufferOfEverySize) {
  for (const Case& k : cases())
    for (bool canonical : {false, true})
      for (int level : {0, 1}) {
        const Layout s{canonical, level, "v"};
        uint8_t state = 0;
        const std::string whole = inPieces(k, s, &state);
        for (size_t size = 0; size <= whole.size() + 1; ++size) {
          SCOPED_TRACE(label(k, s) + " buffer of " + std::to_string(size));
          ASN1CTXT c{};
          ASSERT_EQ(0, rtInitContext(&c, nullptr));
          ExactBuf buf(size);
          ASSERT_NE(nullptr, buf.base);
          ASSERT_EQ(0, xerSetEncBufPtr(&c, buf.base, static_cast<uint32_t>(size), canonical));
          begin(&c, s);
          const int stat = k.enc(&c, s.name);
          const std::string out(reinterpret_cast<const char*>(buf.base), c.msgBuffer.index);
          if (size >= whole.size()) {
            EXPECT_EQ(0, stat);
            EXPECT_EQ(hex(whole), hex(out));
            EXPECT_EQ(state, c.writerState);
          } else {
            EXPECT_EQ(ERR_BUF_OVERFLOW, stat);
            EXPECT_LE(c.msgBuffer.index, size);
            EXPECT_EQ(0, whole.compare(0, out.size(), out)) << hex(out);
            EXPECT_EQ(unit(k.unit), outerUnit(c));
          }
          rtFreeContext(&c);
        }
      }
}

// What a device behind a stage of the given size receives from these
// writes: a write that fits the room left is staged; one that does not
// drains the stage first, then goes to the device when it is at least the
// stage's size, else is staged; the stage is drained at the end.
std::vector<std::string> deviceWrites(size_t stage, const std::vector<std::string>& writes) {
  std::vector<std::string> device;
  std::string staged;
  for (const std::string& w : writes) {
    if (w.size() <= stage - staged.size()) {
      staged += w;
      continue;
    }
    if (!staged.empty()) device.push_back(staged);
    staged.clear();
    if (w.size() >= stage) device.push_back(w);
    else staged = w;
  }
  if (!staged.empty()) device.push_back(staged);
  return device;
}

// A staged stream of every size: the element fits the stage, or part of it
// does, or none; the device must receive the same writes as from the
// pieces, the element going whole into the stage only where the pieces
// would all have been staged.
TEST(LeafElement, StagedStreamOfEverySize) {
  for (const Case& k : cases())
    for (bool canonical : {false, true}) {
      const Layout s{canonical, 1, "v"};
      uint8_t state = 0;
      std::vector<std::string> pieces{"|"};
      std::vector<std::string> elementPieces;
      const std::string whole = inPieces(k, s, &state, &elementPieces);
      pieces.insert(pieces.end(), elementPieces.begin(), elementPieces.end());
      for (size_t stage = 1; stage <= whole.size() + 2; ++stage) {
        SCOPED_TRACE(label(k, s) + " stage of " + std::to_string(stage));
        ASN1CTXT c{};
        RecordingStream rs;
        ASSERT_EQ(0, rtInitContext(&c, nullptr));
        ASSERT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, stage, OSRTSTRMF_OUTPUT));
        if (canonical) rtCtxtSetFlag(&c, FLAG_CANONICAL);
        // One byte staged first, so the element meets a stage partly used.
        ASSERT_EQ(0, rtWriteBytes(&c, "|", 1));
        begin(&c, s);
        EXPECT_EQ(0, k.enc(&c, s.name));
        EXPECT_EQ(state, c.writerState);
        EXPECT_EQ(0, rtStreamClose(&c));
        EXPECT_EQ(hex("|" + whole), hex(rs.all()));
        EXPECT_EQ(deviceWrites(stage, pieces), rs.writes);
        rtFreeContext(&c);
      }
    }
}

// A growable buffer filled to every point before the element: it grows in
// the middle of the element or before it, or not at all, and the bytes and
// state are those of the pieces.
TEST(LeafElement, GrowableBufferFilledToEveryPoint) {
  for (const Case& k : cases())
    for (bool canonical : {false, true}) {
      const Layout s{canonical, 1, "v"};
      uint8_t state = 0;
      const std::string whole = inPieces(k, s, &state);
      const uint32_t kSize = 2048;
      ASSERT_LT(whole.size() + 1, kSize);
      for (size_t room = 0; room <= whole.size() + 1; ++room) {
        SCOPED_TRACE(label(k, s) + " room of " + std::to_string(room));
        ASN1CTXT c{};
        ASSERT_EQ(0, rtInitContext(&c, nullptr));
        ASSERT_EQ(0, xerSetEncBufPtr(&c, nullptr, kSize, canonical));
        ASSERT_EQ(kSize, c.msgBuffer.size);
        const std::string filler(kSize - room, 'f');
        ASSERT_EQ(0, rtWriteBytes(&c, filler.data(), filler.size()));
        begin(&c, s);
        EXPECT_EQ(0, k.enc(&c, s.name));
        EXPECT_EQ(state, c.writerState);
        EXPECT_EQ(hex(filler + whole),
                  hex(std::string(reinterpret_cast<const char*>(c.msgBuffer.data), c.msgBuffer.index)));
        rtFreeContext(&c);
      }
    }
}

// Each writer with its name as a record (with its tags or without, or a
// null record for the default name) writes what its twin writes with the
// name, and fails the same way with the same units recorded, in both
// layouts, into a growable buffer and into fixed buffers of every size.
TEST(LeafElement, RecordFormsWriteWhatTheirTwinsWrite) {
  struct Out {
    int stat;
    std::string bytes;
    std::vector<std::string> units;
  };
  const auto run = [](const std::function<int(ASN1CTXT*)>& enc, bool canonical, size_t fixed) {
    ASN1CTXT c{};
    EXPECT_EQ(0, rtInitContext(&c, nullptr));
    std::vector<unsigned char> mem(fixed + 1);
    EXPECT_EQ(0, xerSetEncBufPtr(&c, fixed == SIZE_MAX ? nullptr : mem.data(),
                                 fixed == SIZE_MAX ? 0 : static_cast<uint32_t>(fixed), canonical));
    c.indentLevel = 2;
    c.writerState = WRITER_END_TAG;
    Out o{enc(&c), "", trace(c)};
    o.bytes.assign(reinterpret_cast<const char*>(c.msgBuffer.data), c.msgBuffer.index);
    rtFreeContext(&c);
    return o;
  };
  for (const RecordForm& f : recordForms())
    for (bool canonical : {false, true})
      for (const char* name : {"v", "", static_cast<const char*>(nullptr)})
        for (bool tags : {true, false}) {
          if (name == nullptr && !tags) continue;
          SCOPED_TRACE(f.what + (canonical ? " canonical " : " basic ") + (name ? name : "null") +
                       (tags ? "" : " without tags"));
          const NameRecord rec(name != nullptr ? name : "", tags);
          const ASN1XERName* r = name != nullptr ? rec.get() : nullptr;
          const Out want = run([&](ASN1CTXT* c) { return f.twin(c, name); }, canonical, SIZE_MAX);
          ASSERT_EQ(0, want.stat);
          const Out got = run([&](ASN1CTXT* c) { return f.record(c, r); }, canonical, SIZE_MAX);
          EXPECT_EQ(0, got.stat);
          EXPECT_EQ(hex(want.bytes), hex(got.bytes));
          for (size_t size = 0; size < want.bytes.size(); ++size) {
            SCOPED_TRACE("fixed buffer of " + std::to_string(size));
            const Out shortTwin = run([&](ASN1CTXT* c) { return f.twin(c, name); }, canonical, size);
            const Out shortRec = run([&](ASN1CTXT* c) { return f.record(c, r); }, canonical, size);
            EXPECT_EQ(shortTwin.stat, shortRec.stat);
            EXPECT_EQ(hex(shortTwin.bytes), hex(shortRec.bytes));
            EXPECT_EQ(shortTwin.units, shortRec.units);
            EXPECT_EQ(unit(f.unit), shortRec.units.empty() ? "" : shortRec.units.back());
          }
        }
}

}  // namespace
