// Character string decoders. The 32-bit decoder's characters, encoded as
// UTF-8 again, are the input itself; the 16-bit and 8-bit decoders keep the
// low bits of the same characters and fail where it fails; the UTF-8 copy
// is the text. Strings free of markup and controls, written by the
// encoders, read back as themselves (the 8-bit one only for ASCII, the
// UTF-8 copy whole).

#include "fuzzutil.h"

namespace {

using fz::Bytes;
using fz::Ctxt;

// Characters that the encoders write as themselves.
bool plain(uint32_t ch) {
  if (ch == '\t' || ch == '\n') return true;
  return ch >= 0x20 && ch != '&' && ch != '<' && ch != '>';
}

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
  const Bytes text(data, size, true);
  // The decoders read up to the first NUL or the end of the message.
  const std::string upToNul(text.chars(), std::strlen(text.chars()));

  const Decoded d = decodeAll(text);
  FZ_CHECK(d.utf8 == 0);
  FZ_CHECK(d.copy == upToNul);
  FZ_CHECK(d.asc == d.univ);
  if (d.univ != 0) {
    FZ_CHECK(d.univ == ERR_BAD_UTF8);
    FZ_CHECK(d.bmp == d.univ);
    return 0;
  }
  FZ_CHECK(utf8Of(d.chars) == upToNul);
  // A BMPString holds the characters up to U+FFFF and refuses the others.
  bool beyondBmp = false;
  for (uint32_t ch : d.chars) beyondBmp = beyondBmp || ch > 0xFFFF;
  FZ_CHECK(d.bmp == (beyondBmp ? ERR_BAD_VALUE : 0));
  if (d.bmp == 0) FZ_CHECK(d.bmpChars.size() == d.chars.size());
  FZ_CHECK(d.ascii.size() <= d.chars.size());
  for (size_t i = 0; i < d.chars.size(); ++i) {
    if (d.bmp == 0) FZ_CHECK(d.bmpChars[i] == d.chars[i]);
    if (i < d.ascii.size()) FZ_CHECK(static_cast<unsigned char>(d.ascii[i]) == (d.chars[i] & 0xFF));
  }
  // A character whose low 8 bits are 0 ends the 8-bit copy early.
  bool lowNul = false;
  for (uint32_t ch : d.chars) lowNul = lowNul || (ch & 0xFF) == 0;
  if (!lowNul) FZ_CHECK(d.ascii.size() == d.chars.size());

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
  // The UTF-8 copy is written by the same encoder, which passes UTF-8
  // through, and reads back as itself.
  const std::string utf8Text = fz::encode(
      canonical, [&](ASN1CTXT* e) { return xerEncAscCharStr(e, d.copy.c_str(), ""); });
  FZ_CHECK(decodeAll(Bytes(utf8Text)).copy == d.copy);
  if (std::all_of(d.chars.begin(), d.chars.end(), [](uint32_t ch) { return ch < 0x80; })) {
    const std::string ascText = fz::encode(
        canonical, [&](ASN1CTXT* e) { return xerEncAscCharStr(e, d.ascii.c_str(), ""); });
    FZ_CHECK(decodeAll(Bytes(ascText)).ascii == d.ascii);
  }
  return 0;
}
