#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

using EncFn = int (*)(ASN1CTXT*, double, const char*);
using DecFn = int (*)(ASN1CTXT*, double*);

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

uint64_t bitsOf(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

double fromBits(uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// Equal bit for bit, or both NaN.
bool sameReal(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || bitsOf(a) == bitsOf(b);
}

std::string show(double v) {
  char b[48];
  std::snprintf(b, sizeof b, "%.17g (%016llx)", v, static_cast<unsigned long long>(bitsOf(v)));
  return b;
}

const char* kXerUnit = "..\\..\\rtxersrc\\xerEncReal";

}  // namespace

TEST(RealSpecials, GettersAndTests) {
  EXPECT_TRUE(std::isinf(rtGetPlusInfinity()) && rtGetPlusInfinity() > 0);
  EXPECT_TRUE(std::isinf(rtGetMinusInfinity()) && rtGetMinusInfinity() < 0);
  EXPECT_TRUE(std::isnan(rtGetNaN()));
  EXPECT_EQ(bitsOf(-0.0), bitsOf(rtGetMinusZero()));

  // Each value against the four tests: plus infinity, minus infinity, NaN, minus zero.
  const struct { double v; const char* name; int pinf, minf, nan, mzero; } cases[] = {
      {kInf, "+inf", 1, 0, 0, 0},
      {-kInf, "-inf", 0, 1, 0, 0},
      {kNaN, "nan", 0, 0, 1, 0},
      {-kNaN, "-nan", 0, 0, 1, 0},
      {fromBits(0x7FF0000000000001u), "signalling nan", 0, 0, 1, 0},
      {-0.0, "-0", 0, 0, 0, 1},
      {0.0, "+0", 0, 0, 0, 0},
      {DBL_MAX, "max", 0, 0, 0, 0},
      {-DBL_MAX, "-max", 0, 0, 0, 0},
      {-DBL_TRUE_MIN, "-least subnormal", 0, 0, 0, 0},
      {-1.0, "-1", 0, 0, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.pinf, rtIsPlusInfinity(k.v) != 0);
    EXPECT_EQ(k.minf, rtIsMinusInfinity(k.v) != 0);
    EXPECT_EQ(k.nan, rtIsNaN(k.v) != 0);
    EXPECT_EQ(k.mzero, rtIsMinusZero(k.v) != 0);
  }
}

// The value text of each syntax, with no element around it. The expected
// digits are the exact decimal expansion of each double rounded to twenty
// fraction digits, less trailing zeros.
TEST_F(Ctxt, EncRealTexts) {
  const struct { double v; const char* basic; const char* canonical; const char* xml; } cases[] = {
      {0.0, "0", "0", "0"},
      {-0.0, "-0", "-0", "-0"},
      {kInf, "<PLUS-INFINITY/>", "<PLUS-INFINITY/>", "INF"},
      {-kInf, "<MINUS-INFINITY/>", "<MINUS-INFINITY/>", "-INF"},
      {kNaN, "<NOT-A-NUMBER/>", "<NOT-A-NUMBER/>", "NaN"},
      {-kNaN, "<NOT-A-NUMBER/>", "<NOT-A-NUMBER/>", "NaN"},
      {1.0, "1.0E+0", "1.0E0", "1.0E0"},
      {10.0, "1.0E+1", "1.0E1", "1.0E1"},
      {0.5, "5.0E-1", "5.0E-1", "5.0E-1"},
      {-2.5, "-2.5E+0", "-2.5E0", "-2.5E0"},
      {1024.0, "1.024E+3", "1.024E3", "1.024E3"},
      {0.375, "3.75E-1", "3.75E-1", "3.75E-1"},
      {1.0e22, "1.0E+22", "1.0E22", "1.0E22"},
      {0.0009765625, "9.765625E-4", "9.765625E-4", "9.765625E-4"},
      {0.1, "1.00000000000000005551E-1", "1.00000000000000005551E-1", "1.00000000000000005551E-1"},
      {-1e-5, "-1.0000000000000000818E-5", "-1.0000000000000000818E-5", "-1.0000000000000000818E-5"},
      {1e100, "1.0000000000000000159E+100", "1.0000000000000000159E100", "1.0000000000000000159E100"},
      {123456789012345678.0, "1.2345678901234568E+17", "1.2345678901234568E17", "1.2345678901234568E17"},
      {DBL_MAX, "1.79769313486231570815E+308", "1.79769313486231570815E308",
       "1.79769313486231570815E308"},
      {-DBL_MAX, "-1.79769313486231570815E+308", "-1.79769313486231570815E308",
       "-1.79769313486231570815E308"},
      {DBL_MIN, "2.22507385850720138309E-308", "2.22507385850720138309E-308",
       "2.22507385850720138309E-308"},
      {fromBits(0x000FFFFFFFFFFFFFu), "2.22507385850720088902E-308", "2.22507385850720088902E-308",
       "2.22507385850720088902E-308"},
      {DBL_TRUE_MIN, "4.94065645841246544177E-324", "4.94065645841246544177E-324",
       "4.94065645841246544177E-324"},
      {-DBL_TRUE_MIN, "-4.94065645841246544177E-324", "-4.94065645841246544177E-324",
       "-4.94065645841246544177E-324"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(show(k.v));
    ASSERT_EQ(0, encInit());
    ASSERT_EQ(0, xerEncReal(&c, k.v, ""));
    EXPECT_EQ(k.basic, out());
    ASSERT_EQ(0, encInit());
    ASSERT_EQ(0, xmlEncReal(&c, k.v, ""));
    EXPECT_EQ(k.xml, out());
    // The plain-XML form does not change with the canonical flag.
    ASSERT_EQ(0, encInit(true));
    ASSERT_EQ(0, xerEncReal(&c, k.v, ""));
    EXPECT_EQ(k.canonical, out());
    ASSERT_EQ(0, encInit(true));
    ASSERT_EQ(0, xmlEncReal(&c, k.v, ""));
    EXPECT_EQ(k.xml, out());
    rtCtxtClearFlag(&c, FLAG_CANONICAL);
  }
}

// The element around the value: default and given names, indentation, and
// the writer state left behind.
TEST_F(Ctxt, EncRealElement) {
  const struct {
    EncFn enc; double v; const char* name; bool canonical; uint8_t level; const char* expected;
    uint8_t state;
  } cases[] = {
      {xerEncReal, 0.0, nullptr, false, 0, "\n<REAL>0</REAL>", WRITER_END_TAG},
      {xerEncReal, -0.0, nullptr, true, 0, "<REAL>-0</REAL>", WRITER_END_TAG},
      {xerEncReal, kInf, nullptr, true, 0, "<REAL><PLUS-INFINITY/></REAL>", WRITER_END_TAG},
      {xerEncReal, -kInf, "r", false, 2, "\n      <r><MINUS-INFINITY/></r>", WRITER_END_TAG},
      {xerEncReal, -2.5, "", false, 3, "-2.5E+0", WRITER_CONTENT},
      {xerEncReal, 1024.0, "amount", true, 3, "<amount>1.024E3</amount>", WRITER_END_TAG},
      {xmlEncReal, kInf, nullptr, false, 0, "\n<REAL>INF</REAL>", WRITER_END_TAG},
      {xmlEncReal, kNaN, "x", false, 1, "\n   <x>NaN</x>", WRITER_END_TAG},
      {xmlEncReal, 0.5, "", true, 0, "5.0E-1", WRITER_CONTENT},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.expected);
    ASSERT_EQ(0, encInit(k.canonical));
    if (!k.canonical) rtCtxtClearFlag(&c, FLAG_CANONICAL);
    c.indentLevel = k.level;
    ASSERT_EQ(0, k.enc(&c, k.v, k.name));
    EXPECT_EQ(k.expected, out());
    EXPECT_EQ(k.state, c.writerState);
  }
}

// A short element goes out as one write; one with a long name in pieces.
TEST_F(Ctxt, EncRealWrites) {
  const std::string longName(300, 'r');
  const struct {
    EncFn enc; double v; const char* name; bool oneWrite; std::string expected;
  } cases[] = {
      {xerEncReal, 1024.0, nullptr, true, "\n   <REAL>1.024E+3</REAL>"},
      {xerEncReal, -kInf, "r", true, "\n   <r><MINUS-INFINITY/></r>"},
      {xmlEncReal, -0.0, "r", true, "\n   <r>-0</r>"},
      {xerEncReal, 0.5, "", true, "5.0E-1"},
      {xmlEncReal, 0.5, longName.c_str(), false, "\n   <" + longName + ">5.0E-1</" + longName + ">"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.expected.substr(0, 40));
    RecordingStream rs;
    ASSERT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, 0, OSRTSTRMF_OUTPUT));
    StreamGuard guard{&c};
    rtCtxtClearFlag(&c, FLAG_CANONICAL);
    c.indentLevel = 1;
    ASSERT_EQ(0, k.enc(&c, k.v, k.name));
    EXPECT_EQ(k.expected, rs.all());
    if (k.oneWrite) {
      EXPECT_EQ(1u, rs.writes.size());
    } else {
      EXPECT_GT(rs.writes.size(), 1u);
    }
  }
}

