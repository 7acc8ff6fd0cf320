// Every site of a failure trace names a line of its own unit's source file
// at which a failure is recorded: failures of each family are provoked (bad
// text for the decoders, every too-short fixed buffer for the encoders, in
// both layouts and at shallow and deep levels), and each (unit, line) of
// the trace is looked up in the source tree.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "asn1xer.h"
#include "asn1xerBitStr.h"
#include "asn1xerBool.h"
#include "asn1xerInt.h"
#include "asn1xerObjId.h"
#include "asn1xerOctStr.h"
#include "asn1xerOpenType.h"
#include "asn1xerReal.h"
#include "asn1xerTime.h"

namespace {

// The lines of a unit's source file; empty when there is no such file.
const std::vector<std::string>& sourceLines(const std::string& module) {
  // Each file is read once per run of the program, though the encoder sweeps look up the same
  // units again and again. Entries of a std::map stay in place when others are added, so
  // references returned earlier remain valid.
  static std::map<std::string, std::vector<std::string>> cache;
  auto it = cache.find(module);
  if (it != cache.end()) return it->second;
  // The entry is made before the name is checked, so a unit with no file is remembered as empty
  // and not tried again.
  std::vector<std::string>& lines = cache[module];
  // "..\..\rtxersrc\xerDecInt" is rtxersrc/xerDecInt.cpp of the source tree.
  const std::string prefix = "..\\..\\";
  // A name without the prefix can't be mapped to the tree. The empty result makes checkSites
  // report it.
  if (module.compare(0, prefix.size(), prefix) != 0) return lines;
  // "..\..\rtsrc\rtUTF8" loses its prefix, gets forward slashes and becomes rtsrc/rtUTF8.cpp under
  // XERRT_SOURCE_DIR.
  std::string path = module.substr(prefix.size());
  for (char& ch : path)
    if (ch == '\\') ch = '/';
  std::ifstream in(std::string(XERRT_SOURCE_DIR) + "/" + path + ".cpp");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool recordsAFailure(const std::string& line) {
  // This compares text only. The recorded line must be the one on which the name of the call and
  // its parenthesis stand, not a later line of its arguments.
  for (const char* call : {"XER_FAIL(", "RT_FAIL(", "rtErrSetData("})
    if (line.find(call) != std::string::npos) return true;
  return false;
}

// Checks each site of the context's trace; there must be one at least.
// Returns the sites, as "unit:line".
std::set<std::string> checkSites(const ASN1CTXT& c, const std::string& what) {
  std::set<std::string> sites;
  // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and can't be
  // used in a function that returns one.
  EXPECT_NE(0, c.errorInfo.stkx) << what << ": nothing recorded";
  for (unsigned i = 0; i < c.errorInfo.stkx; ++i) {
    const ASN1ErrLocn& at = c.errorInfo.stack[i];
    // Making a string from a null pointer is undefined. An empty name matches no file, so it ends
    // as an ordinary test failure.
    const std::string module = at.module != nullptr ? at.module : "";
    const std::string site = module + ":" + std::to_string(at.lineno);
    sites.insert(site);
    const std::vector<std::string>& lines = sourceLines(module);
    if (lines.empty()) {
      // The order of these branches matters: the file must exist and the line must lie within it
      // before the last one may index the list.
      ADD_FAILURE() << what << ": " << site << " names no source file";
    } else if (at.lineno < 1 || static_cast<size_t>(at.lineno) > lines.size()) {
      ADD_FAILURE() << what << ": " << site << " is beyond the " << lines.size()
                    << " lines of its file";
    } else if (!recordsAFailure(lines[at.lineno - 1])) {
      // Recorded lines count from 1 and the list from 0, hence the 1 taken off.
      ADD_FAILURE() << what << ": " << site << " records nothing: " << lines[at.lineno - 1];
    }
  }
  return sites;
}

// Fixture with one context per test. Its two helpers clear the error record, provoke a failure,
// and pass the trace through checkSites, gathering the sites in a set that a test can examine
// afterwards.
class TraceSites : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, rtInitContext(&c, nullptr)); }
  void TearDown() override { rtFreeContext(&c); }

  // Runs decode on text installed as the decode buffer; it must fail.
  void decodeFails(const char* name, const std::string& text,
                   const std::function<int(ASN1CTXT*)>& decode) {
    const std::string what = std::string(name) + " of \"" + text + "\"";
    // The trace must come from this decode alone, not from the text tried before it.
    rtErrReset(&c);
    // The size takes in the NUL that c_str() supplies, so even an empty text is installed as one
    // byte. The buffer points into the caller's string, which outlives the decode.
    ASSERT_EQ(0, xerSetDecBufPtr(&c, reinterpret_cast<const unsigned char*>(text.c_str()),
                                 static_cast<uint32_t>(text.size() + 1)));
    EXPECT_NE(0, decode(&c)) << what;
    for (const std::string& s : checkSites(c, what)) seen.insert(s);
  }

  // Runs encode into fixed buffers of every size shorter than its whole
  // output; each run must fail.
  void encodeFails(const char* name, const std::function<int(ASN1CTXT*)>& encode) {
    for (int canonical = 0; canonical <= 1; ++canonical) {
      for (uint8_t level : {0, 1, 45}) {
        rtCtxtClearFlag(&c, FLAG_CANONICAL);  // set by xerSetEncBufPtr, never cleared
        // With a null buffer the output grows as needed. This first run must succeed, and it gives
        // the full length for this layout and level.
        ASSERT_EQ(0, xerSetEncBufPtr(&c, nullptr, 0, canonical));
        c.indentLevel = level;
        ASSERT_EQ(0, encode(&c)) << name;
        const uint32_t whole = xerGetMsgLen(&c);
        // One block serves all the sizes, as only the size passed changes. The pointer is never
        // null, so size 0 means a fixed buffer with no room and not a growing one.
        std::vector<unsigned char> buf(whole + 1);
        // An output of 50 bytes is tried with sizes 0 to 49, so the cut falls once before each
        // byte and each write gets its turn to be the one that fails.
        for (uint32_t size = 0; size < whole; ++size) {
          const std::string what = std::string(name) + (canonical ? " canonical" : "") +
                                   " at level " + std::to_string(level) + " into " +
                                   std::to_string(size) + " bytes";
          rtErrReset(&c);
          ASSERT_EQ(0, xerSetEncBufPtr(&c, buf.data(), size, canonical));
          // The level must be that of the measuring run, or the full length found there would not
          // apply here.
          c.indentLevel = level;
          EXPECT_NE(0, encode(&c)) << what;
          for (const std::string& s : checkSites(c, what)) seen.insert(s);
        }
      }
    }
  }

  ASN1CTXT c;
  // Sites as "unit:line". The fixture is built anew for each test, so this starts empty.
  std::set<std::string> seen;
};

