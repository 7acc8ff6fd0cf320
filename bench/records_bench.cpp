// PersonnelRecords and AllTypes, encoded and decoded by the library, by
// asn1c's generated code on the same values, and by the floors: a
// hand-written encoder of the same bytes, and each XML reader library with
// empty callbacks. Every benchmark counts records/s (items), MB/s (bytes)
// and the heap allocations per record made while it ran. After the runs,
// one table of the rates and their ratios; instructions per record come
// from a file of callgrind.sh (--callgrind=FILE or XERRT_BENCH_CALLGRIND).
//
//   xerrt_records_bench [--callgrind=FILE] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "allocCount.h"
#include "recordsData.hpp"

namespace {

using recbench::Case;

// The cases set up so far; they stay set up across repetitions, and setup
// is never timed.
std::map<std::string, std::unique_ptr<Case>>& cases() {
  static std::map<std::string, std::unique_ptr<Case>> all;
  return all;
}

Case* caseNamed(const std::string& name) {
  std::unique_ptr<Case>& c = cases()[name];
  if (!c) c = recbench::makeCase(name);
  return c.get();
}

void runCase(benchmark::State& state, const std::string& name) {
  Case* c = caseNamed(name);
  if (c == nullptr || !c->error.empty()) {
    state.SkipWithError(c == nullptr ? "no such case" : c->error.c_str());
    return;
  }
  const unsigned long long allocs = allocCount();
  const uint64_t ctxAllocs = recbench::contextAllocCount();
  for (auto _ : state) {
    if (!c->pass()) {
      state.SkipWithError(c->error.c_str());
      break;
    }
    benchmark::ClobberMemory();
  }
  const double done = static_cast<double>(state.iterations()) * static_cast<double>(c->records);
  const double allocsDone = static_cast<double>(allocCount() - allocs);
  const double ctxDone = static_cast<double>(recbench::contextAllocCount() - ctxAllocs);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c->records));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->bytes));
  state.counters["allocs/rec"] = done > 0 ? allocsDone / done : 0;
  // Of those, through the allocator of the context (its heap and buffers).
  state.counters["ctx_allocs/rec"] = done > 0 ? ctxDone / done : 0;
}

struct Result {
  double recPerSec = 0, bytesPerSec = 0, allocs = 0, ctxAllocs = 0;
  bool ok = false;
  std::string error;
};

// Prints as the console reporter does and keeps each benchmark's rates and
// counters: the median when repetitions are asked for, else the single run.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, Result> results;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      const std::string name = r.run_name.function_name;
      if (r.error_occurred) {
        results[name].error = r.error_message;
        continue;
      }
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!median && r.run_type != Run::RT_Iteration) continue;
      if (!median && mMedians.count(name) != 0) continue;
      Result& res = results[name];
      res.ok = true;
      res.recPerSec = counter(r, "items_per_second");
      res.bytesPerSec = counter(r, "bytes_per_second");
      res.allocs = counter(r, "allocs/rec");
      res.ctxAllocs = counter(r, "ctx_allocs/rec");
      if (median) mMedians.insert(name);
    }
  }

 private:
  static double counter(const Run& r, const char* key) {
    auto it = r.counters.find(key);
    return it != r.counters.end() ? it->second.value : 0;
  }
  std::set<std::string> mMedians;
};

// Instructions per record by case name, as callgrind.sh writes them: one
// "name value" a line.
std::map<std::string, double> readCallgrind(const std::string& path) {
  std::map<std::string, double> ir;
  if (path.empty()) return ir;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    double value;
    if (fields >> name >> value) ir[name] = value;
  }
  return ir;
}

std::string cpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 10, "model name") == 0) {
      const size_t colon = line.find(':');
      if (colon != std::string::npos) return line.substr(colon + 2);
    }
  }
  return "unknown CPU";
}

std::string fmt(const char* format, double v) {
  char buf[64];
  snprintf(buf, sizeof buf, format, v);
  return buf;
}

// Empty when the result is missing or failed.
std::string rate(const std::map<std::string, Result>& res, const std::string& name, bool mb) {
  auto it = res.find(name);
  if (it == res.end() || !it->second.ok) return "-";
  return mb ? fmt("%.1f", it->second.bytesPerSec / 1e6) : fmt("%.0f", it->second.recPerSec);
}

