// The module benchmarks (modulesCases.hpp): a Certificate and an
// LDAPMessage, encoded and decoded by our generated code and by asn1c's,
// timed on the system allocator (this program counts no allocations).
// After the runs, one table: records per second, the median of the
// repetitions with their range, the ratio ours/asn1c, and the allocations
// and instructions per record that xerrt_modules_workload --allocs and
// callgrind.sh measured apart (--allocs=FILE, --callgrind=FILE).
//
//   xerrt_modules_bench [--allocs=FILE] [--callgrind=FILE] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "modulesCases.hpp"

namespace {

std::map<std::string, std::unique_ptr<modbench::Case>>& cases() {
  static std::map<std::string, std::unique_ptr<modbench::Case>> all;
  return all;
}

void runCase(benchmark::State& state, const std::string& name) {
  std::unique_ptr<modbench::Case>& c = cases()[name];
  if (!c) c = modbench::makeCase(name);
  if (!c || !c->error.empty()) {
    state.SkipWithError(!c ? "no such case" : c->error.c_str());
    return;
  }
  for (auto _ : state) {
    if (!c->pass()) {
      state.SkipWithError(c->error.c_str());
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * c->records));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->bytes));
}

// The rates of every repetition, by case; the console shows the
// aggregates only.
class RatesReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, std::vector<double>> recPerSec, bytesPerSec;
  std::map<std::string, std::string> errors;

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const auto& r : runs) {
      const std::string name = r.run_name.function_name;
      if (r.error_occurred) {
        errors[name] = r.error_message;
        shown.push_back(r);
      } else if (r.run_type == Run::RT_Iteration) {
        recPerSec[name].push_back(counter(r, "items_per_second"));
        bytesPerSec[name].push_back(counter(r, "bytes_per_second"));
      } else {
        shown.push_back(r);
      }
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

 private:
  static double counter(const Run& r, const char* key) {
    auto it = r.counters.find(key);
    return it != r.counters.end() ? it->second.value : 0;
  }
};

// "CASE VALUE" a line.
std::map<std::string, double> readValues(const std::string& path) {
  std::map<std::string, double> v;
  if (path.empty()) return v;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    double value;
    if (fields >> name >> value) v[name] = value;
  }
  return v;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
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

