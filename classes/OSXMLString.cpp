#include <cstring>

#include "asn1rt.h"
#include "asn1xmlstr.hpp"

namespace {

/* Bytes that follow a lead byte of UTF-8 in its 1- to 6-byte forms, or -1
   for a byte that cannot lead (a continuation byte, 0xFE, 0xFF). */
int followers(unsigned char b) {
  if (b < 0x80) return 0;
  if (b < 0xC0) return -1;
  if (b < 0xE0) return 1;
  if (b < 0xF0) return 2;
  if (b < 0xF8) return 3;
  if (b < 0xFC) return 4;
  if (b < 0xFE) return 5;
  return -1;
}

/* The payload bits of a lead byte with n followers. */
uint32_t leadBits(unsigned char b, int n) { return n == 0 ? b : b & (0x3Fu >> n); }

/* Decodes n bytes into at most m units at out (null: only checks). False at
   a byte that cannot lead, a following byte not of the form 10xxxxxx, or
   more than m characters. A character cut off by the end keeps the bits
   read so far; values keep their low 16 bits. */
bool decodeUnits(const unsigned char* p, int64_t n, int32_t m, uint16_t* out) {
  int32_t written = 0;
  for (int64_t pos = 0; pos < n;) {
    const int f = followers(p[pos]);
    if (written == m || f < 0) return false;
    uint32_t value = leadBits(p[pos++], f);
    for (int k = 0; k < f && pos < n; ++k, ++pos) {
      if ((p[pos] & 0xC0) != 0x80) return false;
      value = ((value << 6) | (p[pos] & 0x3Fu)) & 0xFFFFu;
    }
    if (out != nullptr) out[written] = static_cast<uint16_t>(value);
    ++written;
  }
  return true;
}

template <typename Unit>
uint32_t unitCount(const Unit* text) {
  if (text == nullptr) return 0;
  uint32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

template <typename Unit>
char* narrowCopy(const Unit* text) {
  if (text == nullptr) return nullptr;
  const uint32_t n = unitCount(text);
  char* copy = new char[n + 1];
  for (uint32_t i = 0; i <= n; ++i) copy[i] = static_cast<char>(text[i]);
  return copy;
}

template <typename Unit>
char* boundedAppend(char* dest, int32_t destSize, const Unit* src) {
  if (dest == nullptr) return nullptr;  // nowhere to write
  const int64_t destLen = std::strlen(dest);
  int64_t count = unitCount(src);
  if (destLen + count >= destSize) count = static_cast<int64_t>(destSize) - destLen - 1;
  if (count <= 0) return nullptr;
  char* p = dest + destLen;
  for (int64_t i = 0; i < count; ++i) p[i] = static_cast<char>(src[i]);
  p[count] = '\0';
  return dest;
}

}  // namespace

const char* OSXMLString::zeroLenString() { return ""; }

uint32_t OSXMLString::stringLen(const char* text) { return unitCount(text); }

uint32_t OSXMLString::stringLen(const uint16_t* text) { return unitCount(text); }

char* OSXMLString::replicate(const char* text) { return narrowCopy(text); }

char* OSXMLString::transcode(const char* text) { return narrowCopy(text); }

char* OSXMLString::transcode(const uint16_t* text) { return narrowCopy(text); }

int32_t OSXMLString::compareString(const char* a, const char* b) {
  if (a == nullptr) return -static_cast<int32_t>(stringLen(b));
  if (b == nullptr) return static_cast<int32_t>(stringLen(a));
  for (;; ++a, ++b) {
    if (*a != *b || *a == '\0')
      return static_cast<int32_t>(static_cast<signed char>(*a)) - static_cast<signed char>(*b);
  }
}

char* OSXMLString::catString(char* dest, int32_t destSize, const char* src) {
  return boundedAppend(dest, destSize, src);
}

char* OSXMLString::catString(char* dest, int32_t destSize, const uint16_t* src) {
  return boundedAppend(dest, destSize, src);
}

int32_t OSXMLString::stringUTF8Len(const char* utf8, int32_t len) {
  if (utf8 == nullptr || len < 0) return utf8 == nullptr ? 0 : -1;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  const int64_t n = len != 0 ? len : static_cast<int64_t>(std::strlen(utf8));
  int32_t count = 0;
  /* Following bytes are stepped over unexamined; a character cut off by
     the end still counts. */
  for (int64_t pos = 0; pos < n; ++count) {
    const int f = followers(p[pos]);
    if (f < 0) return -1;
    pos += 1 + f;
  }
  return count;
}

uint16_t* OSXMLString::transUTF8(const char* utf8, int32_t* len, uint16_t* buf, int32_t bufSize) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  const int64_t n =
      (len != nullptr && *len != 0) ? *len : static_cast<int64_t>(std::strlen(utf8)) + 1;
  if (n > INT32_MAX) return nullptr;
  const int32_t m = stringUTF8Len(utf8, static_cast<int32_t>(n));
  if (m < 0) return nullptr;
  /* Checked before anything is written, so a failure leaves buf as it was. */
  if (!decodeUnits(p, n, m, nullptr)) return nullptr;
  uint16_t* out = (buf != nullptr && bufSize >= m) ? buf : new uint16_t[m + 1];
  decodeUnits(p, n, m, out);
  if (len != nullptr) *len = m;
  return out;
}

char* OSXMLString::safeTranscode(const uint16_t* text, int32_t* len, char* buf, int32_t bufSize) {
  if (text == nullptr) return nullptr;
  const uint32_t k = len != nullptr ? (*len > 0 ? static_cast<uint32_t>(*len) : 0) : unitCount(text);
  size_t total = 0;
  for (uint32_t i = 0; i < k; ++i) total += rtUTF8CharSize(text[i]);
  char* out = (buf != nullptr && bufSize > 0 && total + 1 <= static_cast<size_t>(bufSize))
                  ? buf
                  : new char[total + 1];
  size_t pos = 0;
  for (uint32_t i = 0; i < k; ++i) {
    const int r = rtUTF8EncodeChar(text[i], reinterpret_cast<unsigned char*>(out) + pos, total - pos);
    if (r <= 0) break;
    pos += static_cast<size_t>(r);
  }
  out[pos] = '\0';
  if (len != nullptr) *len = static_cast<int32_t>(pos);
  return out;
}

uint16_t* OSXMLString::safeTranscode(const char* utf8, int32_t* len, uint16_t* buf, int32_t bufSize) {
  return utf8 != nullptr ? transUTF8(utf8, len, buf, bufSize) : nullptr;
}

StrX::StrX(const char* text) : mLocalForm(OSXMLString::transcode(text)) {}

StrX::StrX(const StrX& other) : mLocalForm(OSXMLString::transcode(other.mLocalForm)) {}

StrX& StrX::operator=(const StrX& other) {
  if (this != &other) {
    char* copy = OSXMLString::transcode(other.mLocalForm);  // before letting go, should it throw
    delete[] mLocalForm;
    mLocalForm = copy;
  }
  return *this;
}

StrX::~StrX() { delete[] mLocalForm; }
