// Hostile documents through each reader: many attributes on one tag, one
// large comment, deep nesting, long white space outside the document
// element. Each document is generated as it is read, so the peak resident
// size (peakMB, the process's; run one case per process to read it) is the
// reader's own. status is what the parse returned: 0, or the refusal.
// One iteration each: the cases take from milliseconds to minutes.
//
//   xerrt_hostile_bench --benchmark_filter=Comment/expat/200000000

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstring>
#include <functional>
#include <string>

#include "OSXMLExpatReader.hpp"
#include "OSXMLLibxml2Reader.hpp"
#include "asn1rtcpp.hpp"

namespace {

// head, then unit(0) ... unit(count - 1), then tail, handed out as asked.
class GeneratedStream : public OSCInputStream {
 public:
  GeneratedStream(std::string head, std::function<void(uint64_t, std::string&)> unit, uint64_t count,
                  std::string tail)
      : mUnit(std::move(unit)), mCount(count), mTail(std::move(tail)), mPiece(std::move(head)) {}
  long read(unsigned char* buffer, size_t size) override {
    size_t filled = 0;
    while (filled < size) {
      if (mPos == mPiece.size()) {
        mPos = 0;
        mPiece.clear();
        if (mNext < mCount) {
          mUnit(mNext++, mPiece);
        } else if (!mTailDone) {
          mTailDone = true;
          mPiece = mTail;
        }
        if (mPiece.empty()) break;
      }
      size_t n = mPiece.size() - mPos;
      if (n > size - filled) n = size - filled;
      std::memcpy(buffer + filled, mPiece.data() + mPos, n);
      mPos += n;
      filled += n;
    }
    bytes += filled;
    return static_cast<long>(filled);
  }
  int close() override { return 0; }
  uint64_t bytes = 0;

 private:
  std::function<void(uint64_t, std::string&)> mUnit;
  uint64_t mCount;
  std::string mTail;
  std::string mPiece;
  size_t mPos = 0;
  uint64_t mNext = 0;
  bool mTailDone = false;
};

// A block of filler bytes per unit: large units keep the generator cheap.
std::function<void(uint64_t, std::string&)> filler(char c, uint64_t total, size_t block) {
  return [c, total, block](uint64_t i, std::string& out) {
    uint64_t left = total - i * block;
    out.assign(left < block ? static_cast<size_t>(left) : block, c);
  };
}

constexpr size_t kBlock = 1 << 16;

uint64_t blocks(uint64_t n) { return (n + kBlock - 1) / kBlock; }

// The readers with limits (each case at their defaults but where it says
// otherwise); built against readers without, those cases are left out.
#if __has_include("OSXMLParserReader.hpp")
#  define XERRT_HAVE_LIMITS 1
#endif

template <class Reader>
void run(benchmark::State& state, const std::function<GeneratedStream()>& make, bool unlimited = false) {
  Reader reader(nullptr);
#ifdef XERRT_HAVE_LIMITS
  if (unlimited) reader.setLimits(OSXMLReaderLimits{0, 0, 0});
#else
  (void)unlimited;
#endif
  int stat = 0;
  uint64_t bytes = 0;
  for (auto _ : state) {
    GeneratedStream s = make();
    stat = reader.parse(s);
    bytes = s.bytes;
  }
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  state.counters["status"] = stat;
  state.counters["readMB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peakMB"] = static_cast<double>(ru.ru_maxrss) / 1024;
}

// <a a0="" a1="" ...>: n attributes on one tag.
template <class Reader>
void Attributes(benchmark::State& state) {
  const uint64_t n = static_cast<uint64_t>(state.range(0));
  run<Reader>(state, [n] {
    return GeneratedStream("<a", [](uint64_t i, std::string& out) { out = " a" + std::to_string(i) + "=\"\""; },
                           n, "/>");
  });
}

// One comment of n bytes inside the document element.
template <class Reader>
void Comment(benchmark::State& state) {
  const uint64_t n = static_cast<uint64_t>(state.range(0));
  run<Reader>(state, [n] { return GeneratedStream("<a><!--", filler('x', n, kBlock), blocks(n), "--></a>"); });
}

// The same with the token limit lifted: read whole, in time linear in n.
template <class Reader>
void CommentNoLimit(benchmark::State& state) {
  const uint64_t n = static_cast<uint64_t>(state.range(0));
  run<Reader>(state, [n] { return GeneratedStream("<a><!--", filler('x', n, kBlock), blocks(n), "--></a>"); },
              true);
}

// n nested elements, closed.
template <class Reader>
void Nesting(benchmark::State& state) {
  const uint64_t n = static_cast<uint64_t>(state.range(0));
  run<Reader>(state, [n] {
    return GeneratedStream("", [n](uint64_t i, std::string& out) { out = i < n ? "<e>" : "</e>"; }, 2 * n, "");
  });
}

// n bytes of line ends before the document element.
template <class Reader>
void LeadingSpace(benchmark::State& state) {
  const uint64_t n = static_cast<uint64_t>(state.range(0));
  run<Reader>(state, [n] { return GeneratedStream("", filler('\n', n, kBlock), blocks(n), "<a/>"); });
}

// n bytes of line ends after it.
template <class Reader>
void TrailingSpace(benchmark::State& state) {
  const uint64_t n = static_cast<uint64_t>(state.range(0));
  run<Reader>(state, [n] { return GeneratedStream("<a/>", filler('\n', n, kBlock), blocks(n), ""); });
}

#define HOSTILE(fn, ...)                                                                          \
  BENCHMARK_TEMPLATE(fn, OSXMLLibxml2Reader)                                                      \
      ->Name(#fn "/libxml2")->Arg(__VA_ARGS__)->Iterations(1)->Unit(benchmark::kMillisecond);     \
  BENCHMARK_TEMPLATE(fn, OSXMLExpatReader)                                                        \
      ->Name(#fn "/expat")->Arg(__VA_ARGS__)->Iterations(1)->Unit(benchmark::kMillisecond)

HOSTILE(Attributes, 100000);
HOSTILE(Attributes, 1000000);
HOSTILE(Comment, 16000000);
HOSTILE(Comment, 200000000);
#ifdef XERRT_HAVE_LIMITS
HOSTILE(CommentNoLimit, 16000000);
HOSTILE(CommentNoLimit, 200000000);
#endif
HOSTILE(Nesting, 10000000);
HOSTILE(LeadingSpace, 200000000);
HOSTILE(TrailingSpace, 200000000);

}  // namespace

BENCHMARK_MAIN();