std::string ratio(const std::map<std::string, Result>& res, const std::string& a, const std::string& b) {
  auto x = res.find(a), y = res.find(b);
  if (x == res.end() || y == res.end() || !x->second.ok || !y->second.ok || y->second.recPerSec <= 0)
    return "-";
  return fmt("%.2f", x->second.recPerSec / y->second.recPerSec);
}

std::string allocs(const std::map<std::string, Result>& res, const std::string& name, bool outside) {
  auto it = res.find(name);
  if (it == res.end() || !it->second.ok || !allocCounting()) return "-";
  const double v = outside ? it->second.allocs - it->second.ctxAllocs : it->second.allocs;
  return fmt("%.2f", v < 0 ? 0 : v);
}

std::string irOf(const std::map<std::string, double>& ir, const std::string& name) {
  auto it = ir.find(name);
  return it == ir.end() ? "-" : fmt("%.0f", it->second);
}

// Instructions of b over those of a: what the speed ratio a/b would be at
// equal instructions per cycle.
std::string irRatio(const std::map<std::string, double>& ir, const std::string& a, const std::string& b) {
  auto x = ir.find(a), y = ir.find(b);
  if (x == ir.end() || y == ir.end() || x->second <= 0) return "-";
  return fmt("%.2f", y->second / x->second);
}

