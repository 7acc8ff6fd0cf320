#ifndef XMLBITS_HPP
#define XMLBITS_HPP

// The bits of the masks that the byte scanners' vector compares give:
// the lowest and the highest set (of a mask not 0) and the number set.
// Plain inline functions, so that they inline into a caller built for a
// wider target as well. Internal.

#include <stdint.h>

namespace xerrt_reader {

inline uint32_t lowBit(uint32_t x) {
#if defined(__GNUC__)
  return static_cast<uint32_t>(__builtin_ctz(x));
#else
  uint32_t k = 0;
  while ((x & 1u) == 0) {
    x >>= 1;
    ++k;
  }
  return k;
#endif
}

inline uint32_t highBit(uint32_t x) {
#if defined(__GNUC__)
  return 31u - static_cast<uint32_t>(__builtin_clz(x));
#else
  uint32_t k = 0;
  while (x >>= 1) ++k;
  return k;
#endif
}

inline uint32_t highBit64(uint64_t x) {
#if defined(__GNUC__)
  return 63u - static_cast<uint32_t>(__builtin_clzll(x));
#else
  uint32_t k = 0;
  while (x >>= 1) ++k;
  return k;
#endif
}

// Bits set; the instruction where the target has it, else a few
// arithmetic steps (the compiler's fallback is a library call).
inline uint32_t bitCount(uint32_t x) {
#if defined(__GNUC__) && defined(__POPCNT__)
  return static_cast<uint32_t>(__builtin_popcount(x));
#else
  x = x - ((x >> 1) & 0x55555555u);
  x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
  return (((x + (x >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
#endif
}

inline uint32_t bitCount64(uint64_t x) {
#if defined(__GNUC__) && defined(__POPCNT__)
  return static_cast<uint32_t>(__builtin_popcountll(x));
#else
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  return static_cast<uint32_t>((((x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full) * 0x0101010101010101ull) >> 56);
#endif
}

}  // namespace xerrt_reader

#endif  // XMLBITS_HPP
