// Big integers of the base layer: parsing and writing in radix 2, 8, 10 and
// 16, digit counts, storage lent and grown, and memory failures.
#include <cctype>
#include <cstring>
#include <charconv>
#include <random>

#include "testutil.h"

namespace {

// An independent conversion to check against: long division of the decimal
// digits by radix^k, k digits of the radix at a time. Slow, but obviously
// right. dec is a magnitude without leading zeros.
std::string decimalToRadix(std::string dec, int radix) {
  if (dec == "0") return "0";
  const int k = radix == 8 ? 9 : radix == 16 ? 7 : 28;  // radix^k is 2^27 or 2^28
  uint64_t divisor = 1;
  for (int i = 0; i < k; ++i) divisor *= static_cast<uint64_t>(radix);
  std::string out;  // least significant digit first
  while (!(dec.size() == 1 && dec[0] == '0')) {
    std::string q;
    uint64_t r = 0;
    for (char ch : dec) {
      r = r * 10 + static_cast<uint64_t>(ch - '0');
      const uint64_t d = r / divisor;
      r %= divisor;
      if (!q.empty() || d != 0) q += static_cast<char>('0' + d);
    }
    if (q.empty()) q = "0";
    const bool last = q == "0";
    for (int i = 0; i < k && (!last || r != 0); ++i) {
      out += "0123456789ABCDEF"[r % static_cast<uint64_t>(radix)];
      r /= static_cast<uint64_t>(radix);
    }
    dec = q;
  }
  return std::string(out.rbegin(), out.rend());
}

// A random decimal magnitude of 1 to maxDigits digits, without leading zeros.
std::string randomDecimal(std::mt19937_64& rng, size_t maxDigits) {
  const size_t n = 1 + rng() % maxDigits;
  std::string s(1, static_cast<char>('1' + rng() % 9));
  while (s.size() < n) s += static_cast<char>('0' + rng() % 10);
  return rng() % 16 == 0 ? std::string("0") : s;
}

struct BigInt : Ctxt {
  ASN1BigInt b{};
  void SetUp() override {
    Ctxt::SetUp();
    rtBigIntInit(&b);
  }
  void TearDown() override {
    rtBigIntFree(&c, &b);
    Ctxt::TearDown();
  }
  // The value in a radix, or "!" and the status.
  std::string str(int radix) {
    const int n = rtBigIntDigitsNum(&b, radix);
    if (n < 0) return "!" + std::to_string(n);
    std::string s(static_cast<size_t>(n) + 1, '?');
    const int stat = rtBigIntToString(&c, &b, radix, &s[0], s.size());
    if (stat != 0) return "!" + std::to_string(stat);
    EXPECT_EQ('\0', s.back()) << "digit count and text disagree";
    EXPECT_EQ(static_cast<size_t>(n), std::strlen(s.c_str())) << "digit count and text disagree";
    s.pop_back();
    return s;
  }
};

TEST_F(BigInt, ConversionCases) {
  const struct { const char* text; int in; int out; const char* want; } cases[] = {
      {"0", 10, 10, "0"},
      {"-0", 10, 16, "0"},
      {"-000", 16, 10, "0"},
      {"000123", 10, 10, "123"},
      {"ff", 16, 10, "255"},
      {"fF", 16, 16, "FF"},
      {"-1F", 16, 10, "-31"},
      {"-31", 10, 16, "-1F"},
      {"-31", 10, 8, "-37"},
      {"-31", 10, 2, "-11111"},
      {"777", 8, 2, "111111111"},
      {"0000000000000000000000001", 2, 10, "1"},
      {"18446744073709551615", 10, 16, "FFFFFFFFFFFFFFFF"},
      {"18446744073709551616", 10, 16, "10000000000000000"},
      {"9999999999999999999", 10, 16, "8AC7230489E7FFFF"},       // 10^19 - 1: one chunk
      {"10000000000000000000", 10, 16, "8AC7230489E80000"},      // 10^19: two chunks
      {"8AC7230489E80000", 16, 10, "10000000000000000000"},
      {"8AC7230489E7FFFF", 16, 10, "9999999999999999999"},
      {"1000000000000000000000000000000000000000", 16, 8,
       "10000000000000000000000000000000000000000000000000000"},
      {"123456789ABCDEF0123456789ABCDEF", 16, 10, "1512366075204170929049582354406559215"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.text) + " radix " + std::to_string(k.in) + " to " + std::to_string(k.out));
    ASSERT_EQ(0, rtBigIntSetStr(&c, &b, k.text, k.in));
    EXPECT_EQ(k.want, str(k.out));
  }
}