// Feeds each decoder text it must refuse. Many texts are just outside a limit, such as 128 for 8
// bits signed or 65536 for 16 bits unsigned, while others are malformed or empty, so that
// different checks of the same unit are reached.
TEST_F(TraceSites, DecoderFailuresNameLinesOfTheirUnits) {
  const struct {
    const char* name;
    std::vector<std::string> texts;
    // Wraps decoders with different output types in one signature. The decoded value is a local
    // that is thrown away, as only the failure and its trace count.
    std::function<int(ASN1CTXT*)> decode;
  } cases[] = {
      {"xerDecInt", {"", "x", "1 2", "99999999999", "-"},
       [](ASN1CTXT* p) { int32_t v; return xerDecInt(p, &v); }},
      {"xerDecInt8", {"128", "x"}, [](ASN1CTXT* p) { int8_t v; return xerDecInt8(p, &v); }},
      {"xerDecInt16", {"-32769"}, [](ASN1CTXT* p) { int16_t v; return xerDecInt16(p, &v); }},
      {"xerDecUInt", {"-1", "4294967296"}, [](ASN1CTXT* p) { uint32_t v; return xerDecUInt(p, &v); }},
      {"xerDecUInt8", {"256"}, [](ASN1CTXT* p) { uint8_t v; return xerDecUInt8(p, &v); }},
      {"xerDecUInt16", {"65536", "y"}, [](ASN1CTXT* p) { uint16_t v; return xerDecUInt16(p, &v); }},
      {"xerDecInt64", {"9223372036854775808", "1x"},
       [](ASN1CTXT* p) { int64_t v; return xerDecInt64(p, &v); }},
      {"xerDecUInt64", {"18446744073709551616", ""},
       [](ASN1CTXT* p) { uint64_t v; return xerDecUInt64(p, &v); }},
      {"xerDecBigInt", {"12a", ""},
       [](ASN1CTXT* p) { const char* v; return xerDecBigInt(p, &v, 10); }},
      {"xerDecBool", {"<maybe/>", "<true/>x"}, [](ASN1CTXT* p) { uint8_t v; return xerDecBool(p, &v); }},
      {"xmlDecBool", {"maybe"}, [](ASN1CTXT* p) { uint8_t v; return xmlDecBool(p, &v); }},
      {"xerDecReal", {"1.2.3", "x"}, [](ASN1CTXT* p) { double v; return xerDecReal(p, &v); }},
      {"xmlDecReal", {"e5", "1e"}, [](ASN1CTXT* p) { double v; return xmlDecReal(p, &v); }},
      {"xerDecObjId", {"1..2", "3.1", ""},
       [](ASN1CTXT* p) { ASN1OBJID v; return xerDecObjId(p, &v); }},
      {"xerDecObjId64", {"1..2", "3.1"},
       [](ASN1CTXT* p) { ASN1OID64 v; return xerDecObjId64(p, &v); }},
      {"xerDecRelativeOID", {"1.x"},
       [](ASN1CTXT* p) { ASN1OBJID v; return xerDecRelativeOID(p, &v); }},
      {"xerDecDynUTF8Str", {"a\xC0\x80"},
       [](ASN1CTXT* p) { const char* v; return xerDecDynUTF8Str(p, &v); }},
      {"xerDecDynAscCharStr", {"\xFF"},
       [](ASN1CTXT* p) { const char* v; return xerDecDynAscCharStr(p, &v); }},
      {"xerDecBMPStr", {"\xED\xA0\x80", "\xF0\x9F\x98\x80"},
       [](ASN1CTXT* p) { Asn116BitCharString v{}; return xerDecBMPStr(p, &v); }},
      {"xerDecUnivStr", {"\xC3"},
       [](ASN1CTXT* p) { Asn132BitCharString v{}; return xerDecUnivStr(p, &v); }},
      {"xerDecOctStr", {"0G", "001122"},
       [](ASN1CTXT* p) {
         // Two bytes of room, so "001122" is one octet too long, while "0G" fails on a character
         // that is no hex digit.
         unsigned char b[2];
         uint32_t n = 0;
         return xerDecOctStr(p, b, &n, sizeof b);
       }},
      {"xerDecDynOctStr", {"XY"}, [](ASN1CTXT* p) { ASN1DynOctStr v{}; return xerDecDynOctStr(p, &v); }},
      {"xerDecBitStr", {"012", "111111111"},
       [](ASN1CTXT* p) {
         // One byte holds 8 bits, so the nine digits overflow it. "012" fails on a digit that is
         // not binary.
         unsigned char b[1];
         uint32_t n = 0;
         return xerDecBitStr(p, b, &n, sizeof b);
       }},
      {"xerDecDynBitStr", {"10x"}, [](ASN1CTXT* p) { ASN1DynBitStr v{}; return xerDecDynBitStr(p, &v); }},
      {"xerDecBase64Str", {"QUJD=", "QUJDRA=="},
       [](ASN1CTXT* p) {
         // "QUJDRA==" stands for four bytes, one more than fits. "QUJD=" has a pad character after
         // a group that is already complete.
         unsigned char b[3];
         int32_t n = 0;
         return xerDecBase64Str(p, b, &n, sizeof b);
       }},
      {"xmlDecGeneralizedTime",
       {"x", "2024-13-01T00:00:00", "2024-02-30T00:00:00Z", "2024-01-01T00:00:00.", "-0000-01-01T00:00:00"},
       [](ASN1CTXT* p) { const char* v; return xmlDecGeneralizedTime(p, &v); }},
      {"xmlDecUTCTime", {"2024-01-01T00:00:00", "1949-01-01T00:00:00Z", "2000-01-01T00:00:00+01:60"},
       [](ASN1CTXT* p) { const char* v; return xmlDecUTCTime(p, &v); }},
  };
  for (const auto& k : cases)
    for (const std::string& text : k.texts) decodeFails(k.name, text, k.decode);
}

