// Writing a document of many small elements, against a plain copy of the
// same bytes as the floor. Run the Release build; the ratio lines at the end
// compare each writer run with the copy of its document.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "asn1xer.h"

namespace {

constexpr int kElements = 10000;
const char* const kTexts[] = {"alpha", "bravo charlie", "delta", "echo foxtrot golf", "hotel"};

int writeDocument(ASN1CTXT* c) {
  int stat = xerEncStartDocument(c);
  if (stat == 0) stat = xerEncStartElement(c, "Records", nullptr);
  c->indentLevel = 1;
  for (int i = 0; stat == 0 && i < kElements; ++i) stat = xerEncAscCharStr(c, kTexts[i % 5], "item");
  c->indentLevel = 0;
  if (stat == 0) stat = xerEncEndElement(c, "Records");
  if (stat == 0) stat = xerEncEndDocument(c);
  return stat;
}

// The document once, to size the buffers and to feed the copy.
std::string makeDocument(bool canonical) {
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  std::string doc;
  if (xerSetEncBufPtr(&c, nullptr, 0, canonical) == 0 && writeDocument(&c) == 0)
    doc.assign(reinterpret_cast<const char*>(xerGetMsgPtr(&c)), static_cast<size_t>(xerGetMsgLen(&c)));
  rtFreeContext(&c);
  return doc;
}

void writeBench(benchmark::State& state, bool canonical, bool growable) {
  const std::string doc = makeDocument(canonical);
  if (doc.empty()) {
    state.SkipWithError("the document could not be written");
    return;
  }
  std::vector<unsigned char> buf(doc.size() + 1);
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  // The growable buffer grows in the first pass and is reused afterwards.
  if (growable) {
    xerSetEncBufPtr(&c, nullptr, 0, canonical);
    writeDocument(&c);
  }
  for (auto _ : state) {
    // Reset only: nothing is allocated in the loop.
    int stat = growable ? xerSetEncBufPtr(&c, nullptr, 0, canonical)
                        : xerSetEncBufPtr(&c, buf.data(), static_cast<uint32_t>(buf.size()), canonical);
    if (stat == 0) stat = writeDocument(&c);
    if (stat != 0) {
      state.SkipWithError("writing failed");
      break;
    }
    benchmark::DoNotOptimize(xerGetMsgPtr(&c));
    benchmark::ClobberMemory();
  }
  if (static_cast<size_t>(xerGetMsgLen(&c)) != doc.size())
    state.SkipWithError("the document changed between passes");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kElements);
  state.counters["doc_bytes"] = static_cast<double>(doc.size());
  rtFreeContext(&c);
}

void copyBench(benchmark::State& state, bool canonical) {
  const std::string doc = makeDocument(canonical);
  std::vector<char> dst(doc.size() + 1);
  for (auto _ : state) {
    std::memcpy(dst.data(), doc.data(), doc.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kElements);
}

// Prints as the console reporter does and keeps each benchmark's byte rate:
// the median when repetitions are asked for, else the single run.
class RateReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> rates;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!median && r.run_type != Run::RT_Iteration) continue;
      auto it = r.counters.find("bytes_per_second");
      if (it == r.counters.end()) continue;
      const std::string name = r.run_name.function_name;
      if (median || medians.count(name) == 0) rates[name] = it->second.value;
      if (median) medians.insert(name);
    }
  }

 private:
  std::set<std::string> medians;
};

}  // namespace

int main(int argc, char** argv) {
  for (const char* mode : {"basic", "canonical"}) {
    const bool canonical = std::strcmp(mode, "canonical") == 0;
    for (const char* buffer : {"fixed", "growable"}) {
      const bool growable = std::strcmp(buffer, "growable") == 0;
      benchmark::RegisterBenchmark((std::string("write/") + mode + "/" + buffer).c_str(),
                                   [=](benchmark::State& s) { writeBench(s, canonical, growable); });
    }
    benchmark::RegisterBenchmark((std::string("memcpy/") + mode).c_str(),
                                 [=](benchmark::State& s) { copyBench(s, canonical); });
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // The writer's rate as a fraction of copying the same document.
  for (const auto& run : reporter.rates) {
    if (run.first.compare(0, 6, "write/") != 0) continue;
    const std::string mode = run.first.substr(6, run.first.find('/', 6) - 6);
    auto floor = reporter.rates.find("memcpy/" + mode);
    if (floor == reporter.rates.end() || floor->second <= 0) continue;
    std::printf("%-24s %9.1f MB/s   memcpy %9.1f MB/s   ratio %.4f (memcpy is %.1fx faster)\n",
                run.first.c_str(), run.second / 1e6, floor->second / 1e6, run.second / floor->second,
                floor->second / run.second);
  }
  return 0;
}
