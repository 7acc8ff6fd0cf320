#ifndef ASN1XMLSTR_HPP
#define ASN1XMLSTR_HPP

// Text utilities of the SAX layer: NUL-terminated 8-bit (UTF-8) text and
// text of 16-bit units. New strings are made with new[]; the caller deletes
// them with delete[]. Where a caller's buffer is accepted, the result is
// that buffer or, when it is missing or too small, a new array: compare the
// result with the buffer to tell. Nothing here throws or records a status.

#include <stdint.h>

#include "asn1rtdefs.h"

class XER_API OSXMLString {
 public:
  OSXMLString() {}
  OSXMLString& operator=(const OSXMLString&) { return *this; }

  // A shared constant empty text; never freed.
  static const char* zeroLenString();

  // Bytes (or units) before the terminator; 0 for null.
  static uint32_t stringLen(const char* text);
  static uint32_t stringLen(const uint16_t* text);

  // A new copy with its NUL; null for null. transcode of 8-bit text is the
  // same copy; of 16-bit text, a new 8-bit text whose byte i is the low 8
  // bits of unit i.
  static char* replicate(const char* text);
  static char* transcode(const char* text);
  static char* transcode(const uint16_t* text);

  // 0 when equal; otherwise the first differing bytes subtracted, each taken
  // as a signed 8-bit value (an extra byte against the end of the shorter
  // text). Null orders as the empty text would, by minus (or plus) the
  // length of the other.
  static int32_t compareString(const char* a, const char* b);

  // Appends src to the text in dest, whose capacity is destSize bytes with
  // the NUL, cutting src so that the result fits. Returns dest, or null when
  // nothing was appended (empty src, full or null dest); dest is then
  // unchanged. The 16-bit form appends the low 8 bits of each unit.
  static char* catString(char* dest, int32_t destSize, const char* src);
  static char* catString(char* dest, int32_t destSize, const uint16_t* src);

  // Characters in len bytes of UTF-8 (len 0: up to the NUL), counted by
  // their lead bytes; -1 for a byte that cannot lead a character.
  static int32_t stringUTF8Len(const char* utf8, int32_t len);

  // UTF-8 to 16-bit units, one unit per character (its low 16 bits; no
  // surrogate pairs). Converts *len bytes, or, when len is null or *len is
  // 0, the text and its NUL, so the result is terminated. Fills buf when it
  // holds bufSize >= the unit count; sets *len to the unit count. Null for
  // invalid UTF-8, with buf and *len untouched. utf8 must not be null.
  static uint16_t* transUTF8(const char* utf8, int32_t* len, uint16_t* buf, int32_t bufSize);

  // 16-bit units to NUL-terminated UTF-8, unit by unit: *len units (len
  // null: up to the 0 unit), into buf when bufSize exceeds the byte count;
  // *len becomes the bytes written without the NUL. A unit that has no
  // UTF-8 form (a surrogate) ends the text there. Null for null text.
  static char* safeTranscode(const uint16_t* text, int32_t* len, char* buf, int32_t bufSize);

  // transUTF8 that accepts null text (giving null).
  static uint16_t* safeTranscode(const char* utf8, int32_t* len, uint16_t* buf, int32_t bufSize);
};

// Holds its own copy of a text, released when the holder goes; copies and
// assignment copy the text.
class XER_API StrX {
 public:
  explicit StrX(const char* text);
  StrX(const StrX& other);
  StrX& operator=(const StrX& other);
  ~StrX();

  // The held copy; null when made from null.
  const char* localForm() const { return mLocalForm; }
  operator const char*() const { return mLocalForm; }  // NOLINT: converting on purpose

 private:
  char* mLocalForm;
};

#endif  // ASN1XMLSTR_HPP
