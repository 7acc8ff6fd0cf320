#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerEncHexStrValue")

namespace {

/* The two upper-case digits of every octet value. */
struct HexPairs {
  char digits[512];
  constexpr HexPairs() : digits() {
    constexpr char kDigit[] = "0123456789ABCDEF";
    for (unsigned i = 0; i < 256; ++i) {
      digits[2 * i] = kDigit[i >> 4];
      digits[2 * i + 1] = kDigit[i & 0x0F];
    }
  }
};

constexpr HexPairs kHex{};

}  // namespace

int xerEncHexStrValue(ASN1CTXT* pctxt, uint32_t nocts, const unsigned char* data) {
  pctxt->writerState = WRITER_CONTENT;
  char buf[80];  /* 40 octets a write */
  size_t used = 0;
  for (uint32_t i = 0; i < nocts; ++i) {
    if (used == sizeof buf) {
      int stat = rtWriteBytes(pctxt, buf, used);
      if (stat != 0) return XER_FAIL(pctxt, stat);
      used = 0;
    }
    std::memcpy(buf + used, kHex.digits + 2 * static_cast<size_t>(data[i]), 2);
    used += 2;
  }
  if (used != 0) {
    int stat = rtWriteBytes(pctxt, buf, used);
    if (stat != 0) return XER_FAIL(pctxt, stat);
  }
  return 0;
}
