/*
 * Runs text through a parser into an ASN1DateTime and through the matching writer back to text,
 * for GeneralizedTime, UTCTime and XML dateTime. A Form pairs the parser and writer of one
 * notation, so the table, random and failure tests can share their steps. Expected results come
 * from outside the library: literal tables, the C library's calendar through timegm and gmtime_r,
 * integer arithmetic, and texts spelled with snprintf. Records are compared through fields(),
 * which turns them into text. The random generators have fixed seeds, so a failing case comes back
 * on the next run.
 */
#include <cstring>
#include <ctime>
#include <random>
#include <string>

#include "testutil.h"

namespace {

// The fields of a record as text, written without the library, so that the
// parse tables check the fields and not only what make writes back.
std::string fields(const ASN1DateTime& t) {
  char b[96];
  std::snprintf(b, sizeof b, "%d-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  std::string s = b;
  // The fraction is read as a NUL-terminated string, so a record whose fraction is filled to its
  // last byte must not be passed here.
  if (t.fraction[0] != '\0') s += std::string(".") + t.fraction;
  if (t.tzKind == ASN1_TZ_UTC) {
    s += " Z";
  } else if (t.tzKind == ASN1_TZ_OFFSET) {
    // The offset is in minutes and always carries a sign: +0530 gives " +330" and a zero offset
    // gives " +0", which keeps +0000 apart from Z.
    std::snprintf(b, sizeof b, " %+d", t.tzOffset);
    s += b;
  } else if (t.tzKind == ASN1_TZ_LOCAL) {
    s += " local";
  }
  return s;
}

// Seconds from the epoch to the start of a year, by the C library's calendar.
int64_t yearStart(int year) {
  // The month stays 0, which is January. timegm reads the fields as UTC, so the result does not
  // depend on the time zone of the machine, as it would with mktime.
  std::tm tm{};
  tm.tm_year = year - 1900;
  // A day of 0 would mean the last day of the December before.
  tm.tm_mday = 1;
  return timegm(&tm);
}

// Comparing the text and not the memory leaves out padding, bytes after the fraction's NUL, and
// the offset of a record whose zone kind does not use it.
bool sameRecord(const ASN1DateTime& a, const ASN1DateTime& b) { return fields(a) == fields(b); }

using ParseFn = int (*)(ASN1CTXT*, const char*, ASN1DateTime*);
using MakeFn = int (*)(ASN1CTXT*, const ASN1DateTime*, char**, size_t);

struct Form {
  const char* name;
  ParseFn parse;
  MakeFn make;
};
// Tests choose a form's rules by the address of these objects, as in f == &kUTC. A copy of kUTC or
// kXml would be taken for GeneralizedTime there.
const Form kGeneralized{"GeneralizedTime", rtParseGeneralizedTime, rtMakeGeneralizedTime};
const Form kUTC{"UTCTime", rtParseUTCTime, rtMakeUTCTime};
const Form kXml{"dateTime", rtParseXmlDateTime, rtMakeXmlDateTime};

// The normal text may differ from the input: 2024022912Z comes back as 20240229120000Z.
struct ValidCase {
  const char* text;
  const char* fields;  // the record, as fields() writes it
  const char* normal;  // what make writes back
};

// ERR_BAD_VALUE is expected where the text does not have the form's shape or its result does not
// fit the form, ERR_BAD_DATETIME where the shape is right but a number is out of range. For
// GeneralizedTime, +1 as an offset is the first kind and +24 the second.
struct InvalidCase {
  const char* text;
  int stat;
};

// Compared as a whole string with the module of the lowest entry of the error stack, so a change
// of path or spelling in the library must be followed here.
const char* kUnit = "..\\..\\rtsrc\\rtTime";

// The ASSERT macros in the two helpers return from the helper only, so a fatal failure skips the
// remaining cases of that table but does not stop the calling test. Code added after a helper call
// must allow for this.
struct Time : Ctxt {
  // Parses, checks the fields, makes the text back in the heap and reads
  // that again to the same record.
  void checkValid(const Form& f, const ValidCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const ValidCase& k = cases[i];
      SCOPED_TRACE(std::string(f.name) + " " + k.text);
      ASN1DateTime t{};
      ASSERT_EQ(0, f.parse(&c, k.text, &t));
      EXPECT_EQ(k.fields, fields(t));
      // A null pointer with size 0 asks make to take the memory from the context's heap; the texts
      // are not freed one by one here.
      char* s = nullptr;
      ASSERT_EQ(0, f.make(&c, &t, &s, 0));
      EXPECT_STREQ(k.normal, s);
      // The normal text must itself be accepted by the same parser and lose nothing. For example
      // 2024022912.0001Z is written as 20240229120000.36Z, and that has to give .36 seconds again.
      ASN1DateTime back{};
      ASSERT_EQ(0, f.parse(&c, s, &back));
      EXPECT_EQ(fields(t), fields(back));
    }
  }
  // The status is recorded under rtTime and the caller's record is untouched.
  void checkInvalid(const Form& f, const InvalidCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const InvalidCase& k = cases[i];
      SCOPED_TRACE(std::string(f.name) + " \"" + k.text + "\"");
      // Clears what the case before left, so that the status and stack entry checked below belong
      // to this parse.
      rtErrReset(&c);
      ASN1DateTime t;
      // The nonzero pattern makes a stray write visible even if it stores a zero, which a cleared
      // record would hide.
      std::memset(&t, 0x5A, sizeof t);
      const ASN1DateTime before = t;
      EXPECT_EQ(k.stat, f.parse(&c, k.text, &t));
      EXPECT_EQ(0, std::memcmp(&before, &t, sizeof t));
      EXPECT_EQ(k.stat, c.errorInfo.status);
      // Fatal on purpose: with an empty stack, entry 0 read below would mean nothing.
      ASSERT_GE(c.errorInfo.stkx, 1);
      EXPECT_STREQ(kUnit, c.errorInfo.stack[0].module);
    }
  }
};

