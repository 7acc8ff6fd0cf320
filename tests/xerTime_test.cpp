/*
 * Checks the conversion between ASN.1 GeneralizedTime or UTCTime strings and XML dateTime text, in
 * both directions. A Codec pairs the encoder and decoder of one time type, so the same loops can
 * drive both types. Tables hold expected text, status and writer state, and failures are also
 * compared with the context's error trace, listed from the innermost unit outwards. The fixture's
 * context is reused between cases, so output, input text and error state are set up again before
 * each call. A seeded random run finally feeds encoder output back to the decoder.
 */
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

std::string rtUnit() { return "..\\..\\rtsrc\\rtTime"; }
std::string xerUnit(const char* name) { return std::string("..\\..\\rtxersrc\\") + name; }

using EncFn = int (*)(ASN1CTXT*, const char*, const char*);
using DecFn = int (*)(ASN1CTXT*, const char**);

// The name is the encoder's and doubles as its unit name in error traces; the decoder's unit name
// comes from decUnit.
struct Codec {
  const char* name;
  EncFn enc;
  DecFn dec;
};
const Codec kGeneralized{"xmlEncGeneralizedTime", xmlEncGeneralizedTime, xmlDecGeneralizedTime};
const Codec kUTC{"xmlEncUTCTime", xmlEncUTCTime, xmlDecUTCTime};
// Compares addresses, not contents: a copy of kGeneralized would be taken for UTCTime.
const char* decUnit(const Codec* k) {
  return k == &kGeneralized ? "xmlDecGeneralizedTime" : "xmlDecUTCTime";
}

using XerTime = Ctxt;

TEST_F(XerTime, EncodersWriteTheDateTimeElement) {
  // An empty name gives bare text and leaves the writer in content state. Indentation is three
  // spaces a level, so level 2 puts six before the tag, while the canonical case expects no line
  // break or indent even at level 1. The fraction in "2024022912,5" is of an hour, hence 12:30:00.
  // Two-digit years turn at 50: 49 is 2049 and 50 is 1950.
  const struct {
    const Codec* codec;
    const char* value;
    const char* name;
    uint8_t level;
    bool canonical;
    const char* out;
    uint8_t state;
  } cases[] = {
      {&kGeneralized, "20240229123456.789Z", "when", 0, false,
       "\n<when>2024-02-29T12:34:56.789Z</when>", WRITER_END_TAG},
      {&kGeneralized, "2024022912,5+0530", "t", 2, false, "\n      <t>2024-02-29T12:30:00+05:30</t>",
       WRITER_END_TAG},
      {&kGeneralized, "20240229123456.500", "t", 1, true, "<t>2024-02-29T12:34:56.5</t>",
       WRITER_END_TAG},
      {&kGeneralized, "00010101000000-1400", "t", 0, false, "\n<t>0001-01-01T00:00:00-14:00</t>",
       WRITER_END_TAG},
      {&kGeneralized, "20240229123456Z", "", 3, false, "2024-02-29T12:34:56Z", WRITER_CONTENT},
      {&kUTC, "491231235959Z", "when", 0, false, "\n<when>2049-12-31T23:59:59Z</when>",
       WRITER_END_TAG},
      {&kUTC, "5001010000-0800", "when", 0, false, "\n<when>1950-01-01T00:00:00-08:00</when>",
       WRITER_END_TAG},
      {&kUTC, "000229120000+1400", "", 0, false, "2000-02-29T12:00:00+14:00", WRITER_CONTENT},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.codec->name) + " " + k.value);
    rtCtxtClearFlag(&c, FLAG_CANONICAL);  // setting the buffer only ever sets it
    ASSERT_EQ(0, encInit(k.canonical));
    c.indentLevel = k.level;
    EXPECT_EQ(0, k.codec->enc(&c, k.value, k.name));
    EXPECT_EQ(k.out, out());
    EXPECT_EQ(k.state, c.writerState);
  }
}

