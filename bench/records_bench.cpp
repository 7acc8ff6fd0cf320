// PersonnelRecords and AllTypes, encoded and decoded by the library, by
// asn1c's generated code on the same values, and by the floors: a
// hand-written encoder of the same bytes, and each XML reader library with
// empty callbacks. Each row of the table is one benchmark, which runs its
// cases round after round, interleaved, on the system allocator
// (pairedRounds.hpp); the ratios are the medians of the per-round ratios
// with their first and third quartile. Allocations per record come from an
// untimed pass of xerrt_records_allocs (--allocs=FILE), instructions per
// record from callgrind.sh (--callgrind=FILE); --rows=FILE appends the rows
// xerrt_modules_bench wrote of the Certificate and LDAPMessage cases.
//
//   xerrt_records_bench [--callgrind=FILE] [--allocs=FILE] [--rows=FILE]
//                       [--rounds=N] [--slice-ms=MS] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pairedRounds.hpp"
#include "recordsData.hpp"

namespace {

using recbench::Case;

// The cases set up so far; setup is never timed.
std::map<std::string, std::unique_ptr<Case>>& cases() {
  static std::map<std::string, std::unique_ptr<Case>> all;
  return all;
}

Case* caseNamed(const std::string& name) {
  std::unique_ptr<Case>& c = cases()[name];
  if (!c) c = recbench::makeCase(name);
  return c.get();
}

// One row of the table: the names of its cases, by role; a role the row
// has not is empty. A row over the builtin reader runs libxml2's decode
// and libxml2 alone in its rounds too (versus), so that the ratios of the
// builtin table are paired.
struct Row {
  std::string label, ours, asn1c, floor, adapter;
  std::vector<std::string> versus;
};

std::vector<Row> rows() {
  std::vector<Row> out;
  for (const char* type : {"personnel", "alltypes"}) {
    const std::string label = std::strcmp(type, "personnel") == 0 ? "PersonnelRecords" : "AllTypes";
    for (const char* op : {"encode", "decode"}) {
      const bool encode = std::strcmp(op, "encode") == 0;
      for (const char* form : {"basic", "canonical"}) {
        const std::string base = std::string(type) + "/" + op + "/" + form + "/";
        const std::string formLabel = std::strcmp(form, "basic") == 0 ? "BASIC" : "CANONICAL";
        if (encode) {
          out.push_back({label + " encode " + formLabel, base + "ours",
                         recbench::havePeer() ? base + "asn1c" : "", base + "floor", "", {}});
          continue;
        }
        for (const std::string reader : {"libxml2", "expat", "builtin"}) {
          const bool builtin = reader == "builtin";
          out.push_back({label + " decode " + formLabel + " " + reader, base + reader,
                         recbench::havePeer() ? base + "asn1c" : "", base + reader + "-empty",
                         builtin ? "" : base + reader + "-adapter",
                         builtin ? std::vector<std::string>{base + "libxml2", base + "libxml2-empty"}
                                 : std::vector<std::string>{}});
        }
      }
    }
  }
  return out;
}

// What the rounds of each row measured, by row label and case name.
paired::RowTimings& timings() {
  static paired::RowTimings all;
  return all;
}

paired::Options gOptions;

void runRow(benchmark::State& state, const Row& row) {
  std::vector<std::string> names = {row.ours, row.asn1c, row.floor, row.adapter};
  names.insert(names.end(), row.versus.begin(), row.versus.end());
  paired::runRow(state, timings(), row.label, names, caseNamed, gOptions, [&](const auto& median) {
    if (!row.asn1c.empty()) state.counters["ours/asn1c"] = median(row.ours, row.asn1c);
    state.counters["ours/floor"] = median(row.ours, row.floor);
    if (row.versus.size() == 2) {
      state.counters["ours/libxml2"] = median(row.ours, row.versus[0]);
      state.counters["alone/libxml2"] = median(row.floor, row.versus[1]);
    }
  });
}

const paired::Timing* timingOf(const Row& row, const std::string& name) {
  return paired::timingOf(timings(), row.label, name);
}

// The builtin reader beside libxml2, from the builtin rows' rounds: our
// decode over each, and each reader alone (builtin with an empty content
// handler, libxml2 with empty callbacks); then the module rows that
// xerrt_modules_bench wrote ("builtin | ..." lines of the rows file).
void printBuiltinTable(const std::map<std::string, std::vector<double>>& ir, const std::string& rowsFile) {
  std::printf("\nThe builtin reader against libxml2, timed in the same rounds\n\n"
              "| case | builtin rec/s | builtin MB/s | decode builtin/libxml2 (q1-q3) | decode builtin/asn1c "
              "(q1-q3) | alone MB/s builtin | alone MB/s libxml2 | alone builtin/libxml2 (q1-q3) | Ir/rec "
              "builtin | Ir/rec libxml2 | Ir libxml2/builtin | Ir alone libxml2/builtin |\n"
              "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Row& r : rows()) {
    if (r.versus.size() != 2) continue;
    const paired::Timing *ours = timingOf(r, r.ours), *asn1c = timingOf(r, r.asn1c),
                         *alone = timingOf(r, r.floor), *lx = timingOf(r, r.versus[0]),
                         *lxAlone = timingOf(r, r.versus[1]);
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", r.label.c_str(),
                paired::rateCell(ours, false).c_str(), paired::rateCell(ours, true).c_str(),
                paired::ratioCell(ours, lx).c_str(), paired::ratioCell(ours, asn1c).c_str(),
                paired::rateCell(alone, true).c_str(), paired::rateCell(lxAlone, true).c_str(),
                paired::ratioCell(alone, lxAlone).c_str(), paired::valueCell(ir, r.ours, 0, "%.0f").c_str(),
                paired::valueCell(ir, r.versus[0], 0, "%.0f").c_str(),
                paired::irRatioCell(ir, r.ours, r.versus[0]).c_str(),
                paired::irRatioCell(ir, r.floor, r.versus[1]).c_str());
  }
  if (!rowsFile.empty()) {
    std::ifstream in(rowsFile);
    const std::string prefix = "builtin | ";
    for (std::string line; std::getline(in, line);)
      if (line.compare(0, prefix.size(), prefix) == 0) std::printf("%s\n", line.c_str() + prefix.size() - 2);
  }
  std::printf("\nGoals: decode over builtin at least 1.6 times the decode over libxml2 (PersonnelRecords, "
              "AllTypes) and 2 times asn1c (AllTypes: 1.0 times); builtin alone at least 2 times libxml2 "
              "alone. Ir: instructions per record (callgrind.sh), the speed ratio at equal instructions "
              "per cycle.\n");
}

