/*
 * Measures NUL-terminated text in bytes, without the NUL; null gives 0.
 */
#include <cstring>

#include "xerInternal.h"

int32_t xerTextLength(const char* text) {
  return text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0;
}
