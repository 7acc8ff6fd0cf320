/*
 * Passes a string when each character lies in the ranges; a null string or array passes too.
 */
#include "xerCheckChars.h"
#include "xerInternal.h"

int xerCheckBMPChars(const Asn116BitCharString* s, const uint32_t* ranges, uint32_t n) {
  if (s == nullptr || s->data == nullptr) return 1;
  for (uint32_t i = 0; i < s->charCount; ++i)
    if (!xer::inRanges(s->data[i], ranges, n)) return 0;
  return 1;
}
