// Big integers converted between radix 10 and radix 2 or 16, at growing
// digit counts: xerDecBigInt of decimal text into radix 16 and 2, and
// xerEncBigInt of hexadecimal text into decimal. Where a number is refused
// (above the documented digit limit) the rate is that of the refusal.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "asn1xer.h"

namespace {

// Random text of n digits, for n of at least 1. The first digit is drawn from 1 to radix - 1, so
// there is no leading zero and the number really has n digits. The table limits radix to 16.
std::string randomDigits(size_t n, int radix) {
  static const char kDigits[] = "0123456789ABCDEF";
  // Seeded from the arguments alone: the same size and radix give the same number in each run.
  std::mt19937_64 rng(n * 31 + static_cast<unsigned>(radix));
  std::string s(1, kDigits[1 + rng() % static_cast<unsigned>(radix - 1)]);
  while (s.size() < n) s += kDigits[rng() % static_cast<unsigned>(radix)];
  return s;
}

void decodeBigInt(benchmark::State& state, int radix) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::string text = randomDigits(n, 10);
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  int stat = 0;
  for (auto _ : state) {
    // Set again in each pass, so that decoding starts at the first digit.
    xerSetDecBufPtr(&c, reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(n));
    const char* v = nullptr;
    stat = xerDecBigInt(&c, &v, radix);
    benchmark::DoNotOptimize(v);
    // Frees what the pass took from the context's heap, so memory does not pile up over the
    // iterations.
    rtMemHeapFreeAll(&c.memHeap);
  }
  // Shown as 1 or 0, from the last pass; each pass decodes the same text.
  state.counters["refused"] = stat != 0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
  rtFreeContext(&c);
}

void DecBigIntToHex(benchmark::State& state) { decodeBigInt(state, 16); }
void DecBigIntToBinary(benchmark::State& state) { decodeBigInt(state, 2); }

void EncBigIntFromHex(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::string value = "0x" + randomDigits(n, 16);
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  // n hexadecimal digits make about 1.21 n decimal ones, so 1000 digits become at most 1205, well
  // within 2064 bytes with the tags.
  std::vector<unsigned char> buf(n * 2 + 64);
  int stat = 0;
  for (auto _ : state) {
    xerSetEncBufPtr(&c, buf.data(), static_cast<uint32_t>(buf.size()), 1);
    stat = xerEncBigInt(&c, value.c_str(), "i");
    benchmark::DoNotOptimize(buf.data());
    rtMemHeapFreeAll(&c.memHeap);
  }
  state.counters["refused"] = stat != 0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
  rtFreeContext(&c);
}

}  // namespace

// Runs 1000, 10000, 100000 and 1000000 digits, then the limit itself.
BENCHMARK(DecBigIntToHex)->RangeMultiplier(10)->Range(1000, 1000000)->Arg(RT_BIGINT_MAX_DEC_DIGITS)->Unit(benchmark::kMillisecond);
BENCHMARK(DecBigIntToBinary)->RangeMultiplier(10)->Range(1000, 1000000)->Arg(RT_BIGINT_MAX_DEC_DIGITS)->Unit(benchmark::kMillisecond);
BENCHMARK(EncBigIntFromHex)->RangeMultiplier(10)->Range(1000, 1000000)->Arg(RT_BIGINT_MAX_DEC_DIGITS)->Unit(benchmark::kMillisecond);