// A failure before writing leaves the output as it was, with the trace
// running from the failing unit out to the encoder.
TEST_F(XerTime, EncoderFailuresWriteNothing) {
  // Text of the wrong shape expects ERR_BAD_VALUE; well-formed text naming an impossible moment,
  // such as 30 February or second 60, expects ERR_BAD_DATETIME. A null inner stands for the rtTime
  // unit.
  const struct {
    const Codec* codec;
    const char* value;
    const char* name;
    int stat;
    const char* inner;  // the unit that records first
  } cases[] = {
      {&kGeneralized, "20240229123456Z", nullptr, ERR_BAD_PARAM, "xerEncAscCharStr"},
      {&kUTC, "240229123456Z", nullptr, ERR_BAD_PARAM, "xerEncAscCharStr"},
      {&kGeneralized, "20240230123456Z", "t", ERR_BAD_DATETIME, nullptr},
      {&kGeneralized, "2024-02-29T12:34:56Z", "t", ERR_BAD_VALUE, nullptr},
      {&kGeneralized, nullptr, "t", ERR_BAD_PARAM, nullptr},
      {&kUTC, "20240229123456Z", "t", ERR_BAD_VALUE, nullptr},
      {&kUTC, "240229123460Z", "t", ERR_BAD_DATETIME, nullptr},
      // A real offset beyond the 14:00 of dateTime has no XML form.
      {&kGeneralized, "20240229123456+1500", "t", ERR_BAD_VALUE, nullptr},
      {&kUTC, "240229123456-1401", "t", ERR_BAD_VALUE, nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.codec->name) + " " + (k.value ? k.value : "(null)"));
    ASSERT_EQ(0, encInit());
    // An open element gives the comparison some earlier output and a writer state that a failing
    // encoder could disturb.
    ASSERT_EQ(0, xerEncStartElement(&c, "Doc", nullptr));
    const std::string before = out();
    const uint8_t state = c.writerState;
    // Drops the previous case's error, so the trace holds only what this call records.
    rtErrReset(&c);
    EXPECT_EQ(k.stat, k.codec->enc(&c, k.value, k.name));
    EXPECT_EQ(before, out());
    EXPECT_EQ(state, c.writerState);
    EXPECT_EQ(k.stat, c.errorInfo.status);
    const std::string inner = k.inner ? xerUnit(k.inner) : rtUnit();
    EXPECT_EQ((std::vector<std::string>{inner, xerUnit(k.codec->name)}), trace(c));
  }
}

// A write that fails part way leaves what went out before it.
TEST_F(XerTime, EncoderWriteFailureIsRecordedAgain) {
  // The start tag with its line break takes 7 of the 12 bytes, and the 20 characters of the
  // dateTime cannot fit in the remaining 5.
  unsigned char buf[12];
  ASSERT_EQ(0, xerSetEncBufPtr(&c, buf, sizeof buf, 0));
  EXPECT_EQ(ERR_BUF_OVERFLOW, xmlEncGeneralizedTime(&c, "20240229123456Z", "when"));
  EXPECT_EQ("\n<when>", out());
  const std::vector<std::string> units = trace(c);
  ASSERT_FALSE(units.empty());
  EXPECT_EQ(xerUnit("xmlEncGeneralizedTime"), units.back());
}

