// Documents written by the XER encoder of the Debian asn1c compiler, read
// field by field with our decoders. The values they are made from are in
// values/values.h; peer-gen.c writes them, at build time, into the directory
// XER_PEER_DOCUMENTS.

#include <expat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "values.h"
#include "testutil.h"

namespace {

// One child of the document element: its character data, with the escape
// elements of control characters (<soh/>) turned back into the characters,
// and the names of the elements inside it (<true/>, <PLUS-INFINITY/>, ...).
struct Field {
  std::string text;
  std::vector<std::string> children;
};
using Fields = std::map<std::string, Field>;

struct Splitter {
  Fields fields;
  Field* current = nullptr;
  int depth = 0;
  std::string error;
};

void XMLCALL onStart(void* ud, const XML_Char* name, const XML_Char**) {
  auto* s = static_cast<Splitter*>(ud);
  ++s->depth;
  if (s->depth == 2) {
    if (s->fields.count(name)) s->error = std::string("field twice: ") + name;
    s->current = &s->fields[name];
  } else if (s->depth == 3) {
    s->current->children.emplace_back(name);
    int ch = xerGetEscapeChar(name);
    if (ch >= 0) s->current->text += static_cast<char>(ch);
  } else if (s->depth > 3) {
    s->error = std::string("nested too deep: ") + name;
  }
}

void XMLCALL onEnd(void* ud, const XML_Char*) {
  auto* s = static_cast<Splitter*>(ud);
  if (--s->depth == 1) s->current = nullptr;
}

void XMLCALL onText(void* ud, const XML_Char* text, int len) {
  auto* s = static_cast<Splitter*>(ud);
  if (s->depth == 2) s->current->text.append(text, static_cast<size_t>(len));
}

// Splits a document with libexpat; an empty Fields and a message on failure.
Fields split(const char* doc, std::string& error) {
  Splitter s;
  XML_Parser p = XML_ParserCreate("UTF-8");
  XML_SetUserData(p, &s);
  XML_SetElementHandler(p, onStart, onEnd);
  XML_SetCharacterDataHandler(p, onText);
  if (XML_Parse(p, doc, static_cast<int>(std::strlen(doc)), 1) != XML_STATUS_OK)
    s.error = XML_ErrorString(XML_GetErrorCode(p));
  XML_ParserFree(p);
  error = s.error;
  if (!error.empty()) s.fields.clear();
  return s.fields;
}

// The peer's CANONICAL-XER encoder fails on every UTCTime, so the canonical
// documents have none (peer-gen.c leaves the optional field out).
bool inCanonical(const std::string& field) { return field != "utcTime"; }

bool sameDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The peer's PeerValues record in each of its two encodings.
struct Doc {
  std::string name;
  bool canonical;
  Fields fields;
};

// A document the peer wrote; a missing one fails the test.
std::string peerDocument(const char* file) {
  const std::string path = std::string(XER_PEER_DOCUMENTS) + "/" + file;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<Doc> allDocs() {
  std::vector<Doc> docs;
  for (bool canonical : {false, true}) {
    const std::string doc = peerDocument(canonical ? "canonical.xml" : "basic.xml");
    std::string error;
    Fields f = split(doc.c_str(), error);
    EXPECT_EQ("", error) << (canonical ? "canonical" : "basic");
    docs.push_back({"PeerValues", canonical, f});
  }
  return docs;
}

std::string trace(const Doc& d, const std::string& field) {
  return d.name + (d.canonical ? " canonical " : " basic ") + field;
}

struct PeerAsn1c : Ctxt {
  // Calls check(document, field, case) for each case of the table (each
  // with a member field naming its element) in each document, under a
  // trace. A field the document lacks fails the test, unless the canonical
  // documents cannot have it.
  template <typename Case, size_t N, typename Check>
  void eachField(const Case (&cases)[N], Check check) {
    for (const Doc& d : allDocs()) {
      for (const Case& k : cases) {
        if (d.canonical && !inCanonical(k.field)) continue;
        SCOPED_TRACE(trace(d, k.field));
        auto it = d.fields.find(k.field);
        if (it == d.fields.end()) {
          ADD_FAILURE() << "missing field";
          continue;
        }
        check(d, it->second, k);
      }
    }
  }
  // Installs the text as the message to decode.
  void put(const std::string& t) { ASSERT_EQ(0, setText(t)); }
};

// Every field of Peer.asn1 is checked below; a field the tests do not know,
// or one the document lacks, means the fixtures and the tests have drifted.
const std::set<std::string> knownFields = {
    "intSmall", "intNeg", "intMin64", "intMax64", "uintMax64", "boolTrue", "boolFalse",
    "null", "colour", "realTenth", "real1024", "realNegZero", "realZero", "realHuge",
    "realThird", "realNear", "realTiny", "realPlusInf", "realMinusInf", "realNaN", "octets",
    "octetsLong", "octetsEmpty", "bits", "bitsLong", "oid", "oidWide", "relOid", "utf8",
    "ia5", "genTime", "genTimeOffset", "utcTime"};

TEST_F(PeerAsn1c, DocumentsHoldExactlyTheKnownFields) {
  for (const Doc& d : allDocs()) {
    SCOPED_TRACE(trace(d, ""));
    for (const auto& f : d.fields) EXPECT_TRUE(knownFields.count(f.first)) << f.first;
    for (const auto& name : knownFields)
      EXPECT_EQ(!d.canonical || inCanonical(name), d.fields.count(name) == 1) << name;
  }
}

TEST_F(PeerAsn1c, Integers) {
  // The peer writes each value on the line of its tags; the BASIC ones come
  // with the document's indentation around the element, not inside it.
  const struct {
    const char* field;
    int64_t value;
  } cases[] = {{"intSmall", peerIntSmall},
               {"intNeg", peerIntNeg},
               {"intMin64", peerIntMin64},
               {"intMax64", peerIntMax64}};
  eachField(cases, [&](const Doc&, const Field& f, const auto& k) {
    put(f.text);
    int64_t v64 = 0;
    EXPECT_EQ(0, xerDecInt64(&c, &v64));
    EXPECT_EQ(k.value, v64);

    put(f.text);
    int32_t v32 = 0;
    bool fits32 = k.value >= INT32_MIN && k.value <= INT32_MAX;
    EXPECT_EQ(fits32 ? 0 : ERR_TOO_BIG, xerDecInt(&c, &v32));
    if (fits32) {
      EXPECT_EQ(k.value, v32);
    }

    put(f.text);
    uint64_t u64 = 0;
    EXPECT_EQ(k.value < 0 ? ERR_BAD_CHAR : 0, xerDecUInt64(&c, &u64));
    if (k.value >= 0) {
      EXPECT_EQ(static_cast<uint64_t>(k.value), u64);
    }
  });
}

TEST_F(PeerAsn1c, IntegerBeyondLongIsWrittenAsOctetsAndRefused) {
  // An INTEGER that does not fit the peer's long comes out as its two's
  // complement octets in hex with colons (00:FF:...:FF for 2^64 - 1), which
  // is no XER INTEGER; we refuse it at the first colon instead of reading
  // the leading 00 as the value.
  const struct {
    const char* field;
  } cases[] = {{"uintMax64"}};
  eachField(cases, [&](const Doc&, const Field& f, const auto&) {
    put(f.text);
    uint64_t u64 = 7;
    EXPECT_EQ(ERR_BAD_CHAR, xerDecUInt64(&c, &u64));
    put(f.text);
    int64_t v64 = 7;
    EXPECT_EQ(ERR_BAD_CHAR, xerDecInt64(&c, &v64));
  });
}

TEST_F(PeerAsn1c, BooleansEnumerationAndNull) {
  // BOOLEAN and ENUMERATED values are empty elements; the handler hands the
  // element's name to the decoder or looks it up among the identifiers. The
  // peer writes NULL as a start tag and an end tag with nothing between.
  const struct {
    const char* field;
    const char* name;  // of the empty element inside; null for none
    int value;         // of a BOOLEAN, -1 for the others
  } cases[] = {{"boolTrue", "true", peerBoolTrue},
               {"boolFalse", "false", peerBoolFalse},
               {"colour", peerColourNames[peerColour], -1},
               {"null", nullptr, -1}};
  eachField(cases, [&](const Doc&, const Field& f, const auto& k) {
    EXPECT_EQ(std::string::npos, f.text.find_first_not_of(" \t\r\n"));
    ASSERT_EQ(k.name ? 1u : 0u, f.children.size());
    if (!k.name) return;
    EXPECT_EQ(k.name, f.children[0]);
    if (k.value < 0) return;
    put(f.children[0]);
    uint8_t v = 9;
    EXPECT_EQ(0, xerDecBool(&c, &v));
    EXPECT_EQ(k.value, v);
  });
}

TEST_F(PeerAsn1c, Reals) {
  // The peer writes BASIC reals in fixed point with at most 15 fraction
  // digits (0.333333333333333, and 0.0 for the least subnormal) and
  // CANONICAL ones with 16 significant digits, which fall short of the 17
  // that some doubles need (0.1 + 0.2 comes out as 3.0E-1, which is 0.3).
  // Where its text names another double than the one it was given, the
  // value we must give is the correctly rounded value of the text, so every
  // finite text is also checked against strtod. The special values arrive
  // as the names of their empty elements.
  const double inf = HUGE_VAL;
  const struct {
    const char* field;
    double value;
    bool basicExact;      // the peer's BASIC text names this double
    bool canonicalExact;  // and its CANONICAL text
  } cases[] = {
      {"realTenth", peerRealTenth, true, true},
      {"real1024", peerReal1024, true, true},
      {"realNegZero", -0.0, true, true},
      {"realZero", 0.0, true, true},
      {"realHuge", peerRealHuge, true, true},
      {"realThird", peerRealThird, false, true},
      {"realNear", peerRealNear, false, false},
      {"realTiny", peerRealTiny, false, true},
      {"realPlusInf", inf, true, true},
      {"realMinusInf", -inf, true, true},
      {"realNaN", std::nan(""), true, true},
  };
  eachField(cases, [&](const Doc& d, const Field& f, const auto& k) {
    bool special = !std::isfinite(k.value);
    ASSERT_EQ(special ? 1u : 0u, f.children.size());
    put(special ? f.children[0] : f.text);
    double v = 42.0;
    ASSERT_EQ(0, xerDecReal(&c, &v));
    if (!special) {
      EXPECT_TRUE(sameDouble(std::strtod(f.text.c_str(), nullptr), v)) << f.text;
    }
    if (d.canonical ? k.canonicalExact : k.basicExact) {
      EXPECT_TRUE(sameDouble(k.value, v)) << f.text << " read as " << v;
    }
  });
}

TEST_F(PeerAsn1c, OctetStrings) {
  // BASIC octets come as pairs separated by spaces, the long one over lines
  // of sixteen with trailing spaces; CANONICAL ones as one run of upper-case
  // digits.
  const struct {
    const char* field;
    std::string value;
  } cases[] = {
      {"octets", std::string(reinterpret_cast<const char*>(peerOctets), sizeof peerOctets)},
      {"octetsLong",
       std::string(reinterpret_cast<const char*>(peerOctetsLong), sizeof peerOctetsLong)},
      {"octetsEmpty", ""},
  };
  eachField(cases, [&](const Doc&, const Field& f, const auto& k) {
    put(f.text);
    ASN1DynOctStr v{99, nullptr};
    ASSERT_EQ(0, xerDecDynOctStr(&c, &v));
    ASSERT_EQ(k.value.size(), v.octetCount);
    if (v.octetCount) {
      std::string got(reinterpret_cast<const char*>(v.data), v.octetCount);
      EXPECT_EQ(hex(k.value), hex(got));
    }
  });
}

TEST_F(PeerAsn1c, BitStrings) {
  // BASIC bit strings start on a line of their own, the long one after an
  // empty line; white space is not part of the value.
  const struct {
    const char* field;
    const unsigned char* bits;
    uint32_t count;
  } cases[] = {{"bits", peerBits, peerBitsCount}, {"bitsLong", peerBitsLong, peerBitsLongCount}};
  eachField(cases, [&](const Doc&, const Field& f, const auto& k) {
    put(f.text);
    ASN1DynBitStr v{0, nullptr};
    ASSERT_EQ(0, xerDecDynBitStr(&c, &v));
    ASSERT_EQ(k.count, v.bitCount);
    for (uint32_t i = 0; i < k.count; ++i)
      EXPECT_EQ(rtTestBit(k.bits, k.count, i) != 0, rtTestBit(v.data, v.bitCount, i) != 0)
          << "bit " << i;
  });
}

TEST_F(PeerAsn1c, ObjectIdentifiers) {
  // Arcs as the decoders give them, for comparison with the values.
  auto arcs = [](const auto& v) {
    return std::vector<uint64_t>(v.arcs, v.arcs + std::min<uint32_t>(v.arcCount, ASN1_MAX_ARCS));
  };
  enum Kind { OID, OID64, RELATIVE };
  const struct {
    const char* field;
    Kind kind;
    std::vector<uint64_t> value;
    int narrowStat;  // of xerDecObjId on the same text, for the 64-bit case
  } cases[] = {
      {"oid", OID, std::vector<uint64_t>(std::begin(peerOid), std::end(peerOid)), 0},
      // An arc of 2^40 does not fit a 32-bit arc: refused, not wrapped.
      {"oidWide", OID64, std::vector<uint64_t>(std::begin(peerOidWide), std::end(peerOidWide)),
       ERR_BAD_OBJID},
      {"relOid", RELATIVE, std::vector<uint64_t>(std::begin(peerRelOid), std::end(peerRelOid)),
       0},
  };
  eachField(cases, [&](const Doc&, const Field& f, const auto& k) {
    put(f.text);
    ASN1OBJID v{};
    if (k.kind == OID64) {
      ASN1OID64 w{};
      ASSERT_EQ(0, xerDecObjId64(&c, &w));
      EXPECT_EQ(k.value, arcs(w));
      put(f.text);
      EXPECT_EQ(k.narrowStat, xerDecObjId(&c, &v));
      return;
    }
    ASSERT_EQ(0, k.kind == OID ? xerDecObjId(&c, &v) : xerDecRelativeOID(&c, &v));
    EXPECT_EQ(k.value, arcs(v));
  });
}

TEST_F(PeerAsn1c, CharacterStrings) {
  // The peer escapes &, < and > and writes quotes, TAB and LF as themselves
  // and the control 0x01 as <soh/>; the XML reader undoes the escapes and the
  // handler turns <soh/> back into its character. (The peer is wrong the
  // other way round: its reader takes &quot; and &apos; as literal text,
  // which is why raw quotes are the form to write.)
  const struct {
    const char* field;
    const char* value;
  } cases[] = {{"utf8", peerUtf8}, {"ia5", peerIa5}};
  eachField(cases, [&](const Doc&, const Field& f, const auto& k) {
    put(f.text);
    const char* v = nullptr;
    ASSERT_EQ(0, xerDecDynUTF8Str(&c, &v));
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(hex(k.value), hex(v));
  });
}

TEST_F(PeerAsn1c, Times) {
  // Each value given to the peer is already in our normal form, so reading
  // the peer's text and writing it again gives the value back; a UTCTime of
  // 99 read as 2099 would not be written again at all.
  const struct {
    const char* field;
    const char* value;
    bool utc;
  } cases[] = {{"genTime", peerGenTime, false},
               {"genTimeOffset", peerGenTimeOffset, false},
               {"utcTime", peerUtcTime, true}};
  eachField(cases, [&](const Doc&, const Field& f, const auto& k) {
    ASN1DateTime t{};
    ASSERT_EQ(0, k.utc ? rtParseUTCTime(&c, f.text.c_str(), &t)
                       : rtParseGeneralizedTime(&c, f.text.c_str(), &t));
    char* back = nullptr;
    ASSERT_EQ(0, k.utc ? rtMakeUTCTime(&c, &t, &back, 0) : rtMakeGeneralizedTime(&c, &t, &back, 0));
    EXPECT_STREQ(k.value, back);
  });
}

}  // namespace
