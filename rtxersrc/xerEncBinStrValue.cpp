/*
 * Writes a bit string's digits alone, without tags, by copying eight-character table entries into
 * a small buffer that is flushed when full.
 */
#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerEncBinStrValue")


int xerEncBinStrValue(ASN1CTXT* pctxt, uint32_t nbits, const unsigned char* data) {
  pctxt->writerState = WRITER_CONTENT;
  char buf[40];  /* five octets a write */
  size_t used = 0;
  for (uint32_t left = nbits; left != 0; ++data) {
    // 40 is a multiple of 8 and only the last octet can give fewer digits, so a full copy always
    // fits after this check.
    if (used == sizeof buf) {
      int stat = rtWriteBytes(pctxt, buf, used);
      if (stat != 0) return XER_FAIL(pctxt, stat);
      used = 0;
    }
    // With nbits 12 the first octet gives 8 digits and the second only its first 4.
    const uint32_t n = left < 8 ? left : 8;
    std::memcpy(buf + used, xer::kBinOctets.digits + 8 * static_cast<size_t>(*data), n);
    used += n;
    left -= n;
  }
  if (used != 0) {
    int stat = rtWriteBytes(pctxt, buf, used);
    if (stat != 0) return XER_FAIL(pctxt, stat);
  }
  return 0;
}
