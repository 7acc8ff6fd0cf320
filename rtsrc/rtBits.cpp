/*
 * Reads and sets single bits, counted from the top bit of the first octet: bit 10 is mask 0x20 of
 * octet 1.
 */
#include "rtInternal.h"

int rtTestBit(const unsigned char* pBits, uint32_t numbits, uint32_t bitIndex) {
  if (bitIndex >= numbits) return 0;
  return (pBits[bitIndex / 8] >> (7 - bitIndex % 8)) & 1;
}

int rtSetBit(unsigned char* pBits, uint32_t numbits, uint32_t bitIndex) {
  // Unlike in rtTestBit, an index past the end is an error.
  if (bitIndex >= numbits) return ERR_STRING_OVERFLOW;
  unsigned char& octet = pBits[bitIndex / 8];
  const unsigned char mask = static_cast<unsigned char>(0x80u >> (bitIndex % 8));
  const int was = (octet & mask) != 0;
  octet = static_cast<unsigned char>(octet | mask);
  return was;
}
