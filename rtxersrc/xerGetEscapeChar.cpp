#include <cstring>

#include "xerCharText.h"

/* The names of tab, line feed and carriage return are read too, since other
   encoders may write them. All names are two or three characters long. */

extern "C" int xerGetEscapeChar(const char* elemName) {
  if (elemName == nullptr || elemName[0] == '\0' || elemName[1] == '\0') return -1;
  if (elemName[2] != '\0' && elemName[3] != '\0') return -1;  // longer than three
  for (int c = 0; c < 32; ++c)
    if (std::strcmp(elemName, xer::kControlNames[c]) == 0) return c;
  return -1;
}
