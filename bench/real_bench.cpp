// Real codecs per value, next to the standard library's conversions of the
// same doubles: std::to_chars in the scientific form the encoders use (and
// snprintf "%1.20E", which it replaces), std::from_chars of the texts the
// encoders wrote. Run the Release build; items per second are values.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "asn1xer.h"

namespace {

constexpr size_t kValues = 4096;
// The longest text at 20 decimals is 28 characters: a sign, one digit, the point, 20 digits and an
// exponent such as e-308. A NUL fits as well.
constexpr size_t kTextRoom = 40;  // bytes per value in the output buffers

// Finite doubles from random bit patterns (every magnitude), or amounts of
// everyday size with two decimals.
std::vector<double> makeValues(bool everyday) {
  std::vector<double> v;
  std::mt19937_64 gen(42);
  // About one random pattern in 2048 is an infinity or a NaN. Those are dropped and others drawn,
  // so the result always has kValues entries.
  while (v.size() < kValues) {
    const uint64_t bits = gen();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // Gives 0.00 to 99999.99: a remainder of 1234567 becomes 12345.67.
    if (everyday) d = static_cast<double>(bits % 10000000) / 100.0;
    if (std::isfinite(d)) v.push_back(d);
  }
  return v;
}

// The first call builds both sets, whichever is asked for. Later calls return the same vectors, so
// every benchmark of one kind works on the same doubles.
const std::vector<double>& values(bool everyday) {
  static const std::vector<double> any = makeValues(false);
  static const std::vector<double> daily = makeValues(true);
  return everyday ? daily : any;
}

using EncFn = int (*)(ASN1CTXT*, double, const char*);
using DecFn = int (*)(ASN1CTXT*, double*);

// The texts one encoder writes for the values, each followed by a NUL, and
// the offset of each.
struct Texts {
  std::vector<unsigned char> bytes;
  std::vector<uint32_t> offsets;
};

// Encodes each value alone at the start of buf and copies out the bytes written. It stops at the
// first failure and returns the texts so far, which is why the users count items by offsets.size()
// and not by kValues.
Texts makeTexts(EncFn enc, bool everyday) {
  Texts t;
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  unsigned char buf[kTextRoom];
  for (double v : values(everyday)) {
    xerSetEncBufPtr(&c, buf, sizeof buf, 0);
    if (enc(&c, v, "") != 0) break;
    // Taken before the text is appended: if the first text has 5 bytes, its NUL is the sixth and
    // the second offset is 6.
    t.offsets.push_back(static_cast<uint32_t>(t.bytes.size()));
    t.bytes.insert(t.bytes.end(), buf, buf + c.msgBuffer.index);
    // The strlen in fromCharsFloor finds the end of each text by this NUL.
    t.bytes.push_back('\0');
  }
  rtFreeContext(&c);
  return t;
}

void toCharsFloor(benchmark::State& state, bool everyday) {
  const std::vector<double>& v = values(everyday);
  std::vector<char> out(kValues * kTextRoom);
  for (auto _ : state) {
    char* p = out.data();
    // The texts are packed one after the other, each starting where the last ended. As none takes
    // more than kTextRoom bytes, kValues of them fit in out.
    for (double d : v) p = std::to_chars(p, p + kTextRoom, d, std::chars_format::scientific, 20).ptr;
    // This and the clobber below make the compiler treat the output as used; otherwise it could
    // drop the conversions.
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * v.size()));
}

void snprintfConversion(benchmark::State& state, bool everyday) {
  const std::vector<double>& v = values(everyday);
  std::vector<char> out(kValues * kTextRoom);
  for (auto _ : state) {
    char* p = out.data();
    // snprintf returns the length without the NUL, so the next text overwrites it and the output
    // is packed as in toCharsFloor.
    for (double d : v) p += std::snprintf(p, kTextRoom, "%1.20E", d);
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * v.size()));
}

