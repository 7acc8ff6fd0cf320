// Integer decoders of every width and the big integer decoder. Each narrow
// decoder must agree with the 64-bit one of its signedness, every decoded
// value must survive writing and reading again, and the big integer decoder
// must read every text that the 64-bit one reads as the same number.

#include <cstring>
#include <limits>

#include "fuzzutil.h"

namespace {

using fz::Bytes;
using fz::Ctxt;

// A decode result: status and value.
template <class T>
struct Got {
  int stat;
  T value;
};

template <class T>
Got<T> decode(int (*dec)(ASN1CTXT*, T*), const Bytes& text, T start) {
  Ctxt c;
  fz::install(c.get(), text);
  Got<T> g{0, start};
  g.stat = dec(c.get(), &g.value);
  return g;
}

// A narrow decoder against the 64-bit one (wide) of the same signedness:
// the same failure, or the same value when it fits and ERR_TOO_BIG when it
// does not. Overflow is found digit by digit, so digits too many for the
// narrow width are ERR_TOO_BIG there even where a stray character follows
// them. The 32-bit decoders store 0 on failure, the narrower ones leave
// their output.
template <class T, class W>
void checkNarrow(int (*dec)(ASN1CTXT*, T*), const Bytes& text, const Got<W>& wide) {
  const T start = static_cast<T>(0x5A);
  const Got<T> g = decode(dec, text, start);
  if (wide.stat != 0) {
    FZ_CHECK(g.stat == wide.stat || (wide.stat == ERR_BAD_CHAR && g.stat == ERR_TOO_BIG));
  } else if (wide.value < static_cast<W>(std::numeric_limits<T>::min()) ||
             wide.value > static_cast<W>(std::numeric_limits<T>::max())) {
    FZ_CHECK(g.stat == ERR_TOO_BIG);
  } else {
    FZ_CHECK(g.stat == 0);
    FZ_CHECK(g.value == static_cast<T>(wide.value));
  }
  if (g.stat != 0) FZ_CHECK(g.value == (sizeof(T) >= 4 ? T(0) : start));
}

// A decoded value written with the encoder and read again is itself.
template <class T>
void roundTrip(int (*enc)(ASN1CTXT*, T, const char*), int (*dec)(ASN1CTXT*, T*), T value) {
  const std::string text = fz::encode(false, [&](ASN1CTXT* e) { return enc(e, value, ""); });
  const Got<T> g = decode(dec, Bytes(text), T(1));
  FZ_CHECK(g.stat == 0);
  FZ_CHECK(g.value == value);
}

// A big integer text as the decoder gives it ("-", then "0x", "0b" or "0o"
// and digits, or decimal digits) in one normal form: upper-case
// hexadecimal, "-" only for a value below zero.
std::string normalHex(ASN1CTXT* pctxt, const std::string& text) {
  size_t at = 0;
  std::string sign;
  if (at < text.size() && text[at] == '-') {
    sign = "-";
    ++at;
  }
  int radix = 10;
  if (text.size() - at >= 2 && text[at] == '0') {
    const char p = text[at + 1];
    radix = p == 'x' ? 16 : p == 'b' ? 2 : p == 'o' ? 8 : 10;
    if (radix != 10) at += 2;
  }
  const std::string digits = sign + text.substr(at);
  ASN1BigInt bi;
  FZ_CHECK(rtBigIntInit(&bi) == 0);
  FZ_CHECK(rtBigIntSetStr(pctxt, &bi, digits.c_str(), radix) == 0);
  const int n = rtBigIntDigitsNum(&bi, 16);
  FZ_CHECK(n > 0);
  std::string out(static_cast<size_t>(n) + 1, '\0');
  FZ_CHECK(rtBigIntToString(pctxt, &bi, 16, &out[0], out.size()) == 0);
  out.resize(static_cast<size_t>(n));
  rtBigIntFree(pctxt, &bi);
  return out;
}

void checkBigInt(const Bytes& text, int radix, const Got<int64_t>& i64) {
  Ctxt c;
  fz::install(c.get(), text);
  const char* value = "unset";
  const int stat = xerDecBigInt(c.get(), &value, radix);
  const bool known = radix == 2 || radix == 8 || radix == 10 || radix == 16;
  if (!known) {
    FZ_CHECK(stat == ERR_BAD_PARAM);
    FZ_CHECK(std::strcmp(value, "unset") == 0);  // left alone on failure
    return;
  }
  // Both read the same decimal grammar: where one reads a number the other
  // does too, unless it is too wide for 64 bits.
  if (i64.stat == 0) FZ_CHECK(stat == 0);
  if (stat == 0) FZ_CHECK(i64.stat == 0 || i64.stat == ERR_TOO_BIG);
  if (stat != 0) {
    // Left alone, but null when memory ran out.
    FZ_CHECK(stat == ERR_NO_MEMORY ? value == nullptr : std::strcmp(value, "unset") == 0);
    return;
  }
  // Beyond the limit of a decimal conversion the value is not checked again.
  if (text.size() > RT_BIGINT_MAX_DEC_DIGITS) return;
  FZ_CHECK(value != nullptr);
  const std::string got = normalHex(c.get(), value);
  if (i64.stat == 0) {
    const std::string dec = std::to_string(i64.value);
    FZ_CHECK(got == normalHex(c.get(), dec));
  }

  // Written in decimal and read again: the same number.
  const std::string written =
      fz::encode(false, [&](ASN1CTXT* e) { return xerEncBigInt(e, value, ""); });
  Ctxt c2;
  const Bytes again(written);
  fz::install(c2.get(), again);
  const char* value2 = nullptr;
  FZ_CHECK(xerDecBigInt(c2.get(), &value2, 10) == 0);
  FZ_CHECK(normalHex(c2.get(), value2) == got);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int kRadix[] = {10, 16, 2, 8, 0, 36};
  const uint8_t opt = fz::takeByte(data, size);
  const Bytes text(data, size, true);

  const Got<int64_t> s64 = decode(xerDecInt64, text, int64_t(7));
  const Got<uint64_t> u64 = decode(xerDecUInt64, text, uint64_t(7));
  if (s64.stat != 0) FZ_CHECK(s64.value == 0);
  if (u64.stat != 0) FZ_CHECK(u64.value == 0);
  checkNarrow(xerDecInt, text, s64);
  checkNarrow(xerDecInt16, text, s64);
  checkNarrow(xerDecInt8, text, s64);
  checkNarrow(xerDecUInt, text, u64);
  checkNarrow(xerDecUInt16, text, u64);
  checkNarrow(xerDecUInt8, text, u64);

  if (s64.stat == 0) {
    roundTrip(xerEncInt64, xerDecInt64, s64.value);
    if (s64.value >= INT32_MIN && s64.value <= INT32_MAX)
      roundTrip(xerEncInt, xerDecInt, static_cast<int32_t>(s64.value));
  }
  if (u64.stat == 0) {
    roundTrip(xerEncUInt64, xerDecUInt64, u64.value);
    if (u64.value <= UINT32_MAX) roundTrip(xerEncUInt, xerDecUInt, static_cast<uint32_t>(u64.value));
  }
  checkBigInt(text, kRadix[opt % (sizeof kRadix / sizeof kRadix[0])], s64);
  return 0;
}
