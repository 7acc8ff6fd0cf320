#include "xerInternal.h"

int xerCheckAsciiChars(const char* text, const unsigned char* table, size_t* count) {
  if (text == nullptr) {
    if (count != nullptr) *count = 0;
    return 1;
  }
  /* table[0] is 0, so the NUL ends the scan with the first refused byte;
     four bytes a round, each read only once the one before it passed. */
  const unsigned char* const start = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* p = start;
  for (;; p += 4) {
    if (table[p[0]] == 0) break;
    if (table[p[1]] == 0) {
      p += 1;
      break;
    }
    if (table[p[2]] == 0) {
      p += 2;
      break;
    }
    if (table[p[3]] == 0) {
      p += 3;
      break;
    }
  }
  if (*p != 0) return 0;
  if (count != nullptr) *count = static_cast<size_t>(p - start);
  return 1;
}
