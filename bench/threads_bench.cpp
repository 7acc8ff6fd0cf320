// PersonnelRecords encoded and decoded on 1, 2, 4, 8 and 16 threads at
// once, each thread with cases of its own (its own context, buffer, handler
// and reader; only the records and documents, read-only, are shared). The
// threads are started once; for each thread count, in a turning order round
// after round, the first N of them run their case for one slice, and the
// records per second of all of them are summed. The speed-up of N threads
// is taken within each round, over the one thread of the same round, and
// the table gives its median with the first and third quartile: a library
// with nothing shared scales to N as long as there are N free cores.
//
//   xerrt_threads_bench [--rounds=N] [--slice-ms=MS] [--threads=1,2,4,...]
//                       [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <time.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pairedRounds.hpp"
#include "recordsData.hpp"

namespace {

const std::vector<std::string> kOps = {"personnel/encode/basic/ours", "personnel/decode/basic/libxml2",
                                       "personnel/decode/basic/expat", "personnel/decode/basic/builtin"};

// What one thread did in one run, on a cache line of its own.
struct alignas(64) Slot {
  uint64_t records = 0;
  double seconds = 0;     // wall-clock time
  double cpuSeconds = 0;  // the thread's own CPU time
  std::string error;
};

// The calling thread's CPU time in seconds.
double threadCpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// What a run of n threads did: records per second of wall-clock time,
// summed over the threads, and records per second of CPU time, over all.
struct Rates {
  double wall = -1, cpu = -1;
};

// Threads that each own one case of every operation, made in the thread.
class Pool {
 public:
  explicit Pool(unsigned n) : mSlots(n) {
    for (unsigned i = 0; i < n; ++i) mThreads.emplace_back([this, i] { work(i); });
    std::unique_lock<std::mutex> lock(mMutex);
    mDoneCv.wait(lock, [&] { return mReady == mThreads.size(); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mQuit = true;
    }
    mCv.notify_all();
    for (std::thread& t : mThreads) t.join();
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  const std::string& setupError() const { return mSetupError; }

  // Runs operation op on the first n threads for about seconds; negative
  // rates when one failed (error tells why).
  Rates run(unsigned n, size_t op, double seconds, std::string& error) {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mActive = n;
      mOp = op;
      mDeadline = paired::now() + seconds;
      mDone = 0;
      ++mGeneration;
    }
    mCv.notify_all();
    std::unique_lock<std::mutex> lock(mMutex);
    mDoneCv.wait(lock, [&] { return mDone == mActive; });
    Rates rates;
    double wall = 0, records = 0, cpu = 0;
    for (unsigned i = 0; i < n; ++i) {
      if (!mSlots[i].error.empty()) {
        error = mSlots[i].error;
        return rates;
      }
      if (mSlots[i].seconds > 0) wall += static_cast<double>(mSlots[i].records) / mSlots[i].seconds;
      records += static_cast<double>(mSlots[i].records);
      cpu += mSlots[i].cpuSeconds;
    }
    rates.wall = wall;
    rates.cpu = cpu > 0 ? records / cpu : 0;
    return rates;
  }

 private:
  void work(unsigned index) {
    std::vector<std::unique_ptr<recbench::Case>> cases;
    std::string setupError;
    for (const std::string& name : kOps) {
      cases.push_back(recbench::makeCase(name));
      if (!cases.back() || !cases.back()->error.empty())
        setupError = name + ": " + (cases.back() ? cases.back()->error : "no such case");
    }
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mMutex);
    if (!setupError.empty()) mSetupError = setupError;
    ++mReady;
    mDoneCv.notify_all();
    for (;;) {
      mCv.wait(lock, [&] { return mQuit || mGeneration != seen; });
      if (mQuit) return;
      seen = mGeneration;
      if (index >= mActive) continue;
      const size_t op = mOp;
      const double deadline = mDeadline;
      lock.unlock();
      Slot s;
      recbench::Case* c = cases[op].get();
      const double t0 = paired::now(), cpu0 = threadCpu();
      double t = t0;
      if (c != nullptr && c->error.empty()) {
        do {
          if (!c->pass()) {
            s.error = kOps[op] + ": " + c->error;
            break;
          }
          s.records += c->records;
          t = paired::now();
        } while (t < deadline);
      } else {
        s.error = kOps[op] + ": cannot run";
      }
      s.seconds = t - t0;
      s.cpuSeconds = threadCpu() - cpu0;
      lock.lock();
      mSlots[index] = std::move(s);
      ++mDone;
      mDoneCv.notify_all();
    }
  }

