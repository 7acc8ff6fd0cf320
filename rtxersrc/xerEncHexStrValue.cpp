/*
 * Writes octets as pairs of hex digits, without tags, through a buffer that is flushed when full.
 */
#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerEncHexStrValue")


int xerEncHexStrValue(ASN1CTXT* pctxt, uint32_t nocts, const unsigned char* data) {
  pctxt->writerState = WRITER_CONTENT;
  char buf[80];  /* 40 octets a write */
  size_t used = 0;
  for (uint32_t i = 0; i < nocts; ++i) {
    // Pairs fill 80 bytes exactly, so none is split: with 41 octets, the last one triggers a flush
    // and leaves 2 digits for the final write.
    if (used == sizeof buf) {
      int stat = rtWriteBytes(pctxt, buf, used);
      if (stat != 0) return XER_FAIL(pctxt, stat);
      used = 0;
    }
    std::memcpy(buf + used, xer::kHexPairs.digits + 2 * static_cast<size_t>(data[i]), 2);
    used += 2;
  }
  if (used != 0) {
    int stat = rtWriteBytes(pctxt, buf, used);
    if (stat != 0) return XER_FAIL(pctxt, stat);
  }
  return 0;
}
