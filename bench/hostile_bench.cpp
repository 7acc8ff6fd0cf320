// Hostile documents through each reader: many attributes on one tag, one
// large token of each kind, deep nesting, long white space outside the
// document element, long text. Each document is generated as it is read,
// so the peak resident size (peakMB, the process's; run one case per
// process to read it) is the reader's own. status is what the parse
// returned: 0, or the refusal; nsPerMB the time per MB read, which stays
// the same from one size to the next where the cost is linear. One
// iteration each: the cases take from milliseconds to minutes.
//
//   xerrt_hostile_bench --benchmark_filter=Comment/expat/200000000

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "OSXMLBuiltinReader.hpp"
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

// The readers at their default limits, or with all of them lifted.
template <class Reader>
void run(benchmark::State& state, const std::function<GeneratedStream()>& make, bool unlimited = false) {
  Reader reader(nullptr);
  if (unlimited) reader.setLimits(OSXMLReaderLimits{0, 0, 0});
  int stat = 0;
  uint64_t bytes = 0;
  double seconds = 0;
  for (auto _ : state) {
    GeneratedStream s = make();
    const auto start = std::chrono::steady_clock::now();
    stat = reader.parse(s);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bytes = s.bytes;
  }
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  state.counters["status"] = stat;
  state.counters["readMB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peakMB"] = static_cast<double>(ru.ru_maxrss) / 1024;
  state.counters["nsPerMB"] = bytes != 0 ? seconds * 1e9 / (static_cast<double>(bytes) / 1e6) : 0;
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

// The same with the attribute limit lifted.
template <class Reader>
void AttributesNoLimit(benchmark::State& state) {
  const uint64_t n = static_cast<uint64_t>(state.range(0));
  run<Reader>(state,
              [n] {
                return GeneratedStream(
                    "<a", [](uint64_t i, std::string& out) { out = " a" + std::to_string(i) + "=\"\""; }, n, "/>");
              },
              true);
}

// One token of n bytes of each other kind, the limit lifted: an element
// name, an attribute value, a processing instruction, a CDATA section.
template <class Reader>
void NameNoLimit(benchmark::State& state) {
  const uint64_t n = static_cast<uint64_t>(state.range(0));
  run<Reader>(state, [n] { return GeneratedStream("<", filler('n', n, kBlock), blocks(n), "/>"); }, true);
}

template <class Reader>
void AttrValueNoLimit(benchmark::State& state) {
  const uint64_t n = static_cast<uint64_t>(state.range(0));
  run<Reader>(state, [n] { return GeneratedStream("<a v='", filler('v', n, kBlock), blocks(n), "'/>"); }, true);
}

template <class Reader>
void PINoLimit(benchmark::State& state) {
  const uint64_t n = static_cast<uint64_t>(state.range(0));
  run<Reader>(state, [n] { return GeneratedStream("<a><?p ", filler('p', n, kBlock), blocks(n), "?></a>"); },
              true);
}

template <class Reader>
void CDataNoLimit(benchmark::State& state) {
  const uint64_t n = static_cast<uint64_t>(state.range(0));
  run<Reader>(state,
              [n] { return GeneratedStream("<a><![CDATA[", filler('c', n, kBlock), blocks(n), "]]></a>"); }, true);
}

// n nested elements with the depth limit lifted: memory follows the depth.
template <class Reader>
void NestingNoLimit(benchmark::State& state) {
  const uint64_t n = static_cast<uint64_t>(state.range(0));
  run<Reader>(state,
              [n] {
                return GeneratedStream("", [n](uint64_t i, std::string& out) { out = i < n ? "<e>" : "</e>"; },
                                       2 * n, "");
              },
              true);
}

// One element's text of n bytes, which is no token: read in pieces.
template <class Reader>
void Text(benchmark::State& state) {
  const uint64_t n = static_cast<uint64_t>(state.range(0));
  run<Reader>(state, [n] { return GeneratedStream("<a>", filler('t', n, kBlock), blocks(n), "</a>"); });
}

// The same with a reference and a line end to normalise every 16 bytes,
// so that all of it is unescaped.
template <class Reader>
void TextToUnescape(benchmark::State& state) {
  const uint64_t n = static_cast<uint64_t>(state.range(0)) / 16;
  run<Reader>(state, [n] {
    return GeneratedStream("<a>", [](uint64_t, std::string& out) { out = "text&amp;mores\r\n"; }, n, "</a>");
  });
}

// n empty elements in a row: an event each.
template <class Reader>
void Siblings(benchmark::State& state) {
  const uint64_t n = static_cast<uint64_t>(state.range(0)) / 4;
  run<Reader>(state, [n] { return GeneratedStream("<r>", [](uint64_t, std::string& out) { out = "<e/>"; }, n, "</r>"); });
}

#define HOSTILE_ROW(fn, reader, name, ...) \
  BENCHMARK_TEMPLATE(fn, reader)->Name(#fn "/" name)->Arg(__VA_ARGS__)->Iterations(1)->Unit(benchmark::kMillisecond)

#define HOSTILE(fn, ...)                                       \
  HOSTILE_ROW(fn, OSXMLLibxml2Reader, "libxml2", __VA_ARGS__); \
  HOSTILE_ROW(fn, OSXMLExpatReader, "expat", __VA_ARGS__);     \
  HOSTILE_ROW(fn, OSXMLBuiltinReader, "builtin", __VA_ARGS__)

HOSTILE(Attributes, 100000);
HOSTILE(Attributes, 1000000);
HOSTILE(Comment, 16000000);
HOSTILE(Comment, 200000000);
HOSTILE(CommentNoLimit, 16000000);
HOSTILE(CommentNoLimit, 200000000);
HOSTILE(Nesting, 10000000);
HOSTILE(LeadingSpace, 20000000);
HOSTILE(LeadingSpace, 200000000);
HOSTILE(TrailingSpace, 20000000);
HOSTILE(TrailingSpace, 200000000);

// Cost and memory of the builtin reader at two sizes of every input that
// has no limit, beside expat (libxml2's duplicate-attribute check is
// quadratic, and its names and values are held whole): linear, and flat
// where no token grows.
#define HOSTILE2(fn, ...)                                  \
  HOSTILE_ROW(fn, OSXMLExpatReader, "expat", __VA_ARGS__); \
  HOSTILE_ROW(fn, OSXMLBuiltinReader, "builtin", __VA_ARGS__)

HOSTILE2(AttributesNoLimit, 100000);
HOSTILE2(AttributesNoLimit, 1000000);
HOSTILE2(NameNoLimit, 16000000);
HOSTILE2(NameNoLimit, 200000000);
HOSTILE2(AttrValueNoLimit, 16000000);
HOSTILE2(AttrValueNoLimit, 200000000);
HOSTILE2(PINoLimit, 16000000);
HOSTILE2(PINoLimit, 200000000);
HOSTILE2(CDataNoLimit, 16000000);
HOSTILE2(CDataNoLimit, 200000000);
HOSTILE2(NestingNoLimit, 1000000);
HOSTILE2(NestingNoLimit, 10000000);
HOSTILE(Text, 20000000);
HOSTILE(Text, 200000000);
HOSTILE(TextToUnescape, 20000000);
HOSTILE(TextToUnescape, 200000000);
HOSTILE(Siblings, 20000000);
HOSTILE(Siblings, 200000000);

}  // namespace

BENCHMARK_MAIN();