void encode(benchmark::State& state, EncFn enc, bool everyday, const char* name) {
  const std::vector<double>& v = values(everyday);
  // The extra 16 bytes per value are for the tags: <REAL> and </REAL> take 13. A longer element
  // name needs more room here.
  std::vector<unsigned char> out(kValues * (kTextRoom + 2 * 8));
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  for (auto _ : state) {
    // The buffer has room for one pass over the values, so each iteration must start again at its
    // beginning.
    xerSetEncBufPtr(&c, out.data(), static_cast<uint32_t>(out.size()), 1);  // reset only
    for (double d : v) {
      if (enc(&c, d, name) != 0) {
        state.SkipWithError("encoding failed");
        break;
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * v.size()));
  rtFreeContext(&c);
}

// Reads the texts of the encoder it is given, so it can be set against decode over the same bytes.
// The strlen for each text is part of the measured time.
void fromCharsFloor(benchmark::State& state, EncFn enc, bool everyday) {
  const Texts t = makeTexts(enc, everyday);
  const char* base = reinterpret_cast<const char*>(t.bytes.data());
  for (auto _ : state) {
    for (uint32_t off : t.offsets) {
      double d;
      const char* s = base + off;
      std::from_chars(s, s + std::strlen(s), d);
      benchmark::DoNotOptimize(d);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * t.offsets.size()));
}

void decode(benchmark::State& state, EncFn enc, DecFn dec, bool everyday) {
  const Texts t = makeTexts(enc, everyday);
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  // The length leaves out the last NUL: texts of 5 and 7 bytes take 14 bytes with their NULs, and
  // the decoder is given 13.
  xerSetDecBufPtr(&c, t.bytes.data(), static_cast<uint32_t>(t.bytes.size() - 1));
  for (auto _ : state) {
    for (uint32_t off : t.offsets) {
      c.msgBuffer.index = off;  // as a handler points the buffer at each element's text
      double d;
      if (dec(&c, &d) != 0) {
        state.SkipWithError("decoding failed");
        break;
      }
      benchmark::DoNotOptimize(d);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * t.offsets.size()));
  rtFreeContext(&c);
}

}  // namespace

// The arguments after the case name go to the function as they stand; false selects the random bit
// patterns and true the everyday amounts.
BENCHMARK_CAPTURE(toCharsFloor, random, false);
BENCHMARK_CAPTURE(snprintfConversion, random, false);
BENCHMARK_CAPTURE(encode, xerEncReal_random_text, xerEncReal, false, "");
BENCHMARK_CAPTURE(encode, xerEncReal_random_element, xerEncReal, false, "REAL");
BENCHMARK_CAPTURE(encode, xmlEncReal_random_text, xmlEncReal, false, "");
BENCHMARK_CAPTURE(toCharsFloor, everyday, true);
BENCHMARK_CAPTURE(encode, xerEncReal_everyday_text, xerEncReal, true, "");
BENCHMARK_CAPTURE(encode, xmlEncReal_everyday_text, xmlEncReal, true, "");

// A floor and a decoder are comparable only when given the same encoder and the same flag, since
// these two decide the texts read.
BENCHMARK_CAPTURE(fromCharsFloor, xer_random, xerEncReal, false);
BENCHMARK_CAPTURE(decode, xerDecReal_random, xerEncReal, xerDecReal, false);
BENCHMARK_CAPTURE(fromCharsFloor, xml_random, xmlEncReal, false);
BENCHMARK_CAPTURE(decode, xmlDecReal_random, xmlEncReal, xmlDecReal, false);
BENCHMARK_CAPTURE(fromCharsFloor, xer_everyday, xerEncReal, true);
BENCHMARK_CAPTURE(decode, xerDecReal_everyday, xerEncReal, xerDecReal, true);
BENCHMARK_CAPTURE(decode, xmlDecReal_everyday, xmlEncReal, xmlDecReal, true);