TEST_F(BigInt, RefusedText) {
  const struct { const char* text; int radix; int stat; } cases[] = {
      {"", 10, ERR_BAD_VALUE},      {"-", 10, ERR_BAD_VALUE},   {"-", 16, ERR_BAD_VALUE},
      {"12a", 10, ERR_BAD_VALUE},   {"2", 2, ERR_BAD_VALUE},    {"8", 8, ERR_BAD_VALUE},
      {"G", 16, ERR_BAD_VALUE},     {"+5", 10, ERR_BAD_VALUE},  {"1-2", 10, ERR_BAD_VALUE},
      {" 5", 10, ERR_BAD_VALUE},    {"5 ", 10, ERR_BAD_VALUE},  {"--5", 10, ERR_BAD_VALUE},
      {"0x1F", 16, ERR_BAD_VALUE},  {"1\xB9", 10, ERR_BAD_VALUE}, {"9", 3, ERR_BAD_PARAM},
      {"9", 0, ERR_BAD_PARAM},      {"9", 36, ERR_BAD_PARAM},   {nullptr, 10, ERR_BAD_VALUE},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text ? k.text : "(null)");
    ASSERT_EQ(0, rtBigIntSetStr(&c, &b, "12345", 10));
    EXPECT_EQ(k.stat, rtBigIntSetStr(&c, &b, k.text, k.radix));
    EXPECT_EQ(k.stat, c.errorInfo.status);
    EXPECT_EQ("0", str(10)) << "a refused text leaves 0";
  }
}

TEST_F(BigInt, BadRadixAndShortBuffer) {
  ASSERT_EQ(0, rtBigIntSetStr(&c, &b, "-255", 10));
  for (int radix : {0, 1, 3, 9, 15, 17, 36}) {
    SCOPED_TRACE(radix);
    EXPECT_EQ(ERR_BAD_PARAM, rtBigIntDigitsNum(&b, radix));
    char buf[16];
    EXPECT_EQ(ERR_BAD_PARAM, rtBigIntToString(&c, &b, radix, buf, sizeof buf));
  }
  const struct { int radix; const char* want; } cases[] = {
      {10, "-255"}, {16, "-FF"}, {8, "-377"}, {2, "-11111111"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.radix);
    const size_t n = std::strlen(k.want);
    std::string buf(n + 4, 'x');
    EXPECT_EQ(ERR_BUF_OVERFLOW, rtBigIntToString(&c, &b, k.radix, &buf[0], n));
    EXPECT_EQ(std::string(n + 4, 'x'), buf) << "nothing is written into a short buffer";
    EXPECT_EQ(0, rtBigIntToString(&c, &b, k.radix, &buf[0], n + 1));
    EXPECT_STREQ(k.want, buf.c_str());
  }
}

