// The AllTypes example: the generated encoder, the SAX handler through
// both readers, and the value helpers the round trips rely on.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AllTypesModuleDec.hpp"
#include "readers/readerTestUtil.h"
#include "samples.h"
#include "testutil.h"

namespace {

// The readable dump of a value, for failure messages.
std::string dump(const AllTypes& v) {
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  if (f == nullptr) return "(no dump)";
  xerPrint_AllTypes(f, &v);
  std::fclose(f);
  std::string s(text, size);
  std::free(text);
  return s;
}

// A whole document: the declaration in BASIC-XER, none in CANONICAL-XER.
std::string encode(const AllTypes& v, bool canonical) {
  ASN1XEREncodeBuffer enc(static_cast<uint8_t>(canonical ? 1 : 0));
  ASN1CTXT* c = enc.getCtxtPtr();
  int stat = canonical ? 0 : xerEncStartDocument(c);
  if (stat == 0) stat = xerEnc_AllTypes(c, &v, nullptr);
  if (stat == 0) stat = xerEncEndDocument(c);
  EXPECT_EQ(0, stat) << dump(v);
  return std::string(reinterpret_cast<const char*>(enc.getMsgPtr()), enc.getMsgLen());
}

// Storage for the strings and arrays that a case's value points into.
struct Store {
  std::string s[4];
  std::vector<unsigned char> oct;
  std::vector<unsigned char> bits;
  std::vector<uint16_t> bmp;
  std::vector<uint32_t> univ;
  std::vector<int32_t> list;
};

void setBmp(AllTypes& v, Store& st, std::vector<uint16_t> chars) {
  st.bmp = std::move(chars);
  v.bmp.charCount = static_cast<uint32_t>(st.bmp.size());
  v.bmp.data = st.bmp.data();
}

void setUniv(AllTypes& v, Store& st, std::vector<uint32_t> chars) {
  st.univ = std::move(chars);
  v.univ.charCount = static_cast<uint32_t>(st.univ.size());
  v.univ.data = st.univ.data();
}

void setList(AllTypes& v, Store& st, std::vector<int32_t> elems) {
  st.list = std::move(elems);
  v.list.n = static_cast<uint32_t>(st.list.size());
  v.list.elem = st.list.data();
}

template <typename Ch>
std::vector<Ch> widen(const std::string& s) {
  return std::vector<Ch>(s.begin(), s.end());
}

// What a conforming reader gives back of the characters of a CANONICAL-XER
// document: a carriage return has no character reference there, and the
// reader turns CR LF and a lone CR into LF.
template <typename Ch>
std::vector<Ch> readerLineEnds(const Ch* p, size_t n) {
  std::vector<Ch> r;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != '\r') {
      r.push_back(p[i]);
      continue;
    }
    r.push_back('\n');
    if (i + 1 < n && p[i + 1] == '\n') ++i;
  }
  return r;
}

AllTypes canonicalReadBack(const AllTypes& v, Store& st) {
  AllTypes w = v;
  if (v.utf8 != nullptr) {
    const std::vector<char> t = readerLineEnds(v.utf8, std::strlen(v.utf8));
    st.s[3].assign(t.begin(), t.end());
    w.utf8 = st.s[3].c_str();
  }
  setBmp(w, st, readerLineEnds(v.bmp.data, v.bmp.charCount));
  setUniv(w, st, readerLineEnds(v.univ.data, v.univ.charCount));
  return w;
}

// Finds the element of a field in a canonical document: [begin, end).
std::pair<size_t, size_t> fieldSpan(const std::string& doc, const std::string& name) {
  size_t b = doc.find("<" + name + ">");
  if (b == std::string::npos) {
    b = doc.find("<" + name + "/>");
    if (b == std::string::npos) throw std::runtime_error("no field " + name);
    return {b, b + name.size() + 3};
  }
  const std::string endTag = "</" + name + ">";
  const size_t e = doc.find(endTag, b);
  if (e == std::string::npos) throw std::runtime_error("no end of " + name);
  return {b, e + endTag.size()};
}

std::string fieldText(const std::string& doc, const std::string& name) {
  const auto span = fieldSpan(doc, name);
  return doc.substr(span.first, span.second - span.first);
}

std::string replaceField(std::string doc, const std::string& name, const std::string& with) {
  const auto span = fieldSpan(doc, name);
  return doc.replace(span.first, span.second - span.first, with);
}

std::string insertAfter(std::string doc, const std::string& name, const std::string& text) {
  return doc.insert(fieldSpan(doc, name).second, text);
}

template <class R>
class AllTypesCodec : public ::testing::Test {
 protected:
  // Decodes the document with a new handler at level 0; the value's memory
  // is in buf's context.
  static int decode(ASN1XERDecodeBuffer& buf, AllTypes* out) {
    AllTypesSAXHandler handler(buf, out);
    handler.init(0);
    R reader(&handler);
    return buf.decodeXML(&reader);
  }

  // Encodes, decodes through a memory source and compares with want.
  static void roundTrip(const AllTypes& v, bool canonical, const AllTypes& want) {
    const std::string doc = encode(v, canonical);
    ASN1XERDecodeBuffer buf(bytes(doc), static_cast<uint32_t>(doc.size()));
    AllTypes got{};
    try {
      ASSERT_EQ(0, decode(buf, &got)) << doc;
    } catch (OSRTSAXExceptionImpl& e) {
      FAIL() << "status " << e.getStatus() << " at line " << e.getSrcLineNum() << "\n" << doc;
    }
    EXPECT_TRUE(xerEqual_AllTypes(&want, &got)) << doc << "\nwant:\n" << dump(want) << "got:\n" << dump(got);
  }
};
TYPED_TEST_SUITE(AllTypesCodec, ReaderTypes, ReaderNames);

TYPED_TEST(AllTypesCodec, SampleRoundTrips) {
  for (bool canonical : {false, true}) {
    SCOPED_TRACE(canonical ? "canonical" : "basic");
    this->roundTrip(allTypesSample, canonical, allTypesSample);
  }
}

// Every character of the document in a read of its own: text, references
// and escape elements reach the handler in the smallest pieces.
TYPED_TEST(AllTypesCodec, OneByteStream) {
  for (bool canonical : {false, true}) {
    SCOPED_TRACE(canonical ? "canonical" : "basic");
    const std::string doc = encode(allTypesSample, canonical);
    ASN1XERDecodeBuffer buf(*new ChunkStream(doc, 1));
    AllTypes got{};
    EXPECT_EQ(0, this->decode(buf, &got));
    EXPECT_TRUE(xerEqual_AllTypes(&allTypesSample, &got)) << dump(got);
  }
}