// Expands to two arguments, the array and its length. It needs a true array: on a pointer, sizeof
// would give the size of the pointer and a wrong count.
#define CASES(a) a, sizeof(a) / sizeof((a)[0])

// Fractions belong to the last unit given: 0.0001 of an hour is 0.0001 * 3600 = 0.36 seconds, and
// 0.999 of a minute is 59.94 seconds. Zeros at the end do not count towards the limit on digits,
// so 23 digits that end in four zeros pass as 19.
TEST_F(Time, GeneralizedTimeValid) {
  const ValidCase cases[] = {
      {"20240229123456.789Z", "2024-02-29 12:34:56.789 Z", "20240229123456.789Z"},
      {"20000229000000Z", "2000-02-29 00:00:00 Z", "20000229000000Z"},
      {"19991231235959Z", "1999-12-31 23:59:59 Z", "19991231235959Z"},
      {"00000229000000Z", "0-02-29 00:00:00 Z", "00000229000000Z"},  // year 0 is a leap year
      {"99991231235959Z", "9999-12-31 23:59:59 Z", "99991231235959Z"},
      // Local time: no zone, kept as such.
      {"20240229123456", "2024-02-29 12:34:56 local", "20240229123456"},
      // Minutes and seconds may be left out; the normal form has them.
      {"2024022912Z", "2024-02-29 12:00:00 Z", "20240229120000Z"},
      {"202402291234", "2024-02-29 12:34:00 local", "20240229123400"},
      // Fractions with "." or ",", without trailing zeros in the normal form.
      {"20240229123456,5Z", "2024-02-29 12:34:56.5 Z", "20240229123456.5Z"},
      {"20240229123456.500Z", "2024-02-29 12:34:56.5 Z", "20240229123456.5Z"},
      {"20240229123456.000Z", "2024-02-29 12:34:56 Z", "20240229123456Z"},
      {"20240229123456.0000000000000000000000000Z", "2024-02-29 12:34:56 Z", "20240229123456Z"},
      {"20240229123456.1234567890123456789Z", "2024-02-29 12:34:56.1234567890123456789 Z",
       "20240229123456.1234567890123456789Z"},
      {"20240229123456.12345678901234567890000Z", "2024-02-29 12:34:56.1234567890123456789 Z",
       "20240229123456.1234567890123456789Z"},
      // A fraction of the last unit given: of an hour, of a minute.
      {"2024022912.5Z", "2024-02-29 12:30:00 Z", "20240229123000Z"},
      {"2024022912,25", "2024-02-29 12:15:00 local", "20240229121500"},
      {"2024022912.0001Z", "2024-02-29 12:00:00.36 Z", "20240229120000.36Z"},
      {"2024022923.9999999Z", "2024-02-29 23:59:59.99964 Z", "20240229235959.99964Z"},
      {"202402291234.5+0100", "2024-02-29 12:34:30 +60", "20240229123430+0100"},
      {"202402291234.999Z", "2024-02-29 12:34:59.94 Z", "20240229123459.94Z"},
      // Offsets: as given, always with minutes in the normal form.
      {"20240229123456+0530", "2024-02-29 12:34:56 +330", "20240229123456+0530"},
      {"20240229123456-0800", "2024-02-29 12:34:56 -480", "20240229123456-0800"},
      {"20240229123456+05", "2024-02-29 12:34:56 +300", "20240229123456+0500"},
      {"20240229123456.25-03", "2024-02-29 12:34:56.25 -180", "20240229123456.25-0300"},
      {"20240229123456+2359", "2024-02-29 12:34:56 +1439", "20240229123456+2359"},
      {"20240229123456-2359", "2024-02-29 12:34:56 -1439", "20240229123456-2359"},
      {"20240229123456+0000", "2024-02-29 12:34:56 +0", "20240229123456+0000"},
      {"20240229123456-0000", "2024-02-29 12:34:56 +0", "20240229123456+0000"},
  };
  checkValid(kGeneralized, CASES(cases));
}

// Shape comes before range. A text cut short or with surplus characters is ERR_BAD_VALUE, while
// two digits in the right place that are too large, such as hour 24 or minute 60, are
// ERR_BAD_DATETIME. Hour 24 is refused here even as 24:00:00, unlike in XML dateTime.
TEST_F(Time, GeneralizedTimeInvalid) {
  const InvalidCase cases[] = {
      {"", ERR_BAD_VALUE},
      {"2024", ERR_BAD_VALUE},
      {"20240229", ERR_BAD_VALUE},         // the hour is required
      {"2024022912345Z", ERR_BAD_VALUE},   // one digit of seconds
      {"20240229123456.Z", ERR_BAD_VALUE}, // a separator without digits
      {"20240229123456.5.5Z", ERR_BAD_VALUE},
      {"20240229123456.12345678901234567891Z", ERR_BAD_VALUE},  // 20 significant digits
      {"20240229123456z", ERR_BAD_VALUE},
      {"20240229123456ZZ", ERR_BAD_VALUE},
      {"20240229123456Z ", ERR_BAD_VALUE},
      {" 20240229123456Z", ERR_BAD_VALUE},
      {"2024-02-29T12:34:56Z", ERR_BAD_VALUE},
      {"20240229123456+1", ERR_BAD_VALUE},
      {"20240229123456+123", ERR_BAD_VALUE},
      {"20240229123456+12:00", ERR_BAD_VALUE},
      {"20240229123456+", ERR_BAD_VALUE},
      {"202402291234567Z", ERR_BAD_VALUE},
      // Well formed, but no such time.
      {"20240230120000Z", ERR_BAD_DATETIME},
      {"19000229120000Z", ERR_BAD_DATETIME},  // 1900 is not a leap year
      {"20230229120000Z", ERR_BAD_DATETIME},
      {"21000229120000Z", ERR_BAD_DATETIME},
      {"20240431120000Z", ERR_BAD_DATETIME},
      {"20241301120000Z", ERR_BAD_DATETIME},
      {"20240001120000Z", ERR_BAD_DATETIME},
      {"20240100120000Z", ERR_BAD_DATETIME},
      {"20240229250000Z", ERR_BAD_DATETIME},
      {"20240229240000Z", ERR_BAD_DATETIME},
      {"2024022924Z", ERR_BAD_DATETIME},
      {"20240229126000Z", ERR_BAD_DATETIME},
      {"202402291260.5Z", ERR_BAD_DATETIME},
      {"20240229123460Z", ERR_BAD_DATETIME},  // no leap seconds
      {"20240229123456+2400", ERR_BAD_DATETIME},
      {"20240229123456-0060", ERR_BAD_DATETIME},
      {"20240229123456+24", ERR_BAD_DATETIME},
  };
  checkInvalid(kGeneralized, CASES(cases));
}

