// A catalogue of bad input, one table per decoder family: the near-misses of
// each grammar, invalid UTF-8, the bytes 0x80 to 0xFF where digits belong,
// a NUL inside the text, overflow at every width, very long numbers, a
// 129-arc identifier, a 400-digit exponent and the empty element of every
// type. Each text sits in a block of exactly its size, so an over-read
// traps under AddressSanitizer.

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <stdexcept>
#include <limits>
#include <string>
#include <vector>

#include "AllTypesModule.h"
#include "AllTypesModuleDec.hpp"
#include "PersonnelRecordModule.h"
#include "PersonnelRecordModuleDec.hpp"
#include "asn1xer.hpp"
#include "readers/readerTestUtil.h"
#include "reliabilityUtil.h"
#include "samples.h"
#include "testutil.h"

namespace {

using namespace std::string_literals;
using rel::Decoder;

// One row: the decoder, the text, the status; on success the value when the
// row names one (see rel::Decoder for its form).
struct Row {
  const Decoder* dec;
  std::string text;
  int stat;
  const char* value = nullptr;
  std::string valueText = std::string();  // used when value is null and this is not empty
};

void checkRows(const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.dec->name) + " on " +
                 (r.text.size() > 60 ? hex(r.text.substr(0, 60)) + "... (" + std::to_string(r.text.size()) + " bytes)"
                                     : hex(r.text)));
    const rel::Outcome o = rel::decodeOnce(*r.dec, r.text);
    EXPECT_EQ(r.stat, o.stat);
    if (r.stat == 0 && o.stat == 0) {
      if (r.value != nullptr) {
        EXPECT_EQ(r.value, o.value);
      } else if (!r.valueText.empty()) {
        EXPECT_EQ(r.valueText, o.value);
      }
    }
    // A failure is recorded with the status returned; a success leaves no
    // record.
    EXPECT_EQ(o.stat, o.recorded);
  }
}

std::string str128(__int128 v) {
  if (v == 0) return "0";
  const bool neg = v < 0;
  unsigned __int128 m = neg ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
  std::string s;
  while (m != 0) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  }
  return neg ? "-" + s : s;
}

// ---------------------------------------------------------------------------
// Integers

struct Width {
  const Decoder* dec;
  __int128 min;
  __int128 max;
};

template <class T>
Width width(const Decoder& d) {
  return {&d, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};
}

const Width kWidths[] = {width<int8_t>(rel::kInt8),     width<int16_t>(rel::kInt16),
                         width<int32_t>(rel::kInt32),   width<int64_t>(rel::kInt64),
                         width<uint8_t>(rel::kUInt8),   width<uint16_t>(rel::kUInt16),
                         width<uint32_t>(rel::kUInt32), width<uint64_t>(rel::kUInt64)};

TEST(BadInput, Integers) {
  const std::string digits30 = "1" + std::string(29, '0');
  const std::string digits10k(10000, '9');
  const std::string zeros10k = std::string(9999, '0') + "7";
  std::vector<Row> rows;
  for (const Width& w : kWidths) {
    const bool sgn = w.min < 0;
    const Decoder* d = w.dec;
    rows.push_back({d, str128(w.max), 0, nullptr, str128(w.max)});
    rows.push_back({d, str128(w.min), 0, nullptr, str128(w.min)});
    rows.push_back({d, str128(w.max + 1), ERR_TOO_BIG});
    rows.push_back({d, str128(w.max) + "0", ERR_TOO_BIG});
    if (sgn) {
      rows.push_back({d, str128(w.min - 1), ERR_TOO_BIG});
      rows.push_back({d, "-" + digits30, ERR_TOO_BIG});
      rows.push_back({d, "-" + digits10k, ERR_TOO_BIG});
    } else {
      rows.push_back({d, "-1", ERR_BAD_CHAR});
      rows.push_back({d, "-0", ERR_BAD_CHAR});
    }
    rows.push_back({d, digits30, ERR_TOO_BIG});
    rows.push_back({d, digits10k, ERR_TOO_BIG});
    // The overflow comes before the stray character at the decoder's own
    // width; the narrow ones read 32 bits first, which hold the value.
    const bool narrow = w.max < INT32_MAX;
    rows.push_back({d, str128(w.max + 1) + "x", narrow ? ERR_BAD_CHAR : ERR_TOO_BIG});
    rows.push_back({d, digits30 + "x", ERR_TOO_BIG});
    rows.push_back({d, zeros10k, 0, "7"});                        // leading zeros carry no weight
    rows.push_back({d, " \t12\r\n", 0, "12"});
    // Near-misses of an optional "-" and digits.
    rows.push_back({d, "", ERR_BAD_VALUE});
    rows.push_back({d, " \n ", ERR_BAD_VALUE});
    rows.push_back({d, "-", sgn ? ERR_BAD_VALUE : ERR_BAD_CHAR});
    for (const char* t : {"+", "+1", "--1", "-+1", "1-", "- 1", "1 2", "0x1F", "0X1F", "1e5", "1E5", "5a", "a5",
                          "1.0", "1.", ".5", "1,000", "1_000", "'1'", "\xD9\xA1" /* ARABIC-INDIC ONE */,
                          "\xEF\xBC\x91" /* FULLWIDTH ONE */, "1\xC2\xA0" /* no-break space */, "\xC2\xB9" /* ¹ */,
                          "5\x85", "\x7F" "1"})
      rows.push_back({d, t, ERR_BAD_CHAR});
  }
  checkRows(rows);
}

// The big-integer decoder takes any size; its failures are ERR_BAD_VALUE.
TEST(BadInput, BigIntegers) {
  std::vector<Row> rows;
  for (const Decoder* d : {&rel::kBigInt10, &rel::kBigInt16, &rel::kBigInt2}) {
    for (const char* t : {"", "  ", "-", " - ", "+", "+1", "--1", "1-", "- 1", "1 2", "5 x", "0x1F", "1e5", "5a",
                          "a5", "1.0", "1,000", "\xEF\xBC\x91", "1\xC2\xA0", "5\x85"})
      rows.push_back({d, t, ERR_BAD_VALUE});
  }
  rows.push_back({&rel::kBigInt10, " -0042\n", 0, "-0042"});
  rows.push_back({&rel::kBigInt16, "255", 0, "0xFF"});
  rows.push_back({&rel::kBigInt16, "0", 0, "0x0"});
  rows.push_back({&rel::kBigInt2, "5", 0, "0b101"});
  rows.push_back({&rel::kBigInt16, std::string(10000, '0'), 0, "0x0"});
  rows.push_back({&rel::kBigInt2, std::string(10000, '0') + "6", 0, "0b110"});
  rows.push_back({&rel::kBigInt16, "18446744073709551616", 0, "0x10000000000000000"});
  rows.push_back({&rel::kBigInt16, "-0", 0, "0x0"});
  rows.push_back({&rel::kBigInt16, "-000", 0, "0x0"});
  checkRows(rows);
}