TYPED_TEST(AllTypesCodec, EdgeValuesRoundTrip) {
  const struct {
    const char* name;
    void (*edit)(AllTypes&, Store&);
  } cases[] = {
      {"largest integers",
       [](AllTypes& v, Store& st) {
         v.int32 = INT32_MAX;
         v.int64 = INT64_MAX;
         v.optInt = INT32_MAX;
         setList(v, st, {INT32_MAX, INT32_MIN, INT32_MAX});
       }},
      {"smallest integers",
       [](AllTypes& v, Store&) {
         v.int32 = INT32_MIN;
         v.int64 = INT64_MIN;
         v.optInt = INT32_MIN;
       }},
      {"zeros and false",
       [](AllTypes& v, Store& st) {
         v.int32 = 0;
         v.int64 = 0;
         v.bigInt = "0";
         v.optInt = 0;
         v.real = 0.0;
         v.flag = 0;
         v.colour = Colour_red;
         setList(v, st, {0});
       }},
      {"blue, and a flag of 2", [](AllTypes& v, Store&) { v.colour = Colour_blue; v.flag = 2; }},
      {"big integer of 40 digits", [](AllTypes& v, Store&) { v.bigInt = "1234567890123456789012345678901234567890"; }},
      {"negative big integer of 40 digits",
       [](AllTypes& v, Store&) { v.bigInt = "-9999999999999999999999999999999999999999"; }},
      {"big integer one past int64", [](AllTypes& v, Store&) { v.bigInt = "9223372036854775808"; }},
      {"big integer one below int64", [](AllTypes& v, Store&) { v.bigInt = "-9223372036854775809"; }},
      {"big integer with leading zeros", [](AllTypes& v, Store&) { v.bigInt = "-000000000000000000000042"; }},
      {"empty strings, octets and bits",
       [](AllTypes& v, Store& st) {
         v.utf8 = "";
         setBmp(v, st, {});
         setUniv(v, st, {});
         v.octets.octetCount = 0;
         v.octets.data = nullptr;
         v.bits.bitCount = 0;
         v.bits.data = nullptr;
       }},
      {"empty open type",
       [](AllTypes& v, Store&) {
         v.open.octetCount = 0;
         v.open.data = nullptr;
       }},
      {"markup and quotes",
       [](AllTypes& v, Store& st) {
         st.s[0] = "& < > \" ' ]]> &amp; <a/>";
         v.utf8 = st.s[0].c_str();
         setBmp(v, st, widen<uint16_t>(st.s[0]));
         setUniv(v, st, widen<uint32_t>(st.s[0]));
         v.genTime = "<&>";
         v.utcTime = "\"'";
       }},
      {"every control character",
       [](AllTypes& v, Store& st) {
         for (char ch = 1; ch < 32; ++ch) st.s[0] += ch;
         st.s[0] += "end";
         v.utf8 = st.s[0].c_str();
         std::vector<uint16_t> bmp{0};
         for (uint16_t ch = 0; ch < 32; ++ch) bmp.push_back(ch);
         bmp.push_back(0);
         setBmp(v, st, bmp);
         setUniv(v, st, {0, 'a', 0, 0, 1, 0x1F, 0});
         st.s[1] = "2024\x01";
         v.genTime = st.s[1].c_str();
       }},
      {"tab, line feed and carriage return",
       [](AllTypes& v, Store& st) {
         st.s[0] = " \t\r\n leading and trailing \r\n\r";
         v.utf8 = st.s[0].c_str();
         setBmp(v, st, widen<uint16_t>("\r\n\t"));
         setUniv(v, st, widen<uint32_t>("\r"));
       }},
      {"DEL and characters beyond ASCII",
       [](AllTypes& v, Store& st) {
         v.utf8 = "\x7F caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF";
         setBmp(v, st, {0x7F, 0xE9, 0x4E2D, 0xE000, 0xFFFD});  // U+FFFF is no XML character
         setUniv(v, st, {0x7F, 0x10000, 0x1F600, 0x10FFFF});
       }},
      {"plus infinity", [](AllTypes& v, Store&) { v.real = std::numeric_limits<double>::infinity(); }},
      {"minus infinity", [](AllTypes& v, Store&) { v.real = -std::numeric_limits<double>::infinity(); }},
      {"not a number", [](AllTypes& v, Store&) { v.real = std::nan(""); }},
      {"minus zero", [](AllTypes& v, Store&) { v.real = -0.0; }},
      {"smallest subnormal", [](AllTypes& v, Store&) { v.real = std::numeric_limits<double>::denorm_min(); }},
      {"negative smallest subnormal", [](AllTypes& v, Store&) { v.real = -std::numeric_limits<double>::denorm_min(); }},
      {"smallest normal", [](AllTypes& v, Store&) { v.real = DBL_MIN; }},
      {"largest double", [](AllTypes& v, Store&) { v.real = DBL_MAX; }},
      {"lowest double", [](AllTypes& v, Store&) { v.real = -DBL_MAX; }},
      {"a third", [](AllTypes& v, Store&) { v.real = 1.0 / 3; }},
      {"one tenth", [](AllTypes& v, Store&) { v.real = 0.1; }},
      {"128 arcs",
       [](AllTypes& v, Store&) {
         v.oid.arcCount = ASN1_MAX_ARCS;
         v.relOid.arcCount = ASN1_MAX_ARCS;
         for (uint32_t k = 0; k < ASN1_MAX_ARCS; ++k) {
           v.oid.arcs[k] = k == 0 ? 2 : 4294967295u - k;
           v.relOid.arcs[k] = k * 33554432u;
         }
       }},
      {"smallest object identifier",
       [](AllTypes& v, Store&) {
         v.oid.arcCount = 2;
         v.oid.arcs[0] = 0;
         v.oid.arcs[1] = 0;
         v.relOid.arcCount = 1;
         v.relOid.arcs[0] = 0;
       }},
      {"OID under joint-iso-itu-t with a wide second arc",
       [](AllTypes& v, Store&) {
         v.oid.arcCount = 2;
         v.oid.arcs[0] = 2;
         v.oid.arcs[1] = 4294967295u;
       }},
      {"9 bits, the unused ones set",
       [](AllTypes& v, Store& st) {
         st.bits = {0xFF, 0x80 | 0x7F};
         v.bits.bitCount = 9;
         v.bits.data = st.bits.data();
       }},
      {"one bit", [](AllTypes& v, Store& st) {
         st.bits = {0x7F};  // the bit is 0, the unused ones are not
         v.bits.bitCount = 1;
         v.bits.data = st.bits.data();
       }},
      {"64 bits", [](AllTypes& v, Store& st) {
         st.bits = {0x80, 0, 0, 0, 0, 0, 0, 0x01};
         v.bits.bitCount = 64;
         v.bits.data = st.bits.data();
       }},
      {"every octet value",
       [](AllTypes& v, Store& st) {
         for (int k = 0; k < 256; ++k) st.oct.push_back(static_cast<unsigned char>(255 - k));
         v.octets.octetCount = static_cast<uint32_t>(st.oct.size());
         v.octets.data = st.oct.data();
       }},
      {"all optional fields absent",
       [](AllTypes& v, Store&) {
         v.m.utcTimePresent = 0;
         v.m.openPresent = 0;
         v.m.optIntPresent = 0;
       }},
      {"utcTime absent", [](AllTypes& v, Store&) { v.m.utcTimePresent = 0; }},
      {"open absent", [](AllTypes& v, Store&) { v.m.openPresent = 0; }},
      {"optInt absent", [](AllTypes& v, Store&) { v.m.optIntPresent = 0; }},
      {"open type with nesting, an empty element and an escaped character",
       [](AllTypes& v, Store& st) {
         st.s[2] = "<Thing><a>1</a><b/><c>x &amp; y &lt;z&gt;</c></Thing>";
         v.open.octetCount = static_cast<uint32_t>(st.s[2].size());
         v.open.data = reinterpret_cast<const unsigned char*>(st.s[2].data());
       }},
      {"other times",
       [](AllTypes& v, Store&) {
         v.genTime = "19991231235959.5+0130";
         v.utcTime = "0001010000Z";
       }},
      {"empty list", [](AllTypes& v, Store& st) { setList(v, st, {}); }},
      {"list of 1000",
       [](AllTypes& v, Store& st) {
         std::vector<int32_t> l;
         for (int32_t k = 0; k < 1000; ++k) l.push_back((k % 2 ? -1 : 1) * k * 2147483);
         setList(v, st, l);
       }},
  };
  for (const auto& k : cases) {
    for (bool canonical : {false, true}) {
      SCOPED_TRACE(std::string(k.name) + (canonical ? ", canonical" : ", basic"));
      Store st;
      AllTypes v = allTypesSample;
      k.edit(v, st);
      Store readBack;
      const AllTypes want = canonical ? canonicalReadBack(v, readBack) : v;
      this->roundTrip(v, canonical, want);
    }
  }
}