// 000229120000Z is valid only as the year 2000, since 1900 had no February 29, so the century has
// to be settled before the day is checked.
TEST_F(Time, UTCTimeValid) {
  const ValidCase cases[] = {
      {"240229123456Z", "2024-02-29 12:34:56 Z", "240229123456Z"},
      // The century: 50 to 99 are 19xx, 00 to 49 are 20xx.
      {"491231235959Z", "2049-12-31 23:59:59 Z", "491231235959Z"},
      {"500101000000Z", "1950-01-01 00:00:00 Z", "500101000000Z"},
      {"991231235959Z", "1999-12-31 23:59:59 Z", "991231235959Z"},
      {"000229120000Z", "2000-02-29 12:00:00 Z", "000229120000Z"},
      {"960229120000Z", "1996-02-29 12:00:00 Z", "960229120000Z"},
      // Seconds may be left out; the normal form has them.
      {"2402291234Z", "2024-02-29 12:34:00 Z", "240229123400Z"},
      {"2402291234+0100", "2024-02-29 12:34:00 +60", "240229123400+0100"},
      {"240229123456-2359", "2024-02-29 12:34:56 -1439", "240229123456-2359"},
      {"240229123456+2359", "2024-02-29 12:34:56 +1439", "240229123456+2359"},
  };
  checkValid(kUTC, CASES(cases));
}

// Several of these are valid as GeneralizedTime: no zone, no minutes, a fraction, an offset of
// hours only, a year of four digits. Read with a two-digit year, 20240229123456Z would have month
// 24, yet ERR_BAD_VALUE is expected, because the surplus digits already break the shape.
TEST_F(Time, UTCTimeInvalid) {
  const InvalidCase cases[] = {
      {"240229123456", ERR_BAD_VALUE},  // the zone is required
      {"2402291234", ERR_BAD_VALUE},
      {"24022912Z", ERR_BAD_VALUE},     // minutes are required
      {"240229123456.5Z", ERR_BAD_VALUE},
      {"240229123456+01", ERR_BAD_VALUE},
      {"20240229123456Z", ERR_BAD_VALUE},
      {"240229123456Z\n", ERR_BAD_VALUE},
      {"230229120000Z", ERR_BAD_DATETIME},
      {"240230120000Z", ERR_BAD_DATETIME},
      {"241301120000Z", ERR_BAD_DATETIME},
      {"240229250000Z", ERR_BAD_DATETIME},
      {"240229126000Z", ERR_BAD_DATETIME},
      {"240229123460Z", ERR_BAD_DATETIME},
      {"240229123456+2400", ERR_BAD_DATETIME},
      {"240229123456+0160", ERR_BAD_DATETIME},
  };
  checkInvalid(kUTC, CASES(cases));
}

// 24:00:00 must carry through day, month and year: February 28 becomes the 29th in 2024 but March
// 1 in 2023, and December 31 becomes January 1 of the next year. The record keeps the year as the
// number written, so -0001 is stored as -1, and the leap rule works on that number: -4 and 0 are
// leap years.
TEST_F(Time, XmlDateTimeValid) {
  const ValidCase cases[] = {
      {"2024-02-29T12:34:56.789Z", "2024-02-29 12:34:56.789 Z", "2024-02-29T12:34:56.789Z"},
      {"2024-02-29T12:34:56", "2024-02-29 12:34:56 local", "2024-02-29T12:34:56"},
      {" \t\r\n2024-02-29T12:34:56Z \n", "2024-02-29 12:34:56 Z", "2024-02-29T12:34:56Z"},
      {"2024-02-29T12:34:56.000+05:30", "2024-02-29 12:34:56 +330", "2024-02-29T12:34:56+05:30"},
      {"2024-02-29T12:34:56+14:00", "2024-02-29 12:34:56 +840", "2024-02-29T12:34:56+14:00"},
      {"2024-02-29T12:34:56-14:00", "2024-02-29 12:34:56 -840", "2024-02-29T12:34:56-14:00"},
      {"2024-02-29T12:34:56-13:59", "2024-02-29 12:34:56 -839", "2024-02-29T12:34:56-13:59"},
      // 24:00:00 is the first instant of the next day.
      {"2024-02-28T24:00:00Z", "2024-02-29 00:00:00 Z", "2024-02-29T00:00:00Z"},
      {"2023-02-28T24:00:00Z", "2023-03-01 00:00:00 Z", "2023-03-01T00:00:00Z"},
      {"2024-12-31T24:00:00", "2025-01-01 00:00:00 local", "2025-01-01T00:00:00"},
      // Years of XML Schema: 0000 is 1 BC, -0001 is 2 BC; more than four digits.
      {"0000-02-29T00:00:00Z", "0-02-29 00:00:00 Z", "0000-02-29T00:00:00Z"},
      {"-0001-12-31T23:59:59Z", "-1-12-31 23:59:59 Z", "-0001-12-31T23:59:59Z"},
      {"-0004-02-29T00:00:00Z", "-4-02-29 00:00:00 Z", "-0004-02-29T00:00:00Z"},
      {"12345-06-30T00:00:00Z", "12345-06-30 00:00:00 Z", "12345-06-30T00:00:00Z"},
      {"999999999-12-30T24:00:00Z", "999999999-12-31 00:00:00 Z", "999999999-12-31T00:00:00Z"},
  };
  checkValid(kXml, CASES(cases));
}

