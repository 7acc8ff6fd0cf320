// Integer codecs per value, each next to std::to_chars or std::from_chars of
// the same values, and big integer conversions of a 600-digit number.
#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "asn1xer.h"

namespace {

// Each pass handles this many values, and SetItemsProcessed multiplies by it, so the reported
// rates are per value and not per pass.
constexpr int kValues = 1000;

// Values of every magnitude of the type, as a generated message holds them.
template <typename T>
std::vector<T> sampleValues() {
  // The seed is fixed, so a codec and its floor work on the same values whenever they share T.
  std::mt19937_64 rng(42);
  std::vector<T> v(kValues);
  // The shift is 0 to 63, below the 64 bits at which it would be undefined, and sets how many bits
  // remain: a shift of 60 leaves 0 to 15. The cast then keeps the low bits of T. An int32_t is
  // therefore often negative, while an int64_t is negative only after a shift of 0 with the top
  // bit set.
  for (auto& x : v) x = static_cast<T>(rng() >> (rng() % 64));
  return v;
}

template <typename T>
void encodeBench(benchmark::State& state, int (*enc)(ASN1CTXT*, T, const char*), const char* name) {
  const std::vector<T> values = sampleValues<T>();
  static unsigned char buf[1 << 16];
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  for (auto _ : state) {
    xerSetEncBufPtr(&c, buf, sizeof buf, 1);  // reset only
    for (T v : values) benchmark::DoNotOptimize(enc(&c, v, name));
    // Makes the bytes in buf count as observed, so the compiler can't drop the stores of a pass
    // that nothing reads.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kValues);
  rtFreeContext(&c);
}

template <typename T>
void toCharsBench(benchmark::State& state) {
  const std::vector<T> values = sampleValues<T>();
  // A 64-bit value takes at most 20 characters, sign included, so a pass needs no more than 20,000
  // of the 65,536 bytes and the error code of to_chars can't be set.
  static char buf[1 << 16];
  for (auto _ : state) {
    char* p = buf;
    for (T v : values) p = std::to_chars(p, buf + sizeof buf, v).ptr;
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

// The sample values as NUL-separated texts in one buffer, with the offset
// and length of each.
template <typename T>
struct Texts {
  std::string all;
  std::vector<uint32_t> offset, length;
  Texts() {
    for (T v : sampleValues<T>()) {
      char d[24];
      const char* e = std::to_chars(d, d + sizeof d, v).ptr;
      // The offset is taken before the text is appended. The values 7 and -12 give the bytes 7,
      // NUL, -12, NUL, with offsets 0 and 2 and lengths 1 and 3.
      offset.push_back(static_cast<uint32_t>(all.size()));
      length.push_back(static_cast<uint32_t>(e - d));
      all.append(d, static_cast<size_t>(e - d));
      // to_chars writes no terminator. The NUL added here separates a text from the next one,
      // since decodeBench moves only the index and hands over no length.
      all += '\0';
    }
  }
};

template <typename T>
void decodeBench(benchmark::State& state, int (*dec)(ASN1CTXT*, T*)) {
  const Texts<T> t;
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  // The whole buffer is set once, outside the timed loop. The context reads from t.all, so t must
  // outlive the loop.
  xerSetDecBufPtr(&c, reinterpret_cast<const unsigned char*>(t.all.data()), static_cast<uint32_t>(t.all.size()));
  for (auto _ : state) {
    for (uint32_t off : t.offset) {
      // Setting the index directly makes a decode independent of where the one before it stopped,
      // and a new pass can start over without setting the buffer again.
      c.msgBuffer.index = off;  // the next value's text
      T v{};
      benchmark::DoNotOptimize(dec(&c, &v));
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations() * kValues);
  rtFreeContext(&c);
}

template <typename T>
void fromCharsBench(benchmark::State& state) {
  const Texts<T> t;
  for (auto _ : state) {
    for (size_t i = 0; i < t.offset.size(); ++i) {
      const char* p = t.all.data() + t.offset[i];
      T v{};
      // from_chars needs the end of the text, so the stored length is used here, while decodeBench
      // leaves finding the end to the decoder.
      benchmark::DoNotOptimize(std::from_chars(p, p + t.length[i], v));
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

// Each codec right after its floor, so the two are read side by side.
void ToCharsInt32(benchmark::State& s) { toCharsBench<int32_t>(s); }
void EncIntBare(benchmark::State& s) { encodeBench<int32_t>(s, xerEncInt, ""); }
void EncIntElement(benchmark::State& s) { encodeBench<int32_t>(s, xerEncInt, "a"); }
void ToCharsUInt32(benchmark::State& s) { toCharsBench<uint32_t>(s); }
void EncUIntBare(benchmark::State& s) { encodeBench<uint32_t>(s, xerEncUInt, ""); }
void ToCharsInt64(benchmark::State& s) { toCharsBench<int64_t>(s); }
void EncInt64Bare(benchmark::State& s) { encodeBench<int64_t>(s, xerEncInt64, ""); }
void EncInt64Element(benchmark::State& s) { encodeBench<int64_t>(s, xerEncInt64, "a"); }
void ToCharsUInt64(benchmark::State& s) { toCharsBench<uint64_t>(s); }
void EncUInt64Bare(benchmark::State& s) { encodeBench<uint64_t>(s, xerEncUInt64, ""); }
BENCHMARK(ToCharsInt32);
BENCHMARK(EncIntBare);
BENCHMARK(EncIntElement);
BENCHMARK(ToCharsUInt32);
BENCHMARK(EncUIntBare);
BENCHMARK(ToCharsInt64);
BENCHMARK(EncInt64Bare);
BENCHMARK(EncInt64Element);
BENCHMARK(ToCharsUInt64);
BENCHMARK(EncUInt64Bare);

void FromCharsInt32(benchmark::State& s) { fromCharsBench<int32_t>(s); }
void DecInt(benchmark::State& s) { decodeBench<int32_t>(s, xerDecInt); }
void FromCharsUInt32(benchmark::State& s) { fromCharsBench<uint32_t>(s); }
void DecUInt(benchmark::State& s) { decodeBench<uint32_t>(s, xerDecUInt); }
void FromCharsInt64(benchmark::State& s) { fromCharsBench<int64_t>(s); }
void DecInt64(benchmark::State& s) { decodeBench<int64_t>(s, xerDecInt64); }
void FromCharsUInt64(benchmark::State& s) { fromCharsBench<uint64_t>(s); }
void DecUInt64(benchmark::State& s) { decodeBench<uint64_t>(s, xerDecUInt64); }
void FromCharsInt16(benchmark::State& s) { fromCharsBench<int16_t>(s); }
void DecInt16(benchmark::State& s) { decodeBench<int16_t>(s, xerDecInt16); }
void FromCharsUInt8(benchmark::State& s) { fromCharsBench<uint8_t>(s); }
void DecUInt8(benchmark::State& s) { decodeBench<uint8_t>(s, xerDecUInt8); }
BENCHMARK(FromCharsInt32);
BENCHMARK(DecInt);
BENCHMARK(FromCharsUInt32);
BENCHMARK(DecUInt);
BENCHMARK(FromCharsInt64);
BENCHMARK(DecInt64);
BENCHMARK(FromCharsUInt64);
BENCHMARK(DecUInt64);
BENCHMARK(FromCharsInt16);
BENCHMARK(DecInt16);
BENCHMARK(FromCharsUInt8);
BENCHMARK(DecUInt8);

// ---- Big integers: one 600-digit number ----------------------------------

std::string bigDecimal() {
  std::mt19937_64 rng(600);
  // The first digit is fixed and not zero, so the number really has 600 significant digits. The
  // seed makes it the same number in all the benchmarks that call this.
  std::string s(1, '7');
  while (s.size() < 600) s += static_cast<char>('0' + rng() % 10);
  return s;
}

// Converts by way of a big integer record: decimal text in, radix 16 out. The result is empty when
// the decimal text is refused.
std::string bigHex(ASN1CTXT* c, const std::string& dec) {
  ASN1BigInt b;
  rtBigIntInit(&b);
  std::string s;
  if (rtBigIntSetStr(c, &b, dec.c_str(), 10) == 0) {
    // One character more than the digit count leaves room for the terminating NUL, which pop_back
    // then removes from the string.
    s.assign(static_cast<size_t>(rtBigIntDigitsNum(&b, 16)) + 1, '\0');
    rtBigIntToString(c, &b, 16, &s[0], s.size());
    s.pop_back();
  }
  rtBigIntFree(c, &b);
  return s;
}

// Decimal text to the record, and the record to text in radix 16 or 10.
void bigIntConvert(benchmark::State& state, int from, int to) {
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  const std::string dec = bigDecimal();
  // The input text is made before the loop, so turning decimal into hex for the radix 16 cases is
  // not timed.
  const std::string text = from == 10 ? dec : bigHex(&c, dec);
  // The record borrows this array through mag and allocated. A 600-digit number starting with 7
  // has 1,993 bits, or 250 bytes, so it fits in 512.
  alignas(8) unsigned char mag[512];
  char out[700];
  for (auto _ : state) {
    ASN1BigInt b;
    rtBigIntInit(&b);
    b.mag = mag;
    b.allocated = sizeof mag;
    benchmark::DoNotOptimize(rtBigIntSetStr(&c, &b, text.c_str(), from));
    // A radix of 0 in to means that only reading is measured. The longest output, 600 decimal
    // digits and a NUL, fits the 700 characters of out.
    if (to != 0) benchmark::DoNotOptimize(rtBigIntToString(&c, &b, to, out, sizeof out));
    rtBigIntFree(&c, &b);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  rtFreeContext(&c);
}
BENCHMARK_CAPTURE(bigIntConvert, read600decimal, 10, 0);
BENCHMARK_CAPTURE(bigIntConvert, decimal600ToHex, 10, 16);
BENCHMARK_CAPTURE(bigIntConvert, read500hex, 16, 0);
BENCHMARK_CAPTURE(bigIntConvert, hexToDecimal600, 16, 10);

void bigIntEncode(benchmark::State& state, bool hexInput) {
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  const std::string dec = bigDecimal();
  // Both cases encode the same number. The hex digits from bigHex carry no prefix, so it is put in
  // front here.
  const std::string text = hexInput ? "0x" + bigHex(&c, dec) : dec;
  static unsigned char buf[4096];
  for (auto _ : state) {
    xerSetEncBufPtr(&c, buf, sizeof buf, 1);
    benchmark::DoNotOptimize(xerEncBigInt(&c, text.c_str(), "a"));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  rtFreeContext(&c);
}
BENCHMARK_CAPTURE(bigIntEncode, xerEncBigInt_decimal600, false);
BENCHMARK_CAPTURE(bigIntEncode, xerEncBigInt_hex600, true);

void bigIntDecode(benchmark::State& state, int radix) {
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  // Both radix cases read this same decimal text; radix is merely passed on to xerDecBigInt.
  const std::string text = bigDecimal();
  for (auto _ : state) {
    xerSetDecBufPtr(&c, reinterpret_cast<const unsigned char*>(text.c_str()), static_cast<uint32_t>(text.size()));
    const char* v = nullptr;
    benchmark::DoNotOptimize(xerDecBigInt(&c, &v, radix));
    benchmark::DoNotOptimize(v);
    rtMemHeapFreeAll(&c.memHeap);  // keeps one block: no allocation from the system in the loop
  }
  state.SetItemsProcessed(state.iterations());
  rtFreeContext(&c);
}
BENCHMARK_CAPTURE(bigIntDecode, xerDecBigInt_radix10_600, 10);
BENCHMARK_CAPTURE(bigIntDecode, xerDecBigInt_radix16_600, 16);

}  // namespace