// Documents that break the type. A handler's own finding is thrown; a
// primitive decoder's failure is recorded on the context too. A reader's
// failure comes back from decodeXML. In every case the handler and the
// open-type capture are released (ASan checks for leaks).
TYPED_TEST(AllTypesCodec, Errors) {
  enum How { HANDLER, DECODER, READER };
  const std::string good = encode(allTypesSample, true);
  const std::string int32 = fieldText(good, "int32");
  const struct {
    const char* name;
    std::string doc;
    int status;
    How how;
    const char* element;  // getErrorElement after the failure
  } cases[] = {
      {"wrong document element", "<Record>" + good.substr(10, good.size() - 21) + "</Record>",
       ERR_NAME_NOT_FOUND, HANDLER, "Record"},
      {"int32 missing", replaceField(good, "int32", ""), ERR_MISSING_ELEMENT, HANDLER, "int32"},
      {"null missing", replaceField(good, "null", ""), ERR_MISSING_ELEMENT, HANDLER, "null"},
      {"genTime missing", replaceField(good, "genTime", ""), ERR_MISSING_ELEMENT, HANDLER, "genTime"},
      {"list missing", replaceField(good, "list", ""), ERR_MISSING_ELEMENT, HANDLER, "list"},
      {"empty record", "<AllTypes></AllTypes>", ERR_MISSING_ELEMENT, HANDLER, "int32"},
      {"int32 after int64", insertAfter(replaceField(good, "int32", ""), "int64", int32),
       ERR_UNEXPECTED_ELEMENT, HANDLER, "int32"},
      {"int32 twice", insertAfter(good, "int32", int32), ERR_UNEXPECTED_ELEMENT, HANDLER, "int32"},
      {"optInt twice", insertAfter(good, "optInt", "<optInt>1</optInt>"), ERR_UNEXPECTED_ELEMENT, HANDLER, "optInt"},
      {"utcTime after open", insertAfter(replaceField(good, "utcTime", ""), "open", "<utcTime>x</utcTime>"),
       ERR_UNEXPECTED_ELEMENT, HANDLER, "utcTime"},
      {"list twice", insertAfter(good, "list", "<list/>"), ERR_UNEXPECTED_ELEMENT, HANDLER, "list"},
      {"unknown field", insertAfter(good, "int32", "<extra>1</extra>"), ERR_NAME_NOT_FOUND, HANDLER, "extra"},
      {"field name in another case", replaceField(good, "flag", "<Flag><true/></Flag>"), ERR_NAME_NOT_FOUND,
       HANDLER, "Flag"},
      {"text between fields", insertAfter(good, "int32", " x "), ERR_UNEXPECTED_ELEMENT, HANDLER, "AllTypes"},
      {"text before the first field", "<AllTypes>x" + good.substr(10), ERR_UNEXPECTED_ELEMENT, HANDLER, "AllTypes"},
      {"text between INTEGERs", replaceField(good, "list", "<list><INTEGER>1</INTEGER>2</list>"),
       ERR_UNEXPECTED_ELEMENT, HANDLER, "list"},
      {"other element in the list", replaceField(good, "list", "<list><int>1</int></list>"),
       ERR_NAME_NOT_FOUND, HANDLER, "int"},
      {"element inside an INTEGER", replaceField(good, "int32", "<int32><x/></int32>"), ERR_UNEXPECTED_ELEMENT,
       HANDLER, "x"},
      {"element inside a list INTEGER", replaceField(good, "list", "<list><INTEGER><x/></INTEGER></list>"),
       ERR_UNEXPECTED_ELEMENT, HANDLER, "x"},
      {"element inside NULL", replaceField(good, "null", "<null><x/></null>"), ERR_UNEXPECTED_ELEMENT, HANDLER, "x"},
      {"element inside an escape element", replaceField(good, "utf8", "<utf8><soh><x/></soh></utf8>"),
       ERR_UNEXPECTED_ELEMENT, HANDLER, "x"},
      {"text inside an escape element", replaceField(good, "utf8", "<utf8><soh>x</soh></utf8>"),
       ERR_UNEXPECTED_ELEMENT, HANDLER, "utf8"},
      {"unknown escape element", replaceField(good, "utf8", "<utf8>a<bogus/></utf8>"), ERR_BAD_VALUE, HANDLER, "bogus"},
      {"nul in a UTF8String", replaceField(good, "utf8", "<utf8>a<nul/></utf8>"), ERR_BAD_VALUE, HANDLER, "nul"},
      {"unknown escape in a BMPString", replaceField(good, "bmp", "<bmp><ht/><del/></bmp>"), ERR_BAD_VALUE,
       HANDLER, "del"},
      {"BMPString character above U+FFFF", replaceField(good, "bmp", "<bmp>a\xF0\x9F\x98\x80</bmp>"),
       ERR_BAD_VALUE, DECODER, "bmp"},
      {"int32 too big", replaceField(good, "int32", "<int32>2147483648</int32>"), ERR_TOO_BIG, DECODER, "int32"},
      {"int32 not a number", replaceField(good, "int32", "<int32>12x</int32>"), ERR_BAD_CHAR, DECODER, "int32"},
      {"int32 empty", replaceField(good, "int32", "<int32/>"), ERR_BAD_VALUE, DECODER, "int32"},
      {"int64 too big", replaceField(good, "int64", "<int64>9223372036854775808</int64>"), ERR_TOO_BIG, DECODER, "int64"},
      {"bigInt not a number", replaceField(good, "bigInt", "<bigInt>12a</bigInt>"), ERR_BAD_VALUE, DECODER, "bigInt"},
      {"flag neither true nor false", replaceField(good, "flag", "<flag><maybe/></flag>"), ERR_BAD_VALUE,
       DECODER, "flag"},
      {"flag of two values", replaceField(good, "flag", "<flag><true/><true/></flag>"), ERR_BAD_VALUE, HANDLER, "flag"},
      // The value of a BOOLEAN, ENUMERATED or REAL is one empty element of its
      // own, never glued to text, and never a bare word.
      {"flag split", replaceField(good, "flag", "<flag><tru/>e</flag>"), ERR_BAD_VALUE, HANDLER, "flag"},
      {"flag after text", replaceField(good, "flag", "<flag>t<rue/></flag>"), ERR_BAD_VALUE, HANDLER, "flag"},
      {"flag as a word", replaceField(good, "flag", "<flag>true</flag>"), ERR_BAD_VALUE, HANDLER, "flag"},
      {"flag as a word with an element", replaceField(good, "flag", "<flag>true<true/></flag>"), ERR_BAD_VALUE,
       HANDLER, "flag"},
      {"white space inside the flag's element", replaceField(good, "flag", "<flag><true> </true></flag>"),
       ERR_UNEXPECTED_ELEMENT, HANDLER, "flag"},
      {"text inside the flag's element", replaceField(good, "flag", "<flag><true>x</true></flag>"),
       ERR_UNEXPECTED_ELEMENT, HANDLER, "flag"},
      {"NULL with text", replaceField(good, "null", "<null>x</null>"), ERR_BAD_VALUE, DECODER, "null"},
      {"unknown colour", replaceField(good, "colour", "<colour><purple/></colour>"), ERR_BAD_VALUE, DECODER, "colour"},
      {"colour prefix", replaceField(good, "colour", "<colour><gree/></colour>"), ERR_BAD_VALUE, DECODER, "colour"},
      {"colour split", replaceField(good, "colour", "<colour>gr<een/></colour>"), ERR_BAD_VALUE, HANDLER, "colour"},
      {"colour as a word", replaceField(good, "colour", "<colour>red</colour>"), ERR_BAD_VALUE, HANDLER, "colour"},
      {"colour of two values", replaceField(good, "colour", "<colour><red/> <blue/></colour>"), ERR_BAD_VALUE,
       HANDLER, "colour"},
      {"no colour", replaceField(good, "colour", "<colour></colour>"), ERR_BAD_VALUE, HANDLER, "colour"},
      {"bad real", replaceField(good, "real", "<real>1.2.3</real>"), ERR_BAD_REAL, DECODER, "real"},
      {"real with an exponent element", replaceField(good, "real", "<real>1<E5/></real>"), ERR_BAD_VALUE, HANDLER,
       "real"},
      {"real split", replaceField(good, "real", "<real><PLUS-/>INFINITY</real>"), ERR_BAD_VALUE, HANDLER, "real"},
      {"real special value as a word", replaceField(good, "real", "<real>PLUS-INFINITY</real>"), ERR_BAD_VALUE,
       HANDLER, "real"},
      {"real plain-XML word", replaceField(good, "real", "<real> INF</real>"), ERR_BAD_VALUE, HANDLER, "real"},
      {"real unknown special value", replaceField(good, "real", "<real><INF/></real>"), ERR_BAD_REAL, DECODER,
       "real"},
      {"nul in a GeneralizedTime", replaceField(good, "genTime", "<genTime>2024<nul/></genTime>"), ERR_BAD_VALUE,
       HANDLER, "nul"},
      {"bad hex", replaceField(good, "octets", "<octets>0G</octets>"), ERR_BAD_HEX, DECODER, "octets"},
      {"bad binary", replaceField(good, "bits", "<bits>102</bits>"), ERR_BAD_BINARY, DECODER, "bits"},
      {"bad first arc", replaceField(good, "oid", "<oid>3.1</oid>"), ERR_BAD_OBJID, DECODER, "oid"},
      {"empty relative arc", replaceField(good, "relOid", "<relOid>1..2</relOid>"), ERR_BAD_OBJID, DECODER, "relOid"},
      {"list INTEGER not a number", replaceField(good, "list", "<list><INTEGER>1</INTEGER><INTEGER>x</INTEGER></list>"),
       ERR_BAD_CHAR, DECODER, "INTEGER"},
      {"optInt too big, after the open type", replaceField(good, "optInt", "<optInt>-2147483649</optInt>"),
       ERR_TOO_BIG, DECODER, "optInt"},
      {"cut inside the open type", good.substr(0, fieldSpan(good, "open").first + 14), ERR_XML_PARSE, READER, ""},
      {"cut inside the list", good.substr(0, fieldSpan(good, "list").first + 20), ERR_XML_PARSE, READER, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.name) + ": " + k.doc);
    ASN1XERDecodeBuffer buf(bytes(k.doc), static_cast<uint32_t>(k.doc.size()));
    AllTypes got{};
    AllTypesSAXHandler handler(buf, &got);
    handler.init(0);
    TypeParam reader(&handler);
    int status = 0;
    bool thrown = false;
    try {
      status = buf.decodeXML(&reader);
    } catch (OSRTSAXExceptionImpl& e) {
      thrown = true;
      status = e.getStatus();
      EXPECT_NE(nullptr, e.getSrcFileName());
    }
    EXPECT_EQ(k.status, status);
    EXPECT_EQ(k.how != READER, thrown);
    EXPECT_STREQ(k.element, handler.getErrorElement());
    // The handler's own findings are on the context's trace too.
    if (k.how != READER) {
      EXPECT_EQ(k.status, buf.getStatus());
    }
    if (k.how == HANDLER) {
      EXPECT_EQ("..\\..\\classes\\ASN1XERSAXValueHandler", outerUnit(*buf.getCtxtPtr()));
    }
  }
}

