// Boolean, NULL, named-value and object identifier codecs per value, each next
// to the standard library doing the same work without the library: a memcpy of
// the same element text for the word encoders, strcmp for the boolean
// decoders, std::to_chars and std::from_chars of the same arcs for the object
// identifiers.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "asn1xer.h"

namespace {

// Values per pass in all the benchmarks here; the item rates multiply by it, so each sample must
// hold exactly this many.
constexpr int kValues = 1000;

// The fixed seed gives each encoder, decoder and floor the same sequence, while its random order
// keeps branches on the value from being trivially predictable.
std::vector<uint8_t> sampleBools() {
  std::mt19937_64 rng(7);
  std::vector<uint8_t> v(kValues);
  for (auto& b : v) b = static_cast<uint8_t>(rng() & 1);
  return v;
}

/* -------------------------------------------------------------------------- */
/* Word encoders                                                              */

using WordEnc = int (*)(ASN1CTXT*, uint8_t);

// These wrappers bring the encoders to the one WordEnc signature, so that a single loop can time
// them all.
int encXerBool(ASN1CTXT* c, uint8_t v) { return xerEncBool(c, v, "flag"); }
int encXmlBool(ASN1CTXT* c, uint8_t v) { return xmlEncBool(c, v, "flag"); }
// NULL carries no value, so the argument is ignored and the sample only sets the number of calls.
int encNull(ASN1CTXT* c, uint8_t) { return xerEncNull(c, "none"); }
// The bit picks one of two words of different length, as it does for true and false.
int encNamed(ASN1CTXT* c, uint8_t v) {
  return xerEncNamedValue(c, v ? "red" : "green", "Color", nullptr);
}
int encXmlNamed(ASN1CTXT* c, uint8_t v) {
  return xmlEncNamedValue(c, v ? "red" : "green", "Color", nullptr);
}

// The values through one encoder at indentLevel 1; also gives the text once.
int encodeAll(ASN1CTXT* c, WordEnc enc, const std::vector<uint8_t>& values) {
  c->indentLevel = 1;
  int stat = 0;
  // The statuses are OR-ed: one failure makes the result non-zero, but the remaining values are
  // still encoded. The result tells success from failure, not which error occurred.
  for (uint8_t v : values) stat |= enc(c, v);
  return stat;
}

// Encodes into the context's own growable buffer and returns an empty string on failure.
std::string encodedText(WordEnc enc, const std::vector<uint8_t>& values) {
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  std::string s;
  if (xerSetEncBufPtr(&c, nullptr, 0, 0) == 0 && encodeAll(&c, enc, values) == 0)
    s.assign(reinterpret_cast<const char*>(xerGetMsgPtr(&c)),
             static_cast<size_t>(xerGetMsgLen(&c)));
  // The text lies in memory of the context, so it is freed only after the copy into s.
  rtFreeContext(&c);
  return s;
}

void wordEncodeBench(benchmark::State& state, WordEnc enc) {
  const std::vector<uint8_t> values = sampleBools();
  // Room for about 65 bytes per value (65536 / 1000). Static, so it is neither on the stack nor
  // allocated in the timed loop.
  static unsigned char buf[1 << 16];
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  for (auto _ : state) {
    xerSetEncBufPtr(&c, buf, sizeof buf, 0);  // reset only
    // SkipWithError does not leave the loop by itself, hence the break.
    if (encodeAll(&c, enc, values) != 0) {
      state.SkipWithError("encoding failed");
      break;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kValues);
  rtFreeContext(&c);
}

// The floor: each value's element text copied into place, one memcpy a value.
void wordCopyBench(benchmark::State& state, WordEnc enc) {
  const std::vector<uint8_t> values = sampleBools();
  std::vector<std::string> pieces;
  // Each value is encoded alone, in a context of its own and outside the timed loop, so the loop
  // below does nothing but copy.
  for (uint8_t v : values) pieces.push_back(encodedText(enc, {v}));
  static char buf[1 << 16];
  for (auto _ : state) {
    char* p = buf;
    for (const auto& s : pieces) {
      std::memcpy(p, s.data(), s.size());
      p += s.size();
    }
    // Together with the clobber this makes the copied bytes count as used; otherwise the compiler
    // could drop the copies.
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

/* -------------------------------------------------------------------------- */
/* Boolean decoders                                                           */

void boolDecodeBench(benchmark::State& state, int (*dec)(ASN1CTXT*, uint8_t*)) {
  const std::vector<uint8_t> values = sampleBools();
  std::string all;
  std::vector<uint32_t> offset;
  for (uint8_t v : values) {
    // Taken before the word is appended, so it is where the word starts: true, false, true gives
    // 0, 5 and 11, as the NUL after each word counts too.
    offset.push_back(static_cast<uint32_t>(all.size()));
    all += v ? "true" : "false";
    all += '\0';
  }
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  // Set once for all passes. The loop only moves the read index, which leaves the cost of setting
  // up the buffer out of the measurement.
  xerSetDecBufPtr(&c, reinterpret_cast<const unsigned char*>(all.c_str()),
                  static_cast<uint32_t>(all.size()));
  for (auto _ : state) {
    uint8_t sum = 0;
    for (uint32_t off : offset) {
      c.msgBuffer.index = off;
      uint8_t v = 0;
      if (dec(&c, &v) != 0) state.SkipWithError("decoding failed");
      // The sum only gives the results a use; it may wrap at 256 without harm.
      sum = static_cast<uint8_t>(sum + v);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
  rtFreeContext(&c);
}

void boolStrcmpBench(benchmark::State& state) {
  const std::vector<uint8_t> values = sampleBools();
  std::vector<std::string> texts;
  for (uint8_t v : values) texts.push_back(v ? "true" : "false");
  for (auto _ : state) {
    uint8_t sum = 0;
    for (const auto& t : texts) {
      const char* s = t.c_str();
      // Hides the pointer's origin, so the compiler cannot work out the comparison in advance.
      benchmark::DoNotOptimize(s);
      // Three outcomes, as a decoder has to tell true, false and neither apart. A false costs two
      // comparisons.
      sum = static_cast<uint8_t>(sum + (std::strcmp(s, "true") == 0    ? 1
                                        : std::strcmp(s, "false") == 0 ? 0
                                                                       : 2));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

/* -------------------------------------------------------------------------- */
/* Object identifiers                                                         */

// Identifiers as messages hold them: 2 to 16 arcs, mostly small, some wide.
template <typename Rec>
std::vector<Rec> sampleOids(unsigned maxBits) {
  // Fixed seed: encoders, decoders and floors with the same record type and maxBits work on
  // identical identifiers.
  std::mt19937_64 rng(11);
  std::vector<Rec> v(kValues);
  for (auto& r : v) {
    // 2 + (0 to 14) gives 2 to 16 arcs.
    r.arcCount = static_cast<uint32_t>(2 + rng() % 15);
    for (uint32_t i = 0; i < r.arcCount; ++i) {
      // The width is drawn first, then a value of that width, so small arcs are as well
      // represented as wide ones. A draw over the full range would almost always give wide
      // numbers.
      const unsigned bits = static_cast<unsigned>(1 + rng() % maxBits);
      // Keeps the top bits of the draw: with bits at 8 the shift is 56 and the arc is 0 to 255. As
      // bits is at least 1, the shift never reaches 64, which would be undefined. The unary plus
      // turns the element into a plain value, so decltype gives a type without a reference.
      r.arcs[i] = static_cast<decltype(+r.arcs[0])>(rng() >> (64 - bits));
    }
    // An object identifier starts with 0, 1 or 2, and under 0 and 1 the second arc must be below
    // 40. Without this the sample would hold identifiers that are not valid.
    r.arcs[0] %= 3;
    if (r.arcs[0] < 2) r.arcs[1] %= 40;
  }
  return v;
}

template <typename Rec>
void oidEncodeBench(benchmark::State& state, int (*enc)(ASN1CTXT*, const Rec*, const char*),
                    unsigned maxBits, const char* name) {
  const std::vector<Rec> values = sampleOids<Rec>(maxBits);
  static unsigned char buf[1 << 20];
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  // Summed over the passes from the message length, so the byte rate covers all that the encoder
  // writes, including any tags.
  int64_t bytes = 0;
  for (auto _ : state) {
    xerSetEncBufPtr(&c, buf, sizeof buf, 1);  // reset only
    for (const Rec& r : values) {
      if (enc(&c, &r, name) != 0) state.SkipWithError("encoding failed");
    }
    // Must be read before the next pass resets the buffer.
    bytes += xerGetMsgLen(&c);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kValues);
  state.SetBytesProcessed(bytes);
  rtFreeContext(&c);
}

// The floor: the same arcs through std::to_chars with the dots between.
template <typename Rec>
void oidToCharsBench(benchmark::State& state, unsigned maxBits) {
  const std::vector<Rec> values = sampleOids<Rec>(maxBits);
  // The loop does not check for a full buffer, so the size has to be enough: 16 arcs of up to 20
  // digits and 15 dots are 335 bytes, or 335000 for 1000 values, against 1048576 here.
  static char buf[1 << 20];
  int64_t bytes = 0;
  for (auto _ : state) {
    char* p = buf;
    for (const Rec& r : values) {
      // The first arc goes out alone and each later one is preceded by its dot, so 1, 2, 840
      // becomes 1.2.840 with no dot to take back at the end.
      p = std::to_chars(p, buf + sizeof buf, r.arcs[0]).ptr;
      for (uint32_t i = 1; i < r.arcCount; ++i) {
        *p++ = '.';
        p = std::to_chars(p, buf + sizeof buf, r.arcs[i]).ptr;
      }
    }
    bytes += p - buf;
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kValues);
  state.SetBytesProcessed(bytes);
}

// The dotted texts of the sample, NUL-separated, with the offset of each.
template <typename Rec>
struct OidTexts {
  std::string all;
  std::vector<uint32_t> offset;
  // Builds the sample again from its fixed seed, so the decoder and the from_chars floor read the
  // same texts.
  explicit OidTexts(unsigned maxBits) {
    for (const Rec& r : sampleOids<Rec>(maxBits)) {
      // The start of this text, taken before appending: after 1.2 and its NUL the next one starts
      // at 4.
      offset.push_back(static_cast<uint32_t>(all.size()));
      for (uint32_t i = 0; i < r.arcCount; ++i) all += (i ? "." : "") + std::to_string(r.arcs[i]);
      all += '\0';
    }
  }
};

template <typename Rec>
void oidDecodeBench(benchmark::State& state, int (*dec)(ASN1CTXT*, Rec*), unsigned maxBits) {
  const OidTexts<Rec> texts(maxBits);
  ASN1CTXT c{};
  rtInitContext(&c, nullptr);
  // The context reads straight from texts, which is declared before it and outlives its use. As
  // with the booleans, the buffer is set once and only the index moves.
  xerSetDecBufPtr(&c, reinterpret_cast<const unsigned char*>(texts.all.c_str()),
                  static_cast<uint32_t>(texts.all.size()));
  // One record is reused for all texts, so clearing or constructing it is not part of the loop's
  // own cost.
  Rec r{};
  for (auto _ : state) {
    for (uint32_t off : texts.offset) {
      c.msgBuffer.index = off;
      if (dec(&c, &r) != 0) state.SkipWithError("decoding failed");
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(state.iterations() * kValues);
  // The size includes the NUL after each text; the from_chars floor counts the same way, so the
  // two rates compare directly.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(texts.all.size()));
  rtFreeContext(&c);
}

// The floor: std::from_chars over the same texts, one arc at a time, into the
// same record, checking only for the dots between the arcs.
template <typename Rec>
void oidFromCharsBench(benchmark::State& state, unsigned maxBits) {
  const OidTexts<Rec> texts(maxBits);
  Rec r{};
  for (auto _ : state) {
    for (uint32_t off : texts.offset) {
      const char* p = texts.all.c_str() + off;
      // from_chars needs an end pointer, so finding the length is part of the floor's timed work.
      const char* const end = p + std::strlen(p);
      uint32_t n = 0;
      for (;;) {
        // The element type of arcs selects the 32-bit or 64-bit conversion. n is not checked
        // against the array; the sample never has more than 16 arcs.
        auto res = std::from_chars(p, end, r.arcs[n]);
        ++n;
        // The end is tested before *res.ptr is looked at. For 1.2 the first round stops at the dot
        // and goes on after it, the second reaches the end with n at 2, the arc count.
        if (res.ec != std::errc() || res.ptr == end || *res.ptr != '.') break;
        p = res.ptr + 1;
      }
      r.arcCount = n;
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(state.iterations() * kValues);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(texts.all.size()));
}

// Object identifier benchmarks by arc width; the names say which is which.
void encObjId(benchmark::State& s, const char* name) {
  // The width given here must not exceed that of the record's arcs, or the cast in sampleOids
  // would cut values off.
  oidEncodeBench<ASN1OBJID>(s, xerEncObjId, 32, name);
}
void encObjId64(benchmark::State& s, const char* name) {
  oidEncodeBench<ASN1OID64>(s, xerEncObjId64, 64, name);
}
// Relative identifiers use the same record and the same sample, so their figures compare directly
// with those of encObjId.
void encRelOid(benchmark::State& s, const char* name) {
  oidEncodeBench<ASN1OBJID>(s, xerEncRelativeOID, 32, name);
}
void toChars32(benchmark::State& s) { oidToCharsBench<ASN1OBJID>(s, 32); }
void toChars64(benchmark::State& s) { oidToCharsBench<ASN1OID64>(s, 64); }
void decObjId(benchmark::State& s) { oidDecodeBench<ASN1OBJID>(s, xerDecObjId, 32); }
void decObjId64(benchmark::State& s) { oidDecodeBench<ASN1OID64>(s, xerDecObjId64, 64); }
void decRelOid(benchmark::State& s) { oidDecodeBench<ASN1OBJID>(s, xerDecRelativeOID, 32); }
void fromChars32(benchmark::State& s) { oidFromCharsBench<ASN1OBJID>(s, 32); }
void fromChars64(benchmark::State& s) { oidFromCharsBench<ASN1OID64>(s, 64); }

}  // namespace

// The second argument is only the label in the benchmark's name; the third is the encoder that is
// passed on.
BENCHMARK_CAPTURE(wordEncodeBench, xerEncBool, encXerBool);
BENCHMARK_CAPTURE(wordEncodeBench, xmlEncBool, encXmlBool);
BENCHMARK_CAPTURE(wordEncodeBench, xerEncNull, encNull);
BENCHMARK_CAPTURE(wordEncodeBench, xerEncNamedValue, encNamed);
BENCHMARK_CAPTURE(wordEncodeBench, xmlEncNamedValue, encXmlNamed);
// Each copy run takes the same wrapper as its encoder run above, so both produce text for the same
// values. A new encoder needs a line in both groups.
BENCHMARK_CAPTURE(wordCopyBench, memcpy_xerEncBool, encXerBool);
BENCHMARK_CAPTURE(wordCopyBench, memcpy_xmlEncBool, encXmlBool);
BENCHMARK_CAPTURE(wordCopyBench, memcpy_xerEncNull, encNull);
BENCHMARK_CAPTURE(wordCopyBench, memcpy_xerEncNamedValue, encNamed);
BENCHMARK_CAPTURE(wordCopyBench, memcpy_xmlEncNamedValue, encXmlNamed);

BENCHMARK_CAPTURE(boolDecodeBench, xerDecBool, xerDecBool);
BENCHMARK_CAPTURE(boolDecodeBench, xmlDecBool, xmlDecBool);
BENCHMARK(boolStrcmpBench);

// Label and element name vary together here; the arcs are the same in both runs, so the difference
// between them comes from the name argument.
BENCHMARK_CAPTURE(encObjId, xerEncObjId_text, "");
BENCHMARK_CAPTURE(encObjId, xerEncObjId_element, "oid");
BENCHMARK_CAPTURE(encObjId64, xerEncObjId64_text, "");
BENCHMARK_CAPTURE(encRelOid, xerEncRelativeOID_text, "");
BENCHMARK(toChars32);
BENCHMARK(toChars64);
BENCHMARK(decObjId);
BENCHMARK(decObjId64);
BENCHMARK(decRelOid);
BENCHMARK(fromChars32);
BENCHMARK(fromChars64);