TEST_F(XerTime, DecodersGiveTheNormalForm) {
  // UTCTime refuses what it cannot hold: a non-zero fraction, a missing zone, or a year outside
  // 1950 to 2049. A fraction of zeros is dropped, so .000 passes for both types. Hour 24 rolls
  // over to the next day, here 29 February because 2024 is a leap year.
  const struct {
    const char* text;
    int genStat;
    const char* generalized;
    int utcStat;
    const char* utc;
  } cases[] = {
      {"2024-02-29T12:34:56.789Z", 0, "20240229123456.789Z", ERR_BAD_VALUE, nullptr},
      {"2024-02-29T12:34:56.000Z", 0, "20240229123456Z", 0, "240229123456Z"},
      // White space before the text reaches the parser, which allows it.
      {" \n\t2024-02-29T12:34:56Z\r\n", 0, "20240229123456Z", 0, "240229123456Z"},
      {"2024-02-29T12:34:56", 0, "20240229123456", ERR_BAD_VALUE, nullptr},
      {"1999-12-31T23:59:59-05:00", 0, "19991231235959-0500", 0, "991231235959-0500"},
      {"2049-12-31T23:59:59+14:00", 0, "20491231235959+1400", 0, "491231235959+1400"},
      {"2024-02-28T24:00:00Z", 0, "20240229000000Z", 0, "240229000000Z"},
      {"2050-01-01T00:00:00Z", 0, "20500101000000Z", ERR_BAD_VALUE, nullptr},
      {"1949-12-31T23:59:59Z", 0, "19491231235959Z", ERR_BAD_VALUE, nullptr},
      {"12345-01-01T00:00:00Z", ERR_BAD_VALUE, nullptr, ERR_BAD_VALUE, nullptr},
      {"-0001-01-01T00:00:00Z", ERR_BAD_VALUE, nullptr, ERR_BAD_VALUE, nullptr},
      {"2023-02-29T00:00:00Z", ERR_BAD_DATETIME, nullptr, ERR_BAD_DATETIME, nullptr},
      {"2024-02-29T12:34:56+14:30", ERR_BAD_DATETIME, nullptr, ERR_BAD_DATETIME, nullptr},
      {"20240229123456.789Z", ERR_BAD_VALUE, nullptr, ERR_BAD_VALUE, nullptr},
      {"", ERR_BAD_VALUE, nullptr, ERR_BAD_VALUE, nullptr},
  };
  for (const auto& k : cases) {
    for (const Codec* codec : {&kGeneralized, &kUTC}) {
      const bool gen = codec == &kGeneralized;
      const int stat = gen ? k.genStat : k.utcStat;
      SCOPED_TRACE(std::string(decUnit(codec)) + " \"" + k.text + "\"");
      ASSERT_EQ(0, setText(k.text));
      rtErrReset(&c);
      const char* sentinel = "unchanged";
      const char* value = sentinel;
      EXPECT_EQ(stat, codec->dec(&c, &value));
      if (stat == 0) {
        EXPECT_STREQ(gen ? k.generalized : k.utc, value);
      } else {
        // Compares pointers, not characters: a failing decoder must leave the caller's variable
        // untouched.
        EXPECT_EQ(sentinel, value);
        EXPECT_EQ((std::vector<std::string>{rtUnit(), xerUnit(decUnit(codec))}), trace(c));
      }
    }
  }
}

TEST_F(XerTime, DecoderReadsFromTheBufferIndex) {
  ASSERT_EQ(0, setText("junk2024-02-29T12:34:56Z"));
  c.msgBuffer.index = 4;
  const char* value = nullptr;
  ASSERT_EQ(0, xmlDecGeneralizedTime(&c, &value));
  EXPECT_STREQ("20240229123456Z", value);
}

TEST_F(XerTime, DecoderFailuresOfItsOwn) {
  for (const Codec* codec : {&kGeneralized, &kUTC}) {
    SCOPED_TRACE(decUnit(codec));
    ASSERT_EQ(0, setText("2024-02-29T12:34:56Z"));
    rtErrReset(&c);
    // The text is valid, so the null result pointer alone causes the failure, and the decoder's
    // unit is the only one in the trace.
    EXPECT_EQ(ERR_BAD_PARAM, codec->dec(&c, nullptr));
    EXPECT_EQ((std::vector<std::string>{xerUnit(decUnit(codec))}), trace(c));

    FailingHeap heap;
    // Context setup still succeeds with the first allocation set to fail, so the decoder is what
    // meets the failure.
    heap.failAt = 1;
    ASN1CTXT h{};
    ASSERT_EQ(0, rtInitContext(&h, &heap.ops));
    // Reuses the string that setText stored in the fixture above.
    ASSERT_EQ(0, xerSetDecBufPtr(&h, reinterpret_cast<const unsigned char*>(text.c_str()),
                                 static_cast<uint32_t>(text.size())));
    const char* value = nullptr;
    EXPECT_EQ(ERR_NO_MEMORY, codec->dec(&h, &value));
    EXPECT_EQ(nullptr, value);
    EXPECT_EQ((std::vector<std::string>{rtUnit(), xerUnit(decUnit(codec))}), trace(h));
    rtFreeContext(&h);
    EXPECT_EQ(0, heap.live);
  }
}

