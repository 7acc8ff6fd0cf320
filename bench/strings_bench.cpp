// Octet and bit string codecs per value (a 1 KiB octet string, the 8192 bits
// of the same octets), each next to a memcpy of those 1024 bytes. Every
// benchmark counts the value's 1024 bytes, so the ratio of two byte rates
// is the ratio of their times per value.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "asn1xer.h"

namespace {

constexpr size_t kOctets = 1024;

const std::vector<unsigned char>& value() {
  static const std::vector<unsigned char> v = [] {
    std::mt19937_64 rng(1);
    std::vector<unsigned char> b(kOctets);
    for (auto& x : b) x = static_cast<unsigned char>(rng());
    return b;
  }();
  return v;
}

void perValue(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kOctets));
}

void Memcpy1KiB(benchmark::State& state) {
  const auto& v = value();
  static unsigned char out[kOctets];
  for (auto _ : state) {
    std::memcpy(out, v.data(), v.size());
    benchmark::ClobberMemory();
  }
  perValue(state);
}
BENCHMARK(Memcpy1KiB);

// ------------------------------------------------------------------ encoders

template <typename Fn>
void encodeBench(benchmark::State& state, Fn enc) {
  static unsigned char buf[4 * kOctets * 8];
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  for (auto _ : state) {
    xerSetEncBufPtr(&c, buf, sizeof buf, 1);  // reset only
    benchmark::DoNotOptimize(enc(&c));
    benchmark::ClobberMemory();
  }
  perValue(state);
  rtFreeContext(&c);
}

void EncOctStrHex(benchmark::State& s) {
  encodeBench(s, [](ASN1CTXT* c) { return xerEncOctStr(c, kOctets, value().data(), "v"); });
}
void EncOctStrBase64(benchmark::State& s) {
  encodeBench(s, [](ASN1CTXT* c) { return xerEncBase64Str(c, kOctets, value().data(), "v"); });
}
void EncBitStrBinary(benchmark::State& s) {
  encodeBench(s, [](ASN1CTXT* c) {
    return xerEncBitStr(c, 8 * kOctets, value().data(), "v", ASN1STRTYPE_BINARY);
  });
}
void EncBitStrHex(benchmark::State& s) {
  encodeBench(s, [](ASN1CTXT* c) {
    return xerEncBitStr(c, 8 * kOctets, value().data(), "v", ASN1STRTYPE_HEX);
  });
}
BENCHMARK(EncOctStrHex);
BENCHMARK(EncOctStrBase64);
BENCHMARK(EncBitStrBinary);
BENCHMARK(EncBitStrHex);

// ------------------------------------------------------------------ decoders

// The value's text as the encoder writes it with an empty name.
std::string textOf(int form) {
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  xerSetEncBufPtr(&c, nullptr, 0, 1);
  const auto& v = value();
  if (form == 0) xerEncOctStr(&c, kOctets, v.data(), "");
  if (form == 1) xerEncBase64Str(&c, kOctets, v.data(), "");
  if (form == 2) xerEncBitStr(&c, 8 * kOctets, v.data(), "", ASN1STRTYPE_BINARY);
  std::string t(reinterpret_cast<const char*>(c.msgBuffer.data), c.msgBuffer.index);
  rtFreeContext(&c);
  return t;
}

template <typename Fn>
void decodeBench(benchmark::State& state, int form, Fn dec) {
  const std::string text = textOf(form);
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  static unsigned char out[kOctets];
  for (auto _ : state) {
    xerSetDecBufPtr(&c, reinterpret_cast<const unsigned char*>(text.c_str()),
                    static_cast<uint32_t>(text.size()));
    benchmark::DoNotOptimize(dec(&c, out));
    rtMemHeapFreeAll(&c.memHeap);  // the Dyn decoders' memory; keeps one block
    benchmark::ClobberMemory();
  }
  perValue(state);
  rtFreeContext(&c);
}

void DecOctStr(benchmark::State& s) {
  decodeBench(s, 0, [](ASN1CTXT* c, unsigned char* out) {
    uint32_t n;
    return xerDecOctStr(c, out, &n, kOctets);
  });
}
void XmlDecOctStr(benchmark::State& s) {
  decodeBench(s, 0, [](ASN1CTXT* c, unsigned char* out) {
    uint32_t n;
    return xmlDecOctStr(c, out, &n, kOctets);
  });
}
void DecDynOctStr(benchmark::State& s) {
  decodeBench(s, 0, [](ASN1CTXT* c, unsigned char*) {
    ASN1DynOctStr v;
    return xerDecDynOctStr(c, &v);
  });
}
void DecBase64Str(benchmark::State& s) {
  decodeBench(s, 1, [](ASN1CTXT* c, unsigned char* out) {
    int32_t n;
    return xerDecBase64Str(c, out, &n, kOctets);
  });
}
void DecDynBase64Str(benchmark::State& s) {
  decodeBench(s, 1, [](ASN1CTXT* c, unsigned char*) {
    ASN1DynOctStr v;
    return xerDecDynBase64Str(c, &v);
  });
}
void DecBitStr(benchmark::State& s) {
  decodeBench(s, 2, [](ASN1CTXT* c, unsigned char* out) {
    uint32_t n;
    return xerDecBitStr(c, out, &n, kOctets);
  });
}
void DecDynBitStr(benchmark::State& s) {
  decodeBench(s, 2, [](ASN1CTXT* c, unsigned char*) {
    ASN1DynBitStr v;
    return xerDecDynBitStr(c, &v);
  });
}
BENCHMARK(DecOctStr);
BENCHMARK(XmlDecOctStr);
BENCHMARK(DecDynOctStr);
BENCHMARK(DecBase64Str);
BENCHMARK(DecDynBase64Str);
BENCHMARK(DecBitStr);
BENCHMARK(DecDynBitStr);