TEST_F(TraceSites, ChunkDecoderFailuresNameLinesOfTheirUnits) {
  const struct {
    const char* name;
    const char* chars;
    // These decoders take no context. Their failures are looked for in the one that the memory
    // buffer was initialised with.
    int (*decode)(ASN1MemBuf*, const char*, int32_t, uint8_t);
  } cases[] = {{"xerDecOctStrMemBuf", "0q", xerDecOctStrMemBuf},
               {"xerDecBitStrMemBuf", "102", xerDecBitStrMemBuf}};
  for (const auto& k : cases) {
    ASN1MemBuf m;
    // Ties the buffer to the fixture's context, which is why checkSites can be given that context
    // below.
    rtMemBufInit(&c, &m, 0);
    rtErrReset(&c);
    // Both texts start with good digits and go wrong on the last one, q for hex and 2 for binary.
    EXPECT_NE(0, k.decode(&m, k.chars, static_cast<int32_t>(std::strlen(k.chars)), 0)) << k.name;
    checkSites(c, k.name);
    // The buffer is local to the loop, so it is released on each pass, while the context is still
    // alive.
    rtMemBufFree(&m);
  }
}

TEST_F(TraceSites, TimeTextFailuresNameLinesOfTheirUnit) {
  const struct {
    const char* name;
    const char* value;
    int (*parse)(ASN1CTXT*, const char*, ASN1DateTime*);
  } parses[] = {
      {"rtParseGeneralizedTime", "2024", rtParseGeneralizedTime},
      {"rtParseGeneralizedTime", "20240101120000.", rtParseGeneralizedTime},
      {"rtParseGeneralizedTime", "20240101120000+1", rtParseGeneralizedTime},
      {"rtParseGeneralizedTime", "20240101120000+0160", rtParseGeneralizedTime},
      {"rtParseGeneralizedTime", "20241301120000Z", rtParseGeneralizedTime},
      {"rtParseGeneralizedTime", "20240101120000Zx", rtParseGeneralizedTime},
      {"rtParseUTCTime", "2401011200", rtParseUTCTime},
      {"rtParseUTCTime", "240101120000Zx", rtParseUTCTime},
      {"rtParseXmlDateTime", "24-01-01T00:00:00", rtParseXmlDateTime},
      {"rtParseXmlDateTime", "2024-01-01", rtParseXmlDateTime},
      {"rtParseXmlDateTime", "2024-01-01T00:00:00+15:00", rtParseXmlDateTime},
      {"rtParseXmlDateTime", "999999999-12-31T24:00:00", rtParseXmlDateTime},
      {"rtParseXmlDateTime", nullptr, rtParseXmlDateTime},
  };
  // Each case fails for a reason of its own, found at a line of its own.
  std::set<std::string> timeSites;
  // Counts the failures provoked, to be compared at the end with the number of distinct sites.
  size_t count = 0;
  // Takes the sites of one failure, keeps those in rtTime and requires exactly one. Entries of
  // other units may be on the trace and are still checked by checkSites, but they don't count
  // towards the comparison.
  const auto collect = [&](const std::string& what) {
    ++count;
    std::set<std::string> here;
    for (const std::string& s : checkSites(c, what))
      if (s.find("\\rtTime:") != std::string::npos) here.insert(s);
    EXPECT_EQ(1u, here.size()) << what;
    timeSites.insert(here.begin(), here.end());
  };
  for (const auto& k : parses) {
    rtErrReset(&c);
    ASN1DateTime t{};
    EXPECT_NE(0, k.parse(&c, k.value, &t)) << k.name;
    // The null case needs a word of its own, as a null pointer can't be appended to a string.
    collect(std::string(k.name) + " of " + (k.value != nullptr ? k.value : "null"));
  }

  ASN1DateTime good{};
  // A good value to copy from. Each bad copy below differs in a single field, so its refusal can
  // only come from that field.
  ASSERT_EQ(0, rtParseXmlDateTime(&c, "2024-03-15T12:34:56Z", &good));
  ASN1DateTime badZone = good;
  badZone.tzKind = 7;
  ASN1DateTime farYear = good;
  farYear.year = 12345;
  // Far too little for "2024-03-15T12:34:56Z", which has 20 characters before any NUL.
  char small[4];
  const struct {
    const char* name;
    const ASN1DateTime* value;
    size_t outSize;
    int (*make)(ASN1CTXT*, const ASN1DateTime*, char**, size_t);
  } makes[] = {
      {"rtMakeGeneralizedTime of zone kind 7", &badZone, 0, rtMakeGeneralizedTime},
      {"rtMakeGeneralizedTime of year 12345", &farYear, 0, rtMakeGeneralizedTime},
      {"rtMakeUTCTime of year 12345", &farYear, 0, rtMakeUTCTime},
      {"rtMakeXmlDateTime into 4 bytes", &good, sizeof small, rtMakeXmlDateTime},
      {"rtMakeXmlDateTime of null", nullptr, 0, rtMakeXmlDateTime},
  };
  for (const auto& k : makes) {
    rtErrReset(&c);
    // Set afresh for each case, since the function gets the address of this pointer and could
    // change it.
    char* out = small;
    EXPECT_NE(0, k.make(&c, k.value, &out, k.outSize)) << k.name;
    collect(k.name);
  }
  // The 13 parses and 5 makes give 18 failures. If two of them were recorded at the same line, the
  // set would be smaller than the count. A new case must therefore fail at a line that no other
  // case uses.
  EXPECT_EQ(count, timeSites.size());
}