// Content forms a field's element may take: white space around the
// element that names a BOOLEAN, ENUMERATED or REAL value, that element as a
// pair of tags, a REAL number with white space; an open type of text, of
// text and elements, of white space only (dropped, as around an element).
TYPED_TEST(AllTypesCodec, FieldContentForms) {
  const std::string good = encode(allTypesSample, true);
  const struct {
    const char* field;
    const char* content;
    void (*edit)(AllTypes&);  // the sample into the value expected
  } cases[] = {
      {"flag", "<true></true>", [](AllTypes& v) { v.flag = 1; }},
      {"flag", " <false/> ", [](AllTypes& v) { v.flag = 0; }},
      {"flag", "\n      <false></false>\n   ", [](AllTypes& v) { v.flag = 0; }},
      {"colour", "\n <blue/>\n", [](AllTypes& v) { v.colour = Colour_blue; }},
      {"colour", "<red></red>", [](AllTypes& v) { v.colour = Colour_red; }},
      {"real", " <MINUS-INFINITY/> ", [](AllTypes& v) { v.real = -std::numeric_limits<double>::infinity(); }},
      {"real", "<NOT-A-NUMBER></NOT-A-NUMBER>", [](AllTypes& v) { v.real = std::nan(""); }},
      {"real", " 1.5E2\n", [](AllTypes& v) { v.real = 150; }},
      {"real", "-0", [](AllTypes& v) { v.real = -0.0; }},
      {"open", "02 01 05", [](AllTypes& v) { v.open = {8, reinterpret_cast<const unsigned char*>("02 01 05")}; }},
      {"open", "hello", [](AllTypes& v) { v.open = {5, reinterpret_cast<const unsigned char*>("hello")}; }},
      {"open", "a &lt; b&amp;", [](AllTypes& v) { v.open = {13, reinterpret_cast<const unsigned char*>("a &lt; b&amp;")}; }},
      {"open", "<Int>5</Int>tail",
       [](AllTypes& v) { v.open = {16, reinterpret_cast<const unsigned char*>("<Int>5</Int>tail")}; }},
      {"open", "\n      <Int>5</Int>\n   ",
       [](AllTypes& v) { v.open = {12, reinterpret_cast<const unsigned char*>("<Int>5</Int>")}; }},
      {"open", " \n\t ", [](AllTypes& v) { v.open = {0, nullptr}; }},
      {"open", "", [](AllTypes& v) { v.open = {0, nullptr}; }},
  };
  for (const auto& k : cases) {
    const std::string doc =
        replaceField(good, k.field, std::string("<") + k.field + ">" + k.content + "</" + k.field + ">");
    SCOPED_TRACE(doc);
    AllTypes want = allTypesSample;
    k.edit(want);
    for (bool oneByte : {false, true}) {
      std::unique_ptr<ASN1XERDecodeBuffer> buf(
          oneByte ? new ASN1XERDecodeBuffer(*new ChunkStream(doc, 1))
                  : new ASN1XERDecodeBuffer(bytes(doc), static_cast<uint32_t>(doc.size())));
      AllTypes got{};
      int status;
      try {
        status = this->decode(*buf, &got);
      } catch (OSRTSAXExceptionImpl& e) {
        status = e.getStatus();
      }
      ASSERT_EQ(0, status) << (oneByte ? "1-byte stream" : "memory");
      EXPECT_TRUE(xerEqual_AllTypes(&want, &got)) << dump(got);
      // The value reads back as itself once written again.
      if (!oneByte) this->roundTrip(got, false, want);
    }
  }
}