// With 24:00:00 the day given must exist before the carry, so 2024-02-30T24:00:00Z is refused and
// does not slide into March. Any minute, second or fraction other than zero after hour 24 is
// refused too. Offsets end at 14:00 exactly, so 14:01 is out of range although its minutes are
// fine.
TEST_F(Time, XmlDateTimeInvalid) {
  const InvalidCase cases[] = {
      {"", ERR_BAD_VALUE},
      {"   ", ERR_BAD_VALUE},
      {"2024-02-29T12:34Z", ERR_BAD_VALUE},
      {"2024-02-29 12:34:56Z", ERR_BAD_VALUE},
      {"2024-2-29T12:34:56Z", ERR_BAD_VALUE},
      {"024-02-29T12:34:56Z", ERR_BAD_VALUE},
      {"02024-02-29T12:34:56Z", ERR_BAD_VALUE},  // no leading zero beyond four digits
      {"1234567890-01-01T00:00:00Z", ERR_BAD_VALUE},
      {"-0000-01-01T00:00:00Z", ERR_BAD_VALUE},
      {"999999999-12-31T24:00:00Z", ERR_BAD_VALUE},  // the next year has ten digits
      {"+2024-02-29T12:34:56Z", ERR_BAD_VALUE},
      {"2024-02-29T12:34:56.Z", ERR_BAD_VALUE},
      {"2024-02-29T12:34:56,5Z", ERR_BAD_VALUE},
      {"2024-02-29T12:34:56+0530", ERR_BAD_VALUE},
      {"2024-02-29T12:34:56+05", ERR_BAD_VALUE},
      {"2024-02-29T12:34:56z", ERR_BAD_VALUE},
      {"2024-02-29T12:34:56Z x", ERR_BAD_VALUE},
      {"\v2024-02-29T12:34:56Z", ERR_BAD_VALUE},  // not XML white space
      {"20240229123456Z", ERR_BAD_VALUE},
      {"2024-02-30T00:00:00Z", ERR_BAD_DATETIME},
      {"1900-02-29T00:00:00Z", ERR_BAD_DATETIME},
      {"2024-13-01T00:00:00Z", ERR_BAD_DATETIME},
      {"2024-00-01T00:00:00Z", ERR_BAD_DATETIME},
      {"2024-06-31T00:00:00Z", ERR_BAD_DATETIME},
      {"2024-02-30T24:00:00Z", ERR_BAD_DATETIME},
      {"2024-02-29T24:00:01Z", ERR_BAD_DATETIME},
      {"2024-02-29T24:30:00Z", ERR_BAD_DATETIME},
      {"2024-02-29T24:00:00.5Z", ERR_BAD_DATETIME},
      {"2024-02-29T25:00:00Z", ERR_BAD_DATETIME},
      {"2024-02-29T12:60:00Z", ERR_BAD_DATETIME},
      {"2024-02-29T12:00:60Z", ERR_BAD_DATETIME},
      {"2024-02-29T12:00:00+14:01", ERR_BAD_DATETIME},
      {"2024-02-29T12:00:00-15:00", ERR_BAD_DATETIME},
      {"2024-02-29T12:00:00+05:60", ERR_BAD_DATETIME},
  };
  checkInvalid(kXml, CASES(cases));
}

// Every day from 28 to 32 of every month of years that test each leap rule,
// against the C library's proleptic Gregorian calendar.
TEST_F(Time, MonthLengthsFollowTheCalendar) {
  // 1900 and 2100 are divisible by 100 but not by 400 and so are common years; 2000, 2400 and 0
  // are divisible by 400 and are leap years; 2024 is a plain leap year, 2023 and 1 are plain
  // common years.
  const int years[] = {1900, 2000, 2023, 2024, 2100, 2400, 1, 0};
  for (int y : years) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 28; d <= 32; ++d) {
        std::tm tm{};
        tm.tm_year = y - 1900;
        tm.tm_mon = m - 1;
        tm.tm_mday = d;
        const time_t when = timegm(&tm);  // normalises an impossible day into the next month
        std::tm back{};
        gmtime_r(&when, &back);
        // February 30, 2024 comes back as March 1, and 1 is not 30. Comparing the day alone is
        // enough: at most four days spill over, so the day that comes back is small and cannot
        // match one from 28 to 32.
        const bool real = back.tm_mday == d;
        char text[32];
        // Padding gives the years 1 and 0 their four digits, and day 32 still has two, so each
        // text is well formed and an impossible day can only fail as ERR_BAD_DATETIME. The hour
        // alone is a complete GeneralizedTime.
        std::snprintf(text, sizeof text, "%04d%02d%02d12Z", y, m, d);
        SCOPED_TRACE(text);
        ASN1DateTime t{};
        EXPECT_EQ(real ? 0 : ERR_BAD_DATETIME, rtParseGeneralizedTime(&c, text, &t));
      }
    }
  }
}

