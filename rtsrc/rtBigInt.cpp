#include <cmath>
#include <cstdint>
#include <cstring>

#include "rtInternal.h"

#define RT_UNIT RT_UNIT_OF("rtBigInt")

/* The magnitude is an array of 64-bit limbs, least significant first, kept
   without high zero limbs. Decimal text is converted in chunks of 19 digits
   (the largest power of ten below 2^64): multiplying by 10^19 on the way in,
   dividing by it on the way out with a precomputed reciprocal, so no step
   works a single digit at a time across the whole number. */

namespace {

using u64 = uint64_t;
using u128 = unsigned __int128;

constexpr u64 kChunk = 10000000000000000000ull;  // 10^19
constexpr unsigned kChunkDigits = 19;
/* floor((2^128 - 1) / 10^19) - 2^64: the reciprocal of the normalised
   divisor (10^19 has its top bit set). */
constexpr u64 kChunkInv = static_cast<u64>(~static_cast<u128>(0) / kChunk);

/* Scratch limbs kept on the stack; longer numbers take scratch from the heap. */
constexpr size_t kStackLimbs = 64;

u64* limbsOf(const ASN1BigInt* p) {
  const uintptr_t a = (reinterpret_cast<uintptr_t>(p->mag) + 7) & ~static_cast<uintptr_t>(7);
  return reinterpret_cast<u64*>(a);
}

size_t capacityOf(const ASN1BigInt* p) {
  if (p->mag == nullptr) return 0;
  const size_t skip = reinterpret_cast<uintptr_t>(limbsOf(p)) - reinterpret_cast<uintptr_t>(p->mag);
  return p->allocated > skip ? (p->allocated - skip) / sizeof(u64) : 0;
}

void setZero(ASN1BigInt* p) {
  p->numLimbs = 0;
  p->decDigits = 1;
  p->sign = 0;
}

/* Makes room for n limbs; the value is not kept. */
int reserve(ASN1CTXT* pctxt, ASN1BigInt* p, size_t n) {
  if (capacityOf(p) >= n) return 0;
  if (n > UINT32_MAX / sizeof(u64)) return ERR_NO_MEMORY;
  void* m = rtMemHeapAlloc(&pctxt->memHeap, n * sizeof(u64));
  if (m == nullptr) return ERR_NO_MEMORY;
  if (p->dynamic) rtMemHeapFreePtr(&pctxt->memHeap, p->mag);
  p->mag = static_cast<unsigned char*>(m);
  p->allocated = static_cast<uint32_t>(n * sizeof(u64));
  p->dynamic = 1;
  return 0;
}

/* Scratch limbs: on the stack when few, else from the context's heap. */
class Scratch {
 public:
  Scratch(ASN1CTXT* pctxt, size_t n) : pctxt_(pctxt) {
    if (n <= kStackLimbs) {
      p_ = local_;
    } else if (pctxt != nullptr && n <= SIZE_MAX / sizeof(u64)) {
      heap_ = static_cast<u64*>(rtMemHeapAlloc(&pctxt->memHeap, n * sizeof(u64)));
      p_ = heap_;
    }
  }
  ~Scratch() {
    if (heap_ != nullptr) rtMemHeapFreePtr(&pctxt_->memHeap, heap_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  u64* get() const { return p_; }

 private:
  ASN1CTXT* pctxt_;
  u64 local_[kStackLimbs];
  u64* heap_ = nullptr;
  u64* p_ = nullptr;
};

int bitsPerDigit(int radix) {
  switch (radix) {
    case 2: return 1;
    case 8: return 3;
    case 16: return 4;
    default: return 0;
  }
}

unsigned digitValue(unsigned char ch) {
  if (static_cast<unsigned>(ch) - '0' < 10u) return static_cast<unsigned>(ch) - '0';
  const unsigned lower = ch | 0x20u;
  if (lower - 'a' < 6u) return lower - 'a' + 10;
  return 99;
}

size_t bitLength(const u64* a, size_t n) {
  if (n == 0) return 0;
  return 64 * (n - 1) + (64 - static_cast<size_t>(__builtin_clzll(a[n - 1])));
}

/* a = a * m + add over n limbs; returns the new length (a has room for one more). */
size_t mulAdd(u64* a, size_t n, u64 m, u64 add) {
  u64 carry = add;
  for (size_t i = 0; i < n; ++i) {
    const u128 t = static_cast<u128>(a[i]) * m + carry;
    a[i] = static_cast<u64>(t);
    carry = static_cast<u64>(t >> 64);
  }
  if (carry != 0) a[n++] = carry;
  return n;
}

/* a = a / 10^19 in place over n limbs; returns the remainder. */
u64 divChunk(u64* a, size_t n) {
  u64 r = 0;
  for (size_t i = n; i-- > 0;) {
    // Division of <r, a[i]> by 10^19 with r < 10^19 (Moller and Granlund).
    const u64 u0 = a[i];
    const u128 q = static_cast<u128>(kChunkInv) * r + ((static_cast<u128>(r) << 64) | u0);
    u64 q1 = static_cast<u64>(q >> 64) + 1;
    const u64 q0 = static_cast<u64>(q);
    u64 rem = u0 - q1 * kChunk;
    if (rem > q0) {
      --q1;
      rem += kChunk;
    }
    if (rem >= kChunk) {
      ++q1;
      rem -= kChunk;
    }
    a[i] = q1;
    r = rem;
  }
  return r;
}

u64 divSmall(u64* a, size_t n, u64 d) {
  u64 r = 0;
  for (size_t i = n; i-- > 0;) {
    const u128 t = (static_cast<u128>(r) << 64) | a[i];
    a[i] = static_cast<u64>(t / d);
    r = static_cast<u64>(t % d);
  }
  return r;
}

size_t trim(const u64* a, size_t n) {
  while (n != 0 && a[n - 1] == 0) --n;
  return n;
}

int compare(const u64* a, size_t na, const u64* b, size_t nb) {
  if (na != nb) return na < nb ? -1 : 1;
  for (size_t i = na; i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

/* The number of decimal digits of a (n > 0 limbs). The logarithm from the
   top 64 bits gives it where it lies clear of an integer; next to one (an
   exact power of ten, a run of nines) it is settled against the power of
   ten itself. */
int decimalDigits(ASN1CTXT* pctxt, const u64* a, size_t n, uint32_t* pdigits) {
  const size_t bits = bitLength(a, n);
  const unsigned lz = static_cast<unsigned>(__builtin_clzll(a[n - 1]));
  u64 top = a[n - 1] << lz;
  if (lz != 0 && n > 1) top |= a[n - 2] >> (64 - lz);
  const size_t shift = bits > 64 ? bits - 64 : 0;
  const double lg = std::log10(static_cast<double>(bits > 64 ? top : a[0])) +
                    static_cast<double>(shift) * 0.30102999566398119521;
  // Bounds the rounding of both terms, with room to spare.
  const double margin = 1e-12 + lg * 1e-15;
  const double whole = std::floor(lg);
  if (lg - whole > margin && lg - whole < 1 - margin && whole + 1 <= UINT32_MAX) {
    *pdigits = static_cast<uint32_t>(whole) + 1;
    return 0;
  }
  size_t e = static_cast<size_t>(static_cast<double>(bits - 1) * 0.30102999566398119521);
  Scratch s(pctxt, n + 2);
  u64* p = s.get();
  if (p == nullptr) return ERR_NO_MEMORY;
  // p = 10^e; e is floor(log10(a)) give or take rounding, so p fits n + 1 limbs.
  size_t np = 1;
  p[0] = 1;
  size_t k = e;
  for (; k >= kChunkDigits; k -= kChunkDigits) np = mulAdd(p, np, kChunk, 0);
  u64 rest = 1;
  while (k-- > 0) rest *= 10;
  np = mulAdd(p, np, rest, 0);
  while (e > 0 && compare(a, n, p, np) < 0) {
    divSmall(p, np, 10);
    np = trim(p, np);
    --e;
  }
  for (;;) {
    if (np > n) break;  // 10 * p would exceed a
    const size_t nq = mulAdd(p, np, 10, 0);
    if (compare(a, n, p, nq) < 0) break;
    np = nq;
    ++e;
  }
  if (e + 1 > UINT32_MAX) return ERR_NO_MEMORY;
  *pdigits = static_cast<uint32_t>(e + 1);
  return 0;
}

int setDecimal(ASN1CTXT* pctxt, ASN1BigInt* p, const unsigned char* d, size_t len) {
  size_t zeros = 0;
  while (zeros < len && d[zeros] == '0') ++zeros;
  // Refused before any work: each chunk costs a pass over the whole number.
  if (len - zeros > RT_BIGINT_MAX_DEC_DIGITS) return ERR_TOO_BIG;
  d += zeros;
  len -= zeros;
  // Each chunk of 19 digits is below 10^19 < 2^64: one limb per chunk.
  int stat = reserve(pctxt, p, (len + kChunkDigits - 1) / kChunkDigits);
  if (stat != 0) return stat;
  u64* a = limbsOf(p);
  size_t n = 0;
  size_t first = len % kChunkDigits;
  if (first == 0) first = kChunkDigits;
  for (size_t i = 0; i < len;) {
    const size_t end = i + (i == 0 ? first : kChunkDigits);
    u64 chunk = 0;
    for (; i < end; ++i) {
      const unsigned v = static_cast<unsigned>(d[i]) - '0';
      if (v > 9) return ERR_BAD_VALUE;
      chunk = chunk * 10 + v;
    }
    n = mulAdd(a, n, kChunk, chunk);
  }
  p->numLimbs = static_cast<uint32_t>(n);
  p->decDigits = n == 0 ? 1 : static_cast<uint32_t>(len);
  return 0;
}

int setPowerOfTwo(ASN1CTXT* pctxt, ASN1BigInt* p, const unsigned char* d, size_t len, int radix) {
  const unsigned k = static_cast<unsigned>(bitsPerDigit(radix));
  if (len > SIZE_MAX / k - 63) return ERR_NO_MEMORY;
  const size_t limbs = (len * k + 63) / 64;
  int stat = reserve(pctxt, p, limbs);
  if (stat != 0) return stat;
  u64* a = limbsOf(p);
  std::memset(a, 0, limbs * sizeof(u64));
  size_t bit = 0;
  for (size_t i = len; i-- > 0; bit += k) {
    const u64 v = digitValue(d[i]);
    if (v >= static_cast<unsigned>(radix)) return ERR_BAD_VALUE;
    const size_t w = bit / 64, s = bit % 64;
    a[w] |= v << s;
    if (s + k > 64) a[w + 1] |= v >> (64 - s);
  }
  const size_t n = trim(a, limbs);
  p->numLimbs = static_cast<uint32_t>(n);
  if (n == 0) return 0;
  // A value of b bits has at least floor((b - 1) log10(2)) + 1 decimal digits:
  // one certainly beyond the limit is not counted (counting it exactly near
  // a power of ten costs a pass per digit chunk).
  if (static_cast<double>(bitLength(a, n) - 1) * 0.30102999566398119521 >= RT_BIGINT_MAX_DEC_DIGITS + 1.0) {
    p->decDigits = 0;
    return 0;
  }
  return decimalDigits(pctxt, a, n, &p->decDigits);
}

/* Decimal digits of a (n limbs, value non-zero) ending just before end:
   all chunks but the most significant are written with their leading
   zeros. */
void putDecimal(u64* a, size_t n, char* end) {
  for (;;) {
    u64 r = divChunk(a, n);
    n = trim(a, n);
    if (n == 0) {
      while (r != 0) {
        *--end = static_cast<char>('0' + r % 10);
        r /= 10;
      }
      return;
    }
    for (unsigned i = 0; i < kChunkDigits; ++i) {
      *--end = static_cast<char>('0' + r % 10);
      r /= 10;
    }
  }
}

}  // namespace

extern "C" int rtBigIntInit(ASN1BigInt* pInt) {
  if (pInt == nullptr) return ERR_BAD_PARAM;
  std::memset(pInt, 0, sizeof *pInt);
  setZero(pInt);
  return 0;
}

extern "C" int rtBigIntSetStr(ASN1CTXT* pctxt, ASN1BigInt* pInt, const char* value, int radix) {
  if (pctxt == nullptr || pInt == nullptr) return RT_FAIL(pctxt, ERR_BAD_PARAM);
  setZero(pInt);
  if (radix != 10 && bitsPerDigit(radix) == 0) return RT_FAIL(pctxt, ERR_BAD_PARAM);
  if (value == nullptr) return RT_FAIL(pctxt, ERR_BAD_VALUE);
  const auto* d = reinterpret_cast<const unsigned char*>(value);
  const bool negative = *d == '-';
  if (negative) ++d;
  const size_t len = std::strlen(reinterpret_cast<const char*>(d));
  if (len == 0) return RT_FAIL(pctxt, ERR_BAD_VALUE);
  const int stat = radix == 10 ? setDecimal(pctxt, pInt, d, len) : setPowerOfTwo(pctxt, pInt, d, len, radix);
  if (stat != 0) {
    setZero(pInt);
    return RT_FAIL(pctxt, stat);
  }
  pInt->sign = negative && pInt->numLimbs != 0;
  return 0;
}

extern "C" int rtBigIntDigitsNum(const ASN1BigInt* pInt, int radix) {
  if (pInt == nullptr) return ERR_BAD_PARAM;
  size_t digits;
  if (radix == 10) {
    if (pInt->decDigits == 0 || pInt->decDigits > RT_BIGINT_MAX_DEC_DIGITS) return ERR_TOO_BIG;
    digits = pInt->decDigits;
  } else {
    const size_t k = static_cast<size_t>(bitsPerDigit(radix));
    if (k == 0) return ERR_BAD_PARAM;
    const size_t bits = bitLength(limbsOf(pInt), pInt->numLimbs);
    digits = bits == 0 ? 1 : (bits + k - 1) / k;
  }
  digits += pInt->sign;
  return digits > INT32_MAX ? ERR_NO_MEMORY : static_cast<int>(digits);
}

extern "C" int rtBigIntToString(ASN1CTXT* pctxt, const ASN1BigInt* pInt, int radix, char* str,
                                size_t bufSize) {
  if (pInt == nullptr || str == nullptr) return RT_FAIL(pctxt, ERR_BAD_PARAM);
  const int count = rtBigIntDigitsNum(pInt, radix);
  if (count < 0) return RT_FAIL(pctxt, count);
  if (bufSize < static_cast<size_t>(count) + 1) return RT_FAIL(pctxt, ERR_BUF_OVERFLOW);
  const size_t n = pInt->numLimbs;
  const u64* a = limbsOf(pInt);
  char* p = str;
  char* const end = str + count;
  if (pInt->sign) *p++ = '-';
  if (n == 0) {
    *p = '0';
  } else if (radix == 10) {
    Scratch s(pctxt, n);
    u64* t = s.get();
    if (t == nullptr) return RT_FAIL(pctxt, ERR_NO_MEMORY);
    std::memcpy(t, a, n * sizeof(u64));
    putDecimal(t, n, end);
  } else {
    static const char kDigits[] = "0123456789ABCDEF";
    const unsigned k = static_cast<unsigned>(bitsPerDigit(radix));
    const u64 mask = (u64{1} << k) - 1;
    size_t bit = static_cast<size_t>(end - p) * k;
    while (p != end) {
      bit -= k;
      const size_t w = bit / 64, s = bit % 64;
      u64 v = a[w] >> s;
      if (s + k > 64 && w + 1 < n) v |= a[w + 1] << (64 - s);
      *p++ = kDigits[v & mask];
    }
  }
  *end = '\0';
  return 0;
}

extern "C" void rtBigIntFree(ASN1CTXT* pctxt, ASN1BigInt* pInt) {
  if (pInt == nullptr) return;
  if (pInt->dynamic && pctxt != nullptr) {
    rtMemHeapFreePtr(&pctxt->memHeap, pInt->mag);
    pInt->mag = nullptr;
    pInt->allocated = 0;
    pInt->dynamic = 0;
  }
  setZero(pInt);
}