// One handler over one context decodes document after document; init
// forgets what a failed document left, an open-type capture cut short
// among it.
TYPED_TEST(AllTypesCodec, HandlerReusedAfterFailures) {
  const std::string good = encode(allTypesSample, false);
  const std::string canonical = encode(allTypesSample, true);
  const std::string bad[] = {
      canonical.substr(0, fieldSpan(canonical, "open").first + 14),
      replaceField(canonical, "optInt", "<optInt>x</optInt>"),
      insertAfter(canonical, "bits", "<bits>1</bits>"),
  };
  ASN1CtxtPtr shared(new ASN1Context);
  AllTypes got{};
  ASN1XERDecodeBuffer first(bytes(good), static_cast<uint32_t>(good.size()), 0, shared.get());
  AllTypesSAXHandler handler(first, &got);
  TypeParam reader(&handler);
  for (const std::string& doc : bad) {
    SCOPED_TRACE(doc);
    ASN1XERDecodeBuffer buf(bytes(doc), static_cast<uint32_t>(doc.size()), 0, shared.get());
    handler.init(0);
    try {
      EXPECT_NE(0, buf.decodeXML(&reader));
    } catch (OSRTSAXExceptionImpl&) {
    }
    got = AllTypes{};
    handler.init(0);
    EXPECT_EQ(0, handler.getErrorInfo(nullptr, nullptr, nullptr));
    EXPECT_STREQ("", handler.getErrorElement());
    EXPECT_EQ(0, first.decodeXML(&reader));
    EXPECT_TRUE(handler.isComplete());
    EXPECT_EQ(XER_STATE_COMPLETE, handler.getState());
    EXPECT_TRUE(xerEqual_AllTypes(&allTypesSample, &got)) << dump(got);
  }
}

