#include <charconv>
#include <cstdint>

#include "xerRealText.h"

namespace {

/* Decimal exponent of the first significant digit of a number whose
   conversion left the range of a double, saturated far beyond it: a value
   of 0 or more is too large, below 0 too small. */
int64_t leadingExponent(const char* digits, const char* digitsEnd, const char* exponent,
                        const char* end) {
  constexpr int64_t kSaturated = INT64_C(1) << 40;
  int64_t lead = -1;
  const char* p = digits;
  while (p < digitsEnd && *p != '.') ++p;
  lead += p - digits;  // one less than the count of integer digits
  for (p = digits; p < digitsEnd && (*p == '0' || *p == '.'); ++p) {
    if (*p == '0') --lead;
  }
  int64_t n = 0;
  if (exponent != nullptr) {
    const bool minus = *exponent == '-';
    if (*exponent == '+' || *exponent == '-') ++exponent;
    for (; exponent != end && OS_ISDIGIT(*exponent); ++exponent) {
      if (n < kSaturated) n = n * 10 + (*exponent - '0');
    }
    if (minus) n = -n;
  }
  return lead + n;
}

}  // namespace

/* The grammar is checked first, so std::from_chars sees only well-formed
   text; it converts exactly and never allocates. */
int xerScanReal(const char* text, const char* textEnd, int negative, double* pvalue) {
  const char* p = text;
  while (p != textEnd && OS_ISDIGIT(*p)) ++p;
  size_t digits = static_cast<size_t>(p - text);
  if (p != textEnd && *p == '.') {
    const char* fraction = ++p;
    while (p != textEnd && OS_ISDIGIT(*p)) ++p;
    digits += static_cast<size_t>(p - fraction);
  }
  if (digits == 0) return ERR_BAD_REAL;  // ".", "E5" and empty text are no numbers
  const char* const digitsEnd = p;
  const char* exponent = nullptr;
  if (p != textEnd && (*p == 'E' || *p == 'e')) {
    exponent = ++p;
    if (p != textEnd && (*p == '+' || *p == '-')) ++p;
    if (p == textEnd || !OS_ISDIGIT(*p)) return ERR_BAD_REAL;
    while (p != textEnd && OS_ISDIGIT(*p)) ++p;
  }
  const char* const end = p;
  while (p != textEnd && OS_ISSPACE(*p)) ++p;
  if (p != textEnd) return ERR_BAD_REAL;

  double value = 0.0;
  const std::from_chars_result r = std::from_chars(text, end, value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    /* Reported for a result that rounds to zero as well as for one too
       large, and value is then untouched: zero is the correctly rounded
       result of the first. */
    if (leadingExponent(text, digitsEnd, exponent, end) >= 0) return ERR_BAD_REAL;
    value = 0.0;
  } else if (r.ec != std::errc() || r.ptr != end) {
    return ERR_BAD_REAL;
  }
  *pvalue = negative != 0 ? -value : value;
  return 0;
}
