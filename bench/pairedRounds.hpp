// Paired timing for the benchmark tables. The members of a group (our case
// and those it is compared with) run round after round in one process, each
// for about one slice a round, in an order that turns by one place each
// round. A ratio of two members is taken within each round, and the table
// gives the median of those per-round ratios with their first and third
// quartile: a burst of load on a shared machine then falls on both sides of
// one ratio, or on a few rounds only, instead of on one side's rate.
#ifndef XERRT_BENCH_PAIREDROUNDS_HPP
#define XERRT_BENCH_PAIREDROUNDS_HPP

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace paired {

struct Member {
  std::string name;            // the case's name
  std::function<bool()> pass;  // one pass over the case's data; false when it failed
  std::function<std::string()> error;  // why it failed
  uint64_t records = 0;        // per pass
  uint64_t bytes = 0;          // per pass
};

// What the rounds measured of one member.
struct Timing {
  std::vector<double> secondsPerPass;  // one value a round
  std::string error;                   // empty when every pass worked
  uint64_t records = 0, bytes = 0;
  bool ok() const { return error.empty() && !secondsPerPass.empty(); }
};

struct Options {
  unsigned rounds = 21;
  double sliceSeconds = 0.025;
};

inline double now() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// Runs every member once untimed (which also warms caches and the
// allocator), sets each one's passes a slice from the time of a second,
// timed pass, then runs the rounds. A member that fails stops being run;
// the others go on.
inline std::vector<Timing> runRounds(const std::vector<Member>& members, const Options& opt) {
  const size_t n = members.size();
  std::vector<Timing> out(n);
  std::vector<unsigned> passes(n, 1);
  auto fail = [&](size_t i) {
    out[i].error = members[i].error ? members[i].error() : "a pass failed";
    if (out[i].error.empty()) out[i].error = "a pass failed";
  };
  for (size_t i = 0; i < n; ++i) {
    out[i].records = members[i].records;
    out[i].bytes = members[i].bytes;
    if (!members[i].pass()) {
      fail(i);
      continue;
    }
    const double t0 = now();
    if (!members[i].pass()) {
      fail(i);
      continue;
    }
    const double t = now() - t0;
    passes[i] = t > 0 ? static_cast<unsigned>(std::max(1.0, std::ceil(opt.sliceSeconds / t))) : 1000;
  }
  for (unsigned r = 0; r < opt.rounds; ++r) {
    for (size_t k = 0; k < n; ++k) {
      const size_t i = (k + r) % n;
      if (!out[i].error.empty()) continue;
      const double t0 = now();
      bool ok = true;
      for (unsigned p = 0; p < passes[i] && ok; ++p) ok = members[i].pass();
      const double t = now() - t0;
      if (!ok) {
        fail(i);
        continue;
      }
      out[i].secondsPerPass.push_back(t / passes[i]);
    }
  }
  return out;
}

// What the rounds of each row measured, by row label and case name.
using RowTimings = std::map<std::string, std::map<std::string, Timing>>;

struct Quartiles {
  double q1 = 0, median = 0, q3 = 0;
  bool ok = false;
};

// Linear interpolation between the order statistics.
inline Quartiles quartiles(std::vector<double> v) {
  Quartiles q;
  if (v.empty()) return q;
  std::sort(v.begin(), v.end());
  auto at = [&](double p) {
    const double x = p * static_cast<double>(v.size() - 1);
    const size_t lo = static_cast<size_t>(std::floor(x));
    const size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (x - static_cast<double>(lo));
  };
  q.q1 = at(0.25);
  q.median = at(0.5);
  q.q3 = at(0.75);
  q.ok = true;
  return q;
}

// Rates per round: records (or bytes) per second.
inline std::vector<double> rates(const Timing& t, bool bytes) {
  std::vector<double> r;
  const double per = static_cast<double>(bytes ? t.bytes : t.records);
  for (double s : t.secondsPerPass) r.push_back(s > 0 ? per / s : 0);
  return r;
}

// The ratio of a's records per second to b's, round by round.
inline std::vector<double> ratios(const Timing& a, const Timing& b) {
  std::vector<double> r;
  if (!a.ok() || !b.ok()) return r;
  const size_t n = std::min(a.secondsPerPass.size(), b.secondsPerPass.size());
  const double ra = static_cast<double>(a.records), rb = static_cast<double>(b.records);
  for (size_t i = 0; i < n; ++i) {
    const double ta = a.secondsPerPass[i], tb = b.secondsPerPass[i];
    if (ta > 0 && tb > 0 && rb > 0) r.push_back((ra / ta) / (rb / tb));
  }
  return r;
}

// One row of a table, run as a Google Benchmark case: the named cases
// (empty names left out; findCase gives a case by name, or null) run in
// paired rounds and their timings are kept in all under label. counters
// then sets the row's counters, given the median of the per-round ratios
// of two named cases (0 when either is missing). A case that is missing or
// cannot run, or a pass that fails, skips the row with its error.
template <class State, class FindCase, class Counters>
void runRow(State& state, RowTimings& all, const std::string& label, const std::vector<std::string>& names,
            FindCase findCase, const Options& opt, Counters counters) {
  std::vector<Member> members;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    auto* c = findCase(name);
    if (c == nullptr || !c->error.empty()) {
      state.SkipWithError((name + ": " + (c == nullptr ? "no such case" : c->error)).c_str());
      return;
    }
    members.push_back({name, [c] { return c->pass(); }, [c] { return c->error; }, c->records, c->bytes});
  }
  std::vector<Timing> t;
  for (auto _ : state) {
    (void)_;
    t = runRounds(members, opt);
  }
  std::map<std::string, Timing>& kept = all[label];
  for (size_t i = 0; i < members.size(); ++i) kept[members[i].name] = t[i];
  counters([&](const std::string& a, const std::string& b) {
    auto x = kept.find(a), y = kept.find(b);
    if (x == kept.end() || y == kept.end()) return 0.0;
    return quartiles(ratios(x->second, y->second)).median;
  });
  for (const Timing& m : t)
    if (!m.error.empty()) {
      state.SkipWithError(m.error.c_str());
      break;
    }
}