// A fraction of an hour or a minute carried into seconds, against exact
// integer arithmetic: F / 10^n units of u seconds are F * u / 10^n seconds.
TEST_F(Time, UnitFractionsCarryExactly) {
  std::mt19937_64 rng(20240229);
  for (int i = 0; i < 20000; ++i) {
    // At most 15 digits keep f * unit below 3.6e18, which fits in 64 bits. A 16th digit could
    // bring the product to 3.6e19, beyond the limit of about 1.8e19.
    const unsigned n = 1 + static_cast<unsigned>(rng() % 15);
    uint64_t pow10 = 1;
    for (unsigned k = 0; k < n; ++k) pow10 *= 10;
    const uint64_t f = rng() % pow10;
    const bool hour = (rng() & 1) != 0;
    const uint64_t unit = hour ? 3600 : 60;
    // Whole seconds are the quotient and the fraction is the remainder over 10^n. For 0.0001 of an
    // hour, f is 1 and n is 4: 3600 / 10000 gives 0 seconds and remainder 3600, so the fraction is
    // 3600, or 36 without its trailing zeros.
    const uint64_t whole = f * unit / pow10;
    std::string frac = std::to_string(f * unit % pow10);
    // Leading zeros carry value: 0.001 of a minute leaves 60 of 1000, which must read 060 and then
    // 06, not 6. The remainder is below 10^n, so it never has more than n digits and the count
    // cannot go negative.
    frac.insert(0, n - frac.size(), '0');
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    std::string digits = std::to_string(f);
    // to_string drops the leading zeros, so they are put back: f = 1 with n = 3 has to be written
    // as .001.
    digits.insert(0, n - digits.size(), '0');
    const std::string text = (hour ? "2024022907." : "202402290759.") + digits + "Z";
    SCOPED_TRACE(text);
    ASN1DateTime t{};
    ASSERT_EQ(0, rtParseGeneralizedTime(&c, text.c_str(), &t));
    // An hour's fraction gives at most 3599 whole seconds, so the minute ends at 59 and the hour
    // never changes. A minute's fraction stays below 60 seconds and leaves the minute at 59 as
    // written.
    EXPECT_EQ(hour ? whole / 60 : 59u, t.minute);
    EXPECT_EQ(whole % 60, t.second);
    EXPECT_EQ(frac, t.fraction);
  }
}

// Random times of each form's whole range: make, then parse, gives the same
// record, and making again gives the same text.
struct RandomTimes {
  std::mt19937_64 rng{0x7131E5};
  // Draws one record within the limits the caller gives for its form. Years run from yearLo to
  // yearHi inclusive, and since the fields come from gmtime_r, the date and time always exist.
  ASN1DateTime next(int yearLo, int yearHi, bool fractions, bool local, int maxOffset) {
    // b is the last second of yearHi, so the number of seconds to draw from is b - a + 1.
    const int64_t a = yearStart(yearLo), b = yearStart(yearHi + 1) - 1;
    const time_t when = static_cast<time_t>(a + static_cast<int64_t>(rng() % static_cast<uint64_t>(b - a + 1)));
    std::tm tm{};
    gmtime_r(&when, &tm);
    ASN1DateTime t{};
    t.year = tm.tm_year + 1900;
    t.month = static_cast<uint8_t>(tm.tm_mon + 1);
    t.day = static_cast<uint8_t>(tm.tm_mday);
    t.hour = static_cast<uint8_t>(tm.tm_hour);
    t.minute = static_cast<uint8_t>(tm.tm_min);
    t.second = static_cast<uint8_t>(tm.tm_sec);
    if (fractions) {
      // A length of 0 leaves the fraction empty. The cleared record supplies the NUL after the
      // last digit.
      const size_t n = rng() % (ASN1_DT_FRAC_MAX + 1);
      for (size_t i = 0; i < n; ++i) t.fraction[i] = static_cast<char>('0' + rng() % 10);
      // The last digit is never 0. make drops trailing zeros, so a fraction such as 50 would come
      // back as 5 and the records would differ.
      if (n != 0) t.fraction[n - 1] = static_cast<char>('1' + rng() % 9);
    }
    // Kind 2, local time, is drawn only where the form allows a missing zone. Without it the
    // remainder is 0 or 1.
    const unsigned kind = static_cast<unsigned>(rng() % (local ? 3 : 2));
    t.tzKind = static_cast<uint8_t>(kind == 0 ? ASN1_TZ_UTC : kind == 1 ? ASN1_TZ_OFFSET : ASN1_TZ_LOCAL);
    // A maxOffset of 840 draws from 0 to 1680 and shifts that to -840 to 840. A zero keeps the
    // offset kind and must come back as +0000 or +00:00, not as Z.
    if (t.tzKind == ASN1_TZ_OFFSET)
      t.tzOffset = static_cast<int16_t>(static_cast<int>(rng() % (2 * maxOffset + 1)) - maxOffset);
    return t;
  }
};

TEST_F(Time, MakeThenParseGivesTheSameRecord) {
  struct Range {
    const Form* form;
    int yearLo, yearHi;
    bool fractions, local;
    int maxOffset;
  };
  // Each row keeps to what its form can hold: four-digit years for GeneralizedTime; the window
  // from 1950 to 2049, no fraction and a required zone for UTCTime; signed and longer years but
  // offsets of at most 14:00 for XML dateTime.
  const Range ranges[] = {
      {&kGeneralized, 0, 9999, true, true, 23 * 60 + 59},
      {&kUTC, 1950, 2049, false, false, 23 * 60 + 59},
      {&kXml, -9999, 99999, true, true, 14 * 60},
  };
  RandomTimes gen;
  for (const Range& r : ranges) {
    SCOPED_TRACE(r.form->name);
    for (int i = 0; i < 20000; ++i) {
      const ASN1DateTime t = gen.next(r.yearLo, r.yearHi, r.fractions, r.local, r.maxOffset);
      char buf[64];
      // Passing a buffer and its size makes the writer use the caller's memory, where checkValid
      // leaves both out to get memory from the heap.
      char* s = buf;
      ASSERT_EQ(0, r.form->make(&c, &t, &s, sizeof buf)) << fields(t);
      ASN1DateTime back{};
      ASSERT_EQ(0, r.form->parse(&c, s, &back)) << s;
      ASSERT_TRUE(sameRecord(t, back)) << s << ": " << fields(t) << " / " << fields(back);
      char buf2[64];
      char* s2 = buf2;
      ASSERT_EQ(0, r.form->make(&c, &back, &s2, sizeof buf2));
      ASSERT_STREQ(s, s2);
    }
  }
}

