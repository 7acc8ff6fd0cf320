#include "rtInternal.h"

#define RT_UNIT RT_UNIT_OF("rtUTF8")

namespace {

/* Decodes the sequence that starts with the byte p[0] >= 0x80, reading at most
   avail bytes. Returns the character and sets *used, or returns ERR_BAD_UTF8.
   The second byte's range excludes overlong forms (E0, F0), surrogates (ED)
   and values above U+10FFFF (F4). Bytes are read in order and the first one
   that is no continuation byte ends the attempt, so a NUL is never read past. */
inline int32_t decodeSequence(const unsigned char* p, size_t avail, size_t* used) {
  const unsigned lead = p[0];
  unsigned lo = 0x80, hi = 0xBF;
  size_t n;
  uint32_t ch;
  if (lead < 0xC2) return ERR_BAD_UTF8;  // continuation byte, or overlong C0/C1
  if (lead < 0xE0) {
    n = 2;
    ch = lead & 0x1F;
  } else if (lead < 0xF0) {
    n = 3;
    ch = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    else if (lead == 0xED) hi = 0x9F;
  } else if (lead < 0xF5) {
    n = 4;
    ch = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    else if (lead == 0xF4) hi = 0x8F;
  } else {
    return ERR_BAD_UTF8;
  }
  if (avail < n) return ERR_BAD_UTF8;
  unsigned b = p[1];
  if (b < lo || b > hi) return ERR_BAD_UTF8;
  ch = (ch << 6) | (b & 0x3F);
  for (size_t i = 2; i < n; ++i) {
    b = p[i];
    if ((b & 0xC0) != 0x80) return ERR_BAD_UTF8;
    ch = (ch << 6) | (b & 0x3F);
  }
  *used = n;
  return static_cast<int32_t>(ch);
}

}  // namespace

extern "C" {

/* Null text counts as empty. */
int32_t rtUTF8Len(const unsigned char* text) {
  if (text == nullptr) return 0;
  const unsigned char* p = text;
  size_t count = 0;
  for (;;) {
    const unsigned char* run = p;
    // One compare per byte: 0x01 to 0x7F map below 0x7F, NUL and 0x80 up do not.
    while (static_cast<unsigned char>(*p - 1) < 0x7F) ++p;
    count += static_cast<size_t>(p - run);
    if (*p == 0) break;
    size_t used;
    if (decodeSequence(p, SIZE_MAX, &used) < 0) return ERR_BAD_UTF8;
    p += used;
    ++count;
  }
  return static_cast<int32_t>(count);
}

int32_t rtUTF8DecodeChar(ASN1CTXT* pctxt, const unsigned char* bytes, size_t* psize) {
  if (bytes == nullptr || psize == nullptr) return RT_FAIL(pctxt, ERR_BAD_PARAM);
  if (*psize == 0) return RT_FAIL(pctxt, ERR_BAD_UTF8);
  if (bytes[0] < 0x80) {
    *psize = 1;
    return bytes[0];
  }
  size_t used;
  const int32_t ch = decodeSequence(bytes, *psize, &used);
  if (ch < 0) return RT_FAIL(pctxt, ch);  // *psize is left as given
  *psize = used;
  return ch;
}

size_t rtUTF8CharSize(uint32_t ch) {
  if (ch < 0x80) return 1;
  if (ch < 0x800) return 2;
  if (ch < 0x10000) return (ch - 0xD800u < 0x800u) ? 0 : 3;
  return ch <= 0x10FFFF ? 4 : 0;
}

int rtUTF8EncodeChar(uint32_t ch, unsigned char* out, size_t room) {
  const size_t n = rtUTF8CharSize(ch);
  if (n == 0) return ERR_BAD_CHAR_VALUE;
  if (room < n || out == nullptr) return ERR_BUF_OVERFLOW;  // nothing written
  switch (n) {
    case 1:
      out[0] = static_cast<unsigned char>(ch);
      break;
    case 2:
      out[0] = static_cast<unsigned char>(0xC0 | (ch >> 6));
      out[1] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
      break;
    case 3:
      out[0] = static_cast<unsigned char>(0xE0 | (ch >> 12));
      out[1] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
      out[2] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
      break;
    default:
      out[0] = static_cast<unsigned char>(0xF0 | (ch >> 18));
      out[1] = static_cast<unsigned char>(0x80 | ((ch >> 12) & 0x3F));
      out[2] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
      out[3] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
      break;
  }
  return static_cast<int>(n);
}

}  // extern "C"
