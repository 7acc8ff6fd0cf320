// Time values per value: the dateTime encoders and decoders, and the base
// layer's parse and make, each next to a memcpy of the same text as the floor.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "asn1xer.h"

namespace {

// Also the item count of a pass: each benchmark multiplies its iterations by this, so a pass has
// to handle exactly this many values for the time per item to be right.
constexpr int kValues = 1000;

// The two vectors run in parallel: xml[i] is what the encoder made of asn1[i], so encoding,
// decoding and copying all work on the same set of times.
struct Values {
  std::vector<std::string> asn1;  // GeneralizedTime or UTCTime texts
  std::vector<std::string> xml;   // their dateTime elements' text
};

// Fixed-seed random times in each type's range: a third each of Z, an offset
// and (GeneralizedTime only) local time, GeneralizedTime with 0 to 6 fraction digits.
Values makeValues(bool utc) {
  // The draws below share one sequence, so adding, dropping or reordering a draw changes the texts
  // that follow and makes results incomparable with earlier runs.
  std::mt19937_64 rng(utc ? 1950 : 2024);
  Values v;
  std::tm lo{}, hi{};
  // tm_year counts from 1900 and tm_mon 0 is January, so the range runs from 1950-01-01 up to, but
  // not including, 2050-01-01. Those hundred years are the ones a two-digit UTCTime year can tell
  // apart.
  lo.tm_year = 50;
  lo.tm_mday = 1;
  hi.tm_year = 150;
  hi.tm_mday = 1;
  const int64_t a = timegm(&lo), span = timegm(&hi) - a;
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  for (int i = 0; i < kValues; ++i) {
    // The remainder is taken unsigned, since a draw read as a signed number could be negative and
    // fall before 1950.
    const time_t when = static_cast<time_t>(a + static_cast<int64_t>(rng() % static_cast<uint64_t>(span)));
    std::tm tm{};
    gmtime_r(&when, &tm);
    char text[64];
    // For 2005, tm_year is 105: UTCTime gets "05" and GeneralizedTime "2005".
    int n = utc ? std::snprintf(text, sizeof text, "%02d", tm.tm_year % 100)
                : std::snprintf(text, sizeof text, "%04d", tm.tm_year + 1900);
    n += std::snprintf(text + n, sizeof text - n, "%02d%02d%02d%02d%02d", tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour, tm.tm_min, tm.tm_sec);
    if (!utc) {
      const int digits = static_cast<int>(rng() % 7);
      // One digit from 1 to 9 is padded with zeros to the chosen width, so 7 at width 3 gives
      // ".007". The fraction thus never ends in a zero, and at width 0 the point is left out too.
      if (digits != 0) n += std::snprintf(text + n, sizeof text - n, ".%0*d", digits, 1 + static_cast<int>(rng() % 9));
    }
    // UTCTime draws only 0 or 1 and so always gets a zone; a 2 matches neither test below and
    // leaves local time.
    const unsigned zone = static_cast<unsigned>(rng() % (utc ? 2 : 3));
    if (zone == 0) n += std::snprintf(text + n, sizeof text - n, "Z");
    if (zone == 1) n += std::snprintf(text + n, sizeof text - n, "-0%d30", static_cast<int>(rng() % 10));
    v.asn1.emplace_back(text, static_cast<size_t>(n));
    // Set anew for each value, because the text copied out below runs from the start of the buffer
    // to index and must hold this value alone.
    xerSetEncBufPtr(&c, nullptr, 0, 0);
    if (utc) xmlEncUTCTime(&c, text, "");
    else xmlEncGeneralizedTime(&c, text, "");
    v.xml.emplace_back(reinterpret_cast<const char*>(c.msgBuffer.data), c.msgBuffer.index);
  }
  rtFreeContext(&c);
  return v;
}

// Built on the first call and kept. The benchmarks fetch it before their timed loop starts, so
// making the values is not measured.
const Values& generalized() {
  static const Values v = makeValues(false);
  return v;
}

const Values& utcTimes() {
  static const Values v = makeValues(true);
  return v;
}

using EncFn = int (*)(ASN1CTXT*, const char*, const char*);
using DecFn = int (*)(ASN1CTXT*, const char**);

void encodeBench(benchmark::State& state, const Values& v, EncFn enc) {
  // One pass writes all its values here one after another, which leaves about 65 bytes for each.
  static unsigned char buf[1 << 16];
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  for (auto _ : state) {
    xerSetEncBufPtr(&c, buf, sizeof buf, 0);  // reset only
    for (const std::string& s : v.asn1) benchmark::DoNotOptimize(enc(&c, s.c_str(), ""));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kValues);
  rtFreeContext(&c);
}

void decodeBench(benchmark::State& state, const Values& v, DecFn dec) {
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  for (auto _ : state) {
    for (const std::string& s : v.xml) {
      xerSetDecBufPtr(&c, reinterpret_cast<const unsigned char*>(s.c_str()), static_cast<uint32_t>(s.size()));
      const char* value = nullptr;
      benchmark::DoNotOptimize(dec(&c, &value));
      benchmark::DoNotOptimize(value);
    }
    // Done once a pass and inside the timing, so the cost of freeing is spread over all values;
    // without it the heap would grow with every iteration.
    rtMemHeapFreeAll(&c.memHeap);  // the decoded strings
  }
  state.SetItemsProcessed(state.iterations() * kValues);
  rtFreeContext(&c);
}

// The floor: each text copied once, as a value's bytes would be.
void copyBench(benchmark::State& state, const std::vector<std::string>& texts) {
  // Each text must fit, as the memcpy has no bound of its own. The longest GeneralizedTime, such
  // as 20240131235959.000009-0930, has 26 characters.
  char out[64];
  for (auto _ : state) {
    for (const std::string& s : texts) {
      std::memcpy(out, s.data(), s.size());
      benchmark::DoNotOptimize(out);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

void EncGeneralizedTime(benchmark::State& s) { encodeBench(s, generalized(), xmlEncGeneralizedTime); }
void EncUTCTime(benchmark::State& s) { encodeBench(s, utcTimes(), xmlEncUTCTime); }
void DecGeneralizedTime(benchmark::State& s) { decodeBench(s, generalized(), xmlDecGeneralizedTime); }
void DecUTCTime(benchmark::State& s) { decodeBench(s, utcTimes(), xmlDecUTCTime); }
void CopyGeneralizedDateTime(benchmark::State& s) { copyBench(s, generalized().xml); }
void CopyGeneralizedTime(benchmark::State& s) { copyBench(s, generalized().asn1); }
void CopyUTCDateTime(benchmark::State& s) { copyBench(s, utcTimes().xml); }
void CopyUTCTime(benchmark::State& s) { copyBench(s, utcTimes().asn1); }

// The base layer alone: GeneralizedTime text to record and back into a buffer.
void ParseGeneralizedTime(benchmark::State& state) {
  const Values& v = generalized();
  ASN1DateTime t;
  for (auto _ : state) {
    for (const std::string& s : v.asn1) {
      benchmark::DoNotOptimize(rtParseGeneralizedTime(nullptr, s.c_str(), &t));
      benchmark::DoNotOptimize(t);
    }
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

void MakeGeneralizedTime(benchmark::State& state) {
  const Values& v = generalized();
  std::vector<ASN1DateTime> records(v.asn1.size());
  // Parsed ahead of the timed loop, so that only the making of text is measured.
  for (size_t i = 0; i < records.size(); ++i) rtParseGeneralizedTime(nullptr, v.asn1[i].c_str(), &records[i]);
  char buf[64];
  for (auto _ : state) {
    for (const ASN1DateTime& t : records) {
      // The call gets the address of p and may change it, so p is set back to buf for each record.
      char* p = buf;
      benchmark::DoNotOptimize(rtMakeGeneralizedTime(nullptr, &t, &p, sizeof buf));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

}  // namespace

// Each codec run stands after the copy of the text it writes or reads.
BENCHMARK(CopyGeneralizedDateTime);
BENCHMARK(EncGeneralizedTime);
BENCHMARK(CopyUTCDateTime);
BENCHMARK(EncUTCTime);
BENCHMARK(CopyGeneralizedTime);
BENCHMARK(DecGeneralizedTime);
// Parsing reads and making writes the GeneralizedTime text, so CopyGeneralizedTime is the floor
// for both.
BENCHMARK(ParseGeneralizedTime);
BENCHMARK(MakeGeneralizedTime);
BENCHMARK(CopyUTCTime);
BENCHMARK(DecUTCTime);