// Other spellings of one time (a comma, trailing zeros, left-out seconds or
// minutes, an offset without minutes, white space, 24:00:00) read back to
// its normal form. Both texts are spelled here with snprintf, from the C
// library's calendar, so the library's writer does not check itself.
TEST_F(Time, OtherSpellingsGiveTheNormalForm) {
  // Each round builds two texts of one time, normal and variant, side by side. The variant is
  // parsed, the record is written back, and the result must equal normal to the byte.
  std::mt19937_64 rng(0x5BE11);
  auto chance = [&rng]() { return (rng() & 1) != 0; };
  for (const Form* f : {&kGeneralized, &kUTC, &kXml}) {
    const bool utc = f == &kUTC, xml = f == &kXml;
    // The end of the span is the start of the first year left out, 2050 or 10000, so each year
    // fits the two or four digits printed below.
    const int64_t a = yearStart(utc ? 1950 : 1), span = yearStart(utc ? 2050 : 10000) - a;
    for (int i = 0; i < 10000; ++i) {
      int64_t when = a + static_cast<int64_t>(rng() % static_cast<uint64_t>(span));
      // Whole minutes, hours and days often, so that the short forms arise.
      const int64_t units[] = {1, 60, 3600, 86400};
      // Removes the part below a randomly chosen unit. Before 1970 the remainder is zero or
      // negative, so the time moves towards the epoch: -90 with unit 60 becomes -60. It is a whole
      // multiple of the unit either way.
      when -= when % units[rng() % 4];
      if (when < a) when += 86400;
      const time_t tw = static_cast<time_t>(when);
      std::tm tm{};
      gmtime_r(&tw, &tm);
      std::string frac;
      if (!utc && chance()) {
        const size_t n = 1 + rng() % ASN1_DT_FRAC_MAX;
        for (size_t k = 0; k < n; ++k) frac += static_cast<char>('0' + rng() % 10);
        // Ends the fraction in a digit other than zero, so it is already in normal form and can go
        // into the expected text unchanged.
        frac.back() = static_cast<char>('1' + rng() % 9);
      }
      const int zone = static_cast<int>(rng() % (utc ? 2 : 3));  // Z, offset, local
      // The draw from 0 to 56 becomes -28 to 28 half hours, or -840 to 840 minutes, which stays
      // within the limit of XML dateTime.
      const int off = (static_cast<int>(rng() % 57) - 28) * 30;  // half hours to 14:00
      char normal[96], variant[128], b[32];
      const int year = tm.tm_year + 1900;
      if (xml) {
        std::snprintf(normal, sizeof normal, "%04d-%02d-%02dT%02d:%02d:%02d", year, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        const bool midnight = tm.tm_hour == 0 && tm.tm_min == 0 && tm.tm_sec == 0 && frac.empty();
        // Midnight can also be written as 24:00:00 of the day before, so 2024-03-01T00:00:00
        // becomes 2024-02-29T24:00:00. It needs an empty fraction, as nothing but zero may follow
        // 24:00:00, and the day before must not fall ahead of the first year drawn.
        if (midnight && chance() && when - 86400 >= a) {
          const time_t before = static_cast<time_t>(when - 86400);
          std::tm p{};
          gmtime_r(&before, &p);
          std::snprintf(variant, sizeof variant, " \n%04d-%02d-%02dT24:00:00", p.tm_year + 1900,
                        p.tm_mon + 1, p.tm_mday);
        } else {
          std::snprintf(variant, sizeof variant, "\t%s", normal);
        }
      } else {
        std::snprintf(normal, sizeof normal, utc ? "%02d%02d%02d%02d%02d%02d" : "%04d%02d%02d%02d%02d%02d",
                      utc ? year % 100 : year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                      tm.tm_sec);
        std::string v(normal);
        // Seconds (and then minutes) of zero may be left out when no fraction follows.
        if (frac.empty() && tm.tm_sec == 0 && chance()) {
          // Cuts the two digits of the seconds: 20240229120000 becomes 202402291200.
          v.resize(v.size() - 2);
          // Minutes may go only once the seconds are gone, which is why this is nested. UTCTime
          // requires its minutes and keeps them.
          if (!utc && tm.tm_min == 0 && chance()) v.resize(v.size() - 2);
        }
        std::snprintf(variant, sizeof variant, "%s", v.c_str());
      }
      std::string tail = frac.empty() ? "" : "." + frac;
      std::string variantTail = tail;
      if (!utc && (!frac.empty() || chance())) {
        // The comma is a GeneralizedTime spelling only; XML dateTime takes the point alone. If
        // seconds or minutes were cut above, the fraction is one of a minute or an hour, but it is
        // then zeros only and leaves the time unchanged.
        variantTail = std::string(!xml && chance() ? "," : ".") + frac;
        // A separator needs at least one digit after it, so an empty fraction gets 1 to 4 zeros,
        // and one with digits gets 0 to 3 more.
        variantTail.append(rng() % 4 + (frac.empty() ? 1 : 0), '0');
      }
      std::strcat(normal, tail.c_str());
      std::strcat(variant, variantTail.c_str());
      const char* mid = xml ? ":" : "";
      if (zone == 0) {
        std::strcat(normal, "Z");
        std::strcat(variant, "Z");
      } else if (zone == 1) {
        // Sign and size are printed apart. For -30 minutes the hour part is 0, which could not
        // carry the minus sign itself.
        const int m = off < 0 ? -off : off;
        std::snprintf(b, sizeof b, "%c%02d%s%02d", off < 0 ? '-' : '+', m / 60, mid, m % 60);
        std::strcat(normal, b);
        // Ends the string after the sign and two digits, so +0500 becomes +05. Only
        // GeneralizedTime allows this.
        if (!xml && !utc && m % 60 == 0 && chance()) b[3] = '\0';  // +hh
        // The normal text already has a plus sign here, because a zero offset is not below zero.
        if (!xml && m == 0 && chance()) b[0] = '-';                 // -0000 is +0000
        std::strcat(variant, b);
      }
      if (xml && chance()) std::strcat(variant, " \r\n");
      SCOPED_TRACE(std::string(f->name) + " \"" + variant + "\"");
      ASN1DateTime t{};
      ASSERT_EQ(0, f->parse(&c, variant, &t));
      char* s = nullptr;
      ASSERT_EQ(0, f->make(&c, &t, &s, 0));
      ASSERT_STREQ(normal, s);
    }
    // The texts made in the loop came from this heap and none is used after it, so they are
    // released together before the next form starts.
    rtMemHeapFreeAll(&c.memHeap);
  }
}

TEST_F(Time, MakeRefusesRecordsTheFormCannotHold) {
  // A valid base record. Each case changes a copy of it, so a refusal comes from that change.
  ASN1DateTime ok{};
  ASSERT_EQ(0, rtParseGeneralizedTime(&c, "20240229123456Z", &ok));
  struct Case {
    const char* what;
    const Form* form;
    void (*change)(ASN1DateTime&);
    int stat;
  };
  // ERR_BAD_DATETIME marks a record that is no real time, ERR_BAD_VALUE one that is malformed or
  // that this form cannot write. The year cases also move the day to 28: February 29 does not
  // exist in 2050 or 1949, and the date error could then hide the year error.
  const Case cases[] = {
      {"month 13", &kGeneralized, [](ASN1DateTime& t) { t.month = 13; }, ERR_BAD_DATETIME},
      {"month 0", &kXml, [](ASN1DateTime& t) { t.month = 0; }, ERR_BAD_DATETIME},
      {"Feb 29 2023", &kUTC, [](ASN1DateTime& t) { t.year = 2023; }, ERR_BAD_DATETIME},
      {"Feb 30", &kGeneralized, [](ASN1DateTime& t) { t.day = 30; }, ERR_BAD_DATETIME},
      {"hour 24", &kXml, [](ASN1DateTime& t) { t.hour = 24; }, ERR_BAD_DATETIME},
      {"minute 60", &kGeneralized, [](ASN1DateTime& t) { t.minute = 60; }, ERR_BAD_DATETIME},
      {"second 60", &kUTC, [](ASN1DateTime& t) { t.second = 60; }, ERR_BAD_DATETIME},
      {"offset 24:00", &kGeneralized,
       [](ASN1DateTime& t) { t.tzKind = ASN1_TZ_OFFSET; t.tzOffset = 1440; }, ERR_BAD_DATETIME},
      {"offset -24:00", &kUTC,
       [](ASN1DateTime& t) { t.tzKind = ASN1_TZ_OFFSET; t.tzOffset = -1440; }, ERR_BAD_DATETIME},
      {"unknown zone kind", &kGeneralized, [](ASN1DateTime& t) { t.tzKind = 3; }, ERR_BAD_VALUE},
      {"fraction not digits", &kXml, [](ASN1DateTime& t) { std::strcpy(t.fraction, "5a"); },
       ERR_BAD_VALUE},
      {"fraction not terminated", &kGeneralized,
       [](ASN1DateTime& t) { std::memset(t.fraction, '1', sizeof t.fraction); }, ERR_BAD_VALUE},
      {"year 10000", &kGeneralized, [](ASN1DateTime& t) { t.year = 10000; t.day = 28; },
       ERR_BAD_VALUE},
      {"year -1", &kGeneralized, [](ASN1DateTime& t) { t.year = -1; t.day = 28; }, ERR_BAD_VALUE},
      {"year 2050", &kUTC, [](ASN1DateTime& t) { t.year = 2050; t.day = 28; }, ERR_BAD_VALUE},
      {"year of ten digits", &kXml, [](ASN1DateTime& t) { t.year = 1000000000; t.day = 28; },
       ERR_BAD_VALUE},
      {"year 1949", &kUTC, [](ASN1DateTime& t) { t.year = 1949; t.day = 28; }, ERR_BAD_VALUE},
      {"local UTCTime", &kUTC, [](ASN1DateTime& t) { t.tzKind = ASN1_TZ_LOCAL; }, ERR_BAD_VALUE},
      {"UTCTime fraction", &kUTC, [](ASN1DateTime& t) { std::strcpy(t.fraction, "5"); },
       ERR_BAD_VALUE},
      {"offset 14:01 in XML", &kXml,
       [](ASN1DateTime& t) { t.tzKind = ASN1_TZ_OFFSET; t.tzOffset = 841; }, ERR_BAD_VALUE},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.form->name) + ": " + k.what);
    ASN1DateTime t = ok;
    k.change(t);
    rtErrReset(&c);
    // The marker text shows that a refused record leaves the buffer as it was, without a
    // half-written start.
    char buf[64] = "untouched";
    char* s = buf;
    EXPECT_EQ(k.stat, k.form->make(&c, &t, &s, sizeof buf));
    EXPECT_STREQ("untouched", buf);
    EXPECT_EQ(k.stat, c.errorInfo.status);
    // The same refusal is checked with heap memory: the caller's pointer has to stay null.
    char* h = nullptr;
    EXPECT_EQ(k.stat, k.form->make(&c, &t, &h, 0));
    EXPECT_EQ(nullptr, h);
  }
}

