#include <charconv>

#include "xerRealText.h"

/* std::to_chars in scientific form with precision 20 gives the digits of
   "%1.20E" without depending on the locale: [-]d.<20 digits>e<sign><2 or 3
   digits>. The text is then shortened in place, left to right, so no byte
   is overwritten before it has been read. */
size_t xerRealToText(double value, int plusSign, char* buf) {
  char* const end =
      std::to_chars(buf, buf + XER_REAL_TEXT_SIZE, value, std::chars_format::scientific, 20).ptr;
  char* const e = buf + (value < 0 ? 1 : 0) + 22;  // the "e"
  char* p = e;
  while (p[-1] == '0' && p[-2] != '.') --p;
  *p++ = 'E';
  if (e[1] == '-' || plusSign != 0) *p++ = e[1];
  const char* d = e + 2;
  while (d + 1 < end && *d == '0') ++d;  // the last digit stays, so "00" gives "0"
  while (d < end) *p++ = *d++;
  return static_cast<size_t>(p - buf);
}