// Events that reach the handler once its value is complete, as a parent
// handler or a reader fed two documents would give them, start no second
// value over the first: the first stays, the event fails.
TYPED_TEST(AllTypesCodec, EventsAfterTheValue) {
  const std::string doc = encode(allTypesSample, true);
  const char* const names[] = {"AllTypes", "int32", "Other"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    ASN1XERDecodeBuffer buf(bytes(doc), static_cast<uint32_t>(doc.size()));
    AllTypes got{};
    AllTypesSAXHandler handler(buf, &got);
    handler.init(0);
    TypeParam reader(&handler);
    ASSERT_EQ(0, buf.decodeXML(&reader));
    int status = 0;
    try {
      handler.startElement("", name, name, nullptr);
    } catch (OSRTSAXExceptionImpl& e) {
      status = e.getStatus();
    }
    EXPECT_EQ(ERR_UNEXPECTED_ELEMENT, status);
    EXPECT_STREQ(name, handler.getErrorElement());
    EXPECT_TRUE(xerEqual_AllTypes(&allTypesSample, &got)) << dump(got);
  }
}

// The n-th allocation of the decoding context fails, for every n until a
// decode succeeds: each failure is ERR_NO_MEMORY, thrown, and nothing
// leaks.
TYPED_TEST(AllTypesCodec, AllocationFailures) {
  // Long enough that the text buffer, the heap, the list and the capture
  // each grow more than once.
  Store st;
  AllTypes v = allTypesSample;
  st.s[0].assign(20000, 'x');
  v.utf8 = st.s[0].c_str();
  st.s[1] = "<Thing>" + std::string(5000, 'y') + "</Thing>";
  v.open.octetCount = static_cast<uint32_t>(st.s[1].size());
  v.open.data = reinterpret_cast<const unsigned char*>(st.s[1].data());
  setList(v, st, std::vector<int32_t>(3000, -7));
  const std::string doc = encode(v, false);
  FailingHeap heap;
  bool succeeded = false;
  long failures = 0;  // runs in which an allocation failed: the heap is in use
  for (long n = 1; !succeeded && n < 10000; ++n) {
    SCOPED_TRACE(n);
    heap.failAt = n;
    heap.calls = 0;
    {
      ASN1CtxtPtr shared(new ASN1Context(&heap.ops));
      ASN1XERDecodeBuffer buf(bytes(doc), static_cast<uint32_t>(doc.size()), 0, shared.get());
      AllTypes got{};
      int status = 0;
      try {
        status = this->decode(buf, &got);
        succeeded = status == 0;
        if (succeeded) {
          EXPECT_TRUE(xerEqual_AllTypes(&v, &got)) << dump(got);
        }
      } catch (OSRTSAXExceptionImpl& e) {
        // Every failure, one inside finalizeMemBuf too, is the handler's
        // SAX exception.
        status = e.getStatus();
      }
      if (!succeeded) {
        ++failures;
        EXPECT_EQ(ERR_NO_MEMORY, status);
      }
    }
    EXPECT_EQ(0, heap.live);
  }
  EXPECT_TRUE(succeeded);
  EXPECT_GT(failures, 0);
}

// The CANONICAL-XER text of a small value, written out by hand from the
// rules: no declaration, no white space, REAL in its canonical form.
TEST(AllTypesEncode, CanonicalText) {
  static const unsigned char octets[] = {0x0A, 0xFF};
  static const unsigned char bits[] = {0xA0};
  uint16_t bmp[] = {'x', 0x3A9};
  uint32_t univ[] = {0x1F600};
  int32_t list[] = {1, -2};
  static const char open[] = "<Thing><a>1</a></Thing>";
  AllTypes v{};
  v.m.utcTimePresent = 1;
  v.m.openPresent = 1;
  v.m.optIntPresent = 1;
  v.int32 = -1;
  v.int64 = 5;
  v.bigInt = "00012345678901234567890123";
  v.flag = 1;
  v.colour = Colour_green;
  v.real = 0.5;
  v.octets = {2, octets};
  v.bits = {3, bits};
  v.oid.arcCount = 3;
  v.oid.arcs[0] = 1;
  v.oid.arcs[1] = 2;
  v.oid.arcs[2] = 3;
  v.relOid.arcCount = 2;
  v.relOid.arcs[0] = 4;
  v.relOid.arcs[1] = 5;
  v.utf8 = "a&b<\x01";
  v.bmp = {2, bmp};
  v.univ = {1, univ};
  v.genTime = "20240229123456.789Z";
  v.utcTime = "991231235959Z";
  v.open = {sizeof open - 1, reinterpret_cast<const unsigned char*>(open)};
  v.optInt = 7;
  v.list = {2, list};
  EXPECT_EQ(
      "<AllTypes><int32>-1</int32><int64>5</int64><bigInt>12345678901234567890123</bigInt>"
      "<flag><true/></flag><null/><colour><green/></colour><real>5.0E-1</real>"
      "<octets>0AFF</octets><bits>101</bits><oid>1.2.3</oid><relOid>4.5</relOid>"
      "<utf8>a&amp;b&lt;<soh/></utf8><bmp>x\xCE\xA9</bmp><univ>\xF0\x9F\x98\x80</univ>"
      "<genTime>20240229123456.789Z</genTime><utcTime>991231235959Z</utcTime>"
      "<open><Thing><a>1</a></Thing></open><optInt>7</optInt>"
      "<list><INTEGER>1</INTEGER><INTEGER>-2</INTEGER></list></AllTypes>",
      encode(v, true));
}

