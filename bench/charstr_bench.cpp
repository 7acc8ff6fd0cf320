// Character string codecs per value: 8-bit strings of ASCII letters of a few
// lengths (the encoder's UTF-8 check passes them a word at a time), 1 KiB of
// UTF-8 with a two-byte character in every 8 bytes, and short BMPString and
// UniversalString values. Rates count the bytes of the value's text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "asn1xer.h"

namespace {

std::string letters(size_t n) {
  std::string s(n, 'a');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

std::string utf8Text(size_t n) {
  std::string s;
  while (s.size() + 8 <= n) s += "abcdef\xC3\xA9";
  return s;
}

template <typename Fn>
void encodeBench(benchmark::State& state, size_t textBytes, Fn enc) {
  static unsigned char buf[1 << 16];
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  for (auto _ : state) {
    xerSetEncBufPtr(&c, buf, sizeof buf, 0);  // reset only
    benchmark::DoNotOptimize(enc(&c));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(textBytes));
  rtFreeContext(&c);
}

void EncAscCharStr(benchmark::State& s) {
  const std::string v = letters(static_cast<size_t>(s.range(0)));
  encodeBench(s, v.size(), [&](ASN1CTXT* c) { return xerEncAscCharStr(c, v.c_str(), "givenName"); });
}
BENCHMARK(EncAscCharStr)->Arg(8)->Arg(24)->Arg(200)->Arg(1024);

void EncAscCharStrUtf8(benchmark::State& s) {
  const std::string v = utf8Text(1024);
  encodeBench(s, v.size(), [&](ASN1CTXT* c) { return xerEncAscCharStr(c, v.c_str(), "givenName"); });
}
BENCHMARK(EncAscCharStrUtf8);

void EncBMPStr(benchmark::State& s) {
  std::vector<uint16_t> v(24);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint16_t>(i % 3 == 0 ? 0x20AC : 'a' + i);
  encodeBench(s, 2 * v.size(), [&](ASN1CTXT* c) {
    Asn116BitCharString str{static_cast<uint32_t>(v.size()), v.data()};
    return xerEncBMPStr(c, &str, "bmp");
  });
}
BENCHMARK(EncBMPStr);

void EncUnivStr(benchmark::State& s) {
  std::vector<uint32_t> v(24);
  for (size_t i = 0; i < v.size(); ++i) v[i] = i % 3 == 0 ? 0x1F600 : static_cast<uint32_t>('a' + i);
  encodeBench(s, 4 * v.size(), [&](ASN1CTXT* c) {
    Asn132BitCharString str{static_cast<uint32_t>(v.size()), v.data()};
    return xerEncUnivStr(c, &str, "univ");
  });
}
BENCHMARK(EncUnivStr);

// Decoding: the ASCII letters, or (-1) the 1 KiB of UTF-8.
void DecDynAscCharStr(benchmark::State& s) {
  const std::string v = s.range(0) < 0 ? utf8Text(1024) : letters(static_cast<size_t>(s.range(0)));
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  for (auto _ : s) {
    xerSetDecBufPtr(&c, reinterpret_cast<const unsigned char*>(v.data()), static_cast<uint32_t>(v.size()));
    const char* out = nullptr;
    benchmark::DoNotOptimize(xerDecDynAscCharStr(&c, &out));
    benchmark::DoNotOptimize(out);
    rtMemHeapFreeAll(&c.memHeap);  // keeps one block
  }
  s.SetBytesProcessed(static_cast<int64_t>(s.iterations()) * static_cast<int64_t>(v.size()));
  rtFreeContext(&c);
}
BENCHMARK(DecDynAscCharStr)->Arg(8)->Arg(24)->Arg(1024)->Arg(-1);

}  // namespace
