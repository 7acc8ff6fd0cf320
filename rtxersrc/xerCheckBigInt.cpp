#include <cstring>

#include "xerInternal.h"

namespace {

/* Scratch of a conversion from radix 2, 8 or 16, as xerEncBigInt's; longer
   numbers go to the heap. */
constexpr size_t kMagBytes = 512;
constexpr size_t kTextBytes = 1000;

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
    if (bounds[2 * i] != nullptr && readDec(bounds[2 * i], lo) && compare(v, lo) < 0) continue;
    if (bounds[2 * i + 1] != nullptr && readDec(bounds[2 * i + 1], hi) && compare(v, hi) > 0) continue;
    return 1;
  }
  return 0;
}

int prefixRadix(const char* value) {
  if (value[0] != '0') return 10;
  switch (value[1]) {
    case 'x': return 16;
    case 'b': return 2;
    case 'o': return 8;
    default: return 10;
  }
}

/* A value in radix 2, 8 or 16, converted to decimal and checked. */
int withinConverted(ASN1CTXT* pctxt, const char* digits, int radix, const char* const* bounds,
                    uint32_t n) {
  alignas(8) unsigned char mag[kMagBytes];
  ASN1BigInt big;
  rtBigIntInit(&big);
  big.mag = mag;
  big.allocated = sizeof mag;
  int result = 1;
  if (rtBigIntSetStr(pctxt, &big, digits, radix) == 0) {
    const int count = rtBigIntDigitsNum(&big, 10);
    if (count > 0) {
      const size_t len = static_cast<size_t>(count);
      char local[kTextBytes];
      char* text = len + 1 <= sizeof local ? local
                                           : static_cast<char*>(rtMemHeapAlloc(&pctxt->memHeap, len + 1));
      Dec v;
      if (text != nullptr && rtBigIntToString(pctxt, &big, 10, text, len + 1) == 0 && readDec(text, v))
        result = within(v, bounds, n);
      if (text != nullptr && text != local) rtMemHeapFreePtr(&pctxt->memHeap, text);
    }
  }
  rtBigIntFree(pctxt, &big);
  return result;
}

}  // namespace

int xerCheckBigInt(ASN1CTXT* pctxt, const char* text, const char* const* bounds, uint32_t n) {
  if (text == nullptr) return 1;
  const int radix = prefixRadix(text);
  if (radix != 10) return pctxt != nullptr ? withinConverted(pctxt, text + 2, radix, bounds, n) : 1;
  Dec v;
  if (!readDec(text, v)) return 1;
  return within(v, bounds, n);
}