// A 10,000-digit integer is read exactly: as it stands in radix 10, and
// converted in radix 2 and 16, where writing it again must give the same
// decimal digits.
TEST(BadInput, TenThousandDigitInteger) {
  std::string digits;
  for (int i = 0; i < 10000; ++i) digits += static_cast<char>('1' + (i * 7) % 9);
  for (const std::string& text : {digits, "-" + digits}) {
    SCOPED_TRACE(text.substr(0, 2));
    for (const Decoder* d : {&rel::kBigInt10, &rel::kBigInt16, &rel::kBigInt2}) {
      SCOPED_TRACE(d->name);
      const rel::Outcome o = rel::decodeOnce(*d, "\n " + text + " \n");
      ASSERT_EQ(0, o.stat);
      if (d == &rel::kBigInt10) {
        EXPECT_EQ(text, o.value);
        continue;
      }
      ASSERT_GT(o.value.size(), 2u);
      // The encoder takes the prefixed text back as the decoder gave it.
      ASN1CTXT c{};
      ASSERT_EQ(0, rtInitContext(&c, nullptr));
      ASSERT_EQ(0, xerSetEncBufPtr(&c, nullptr, 0, 1));
      ASSERT_EQ(0, xerEncBigInt(&c, o.value.c_str(), "")) << o.value.substr(0, 8);
      const std::string back(reinterpret_cast<const char*>(c.msgBuffer.data), c.msgBuffer.index);
      EXPECT_EQ(text, back) << "read as another number";
      rtFreeContext(&c);
    }
  }
}

// ---------------------------------------------------------------------------
// Booleans

TEST(BadInput, Booleans) {
  std::vector<Row> rows;
  for (const Decoder* d : {&rel::kXerBool, &rel::kXmlBool}) {
    const bool xml = d == &rel::kXmlBool;
    rows.push_back({d, " true\n", 0, "1"});
    rows.push_back({d, "\tfalse ", 0, "0"});
    rows.push_back({d, "1", xml ? 0 : ERR_BAD_VALUE, "1"});
    rows.push_back({d, "0", xml ? 0 : ERR_BAD_VALUE, "0"});
    for (const char* t : {"", "   ", "t", "tru", "truee", "True", "TRUE", "fals", "falsee", "False", "true false",
                          "truefalse", "tr ue", "<true/>", "true/", "yes", "no", "01", "00", "10", "-1", "+1", "1.0",
                          "2", "on", "\xEF\xBD\x94rue" /* fullwidth t */, "true\xC2\xA0", "\xC2\xA0true"})
      rows.push_back({d, t, ERR_BAD_VALUE});
  }
  checkRows(rows);
}

// ---------------------------------------------------------------------------
// Reals