TEST_F(Time, MakeWritesTheNormalFractionOfAnyRecord) {
  // The parser drops trailing zeros, so such fractions arise only in records filled by hand.
  // Leading zeros count and stay: 0010 is written as .001.
  ASN1DateTime t{};
  ASSERT_EQ(0, rtParseGeneralizedTime(&c, "20240229123456Z", &t));
  const struct {
    const char* fraction;
    const char* generalized;
    const char* xml;
  } cases[] = {
      {"500", "20240229123456.5Z", "2024-02-29T12:34:56.5Z"},
      {"000", "20240229123456Z", "2024-02-29T12:34:56Z"},
      {"0010", "20240229123456.001Z", "2024-02-29T12:34:56.001Z"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.fraction);
    std::strcpy(t.fraction, k.fraction);
    char* s = nullptr;
    ASSERT_EQ(0, rtMakeGeneralizedTime(&c, &t, &s, 0));
    EXPECT_STREQ(k.generalized, s);
    ASSERT_EQ(0, rtMakeXmlDateTime(&c, &t, &s, 0));
    EXPECT_STREQ(k.xml, s);
  }
  // Zeros only are no fraction at all, so a UTCTime takes them.
  std::strcpy(t.fraction, "00");
  char* s = nullptr;
  ASSERT_EQ(0, rtMakeUTCTime(&c, &t, &s, 0));
  EXPECT_STREQ("240229123456Z", s);
}