TEST_F(TraceSites, EncoderWriteFailuresNameLinesOfTheirUnits) {
  // Static, because lambdas that capture nothing use this array, and such a lambda can't refer to
  // an ordinary local array.
  static const unsigned char kOctets[] = {0x01, 0xAB, 0xFF};
  // One, two and three bytes in UTF-8, so the sweep also cuts inside characters. The U+1F600 below
  // adds a form of four.
  static const uint16_t kBmp[] = {'A', 0x00E9, 0x20AC};
  static const uint32_t kUniv[] = {'A', 0x1F600};
  static const uint16_t kUni[] = {'h', 'i', 0};
  const ASN1OBJID oid = {4, {1, 2, 840, 113549}};
  ASN1OID64 oid64 = {};
  oid64.arcCount = 3;
  oid64.arcs[0] = 2;
  oid64.arcs[1] = 999;
  // Needs more than 32 bits, so it can't be written correctly through a 32-bit arc.
  oid64.arcs[2] = 1ull << 40;
  // The structure holds a plain pointer, so the const is cast away. The arrays are really
  // constant, and writing through these pointers would be undefined.
  const Asn116BitCharString bmp = {3, const_cast<uint16_t*>(kBmp)};
  const Asn132BitCharString univ = {2, const_cast<uint32_t*>(kUniv)};
  // With 300 characters in a name, most of the sizes tried end inside that name. The cases marked
  // long use it as the element name or, for one string, as the content.
  const std::string longName(300, 'n');
  const struct {
    const char* name;
    // Some of these lambdas refer to locals of the test by reference. That holds because
    // encodeFails runs them before the test returns.
    std::function<int(ASN1CTXT*)> encode;
  } cases[] = {
      {"xerEncStartDocument", [](ASN1CTXT* p) { return xerEncStartDocument(p); }},
      {"xerEncStartElement", [](ASN1CTXT* p) { return xerEncStartElement(p, "e", "a=\"1\""); }},
      {"xerEncStartElement long", [&](ASN1CTXT* p) { return xerEncStartElement(p, longName.c_str(), nullptr); }},
      {"xerEncEndElement",
       [](ASN1CTXT* p) {
         // The end tag is written without a start tag before it, so the state is set by hand. It
         // is set inside the lambda because encodeFails calls it once to measure and again for
         // each size, and each run must start alike.
         p->writerState = WRITER_END_TAG;
         return xerEncEndElement(p, "e");
       }},
      {"xerEncEndElement long",
       [&](ASN1CTXT* p) {
         p->writerState = WRITER_END_TAG;
         return xerEncEndElement(p, longName.c_str());
       }},
      {"xerEncEmptyElement", [](ASN1CTXT* p) { return xerEncEmptyElement(p, "e", "a=\"1\""); }},
      {"xerEncIndent", [](ASN1CTXT* p) { return xerEncIndent(p) != 0 ? -1 : xerEncNewLine(p); }},
      {"xerEncEndDocument",
       [](ASN1CTXT* p) {
         // The document needs an element before it can be ended. The state and level are then set
         // as they are after an outermost end tag.
         const int stat = xerEncEmptyElement(p, "e", nullptr);
         p->writerState = WRITER_END_TAG;
         p->indentLevel = 0;
         // If the buffer was already too small for the element, that status is returned and the
         // document is not ended, so the trace holds the first failure only.
         return stat != 0 ? stat : xerEncEndDocument(p);
       }},
      {"xerEncInt", [](ASN1CTXT* p) { return xerEncInt(p, -12345, "i"); }},
      {"xerEncInt long", [&](ASN1CTXT* p) { return xerEncInt(p, 7, longName.c_str()); }},
      {"xerEncUInt", [](ASN1CTXT* p) { return xerEncUInt(p, 4000000000u, nullptr); }},
      {"xerEncInt64", [](ASN1CTXT* p) { return xerEncInt64(p, INT64_MIN, "i"); }},
      {"xerEncUInt64", [](ASN1CTXT* p) { return xerEncUInt64(p, UINT64_MAX, ""); }},
      {"xerEncBigInt", [](ASN1CTXT* p) { return xerEncBigInt(p, "-123456789012345678901234567890", "b"); }},
      {"xerEncBool", [](ASN1CTXT* p) { return xerEncBool(p, 1, "b"); }},
      {"xerEncBool long", [&](ASN1CTXT* p) { return xerEncBool(p, 0, longName.c_str()); }},
      {"xmlEncBool", [](ASN1CTXT* p) { return xmlEncBool(p, 0, nullptr); }},
      {"xerEncNull", [](ASN1CTXT* p) { return xerEncNull(p, "n"); }},
      {"xerEncNull long", [&](ASN1CTXT* p) { return xerEncNull(p, longName.c_str()); }},
      {"xerEncNamedValue", [](ASN1CTXT* p) { return xerEncNamedValue(p, "red", "colour", nullptr); }},
      {"xmlEncNamedValue", [](ASN1CTXT* p) { return xmlEncNamedValue(p, "red", "colour", "a=\"b\""); }},
      {"xmlEncEnum", [](ASN1CTXT* p) { return xmlEncEnum(p, "blue"); }},
      {"xerEncReal", [](ASN1CTXT* p) { return xerEncReal(p, -1.5e300, "r"); }},
      {"xerEncReal long", [&](ASN1CTXT* p) { return xerEncReal(p, 2.5, longName.c_str()); }},
      {"xmlEncReal", [](ASN1CTXT* p) { return xmlEncReal(p, 0.1, nullptr); }},
      {"xerEncObjId", [&](ASN1CTXT* p) { return xerEncObjId(p, &oid, nullptr); }},
      {"xerEncObjId64", [&](ASN1CTXT* p) { return xerEncObjId64(p, &oid64, "o"); }},
      {"xerEncRelativeOID", [&](ASN1CTXT* p) { return xerEncRelativeOID(p, &oid, "r"); }},
      {"xerEncAscCharStr", [](ASN1CTXT* p) { return xerEncAscCharStr(p, "a<b&c", "s"); }},
      {"xerEncAscCharStr long", [&](ASN1CTXT* p) { return xerEncAscCharStr(p, longName.c_str(), "s"); }},
      {"xerEncAscCharStr empty", [](ASN1CTXT* p) { return xerEncAscCharStr(p, "", "s"); }},
      {"xerEncBMPStr", [&](ASN1CTXT* p) { return xerEncBMPStr(p, &bmp, "s"); }},
      {"xerEncBMPStr long", [&](ASN1CTXT* p) { return xerEncBMPStr(p, &bmp, longName.c_str()); }},
      {"xerEncUnivStr", [&](ASN1CTXT* p) { return xerEncUnivStr(p, &univ, nullptr); }},
      {"xerEncUniCharStr", [](ASN1CTXT* p) { return xerEncUniCharStr(p, kUni, "u"); }},
      {"xerEncXmlCharData", [](ASN1CTXT* p) { return xerEncXmlCharData(p, "x&y\x01", 4); }},
      {"xerEncOctStr", [](ASN1CTXT* p) { return xerEncOctStr(p, sizeof kOctets, kOctets, "o"); }},
      {"xerEncBase64Str", [](ASN1CTXT* p) { return xerEncBase64Str(p, sizeof kOctets, kOctets, "o"); }},
      {"xerEncBitStr binary",
       [](ASN1CTXT* p) { return xerEncBitStr(p, 12, kOctets, "b", ASN1STRTYPE_BINARY); }},
      {"xerEncBitStr hex", [](ASN1CTXT* p) { return xerEncBitStr(p, 12, kOctets, "b", ASN1STRTYPE_HEX); }},
      {"xerEncOpenType",
       [](ASN1CTXT* p) {
         static const char kText[] = "<x>1</x>";
         // Leaves out the NUL of the array, so 8 bytes are passed.
         return xerEncOpenType(p, sizeof kText - 1, reinterpret_cast<const unsigned char*>(kText),
                               "open");
       }},
      {"xmlEncGeneralizedTime",
       [](ASN1CTXT* p) { return xmlEncGeneralizedTime(p, "20240229123456.5Z", "t"); }},
      {"xmlEncUTCTime", [](ASN1CTXT* p) { return xmlEncUTCTime(p, "240229123456+0100", "t"); }},
  };
  // Each case makes six sweeps: two layouts, each at three levels.
  for (const auto& k : cases) encodeFails(k.name, k.encode);
  // The joined writes record the start tag's line break as the writer does.
  for (const char* unit : {"xerEncNewLine", "xerEncIndent", "xerEncStartElement"}) {
    // Asked for each unit on its own, so one that turns up can't cover for another that doesn't.
    bool found = false;
    for (const std::string& s : seen)
      found |= s.rfind(std::string("..\\..\\rtxersrc\\") + unit + ":", 0) == 0;
    EXPECT_TRUE(found) << unit << " is on no trace";
  }
}

