#ifndef XERCHECKCHARS_H
#define XERCHECKCHARS_H

/* The range search of the alphabet checks. Private to the library. */

#include <stdint.h>

namespace xer {

/* Whether c lies in one of the n sorted, disjoint inclusive ranges
   ranges[2i]..ranges[2i+1]; n = 0: every character does. */
inline bool inRanges(uint32_t c, const uint32_t* ranges, uint32_t n) {
  if (n == 0) return true;
  uint32_t lo = 0, hi = n;  // binary search for the last range starting at or below c
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (ranges[2 * mid] <= c) lo = mid + 1;
    else hi = mid;
  }
  return lo != 0 && c <= ranges[2 * (lo - 1) + 1];
}

}  // namespace xer

#endif  // XERCHECKCHARS_H