// The timing of one case of a row, or null when it has none that worked.
inline const Timing* timingOf(const RowTimings& all, const std::string& label, const std::string& name) {
  if (name.empty()) return nullptr;
  auto r = all.find(label);
  if (r == all.end()) return nullptr;
  auto t = r->second.find(name);
  return t == r->second.end() || !t->second.ok() ? nullptr : &t->second;
}

inline std::string fmt(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// "1.23 (1.20-1.27)", or "-".
inline std::string ratioCell(const Timing* a, const Timing* b) {
  if (a == nullptr || b == nullptr) return "-";
  const Quartiles q = quartiles(ratios(*a, *b));
  if (!q.ok) return "-";
  return fmt("%.2f", q.median) + " (" + fmt("%.2f", q.q1) + "-" + fmt("%.2f", q.q3) + ")";
}

// The median rate, "-" when there is none.
inline std::string rateCell(const Timing* t, bool megabytes) {
  if (t == nullptr || !t->ok()) return "-";
  const Quartiles q = quartiles(rates(*t, megabytes));
  return megabytes ? fmt("%.1f", q.median / 1e6) : fmt("%.0f", q.median);
}

// "CASE VALUE..." a line, as callgrind.sh and the allocation passes write
// them: the values of each case, in order.
inline std::map<std::string, std::vector<double>> readValues(const std::string& path) {
  std::map<std::string, std::vector<double>> v;
  if (path.empty()) return v;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    double value;
    if (!(fields >> name)) continue;
    std::vector<double>& values = v[name];
    while (fields >> value) values.push_back(value);
  }
  return v;
}

// The k-th value of a case in such a file, formatted; "-" when missing.
inline std::string valueCell(const std::map<std::string, std::vector<double>>& m, const std::string& name,
                             size_t k, const char* format) {
  auto it = m.find(name);
  if (it == m.end() || it->second.size() <= k) return "-";
  return fmt(format, it->second[k]);
}

// Instructions of b over those of a: the speed ratio a/b at equal
// instructions per cycle.
inline std::string irRatioCell(const std::map<std::string, std::vector<double>>& ir, const std::string& a,
                               const std::string& b) {
  auto x = ir.find(a), y = ir.find(b);
  if (x == ir.end() || y == ir.end() || x->second.empty() || y->second.empty() || x->second[0] <= 0)
    return "-";
  return fmt("%.2f", y->second[0] / x->second[0]);
}

// The columns of the table, for both benchmark programs; a module row
// (no floor, no adapter) leaves those cells as "-".
inline const char* tableHeader() {
  return "| case | ours rec/s | ours MB/s | asn1c rec/s | asn1c MB/s | floor MB/s | adapter MB/s | "
         "ours/asn1c (q1-q3) | ours/floor (q1-q3) | allocs/rec ours (outside ctx) | allocs/rec asn1c | "
         "allocs/rec floor | Ir/rec ours | Ir/rec asn1c | Ir/rec floor | Ir asn1c/ours | Ir floor/ours |\n"
         "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|";
}

inline std::string cpuModel() {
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

// The load averages over 1, 5 and 15 minutes, as the kernel gives them.
inline std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  if (!(in >> a >> b >> c)) return "unknown";
  return a + " " + b + " " + c;
}

// Parses "--name=VALUE" into value; true when arg is that flag.
inline bool flagValue(const char* arg, const char* name, std::string& value) {
  const std::string prefix = std::string("--") + name + "=";
  if (std::string(arg).compare(0, prefix.size(), prefix) != 0) return false;
  value = arg + prefix.size();
  return true;
}

// The timing programs' own flags: the files of instruction counts
// (--callgrind=F), of allocation counts (--allocs=F) and of rows to append
// (--rows=F), and the rounds (--rounds=N, --slice-ms=MS) into options.
struct Files {
  std::string ir, allocs, rows;
};
// Takes those flags out of argv, leaving the rest (and a null after them)
// for Google Benchmark.
inline Files takeFlags(int& argc, char** argv, Options& options) {
  Files f;
  std::string value;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (flagValue(argv[i], "callgrind", f.ir) || flagValue(argv[i], "allocs", f.allocs) ||
        flagValue(argv[i], "rows", f.rows))
      continue;
    if (flagValue(argv[i], "rounds", value)) {
      options.rounds = static_cast<unsigned>(std::max(1, std::atoi(value.c_str())));
    } else if (flagValue(argv[i], "slice-ms", value)) {
      options.sliceSeconds = std::max(1, std::atoi(value.c_str())) / 1e3;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[kept] = nullptr;
  return f;
}

}  // namespace paired

#endif  // XERRT_BENCH_PAIREDROUNDS_HPP
