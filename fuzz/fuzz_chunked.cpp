// The chunked decoders, xerDecOctStrMemBuf, xerDecBitStrMemBuf and
// xmlDecNamedBitStr, fed the text whole and cut at points the input
// chooses: the outcome must not depend on the cuts. The collected digits,
// copied out, also agree with the one-piece decoders of the same text.
//
// Input: a byte choosing the decoder, white space handling and buffer size,
// a byte giving the number of cuts (0 to 7), that many cut bytes, the text.

#include "fuzzutil.h"

namespace {

using fz::BitString;
using fz::Bytes;
using fz::Ctxt;

// What a chunked digit decoder leaves in its memory buffer.
struct Collected {
  int stat;
  std::string octets;
  int16_t bitOffset;
};

using ChunkFn = int (*)(ASN1MemBuf*, const char*, int32_t, uint8_t);

Collected collect(ChunkFn fn, const std::vector<Bytes>& pieces, uint8_t skip, Ctxt& c,
                  ASN1MemBuf* mb) {
  rtMemBufInit(c.get(), mb, 0);
  Collected r{0, std::string(), 0};
  for (const Bytes& piece : pieces) {
    r.stat = fn(mb, piece.chars(), static_cast<int32_t>(piece.size()), skip);
    if (r.stat != 0) return r;
  }
  r.octets.assign(reinterpret_cast<const char*>(mb->buffer + mb->startIndex),
                  mb->usedCount - mb->startIndex);
  r.bitOffset = mb->bitOffset;
  return r;
}

bool operator==(const Collected& a, const Collected& b) {
  if (a.stat != b.stat) return false;
  return a.stat != 0 || (a.octets == b.octets && a.bitOffset == b.bitOffset);
}

// The text collected whole into *whole (owned by c) and in pieces: the same
// outcome. A failure is the decoder's status for a bad character; on
// success the whole collection is installed as the message of c.
Collected collectBoth(ChunkFn fn, const Bytes& text, const std::vector<Bytes>& pieces,
                      uint8_t skip, int badChar, Ctxt& c, ASN1MemBuf* whole) {
  const Collected w = collect(fn, {Bytes(text.data(), text.size(), false)}, skip, c, whole);
  Ctxt c2;
  ASN1MemBuf cut;
  FZ_CHECK(collect(fn, pieces, skip, c2, &cut) == w);
  rtMemBufFree(&cut);
  if (w.stat != 0) {
    FZ_CHECK(w.stat == badChar);
  } else {
    FZ_CHECK(xerFinalizeMemBuf(whole) == 0);
  }
  return w;
}

void checkOctets(const Bytes& text, const std::vector<Bytes>& pieces, uint8_t skip) {
  Ctxt c1;
  ASN1MemBuf whole;
  const Collected w =
      collectBoth(xerDecOctStrMemBuf, text, pieces, skip, ERR_BAD_HEX, c1, &whole);
  if (w.stat != 0) {
    rtMemBufFree(&whole);
    return;
  }
  FZ_CHECK(w.bitOffset == 0 || w.bitOffset == 4);
  // Copied out right-aligned, as the one-piece decoder reads the text.
  ASN1DynOctStr copied{0, nullptr};
  FZ_CHECK(xerDecCopyDynOctStr(c1.get(), &copied, w.bitOffset == 4) == 0);
  Ctxt c3;
  fz::install(c3.get(), text);
  ASN1DynOctStr direct{0, nullptr};
  FZ_CHECK((skip ? xerDecDynOctStr : xmlDecDynOctStr)(c3.get(), &direct) == 0);
  FZ_CHECK(copied.octetCount == direct.octetCount);
  FZ_CHECK(copied.octetCount == 0 ||
           std::memcmp(copied.data, direct.data, copied.octetCount) == 0);
  rtMemBufFree(&whole);
}

void checkBits(const Bytes& text, const std::vector<Bytes>& pieces, uint8_t skip) {
  Ctxt c1;
  ASN1MemBuf whole;
  const Collected w =
      collectBoth(xerDecBitStrMemBuf, text, pieces, skip, ERR_BAD_BINARY, c1, &whole);
  if (w.stat != 0) {
    rtMemBufFree(&whole);
    return;
  }
  FZ_CHECK(w.bitOffset >= 0 && w.bitOffset < 8);
  ASN1DynBitStr copied{0, nullptr};
  FZ_CHECK(xerDecCopyDynBitStr(c1.get(), &copied, w.bitOffset) == 0);
  Ctxt c3;
  fz::install(c3.get(), text);
  ASN1DynBitStr direct{0, nullptr};
  FZ_CHECK((skip ? xerDecDynBitStr : xmlDecDynBitStr)(c3.get(), &direct) == 0);
  FZ_CHECK(fz::bitString(0, copied.bitCount, copied.data) ==
           fz::bitString(0, direct.bitCount, direct.data));
  rtMemBufFree(&whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t opt = fz::takeByte(data, size);
  const size_t ncuts = fz::takeByte(data, size) % 8;
  std::vector<uint8_t> cutBytes;
  for (size_t i = 0; i < ncuts && size != 0; ++i) cutBytes.push_back(fz::takeByte(data, size));
  const Bytes text(data, size, true);
  std::vector<size_t> cuts;
  for (uint8_t b : cutBytes) cuts.push_back(b % (size + 1));
  const std::vector<Bytes> pieces = fz::split(text.data(), size, cuts);

  const uint8_t skip = (opt >> 2) & 1;
  switch (opt % 3) {
    case 0:
      checkOctets(text, pieces, skip);
      break;
    case 1:
      checkBits(text, pieces, skip);
      break;
    default: {
      const uint32_t bufsize = (opt >> 3) % 16;
      const BitString whole = fz::namedDecode({Bytes(text.data(), text.size(), false)}, bufsize);
      const BitString cut = fz::namedDecode(pieces, bufsize);
      FZ_CHECK(cut.stat == whole.stat);
      if (whole.stat == 0) FZ_CHECK(cut == whole);
      break;
    }
  }
  return 0;
}