TEST_F(TraceSites, RefusedValuesNameLinesOfTheirUnits) {
  // The first arc of an object identifier may only be 0, 1 or 2.
  const ASN1OBJID badOid = {2, {3, 1}};
  ASN1OID64 badOid64 = {};
  // A single arc, where an object identifier needs at least two.
  badOid64.arcCount = 1;
  // U+FFFF is not among the characters that XML allows.
  static const uint16_t kNonChar[] = {0xFFFF};
  const Asn116BitCharString badBmp = {1, const_cast<uint16_t*>(kNonChar)};
  const struct {
    const char* name;
    std::function<int(ASN1CTXT*)> encode;
  } cases[] = {
      {"xerEncObjId", [&](ASN1CTXT* p) { return xerEncObjId(p, &badOid, nullptr); }},
      {"xerEncObjId64", [&](ASN1CTXT* p) { return xerEncObjId64(p, &badOid64, nullptr); }},
      {"xerEncBMPStr", [&](ASN1CTXT* p) { return xerEncBMPStr(p, &badBmp, "s"); }},
      {"xerEncAscCharStr", [](ASN1CTXT* p) { return xerEncAscCharStr(p, "\xFF", "s"); }},
      {"xerEncBitStr", [](ASN1CTXT* p) { return xerEncBitStr(p, 8, nullptr, "b", ASN1STRTYPE_HEX); }},
      {"xmlEncGeneralizedTime", [](ASN1CTXT* p) { return xmlEncGeneralizedTime(p, "2024", "t"); }},
      {"xmlEncUTCTime", [](ASN1CTXT* p) { return xmlEncUTCTime(p, "2401011200", "t"); }},
      {"xerEncEndDocument", [](ASN1CTXT* p) { return xerEncEndDocument(p); }},
  };
  for (const auto& k : cases) {
    // The buffer grows as needed, so lack of room can't be what fails. The refusal has to come
    // from the argument or from the state of the writer.
    ASSERT_EQ(0, xerSetEncBufPtr(&c, nullptr, 0, 0));
    rtErrReset(&c);
    // Comes after the buffer is set up, so each case starts from the same state. The case for
    // xerEncEndDocument passes no value at all, and nothing has been written when it is called.
    c.writerState = WRITER_CONTENT;
    EXPECT_NE(0, k.encode(&c)) << k.name;
    checkSites(c, k.name);
  }
}