  std::mutex mMutex;
  std::condition_variable mCv, mDoneCv;
  std::vector<Slot> mSlots;
  std::vector<std::thread> mThreads;
  size_t mReady = 0;
  uint64_t mGeneration = 0;
  unsigned mActive = 0, mDone = 0;
  size_t mOp = 0;
  double mDeadline = 0;
  bool mQuit = false;
  std::string mSetupError;
};

unsigned gRounds = 7;
double gSlice = 0.2;
std::vector<unsigned> gCounts = {1, 2, 4, 8, 16};

Pool& pool() {
  static Pool p(*std::max_element(gCounts.begin(), gCounts.end()));
  return p;
}

// Per operation: the rates and speed-ups of each thread count, by round.
struct Result {
  std::map<unsigned, std::vector<double>> rate, speedup, cpuRatio;
  std::string error;
};
std::map<std::string, Result>& results() {
  static std::map<std::string, Result> all;
  return all;
}

void runOp(benchmark::State& state, size_t op) {
  Pool& p = pool();
  Result& res = results()[kOps[op]];
  if (!p.setupError().empty()) {
    res.error = p.setupError();
    state.SkipWithError(res.error.c_str());
    return;
  }
  for (auto _ : state) {
    std::string error;
    p.run(1, op, gSlice / 4, error);  // warm-up
    for (unsigned r = 0; r < gRounds && error.empty(); ++r) {
      std::map<unsigned, Rates> round;
      for (size_t k = 0; k < gCounts.size() && error.empty(); ++k) {
        const unsigned n = gCounts[(k + r) % gCounts.size()];
        round[n] = p.run(n, op, gSlice, error);
      }
      if (!error.empty()) break;
      const Rates one = round[1];
      for (const auto& x : round) {
        res.rate[x.first].push_back(x.second.wall);
        if (one.wall > 0) res.speedup[x.first].push_back(x.second.wall / one.wall);
        if (one.cpu > 0) res.cpuRatio[x.first].push_back(x.second.cpu / one.cpu);
      }
    }
    if (!error.empty()) {
      res.error = error;
      state.SkipWithError(error.c_str());
    }
  }
  for (const auto& s : res.speedup)
    state.counters["x" + std::to_string(s.first)] = paired::quartiles(s.second).median;
}

// The cores lscpu would count: distinct (physical id, core id) pairs of
// /proc/cpuinfo, or the logical CPUs when it names none.
unsigned physicalCores() {
  std::ifstream in("/proc/cpuinfo");
  std::string line, phys;
  std::vector<std::string> seen;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
    const std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
    if (key == "physical id") phys = value;
    if (key == "core id") {
      const std::string id = phys + "/" + value;
      if (std::find(seen.begin(), seen.end(), id) == seen.end()) seen.push_back(id);
    }
  }
  return seen.empty() ? std::thread::hardware_concurrency() : static_cast<unsigned>(seen.size());
}

void printTable() {
  const unsigned cores = physicalCores();
  std::printf("\nXER on every core: %u PersonnelRecords in one document (%zu bytes BASIC-XER), a case "
              "of its own on each thread\n",
              recbench::kPersonnelRecords, recbench::personnelDocument(false).text.size());
  std::printf("CPU: %s, %u logical CPUs, %u cores; load average %s; %s\n", paired::cpuModel().c_str(),
              std::thread::hardware_concurrency(), cores, paired::loadAverage().c_str(),
              recbench::versions().c_str());
  std::printf("%u rounds; in each, every thread count runs %.0f ms, in turn\n\n", gRounds, gSlice * 1e3);
  std::printf("| case | threads | rec/s | speed-up (q1-q3) | speed-up / threads | goal 0.85 N | "
              "rec per CPU-second / 1 thread's (q1-q3) |\n"
              "|---|---:|---:|---:|---:|---|---:|\n");
  for (const std::string& op : kOps) {
    auto it = results().find(op);
    if (it == results().end()) continue;
    const Result& res = it->second;
    for (unsigned n : gCounts) {
      auto rate = res.rate.find(n);
      auto sp = res.speedup.find(n);
      if (rate == res.rate.end() || sp == res.speedup.end()) continue;
      const paired::Quartiles q = paired::quartiles(sp->second);
      const paired::Quartiles c = paired::quartiles(res.cpuRatio.count(n) ? res.cpuRatio.at(n) : std::vector<double>{});
      const char* goal = n > cores ? "beyond the cores" : q.median >= 0.85 * n ? "met" : "not met";
      std::printf("| %s | %u | %.0f | %.2f (%.2f-%.2f) | %.2f | %s | %.2f (%.2f-%.2f) |\n", op.c_str(), n,
                  paired::quartiles(rate->second).median, q.median, q.q1, q.q3, q.median / n, goal, c.median,
                  c.q1, c.q3);
    }
    if (!res.error.empty()) std::printf("FAILED %s: %s\n", op.c_str(), res.error.c_str());
  }
  std::printf("\nrec/s: records per second of all threads together, the median of the rounds. "
              "speed-up: within each round, over one thread; the median of the rounds, first and "
              "third quartile in brackets. A machine shared with other work has fewer free cores "
              "than it has cores: see the load average. rec per CPU-second: records over the CPU "
              "time the threads themselves used, against one thread's in the same round; what other "
              "processes take of the cores does not lower it, while a lock, a shared counter or a "
              "contended allocator would (in the CPU time it burns or the cache lines it moves).\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args = {argv[0]};
  std::string value;
  for (int i = 1; i < argc; ++i) {
    if (paired::flagValue(argv[i], "rounds", value)) {
      gRounds = static_cast<unsigned>(std::max(1, std::atoi(value.c_str())));
    } else if (paired::flagValue(argv[i], "slice-ms", value)) {
      gSlice = std::max(1, std::atoi(value.c_str())) / 1e3;
    } else if (paired::flagValue(argv[i], "threads", value)) {
      gCounts.clear();
      std::istringstream list(value);
      std::string n;
      while (std::getline(list, n, ','))
        if (std::atoi(n.c_str()) > 0) gCounts.push_back(static_cast<unsigned>(std::atoi(n.c_str())));
      if (std::find(gCounts.begin(), gCounts.end(), 1u) == gCounts.end()) gCounts.insert(gCounts.begin(), 1);
    } else {
      args.push_back(argv[i]);
    }
  }
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();

  for (size_t op = 0; op < kOps.size(); ++op)
    benchmark::RegisterBenchmark(("threads/" + kOps[op]).c_str(), [op](benchmark::State& s) { runOp(s, op); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printTable();
  return 0;
}