// Into a fixed buffer too short by any amount: the first failure is
// returned and recorded under the encoder, what was written is the start
// of the full text, and indentLevel is as it was.
TEST(AllTypesEncode, StopsAtFirstFailure) {
  for (bool canonical : {false, true}) {
    ASN1CTXT c{};
    ASSERT_EQ(0, rtInitContext(&c, nullptr));
    ASSERT_EQ(0, xerSetEncBufPtr(&c, nullptr, 0, canonical ? 1 : 0));
    c.indentLevel = 2;
    ASSERT_EQ(0, xerEnc_AllTypes(&c, &allTypesSample, "v"));
    EXPECT_EQ(2, c.indentLevel);
    const std::string full(reinterpret_cast<const char*>(c.msgBuffer.data), c.msgBuffer.index);
    rtFreeContext(&c);
    std::vector<unsigned char> mem(full.size());
    for (size_t n = 0; n < full.size(); ++n) {
      SCOPED_TRACE(std::string(canonical ? "canonical " : "basic ") + std::to_string(n));
      ASSERT_EQ(0, rtInitContext(&c, nullptr));
      ASSERT_EQ(0, xerSetEncBufPtr(&c, mem.data(), static_cast<uint32_t>(n), canonical ? 1 : 0));
      c.indentLevel = 2;
      EXPECT_EQ(ERR_BUF_OVERFLOW, xerEnc_AllTypes(&c, &allTypesSample, "v"));
      EXPECT_EQ(ERR_BUF_OVERFLOW, c.errorInfo.status);
      EXPECT_EQ("AllTypesModuleEnc", outerUnit(c));
      EXPECT_EQ(2, c.indentLevel);
      ASSERT_LE(c.msgBuffer.index, n);
      EXPECT_EQ(0, std::memcmp(mem.data(), full.data(), c.msgBuffer.index));
      rtFreeContext(&c);
    }
  }
}

// Encoding into the caller's memory takes nothing from the allocator.
TEST(AllTypesEncode, AllocatesNothing) {
  for (bool canonical : {false, true}) {
    SCOPED_TRACE(canonical ? "canonical" : "basic");
    FailingHeap heap;
    ASN1CTXT c{};
    ASSERT_EQ(0, rtInitContext(&c, &heap.ops));
    std::vector<unsigned char> mem(1 << 16);
    ASSERT_EQ(0, xerSetEncBufPtr(&c, mem.data(), static_cast<uint32_t>(mem.size()), canonical ? 1 : 0));
    const long before = heap.calls;
    heap.failAt = before + 1;
    EXPECT_EQ(0, xerEnc_AllTypes(&c, &allTypesSample, nullptr));
    EXPECT_EQ(before, heap.calls);
    rtFreeContext(&c);
    EXPECT_EQ(0, heap.live);
  }
}

TEST(AllTypesEncode, BadValues) {
  const struct {
    const char* name;
    void (*edit)(AllTypes&);
    int status;
  } cases[] = {
      {"colour out of range", [](AllTypes& v) { v.colour = static_cast<Colour>(3); }, ERR_BAD_VALUE},
      {"OID of one arc", [](AllTypes& v) { v.oid.arcCount = 1; }, ERR_BAD_OBJID},
      {"big integer not a number", [](AllTypes& v) { v.bigInt = "12x"; }, ERR_BAD_VALUE},
      {"list without elements", [](AllTypes& v) { v.list.elem = nullptr; }, ERR_BAD_PARAM},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    AllTypes v = allTypesSample;
    k.edit(v);
    ASN1CTXT c{};
    ASSERT_EQ(0, rtInitContext(&c, nullptr));
    ASSERT_EQ(0, xerSetEncBufPtr(&c, nullptr, 0, 0));
    EXPECT_EQ(k.status, xerEnc_AllTypes(&c, &v, nullptr));
    EXPECT_EQ(k.status, c.errorInfo.status);
    EXPECT_EQ("AllTypesModuleEnc", outerUnit(c));
    EXPECT_EQ(0, c.indentLevel);
    rtFreeContext(&c);
  }
}