// A fixed buffer of every size too small for the element: the failure is
// recorded under the encoder, whichever write failed, and what went out is a
// prefix of the whole element.
TEST_F(Ctxt, EncRealShortBuffer) {
  const struct { EncFn enc; double v; const char* unit; } cases[] = {
      {xerEncReal, 1024.0, kXerUnit},
      {xerEncReal, -kInf, kXerUnit},
      {xmlEncReal, -DBL_TRUE_MIN, "..\\..\\rtxersrc\\xmlEncReal"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(show(k.v));
    ASSERT_EQ(0, encInit(true));
    ASSERT_EQ(0, k.enc(&c, k.v, "value"));
    const std::string whole = out();
    for (size_t size = 0; size < whole.size(); ++size) {
      SCOPED_TRACE(size);
      std::unique_ptr<unsigned char[]> buf(new unsigned char[size]);  // exact size: ASan guards the end
      ASSERT_EQ(0, xerSetEncBufPtr(&c, buf.get(), static_cast<uint32_t>(size), 1));
      rtErrReset(&c);
      EXPECT_EQ(ERR_BUF_OVERFLOW, k.enc(&c, k.v, "value"));
      EXPECT_EQ(ERR_BUF_OVERFLOW, c.errorInfo.status);
      ASSERT_GE(c.errorInfo.stkx, 1);
      EXPECT_STREQ(k.unit, c.errorInfo.stack[c.errorInfo.stkx - 1].module);
      EXPECT_EQ(whole.substr(0, c.msgBuffer.index), out());
    }
  }
}

// Encoding into a fixed buffer takes no memory from the context.
TEST(RealAlloc, EncodersAllocateNothing) {
  FailingHeap heap;
  ASN1CTXT c{};
  ASSERT_EQ(0, rtInitContext(&c, &heap.ops));
  unsigned char buf[256];
  const long before = heap.calls;
  for (double v : {0.0, -0.0, 0.1, -DBL_MAX, DBL_TRUE_MIN, kInf, -kInf, kNaN}) {
    for (bool canonical : {false, true}) {
      ASSERT_EQ(0, xerSetEncBufPtr(&c, buf, sizeof buf, canonical));
      if (!canonical) rtCtxtClearFlag(&c, FLAG_CANONICAL);
      EXPECT_EQ(0, xerEncReal(&c, v, "r"));
      EXPECT_EQ(0, xmlEncReal(&c, v, "r"));
    }
  }
  EXPECT_EQ(before, heap.calls);
  rtFreeContext(&c);
}

// Decoding: each text through both decoders. A status of 0 expects the
// value (compared bit for bit, NaN as NaN); a failure leaves the output as
// it was.
TEST_F(Ctxt, DecRealCases) {
  const double kLeast = DBL_TRUE_MIN;
  const std::string zeros400(400, '0');
  const std::string tinyLong = "0." + zeros400 + "1e401";
  const std::string bigLong = "1" + zeros400 + "e-400";
  // Out of range with the exponent's sign opposite to the magnitude's.
  const std::string tinyPlus = "0." + zeros400 + "1e10";
  const std::string hugeMinus = "1" + zeros400 + "e-10";
  const std::string hugeDigits = "1" + zeros400;
  const struct { std::string text; double v; int xerStat; int xmlStat; } cases[] = {
      // The forms both syntaxes share, and those that peers write.
      {"1.0E+0", 1.0, 0, 0},
      {"1.0e-2", 0.01, 0, 0},
      {".5", 0.5, 0, 0},
      {"5.", 5.0, 0, 0},
      {"5.E3", 5000.0, 0, 0},
      {".5e1", 5.0, 0, 0},
      {"1E5", 1e5, 0, 0},
      {"1e+5", 1e5, 0, 0},
      {"1.024E3", 1024.0, 0, 0},
      {"1.024E+3", 1024.0, 0, 0},
      {"1.0E-1", 0.1, 0, 0},
      {"1024.0", 1024.0, 0, 0},
      {"0.1", 0.1, 0, 0},
      {"1.00000000000000005551E-1", 0.1, 0, 0},
      {"007.50", 7.5, 0, 0},
      {"-2.5E+0", -2.5, 0, 0},
      {" 1.5 ", 1.5, 0, 0},
      {"\t\n\v\f\r 2.5\r\n", 2.5, 0, 0},
      {"-0", -0.0, 0, 0},
      {"-0.0e0", -0.0, 0, 0},
      {"0", 0.0, 0, 0},
      {"0e999999999999", 0.0, 0, 0},
      {"1e0000000000000000000001", 10.0, 0, 0},
      {tinyLong, 1.0, 0, 0},
      {bigLong, 1.0, 0, 0},
      // Rounding at the ends of the range: half the least subnormal
      // (2.4703282292062327208...e-324) rounds to even, that is to zero.
      {"4.9e-324", kLeast, 0, 0},
      {"-4.9e-324", -kLeast, 0, 0},
      {"2.4703282292062328e-324", kLeast, 0, 0},
      {"2.4703282292062327e-324", 0.0, 0, 0},
      {"2.47e-324", 0.0, 0, 0},
      {"2.4e-324", 0.0, 0, 0},
      {"1e-400", 0.0, 0, 0},
      {"-1e-400", -0.0, 0, 0},
      {"-1e-99999999999999999999", -0.0, 0, 0},
      {"0.000001e-320", 0.0, 0, 0},
      {"1e-320", 1e-320, 0, 0},
      {"1.7976931348623158e308", DBL_MAX, 0, 0},
      {"-1.7976931348623158e308", -DBL_MAX, 0, 0},
      {"1.7976931348623159e308", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"1e400", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"-1e400", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"0.0000001e316", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"1e99999999999999999999999", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"-" + tinyPlus, -0.0, 0, 0},
      {hugeMinus, 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {hugeDigits, 0, ERR_BAD_REAL, ERR_BAD_REAL},
      // Special values of each syntax, and those of the other.
      {"PLUS-INFINITY", kInf, 0, ERR_BAD_REAL},
      {" PLUS-INFINITY\n", kInf, 0, ERR_BAD_REAL},
      {"MINUS-INFINITY", -kInf, 0, ERR_BAD_REAL},
      {"NOT-A-NUMBER", kNaN, 0, ERR_BAD_REAL},
      {"INF", kInf, ERR_BAD_REAL, 0},
      {"+INF", kInf, ERR_BAD_REAL, 0},
      {"-INF ", -kInf, ERR_BAD_REAL, 0},
      {"NaN", kNaN, ERR_BAD_REAL, 0},
      {"-NaN", kNaN, ERR_BAD_REAL, 0},
      {"+1.5", 1.5, ERR_BAD_REAL, 0},
      {"+.5", 0.5, ERR_BAD_REAL, 0},
      // Refused by both.
      {"", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {" \t\n", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"-", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"+", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"- 1", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {".", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"-.", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {".E5", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"E5", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"1.0E", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"1.0E+", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"1.0E+ 5", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"1.0e+-5", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"1e5.5", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"1.0 x", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"1 .5", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"1..0", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"1,5", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"0x1p3", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"--1", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"-+1", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"+-1", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"1.5\xA0", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"\xA0" "1.5", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"1.5\x85", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"inf", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"nan", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"Infinity", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"INFx", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"plus-infinity", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"PLUS-INFINITYX", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"PLUS-INFINITY x", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"-PLUS-INFINITY", 0, ERR_BAD_REAL, ERR_BAD_REAL},
      {"PLUS-INFINIT", 0, ERR_BAD_REAL, ERR_BAD_REAL},
  };
  const struct { DecFn dec; const char* unit; bool xml; } decoders[] = {
      {xerDecReal, "..\\..\\rtxersrc\\xerDecReal", false},
      {xmlDecReal, "..\\..\\rtxersrc\\xmlDecReal", true},
  };
  for (const auto& d : decoders) {
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(d.xml ? "xml " : "xer ") + "\"" + k.text.substr(0, 40) + "\"");
      const int stat = d.xml ? k.xmlStat : k.xerStat;
      ASSERT_EQ(0, setText(k.text));
      rtErrReset(&c);
      double v = -1234.5;
      EXPECT_EQ(stat, d.dec(&c, &v));
      if (stat == 0) {
        EXPECT_TRUE(sameReal(k.v, v)) << show(v);
        EXPECT_EQ(0, c.errorInfo.status);
      } else {
        EXPECT_EQ(bitsOf(-1234.5), bitsOf(v));
        EXPECT_EQ(stat, c.errorInfo.status);
        ASSERT_EQ(1, c.errorInfo.stkx);
        EXPECT_STREQ(d.unit, c.errorInfo.stack[0].module);
      }
    }
  }
}

// A message buffer whose text starts further in, as a handler installs it.
TEST_F(Ctxt, DecRealFromIndex) {
  ASSERT_EQ(0, setText("xx 2.5E1"));
  c.msgBuffer.index = 2;
  double v = 0;
  EXPECT_EQ(0, xerDecReal(&c, &v));
  EXPECT_EQ(25.0, v);
  c.msgBuffer.index = 1;
  EXPECT_EQ(ERR_BAD_REAL, xmlDecReal(&c, &v));
  EXPECT_EQ(25.0, v);
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define XERRT_REAL_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define XERRT_REAL_UNDER_SANITIZER 1
#endif
#endif

#ifdef XERRT_REAL_UNDER_SANITIZER
constexpr int kRandomReals = 250000;  // keeps the sanitizer run to a few seconds
#else
constexpr int kRandomReals = 1000000;
#endif

// The shape each syntax must give a finite non-zero value: one non-zero
// digit, ".", fraction digits of which only a lone one may be "0" at the
// end, "E" and the exponent, signed always in BASIC-XER and otherwise only
// when negative, with no leading zeros.
bool wellFormed(const std::string& t, bool plusSign) {
  size_t i = t[0] == '-' ? 1 : 0;
  if (i + 3 > t.size() || t[i] < '1' || t[i] > '9' || t[i + 1] != '.') return false;
  const size_t e = t.find('E');
  if (e == std::string::npos || e < i + 3) return false;
  for (size_t k = i + 2; k < e; ++k) {
    if (!OS_ISDIGIT(t[k])) return false;
  }
  if (t[e - 1] == '0' && e != i + 3) return false;
  size_t x = e + 1;
  if (x < t.size() && t[x] == '+' && !plusSign) return false;
  if (plusSign && (x >= t.size() || (t[x] != '+' && t[x] != '-'))) return false;
  if (x < t.size() && (t[x] == '+' || t[x] == '-')) ++x;
  if (x >= t.size() || (t[x] == '0' && x + 1 != t.size())) return false;
  for (; x < t.size(); ++x) {
    if (!OS_ISDIGIT(t[x])) return false;
  }
  return true;
}

}  // namespace

// Every double (random bit patterns, plus the special and extreme ones)
// written by each encoder in each mode and read back by its decoder is the
// same double; NaN comes back as a NaN. The text of finite values also has
// the form of its syntax.
TEST(RealRoundTrip, RandomBitPatterns) {
  ASN1CTXT enc{}, dec{};
  ASSERT_EQ(0, rtInitContext(&enc, nullptr));
  ASSERT_EQ(0, rtInitContext(&dec, nullptr));
  const struct { EncFn enc; DecFn dec; bool canonical; bool plusSign; const char* name; } modes[] = {
      {xerEncReal, xerDecReal, false, true, "xer basic"},
      {xerEncReal, xerDecReal, true, false, "xer canonical"},
      {xmlEncReal, xmlDecReal, false, false, "xml"},
      {xmlEncReal, xmlDecReal, true, false, "xml canonical"},
  };
  std::vector<uint64_t> patterns = {0, 0x8000000000000000u, 0x7FF0000000000000u, 0xFFF0000000000000u,
                                    0x7FF8000000000000u, 0xFFF8000000000001u, 0x7FF0000000000001u,
                                    1, 0x800FFFFFFFFFFFFFu, 0x0010000000000000u,
                                    0x7FEFFFFFFFFFFFFFu, 0xFFEFFFFFFFFFFFFFu, 0x3FF0000000000000u};
  std::mt19937_64 gen(20261222);
  while (patterns.size() < static_cast<size_t>(kRandomReals)) patterns.push_back(gen());

  unsigned char buf[64];
  int failures = 0;
  for (const auto& m : modes) {
    SCOPED_TRACE(m.name);
    for (size_t i = 0; i < patterns.size() && failures < 10; ++i) {
      const uint64_t bits = patterns[i];
      const double v = fromBits(bits);
      ASSERT_EQ(0, xerSetEncBufPtr(&enc, buf, sizeof buf - 1, m.canonical));
      if (!m.canonical) rtCtxtClearFlag(&enc, FLAG_CANONICAL);
      ASSERT_EQ(0, m.enc(&enc, v, "")) << show(v);
      const uint32_t len = enc.msgBuffer.index;
      buf[len] = '\0';
      const std::string text(reinterpret_cast<const char*>(buf), len);
      // An XER special value is an empty element in the REAL element; the
      // decode handler hands its name to the decoder.
      if (buf[0] == '<') {
        ASSERT_EQ(0, std::memcmp(buf + len - 2, "/>", 2)) << text;
        buf[len - 2] = '\0';
        ASSERT_EQ(0, xerSetDecBufPtr(&dec, buf + 1, len - 3));
      } else {
        ASSERT_EQ(0, xerSetDecBufPtr(&dec, buf, len));
      }
      double back = 0;
      const int stat = m.dec(&dec, &back);
      const bool formOk = !std::isfinite(v) || v == 0.0 || wellFormed(text, m.plusSign);
      if (stat != 0 || !sameReal(v, back) || !formOk) {
        ADD_FAILURE() << show(v) << " -> \"" << text << "\" -> " << stat << " " << show(back);
        ++failures;
      }
    }
  }
  rtFreeContext(&enc);
  rtFreeContext(&dec);
}

// The digits are those of "%1.20E": the text, with its fraction padded back
// to twenty digits and its exponent to two, is what snprintf gives.
TEST(RealDigits, MatchPrintfConversion) {
  ASN1CTXT c{};
  ASSERT_EQ(0, rtInitContext(&c, nullptr));
  std::mt19937_64 gen(7);
  unsigned char buf[64];
  int failures = 0;
  for (int i = 0; i < 20000 && failures < 10; ++i) {
    const double v = fromBits(gen());
    if (!std::isfinite(v) || v == 0.0) continue;
    ASSERT_EQ(0, xerSetEncBufPtr(&c, buf, sizeof buf, 0));
    ASSERT_EQ(0, xerEncReal(&c, v, ""));
    std::string t(reinterpret_cast<const char*>(buf), c.msgBuffer.index);
    const size_t e = t.find('E');
    ASSERT_NE(std::string::npos, e) << t;
    const size_t point = t.find('.');
    std::string padded = t.substr(0, e) + std::string(20 - (e - point - 1), '0');
    const int exponent = std::atoi(t.c_str() + e + 1);
    char expText[8];
    std::snprintf(expText, sizeof expText, "E%+03d", exponent);
    padded += expText;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%1.20E", v);
    if (padded != expected) {
      ADD_FAILURE() << t << " vs " << expected;
      ++failures;
    }
  }
  rtFreeContext(&c);
}
