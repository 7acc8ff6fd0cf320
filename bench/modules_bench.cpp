// The module benchmarks (modulesCases.hpp): a Certificate and an
// LDAPMessage, encoded and decoded by our generated code and by asn1c's,
// timed on the system allocator (this program counts no allocations). Each
// row is one benchmark, which runs our case and asn1c's round after round,
// in turn (pairedRounds.hpp); ours/asn1c is the median of the per-round
// ratios with the first and third quartile. After the runs, one table in
// the columns of xerrt_records_bench, with the allocations and
// instructions per record that xerrt_modules_allocs --allocs and
// callgrind.sh measured apart (--allocs=FILE, --callgrind=FILE); --rows=FILE
// also writes its rows there, for xerrt_records_bench to append to its own.
//
//   xerrt_modules_bench [--allocs=FILE] [--callgrind=FILE] [--rows=FILE]
//                       [--rounds=N] [--slice-ms=MS] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "modulesCases.hpp"
#include "pairedRounds.hpp"

namespace {

// Built on the first call and kept until the program exits, so the raw pointers caseNamed hands
// out stay valid through the runs. A case used by two rows, such as the libxml2 decode that the
// builtin row also runs, is set up once.
std::map<std::string, std::unique_ptr<modbench::Case>>& cases() {
  static std::map<std::string, std::unique_ptr<modbench::Case>> all;
  return all;
}

modbench::Case* caseNamed(const std::string& name) {
  // The subscript inserts a null entry for a new name, and the reference lets the next line fill
  // it in place. When makeCase gives null the entry stays null, and paired::runRow turns the null
  // returned into a "no such case" error.
  std::unique_ptr<modbench::Case>& c = cases()[name];
  if (!c) c = modbench::makeCase(name);
  return c.get();
}

// One row: our case and asn1c's, when asn1c has it; a row over the
// builtin reader runs our decode over libxml2 in its rounds too (versus).
struct Row {
  // label keys the timings and names the benchmark; the other three are case names, where an empty
  // one means the row has no such side.
  std::string label, ours, asn1c, versus;
};

// Rebuilt on each call, in the same order and with the same labels, which printTable relies on to
// find the timings that the benchmarks stored. For example, cert, decode, basic and builtin give
// the label "Certificate decode BASIC builtin", ours "cert/decode/basic/builtin" and versus
// "cert/decode/basic/libxml2".
std::vector<Row> rows() {
  std::vector<Row> out;
  const std::vector<std::string> all = modbench::caseNames();
  // Asked only about asn1c's cases: a name missing from the list leaves that field empty, so the
  // row runs without that side instead of being skipped with an error.
  auto have = [&](const std::string& n) { return std::find(all.begin(), all.end(), n) != all.end(); };
  for (const char* type : {"cert", "ldap"}) {
    const std::string label = std::strcmp(type, "cert") == 0 ? "Certificate" : "LDAPMessage";
    for (const char* op : {"encode", "decode"}) {
      const bool encode = std::strcmp(op, "encode") == 0;
      for (const char* form : {"basic", "canonical"}) {
        const std::string base = std::string(type) + "/" + op + "/" + form + "/";
        const std::vector<std::string> who =
            encode ? std::vector<std::string>{"ours"} : std::vector<std::string>{"libxml2", "expat", "builtin"};
        for (const std::string& w : who)
          out.push_back({label + " " + op + " " + (std::strcmp(form, "basic") == 0 ? "BASIC" : "CANONICAL") +
                             (encode ? "" : " " + w),
                         base + w, have(base + "asn1c") ? base + "asn1c" : "",
                         w == "builtin" ? base + "libxml2" : ""});
      }
    }
  }
  return out;
}

// Filled by paired::runRow as the benchmarks run and read by printTable afterwards. Keyed by row
// label first, so the libxml2 timings taken beside the builtin reader stay apart from those of
// libxml2's own row.
paired::RowTimings& timings() {
  static paired::RowTimings all;
  return all;
}

// Holds the defaults until main's takeFlags call overwrites them, which has to come before the
// first benchmark runs.
paired::Options gOptions;

void runRow(benchmark::State& state, const Row& row) {
  // Empty names are dropped there, so a row has one to three members. The lambda is called after
  // the last round, when the medians can be computed.
  paired::runRow(state, timings(), row.label, {row.ours, row.asn1c, row.versus}, caseNamed, gOptions,
                 [&](const auto& median) {
                   // A rate ratio, so above 1 means our case is faster; it is 0 when one side has
                   // no usable rounds.
                   if (!row.asn1c.empty()) state.counters["ours/asn1c"] = median(row.ours, row.asn1c);
                   if (!row.versus.empty()) state.counters["ours/libxml2"] = median(row.ours, row.versus);
                 });
}

// Null for an empty name, for a row that did not run (a benchmark filter may leave it out) and for
// a case that failed; the cell functions print null as "-".
const paired::Timing* timingOf(const Row& row, const std::string& name) {
  return paired::timingOf(timings(), row.label, name);
}

void printTable(const std::map<std::string, std::vector<double>>& allocs,
                const std::map<std::string, std::vector<double>>& ir, const std::string& allocsFile,
                const std::string& irFile, const std::string& rowsFile) {
  // The flags of documentSize are (ldap, canonical) and the argument order follows the text,
  // Certificate first.
  std::printf("\nXER modules: %u values a pass, a document each: Certificate (ECDSA P-256, nine "
              "extensions; %ld octets of DER) %zu bytes BASIC-XER, %zu CANONICAL-XER; LDAPMessage "
              "(searchResEntry of ten attributes; %ld octets of BER) %zu and %zu bytes\n",
              modbench::kValues, modbench::derSize(false), modbench::documentSize(false, false),
              modbench::documentSize(false, true), modbench::derSize(true),
              modbench::documentSize(true, false), modbench::documentSize(true, true));
  std::printf("CPU: %s, %u logical CPUs; load average %s; %s\n", paired::cpuModel().c_str(),
              std::thread::hardware_concurrency(), paired::loadAverage().c_str(), modbench::versions().c_str());
  std::printf("Each row: %u rounds, each case about %.0f ms a round, in turn\n\n%s\n", gOptions.rounds,
              gOptions.sliceSeconds * 1e3, paired::tableHeader());
  // slower collects the encode cases that fall behind asn1c, for the lines printed at the end.
  std::vector<std::string> lines, slower;
  for (const Row& r : rows()) {
    const paired::Timing *ours = timingOf(r, r.ours), *asn1c = timingOf(r, r.asn1c);
    char line[1024];
    // The cells must stay in step with the 17 columns of paired::tableHeader. The temporary
    // strings behind each c_str() live until the call ends, and snprintf cuts a row that would
    // outgrow the buffer.
    std::snprintf(line, sizeof line,
                  "| %s | %s | %s | %s | %s | - | %s | %s | - | %s | %s | - | %s | %s | - | %s | - |", r.label.c_str(),
                  paired::rateCell(ours, false).c_str(), paired::rateCell(ours, true).c_str(),
                  paired::rateCell(asn1c, false).c_str(), paired::rateCell(asn1c, true).c_str(),
                  r.label.find("decode") != std::string::npos ? "-" : "",
                  paired::ratioCell(ours, asn1c).c_str(), paired::valueCell(allocs, r.ours, 0, "%.2f").c_str(),
                  paired::valueCell(allocs, r.asn1c, 0, "%.2f").c_str(), paired::valueCell(ir, r.ours, 0, "%.0f").c_str(),
                  paired::valueCell(ir, r.asn1c, 0, "%.0f").c_str(), paired::irRatioCell(ir, r.ours, r.asn1c).c_str());
    lines.push_back(line);
    std::printf("%s\n", line);
    // Encode rows only. If our pass takes 2 ms and asn1c's 1.8 ms over equal records, the ratio is
    // 1.8 / 2 = 0.9 and the case is listed.
    if (ours != nullptr && asn1c != nullptr && r.label.find("encode") != std::string::npos &&
        paired::quartiles(paired::ratios(*ours, *asn1c)).median < 1)
      slower.push_back(r.ours);
  }
  // The builtin reader beside libxml2, in the columns of the records
  // benchmark's builtin table; written to the rows file as "builtin | ...".
  std::vector<std::string> builtinLines;
  std::printf("\n| case | builtin rec/s | builtin MB/s | decode builtin/libxml2 (q1-q3) | decode "
              "builtin/asn1c (q1-q3) | Ir/rec builtin | Ir/rec libxml2 | Ir libxml2/builtin |\n"
              "|---|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Row& r : rows()) {
    // Only rows over the builtin reader have a versus, so the others are left out of this table.
    if (r.versus.empty()) continue;
    const paired::Timing *ours = timingOf(r, r.ours), *asn1c = timingOf(r, r.asn1c), *lx = timingOf(r, r.versus);
    const std::string rates = paired::rateCell(ours, false) + " | " + paired::rateCell(ours, true) + " | " +
                              paired::ratioCell(ours, lx) + " | " + paired::ratioCell(ours, asn1c);
    // The last cell divides libxml2's instructions by the builtin reader's: 3000 against 2000
    // gives 1.50, so above 1 the builtin reader needs fewer.
    const std::string irs = paired::valueCell(ir, r.ours, 0, "%.0f") + " | " +
                            paired::valueCell(ir, r.versus, 0, "%.0f") + " | " +
                            paired::irRatioCell(ir, r.ours, r.versus);
    std::printf("| %s | %s | %s |\n", r.label.c_str(), rates.c_str(), irs.c_str());
    // No reader-alone floor here: those columns are "-".
    builtinLines.push_back("builtin | " + r.label + " | " + rates + " | - | - | - | " + irs + " | - |");
  }
  // Opening the file replaces what it held. Main rows begin with "| " and the builtin ones with
  // "builtin | ", which tells the two kinds apart.
  if (!rowsFile.empty()) {
    std::ofstream out(rowsFile);
    for (const std::string& l : lines) out << l << "\n";
    for (const std::string& l : builtinLines) out << l << "\n";
  }
  std::printf(
      "\nrec/s: values (documents) per second, the median of the rounds; ours/asn1c: the ratio "
      "within each round, timed in turn, its median with the first and third quartile. MB/s: "
      "10^6 bytes of the XML each side writes (asn1c indents by 4 spaces, we by 3, and we write "
      "the XML declaration in BASIC-XER) or of our documents read.\n"
      "Encode rows: the C values of the 200 documents written one after the other into one "
      "fixed buffer, ours by the generated encoders, asn1c's by xer_encode through a callback "
      "that copies into the buffer (its values decoded from our documents). asn1c cannot write "
      "a Certificate in CANONICAL-XER: its names hold ANY values (the attribute values), which "
      "asn1c writes in BASIC only. A Certificate's XER is large for its DER: a BIT STRING takes "
      "a character per bit (the key and the signature), octets two or three.\n"
      "Decode rows: our documents read into C values, ours by the generated handlers over a "
      "reader set up once and reset for each document, the values on the context's heap, freed "
      "before each; asn1c's by xer_decode, its own tokenizer, each value freed after it "
      "(ASN_STRUCT_FREE). libxml2 pays a start-up per document that alone costs about what "
      "asn1c's whole decode of a small document does; libexpat parses more slowly than libxml2 "
      "on these documents.\n");
  // The map is empty when no file was named, and also when the file could not be read or held no
  // lines, hence the two separate tests.
  std::printf("allocs/rec: heap allocations per record, counted by xerrt_modules_allocs "
              "--allocs in an untimed pass%s%s\n",
              allocs.empty() ? ": none found in " : ", from ",
              allocsFile.empty() ? "(no file given)" : allocsFile.c_str());
  std::printf("Ir/rec: instructions per record under callgrind (callgrind.sh)%s%s\n",
              ir.empty() ? ": none found in " : ", from ",
              irFile.empty() ? "(no file given)" : irFile.c_str());
  for (const std::string& s : slower) std::printf("SLOWER THAN ASN1C: %s\n", s.c_str());
  // A failed case shows only as "-" in the tables, so its reason is printed here. The map holds
  // only rows that reached their rounds; one skipped during setup has its error in Google
  // Benchmark's output.
  for (const auto& row : timings())
    for (const auto& m : row.second)
      if (!m.second.error.empty()) std::printf("FAILED %s: %s\n", m.first.c_str(), m.second.error.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Must run before benchmark::Initialize: these flags are unknown to Google Benchmark, and any
  // left in argv would make ReportUnrecognizedArguments end the program.
  const paired::Files files = paired::takeFlags(argc, argv, gOptions);
  const std::string &allocsFile = files.allocs, &irFile = files.ir, &rowsFile = files.rows;

  // The lambda copies r, because the vector from rows() is gone once the loop ends, while the
  // benchmarks run later. One iteration already holds all the rounds, so the library must not
  // choose its own count.
  for (const Row& r : rows())
    benchmark::RegisterBenchmark(r.label.c_str(), [r](benchmark::State& s) { runRow(s, r); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Comes after the runs because the tables are built from what they left in timings().
  printTable(paired::readValues(allocsFile), paired::readValues(irFile), allocsFile, irFile, rowsFile);
  return 0;
}