void printTable(const std::map<std::string, std::vector<double>>& ir,
                const std::map<std::string, std::vector<double>>& allocs, const std::string& irFile,
                const std::string& allocsFile, const std::string& rowsFile) {
  const bool peer = recbench::havePeer();
  std::printf("\nXER records: %u PersonnelRecords in one document (%zu bytes BASIC-XER, %zu "
              "CANONICAL-XER); %u AllTypes values, a document each (%zu and %zu bytes)\n",
              recbench::kPersonnelRecords, recbench::personnelDocument(false).text.size(),
              recbench::personnelDocument(true).text.size(), recbench::kAllTypesValues,
              recbench::allTypesDocuments(false).text.size(), recbench::allTypesDocuments(true).text.size());
  std::printf("CPU: %s, %u logical CPUs; load average %s; %s\n", paired::cpuModel().c_str(),
              std::thread::hardware_concurrency(), paired::loadAverage().c_str(), recbench::versions().c_str());
  std::printf("Each row: %u rounds, each case about %.0f ms a round, in turn\n", gOptions.rounds,
              gOptions.sliceSeconds * 1e3);
  if (!peer) std::printf("asn1c was not found at build time: the table has no asn1c columns\n");

  std::printf("\n%s\n", paired::tableHeader());
  std::set<std::string> errors;
  for (const Row& r : rows()) {
    const paired::Timing *ours = timingOf(r, r.ours), *asn1c = timingOf(r, r.asn1c),
                         *floor = timingOf(r, r.floor), *adapter = timingOf(r, r.adapter);
    const std::string ctxOutside =
        allocs.count(r.ours) != 0 && allocs.at(r.ours).size() >= 2
            ? paired::fmt("%.2f", allocs.at(r.ours)[0] - allocs.at(r.ours)[1])
            : "-";
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s (%s) | %s | %s | %s | %s | %s | %s | %s |\n",
                r.label.c_str(), paired::rateCell(ours, false).c_str(), paired::rateCell(ours, true).c_str(),
                paired::rateCell(asn1c, false).c_str(), paired::rateCell(asn1c, true).c_str(),
                paired::rateCell(floor, true).c_str(), r.adapter.empty() ? "" : paired::rateCell(adapter, true).c_str(),
                paired::ratioCell(ours, asn1c).c_str(), paired::ratioCell(ours, floor).c_str(),
                paired::valueCell(allocs, r.ours, 0, "%.2f").c_str(), ctxOutside.c_str(),
                paired::valueCell(allocs, r.asn1c, 0, "%.2f").c_str(),
                paired::valueCell(allocs, r.floor, 0, "%.2f").c_str(), paired::valueCell(ir, r.ours, 0, "%.0f").c_str(),
                paired::valueCell(ir, r.asn1c, 0, "%.0f").c_str(), paired::valueCell(ir, r.floor, 0, "%.0f").c_str(),
                paired::irRatioCell(ir, r.ours, r.asn1c).c_str(), paired::irRatioCell(ir, r.ours, r.floor).c_str());
    auto t = timings().find(r.label);
    if (t == timings().end()) continue;
    for (const auto& m : t->second)
      if (!m.second.error.empty()) errors.insert(m.first + ": " + m.second.error);
  }
  // The module rows, as xerrt_modules_bench wrote them.
  if (!rowsFile.empty()) {
    std::ifstream in(rowsFile);
    std::string line;
    bool any = false;
    while (std::getline(in, line))
      if (line.compare(0, 2, "| ") == 0) {
        std::printf("%s\n", line.c_str());
        any = true;
      }
    if (!any) std::printf("(no module rows in %s)\n", rowsFile.c_str());
  }

  std::printf("\nrec/s: records (AllTypes values, Certificates, LDAPMessages) per second; MB/s: 10^6 "
              "bytes of XML per second, of the text each side writes (asn1c indents by 4 spaces, we by "
              "3; in CANONICAL-XER the PersonnelRecords bytes are the same but for the empty children, "
              "<children/>, that asn1c leaves out) or of the document read; both the medians of the "
              "rounds.\n"
              "floor: encode, a hand-written encoder of the same bytes (std::to_chars into one "
              "buffer); decode, the reader library alone with empty callbacks, set up as our reader "
              "sets it up (builtin: the builtin reader with an empty content handler). adapter: our "
              "reader with an empty content handler.\n"
              "ours/asn1c, ours/floor: the ratio of records per second within each round, timed in "
              "turn on the system allocator; the median of the rounds, first and third quartile in "
              "brackets.\n");
  std::printf("allocs/rec: heap allocations (malloc, calloc, realloc, the aligned ones) per record, "
              "counted in an untimed pass of xerrt_records_allocs and xerrt_modules_allocs, which "
              "replace malloc; in brackets those not made through the context's allocator%s%s\n",
              allocs.empty() ? ": none found in " : "; from ",
              allocsFile.empty() ? "(no file given)" : allocsFile.c_str());
  if (ir.empty()) {
    std::printf("Ir/rec: no callgrind results%s%s\n", irFile.empty() ? "" : " in ", irFile.c_str());
  } else {
    std::printf("Ir/rec: instructions per record under callgrind, (Ir(2 passes) - Ir(1 pass)) / "
                "records, from %s; Ir asn1c/ours and floor/ours: the ratios of those counts, which "
                "a loaded machine does not move (the speed ratio at equal instructions per "
                "cycle)\n",
                irFile.c_str());
  }
  // Each note once, with the cases that gave it.
  std::map<std::string, std::string> notes;
  for (const auto& c : cases()) {
    if (!c.second || c.second->note.empty()) continue;
    std::string& who = notes[c.second->note];
    who += (who.empty() ? "" : ", ") + c.first;
  }
  for (const auto& n : notes) std::printf("%s: %s\n", n.second.c_str(), n.first.c_str());
  printBuiltinTable(ir, rowsFile);
  for (const std::string& e : errors) std::printf("FAILED %s\n", e.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  paired::Files files = paired::takeFlags(argc, argv, gOptions);
  if (const char* env = std::getenv("XERRT_BENCH_CALLGRIND"))
    if (files.ir.empty()) files.ir = env;
  const std::string &irFile = files.ir, &allocsFile = files.allocs, &rowsFile = files.rows;

  for (const Row& r : rows())
    benchmark::RegisterBenchmark(r.label.c_str(), [r](benchmark::State& s) { runRow(s, r); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printTable(paired::readValues(irFile), paired::readValues(allocsFile), irFile, allocsFile, rowsFile);
  return 0;
}
