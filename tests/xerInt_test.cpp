// Integer and big integer codecs.
#include <cinttypes>
#include <climits>
#include <cstring>
#include <cstdio>
#include <functional>
#include <random>

#include "testutil.h"

namespace {

// Writes a 128-bit value in decimal, which the limit tests need for numbers one past the 64-bit
// ranges. Digits come out lowest first, so each is put in front of the last. Zero is answered at
// once, since the loop would leave it an empty string.
std::string str128(__int128 v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  // The magnitude is taken without negating the lowest __int128, which has no positive
  // counterpart. For v = -128, -(v + 1) is 127, and the 1 is added back in unsigned arithmetic to
  // give 128.
  unsigned __int128 m = negative ? static_cast<unsigned __int128>(-(v + 1)) + 1 : static_cast<unsigned __int128>(v);
  std::string s;
  for (; m != 0; m /= 10) s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
  return negative ? "-" + s : s;
}

using Enc = std::function<int(ASN1CTXT*)>;

TEST_F(Ctxt, IntEncodeCases) {
  // A null name gives the default INTEGER tag and an empty name gives the bare digits. Outside
  // canonical form a start tag is preceded by a line break and three spaces for each level, so
  // level 2 gives six spaces. With an empty name even level 1 adds neither.
  const struct { const char* what; Enc enc; bool canonical; uint8_t level; const char* want; } cases[] = {
      {"Int min, default name", [](ASN1CTXT* x) { return xerEncInt(x, INT32_MIN, nullptr); }, false, 0,
       "\n<INTEGER>-2147483648</INTEGER>"},
      {"Int indented", [](ASN1CTXT* x) { return xerEncInt(x, 5, "a"); }, false, 2, "\n      <a>5</a>"},
      {"Int zero", [](ASN1CTXT* x) { return xerEncInt(x, 0, "a"); }, true, 0, "<a>0</a>"},
      {"Int max", [](ASN1CTXT* x) { return xerEncInt(x, INT32_MAX, "a"); }, true, 0, "<a>2147483647</a>"},
      {"UInt max", [](ASN1CTXT* x) { return xerEncUInt(x, UINT32_MAX, nullptr); }, true, 0,
       "<INTEGER>4294967295</INTEGER>"},
      {"Int64 min", [](ASN1CTXT* x) { return xerEncInt64(x, INT64_MIN, "n"); }, true, 0,
       "<n>-9223372036854775808</n>"},
      {"Int64 max", [](ASN1CTXT* x) { return xerEncInt64(x, INT64_MAX, "n"); }, true, 0,
       "<n>9223372036854775807</n>"},
      {"UInt64 max", [](ASN1CTXT* x) { return xerEncUInt64(x, UINT64_MAX, "count"); }, false, 0,
       "\n<count>18446744073709551615</count>"},
      {"empty name", [](ASN1CTXT* x) { return xerEncInt(x, -42, ""); }, false, 1, "-42"},
      {"BigInt empty name", [](ASN1CTXT* x) { return xerEncBigInt(x, "-0042", ""); }, false, 1, "-42"},
      {"BigInt default name", [](ASN1CTXT* x) { return xerEncBigInt(x, "7", nullptr); }, true, 0,
       "<INTEGER>7</INTEGER>"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // The rows share one context, so the flag a canonical row may have left is cleared before the
    // next row chooses its own form.
    rtCtxtClearFlag(&c, FLAG_CANONICAL);
    ASSERT_EQ(0, encInit(k.canonical));
    c.indentLevel = k.level;
    EXPECT_EQ(0, k.enc(&c));
    EXPECT_EQ(k.want, out());
    // The expected state is derived from the wanted text: if it holds a tag, the last thing
    // written was the end tag, otherwise it was plain content.
    EXPECT_EQ(std::strchr(k.want, '<') != nullptr ? WRITER_END_TAG : WRITER_CONTENT, c.writerState);
  }
}

// The digits are those of the formatted-output conversions, for each width.
template <typename T>
void checkLikePrintf(Ctxt& t, int (*enc)(ASN1CTXT*, T, const char*), const char* format) {
  // The fixed seed makes a failure repeatable, and the formula gives each instantiation its own
  // sequence: 9 for int32_t, 8 for uint32_t, 17 for int64_t and 16 for uint64_t.
  std::mt19937_64 rng(sizeof(T) * 2 + std::is_signed<T>::value);
  std::vector<T> values = {0, 1, static_cast<T>(-1), std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                           static_cast<T>(std::numeric_limits<T>::min() + 1),
                           static_cast<T>(std::numeric_limits<T>::max() - 1)};
  // The random shift of 0 to 63 bits spreads the values over all digit counts; unshifted 64-bit
  // numbers would nearly all have 19 or 20 digits. A shift of 60, for instance, leaves a value
  // below 16.
  for (int i = 0; i < 3000; ++i) values.push_back(static_cast<T>(rng() >> (rng() % 64)));
  for (T v : values) {
    // The longest texts, that of INT64_MIN with its sign and that of UINT64_MAX, have 20
    // characters, so 32 bytes hold them with the NUL.
    char want[32];
    std::snprintf(want, sizeof want, format, v);
    SCOPED_TRACE(want);
    ASSERT_EQ(0, t.encInit());
    ASSERT_EQ(0, enc(&t.c, v, ""));
    ASSERT_EQ(want, t.out());
  }
}

TEST_F(Ctxt, IntEncodeLikePrintf) {
  // T, the encoder and the format must agree on the width, because snprintf takes the value as a
  // variadic argument and cannot convert it. A fatal assertion inside the helper leaves only the
  // helper, so the remaining widths still run.
  checkLikePrintf<int32_t>(*this, xerEncInt, "%" PRId32);
  checkLikePrintf<uint32_t>(*this, xerEncUInt, "%" PRIu32);
  checkLikePrintf<int64_t>(*this, xerEncInt64, "%" PRId64);
  checkLikePrintf<uint64_t>(*this, xerEncUInt64, "%" PRIu64);
}

// Start tag, digits and end tag go out in one write each.
TEST_F(Ctxt, IntEncodeWrites) {
  // A big integer whose sign stands directly before its first significant digit goes out in one
  // piece, as "-12" does. In "-012" the skipped zero separates the two, so the sign and "12" are
  // written apart. A hexadecimal value is first converted, and its decimal text is one piece.
  const struct { const char* what; Enc enc; std::vector<std::string> writes; } cases[] = {
      {"Int", [](ASN1CTXT* x) { return xerEncInt(x, -7, "a"); }, {"\n<a>", "-7", "</a>"}},
      {"UInt64", [](ASN1CTXT* x) { return xerEncUInt64(x, 99, "a"); }, {"\n<a>", "99", "</a>"}},
      {"Int no tags", [](ASN1CTXT* x) { return xerEncInt(x, 12, ""); }, {"12"}},
      {"BigInt", [](ASN1CTXT* x) { return xerEncBigInt(x, "-12", "a"); }, {"\n<a>", "-12", "</a>"}},
      {"BigInt zeros", [](ASN1CTXT* x) { return xerEncBigInt(x, "-012", "a"); }, {"\n<a>", "-", "12", "</a>"}},
      {"BigInt hex", [](ASN1CTXT* x) { return xerEncBigInt(x, "0xFF", "a"); }, {"\n<a>", "255", "</a>"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    RecordingStream rs;
    ASSERT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, 0, OSRTSTRMF_OUTPUT));
    // Declared after rs, the guard is destroyed before it, so the context is dealt with while the
    // stream object it points to still exists. This also holds when an assertion leaves the loop
    // early.
    StreamGuard guard{&c};
    EXPECT_EQ(0, k.enc(&c));
    // Comparing the whole vector fixes the order and the boundaries of the pieces; joined text
    // would hide an extra or split write.
    EXPECT_EQ(k.writes, rs.writes);
  }
}

// A fixed output buffer one byte short, and every shorter one: each
// failing piece is recorded under the encoder's unit.
TEST_F(Ctxt, IntEncodeIntoShortBuffers) {
  const struct { const char* unitName; Enc enc; } cases[] = {
      {"xerEncInt", [](ASN1CTXT* x) { return xerEncInt(x, INT32_MIN, "value"); }},
      {"xerEncUInt", [](ASN1CTXT* x) { return xerEncUInt(x, 12345, "value"); }},
      {"xerEncInt64", [](ASN1CTXT* x) { return xerEncInt64(x, -1, "value"); }},
      {"xerEncUInt64", [](ASN1CTXT* x) { return xerEncUInt64(x, UINT64_MAX, "value"); }},
      {"xerEncBigInt", [](ASN1CTXT* x) { return xerEncBigInt(x, "-000123456789", "value"); }},
      {"xerEncBigInt", [](ASN1CTXT* x) { return xerEncBigInt(x, "0x123456789ABCDEF0123", "value"); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.unitName);
    ASSERT_EQ(0, encInit(true));
    ASSERT_EQ(0, k.enc(&c));
    // The first run, into a buffer with enough room, gives the complete output. Its length sets
    // the sizes to try, and its text is the reference for the partial output of each short run.
    const std::string whole = out();
    for (size_t size = 0; size < whole.size(); ++size) {
      SCOPED_TRACE(size);
      std::vector<unsigned char> buf(size + 1);  // one byte for the NUL of xerSetEncBufPtr
      ASSERT_EQ(0, xerSetEncBufPtr(&c, buf.data(), static_cast<uint32_t>(size), 1));
      // Errors of the preceding, smaller size are dropped, so that the unit checked below comes
      // from this run.
      rtErrReset(&c);
      EXPECT_EQ(ERR_BUF_OVERFLOW, k.enc(&c));
      EXPECT_EQ(unit(k.unitName), outerUnit(c));
      // Only a prefix is asked for, not a full buffer, as a piece that does not fit may leave room
      // unused. With "<value>-1</value>" and a size of 8, the start tag takes 7 bytes and the two
      // digits and sign no longer fit whole.
      EXPECT_EQ(whole.substr(0, c.msgBuffer.index), out()) << "what was written is a prefix";
    }
  }
}

TEST_F(Ctxt, DecIntCases) {
  // The status tells the kinds of bad text apart: a character that cannot stand where it is gives
  // ERR_BAD_CHAR, a text that ends without a digit gives ERR_BAD_VALUE, and a number outside 32
  // bits gives ERR_TOO_BIG. Leading zeros do not count towards the size, so a long run of them
  // before 2147483648 still decodes.
  const struct { const char* text; int stat; int32_t value; } cases[] = {
      {"  -17", 0, -17},
      {"17 ", 0, 17},                      // trailing white space, like leading
      {"\n17\n", 0, 17},                   // digits between line breaks, as asn1c writes them
      {"\n      -17\n   ", 0, -17},
      {"\t\v\f\r 5\t\v\f\r ", 0, 5},
      {"0042", 0, 42},
      {"-0", 0, 0},
      {"2147483647", 0, INT32_MAX},
      {"-2147483648", 0, INT32_MIN},
      {"-00000000000002147483648", 0, INT32_MIN},
      {"+5", ERR_BAD_CHAR, 0},
      {"5 x", ERR_BAD_CHAR, 0},
      {"5x", ERR_BAD_CHAR, 0},
      {"- 5", ERR_BAD_CHAR, 0},
      {"--5", ERR_BAD_CHAR, 0},
      {"1 2", ERR_BAD_CHAR, 0},
      {"1.0", ERR_BAD_CHAR, 0},
      {"0x10", ERR_BAD_CHAR, 0},
      {"\xA0" "5", ERR_BAD_CHAR, 0},       // no-break space is no white space
      {"5\x85", ERR_BAD_CHAR, 0},
      {"x", ERR_BAD_CHAR, 0},
      {"", ERR_BAD_VALUE, 0},
      {"   ", ERR_BAD_VALUE, 0},
      {"-", ERR_BAD_VALUE, 0},
      {" - ", ERR_BAD_VALUE, 0},
      {"2147483648", ERR_TOO_BIG, 0},
      {"-2147483649", ERR_TOO_BIG, 0},
      {"2147483648x", ERR_TOO_BIG, 0},     // the overflow comes first
      {"99999999999999999999999", ERR_TOO_BIG, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(hex(k.text));
    // Starting from 7 shows that a failed decode stores 0, which the failing rows expect, and does
    // not leave the old value.
    int32_t v = 7;
    ASSERT_EQ(0, setText(k.text));
    EXPECT_EQ(k.stat, xerDecInt(&c, &v));
    EXPECT_EQ(k.value, v);
    if (k.stat != 0) {
      EXPECT_EQ(k.stat, c.errorInfo.status);
      EXPECT_EQ(unit("xerDecInt"), outerUnit(c));
    }
  }
}

// Each decoder at the limits of its width, and the texts every width refuses.
template <typename T>
void checkLimits(Ctxt& t, int (*dec)(ASN1CTXT*, T*), const char* unitName) {
  // The 8-bit and 16-bit decoders differ from the wider ones on failure: they do not touch the
  // output, while the wider ones set it to 0.
  constexpr bool kNarrow = sizeof(T) < 4;
  constexpr bool kSigned = std::is_signed<T>::value;
  // The limits are held in 128 bits so that lo - 1, hi + 1 and hi * 10 can be computed for the
  // 64-bit types too without wrapping.
  const __int128 lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
  // Any value other than 0 would serve; it has to differ from the 0 of the wide decoders, or an
  // untouched output could not be told from a cleared one.
  const T sentinel = 3;
  // For an unsigned type the minus sign itself is the bad character, so "-1" and "-" both give
  // ERR_BAD_CHAR. A signed type accepts the sign and then finds the number too big, as with "-129"
  // in 8 bits, or no digits at all.
  const struct { std::string text; int stat; T value; } cases[] = {
      {str128(lo), 0, std::numeric_limits<T>::min()},
      {str128(hi), 0, std::numeric_limits<T>::max()},
      {" " + str128(hi) + "\n", 0, std::numeric_limits<T>::max()},
      {"0", 0, 0},
      {str128(hi + 1), ERR_TOO_BIG, 0},
      {str128(hi * 10), ERR_TOO_BIG, 0},
      {kSigned ? str128(lo - 1) : "-1", kSigned ? ERR_TOO_BIG : ERR_BAD_CHAR, 0},
      {"-", kSigned ? ERR_BAD_VALUE : ERR_BAD_CHAR, 0},
      {"", ERR_BAD_VALUE, 0},
      {" \n ", ERR_BAD_VALUE, 0},
      {"+1", ERR_BAD_CHAR, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(unitName) + " " + k.text);
    ASSERT_EQ(0, t.setText(k.text));
    // The error stack has to be empty here, because the failing rows check that exactly one entry
    // was added.
    rtErrReset(&t.c);
    T v = sentinel;
    EXPECT_EQ(k.stat, dec(&t.c, &v));
    if (k.stat == 0) {
      EXPECT_EQ(k.value, v);
    } else {
      // A narrow output is left alone; a wide one holds 0.
      EXPECT_EQ(kNarrow ? sentinel : T{0}, v);
      EXPECT_EQ(unit(unitName), outerUnit(t.c));
      EXPECT_EQ(1, t.c.errorInfo.stkx) << "recorded once, by the unit that found it";
    }
  }
}

TEST_F(Ctxt, IntDecodeLimits) {
  // The 8-bit and 16-bit decoders are expected to report under the unit of the 32-bit decoder of
  // the same signedness.
  checkLimits<int8_t>(*this, xerDecInt8, "xerDecInt");
  checkLimits<int16_t>(*this, xerDecInt16, "xerDecInt");
  checkLimits<int32_t>(*this, xerDecInt, "xerDecInt");
  checkLimits<int64_t>(*this, xerDecInt64, "xerDecInt64");
  checkLimits<uint8_t>(*this, xerDecUInt8, "xerDecUInt");
  checkLimits<uint16_t>(*this, xerDecUInt16, "xerDecUInt");
  checkLimits<uint32_t>(*this, xerDecUInt, "xerDecUInt");
  checkLimits<uint64_t>(*this, xerDecUInt64, "xerDecUInt64");
}

// Random 64-bit values, masked to the width or clamped to its range, and
// the width's extremes, written by the encoder of the width (or the 32-bit
// one for 8 and 16 bits) and read back, bare and between line breaks.
template <typename T, typename E>
void roundTrip(Ctxt& t, int (*enc)(ASN1CTXT*, E, const char*), int (*dec)(ASN1CTXT*, T*)) {
  std::mt19937_64 rng(sizeof(T) * 10 + std::is_signed<T>::value);
  const __int128 lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
  std::vector<T> values = {std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), 0};
  for (int i = 0; i < 5000; ++i) {
    const uint64_t r = rng();
    // Even rounds take raw bits, which for the wide types are nearly always long numbers. Odd
    // rounds supply the short ones and the values at the ends of the range.
    if (i % 2 == 0) {
      T v;
      std::memcpy(&v, &r, sizeof v);  // the low bits of the width
      values.push_back(v);
    } else {
      // The shift keeps the sign and varies the length. Working in 128 bits lets one comparison
      // serve every T, even uint64_t, whose upper limit does not fit a signed 64-bit type.
      const __int128 s = static_cast<int64_t>(r) >> (rng() % 64);
      // Clamping rather than truncating makes the limits frequent for narrow types: 300 becomes
      // 127 for int8_t, and -5 becomes 0 for an unsigned type.
      values.push_back(static_cast<T>(s < lo ? lo : s > hi ? hi : s));
    }
  }
  for (T v : values) {
    SCOPED_TRACE(str128(v));
    ASSERT_EQ(0, t.encInit());
    ASSERT_EQ(0, enc(&t.c, static_cast<E>(v), ""));
    const std::string digits = t.out();
    for (const std::string& text : {digits, "\n" + digits + "\n"}) {
      ASSERT_EQ(0, t.setText(text));
      // The complement differs from v in every bit, so a decoder that reports success without
      // storing a result is caught for every value.
      T back = static_cast<T>(~v);
      ASSERT_EQ(0, dec(&t.c, &back));
      ASSERT_EQ(v, back);
    }
  }
}

TEST_F(Ctxt, IntRandomRoundTrips) {
  // The second type is the parameter type of the encoder; 8-bit and 16-bit values are widened to
  // it without change before they are written.
  roundTrip<int8_t, int32_t>(*this, xerEncInt, xerDecInt8);
  roundTrip<int16_t, int32_t>(*this, xerEncInt, xerDecInt16);
  roundTrip<int32_t, int32_t>(*this, xerEncInt, xerDecInt);
  roundTrip<int64_t, int64_t>(*this, xerEncInt64, xerDecInt64);
  roundTrip<uint8_t, uint32_t>(*this, xerEncUInt, xerDecUInt8);
  roundTrip<uint16_t, uint32_t>(*this, xerEncUInt, xerDecUInt16);
  roundTrip<uint32_t, uint32_t>(*this, xerEncUInt, xerDecUInt);
  roundTrip<uint64_t, uint64_t>(*this, xerEncUInt64, xerDecUInt64);
}

TEST_F(Ctxt, EncBigIntCases) {
  // A million bits, beyond the decimal conversion limit.
  const std::string tooLong = "0x1" + std::string(250000, '0');
  // The wanted text of a failing row is what had already gone out: the start tag, and the sign if
  // one was read. A sign stands before decimal digits but after a radix prefix, so "0x-1F" is -31
  // while "-0x" fails after its "-".
  const struct { const char* value; int stat; const char* want; } cases[] = {
      {tooLong.c_str(), ERR_TOO_BIG, "<i>"},
      {"000123", 0, "<i>123</i>"},
      {"0", 0, "<i>0</i>"},
      {"000", 0, "<i>0</i>"},
      {"-0042", 0, "<i>-42</i>"},
      {"-0", 0, "<i>0</i>"},  // canonical: zero has one form
      {"-000", 0, "<i>0</i>"},
      {"-0x", ERR_BAD_VALUE, "<i>-"},
      {"123456789012345678901234567890", 0, "<i>123456789012345678901234567890</i>"},
      {"0x1F", 0, "<i>31</i>"},
      {"0x1f", 0, "<i>31</i>"},
      {"0x-1F", 0, "<i>-31</i>"},
      {"0x000", 0, "<i>0</i>"},
      {"0b101", 0, "<i>5</i>"},
      {"0o17", 0, "<i>15</i>"},
      {"0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 0, "<i>340282366920938463463374607431768211455</i>"},
      {"12a", ERR_BAD_VALUE, "<i>"},
      {"-12a", ERR_BAD_VALUE, "<i>-"},  // the "-" goes out before the digits are checked
      {"-0012a", ERR_BAD_VALUE, "<i>-"},
      {"0X1F", ERR_BAD_VALUE, "<i>"},        // only lower-case prefixes
      {"", ERR_BAD_VALUE, "<i>"},
      {"-", ERR_BAD_VALUE, "<i>-"},
      {nullptr, ERR_BAD_VALUE, "<i>"},
      {" 5", ERR_BAD_VALUE, "<i>"},
      {"5 ", ERR_BAD_VALUE, "<i>"},
      {"+5", ERR_BAD_VALUE, "<i>"},
      {"0x", ERR_BAD_VALUE, "<i>"},
      {"0xG", ERR_BAD_VALUE, "<i>"},
      {"0b102", ERR_BAD_VALUE, "<i>"},
      {"0o8", ERR_BAD_VALUE, "<i>"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.value ? k.value : "(null)");
    ASSERT_EQ(0, encInit(true));
    rtErrReset(&c);
    EXPECT_EQ(k.stat, xerEncBigInt(&c, k.value, "i"));
    EXPECT_EQ(k.want, out());
    if (k.stat != 0) {
      EXPECT_EQ(unit("xerEncBigInt"), outerUnit(c));
    }
  }
  // BASIC-XER keeps the "-" of a zero as the text gives it.
  for (const char* v : {"-0", "-000"}) {
    SCOPED_TRACE(v);
    ASSERT_EQ(0, encInit(false));
    // The table above ran in canonical form on this same context, so the flag must be off before
    // the encoder decides about the sign. The zeros still shrink to one digit, and "-000" gives
    // "-0".
    rtCtxtClearFlag(&c, FLAG_CANONICAL);
    EXPECT_EQ(0, xerEncBigInt(&c, v, "i"));
    EXPECT_EQ("\n<i>-0</i>", out());
  }
}

TEST_F(Ctxt, DecBigIntCases) {
  // One digit more than the limit is refused only where a conversion is needed, as the rows for
  // radix 16 and 2 against radix 10 show.
  const std::string tooLong(RT_BIGINT_MAX_DEC_DIGITS + 1, '7');
  // Radix 10 returns the trimmed text as it stands, keeping leading zeros and the sign of "-0".
  // The other radixes go through the value, so "-0" becomes "0x0", and the sign follows the
  // prefix, as in "0x-1F".
  const struct { const char* text; int radix; int stat; const char* want; } cases[] = {
      {tooLong.c_str(), 16, ERR_TOO_BIG, nullptr},
      {tooLong.c_str(), 2, ERR_TOO_BIG, nullptr},
      {tooLong.c_str(), 10, 0, tooLong.c_str()},  // radix 10 converts nothing
      {" 0042 ", 10, 0, "0042"},
      {"\n-17\n", 10, 0, "-17"},
      {"-0", 10, 0, "-0"},
      {"123456789012345678901234567890", 10, 0, "123456789012345678901234567890"},
      {"31", 16, 0, "0x1F"},
      {" -31\n", 16, 0, "0x-1F"},
      {"-0", 16, 0, "0x0"},
      {"5", 2, 0, "0b101"},
      {"8", 8, 0, "0o10"},
      {"0", 2, 0, "0b0"},
      {"340282366920938463463374607431768211456", 16, 0, "0x100000000000000000000000000000000"},
      {" 0042 x", 10, ERR_BAD_VALUE, nullptr},  // nothing but white space after the number
      {"5 x", 16, ERR_BAD_VALUE, nullptr},
      {"-", 10, ERR_BAD_VALUE, nullptr},
      {" - ", 16, ERR_BAD_VALUE, nullptr},
      {"", 10, ERR_BAD_VALUE, nullptr},
      {"  ", 16, ERR_BAD_VALUE, nullptr},
      {"+1", 10, ERR_BAD_VALUE, nullptr},
      {"4a", 10, ERR_BAD_VALUE, nullptr},
      {"4a", 16, ERR_BAD_VALUE, nullptr},
      {"1-2", 10, ERR_BAD_VALUE, nullptr},
      {"0x1F", 16, ERR_BAD_VALUE, nullptr},
      {"5", 3, ERR_BAD_PARAM, nullptr},
      {"5", 0, ERR_BAD_PARAM, nullptr},
  };
  for (const auto& k : cases) {
    // The text is cut to 40 characters to keep the trace short for the oversized number, and shown
    // in hex because some rows hold line breaks.
    SCOPED_TRACE(hex(std::string(k.text).substr(0, 40)) + " radix " + std::to_string(k.radix));
    ASSERT_EQ(0, setText(k.text));
    rtErrReset(&c);
    const char* v = "stale";
    EXPECT_EQ(k.stat, xerDecBigInt(&c, &v, k.radix));
    if (k.stat == 0) {
      EXPECT_STREQ(k.want, v);
    } else {
      EXPECT_STREQ("stale", v) << "the output is left alone";
      EXPECT_EQ(unit("xerDecBigInt"), outerUnit(c));
    }
  }
}

// Declared ahead because the next test uses it before its definition.
std::string radixText(ASN1CTXT* c, const std::string& dec, int radix);

// The scratch areas of the big-integer codecs at their edges: a decimal run
// of up to 511 digits is copied on the stack, one of 512 to the heap; a
// decimal text of up to 999 digits is made on the stack, one of 1000 on the
// heap. Both sides of each edge convert correctly; an area used one byte too
// far overflows, which AddressSanitizer reports.
TEST(BigIntCodecScratch, EdgesOfTheLocalAreas) {
  std::mt19937_64 rng(5);
  const auto digits = [&](size_t n) {
    // The first digit is never 0, so the number has exactly n significant digits and lands on the
    // intended side of the edge.
    std::string s(1, static_cast<char>('1' + rng() % 9));
    while (s.size() < n) s += static_cast<char>('0' + rng() % 10);
    return s;
  };
  // The flag picks the codec whose edge the length belongs to: 511 and 512 are for the decoder,
  // 999 and 1000 for the encoder.
  const struct { size_t digits; bool encode; } cases[] = {
      {511, false}, {512, false}, {999, true}, {1000, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.digits) + (k.encode ? " digits written" : " digits read"));
    const std::string dec = digits(k.digits);
    ASN1CTXT h{};
    ASSERT_EQ(0, rtInitContext(&h, nullptr));
    const std::string hexText = radixText(&h, dec, 16);
    if (k.encode) {
      std::vector<unsigned char> buf(dec.size() + 16);
      ASSERT_EQ(0, xerSetEncBufPtr(&h, buf.data(), static_cast<uint32_t>(buf.size()), 1));
      ASSERT_EQ(0, xerEncBigInt(&h, ("0x" + hexText).c_str(), ""));
      EXPECT_EQ(dec, std::string(reinterpret_cast<char*>(buf.data()), h.msgBuffer.index));
    } else {
      // Exactly sized, with white space after the run and no NUL.
      std::vector<char> text(dec.begin(), dec.end());
      // The space ends the digit run on the last byte of the buffer. With no NUL behind it, a
      // decoder that relied on a terminator would read past the allocation.
      text.push_back(' ');
      ASSERT_EQ(0, xerSetDecBufPtr(&h, reinterpret_cast<const unsigned char*>(text.data()),
                                   static_cast<uint32_t>(text.size())));
      const char* v = nullptr;
      ASSERT_EQ(0, xerDecBigInt(&h, &v, 16));
      EXPECT_EQ("0x" + hexText, v);
    }
        rtFreeContext(&h);
  }
}

// The value in a radix as the base layer writes it.
std::string radixText(ASN1CTXT* c, const std::string& dec, int radix) {
  ASN1BigInt b;
  rtBigIntInit(&b);
  std::string s;
  if (rtBigIntSetStr(c, &b, dec.c_str(), 10) == 0) {
    // The extra byte is for the NUL that the conversion writes, which pop_back then removes. For
    // "-31" in radix 16 the result is "-1F", without a prefix. If the decimal text is refused, the
    // result stays empty and the caller's comparison fails.
    s.assign(static_cast<size_t>(rtBigIntDigitsNum(&b, radix)) + 1, '\0');
    if (rtBigIntToString(c, &b, radix, &s[0], s.size()) == 0) s.pop_back();
  }
  rtBigIntFree(c, &b);
  return s;
}

// Random big integers of up to 2,000 digits read in every radix and written
// back in decimal, with and without white space around them.
TEST_F(Ctxt, BigIntRandomRoundTrips) {
  std::mt19937_64 rng(600);
  // Indexed by the radix itself, so only 2, 8 and 16 have an entry. The entry for 10 is null and
  // must not be added to a string, which is why that radix is handled apart below.
  const char* const prefix[17] = {nullptr, nullptr, "0b", nullptr, nullptr, nullptr, nullptr, nullptr, "0o",
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "0x"};
  for (int i = 0; i < 40; ++i) {
    // Lengths of 1 to 2000 digits fall on both sides of the stack limits of the decoder and the
    // encoder.
    const size_t n = 1 + rng() % 2000;
    // Without a leading zero the number is already in the form the encoder writes, so dec can be
    // compared unchanged, and the value is never a negative zero.
    std::string mag(1, static_cast<char>('1' + rng() % 9));
    while (mag.size() < n) mag += static_cast<char>('0' + rng() % 10);
    const std::string dec = (rng() % 2 ? "-" : "") + mag;
    SCOPED_TRACE(std::to_string(n) + " digits, case " + std::to_string(i));
    for (int radix : {2, 8, 10, 16}) {
      SCOPED_TRACE(radix);
      ASSERT_EQ(0, setText(i % 2 ? "\n  " + dec + "\n" : dec));
      const char* v = nullptr;
      ASSERT_EQ(0, xerDecBigInt(&c, &v, radix));
      const std::string want = radix == 10 ? dec : prefix[radix] + radixText(&c, dec, radix);
      ASSERT_EQ(want, v);
      ASSERT_EQ(0, encInit(true));
      ASSERT_EQ(0, xerEncBigInt(&c, v, "i"));
      ASSERT_EQ("<i>" + dec + "</i>", out());
      // This comes last in the round because v, which the encoder has just read, is memory the
      // decoder took from the context.
      rtMemHeapFreeAll(&c.memHeap);
    }
  }
}

// The n-th allocation failing where the big integer codecs take memory:
// the decoder's copy, magnitude and result, the encoder's magnitude and
// decimal text.
TEST(BigIntCodecMemory, AllocationFailures) {
  std::mt19937_64 rng(7);
  // At 3000 digits the number exceeds the local areas of both codecs, so their scratch memory has
  // to come from the heap that is made to fail.
  std::string dec(3000, '0');
  for (char& ch : dec) ch = static_cast<char>('0' + rng() % 10);
  dec[0] = '9';
  const std::string spaced = " " + dec + " ";
  const struct { const char* what; int radix; bool encode; } cases[] = {
      {"decode radix 10", 10, false}, {"decode radix 16", 16, false},
      {"decode radix 2", 2, false}, {"encode from radix 16", 16, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::string hexText;  // the input of the encoder, made without failures
    if (k.encode) {
      // A separate context with the default heap prepares the input, so its allocations do not
      // count towards failAt.
      ASN1CTXT plain{};
      ASSERT_EQ(0, rtInitContext(&plain, nullptr));
      hexText = "0x" + radixText(&plain, dec, 16);
      rtFreeContext(&plain);
    }
    bool done = false;
    // Each round lets the failure strike one allocation later, until the codec finishes before
    // reaching it. The bound of 50 stops the loop if that never happens, and the check of done
    // after it then fails.
    for (long failAt = 1; !done && failAt < 50; ++failAt) {
      SCOPED_TRACE(failAt);
      FailingHeap heap;
      heap.failAt = failAt;
      ASN1CTXT h{};
      // Setting up the context is expected to succeed even with failAt at 1, so the failures
      // tested are those inside the codec.
      ASSERT_EQ(0, rtInitContext(&h, &heap.ops));
      std::vector<unsigned char> buf(dec.size() + 16);
      int stat;
      std::string got;
      if (k.encode) {
        ASSERT_EQ(0, xerSetEncBufPtr(&h, buf.data(), static_cast<uint32_t>(buf.size()), 1));
        stat = xerEncBigInt(&h, hexText.c_str(), "");
        if (stat == 0) got.assign(reinterpret_cast<char*>(buf.data()), h.msgBuffer.index);
      } else {
        ASSERT_EQ(0, xerSetDecBufPtr(&h, reinterpret_cast<const unsigned char*>(spaced.c_str()),
                                     static_cast<uint32_t>(spaced.size())));
        // A failed allocation is expected to leave null here, unlike a refused text, which leaves
        // the output alone. The starting value makes the two distinguishable.
        const char* v = "stale";
        stat = xerDecBigInt(&h, &v, k.radix);
        if (stat == 0) got = v;
        else EXPECT_EQ(nullptr, v);
      }
      if (stat == 0) {
        const std::string prefix = k.radix == 16 ? "0x" : "0b";
        EXPECT_EQ(k.encode || k.radix == 10 ? dec : prefix + radixText(&h, dec, k.radix), got);
        done = true;
      } else {
        EXPECT_EQ(ERR_NO_MEMORY, stat);
        EXPECT_EQ(unit(k.encode ? "xerEncBigInt" : "xerDecBigInt"), outerUnit(h));
      }
      rtFreeContext(&h);
      // Checked only after the context is freed, since until then it may still own blocks. Zero
      // means that the failure paths, too, returned what they had taken.
      EXPECT_EQ(0, heap.live);
    }
    EXPECT_TRUE(done);
  }
}

}  // namespace
