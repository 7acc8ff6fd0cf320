#include "xerInternal.h"

int xerCheckAsciiChars(const char* text, const unsigned char* table, size_t* count) {
  if (text == nullptr) {
    if (count != nullptr) *count = 0;
    return 1;
  }
  /* table[0] is 0, so the NUL ends the scan with the first refused byte. */
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (table[*p] != 0) ++p;
  if (*p != 0) return 0;
  if (count != nullptr) *count = static_cast<size_t>(p - reinterpret_cast<const unsigned char*>(text));
  return 1;
}
