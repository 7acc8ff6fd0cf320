// Decoding a large document through each reader into records, next to the
// same reader delivering to empty handlers: the ratio of the two is our
// cost beyond the parser.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "OSXMLBuiltinReader.hpp"
#include "OSXMLExpatReader.hpp"
#include "OSXMLLibxml2Reader.hpp"
#include "recordCodec.h"

namespace {

// Takes every event and drops it, so a run with it costs only the parser and the reader class
// around it. Decode does the same parse with RecordHandler in its place.
class EmptyHandler : public OSXMLContentHandler {
 public:
  void characters(const char*, uint32_t) override {}
  void endElement(const char*, const char*, const char*) override {}
  void startElement(const char*, const char*, const char*, const char* const*) override {}
};

// About 10 MB of records with varied values, generated once (fixed seed).
const std::string& document() {
  // Built on the first call and kept, so all the benchmarks read the same bytes. They call
  // document() before their loops, which keeps the generation out of the measured time.
  static const std::string doc = [] {
    std::mt19937_64 rng(42);
    ASN1XEREncodeBuffer enc(1);
    ASN1CTXT* c = enc.getCtxtPtr();
    xerEncStartElement(c, "Recs", nullptr);
    for (int k = 0; k < 20000; ++k) {
      Record r;
      // Keeps the low 32 bits of the draw, so negative numbers are as common as positive ones.
      r.i = static_cast<int32_t>(rng());
      r.u = static_cast<uint32_t>(rng() % 100000);
      r.big = static_cast<int64_t>(rng());
      r.flag = rng() & 1;
      // Dividing by a power of two is exact in a double: 1536 gives 1.5. The largest value is
      // 999999 / 1024, about 976.56.
      r.r = static_cast<double>(rng() % 1000000) / 1024;
      r.special = r.r * 3;
      // Between 8 and 31 octets, all of one value, so the records differ in length.
      r.octets.assign(8 + rng() % 24, static_cast<unsigned char>(rng()));
      r.bitCount = 12;
      r.bits = {0xA5, 0x50};
      r.oid = {1, 2, 840, static_cast<uint32_t>(rng() % 100000)};
      r.ascii = "John P. Smith & Sons <" + std::to_string(k) + ">";
      r.utf8 = "Director \xC3\xA9quipe " + std::to_string(rng() % 1000);
      for (int n = 0; n < 3; ++n) r.items.push_back({n, "Ralph T. Smith"});
      writeRecord(c, r);
    }
    xerEncEndElement(c, "Recs");
    xerEncEndDocument(c);
    // Copies the text out, since the encode buffer ends with this lambda.
    return std::string(reinterpret_cast<const char*>(enc.getMsgPtr()), enc.getMsgLen());
  }();
  return doc;
}

// Calls the reader's parse directly, with no decode buffer in between. One reader serves all
// iterations, so its construction is not timed.
template <class Reader>
void Empty(benchmark::State& state) {
  const std::string& doc = document();
  EmptyHandler handler;
  Reader reader(&handler);
  for (auto _ : state) {
    int stat = reader.parse(reinterpret_cast<const unsigned char*>(doc.data()), uint32_t(doc.size()));
    if (stat != 0) state.SkipWithError("parse failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}

// The handler is made once per run and its count grows over all the iterations, which the check
// after the loop relies on.
template <class Reader>
void Decode(benchmark::State& state) {
  const std::string& doc = document();
  ASN1XERDecodeBuffer buf(reinterpret_cast<const unsigned char*>(doc.data()), uint32_t(doc.size()));
  RecordHandler handler(buf);
  handler.keep = false;
  Reader reader(&handler);
  for (auto _ : state) {
    if (buf.decodeXML(&reader) != 0) state.SkipWithError("decode failed");
  }
  // Finds records that went missing although each parse reported success: 3 iterations must give
  // 60000. The 20000 has to match the loop count in document().
  if (handler.count != uint64_t(state.iterations()) * 20000) state.SkipWithError("records lost");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
  // kIsRate divides the total by the elapsed time, so the counter shows records per second.
  state.counters["records/s"] = benchmark::Counter(double(handler.count), benchmark::Counter::kIsRate);
}

// Each reader's empty run stands right before its decoding run, so the two figures to compare are
// printed next to each other.
BENCHMARK_TEMPLATE(Empty, OSXMLLibxml2Reader)->Name("ReaderEmpty/libxml2")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Decode, OSXMLLibxml2Reader)->Name("ReaderDecode/libxml2")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Empty, OSXMLExpatReader)->Name("ReaderEmpty/expat")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Decode, OSXMLExpatReader)->Name("ReaderDecode/expat")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Empty, OSXMLBuiltinReader)->Name("ReaderEmpty/builtin")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Decode, OSXMLBuiltinReader)->Name("ReaderDecode/builtin")->Unit(benchmark::kMillisecond);

}  // namespace