void printTable(const RatesReporter& rep, const std::map<std::string, double>& allocs,
                const std::map<std::string, double>& ir, const std::string& allocsFile,
                const std::string& irFile) {
  auto rate = [&](const std::string& n) -> std::string {
    auto it = rep.recPerSec.find(n);
    if (it == rep.recPerSec.end() || it->second.empty()) return "-";
    const auto mm = std::minmax_element(it->second.begin(), it->second.end());
    return fmt("%.0f", median(it->second)) + " (" + fmt("%.0f", *mm.first) + "-" +
           fmt("%.0f", *mm.second) + ")";
  };
  auto mb = [&](const std::string& n) -> std::string {
    auto it = rep.bytesPerSec.find(n);
    if (it == rep.bytesPerSec.end() || it->second.empty()) return "-";
    return fmt("%.1f", median(it->second) / 1e6);
  };
  auto ratio = [&](const std::string& a, const std::string& b) -> std::string {
    auto x = rep.recPerSec.find(a), y = rep.recPerSec.find(b);
    if (x == rep.recPerSec.end() || y == rep.recPerSec.end() || x->second.empty() ||
        y->second.empty() || median(y->second) <= 0)
      return "-";
    return fmt("%.2f", median(x->second) / median(y->second));
  };
  auto value = [](const std::map<std::string, double>& m, const std::string& n, const char* f) {
    auto it = m.find(n);
    return it == m.end() ? std::string("-") : fmt(f, it->second);
  };
  auto irRatio = [&](const std::string& a, const std::string& b) -> std::string {
    auto x = ir.find(a), y = ir.find(b);
    if (x == ir.end() || y == ir.end() || x->second <= 0) return "-";
    return fmt("%.2f", y->second / x->second);
  };

  std::printf("\nXER modules: %u values a pass, a document each: Certificate (ECDSA P-256, nine "
              "extensions; %ld octets of DER) %zu bytes BASIC-XER, %zu CANONICAL-XER; LDAPMessage "
              "(searchResEntry of ten attributes; %ld octets of BER) %zu and %zu bytes\n",
              modbench::kValues, modbench::derSize(false), modbench::documentSize(false, false),
              modbench::documentSize(false, true), modbench::derSize(true),
              modbench::documentSize(true, false), modbench::documentSize(true, true));
  std::printf("CPU: %s, %u logical CPUs; %s\n", cpuModel().c_str(),
              std::thread::hardware_concurrency(), modbench::versions().c_str());
  std::printf("\n| case | ours rec/s (range) | asn1c rec/s (range) | ours/asn1c | ours MB/s | "
              "asn1c MB/s | allocs/rec ours | allocs/rec asn1c | Ir/rec ours | Ir/rec asn1c | "
              "Ir asn1c/ours |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  std::vector<std::string> slower;
  for (const char* type : {"cert", "ldap"}) {
    const std::string label = std::strcmp(type, "cert") == 0 ? "Certificate" : "LDAPMessage";
    for (const char* op : {"encode", "decode"}) {
      const bool encode = std::strcmp(op, "encode") == 0;
      for (const char* form : {"basic", "canonical"}) {
        const std::string base = std::string(type) + "/" + op + "/" + form + "/";
        const std::vector<std::string> who =
            encode ? std::vector<std::string>{"ours"} : std::vector<std::string>{"libxml2", "expat"};
        for (const std::string& w : who) {
          const std::string ours = base + w, peer = base + "asn1c";
          std::printf("| %s %s %s%s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n",
                      label.c_str(), op, std::strcmp(form, "basic") == 0 ? "BASIC" : "CANONICAL",
                      encode ? "" : (" " + w).c_str(), rate(ours).c_str(), rate(peer).c_str(),
                      ratio(ours, peer).c_str(), mb(ours).c_str(), mb(peer).c_str(),
                      value(allocs, ours, "%.2f").c_str(), value(allocs, peer, "%.2f").c_str(),
                      value(ir, ours, "%.0f").c_str(), value(ir, peer, "%.0f").c_str(),
                      irRatio(ours, peer).c_str());
          const std::string r = ratio(ours, peer);
          if (encode && r != "-" && std::stod(r) < 1) slower.push_back(ours);
        }
      }
    }
  }
  std::printf(
      "\nrec/s: values (documents) per second, the median of the repetitions, which ran "
      "interleaved in random order, with their lowest and highest; ours/asn1c: the ratio of the "
      "medians. MB/s: 10^6 bytes of the XML each side writes (asn1c indents by 4 spaces, we by "
      "3, and we write the XML declaration in BASIC-XER) or of our documents read.\n"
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
  std::printf("allocs/rec: heap allocations per record, counted by xerrt_modules_workload "
              "--allocs in an untimed pass%s%s\n",
              allocs.empty() ? ": none found in " : ", from ",
              allocsFile.empty() ? "(no file given)" : allocsFile.c_str());
  std::printf("Ir/rec: instructions per record under callgrind (callgrind.sh)%s%s\n",
              ir.empty() ? ": none found in " : ", from ",
              irFile.empty() ? "(no file given)" : irFile.c_str());
  for (const std::string& s : slower) std::printf("SLOWER THAN ASN1C: %s\n", s.c_str());
  for (const auto& e : rep.errors) std::printf("FAILED %s: %s\n", e.first.c_str(), e.second.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string allocsFile, irFile;
  std::vector<char*> args = {argv[0]};
  char minTime[] = "--benchmark_min_time=0.1";
  char repetitions[] = "--benchmark_repetitions=9";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.end(), {minTime, repetitions, interleave});
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--allocs=", 9) == 0) allocsFile = argv[i] + 9;
    else if (std::strncmp(argv[i], "--callgrind=", 12) == 0) irFile = argv[i] + 12;
    else args.push_back(argv[i]);
  }
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();

  for (const std::string& name : modbench::caseNames())
    benchmark::RegisterBenchmark(name.c_str(), [name](benchmark::State& s) { runCase(s, name); })
        ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  printTable(reporter, readValues(allocsFile), readValues(irFile), allocsFile, irFile);
  return 0;
}
