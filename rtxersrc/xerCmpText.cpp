/*
 * Yields 1 for equal texts; a null on either side, even both, yields 0.
 */
#include <cstring>

#include "xerInternal.h"

uint8_t xerCmpText(const char* text1, const char* text2) {
  if (text1 == nullptr || text2 == nullptr) return 0;
  return std::strcmp(text1, text2) == 0 ? 1 : 0;
}
