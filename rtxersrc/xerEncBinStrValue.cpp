#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerEncBinStrValue")

namespace {

/* The eight digits of every octet value, most significant bit first. */
struct BinOctets {
  char digits[256 * 8];
  constexpr BinOctets() : digits() {
    for (unsigned i = 0; i < 256; ++i)
      for (unsigned b = 0; b < 8; ++b) digits[8 * i + b] = (i & (0x80u >> b)) != 0 ? '1' : '0';
  }
};

constexpr BinOctets kBin{};

}  // namespace

int xerEncBinStrValue(ASN1CTXT* pctxt, uint32_t nbits, const unsigned char* data) {
  pctxt->writerState = WRITER_CONTENT;
  char buf[40];  /* five octets a write */
  size_t used = 0;
  for (uint32_t left = nbits; left != 0; ++data) {
    if (used == sizeof buf) {
      int stat = rtWriteBytes(pctxt, buf, used);
      if (stat != 0) return XER_FAIL(pctxt, stat);
      used = 0;
    }
    const uint32_t n = left < 8 ? left : 8;
    std::memcpy(buf + used, kBin.digits + 8 * static_cast<size_t>(*data), n);
    used += n;
    left -= n;
  }
  if (used != 0) {
    int stat = rtWriteBytes(pctxt, buf, used);
    if (stat != 0) return XER_FAIL(pctxt, stat);
  }
  return 0;
}