TEST(BadInput, Reals) {
  const std::string zeros399(399, '0');
  const std::string nines400(400, '9');
  const struct { std::string text; int xer; int xml; std::string value; } cases[] = {
      // Accepted forms the near-misses are measured against.
      {"1.", 0, 0, "1"},
      {".5", 0, 0, "0.5"},
      {"1E5", 0, 0, "100000"},
      {"1.0e+5", 0, 0, "100000"},
      {" -2.5E-1 ", 0, 0, "-0.25"},
      {"-.5", 0, 0, "-0.5"},
      {"-5.", 0, 0, "-5"},
      {"1E-0", 0, 0, "1"},
      {"-0.0e0", 0, 0, "-0"},
      {"-0", 0, 0, "-0"},
      {"+1.0", ERR_BAD_REAL, 0, "1"},
      {"PLUS-INFINITY", 0, ERR_BAD_REAL, "inf"},
      {" MINUS-INFINITY\n", 0, ERR_BAD_REAL, "-inf"},
      {"NOT-A-NUMBER", 0, ERR_BAD_REAL, "nan"},
      {"INF", ERR_BAD_REAL, 0, "inf"},
      {"+INF", ERR_BAD_REAL, 0, "inf"},
      {"-INF", ERR_BAD_REAL, 0, "-inf"},
      {"NaN", ERR_BAD_REAL, 0, "nan"},
      // 400-digit exponents: leading zeros carry no weight, a huge exponent
      // is out of range upward and underflows to a zero of its sign downward.
      {"1e" + zeros399 + "5", 0, 0, "100000"},
      {"1.5E-" + zeros399 + "1", 0, 0, rel::realText(0.15)},
      {"1e" + nines400, ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1e+" + nines400, ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1e-" + nines400, 0, 0, "0"},
      {"-1e-" + nines400, 0, 0, "-0"},
      {"0e" + nines400, 0, 0, "0"},
      {"1e400", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"-1e400", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1e-400", 0, 0, "0"},
      // Exponents beyond 32 and 64 bits do not wrap around.
      {"1e4294967296", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1e4294967295", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1e-4294967296", 0, 0, "0"},
      {"1e18446744073709551616", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1e-18446744073709551617", 0, 0, "0"},
      {"0.001e4294967299", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      // 100,000-digit mantissas.
      {"1" + std::string(100000, '0') + "e-100000", 0, 0, "1"},
      {"0." + std::string(100000, '0') + "25E100001", 0, 0, "2.5"},
      {"1" + std::string(100000, '0'), ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"0." + std::string(100000, '0') + "1", 0, 0, "0"},
      {"4.9e-324", 0, 0, rel::realText(DBL_TRUE_MIN)},
      {"1.7976931348623157e308", 0, 0, rel::realText(DBL_MAX)},
      {"1.7976931348623159e308", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      // Near-misses.
      {"", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"  ", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {".", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"-", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"+", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"-.", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"+.", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {".e5", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"e5", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"E5", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1e", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1e+", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1e-", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1.0E", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1e+-5", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1e5.0", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1e5e5", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1.2.3", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1..2", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"--1", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"+-1", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"-+1", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"++1", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"0x1p3", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1,5", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1 .5", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1. 5", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1 e5", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1e 5", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1 2", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"5a", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1f", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1d", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"1.0\xC2\xA0", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"\xEF\xBC\x91.0", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"inf", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"-inf", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"Infinity", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"INFINITY", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"nan", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"NAN", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"NaN(1)", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"INF ", ERR_BAD_REAL, 0, "inf"},
      {"INFx", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"-PLUS-INFINITY", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"+PLUS-INFINITY", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"-NOT-A-NUMBER", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"PLUS-INFINITY.", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"PLUS_INFINITY", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"plus-infinity", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"PLUS-INFINIT", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"<PLUS-INFINITY/>", ERR_BAD_REAL, ERR_BAD_REAL, ""},
      {"MINUS-ZERO", ERR_BAD_REAL, ERR_BAD_REAL, ""},
  };
  std::vector<Row> rows;
  for (const auto& k : cases) {
    rows.push_back({&rel::kXerReal, k.text, k.xer, nullptr, k.value});
    rows.push_back({&rel::kXmlReal, k.text, k.xml, nullptr, k.value});
  }
  checkRows(rows);
}

// ---------------------------------------------------------------------------
// Octet strings

TEST(BadInput, HexOctetStrings) {
  const std::string fits(2 * rel::kBufOctets, 'A');
  const std::string tooLong = fits + "AB";
  const std::string fitsValue(2 * rel::kBufOctets, 'A');
  std::vector<Row> rows;
  const Decoder* skipping[] = {&rel::kXerHex, &rel::kXerDynHex, &rel::kHexMemBuf};
  const Decoder* strict[] = {&rel::kXmlHex, &rel::kXmlDynHex, &rel::kHexMemBufStrict};
  for (int s = 0; s < 2; ++s) {
    for (const Decoder* d : s == 0 ? skipping : strict) {
      const int ws = s == 0 ? 0 : ERR_BAD_HEX;
      const bool fixed = d == &rel::kXerHex || d == &rel::kXmlHex;
      rows.push_back({d, "", 0, ""});
      rows.push_back({d, "5a", 0, "5A"});  // hexadecimal here, as it must not be for an integer
      rows.push_back({d, "ABC", 0, "0ABC"});
      rows.push_back({d, "0aBc", 0, "0ABC"});
      rows.push_back({d, "AB CD", ws, "ABCD"});
      rows.push_back({d, " AB\n", ws, "AB"});
      rows.push_back({d, "\t\v\f\r", ws, ""});
      rows.push_back({d, fits, 0, fitsValue.c_str()});
      rows.push_back({d, tooLong, fixed ? ERR_STRING_OVERFLOW : 0, nullptr, tooLong});
      rows.push_back({d, "A" + fits, fixed ? ERR_STRING_OVERFLOW : 0, nullptr, "0A" + fits});  // odd: one octet more
      for (const char* t : {"0x1F", "0X1F", "G0", "1G", "g", "-1", "+1", "#FF", "FF;", "AB:CD", "A.B", "\xC2\xA0", "AB\xC2\xA0",
                            "\xEF\xBC\xA1" /* FULLWIDTH A */, "AB\x85", "'AB'H", "\x7F"})
        rows.push_back({d, t, ERR_BAD_HEX});
    }
  }
  checkRows(rows);
}

TEST(BadInput, Base64OctetStrings) {
  // 64 octets are 21 groups and one octet; 65, 21 groups and two.
  static_assert(rel::kBufOctets == 64, "the texts below fill 64 octets");
  std::string groups, groupsValue;
  for (int i = 0; i < 21; ++i) {
    groups += "QUJD";
    groupsValue += "414243";
  }
  const std::string fits = groups + "QQ==";
  const std::string tooLong = groups + "QUI=";
  std::vector<Row> rows;
  for (const Decoder* d : {&rel::kBase64, &rel::kDynBase64}) {
    rows.push_back({d, "", 0, ""});
    rows.push_back({d, "QUJD", 0, "414243"});
    rows.push_back({d, "QUI=", 0, "4142"});
    rows.push_back({d, "QQ==", 0, "41"});
    rows.push_back({d, "+/+/", 0, "FBFFBF"});
    rows.push_back({d, "QR==", 0, "41"});    // bits left over in the last sextet are ignored
    rows.push_back({d, "QUJ=", 0, "4142"});
    rows.push_back({d, fits, 0, nullptr, groupsValue + "41"});
    rows.push_back({d, tooLong, d == &rel::kBase64 ? ERR_BAD_BASE64 : 0, nullptr, groupsValue + "4142"});
    for (const char* t : {"Q", "QQ", "QUJ", "QQ=", "QQ===", "Q===", "====", "=QUJ", "QU=J", "Q=J=", "QUJD====",
                          "QUJD=", "QUJ D", " QUJD", "QUJD ", "QUJD\n", "QU\nJD", "QU-_", "QU.D", "QUJ\xC2\xA0",
                          "\xC2\xA0QU", "QUJ\x80", "QUJD=QUJ", "QQ==QUJD", "QUI=QUI="})
      rows.push_back({d, t, ERR_BAD_BASE64});
  }
  checkRows(rows);
}

// ---------------------------------------------------------------------------
// Bit strings and named bits

TEST(BadInput, BitStrings) {
  const std::string fits(8 * rel::kBufOctets, '1');
  const std::string tooLong = fits + "0";
  std::vector<Row> rows;
  const std::vector<const Decoder*> skipping = {&rel::kXerBits, &rel::kXerDynBits, &rel::kBitsMemBuf};
  const std::vector<const Decoder*> strict = {&rel::kXmlDynBits, &rel::kBitsMemBufStrict};
  for (int s = 0; s < 2; ++s) {
    for (const Decoder* d : s == 0 ? skipping : strict) {
      const int ws = s == 0 ? 0 : ERR_BAD_BINARY;
      rows.push_back({d, "", 0, ""});
      rows.push_back({d, "101", 0, "101"});
      rows.push_back({d, "1 0 1", ws, "101"});
      rows.push_back({d, "\n0\n", ws, "0"});
      rows.push_back({d, " \t", ws, ""});
      rows.push_back({d, tooLong, d == &rel::kXerBits ? ERR_STRING_OVERFLOW : 0, nullptr, tooLong});
      for (const char* t : {"2", "102", "0b101", "0x1", "-1", "+1", "1.0", "1,0", "'101'B", "a", "1a", "IO",
                            "1\xC2\xA0", "\xEF\xBC\x91", "1\x85"})
        rows.push_back({d, t, ERR_BAD_BINARY});
    }
  }
  // The named-bit decoder: the first character that is no white space
  // picks digits (white space then refused) or identifiers.
  const Decoder* n = &rel::kNamedBits;
  const struct { const char* text; int stat; const char* value; } named[] = {
      {"", 0, ""},
      {" \n\t", 0, ""},
      {"101", 0, "101"},
      {"\n101", 0, "101"},
      {"1 0 1", ERR_BAD_BINARY, nullptr},
      {"101 ", ERR_BAD_BINARY, nullptr},
      {"102", ERR_BAD_BINARY, nullptr},
      {"0b101", ERR_BAD_BINARY, nullptr},
      {"1a", ERR_BAD_BINARY, nullptr},
      {"1\xC2\xA0", ERR_BAD_BINARY, nullptr},
      {"a", 0, "1"},
      {"b a", 0, "1001"},
      {" a\tb\n", 0, "1001"},
      {"a  a", 0, "1"},
      {"c", ERR_NAME_NOT_FOUND, nullptr},
      {"a c", ERR_NAME_NOT_FOUND, nullptr},
      {"A", ERR_NAME_NOT_FOUND, nullptr},
      {"ab", ERR_NAME_NOT_FOUND, nullptr},
      {"a,b", ERR_NAME_NOT_FOUND, nullptr},
      {"2", ERR_NAME_NOT_FOUND, nullptr},
      {"-1", ERR_NAME_NOT_FOUND, nullptr},
      {"a 1", ERR_NAME_NOT_FOUND, nullptr},
      {"a\xC2\xA0" "b", ERR_NAME_NOT_FOUND, nullptr},
      {"last", 0, nullptr},
      {"far", ERR_STRING_OVERFLOW, nullptr},
      {"a far", ERR_STRING_OVERFLOW, nullptr},
  };
  for (const auto& k : named) rows.push_back({n, k.text, k.stat, k.value});
  rows.push_back({n, "last a", 0, nullptr, "1" + std::string(8 * rel::kBufOctets - 2, '0') + "1"});
  rows.push_back({n, fits, 0, nullptr, fits});
  rows.push_back({n, tooLong, ERR_STRING_OVERFLOW});
  checkRows(rows);
}

// ---------------------------------------------------------------------------
// Object identifiers

std::string arcs(int n) {
  std::string s = "1";
  for (int i = 1; i < n; ++i) s += "." + std::to_string(i % 50);
  return s;
}

TEST(BadInput, ObjectIdentifiers) {
  const int BAD = ERR_BAD_OBJID;
  const std::string zeros(40, '0');
  const struct { std::string text; int obj; int obj64; int rel; const char* value; } cases[] = {
      {"1.2", 0, 0, 0, "1.2"},
      {" 1.2\n", 0, 0, 0, "1.2"},
      {"2.999", 0, 0, 0, "2.999"},
      {"1.39", 0, 0, 0, "1.39"},
      {"1.2." + zeros + "5", 0, 0, 0, "1.2.5"},  // leading zeros carry no weight
      {"1.2.4294967295", 0, 0, 0, "1.2.4294967295"},
      {"1.2.4294967296", BAD, 0, BAD, "1.2.4294967296"},
      {"1.2.42949672950", BAD, 0, BAD, "1.2.42949672950"},
      {"1.2.18446744073709551615", BAD, 0, BAD, "1.2.18446744073709551615"},
      {"1.2.18446744073709551616", BAD, BAD, BAD, nullptr},
      {"1.2.184467440737095516150", BAD, BAD, BAD, nullptr},
      {arcs(128), 0, 0, 0, nullptr},
      {arcs(129), BAD, BAD, BAD, nullptr},
      {arcs(1000), BAD, BAD, BAD, nullptr},
      {"1.2." + std::string(10000, '9'), BAD, BAD, BAD, nullptr},
      {"1." + std::string(10000, '0') + "2", 0, 0, 0, "1.2"},
      // The first-arc rules hold for object identifiers only.
      {"1", BAD, BAD, 0, "1"},
      {"3.1", BAD, BAD, 0, "3.1"},
      {"1.40", BAD, BAD, 0, "1.40"},
      {"0.40", BAD, BAD, 0, "0.40"},
      // Near-misses of dotted decimal.
      {"", BAD, BAD, BAD, nullptr},
      {"  ", BAD, BAD, BAD, nullptr},
      {".", BAD, BAD, BAD, nullptr},
      {".1.2", BAD, BAD, BAD, nullptr},
      {"1..2", BAD, BAD, BAD, nullptr},
      {"1.2.", BAD, BAD, BAD, nullptr},
      {"1 .2", BAD, BAD, BAD, nullptr},
      {"1. 2", BAD, BAD, BAD, nullptr},
      {"1.2 3", BAD, BAD, BAD, nullptr},
      {"1,2", BAD, BAD, BAD, nullptr},
      {"1-2", BAD, BAD, BAD, nullptr},
      {"-1.2", BAD, BAD, BAD, nullptr},
      {"+1.2", BAD, BAD, BAD, nullptr},
      {"1.-2", BAD, BAD, BAD, nullptr},
      {"1.2.a", BAD, BAD, BAD, nullptr},
      {"1.2a", BAD, BAD, BAD, nullptr},
      {"0x1.2", BAD, BAD, BAD, nullptr},
      {"1.2e3", BAD, BAD, BAD, nullptr},
      {"{1 2}", BAD, BAD, BAD, nullptr},
      {"1.2\xC2\xA0", BAD, BAD, BAD, nullptr},
      {"1.\xEF\xBC\x92", BAD, BAD, BAD, nullptr},
      {"1.2\x85", BAD, BAD, BAD, nullptr},
  };
  std::vector<Row> rows;
  for (const auto& k : cases) {
    // A row without a value of its own reads back as its text.
    const std::string same = k.value == nullptr ? k.text : std::string();
    rows.push_back({&rel::kObjId, k.text, k.obj, k.value, same});
    rows.push_back({&rel::kObjId64, k.text, k.obj64, k.value, same});
    rows.push_back({&rel::kRelOid, k.text, k.rel, k.value, same});
  }
  checkRows(rows);
}

// ---------------------------------------------------------------------------
// Character strings

TEST(BadInput, CharacterStrings) {
  const struct { const char* what; std::string bytes; } invalid[] = {
      {"overlong NUL", "\xC0\x80"},
      {"overlong 2-byte", "\xC1\xBF"},
      {"overlong 3-byte", "\xE0\x80\x80"},
      {"overlong 3-byte top", "\xE0\x9F\xBF"},
      {"overlong 4-byte", "\xF0\x80\x80\x80"},
      {"overlong 4-byte top", "\xF0\x8F\xBF\xBF"},
      {"truncated 2-byte", "\xC3"},
      {"truncated 3-byte", "\xE2\x82"},
      {"truncated 4-byte", "\xF0\x9F\x98"},
      {"truncated before ASCII", "a\xE2\x82" "b"},
      {"truncated before another lead", "\xE2\x82\xC3\xA9"},
      {"high surrogate", "\xED\xA0\x80"},
      {"low surrogate", "\xED\xBF\xBF"},
      {"surrogate pair, each encoded", "\xED\xA0\xBD\xED\xB8\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"lead F5", "\xF5\x80\x80\x80"},
      {"5-byte form", "\xF8\x88\x80\x80\x80"},
      {"6-byte form", "\xFC\x84\x80\x80\x80\x80"},
      {"lone continuation", "\x80"},
      {"lone continuation BF", "\xBF"},
      {"continuation inside ASCII", "a\x80" "b"},
      {"byte FE", "\xFE"},
      {"byte FF", "\xFF"},
      {"Latin-1 text", "caf\xE9"},
  };
  std::vector<Row> rows;
  for (const auto& k : invalid) {
    for (const Decoder* d : {&rel::kAsc, &rel::kUTF8, &rel::kBMP, &rel::kUniv})
      rows.push_back({d, k.bytes, ERR_BAD_UTF8});
  }
  const struct { std::string text; int bmp; const char* cps; } valid[] = {
      {"", 0, ""},
      {" a b ", 0, "20 61 20 62 20"},  // white space is the string's own
      {"\xC2\x80", 0, "80"},
      {"\xC4\x80", 0, "100"},                     // low 8 bits 0
      {"\xED\x9F\xBF", 0, "D7FF"},               // the last before the surrogates
      {"\xEE\x80\x80", 0, "E000"},               // the first after them
      {"\xEF\xBF\xBF", 0, "FFFF"},
      {"\xF0\x90\x80\x80", ERR_BAD_VALUE, "10000"},
      {"\xF4\x8F\xBF\xBF", ERR_BAD_VALUE, "10FFFF"},
  };
  for (const auto& k : valid) {
    // The 8-bit string holds the UTF-8 bytes as they are.
    rows.push_back({&rel::kAsc, k.text, 0, nullptr, k.text});
    rows.push_back({&rel::kBMP, k.text, k.bmp, k.cps});
    rows.push_back({&rel::kUniv, k.text, 0, k.cps});
    rows.push_back({&rel::kUTF8, k.text, 0, nullptr, k.text});
  }
  checkRows(rows);
}

// ---------------------------------------------------------------------------
// Times

TEST(BadInput, Times) {
  const int SYN = ERR_BAD_VALUE;
  const int IMP = ERR_BAD_DATETIME;
  const struct { const char* text; int gen; int utc; const char* genValue; const char* utcValue; } cases[] = {
      {"2024-02-29T12:34:56Z", 0, 0, "20240229123456Z", "240229123456Z"},
      {" 2024-02-29T12:34:56Z\n", 0, 0, "20240229123456Z", "240229123456Z"},
      {"2023-02-29T12:00:00Z", IMP, IMP, nullptr, nullptr},
      {"2024-04-31T12:00:00Z", IMP, IMP, nullptr, nullptr},
      {"2024-13-01T00:00:00Z", IMP, IMP, nullptr, nullptr},
      {"2024-00-10T00:00:00Z", IMP, IMP, nullptr, nullptr},
      {"2024-02-00T00:00:00Z", IMP, IMP, nullptr, nullptr},
      {"2024-02-29T25:00:00Z", IMP, IMP, nullptr, nullptr},
      {"2024-02-29T12:60:00Z", IMP, IMP, nullptr, nullptr},
      {"", SYN, SYN, nullptr, nullptr},
      {"   ", SYN, SYN, nullptr, nullptr},
      {"20240229123456Z", SYN, SYN, nullptr, nullptr},  // the ASN.1 form is not the document's
      {"2024-02-29 12:34:56Z", SYN, SYN, nullptr, nullptr},
      {"2024-02-29t12:34:56Z", SYN, SYN, nullptr, nullptr},
      {"2024-2-29T12:34:56Z", SYN, SYN, nullptr, nullptr},
      {"2024-02-29T1:34:56Z", SYN, SYN, nullptr, nullptr},
      {"2024-02-29T12:34:5Z", SYN, SYN, nullptr, nullptr},
      {"2024-02-29T12:34:56ZZ", SYN, SYN, nullptr, nullptr},
      {"2024-02-29T12:34:56.Z", SYN, SYN, nullptr, nullptr},
      {"2024-02-29T12:34:56+1", SYN, SYN, nullptr, nullptr},
      {"2024-02-29T12:34:56Z x", SYN, SYN, nullptr, nullptr},
      {"2024/02/29T12:34:56Z", SYN, SYN, nullptr, nullptr},
      {"2024-02-29T12:34:56\xC2\xA0", SYN, SYN, nullptr, nullptr},
      {"\xEF\xBC\x92" "024-02-29T12:34:56Z", SYN, SYN, nullptr, nullptr},
      {"2024-02-29T12:34:56\x85", SYN, SYN, nullptr, nullptr},
      {"9999-12-31T23:59:59Z", 0, SYN, "99991231235959Z", nullptr},
      {"1950-01-01T00:00:00Z", 0, 0, "19500101000000Z", "500101000000Z"},
      // UTCTime holds the years 1950 to 2049, no fraction and no local time.
      {"1949-12-31T23:59:59Z", 0, SYN, "19491231235959Z", nullptr},
      {"2050-01-01T00:00:00Z", 0, SYN, "20500101000000Z", nullptr},
      {"2024-02-29T12:34:56.5Z", 0, SYN, "20240229123456.5Z", nullptr},
      {"2024-02-29T12:34:56.100", 0, SYN, "20240229123456.1", nullptr},
  };
  std::vector<Row> rows;
  // Texts far longer than any time.
  for (const Decoder* d : {&rel::kGenTime, &rel::kUTCTime}) {
    rows.push_back({d, "2024-02-29T12:34:56." + std::string(10000, '1') + "Z", SYN});
    rows.push_back({d, std::string(10000, '2') + "-02-29T12:34:56Z", SYN});
    rows.push_back({d, std::string(10000, '2'), SYN});
  }
  for (const auto& k : cases) {
    rows.push_back({&rel::kGenTime, k.text, k.gen, k.genValue});
    rows.push_back({&rel::kUTCTime, k.text, k.utc, k.utcValue});
  }
  checkRows(rows);
}

// The empty element of the open type is an empty text, read as such.
TEST(BadInput, EmptyOpenType) {
  checkRows({{&rel::kOpenType, "", 0, ""}});
}

// ---------------------------------------------------------------------------
// Across families

// Each byte from 0x80 to 0xFF, put where a digit (or a letter of a word)
// belongs, is refused with the family's status: none of them is a digit or
// white space for any decoder.
TEST(BadInput, HighBytesWhereDigitsBelong) {
  const struct { const Decoder* dec; const char* text; size_t at; int stat; } cases[] = {
      {&rel::kInt8, "12", 1, ERR_BAD_CHAR},         {&rel::kInt16, "12", 0, ERR_BAD_CHAR},
      {&rel::kInt32, "12", 1, ERR_BAD_CHAR},        {&rel::kInt64, "-12", 1, ERR_BAD_CHAR},
      {&rel::kUInt8, "12", 1, ERR_BAD_CHAR},        {&rel::kUInt16, "12", 0, ERR_BAD_CHAR},
      {&rel::kUInt32, "12", 1, ERR_BAD_CHAR},       {&rel::kUInt64, "12", 1, ERR_BAD_CHAR},
      {&rel::kBigInt10, "12", 1, ERR_BAD_VALUE},    {&rel::kBigInt16, "12", 0, ERR_BAD_VALUE},
      {&rel::kXerBool, "true", 2, ERR_BAD_VALUE},   {&rel::kXmlBool, "1", 0, ERR_BAD_VALUE},
      {&rel::kXerReal, "1.5E3", 0, ERR_BAD_REAL},   {&rel::kXerReal, "1.5E3", 2, ERR_BAD_REAL},
      {&rel::kXerReal, "1.5E3", 4, ERR_BAD_REAL},   {&rel::kXmlReal, "1.5E3", 1, ERR_BAD_REAL},
      {&rel::kXmlReal, "1.5E3", 4, ERR_BAD_REAL},   {&rel::kXerHex, "AB", 1, ERR_BAD_HEX},
      {&rel::kXmlHex, "AB", 0, ERR_BAD_HEX},        {&rel::kXerDynHex, "AB", 1, ERR_BAD_HEX},
      {&rel::kXmlDynHex, "AB", 1, ERR_BAD_HEX},     {&rel::kHexMemBuf, "AB", 1, ERR_BAD_HEX},
      {&rel::kHexMemBufStrict, "AB", 0, ERR_BAD_HEX}, {&rel::kBase64, "QUJD", 2, ERR_BAD_BASE64},
      {&rel::kDynBase64, "QUJD", 3, ERR_BAD_BASE64}, {&rel::kXerBits, "10", 1, ERR_BAD_BINARY},
      {&rel::kXerDynBits, "10", 0, ERR_BAD_BINARY}, {&rel::kXmlDynBits, "10", 1, ERR_BAD_BINARY},
      {&rel::kBitsMemBuf, "10", 1, ERR_BAD_BINARY}, {&rel::kBitsMemBufStrict, "10", 0, ERR_BAD_BINARY},
      {&rel::kNamedBits, "10", 1, ERR_BAD_BINARY},  {&rel::kObjId, "1.2", 2, ERR_BAD_OBJID},
      {&rel::kObjId64, "1.2", 0, ERR_BAD_OBJID},    {&rel::kRelOid, "1.2", 2, ERR_BAD_OBJID},
      {&rel::kGenTime, "2024-02-29T12:34:56Z", 3, ERR_BAD_VALUE},
      {&rel::kUTCTime, "2024-02-29T12:34:56Z", 12, ERR_BAD_VALUE},
  };
  std::vector<Row> rows;
  for (const auto& k : cases) {
    for (int b = 0x80; b <= 0xFF; ++b) {
      std::string t = k.text;
      t[k.at] = static_cast<char>(b);
      rows.push_back({k.dec, t, k.stat});
    }
  }
  checkRows(rows);
}

// The decoders that fill a caller's buffer, given buffers of every size
// around the value's, each an exactly sized heap block so that a write past
// it traps: too small a buffer gives the overflow status, any other the
// value.
struct Sized {
  const char* name;
  std::string text;
  int32_t need;  // octets the value takes
  int overflow;
  std::string value;
  int (*run)(ASN1CTXT* c, const rel::ExactText& t, unsigned char* buf, int32_t size, std::string* value);
};

const ASN1NamedBitEntry kXY[] = {{"x", 0}, {"y", 20}, {nullptr, 0}};

int namedInto(ASN1CTXT* c, const rel::ExactText& t, unsigned char* buf, int32_t size, std::string* value) {
  ASN1MemBuf m;
  rtMemBufInit(c, &m, 0);
  m.callerState = 0;
  uint32_t n = 0;
  const uint32_t room = static_cast<uint32_t>(size);
  int stat = xmlDecNamedBitStr(&m, buf, room, &n, kXY, t.chars(), t.size());
  if (stat == 0) stat = xmlDecNamedBitStr(&m, buf, room, &n, kXY, nullptr, 0);
  if (stat == 0) *value = rel::bitsOf(buf, n);
  rtMemBufFree(&m);
  return stat;
}

TEST(BadInput, FixedBuffersOfEverySize) {
  const std::string bits21 = "101100111000111101011";
  const Sized cases[] = {
      {"xerDecOctStr", " 01 23 45 67 89 AB C ", 7, ERR_STRING_OVERFLOW, "00123456789ABC",
       [](ASN1CTXT* c, const rel::ExactText&, unsigned char* buf, int32_t size, std::string* v) {
         uint32_t n = 0;
         const int stat = xerDecOctStr(c, buf, &n, size);
         if (stat == 0) *v = rel::hexOf(buf, n);
         return stat;
       }},
      {"xmlDecOctStr", "0123456789ABCD", 7, ERR_STRING_OVERFLOW, "0123456789ABCD",
       [](ASN1CTXT* c, const rel::ExactText&, unsigned char* buf, int32_t size, std::string* v) {
         uint32_t n = 0;
         const int stat = xmlDecOctStr(c, buf, &n, size);
         if (stat == 0) *v = rel::hexOf(buf, n);
         return stat;
       }},
      {"xerDecBase64Str", "QUJDREVGRw==", 7, ERR_BAD_BASE64, "41424344454647",
       [](ASN1CTXT* c, const rel::ExactText&, unsigned char* buf, int32_t size, std::string* v) {
         int32_t n = 0;
         const int stat = xerDecBase64Str(c, buf, &n, size);
         if (stat == 0) *v = rel::hexOf(buf, static_cast<size_t>(n));
         return stat;
       }},
      {"xerDecCopyOctStr, shifted", "0123456789ABC", 7, ERR_STRING_OVERFLOW, "00123456789ABC",
       [](ASN1CTXT* c, const rel::ExactText& t, unsigned char* buf, int32_t size, std::string* v) {
         ASN1MemBuf m;
         rtMemBufInit(c, &m, 0);
         int stat = xerDecOctStrMemBuf(&m, t.chars(), t.size(), 1);
         if (stat == 0) stat = xerFinalizeMemBuf(&m);
         uint32_t n = 0;
         if (stat == 0) stat = xerDecCopyOctStr(c, buf, &n, size, 1);
         if (stat == 0) *v = rel::hexOf(buf, n);
         rtMemBufFree(&m);
         return stat;
       }},
      {"xerDecBitStr", "1011 0011 1000 1111 0101 1", 3, ERR_STRING_OVERFLOW, bits21,
       [](ASN1CTXT* c, const rel::ExactText&, unsigned char* buf, int32_t size, std::string* v) {
         uint32_t n = 0;
         const int stat = xerDecBitStr(c, buf, &n, size);
         if (stat == 0) *v = rel::bitsOf(buf, n);
         return stat;
       }},
      {"xerDecCopyBitStr", bits21, 3, ERR_STRING_OVERFLOW, bits21,
       [](ASN1CTXT* c, const rel::ExactText& t, unsigned char* buf, int32_t size, std::string* v) {
         ASN1MemBuf m;
         rtMemBufInit(c, &m, 0);
         int stat = xerDecBitStrMemBuf(&m, t.chars(), t.size(), 0);
         const int16_t lastBits = m.bitOffset;
         if (stat == 0) stat = xerFinalizeMemBuf(&m);
         uint32_t n = 0;
         if (stat == 0) stat = xerDecCopyBitStr(c, buf, &n, size, lastBits);
         if (stat == 0) *v = rel::bitsOf(buf, n);
         rtMemBufFree(&m);
         return stat;
       }},
      {"xmlDecNamedBitStr, digits", bits21, 3, ERR_STRING_OVERFLOW, bits21, namedInto},
      {"xmlDecNamedBitStr, identifiers", "y x", 3, ERR_STRING_OVERFLOW, "1" + std::string(19, '0') + "1",
       namedInto},
  };
  for (const auto& k : cases) {
    for (int32_t size = 0; size <= k.need + 2; ++size) {
      SCOPED_TRACE(std::string(k.name) + ", " + std::to_string(size) + " octets");
      ASN1CTXT c{};
      ASSERT_EQ(0, rtInitContext(&c, nullptr));
      const rel::ExactText text(k.text);
      ASSERT_EQ(0, text.install(&c));
      std::unique_ptr<unsigned char[]> buf(new unsigned char[static_cast<size_t>(size)]);
      std::string got;
      const int stat = k.run(&c, text, buf.get(), size, &got);
      if (size < k.need) {
        EXPECT_EQ(k.overflow, stat);
      } else {
        EXPECT_EQ(0, stat);
        EXPECT_EQ(k.value, got);
      }
      rtFreeContext(&c);
    }
  }
}

// A reference &#0; that reached a decoder would be a NUL inside the text.
// The decoders of element text take the text before it, those that count
// the installed size included; the chunked ones, which are given a count
// and no terminator, meet the NUL as a character that is no digit, and the
// named-bit decoder as one of the delimiters of its identifiers.
TEST(BadInput, NulInsideTheText) {
  std::vector<Row> rows = {
      {&rel::kInt32, "12\0" "34"s, 0, "12"},
      {&rel::kUInt64, "12\0" "x"s, 0, "12"},
      {&rel::kInt32, "\0" "12"s, ERR_BAD_VALUE},
      {&rel::kBigInt10, "12\0" "34"s, 0, "12"},
      {&rel::kXerBool, "true\0" "x"s, 0, "1"},
      {&rel::kXerReal, "1.5\0" "e3"s, 0, "1.5"},
      {&rel::kXmlReal, "\0" "1"s, ERR_BAD_REAL},
      {&rel::kXerHex, "AB\0" "CD"s, 0, "AB"},
      {&rel::kXerDynHex, "AB\0" "CD"s, 0, "AB"},
      {&rel::kXmlDynHex, "AB\0" "CD"s, 0, "AB"},
      {&rel::kHexMemBuf, "AB\0" "CD"s, ERR_BAD_HEX},
      {&rel::kBase64, "QUJD\0" "QUJD"s, 0, "414243"},
      {&rel::kXerBits, "10\0" "1"s, 0, "10"},
      {&rel::kXmlDynBits, "10\0" "1"s, 0, "10"},
      {&rel::kBitsMemBuf, "10\0" "1"s, ERR_BAD_BINARY},
      {&rel::kNamedBits, "10\0" "1"s, ERR_BAD_BINARY},
      {&rel::kNamedBits, "a\0" "b"s, 0, "1001"},  // a delimiter between identifiers
      {&rel::kNamedBits, "a \0"s, 0, "1"},
      {&rel::kObjId, "1.2\0" ".3"s, 0, "1.2"},
      {&rel::kAsc, "ab\0" "c"s, 0, "ab"},
      {&rel::kUTF8, "ab\0" "c"s, 0, "ab"},
      {&rel::kBMP, "ab\0" "c"s, 0, "61 62"},
      {&rel::kUniv, "ab\0" "c"s, 0, "61 62"},
      {&rel::kGenTime, "2024-02-29T12:34:56Z\0" "x"s, 0, "20240229123456Z"},
  };
  checkRows(rows);
}

// ---------------------------------------------------------------------------
// XML-level traps in whole documents: a reference to the NUL character, an
// empty reference, a reference to a surrogate or beyond U+10FFFF, a
// control character XML 1.0 cannot carry, raw bytes that are no UTF-8.
// Both readers refuse each as malformed, and decodeXML returns the status.
// References that are well-formed reach the decoders as their characters.

template <class R>
class DocumentTraps : public ::testing::Test {};
TYPED_TEST_SUITE(DocumentTraps, ReaderTypes, ReaderNames);

const char kRecord[] =
    "<PersonnelRecord><name><givenName>John</givenName><initial>P</initial><familyName>Smith</familyName></name>"
    "<number>51</number><title>Director</title><dateOfHire>19710917</dateOfHire><nameOfSpouse><givenName>Mary"
    "</givenName><initial>T</initial><familyName>Smith</familyName></nameOfSpouse></PersonnelRecord>";

std::string withText(const std::string& doc, const std::string& from, const std::string& to) {
  std::string d = doc;
  const size_t at = d.find(from);
  if (at == std::string::npos) throw std::runtime_error("no " + from);
  return d.replace(at, from.size(), to);
}

TYPED_TEST(DocumentTraps, PersonnelRecord) {
  const std::string doc = kRecord;
  const struct { const char* what; std::string doc; int stat; } cases[] = {
      {"&#0; alone", "<PersonnelRecord>&#0;</PersonnelRecord>", ERR_XML_PARSE},
      {"&#; alone", "<PersonnelRecord>&#;</PersonnelRecord>", ERR_XML_PARSE},
      {"&#xD800; alone", "<PersonnelRecord>&#xD800;</PersonnelRecord>", ERR_XML_PARSE},
      {"&#0; in a string", withText(doc, "John", "J&#0;hn"), ERR_XML_PARSE},
      {"&#x0; in a string", withText(doc, "John", "J&#x0;hn"), ERR_XML_PARSE},
      {"&#0; in a number", withText(doc, ">51<", ">5&#0;1<"), ERR_XML_PARSE},
      {"&#; in a string", withText(doc, "John", "J&#;hn"), ERR_XML_PARSE},
      {"&#x; in a string", withText(doc, "John", "J&#x;hn"), ERR_XML_PARSE},
      {"&#xD800; in a string", withText(doc, "John", "J&#xD800;hn"), ERR_XML_PARSE},
      {"&#xDFFF; in a number", withText(doc, ">51<", ">5&#xDFFF;<"), ERR_XML_PARSE},
      {"&#x110000;", withText(doc, "John", "J&#x110000;hn"), ERR_XML_PARSE},
      {"&#1;", withText(doc, "John", "J&#1;hn"), ERR_XML_PARSE},
      {"&#xFFFE;", withText(doc, "John", "J&#xFFFE;hn"), ERR_XML_PARSE},
      {"&#99999999999;", withText(doc, "John", "J&#99999999999;hn"), ERR_XML_PARSE},
      {"&#-1;", withText(doc, "John", "J&#-1;hn"), ERR_XML_PARSE},
      {"& alone", withText(doc, "John", "J&hn"), ERR_XML_PARSE},
      {"unknown entity", withText(doc, "John", "J&oh;n"), ERR_XML_PARSE},
      {"raw NUL byte", withText(doc, "John", "J\0hn"s), ERR_XML_PARSE},
      {"raw control byte", withText(doc, "John", "J\x01hn"), ERR_XML_PARSE},
      {"overlong UTF-8", withText(doc, "John", "J\xC0\xAFhn"), ERR_XML_PARSE},
      {"UTF-8 surrogate", withText(doc, "John", "J\xED\xA0\x80hn"), ERR_XML_PARSE},
      {"lone continuation byte", withText(doc, "John", "J\x80hn"), ERR_XML_PARSE},
      {"truncated sequence", withText(doc, "John", "J\xE2\x82hn"), ERR_XML_PARSE},
      {"byte FF", withText(doc, "John", "J\xFFhn"), ERR_XML_PARSE},
      {"above U+10FFFF in UTF-8", withText(doc, "John", "J\xF4\x90\x80\x80hn"), ERR_XML_PARSE},
      {"high byte in a number", withText(doc, ">51<", ">5\xB9<"), ERR_XML_PARSE},
      // Well-formed references: the decoder sees 5a, 5 1, and the digits.
      {"5&#x61; in a number", withText(doc, ">51<", ">5&#x61;<"), ERR_BAD_CHAR},
      {"&#x35;&#x31;", withText(doc, ">51<", ">&#x35;&#x31;<"), 0},
      {"5&#32;1 in a number", withText(doc, ">51<", ">5&#32;1<"), ERR_BAD_CHAR},
      {"&#xA0; after a number", withText(doc, ">51<", ">51&#xA0;<"), ERR_BAD_CHAR},
      {"&#x661; as a digit", withText(doc, ">51<", ">&#x661;<"), ERR_BAD_CHAR},
      {"&#xB9; in a number", withText(doc, ">51<", ">5&#xB9;<"), ERR_BAD_CHAR},
      // Empty elements: a SEQUENCE lacks its mandatory components, an
      // INTEGER its digits; an empty string and an empty SEQUENCE OF are values.
      {"empty record", "<PersonnelRecord></PersonnelRecord>", ERR_MISSING_ELEMENT},
      {"empty name",
       withText(doc, "<name><givenName>John</givenName><initial>P</initial><familyName>Smith</familyName></name>",
                "<name></name>"),
       ERR_MISSING_ELEMENT},
      {"empty number", withText(doc, ">51<", "><"), ERR_BAD_VALUE},
      {"empty title", withText(doc, ">Director<", "><"), 0},
      {"empty children", withText(doc, "</PersonnelRecord>", "<children></children></PersonnelRecord>"), 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ASN1XERDecodeBuffer buf(bytes(k.doc), static_cast<uint32_t>(k.doc.size()));
    PersonnelRecord value{};
    PersonnelRecordSAXHandler handler(buf, &value);
    handler.init(0);
    TypeParam reader(&handler);
    int stat = 0;
    try {
      stat = buf.decodeXML(&reader);
    } catch (OSRTSAXException& e) {
      stat = e.getStatus();
    }
    EXPECT_EQ(k.stat, stat);
    if (k.stat == ERR_XML_PARSE) {
      EXPECT_NE(nullptr, reader.getParseError(nullptr, nullptr));
    }
    if (k.stat == 0) {
      EXPECT_EQ(51, value.number);
    }
  }
}

// The same traps in the fields of AllTypes whose decoders read digits,
// words or code points.
TYPED_TEST(DocumentTraps, AllTypes) {
  ASN1CTXT c{};
  ASSERT_EQ(0, rtInitContext(&c, nullptr));
  ASSERT_EQ(0, xerSetEncBufPtr(&c, nullptr, 0, 1));
  ASSERT_EQ(0, xerEnc_AllTypes(&c, &allTypesSample, nullptr));
  const std::string doc(reinterpret_cast<const char*>(c.msgBuffer.data), c.msgBuffer.index);
  rtFreeContext(&c);
  auto field = [&](const std::string& name, const std::string& text) {
    const std::string open = "<" + name + ">";
    const size_t b = doc.find(open);
    const size_t e = doc.find("</" + name + ">", b);
    if (b == std::string::npos || e == std::string::npos) throw std::runtime_error("no field " + name);
    std::string d = doc;
    return d.replace(b + open.size(), e - b - open.size(), text);
  };
  const struct { const char* what; std::string doc; int stat; } cases[] = {
      {"&#0; in int64", field("int64", "1&#0;"), ERR_XML_PARSE},
      {"&#0; in bigInt", field("bigInt", "&#0;"), ERR_XML_PARSE},
      {"&#; in real", field("real", "1.&#;5"), ERR_XML_PARSE},
      {"&#xD800; in utf8", field("utf8", "&#xD800;"), ERR_XML_PARSE},
      {"&#xDC00; in bmp", field("bmp", "&#xDC00;"), ERR_XML_PARSE},
      {"&#x110000; in univ", field("univ", "&#x110000;"), ERR_XML_PARSE},
      {"&#0; in octets", field("octets", "0A&#0;"), ERR_XML_PARSE},
      {"raw byte in oid", field("oid", "1.\xB2"), ERR_XML_PARSE},
      {"5&#x61; in int32", field("int32", "5&#x61;"), ERR_BAD_CHAR},
      {"5&#x61; in int64", field("int64", "5&#x61;"), ERR_BAD_CHAR},
      {"5&#x61; in bigInt", field("bigInt", "5&#x61;"), ERR_BAD_VALUE},
      {"&#x35;&#x61; in octets", field("octets", "&#x35;&#x61;"), 0},
      {"&#x47; in octets", field("octets", "&#x47;"), ERR_BAD_HEX},
      {"&#x32; in bits", field("bits", "1&#x32;"), ERR_BAD_BINARY},
      {"&#x2C; in oid", field("oid", "1&#x2C;2"), ERR_BAD_OBJID},
      {"&#x1F600; in bmp", field("bmp", "&#x1F600;"), ERR_BAD_VALUE},
      {"&#x1F600; in univ", field("univ", "&#x1F600;"), 0},
      // A word spelt with references is still a word, where an element
      // must name the value.
      {"&#x74;rue in flag", field("flag", "&#x74;rue"), ERR_BAD_VALUE},
      {"&#x50;LUS-INFINITY in real", field("real", "&#x50;LUS-INFINITY"), ERR_BAD_VALUE},
      // The empty element of each field that has element text.
      {"empty int32", field("int32", ""), ERR_BAD_VALUE},
      {"empty int64", field("int64", ""), ERR_BAD_VALUE},
      {"empty bigInt", field("bigInt", ""), ERR_BAD_VALUE},
      {"empty real", field("real", ""), ERR_BAD_REAL},
      {"empty octets", field("octets", ""), 0},
      {"empty bits", field("bits", ""), 0},
      {"empty oid", field("oid", ""), ERR_BAD_OBJID},
      {"empty relOid", field("relOid", ""), ERR_BAD_OBJID},
      {"empty utf8", field("utf8", ""), 0},
      {"empty bmp", field("bmp", ""), 0},
      {"empty univ", field("univ", ""), 0},
      {"empty optInt", field("optInt", ""), ERR_BAD_VALUE},
      {"empty list element", field("list", "<INTEGER></INTEGER>"), ERR_BAD_VALUE},
      // BOOLEAN and ENUMERATED are an empty element inside, so neither is
      // empty; an open type, a SEQUENCE OF and a NULL may be.
      {"empty flag", field("flag", ""), ERR_BAD_VALUE},
      {"empty colour", field("colour", ""), ERR_BAD_VALUE},
      {"empty open", field("open", ""), 0},
      {"empty list", field("list", ""), 0},
      {"null as a pair of tags", withText(doc, "<null/>", "<null></null>"), 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ASN1XERDecodeBuffer buf(bytes(k.doc), static_cast<uint32_t>(k.doc.size()));
    AllTypes value{};
    AllTypesSAXHandler handler(buf, &value);
    handler.init(0);
    TypeParam reader(&handler);
    int stat = 0;
    try {
      stat = buf.decodeXML(&reader);
    } catch (OSRTSAXException& e) {
      stat = e.getStatus();
    }
    EXPECT_EQ(k.stat, stat) << k.doc;
  }
}

}  // namespace