// Conversions to and from radix 10 stop at RT_BIGINT_MAX_DEC_DIGITS decimal
// digits with ERR_TOO_BIG; the power-of-two radices among themselves do not.
TEST_F(BigInt, DecimalConversionLimit) {
  const size_t kMax = RT_BIGINT_MAX_DEC_DIGITS;
  const std::string nines(kMax, '9');
  const std::string power = "1" + std::string(kMax, '0');  // one digit too many
  const struct { std::string text; int radix; int stat; std::string dec; } cases[] = {
      {nines, 10, 0, nines},
      {"000" + nines, 10, 0, nines},  // leading zeros are no digits of the value
      {"-" + nines + "9", 10, ERR_TOO_BIG, ""},
      {power, 10, ERR_TOO_BIG, ""},
      {decimalToRadix(nines, 16), 16, 0, nines},  // counted exactly next to the power
      {decimalToRadix(power, 16), 16, 0, "!" + std::to_string(ERR_TOO_BIG)},
      {"1" + std::string(250000, '0'), 16, 0, "!" + std::to_string(ERR_TOO_BIG)},  // a million bits
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.text.size()) + " digits in radix " + std::to_string(k.radix));
    rtErrReset(&c);
    EXPECT_EQ(k.stat, rtBigIntSetStr(&c, &b, k.text.c_str(), k.radix));
    if (k.stat != 0) {
      EXPECT_EQ(k.stat, c.errorInfo.status);
      EXPECT_EQ("0", str(10));
      continue;
    }
    EXPECT_EQ(k.dec, str(10));
    if (k.radix == 16) {
      EXPECT_EQ(k.text, str(16)) << "no limit without radix 10";
    }
  }
  char buf[8];
  ASSERT_EQ(0, rtBigIntSetStr(&c, &b, decimalToRadix(power, 16).c_str(), 16));
  rtErrReset(&c);
  EXPECT_EQ(ERR_TOO_BIG, rtBigIntToString(&c, &b, 10, buf, sizeof buf));
  EXPECT_EQ(ERR_TOO_BIG, c.errorInfo.status);
}

// Powers of ten and the numbers just below them, read in hexadecimal: the
// decimal digit count is settled exactly where the bit length cannot tell.
TEST_F(BigInt, DecimalDigitsAtPowersOfTen) {
  std::string power = "1";
  for (int k = 1; k <= 700; ++k) {
    power += '0';
    const std::string nines(static_cast<size_t>(k), '9');
    for (const std::string& dec : {power, nines, power.substr(0, power.size() - 1) + "1"}) {
      SCOPED_TRACE(dec.size() > 40 ? std::to_string(dec.size()) + " digits" : dec);
      const std::string hexText = decimalToRadix(dec, 16);
      ASSERT_EQ(0, rtBigIntSetStr(&c, &b, hexText.c_str(), 16));
      EXPECT_EQ(static_cast<int>(dec.size()), rtBigIntDigitsNum(&b, 10));
      ASSERT_EQ(dec, str(10));
    }
  }
}

