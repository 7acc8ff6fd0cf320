/*
 * Checks the text of an integer of any size against pairs of decimal bounds, by comparing signs,
 * digit counts and digits instead of computing the value. Text in another radix is turned into
 * decimal first and then takes the same path. Text that cannot be read as a number passes, so a
 * refusal means a readable value outside every pair.
 */
#include <cstring>

#include "xerBigIntText.h"

namespace {

/* A decimal integer as sign and digits, leading zeros dropped; zero is
   never negative. */
struct Dec {
  bool negative;
  const char* digits;
  size_t length;
};

/* Reads decimal text: false when it is no decimal integer. */
bool readDec(const char* text, Dec& d) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  d.negative = *p == '-';
  if (d.negative) ++p;
  if (*p < '0' || *p > '9') return false;
  while (*p == '0' && p[1] >= '0' && p[1] <= '9') ++p;
  d.digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  d.length = static_cast<size_t>(p - d.digits);
  if (*p != '\0') return false;
  if (d.length == 1 && d.digits[0] == '0') d.negative = false;
  return true;
}

// With leading zeros gone, the longer number has the larger magnitude, and memcmp decides between
// equal lengths. The result is turned round for two negatives: -12 against -5 gives 1 by length,
// so -1 is returned.
int compare(const Dec& a, const Dec& b) {
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  int c;
  if (a.length != b.length) c = a.length < b.length ? -1 : 1;
  else c = std::memcmp(a.digits, b.digits, a.length);
  if (c != 0) c = c < 0 ? -1 : 1;
  return a.negative ? -c : c;
}

int within(const Dec& v, const char* const* bounds, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    Dec lo, hi;
    // A bound that is null or no decimal integer leaves its side of the pair open.
    if (bounds[2 * i] != nullptr && readDec(bounds[2 * i], lo) && compare(v, lo) < 0) continue;
    if (bounds[2 * i + 1] != nullptr && readDec(bounds[2 * i + 1], hi) && compare(v, hi) > 0) continue;
    return 1;
  }
  return 0;
}

/* A value in radix 2, 8 or 16, converted to decimal and checked. */
int withinConverted(ASN1CTXT* pctxt, const char* digits, int radix, const char* const* bounds,
                    uint32_t n) {
  // Stays 1 unless a decimal text is read, so a failed conversion refuses nothing.
  int result = 1;
  xer::withDecimalText(pctxt, digits, radix, [&](const char* text, size_t len) {
    Dec v;
    if (len != 0 && readDec(text, v)) result = within(v, bounds, n);
    return 0;
  });
  return result;
}

}  // namespace

int xerCheckBigInt(ASN1CTXT* pctxt, const char* text, const char* const* bounds, uint32_t n) {
  if (text == nullptr) return 1;
  const int radix = xer::bigIntRadix(text);
  if (radix != 10) return pctxt != nullptr ? withinConverted(pctxt, text + 2, radix, bounds, n) : 1;
  Dec v;
  if (!readDec(text, v)) return 1;
  return within(v, bounds, n);
}
