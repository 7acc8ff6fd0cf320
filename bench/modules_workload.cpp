// The module benchmarks' cases (modulesCases.hpp) outside the timing
// program: a fixed workload for callgrind.sh, the allocation counts, and
// the check of every case.
//
//   xerrt_modules_workload CASE PASSES  runs one case PASSES times
//   xerrt_modules_workload --list       the case names, one a line
//   xerrt_modules_workload --records CASE
//                                       the records one pass handles
//   xerrt_modules_workload --allocs     "CASE ALLOCS" a line: heap
//                                       allocations per record of one
//                                       untimed pass, after a first one
//   xerrt_modules_workload --check      sets up every case, which checks
//                                       it once; exit status 1 when one
//                                       fails
// Built twice: xerrt_modules_workload runs on the system allocator, for
// callgrind.sh and the check; xerrt_modules_allocs counts allocations
// (allocCount.c) for --allocs. The timing program counts nothing.
#include <charconv>
#include <cstdio>
#include <cstring>

#include "allocCount.h"
#include "modulesCases.hpp"

namespace {

int usage(const char* argv0) {
  std::fprintf(stderr, "usage: %s CASE PASSES | --list | --records CASE | --allocs | --check\n",
               argv0);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const std::string& n : modbench::caseNames()) std::printf("%s\n", n.c_str());
    return 0;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--check") == 0 || std::strcmp(argv[1], "--allocs") == 0)) {
    const bool allocs = argv[1][2] == 'a';
    if (allocs && !allocCounting()) {
      std::fprintf(stderr, "%s: allocations are not counted in this build\n", argv[0]);
      return 1;
    }
    int failed = 0;
    for (const std::string& n : modbench::caseNames()) {
      std::unique_ptr<modbench::Case> c = modbench::makeCase(n);
      if (c && c->error.empty() && c->pass()) {
        if (!allocs) continue;
        const unsigned long long before = allocCount();
        if (c->pass()) {
          std::printf("%s %.2f\n", n.c_str(),
                      static_cast<double>(allocCount() - before) / static_cast<double>(c->records));
          continue;
        }
      }
      std::fprintf(stderr, "%s: %s\n", n.c_str(), c ? c->error.c_str() : "no such case");
      failed = 1;
    }
    return failed;
  }
  const bool countOnly = argc == 3 && std::strcmp(argv[1], "--records") == 0;
  unsigned passes = 0;
  if (!countOnly) {
    const char* end = argc == 3 ? argv[2] + std::strlen(argv[2]) : nullptr;
    if (argc != 3 || std::from_chars(argv[2], end, passes).ptr != end) return usage(argv[0]);
  }
  const char* name = countOnly ? argv[2] : argv[1];
  std::unique_ptr<modbench::Case> c = modbench::makeCase(name);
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