// The caller's buffer must hold the text and its NUL; one byte short, nothing
// is written.
TEST_F(Time, MakeIntoCallerBuffer) {
  const struct {
    const Form* form;
    const char* text;
  } cases[] = {
      {&kGeneralized, "99991231235959.1234567890123456789-2359"},
      {&kUTC, "491231235959+2359"},
      {&kXml, "-999999999-12-31T23:59:59.1234567890123456789-14:00"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    ASN1DateTime t{};
    ASSERT_EQ(0, k.form->parse(&c, k.text, &t));
    // The texts are in normal form already, with long fractions, years and offsets where the form
    // has them, so make must give them back unchanged and their length plus the NUL is exactly the
    // size needed.
    const size_t need = std::strlen(k.text) + 1;
    std::vector<char> exact(need);
    char* s = exact.data();
    ASSERT_EQ(0, k.form->make(&c, &t, &s, need));
    // The pointer must still be the caller's, which shows that the writer did not switch to memory
    // of its own.
    EXPECT_EQ(exact.data(), s);
    EXPECT_STREQ(k.text, s);
    // One byte short, this buffer would hold the text but not its NUL. It is filled with x and
    // compared whole, so a write at any position shows.
    std::vector<char> shortBuf(need - 1, 'x');
    s = shortBuf.data();
    EXPECT_EQ(ERR_BUF_OVERFLOW, k.form->make(&c, &t, &s, shortBuf.size()));
    EXPECT_EQ(std::string(need - 1, 'x'), std::string(shortBuf.begin(), shortBuf.end()));
  }
}

TEST_F(Time, HeapFailureIsNoMemory) {
  ASN1DateTime t{};
  ASSERT_EQ(0, rtParseGeneralizedTime(&c, "20240229123456.789Z", &t));
  const Form* forms[] = {&kGeneralized, &kUTC, &kXml};
  for (const Form* f : forms) {
    SCOPED_TRACE(f->name);
    // A UTCTime cannot hold a fraction; with 789 it would fail with ERR_BAD_VALUE and the
    // allocation would not be what is tested.
    std::strcpy(t.fraction, f == &kUTC ? "" : "789");
    FailingHeap heap;
    heap.failAt = 1;
    ASN1CTXT h{};
    // This succeeds with failAt at 1, so the allocation that fails is the one in make below.
    ASSERT_EQ(0, rtInitContext(&h, &heap.ops));
    char* s = nullptr;
    EXPECT_EQ(ERR_NO_MEMORY, f->make(&h, &t, &s, 0));
    EXPECT_EQ(nullptr, s);
    EXPECT_EQ(ERR_NO_MEMORY, h.errorInfo.status);
    ASSERT_EQ(0, f->make(&h, &t, &s, 0));  // the next allocation succeeds
    EXPECT_NE(nullptr, s);
    rtFreeContext(&h);
    // Checked after the context is freed, as the text from the second call belongs to it until
    // then.
    EXPECT_EQ(0, heap.live);
  }
}

TEST_F(Time, NullArgumentsAreBadParam) {
  ASN1DateTime t{};
  ASSERT_EQ(0, rtParseGeneralizedTime(&c, "20240229123456Z", &t));
  const Form* forms[] = {&kGeneralized, &kUTC, &kXml};
  for (const Form* f : forms) {
    SCOPED_TRACE(f->name);
    char* s = nullptr;
    EXPECT_EQ(ERR_BAD_PARAM, f->parse(&c, nullptr, &t));
    // This text is not a valid UTCTime or XML dateTime, yet ERR_BAD_PARAM is expected from all
    // three parsers, so the pointers must be checked before the text is read.
    EXPECT_EQ(ERR_BAD_PARAM, f->parse(&c, "20240229123456Z", nullptr));
    EXPECT_EQ(ERR_BAD_PARAM, f->make(&c, nullptr, &s, 0));
    EXPECT_EQ(ERR_BAD_PARAM, f->make(&c, &t, nullptr, 0));
    EXPECT_EQ(ERR_BAD_PARAM, f->make(&c, &t, &s, 64));  // a size but no buffer
    EXPECT_EQ(ERR_BAD_PARAM, f->make(nullptr, &t, &s, 0));  // no heap to take from
  }
  // Without a context the status still comes back.
  EXPECT_EQ(ERR_BAD_DATETIME, rtParseUTCTime(nullptr, "241301000000Z", &t));
}

}  // namespace
