// Character string decoders, over text in a block of exactly its size with
// no NUL after it. The 32-bit decoder's characters, encoded as UTF-8 again,
// are the text up to its first NUL; the 16-bit decoder keeps the same
// characters and refuses those above U+FFFF; both 8-bit decoders give the
// text's bytes and fail where the 32-bit one fails. Every decoded value that
// XML can carry is written by the encoders and reads back as itself; one
// with U+FFFE or U+FFFF is refused by them.

#include "fuzzutil.h"

namespace {

using fz::Bytes;
using fz::Ctxt;

// Characters that the encoders write as themselves.
bool plain(uint32_t ch) {
  if (ch == '\t' || ch == '\n') return true;
  return ch >= 0x20 && ch != '&' && ch != '<' && ch != '>';
}

// Scalar values that XML cannot carry.
bool notXml(uint32_t ch) { return ch == 0xFFFE || ch == 0xFFFF; }

std::string utf8Of(const std::vector<uint32_t>& chars) {
  std::string out;
  for (uint32_t ch : chars) {
    unsigned char b[4];
    FZ_CHECK(rtUTF8EncodeChar(ch, b, sizeof b) == static_cast<int>(rtUTF8CharSize(ch)));
    out.append(reinterpret_cast<const char*>(b), rtUTF8CharSize(ch));
  }
  return out;
}

struct Decoded {
  int univ, bmp, asc, utf8;
  std::vector<uint32_t> chars;
  std::vector<uint16_t> bmpChars;
  std::string ascii;
  std::string copy;
};

Decoded decodeAll(const Bytes& text) {
  Decoded d{};
  Ctxt c;
  fz::install(c.get(), text);
  Asn132BitCharString u{0, nullptr};
  d.univ = xerDecUnivStr(c.get(), &u);
  if (d.univ == 0) d.chars.assign(u.data, u.data + u.charCount);

  fz::install(c.get(), text);
  Asn116BitCharString b{0, nullptr};
  d.bmp = xerDecBMPStr(c.get(), &b);
  if (d.bmp == 0) d.bmpChars.assign(b.data, b.data + b.charCount);

  fz::install(c.get(), text);
  const char* a = nullptr;
  d.asc = xerDecDynAscCharStr(c.get(), &a);
  if (d.asc == 0) d.ascii = a;

  fz::install(c.get(), text);
  const char* s = nullptr;
  d.utf8 = xerDecDynUTF8Str(c.get(), &s);
  if (d.utf8 == 0) d.copy = s;
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t opt = fz::takeByte(data, size);
  const bool canonical = (opt & 1) != 0;
  const Bytes text(data, size, false);
  // The decoders read up to the first NUL or the end of the message.
  const void* nul = std::memchr(data, 0, size);
  const std::string upToNul(reinterpret_cast<const char*>(data),
                            nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data)
                                           : size);

  const Decoded d = decodeAll(text);
  FZ_CHECK(d.asc == d.univ);
  FZ_CHECK(d.utf8 == d.univ);
  if (d.univ != 0) {
    FZ_CHECK(d.univ == ERR_BAD_UTF8);
    FZ_CHECK(d.bmp == d.univ);
    return 0;
  }
  FZ_CHECK(d.copy == upToNul);
  FZ_CHECK(d.ascii == upToNul);
  FZ_CHECK(utf8Of(d.chars) == upToNul);
  // A BMPString holds the characters up to U+FFFF and refuses the others.
  bool beyondBmp = false;
  for (uint32_t ch : d.chars) beyondBmp = beyondBmp || ch > 0xFFFF;
  FZ_CHECK(d.bmp == (beyondBmp ? ERR_BAD_VALUE : 0));
  if (d.bmp == 0) FZ_CHECK(d.bmpChars.size() == d.chars.size());
  for (size_t i = 0; d.bmp == 0 && i < d.chars.size(); ++i) FZ_CHECK(d.bmpChars[i] == d.chars[i]);

  // A character XML cannot carry: every encoder refuses the value.
  if (std::any_of(d.chars.begin(), d.chars.end(), notXml)) {
    Ctxt e;
    FZ_CHECK(xerSetEncBufPtr(e.get(), nullptr, 0, canonical ? 1 : 0) == 0);
    FZ_CHECK(xerEncAscCharStr(e.get(), d.ascii.c_str(), "a") == ERR_BAD_UTF8);
    Asn132BitCharString u{static_cast<uint32_t>(d.chars.size()), const_cast<uint32_t*>(d.chars.data())};
    FZ_CHECK(xerEncUnivStr(e.get(), &u, "a") == ERR_BAD_CHAR_VALUE);
    if (d.bmp == 0) {
      Asn116BitCharString b{static_cast<uint32_t>(d.bmpChars.size()),
                            const_cast<uint16_t*>(d.bmpChars.data())};
      FZ_CHECK(xerEncBMPStr(e.get(), &b, "a") == ERR_BAD_CHAR_VALUE);
    }
    FZ_CHECK(xerGetMsgLen(e.get()) == 0);
    return 0;
  }
  if (!std::all_of(d.chars.begin(), d.chars.end(), plain)) return 0;
  Asn132BitCharString u{static_cast<uint32_t>(d.chars.size()), const_cast<uint32_t*>(d.chars.data())};
  const std::string univText =
      fz::encode(canonical, [&](ASN1CTXT* e) { return xerEncUnivStr(e, &u, ""); });
  FZ_CHECK(decodeAll(Bytes(univText)).chars == d.chars);

  if (!beyondBmp) {
    Asn116BitCharString b{static_cast<uint32_t>(d.bmpChars.size()),
                          const_cast<uint16_t*>(d.bmpChars.data())};
    const std::string bmpText =
        fz::encode(canonical, [&](ASN1CTXT* e) { return xerEncBMPStr(e, &b, ""); });
    FZ_CHECK(decodeAll(Bytes(bmpText)).bmpChars == d.bmpChars);
  }
  // The 8-bit value, non-ASCII characters included, is written as its
  // bytes and reads back as itself through both 8-bit decoders.
  const std::string ascText = fz::encode(
      canonical, [&](ASN1CTXT* e) { return xerEncAscCharStr(e, d.ascii.c_str(), ""); });
  FZ_CHECK(ascText == d.ascii);
  const Decoded back = decodeAll(Bytes(ascText, false));
  FZ_CHECK(back.ascii == d.ascii);
  FZ_CHECK(back.copy == d.ascii);
  return 0;
}