// The README's sample trace is the library's: the C example written
// canonically into a fixed buffer that holds the document but not its NUL.
TEST_F(TraceSites, ReadmeSampleTraceIsTheLibrarys) {
  std::ifstream in(std::string(XERRT_SOURCE_DIR) + "/README.md");
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Must match the README letter for letter, line breaks and fence included. Rewording that
  // sentence there means changing it here too.
  const std::string lead = "makes `xerEncEndDocument` fail, and the trace reads:\n\n```text\n";
  const size_t begin = readme.find(lead);
  ASSERT_NE(std::string::npos, begin) << "README.md has no sample trace";
  const size_t from = begin + lead.size();
  // Runs from just after the opening fence line up to the closing fence, so the line break after
  // the last trace line is part of the text compared.
  const std::string expected = readme.substr(from, readme.find("```", from) - from);

  // "<Msg><a>5</a></Msg>" is 5 + 3 + 1 + 4 + 6 = 19 bytes, so a NUL would be the twentieth.
  unsigned char buf[19];
  ASSERT_EQ(0, xerSetEncBufPtr(&c, buf, sizeof buf, 1));
  int stat = xerEncStartElement(&c, "Msg", nullptr);
  // The level is kept by hand, 1 for what is inside Msg and 0 again before its end tag.
  c.indentLevel = 1;
  if (stat == 0) stat = xerEncInt(&c, 5, "a");
  c.indentLevel = 0;
  if (stat == 0) stat = xerEncEndElement(&c, "Msg");
  ASSERT_EQ(0, stat);
  // Shows that the buffer is exactly full, so the failure that follows is over the terminator and
  // not the elements.
  ASSERT_EQ(19u, xerGetMsgLen(&c));
  EXPECT_NE(0, xerEncEndDocument(&c));
  char trace[512];
  rtErrFormatTrace(&c, trace, sizeof trace);
  // The whole text is compared, so a change in the trace or its format shows up here until the
  // README is updated.
  EXPECT_EQ(expected, trace);
  checkSites(c, "the README's sample");
}

}  // namespace
