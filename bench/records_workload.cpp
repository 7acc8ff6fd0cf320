// A fixed workload for callgrind.sh: sets up one case of the record
// benchmarks (recordsData.hpp) and runs it PASSES times.
//
//   xerrt_records_workload CASE PASSES
//   xerrt_records_workload --list      the case names, one a line
//   xerrt_records_workload --records CASE
//                                      the records one pass handles
//   xerrt_records_workload --check     sets up every case, which checks it
//                                      once (the floors' bytes equal the
//                                      library's, decoded values equal those
//                                      encoded, asn1c takes our documents);
//                                      exit status 1 when one fails
//   xerrt_records_workload --allocs    "CASE ALLOCS CTX_ALLOCS" a line:
//                                      heap allocations per record of one
//                                      pass after a first one, and of them
//                                      those through the case's context
// Built twice: as xerrt_records_workload, on the system allocator, for
// callgrind.sh and the check, and as xerrt_records_allocs, which replaces
// malloc with the counting allocator (allocCount.c) for --allocs. The
// timing program counts nothing.
#include <charconv>
#include <cstdio>
#include <cstring>

#include "allocCount.h"
#include "recordsData.hpp"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--allocs") == 0) {
    if (!allocCounting()) {
      std::fprintf(stderr, "%s: allocations are not counted in this build\n", argv[0]);
      return 1;
    }
    int failed = 0;
    for (const std::string& n : recbench::caseNames()) {
      std::unique_ptr<recbench::Case> c = recbench::makeCase(n);
      if (c && c->error.empty() && c->pass()) {
        const unsigned long long before = allocCount();
        const uint64_t ctxBefore = c->contextAllocs;
        if (c->pass()) {
          const double records = static_cast<double>(c->records);
          std::printf("%s %.2f %.2f\n", n.c_str(), static_cast<double>(allocCount() - before) / records,
                      static_cast<double>(c->contextAllocs - ctxBefore) / records);
          continue;
        }
      }
      std::fprintf(stderr, "%s: %s\n", n.c_str(), c ? c->error.c_str() : "no such case");
      failed = 1;
    }
    return failed;
  }
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const std::string& n : recbench::caseNames()) std::printf("%s\n", n.c_str());
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--check") == 0) {
    int failed = 0;
    for (const std::string& n : recbench::caseNames()) {
      std::unique_ptr<recbench::Case> c = recbench::makeCase(n);
      if (c && c->error.empty() && c->pass()) continue;
      std::fprintf(stderr, "%s: %s\n", n.c_str(), c ? c->error.c_str() : "no such case");
      failed = 1;
    }
    return failed;
  }
  const bool countOnly = argc == 3 && std::strcmp(argv[1], "--records") == 0;
  unsigned passes = 0;
  if (!countOnly) {
    const char* end = argc == 3 ? argv[2] + std::strlen(argv[2]) : nullptr;
    if (argc != 3 || std::from_chars(argv[2], end, passes).ptr != end) {
      std::fprintf(stderr, "usage: %s CASE PASSES | --list | --records CASE | --check | --allocs\n", argv[0]);
      return 2;
    }
  }
  const char* name = countOnly ? argv[2] : argv[1];
  std::unique_ptr<recbench::Case> c = recbench::makeCase(name);
  if (!c) {
    std::fprintf(stderr, "%s: no case %s\n", argv[0], name);
    return 2;
  }
  if (!c->error.empty()) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], name, c->error.c_str());
    return 1;
  }
  if (countOnly) {
    std::printf("%llu\n", static_cast<unsigned long long>(c->records));
    return 0;
  }
  for (unsigned i = 0; i < passes; ++i) {
    if (!c->pass()) {
      std::fprintf(stderr, "%s: %s: %s\n", argv[0], name, c->error.c_str());
      return 1;
    }
  }
  return 0;
}
