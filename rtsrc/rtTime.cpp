#include <cstring>

#include "rtInternal.h"

#define RT_UNIT RT_UNIT_OF("rtTime")

namespace {

constexpr int kMaxOffset = 23 * 60 + 59;  // ISO 8601: hh 00 to 23, mm 00 to 59
constexpr int kMaxXmlOffset = 14 * 60;    // XML Schema: -14:00 to +14:00

/* dateTime years have at most nine digits, so that every year written is
   read back and fits 32 bits. */
constexpr int32_t kMaxXmlYear = 999999999;

bool isLeap(int32_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

unsigned monthLength(int32_t y, unsigned m) {
  static const unsigned char kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/* Reads exactly n digits at p and advances past them; false, with p where it
   was, when fewer stand there. Stops at the first non-digit, so it never
   reads past the NUL. */
bool readDigits(const char*& p, unsigned n, unsigned& v) {
  unsigned r = 0;
  for (unsigned i = 0; i < n; ++i) {
    if (!isDigit(p[i])) return false;
    r = r * 10 + static_cast<unsigned>(p[i] - '0');
  }
  p += n;
  v = r;
  return true;
}

bool accept(const char*& p, char c) {
  if (*p != c) return false;
  ++p;
  return true;
}

/* Reads one or more fraction digits into frac without their trailing zeros.
   More significant digits than a record holds are refused rather than cut. */
int readFraction(ASN1CTXT* pctxt, const char*& p, char* frac) {
  const char* q = p;
  while (isDigit(*q)) ++q;
  size_t n = static_cast<size_t>(q - p);
  if (n == 0) return RT_FAIL(pctxt, ERR_BAD_VALUE);
  while (n > 0 && p[n - 1] == '0') --n;
  if (n > ASN1_DT_FRAC_MAX) return RT_FAIL(pctxt, ERR_BAD_VALUE);
  std::memcpy(frac, p, n);
  frac[n] = '\0';
  p = q;
  return 0;
}

/* Multiplies the fraction in place by unit and returns the whole part of the
   product: fraction * unit = whole + new fraction. The product of n digits
   and 60 or 3600 again has at most n fraction digits, so nothing is lost. */
unsigned scaleFraction(char* frac, unsigned unit) {
  size_t n = std::strlen(frac);
  unsigned carry = 0;
  for (size_t i = n; i-- > 0;) {
    const unsigned v = static_cast<unsigned>(frac[i] - '0') * unit + carry;
    frac[i] = static_cast<char>('0' + v % 10);
    carry = v / 10;
  }
  while (n > 0 && frac[n - 1] == '0') frac[--n] = '\0';
  return carry;
}

/* Reads a sign and hh, then mm (after a colon when colon is set; optional
   when minutesOptional), into an offset in minutes. Its limit is checked
   with the other fields. */
int readOffset(ASN1CTXT* pctxt, const char*& p, bool colon, bool minutesOptional,
               ASN1DateTime& t) {
  const bool neg = *p == '-';
  ++p;
  unsigned hh = 0, mm = 0;
  if (!readDigits(p, 2, hh)) return RT_FAIL(pctxt, ERR_BAD_VALUE);
  if (colon ? accept(p, ':') : isDigit(*p)) {
    if (!readDigits(p, 2, mm)) return RT_FAIL(pctxt, ERR_BAD_VALUE);
  } else if (colon || !minutesOptional) {
    return RT_FAIL(pctxt, ERR_BAD_VALUE);
  }
  if (mm > 59) return RT_FAIL(pctxt, ERR_BAD_DATETIME);
  const int off = static_cast<int>(hh * 60 + mm);
  t.tzKind = ASN1_TZ_OFFSET;
  t.tzOffset = static_cast<int16_t>(neg ? -off : off);
  return 0;
}

/* Reads the zone of a GeneralizedTime or UTCTime at p. */
int readAsn1Zone(ASN1CTXT* pctxt, const char*& p, bool utcTime, ASN1DateTime& t) {
  if (accept(p, 'Z')) {
    t.tzKind = ASN1_TZ_UTC;
    return 0;
  }
  if (*p == '+' || *p == '-') return readOffset(pctxt, p, false, !utcTime, t);
  t.tzKind = ASN1_TZ_LOCAL;
  if (utcTime) return RT_FAIL(pctxt, ERR_BAD_VALUE);
  return 0;
}

/* The record names a real time whose offset lies within maxOffset minutes,
   and its fraction is digits ending within the field. */
int checkFields(ASN1CTXT* pctxt, const ASN1DateTime& t, int maxOffset) {
  if (t.tzKind > ASN1_TZ_OFFSET) return RT_FAIL(pctxt, ERR_BAD_VALUE);
  size_t i = 0;
  while (i < sizeof t.fraction && isDigit(t.fraction[i])) ++i;
  if (i == sizeof t.fraction || t.fraction[i] != '\0') return RT_FAIL(pctxt, ERR_BAD_VALUE);
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > monthLength(t.year, t.month) ||
      t.hour > 23 || t.minute > 59 || t.second > 59)
    return RT_FAIL(pctxt, ERR_BAD_DATETIME);
  if (t.tzKind == ASN1_TZ_OFFSET && (t.tzOffset < -maxOffset || t.tzOffset > maxOffset))
    return RT_FAIL(pctxt, ERR_BAD_DATETIME);
  return 0;
}

/* Stores the fields read (each at most two digits) and checks them. */
int setFields(ASN1CTXT* pctxt, ASN1DateTime& t, int32_t year, unsigned mo, unsigned d,
              unsigned h, unsigned mi, unsigned sec, int maxOffset) {
  t.year = year;
  t.month = static_cast<uint8_t>(mo);
  t.day = static_cast<uint8_t>(d);
  t.hour = static_cast<uint8_t>(h);
  t.minute = static_cast<uint8_t>(mi);
  t.second = static_cast<uint8_t>(sec);
  return checkFields(pctxt, t, maxOffset);
}

int parseGeneralized(ASN1CTXT* pctxt, const char* s, ASN1DateTime& t) {
  const char* p = s;
  unsigned y, mo, d, h, mi = 0, sec = 0;
  if (!readDigits(p, 4, y) || !readDigits(p, 2, mo) || !readDigits(p, 2, d) ||
      !readDigits(p, 2, h))
    return RT_FAIL(pctxt, ERR_BAD_VALUE);
  // The fraction belongs to the last unit given: hour, minute or second.
  unsigned unit = 3600;
  if (readDigits(p, 2, mi)) {
    unit = 60;
    if (readDigits(p, 2, sec)) unit = 1;
  }
  if (*p == '.' || *p == ',') {
    ++p;
    const int stat = readFraction(pctxt, p, t.fraction);
    if (stat != 0) return stat;
  }
  int stat = readAsn1Zone(pctxt, p, false, t);
  if (stat != 0) return stat;
  if (*p != '\0') return RT_FAIL(pctxt, ERR_BAD_VALUE);
  // A fraction of an hour or a minute carries down into values below 60.
  if (unit != 1) {
    const unsigned whole = scaleFraction(t.fraction, unit);
    if (unit == 3600) mi = whole / 60;
    sec = whole % 60;
  }
  return setFields(pctxt, t, static_cast<int32_t>(y), mo, d, h, mi, sec, kMaxOffset);
}

int parseUTC(ASN1CTXT* pctxt, const char* s, ASN1DateTime& t) {
  const char* p = s;
  unsigned yy, mo, d, h, mi, sec = 0;
  if (!readDigits(p, 2, yy) || !readDigits(p, 2, mo) || !readDigits(p, 2, d) ||
      !readDigits(p, 2, h) || !readDigits(p, 2, mi))
    return RT_FAIL(pctxt, ERR_BAD_VALUE);
  readDigits(p, 2, sec);  // seconds may be left out
  int stat = readAsn1Zone(pctxt, p, true, t);
  if (stat != 0) return stat;
  if (*p != '\0') return RT_FAIL(pctxt, ERR_BAD_VALUE);
  const int32_t year = static_cast<int32_t>(yy < 50 ? 2000 + yy : 1900 + yy);
  return setFields(pctxt, t, year, mo, d, h, mi, sec, kMaxOffset);
}

int parseXml(ASN1CTXT* pctxt, const char* s, ASN1DateTime& t) {
  const char* p = s;
  while (isXmlSpace(*p)) ++p;
  const bool neg = accept(p, '-');
  const char* q = p;
  while (isDigit(*q)) ++q;
  const size_t n = static_cast<size_t>(q - p);
  // Four digits or more, no leading zero beyond four.
  if (n < 4 || n > 9 || (n > 4 && *p == '0')) return RT_FAIL(pctxt, ERR_BAD_VALUE);
  int32_t y = 0;
  for (; p != q; ++p) y = y * 10 + (*p - '0');
  if (neg && y == 0) return RT_FAIL(pctxt, ERR_BAD_VALUE);  // there is no year -0000
  unsigned mo, d, h, mi, sec;
  if (!accept(p, '-') || !readDigits(p, 2, mo) || !accept(p, '-') || !readDigits(p, 2, d) ||
      !accept(p, 'T') || !readDigits(p, 2, h) || !accept(p, ':') || !readDigits(p, 2, mi) ||
      !accept(p, ':') || !readDigits(p, 2, sec))
    return RT_FAIL(pctxt, ERR_BAD_VALUE);
  if (accept(p, '.')) {
    const int stat = readFraction(pctxt, p, t.fraction);
    if (stat != 0) return stat;
  }
  if (accept(p, 'Z')) {
    t.tzKind = ASN1_TZ_UTC;
  } else if (*p == '+' || *p == '-') {
    const int stat = readOffset(pctxt, p, true, false, t);
    if (stat != 0) return stat;
  } else {
    t.tzKind = ASN1_TZ_LOCAL;
  }
  while (isXmlSpace(*p)) ++p;
  if (*p != '\0') return RT_FAIL(pctxt, ERR_BAD_VALUE);
  // 24:00:00 is the end of the day, that is the first instant of the next.
  const bool endOfDay = h == 24 && mi == 0 && sec == 0 && t.fraction[0] == '\0';
  const int stat =
      setFields(pctxt, t, neg ? -y : y, mo, d, endOfDay ? 0 : h, mi, sec, kMaxXmlOffset);
  if (stat != 0 || !endOfDay) return stat;
  if (++t.day > monthLength(t.year, t.month)) {
    t.day = 1;
    if (++t.month > 12) {
      if (t.year == kMaxXmlYear) return RT_FAIL(pctxt, ERR_BAD_VALUE);
      t.month = 1;
      ++t.year;
    }
  }
  return 0;
}

char* put2(char* p, unsigned v) {
  p[0] = static_cast<char>('0' + v / 10 % 10);
  p[1] = static_cast<char>('0' + v % 10);
  return p + 2;
}

/* Characters of the year as four digits or more, with its sign. */
size_t yearLength(int32_t year) {
  uint32_t a = year < 0 ? 0u - static_cast<uint32_t>(year) : static_cast<uint32_t>(year);
  size_t n = year < 0 ? 1 : 0;
  for (n += 4, a /= 10000; a != 0; a /= 10) ++n;
  return n;
}

/* The year in len characters, as yearLength gave them. */
char* putYear(char* p, int32_t year, size_t len) {
  uint32_t a = static_cast<uint32_t>(year);
  if (year < 0) {
    *p++ = '-';
    a = 0u - a;
    --len;
  }
  for (size_t i = len; i-- > 0; a /= 10) p[i] = static_cast<char>('0' + a % 10);
  return p + len;
}

/* Digits of the fraction without its trailing zeros. */
size_t fractionLength(const char* frac) {
  size_t n = std::strlen(frac);
  while (n > 0 && frac[n - 1] == '0') --n;
  return n;
}

/* The fraction after a "."; nothing for none. */
char* putFraction(char* p, const char* frac, size_t n) {
  if (n == 0) return p;
  *p++ = '.';
  std::memcpy(p, frac, n);
  return p + n;
}

size_t zoneLength(const ASN1DateTime& t, bool colon) {
  return t.tzKind == ASN1_TZ_UTC ? 1 : t.tzKind == ASN1_TZ_OFFSET ? (colon ? 6 : 5) : 0;
}

char* putZone(char* p, const ASN1DateTime& t, bool colon) {
  if (t.tzKind == ASN1_TZ_UTC) {
    *p++ = 'Z';
  } else if (t.tzKind == ASN1_TZ_OFFSET) {
    const int off = t.tzOffset < 0 ? -t.tzOffset : t.tzOffset;
    *p++ = t.tzOffset < 0 ? '-' : '+';
    p = put2(p, static_cast<unsigned>(off / 60));
    if (colon) *p++ = ':';
    p = put2(p, static_cast<unsigned>(off % 60));
  }
  return p;
}

/* MMDDhhmmss, or MM-DDThh:mm:ss with separators. */
char* putDateTime(char* p, const ASN1DateTime& t, bool separators) {
  if (separators) *p++ = '-';
  p = put2(p, t.month);
  if (separators) *p++ = '-';
  p = put2(p, t.day);
  if (separators) *p++ = 'T';
  p = put2(p, t.hour);
  if (separators) *p++ = ':';
  p = put2(p, t.minute);
  if (separators) *p++ = ':';
  return put2(p, t.second);
}

/* Where the text of len characters goes: the heap for outSize 0, else the
   caller's buffer when the text and its NUL fit. */
int destination(ASN1CTXT* pctxt, size_t len, char** ppOut, size_t outSize, char*& dest) {
  if (outSize == 0) {
    if (pctxt == nullptr) return ERR_BAD_PARAM;  // no heap, and no context to record in
    dest = static_cast<char*>(rtMemHeapAlloc(&pctxt->memHeap, len + 1));
    if (dest == nullptr) return RT_FAIL(pctxt, ERR_NO_MEMORY);
    return 0;
  }
  dest = *ppOut;
  if (dest == nullptr) return RT_FAIL(pctxt, ERR_BAD_PARAM);
  if (len >= outSize) return RT_FAIL(pctxt, ERR_BUF_OVERFLOW);
  return 0;
}

enum class Form { Generalized, UTC, Xml };

/* The length is worked out first, so the text is written once, straight
   into its destination. */
int make(ASN1CTXT* pctxt, const ASN1DateTime* pvalue, Form form, char** ppOut, size_t outSize) {
  if (pvalue == nullptr || ppOut == nullptr) return RT_FAIL(pctxt, ERR_BAD_PARAM);
  const ASN1DateTime& t = *pvalue;
  int stat = checkFields(pctxt, t, kMaxOffset);
  if (stat != 0) return stat;
  const size_t frac = fractionLength(t.fraction);
  const bool xml = form == Form::Xml;
  size_t yearLen = 2;
  if (form == Form::Generalized) {
    if (t.year < 0 || t.year > 9999) return RT_FAIL(pctxt, ERR_BAD_VALUE);
    yearLen = 4;
  } else if (form == Form::UTC) {
    if (t.year < 1950 || t.year > 2049 || t.tzKind == ASN1_TZ_LOCAL || frac != 0)
      return RT_FAIL(pctxt, ERR_BAD_VALUE);
  } else {
    if (t.year < -kMaxXmlYear || t.year > kMaxXmlYear) return RT_FAIL(pctxt, ERR_BAD_VALUE);
    if (t.tzKind == ASN1_TZ_OFFSET && (t.tzOffset < -kMaxXmlOffset || t.tzOffset > kMaxXmlOffset))
      return RT_FAIL(pctxt, ERR_BAD_VALUE);
    yearLen = yearLength(t.year);
  }
  const size_t len = yearLen + (xml ? 15 : 10) + (frac != 0 ? 1 + frac : 0) + zoneLength(t, xml);
  char* dest = nullptr;
  stat = destination(pctxt, len, ppOut, outSize, dest);
  if (stat != 0) return stat;
  char* p = form == Form::UTC ? put2(dest, static_cast<unsigned>(t.year % 100))
                              : putYear(dest, t.year, yearLen);
  p = putDateTime(p, t, xml);
  p = putFraction(p, t.fraction, frac);
  p = putZone(p, t, xml);
  *p = '\0';
  *ppOut = dest;
  return 0;
}

/* The parsers fill a local record, so the caller's is left alone on failure. */
int parse(ASN1CTXT* pctxt, const char* value, ASN1DateTime* pvalue,
          int (*parser)(ASN1CTXT*, const char*, ASN1DateTime&)) {
  if (value == nullptr || pvalue == nullptr) return RT_FAIL(pctxt, ERR_BAD_PARAM);
  ASN1DateTime t{};
  const int stat = parser(pctxt, value, t);
  if (stat == 0) *pvalue = t;
  return stat;
}

}  // namespace

extern "C" {

int rtParseGeneralizedTime(ASN1CTXT* pctxt, const char* value, ASN1DateTime* pvalue) {
  return parse(pctxt, value, pvalue, parseGeneralized);
}

int rtParseUTCTime(ASN1CTXT* pctxt, const char* value, ASN1DateTime* pvalue) {
  return parse(pctxt, value, pvalue, parseUTC);
}

int rtParseXmlDateTime(ASN1CTXT* pctxt, const char* value, ASN1DateTime* pvalue) {
  return parse(pctxt, value, pvalue, parseXml);
}

int rtMakeGeneralizedTime(ASN1CTXT* pctxt, const ASN1DateTime* pvalue, char** ppOut,
                          size_t outSize) {
  return make(pctxt, pvalue, Form::Generalized, ppOut, outSize);
}

int rtMakeUTCTime(ASN1CTXT* pctxt, const ASN1DateTime* pvalue, char** ppOut, size_t outSize) {
  return make(pctxt, pvalue, Form::UTC, ppOut, outSize);
}

int rtMakeXmlDateTime(ASN1CTXT* pctxt, const ASN1DateTime* pvalue, char** ppOut,
                      size_t outSize) {
  return make(pctxt, pvalue, Form::Xml, ppOut, outSize);
}

}  // extern "C"