// Every width of the 64-bit range against the standard library's digits.
TEST_F(BigInt, MatchesToCharsOver64Bits) {
  std::mt19937_64 rng(64);
  std::vector<uint64_t> values = {0, 1, 7, 8, 15, 16, UINT64_MAX, UINT64_MAX - 1, 1ull << 63};
  for (int i = 0; i < 2000; ++i) values.push_back(rng() >> (rng() % 64));
  for (uint64_t v : values) {
    char dec[24];
    *std::to_chars(dec, dec + sizeof dec, v).ptr = '\0';
    SCOPED_TRACE(dec);
    for (int radix : {2, 8, 10, 16}) {
      char want[72];
      char* e = std::to_chars(want, want + sizeof want, v, radix).ptr;
      for (char* p = want; p != e; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
      ASSERT_EQ(0, rtBigIntSetStr(&c, &b, dec, 10));
      EXPECT_EQ(std::string(want, e), str(radix));
      ASSERT_EQ(0, rtBigIntSetStr(&c, &b, std::string(want, e).c_str(), radix));
      EXPECT_EQ(dec, str(10));
    }
  }
}

// Random numbers of up to 2,000 digits through every radix, against the
// long-division conversion, and back again.
TEST_F(BigInt, RandomRoundTrips) {
  std::mt19937_64 rng(2000);
  for (int i = 0; i < 60; ++i) {
    const std::string mag = randomDecimal(rng, 2000);
    const bool negative = rng() % 2 == 0 && mag != "0";
    const std::string dec = (negative ? "-" : "") + mag;
    SCOPED_TRACE(std::to_string(mag.size()) + " digits, case " + std::to_string(i));
    for (int radix : {2, 8, 16}) {
      SCOPED_TRACE(radix);
      ASSERT_EQ(0, rtBigIntSetStr(&c, &b, dec.c_str(), 10));
      const std::string want = (negative ? "-" : "") + decimalToRadix(mag, radix);
      const std::string got = str(radix);
      ASSERT_EQ(want, got);
      // Leading zeros and lower case are read too.
      std::string lower = "000" + got.substr(negative ? 1 : 0);
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      ASSERT_EQ(0, rtBigIntSetStr(&c, &b, ((negative ? "-" : "") + lower).c_str(), radix));
      ASSERT_EQ(dec, str(10));
    }
  }
}

TEST_F(BigInt, LentStorage) {
  const std::string dec = "-" + std::string(300, '7');  // 997 bits: 16 limbs
  const struct { size_t bytes; size_t offset; bool grows; } cases[] = {
      {128, 0, false}, {128, 1, true},  // misaligned: one limb less after rounding up
      {135, 1, false}, {16, 3, true}, {0, 0, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.bytes) + " bytes at offset " + std::to_string(k.offset));
    FailingHeap heap;
    ASN1CTXT h{};
    ASSERT_EQ(0, rtInitContext(&h, &heap.ops));
    alignas(8) unsigned char area[160];
    ASN1BigInt lent;
    rtBigIntInit(&lent);
    lent.mag = k.bytes ? area + k.offset : nullptr;
    lent.allocated = static_cast<uint32_t>(k.bytes);
    EXPECT_EQ(0, rtBigIntSetStr(&h, &lent, dec.c_str(), 10));
    EXPECT_EQ(k.grows, heap.calls != 0);
    char out[320];
    EXPECT_EQ(0, rtBigIntToString(&h, &lent, 10, out, sizeof out));
    EXPECT_EQ(dec, out);
    rtBigIntFree(&h, &lent);
    if (!k.grows) {
      EXPECT_EQ(area + k.offset, lent.mag) << "lent storage is kept";
    }
    rtMemHeapFreeAll(&h.memHeap);
    rtFreeContext(&h);
    EXPECT_EQ(0, heap.live);
  }
}

// The n-th allocation failing, for each operation that takes memory: the
// magnitude (decimal and hexadecimal input), the scratch of the decimal
// digit count and of the decimal text. 6,000 digits are large enough for
// the heap to serve each of them with an allocation of its own.
TEST(BigIntMemory, AllocationFailures) {
  std::mt19937_64 rng(12);
  std::string dec(6000, '0');
  for (char& ch : dec) ch = static_cast<char>('0' + rng() % 10);
  dec[0] = '8';
  const std::string hexText = decimalToRadix(dec, 16);
  const struct { const char* name; const std::string* text; int radix; } cases[] = {
      {"decimal", &dec, 10}, {"hexadecimal", &hexText, 16}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    bool done = false;
    for (long failAt = 1; !done && failAt < 50; ++failAt) {
      SCOPED_TRACE(failAt);
      FailingHeap heap;
      heap.failAt = failAt;
      ASN1CTXT h{};
      ASSERT_EQ(0, rtInitContext(&h, &heap.ops));
      ASN1BigInt big;
      rtBigIntInit(&big);
      int stat = rtBigIntSetStr(&h, &big, k.text->c_str(), k.radix);
      std::string out(dec.size() + 1, '?');
      if (stat == 0) stat = rtBigIntToString(&h, &big, 10, &out[0], out.size());
      if (stat == 0) {
        EXPECT_EQ(dec, out.c_str());
        done = true;
      } else {
        EXPECT_EQ(ERR_NO_MEMORY, stat);
        EXPECT_EQ(ERR_NO_MEMORY, h.errorInfo.status);
      }
      rtBigIntFree(&h, &big);
      rtFreeContext(&h);
      EXPECT_EQ(0, heap.live);
    }
    EXPECT_TRUE(done);
  }
}

}  // namespace