void printTable(const TableReporter& rep, const std::map<std::string, double>& ir,
                const std::string& callgrindFile) {
  const auto& res = rep.results;
  const bool peer = recbench::havePeer();
  std::printf("\nXER records: %u PersonnelRecords in one document (%zu bytes BASIC-XER, %zu "
              "CANONICAL-XER); %u AllTypes values, a document each (%zu and %zu bytes)\n",
              recbench::kPersonnelRecords, recbench::personnelDocument(false).text.size(),
              recbench::personnelDocument(true).text.size(), recbench::kAllTypesValues,
              recbench::allTypesDocuments(false).text.size(), recbench::allTypesDocuments(true).text.size());
  std::printf("CPU: %s, %u logical CPUs; %s; rates are medians of this run's repetitions\n",
              cpuModel().c_str(), std::thread::hardware_concurrency(), recbench::versions().c_str());
  if (!peer) std::printf("asn1c was not found at build time: the table has no asn1c columns\n");
  if (!allocCounting()) std::printf("allocations are not counted in a sanitizer build\n");

  // The names of one row's cases.
  struct Row {
    std::string ours, floor, adapter, asn1c;
  };
  struct Column {
    const char* header;
    bool asn1c;  // shown only with asn1c built in
    std::function<std::string(const Row&)> cell;
  };
  const std::vector<Column> columns = {
      {"ours rec/s", false, [&](const Row& r) { return rate(res, r.ours, false); }},
      {"ours MB/s", false, [&](const Row& r) { return rate(res, r.ours, true); }},
      {"asn1c rec/s", true, [&](const Row& r) { return rate(res, r.asn1c, false); }},
      {"asn1c MB/s", true, [&](const Row& r) { return rate(res, r.asn1c, true); }},
      {"floor MB/s", false, [&](const Row& r) { return rate(res, r.floor, true); }},
      {"adapter MB/s", false, [&](const Row& r) { return r.adapter.empty() ? "" : rate(res, r.adapter, true); }},
      {"ours/asn1c", true, [&](const Row& r) { return ratio(res, r.ours, r.asn1c); }},
      {"ours/floor", false, [&](const Row& r) { return ratio(res, r.ours, r.floor); }},
      {"allocs/rec ours (outside ctx)", false,
       [&](const Row& r) { return allocs(res, r.ours, false) + " (" + allocs(res, r.ours, true) + ")"; }},
      {"allocs/rec asn1c", true, [&](const Row& r) { return allocs(res, r.asn1c, false); }},
      {"allocs/rec floor", false, [&](const Row& r) { return allocs(res, r.floor, false); }},
      {"Ir/rec ours", false, [&](const Row& r) { return irOf(ir, r.ours); }},
      {"Ir/rec asn1c", true, [&](const Row& r) { return irOf(ir, r.asn1c); }},
      {"Ir/rec floor", false, [&](const Row& r) { return irOf(ir, r.floor); }},
      {"Ir asn1c/ours", true, [&](const Row& r) { return irRatio(ir, r.ours, r.asn1c); }},
      {"Ir floor/ours", false, [&](const Row& r) { return irRatio(ir, r.ours, r.floor); }},
  };
  std::string header = "| case |", rule = "|---|";
  for (const Column& c : columns) {
    if (c.asn1c && !peer) continue;
    header += std::string(" ") + c.header + " |";
    rule += "---:|";
  }
  std::printf("\n%s\n%s\n", header.c_str(), rule.c_str());

  std::set<std::string> errors;
  for (const char* type : {"personnel", "alltypes"}) {
    const std::string label = std::strcmp(type, "personnel") == 0 ? "PersonnelRecords" : "AllTypes";
    for (const char* op : {"encode", "decode"}) {
      const bool encode = std::strcmp(op, "encode") == 0;
      for (const char* form : {"basic", "canonical"}) {
        const std::string base = std::string(type) + "/" + op + "/" + form + "/";
        const std::string formLabel = std::strcmp(form, "basic") == 0 ? "BASIC" : "CANONICAL";
        std::vector<std::string> readers;
        if (encode) readers.push_back("");
        else readers = {"libxml2", "expat"};
        for (const std::string& reader : readers) {
          const Row r = {base + (encode ? "ours" : reader), base + (encode ? "floor" : reader + "-empty"),
                         encode ? "" : base + reader + "-adapter", base + "asn1c"};
          std::string line = "| " + label + " " + op + " " + formLabel + (encode ? "" : " " + reader) + " |";
          for (const Column& c : columns)
            if (!c.asn1c || peer) line += " " + c.cell(r) + " |";
          std::printf("%s\n", line.c_str());
          for (const std::string& n : {r.ours, r.floor, r.adapter, r.asn1c}) {
            auto it = res.find(n);
            if (it != res.end() && !it->second.error.empty()) errors.insert(n + ": " + it->second.error);
          }
        }
      }
    }
  }
  std::printf("\nrec/s: records (AllTypes values) per second; MB/s: 10^6 bytes of XML per second, of "
              "the text each side writes (asn1c indents by 4 spaces, we by 3; in CANONICAL-XER the "
              "PersonnelRecords bytes are the same but for the empty children, <children/>, that "
              "asn1c leaves out) or of the document read.\n"
              "floor: encode, a hand-written encoder of the same bytes (std::to_chars into one "
              "buffer); decode, the reader library alone with empty callbacks, set up as our reader "
              "sets it up. adapter: our reader with an empty content handler.\n"
              "ours/asn1c, ours/floor: ratios of records per second. allocs/rec: heap allocations "
              "(malloc, calloc, realloc, the aligned ones) per record in the timed loop; in brackets those not made "
              "through the context's allocator.\n");
  if (ir.empty()) {
    std::printf("Ir/rec: no callgrind results%s%s\n", callgrindFile.empty() ? "" : " in ",
                callgrindFile.c_str());
  } else {
    std::printf("Ir/rec: instructions per record under callgrind, (Ir(2 passes) - Ir(1 pass)) / "
                "records, from %s; Ir asn1c/ours and floor/ours: the ratios of those counts, which "
                "a loaded machine does not move (the speed ratio at equal instructions per "
                "cycle)\n", callgrindFile.c_str());
  }
  // Each note once, with the cases that gave it.
  std::map<std::string, std::string> notes;
  for (const auto& c : cases()) {
    if (!c.second || c.second->note.empty()) continue;
    std::string& who = notes[c.second->note];
    who += (who.empty() ? "" : ", ") + c.first;
  }
  for (const auto& n : notes) std::printf("%s: %s\n", n.second.c_str(), n.first.c_str());
  for (const std::string& e : errors) std::printf("FAILED %s\n", e.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string callgrindFile;
  if (const char* env = std::getenv("XERRT_BENCH_CALLGRIND")) callgrindFile = env;
  // Defaults that keep one run of the table within a minute or two; flags
  // given on the command line come later and win. The repetitions of all
  // benchmarks are interleaved in random order, so that a burst of load on
  // a shared machine spreads over all of them instead of skewing one, and
  // the medians are taken.
  std::vector<char*> args = {argv[0]};
  char minTime[] = "--benchmark_min_time=0.1";
  char repetitions[] = "--benchmark_repetitions=7";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  args.insert(args.end(), {minTime, repetitions, interleave, aggregates});
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--callgrind=", 12) == 0) callgrindFile = argv[i] + 12;
    else args.push_back(argv[i]);
  }
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();

  for (const std::string& name : recbench::caseNames())
    benchmark::RegisterBenchmark(name.c_str(), [name](benchmark::State& s) { runCase(s, name); })
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  printTable(reporter, readCallgrind(callgrindFile), callgrindFile);
  return 0;
}