// xerEqual_AllTypes carries every round trip above: each field told apart,
// and the equalities of the type kept.
TEST(AllTypesValue, Equality) {
  static const unsigned char bitsA[] = {0xA5, 0xE0};
  static const unsigned char bitsB[] = {0xA5, 0xFF};  // differs in unused bits only
  static const unsigned char bitsC[] = {0xA5, 0xC0};  // differs in the 11th bit
  static const unsigned char octB[] = {0x00, 0x7F, 0x80, 0xAB, 0xFE};
  static const uint16_t bmpB[] = {0x0047, 0x0072, 0x00FC, 0x00DF, 0x0065, 0x002C, 0x0020,
                                  0x03A9, 0x03BC, 0x03AD, 0x03B3, 0x03B2};
  static const uint32_t univB[] = {0x61, 0x20AC, 0x1F600, 0x1D11F};
  static const char openB[] = "<Thing><a>2</a></Thing>";
  static const int32_t listB[] = {1, -2, 2147483647, 0, 1};
  const struct {
    const char* name;
    void (*edit)(AllTypes&);
    bool equal;
  } cases[] = {
      {"itself", [](AllTypes&) {}, true},
      {"int32", [](AllTypes& v) { v.int32 += 1; }, false},
      {"int64", [](AllTypes& v) { v.int64 ^= 1LL << 40; }, false},
      {"bigInt other digits", [](AllTypes& v) { v.bigInt = "-123456789012345678901234567891"; }, false},
      {"bigInt other sign", [](AllTypes& v) { v.bigInt = "123456789012345678901234567890"; }, false},
      {"bigInt one digit more", [](AllTypes& v) { v.bigInt = "-1234567890123456789012345678900"; }, false},
      {"bigInt leading zeros", [](AllTypes& v) { v.bigInt = "-000123456789012345678901234567890"; }, true},
      {"bigInt null", [](AllTypes& v) { v.bigInt = nullptr; }, false},
      {"flag", [](AllTypes& v) { v.flag = 0; }, false},
      {"flag of another true value", [](AllTypes& v) { v.flag = 7; }, true},
      {"colour", [](AllTypes& v) { v.colour = Colour_blue; }, false},
      {"real", [](AllTypes& v) { v.real = std::nextafter(v.real, 0.0); }, false},
      {"octets content", [](AllTypes& v) { v.octets.data = octB; }, false},
      {"octets count", [](AllTypes& v) { v.octets.octetCount -= 1; }, false},
      {"bits beyond the count", [](AllTypes& v) { v.bits.data = bitsB; }, true},
      {"last bit", [](AllTypes& v) { v.bits.data = bitsC; }, false},
      {"bit count", [](AllTypes& v) { v.bits.bitCount = 12; }, false},
      {"oid arc", [](AllTypes& v) { v.oid.arcs[6] += 1; }, false},
      {"oid arcs beyond the count", [](AllTypes& v) { v.oid.arcs[100] = 5; }, true},
      {"oid count", [](AllTypes& v) { v.oid.arcCount -= 1; }, false},
      {"relOid", [](AllTypes& v) { v.relOid.arcs[2] = 3; }, false},
      {"utf8", [](AllTypes& v) { v.utf8 = "caf\xC3\xA9"; }, false},
      {"utf8 null", [](AllTypes& v) { v.utf8 = nullptr; }, false},
      {"bmp character", [](AllTypes& v) { v.bmp.data = const_cast<uint16_t*>(bmpB); }, false},
      {"bmp count", [](AllTypes& v) { v.bmp.charCount -= 1; }, false},
      {"univ character", [](AllTypes& v) { v.univ.data = const_cast<uint32_t*>(univB); }, false},
      {"univ count", [](AllTypes& v) { v.univ.charCount -= 1; }, false},
      {"genTime", [](AllTypes& v) { v.genTime = "20240229123456.788Z"; }, false},
      {"utcTime present", [](AllTypes& v) { v.utcTime = "991231235958Z"; }, false},
      {"utcTime absent in one", [](AllTypes& v) { v.m.utcTimePresent = 0; }, false},
      {"open text", [](AllTypes& v) { v.open.data = reinterpret_cast<const unsigned char*>(openB); }, false},
      {"open length", [](AllTypes& v) { v.open.octetCount -= 1; }, false},
      {"open absent in one", [](AllTypes& v) { v.m.openPresent = 0; }, false},
      {"optInt", [](AllTypes& v) { v.optInt += 1; }, false},
      {"optInt absent in one", [](AllTypes& v) { v.m.optIntPresent = 0; }, false},
      {"list element", [](AllTypes& v) { v.list.elem = const_cast<int32_t*>(listB); }, false},
      {"list length", [](AllTypes& v) { v.list.n -= 1; }, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    AllTypes v = allTypesSample;
    k.edit(v);
    EXPECT_EQ(k.equal, xerEqual_AllTypes(&allTypesSample, &v) != 0);
    EXPECT_EQ(k.equal, xerEqual_AllTypes(&v, &allTypesSample) != 0);
  }

  // Values beside the sample: numbers as numbers, absent fields ignored,
  // reals bit for bit but NaN equal to any NaN.
  const struct {
    const char* name;
    void (*a)(AllTypes&);
    void (*b)(AllTypes&);
    bool equal;
  } pairs[] = {
      {"zero and minus zero as big integers", [](AllTypes& v) { v.bigInt = "0"; },
       [](AllTypes& v) { v.bigInt = "-0"; }, true},
      {"zero and zeros", [](AllTypes& v) { v.bigInt = "0"; }, [](AllTypes& v) { v.bigInt = "000"; }, true},
      {"7 and 70", [](AllTypes& v) { v.bigInt = "7"; }, [](AllTypes& v) { v.bigInt = "70"; }, false},
      {"-7 and 7", [](AllTypes& v) { v.bigInt = "-7"; }, [](AllTypes& v) { v.bigInt = "7"; }, false},
      {"absent utcTime of other content",
       [](AllTypes& v) { v.m.utcTimePresent = 0; },
       [](AllTypes& v) { v.m.utcTimePresent = 0; v.utcTime = nullptr; }, true},
      {"absent open of other content",
       [](AllTypes& v) { v.m.openPresent = 0; },
       [](AllTypes& v) { v.m.openPresent = 0; v.open.octetCount = 3; }, true},
      {"absent optInt of other value",
       [](AllTypes& v) { v.m.optIntPresent = 0; },
       [](AllTypes& v) { v.m.optIntPresent = 0; v.optInt = -1; }, true},
      {"NaN of other payloads", [](AllTypes& v) { v.real = std::nan("1"); },
       [](AllTypes& v) { v.real = -std::nan("2"); }, true},
      {"NaN and infinity", [](AllTypes& v) { v.real = std::nan(""); },
       [](AllTypes& v) { v.real = std::numeric_limits<double>::infinity(); }, false},
      {"zero and minus zero as reals", [](AllTypes& v) { v.real = 0.0; }, [](AllTypes& v) { v.real = -0.0; },
       false},
      {"bits of 0 and null data", [](AllTypes& v) { v.bits = {0, nullptr}; },
       [](AllTypes& v) { v.bits = {0, bitsA}; }, true},
  };
  for (const auto& k : pairs) {
    SCOPED_TRACE(k.name);
    AllTypes a = allTypesSample, b = allTypesSample;
    k.a(a);
    k.b(b);
    EXPECT_EQ(k.equal, xerEqual_AllTypes(&a, &b) != 0);
    EXPECT_EQ(k.equal, xerEqual_AllTypes(&b, &a) != 0);
  }
}

// The dump: the type's name, then a line per field in order, two spaces in
// (the list's items on lines of their own below it), and no raw control
// character even for strings full of them.
TEST(AllTypesValue, PrintEscapes) {
  const std::string controls = "a\x01\x1F\x7F\t\r\nb";
  std::vector<uint16_t> bmp(controls.begin(), controls.end());
  std::vector<uint32_t> univ(controls.begin(), controls.end());
  univ.push_back(0xD800);    // no scalar value
  univ.push_back(0x110000);  // beyond Unicode
  AllTypes v = allTypesSample;
  v.utf8 = controls.c_str();
  v.genTime = controls.c_str();
  v.bmp = {static_cast<uint32_t>(bmp.size()), bmp.data()};
  v.univ = {static_cast<uint32_t>(univ.size()), univ.data()};
  const std::string text = dump(v);
  static const char* const fields[] = {"int32", "int64", "bigInt", "flag",    "null",    "colour", "real",
                                       "octets", "bits", "oid",    "relOid", "utf8",    "bmp",    "univ",
                                       "genTime", "utcTime", "open", "optInt", "list"};
  ASSERT_EQ(0u, text.rfind("AllTypes {\n", 0)) << text;
  size_t at = text.find('\n') + 1;
  for (const char* f : fields) {
    SCOPED_TRACE(f);
    const std::string line = std::string("  ") + f + " ";
    ASSERT_EQ(0u, text.compare(at, line.size(), line)) << text;
    at = text.find('\n', at);
    ASSERT_NE(std::string::npos, at);
    ++at;
  }
  // The list's five items and its end, then the value's end.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(0u, text.compare(at, 12, "    INTEGER ")) << text;
    at = text.find('\n', at) + 1;
  }
  EXPECT_EQ("  }\n}\n", text.substr(at)) << text;
  for (unsigned char ch : text) {
    EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch != 0x7F)) << static_cast<int>(ch);
  }
}

}  // namespace