// The chunked decoders, fed the text in chunks of 256 characters as a reader
// delivers it, then the copy out of the collected octets.
template <typename Fn>
void chunkedBench(benchmark::State& state, int form, Fn chunk) {
  const std::string text = textOf(form);
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  ASN1MemBuf m;
  rtMemBufInit(&c, &m, static_cast<uint32_t>(text.size()));
  static unsigned char out[kOctets];
  for (auto _ : state) {
    rtMemBufReset(&m);  // keeps its memory
    m.callerState = 0;
    int stat = 0;
    for (size_t at = 0; stat == 0 && at < text.size(); at += 256) {
      const size_t n = text.size() - at < 256 ? text.size() - at : 256;
      stat = chunk(&m, text.data() + at, static_cast<int32_t>(n), out);
    }
    if (stat == 0) stat = chunk(&m, nullptr, 0, out);
    benchmark::DoNotOptimize(stat);
    benchmark::ClobberMemory();
  }
  perValue(state);
  rtMemBufFree(&m);
  rtFreeContext(&c);
}

// A chunk for the chunked decoder, or at the end (null p) the copy of what
// it collected.
int collectThenCopy(ASN1MemBuf* m, const char* p, int32_t n, unsigned char* out, bool bits) {
  if (p != nullptr) return bits ? xerDecBitStrMemBuf(m, p, n, 1) : xerDecOctStrMemBuf(m, p, n, 1);
  const int16_t bo = m->bitOffset;
  int stat = xerFinalizeMemBuf(m);
  uint32_t count;
  if (stat == 0) {
    stat = bits ? xerDecCopyBitStr(m->ownerCtxt, out, &count, kOctets, bo)
                : xerDecCopyOctStr(m->ownerCtxt, out, &count, kOctets, bo != 0);
  }
  return stat;
}

void DecOctStrMemBuf(benchmark::State& s) {
  chunkedBench(s, 0, [](ASN1MemBuf* m, const char* p, int32_t n, unsigned char* out) {
    return collectThenCopy(m, p, n, out, false);
  });
}
void DecBitStrMemBuf(benchmark::State& s) {
  chunkedBench(s, 2, [](ASN1MemBuf* m, const char* p, int32_t n, unsigned char* out) {
    return collectThenCopy(m, p, n, out, true);
  });
}
void DecNamedBitStrDigits(benchmark::State& s) {
  chunkedBench(s, 2, [](ASN1MemBuf* m, const char* p, int32_t n, unsigned char* out) {
    uint32_t count;
    return xmlDecNamedBitStr(m, out, kOctets, &count, nullptr, p, n);
  });
}
BENCHMARK(DecOctStrMemBuf);
BENCHMARK(DecBitStrMemBuf);
BENCHMARK(DecNamedBitStrDigits);

// Named bits: a 64-bit string with 16 named bits set, read back from its
// identifiers. Counted per value of 8 octets.
const ASN1NamedBitEntry kNames[] = {
    {"b0", 0},   {"b4", 4},   {"b8", 8},   {"b12", 12}, {"b16", 16}, {"b20", 20},
    {"b24", 24}, {"b28", 28}, {"b32", 32}, {"b36", 36}, {"b40", 40}, {"b44", 44},
    {"b48", 48}, {"b52", 52}, {"b56", 56}, {"b60", 60}, {nullptr, 0}};

void EncNamedBits(benchmark::State& state) {
  static const unsigned char bits[8] = {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88};
  static unsigned char buf[1024];
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  for (auto _ : state) {
    xerSetEncBufPtr(&c, buf, sizeof buf, 1);
    benchmark::DoNotOptimize(xmlEncBitStr(&c, kNames, 16, 64, bits, "v", ASN1STRTYPE_BINARY));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  rtFreeContext(&c);
}
BENCHMARK(EncNamedBits);

void DecNamedBits(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 16; ++i) text += std::string(i ? " " : "") + kNames[i].name;
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  ASN1MemBuf m;
  rtMemBufInit(&c, &m, 256);
  unsigned char out[8];
  for (auto _ : state) {
    rtMemBufReset(&m);
    m.callerState = 0;
    uint32_t n;
    int stat = xmlDecNamedBitStr(&m, out, sizeof out, &n, kNames, text.data(),
                                 static_cast<int32_t>(text.size()));
    if (stat == 0) stat = xmlDecNamedBitStr(&m, out, sizeof out, &n, kNames, nullptr, 0);
    benchmark::DoNotOptimize(stat);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  rtMemBufFree(&m);
  rtFreeContext(&c);
}
BENCHMARK(DecNamedBits);

}  // namespace