// Random values in their normal form: encoded as dateTime and decoded again,
// each comes back as it was. The texts are made here with snprintf, so the
// library's own writer does not check itself.
TEST_F(XerTime, RandomValuesRoundTrip) {
  std::mt19937_64 rng(0xDA7E);
  for (const Codec* codec : {&kGeneralized, &kUTC}) {
    const bool gen = codec == &kGeneralized;
    std::tm start{};  // 1 January of the first year, and of the year after the last
    start.tm_year = (gen ? 0 : 1950) - 1900;
    start.tm_mday = 1;
    const int64_t a = timegm(&start);
    start.tm_year = (gen ? 10000 : 2050) - 1900;
    const int64_t span = timegm(&start) - a;
    for (int i = 0; i < 20000; ++i) {
      // The remainder is below span, so the latest moment is the last second of 9999 or 2049.
      const time_t when = static_cast<time_t>(a + static_cast<int64_t>(rng() % static_cast<uint64_t>(span)));
      std::tm tm{};
      gmtime_r(&when, &tm);
      char text[64];
      int n = gen ? std::snprintf(text, sizeof text, "%04d", tm.tm_year + 1900)
                  : std::snprintf(text, sizeof text, "%02d", tm.tm_year % 100);
      n += std::snprintf(text + n, sizeof text - n, "%02d%02d%02d%02d%02d", tm.tm_mon + 1,
                         tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
      if (gen) {
        const int digits = static_cast<int>(rng() % (ASN1_DT_FRAC_MAX + 1));
        if (digits != 0) text[n++] = '.';
        // The last digit is drawn from 1 to 9 because the normal form has no trailing zeros: "40"
        // would come back as "4" and fail the comparison.
        for (int d = 0; d < digits; ++d)
          text[n++] = static_cast<char>(d + 1 == digits ? '1' + rng() % 9 : '0' + rng() % 10);
      }
      // The third choice, no zone at all, is left to GeneralizedTime, since UTCTime requires one.
      const unsigned zone = static_cast<unsigned>(rng() % (gen ? 3 : 2));
      if (zone == 0) {
        text[n++] = 'Z';
      } else if (zone == 1) {
        // Gives -840 to 840 minutes, the 14:00 limit either way. The sign is written apart from
        // the magnitude: -30 becomes "-0030", whereas -30 / 60 alone is 0 and would lose it.
        const int off = static_cast<int>(rng() % 1681) - 840;
        n += std::snprintf(text + n, sizeof text - n, "%c%02d%02d", off < 0 ? '-' : '+',
                           (off < 0 ? -off : off) / 60, (off < 0 ? -off : off) % 60);
      }
      // Characters stored one at a time overwrite the NUL that snprintf left.
      text[n] = '\0';
      SCOPED_TRACE(text);
      ASSERT_EQ(0, encInit());
      // The empty name keeps tags out of the output, so it can go straight to the decoder as text.
      ASSERT_EQ(0, codec->enc(&c, text, ""));
      ASSERT_EQ(0, setText(out()));
      const char* value = nullptr;
      ASSERT_EQ(0, codec->dec(&c, &value));
      ASSERT_STREQ(text, value);
      // Releases the round's heap memory only after value has been compared, so 20000 rounds do
      // not pile up.
      rtMemHeapFreeAll(&c.memHeap);
    }
  }
}

}  // namespace
