// Bit string decoders: binary digits into a caller's buffer (its size from
// the first byte) or the heap, and the plain-XML named bit decoder. The
// decoders agree with one another, and each decoded value, written again,
// reads back as the same value.

#include "fuzzutil.h"

namespace {

using fz::BitString;
using fz::Bytes;
using fz::Ctxt;

BitString dynDecode(int (*dec)(ASN1CTXT*, ASN1DynBitStr*), const Bytes& text) {
  Ctxt c;
  fz::install(c.get(), text);
  ASN1DynBitStr v{0, nullptr};
  const int stat = dec(c.get(), &v);
  if (stat == 0) FZ_CHECK(v.bitCount == 0 || v.data != nullptr);
  return fz::bitString(stat, v.bitCount, v.data);
}

BitString fixedDecode(const Bytes& text, int32_t bufsize) {
  Ctxt c;
  fz::install(c.get(), text);
  std::unique_ptr<unsigned char[]> buf(new unsigned char[bufsize == 0 ? 1 : bufsize]);
  uint32_t nbits = 0;
  const int stat = xerDecBitStr(c.get(), buf.get(), &nbits, bufsize);
  if (stat == 0) FZ_CHECK(nbits <= static_cast<uint32_t>(bufsize) * 8);
  return fz::bitString(stat, nbits, buf.get());
}

// The set bits of a value, which is what a named bit string means: trailing
// zero bits carry nothing.
std::vector<uint32_t> setBits(const BitString& b) {
  std::vector<uint32_t> bits;
  for (uint32_t i = 0; i < b.nbits; ++i)
    if (rtTestBit(reinterpret_cast<const unsigned char*>(b.octets.data()), b.nbits, i))
      bits.push_back(i);
  return bits;
}

bool named(uint32_t bit) {
  for (uint32_t i = 0; i < fz::kNamedBitCount; ++i)
    if (fz::kNamedBits[i].bitNumber == bit) return true;
  return false;
}

void checkNamed(const Bytes& text, uint32_t bufsize, bool canonical) {
  const BitString b = fz::namedDecode({Bytes(text.data(), text.size(), false)}, bufsize);
  if (b.stat != 0) {
    FZ_CHECK(b.stat == ERR_BAD_BINARY || b.stat == ERR_NAME_NOT_FOUND ||
             b.stat == ERR_STRING_OVERFLOW);
    return;
  }
  // The encoder writes the names of the named bits that are set, or the
  // digits when none is: the value survives when its set bits are all named
  // (as a set) or none is (exactly).
  const std::vector<uint32_t> bits = setBits(b);
  const size_t namedCount = static_cast<size_t>(std::count_if(bits.begin(), bits.end(), named));
  if (namedCount != 0 && namedCount != bits.size()) return;
  const std::string written = fz::encode(canonical, [&](ASN1CTXT* e) {
    return xmlEncBitStr(e, fz::kNamedBits, fz::kNamedBitCount, b.nbits,
                        reinterpret_cast<const unsigned char*>(b.octets.data()), "",
                        ASN1STRTYPE_BINARY);
  });
  const BitString again =
      fz::namedDecode({Bytes(written.data(), written.size(), false)}, bufsize);
  FZ_CHECK(again.stat == 0);
  if (namedCount == 0) {
    FZ_CHECK(again == b);
  } else {
    FZ_CHECK(setBits(again) == bits);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t opt = fz::takeByte(data, size);
  const int32_t bufsize = opt & 0x1F;
  const bool canonical = (opt & 0x80) != 0;
  const Bytes text(data, size, true);

  const BitString xer = dynDecode(xerDecDynBitStr, text);
  const BitString xml = dynDecode(xmlDecDynBitStr, text);
  if (xer.stat != 0) FZ_CHECK(xer.stat == ERR_BAD_BINARY);
  if (xml.stat == 0) FZ_CHECK(xer == xml);
  if (!fz::hasWhiteSpace(text)) FZ_CHECK(xml.stat == xer.stat);

  const BitString fixed = fixedDecode(text, bufsize);
  if (xer.stat != 0) {
    FZ_CHECK(fixed.stat == xer.stat || fixed.stat == ERR_STRING_OVERFLOW);
  } else if (xer.octets.size() > static_cast<size_t>(bufsize)) {
    FZ_CHECK(fixed.stat == ERR_STRING_OVERFLOW);
  } else {
    FZ_CHECK(fixed == xer);
  }

  if (xer.stat == 0) {
    const std::string written = fz::encode(canonical, [&](ASN1CTXT* e) {
      return xerEncBitStr(e, xer.nbits, reinterpret_cast<const unsigned char*>(xer.octets.data()),
                          "", ASN1STRTYPE_BINARY);
    });
    FZ_CHECK(dynDecode(xerDecDynBitStr, Bytes(written)) == xer);
  }
  checkNamed(text, static_cast<uint32_t>(bufsize), canonical);
  return 0;
}
