// Allocation failure: for each decoder that takes memory, the n-th
// allocation of its context fails, for every n that the decoding makes. Each
// run gives ERR_NO_MEMORY, leaks nothing, and leaves the context able to
// decode the same text in full. Decoders that take no memory are shown to
// take none. Whole documents add what the examples' own loops leave out:
// CANONICAL-XER, the single-record handler, and the same buffer, handler and
// reader decoding again after the failure.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AllTypesModule.h"
#include "AllTypesModuleDec.hpp"
#include "PersonnelRecordModule.h"
#include "PersonnelRecordModuleDec.hpp"
#include "asn1xer.hpp"
#include "readers/readerTestUtil.h"
#include "reliabilityUtil.h"
#include "samples.h"
#include "testutil.h"

namespace {

using rel::Decoder;

std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

std::string manyDigits(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('1' + (i * 5) % 9);
  return s;
}

struct Allocating {
  const Decoder* dec;
  std::string text;
  bool sweep;  // small requests: run with the heap's first block filled to every depth
};

const std::vector<Allocating>& allocatingCases() {
  static const std::vector<Allocating> cases = {
      // Small values, whose requests the heap serves from its blocks.
      {&rel::kBigInt10, " -0042 ", true},
      {&rel::kBigInt16, "-123456789012345678901234567890", true},
      {&rel::kBigInt2, "255", true},
      {&rel::kAsc, "a\xC3\xA9\xE2\x82\xAC", true},
      {&rel::kUTF8, "a\xC3\xA9\xE2\x82\xAC", true},
      {&rel::kBMP, "a\xC3\xA9\xE2\x82\xAC", true},
      {&rel::kUniv, "a\xF0\x9F\x98\x80", true},
      {&rel::kXerDynHex, " 0a Bc F", true},
      {&rel::kXmlDynHex, "0aBcF", true},
      {&rel::kHexMemBuf, "0a Bc F", true},
      {&rel::kDynBase64, "QUJDQQ==", true},
      {&rel::kXerDynBits, "1 0 1 1 0 0 1 1 1", true},
      {&rel::kXmlDynBits, "101100111", true},
      {&rel::kBitsMemBuf, "101100111", true},
      {&rel::kNamedBits, "b a", true},
      {&rel::kNamedBits, "101", true},
      {&rel::kGenTime, "2024-02-29T12:34:56.789+05:30", true},
      {&rel::kUTCTime, " 1999-12-31T23:59:59Z", true},
      {&rel::kOpenType, "<a k=\"v\">x</a>", true},
      // Large values, each request a chunk of its own.
      {&rel::kBigInt10, "  -" + manyDigits(600) + "\n", false},
      {&rel::kBigInt10, manyDigits(100000), false},
      {&rel::kBigInt16, manyDigits(400), false},          // copied in the scratch area
      {&rel::kBigInt16, "-" + manyDigits(5000), false},   // copied to the heap, storage grows
      {&rel::kBigInt2, manyDigits(1500), false},
      {&rel::kAsc, repeat("a\xC3\xA9\xE2\x82\xAC ", 3000), false},
      {&rel::kUTF8, repeat("a\xC3\xA9\xE2\x82\xAC ", 3000), false},
      {&rel::kBMP, repeat("a\xC3\xA9\xE2\x82\xAC ", 3000), false},
      {&rel::kUniv, repeat("a\xF0\x9F\x98\x80\xE2\x82\xAC ", 3000), false},
      {&rel::kXerDynHex, repeat("0a Bc ", 2000) + "F", false},
      {&rel::kXmlDynHex, repeat("0aBc", 2000) + "F", false},
      {&rel::kHexMemBuf, repeat("0a Bc ", 2000) + "F", false},
      {&rel::kHexMemBufStrict, repeat("0aBc", 2000) + "F", false},
      {&rel::kDynBase64, repeat("QUJD", 2000) + "QQ==", false},
      {&rel::kXerDynBits, repeat("1 0 1 1 0 0 1 ", 800), false},
      {&rel::kXmlDynBits, repeat("1011001", 800), false},
      {&rel::kBitsMemBuf, repeat("1 0 1 1 0 0 1 ", 800), false},
      {&rel::kBitsMemBufStrict, repeat("1011001", 800), false},
      {&rel::kNamedBits, repeat("a b ", 3000) + "b", false},
      {&rel::kNamedBits, std::string(500, '1'), false},
      {&rel::kOpenType, "<a k=\"v\">" + std::string(10000, 'x') + "</a>", false},
  };
  return cases;
}

// A context over the text, its heap's first block taken up to fill bytes
// (none when fill is negative).
int prepare(ASN1CTXT* c, FailingHeap& heap, const rel::ExactText& text, long fill) {
  int stat = rtInitContext(c, &heap.ops);
  if (stat == 0 && fill >= 0 && rtMemHeapAlloc(&c->memHeap, static_cast<size_t>(fill)) == nullptr)
    stat = ERR_NO_MEMORY;
  if (stat == 0) stat = text.install(c);
  return stat;
}

TEST(AllocFail, EveryAllocationOfEachDecoder) {
  for (const Allocating& k : allocatingCases()) {
    SCOPED_TRACE(std::string(k.dec->name) + ", " + std::to_string(k.text.size()) + " bytes");
    const rel::ExactText text(k.text);
    std::vector<long> fills = {-1};
    if (k.sweep) {
      for (long f = 0; f < 4096; f += 16) fills.push_back(f);
    }
    long runs = 0;  // runs in which an allocation failed
    for (long fill : fills) {
      SCOPED_TRACE("first block filled by " + std::to_string(fill));
      // The allocations a full decode makes, and its value.
      std::string want;
      long n = 0;
      {
        FailingHeap heap;
        ASN1CTXT c{};
        ASSERT_EQ(0, prepare(&c, heap, text, fill));
        const long before = heap.calls;
        ASSERT_EQ(0, k.dec->run(&c, text, &want));
        n = heap.calls - before;
        rtFreeContext(&c);
        EXPECT_EQ(0, heap.live);
      }
      for (long failAt = 1; failAt <= n; ++failAt) {
        SCOPED_TRACE("allocation " + std::to_string(failAt) + " of " + std::to_string(n));
        ++runs;
        FailingHeap heap;
        ASN1CTXT c{};
        ASSERT_EQ(0, prepare(&c, heap, text, fill));
        heap.failAt = heap.calls + failAt;
        std::string got;
        EXPECT_EQ(ERR_NO_MEMORY, k.dec->run(&c, text, &got));
        // Some sites return the status unrecorded; none records another.
        if (c.errorInfo.status != 0) {
          EXPECT_EQ(ERR_NO_MEMORY, c.errorInfo.status);
        }
        // The context decodes the text in full afterwards.
        heap.failAt = 0;
        rtErrReset(&c);
        ASSERT_EQ(0, text.install(&c));
        EXPECT_EQ(0, k.dec->run(&c, text, &got));
        EXPECT_EQ(want, got);
        rtFreeContext(&c);
        EXPECT_EQ(0, heap.live);
      }
    }
    EXPECT_GT(runs, 0) << "the row is meant to allocate";
  }
}

// The decoders of integers, booleans, reals, identifiers and the ones that
// fill a caller's buffer take nothing from the heap: with every allocation
// failing they still decode.
TEST(AllocFail, DecodersThatTakeNoMemory) {
  const struct { const Decoder* dec; const char* text; } cases[] = {
      {&rel::kInt8, "-128"},
      {&rel::kInt16, " 32767 "},
      {&rel::kInt32, "-2147483648"},
      {&rel::kInt64, "9223372036854775807"},
      {&rel::kUInt8, "255"},
      {&rel::kUInt16, "65535"},
      {&rel::kUInt32, "4294967295"},
      {&rel::kUInt64, "18446744073709551615"},
      {&rel::kXerBool, " true "},
      {&rel::kXmlBool, "0"},
      {&rel::kXerReal, "-1.7976931348623157E308"},
      {&rel::kXerReal, "NOT-A-NUMBER"},
      {&rel::kXmlReal, "4.9e-324"},
      {&rel::kXerHex, "0a Bc F"},
      {&rel::kXmlHex, "0aBcF"},
      {&rel::kBase64, "QUJDQQ=="},
      {&rel::kXerBits, "1 0 1 1 0 0 1 1 1"},
      {&rel::kObjId, "2.999.4294967295"},
      {&rel::kObjId64, "1.2.18446744073709551615"},
      {&rel::kRelOid, "8571.3.2"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.dec->name) + " on " + k.text);
    const rel::Outcome plain = rel::decodeOnce(*k.dec, k.text);
    ASSERT_EQ(0, plain.stat);
    FailingHeap heap;
    ASN1CTXT c{};
    ASSERT_EQ(0, rtInitContext(&c, &heap.ops));
    const rel::ExactText text(k.text);
    ASSERT_EQ(0, text.install(&c));
    const long before = heap.calls;
    heap.failAt = before + 1;
    std::string got;
    EXPECT_EQ(0, k.dec->run(&c, text, &got));
    EXPECT_EQ(plain.value, got);
    EXPECT_EQ(before, heap.calls);
    rtFreeContext(&c);
    EXPECT_EQ(0, heap.live);
  }
}

// ---------------------------------------------------------------------------
// Whole documents

std::string encoded(int (*enc)(ASN1CTXT*, const void*), const void* value, bool canonical) {
  ASN1CTXT c{};
  if (rtInitContext(&c, nullptr) != 0) return std::string();
  std::string doc;
  if (xerSetEncBufPtr(&c, nullptr, 0, canonical ? 1 : 0) == 0 && enc(&c, value) == 0)
    doc.assign(reinterpret_cast<const char*>(c.msgBuffer.data), c.msgBuffer.index);
  rtFreeContext(&c);
  return doc;
}

int encRecord(ASN1CTXT* c, const void* v) {
  return xerEnc_PersonnelRecord(c, static_cast<const PersonnelRecord*>(v), nullptr);
}
int encRecords(ASN1CTXT* c, const void* v) {
  return xerEnc_PersonnelRecords(c, static_cast<const PersonnelRecords*>(v), nullptr);
}
int encAllTypes(ASN1CTXT* c, const void* v) {
  return xerEnc_AllTypes(c, static_cast<const AllTypes*>(v), nullptr);
}

// One document and the handler that decodes it; check compares the value
// with the one encoded.
struct Target {
  virtual ~Target() = default;
  virtual ASN1XERSAXDecodeHandler& handler() = 0;
  virtual void reset() = 0;  // a fresh value and handler.init(0)
  virtual bool equal() const = 0;
};

struct RecordTarget : Target {
  PersonnelRecord value{};
  PersonnelRecordSAXHandler h;
  explicit RecordTarget(ASN1MessageBufferIF& buf) : h(buf, &value) {}
  ASN1XERSAXDecodeHandler& handler() override { return h; }
  void reset() override {
    value = PersonnelRecord{};
    h.init(0);
  }
  bool equal() const override { return xerEqual_PersonnelRecord(&personnelAnnexA, &value) != 0; }
};

struct RecordsTarget : Target {
  const PersonnelRecords* want;
  PersonnelRecords value{};
  PersonnelRecordsSAXHandler h;
  RecordsTarget(ASN1MessageBufferIF& buf, const PersonnelRecords* w) : want(w), h(buf, &value) {}
  ASN1XERSAXDecodeHandler& handler() override { return h; }
  void reset() override {
    value = PersonnelRecords{};
    h.init(0);
  }
  bool equal() const override { return xerEqual_PersonnelRecords(want, &value) != 0; }
};

struct AllTypesTarget : Target {
  AllTypes value{};
  AllTypesSAXHandler h;
  explicit AllTypesTarget(ASN1MessageBufferIF& buf) : h(buf, &value) {}
  ASN1XERSAXDecodeHandler& handler() override { return h; }
  void reset() override {
    value = AllTypes{};
    h.init(0);
  }
  bool equal() const override { return xerEqual_AllTypes(&allTypesSample, &value) != 0; }
};

template <class R>
class AllocFailDocuments : public ::testing::Test {};
TYPED_TEST_SUITE(AllocFailDocuments, ReaderTypes, ReaderNames);

int decodeStatus(ASN1XERDecodeBuffer& buf, OSXMLReader& reader) {
  try {
    return buf.decodeXML(&reader);
  } catch (OSRTSAXException& e) {
    return e.getStatus();
  }
}

// For every n until a decode succeeds: the n-th allocation of the
// context fails with ERR_NO_MEMORY; then the same buffer, handler and
// reader decode the document in full, and nothing is left once the buffer
// is gone.
TYPED_TEST(AllocFailDocuments, EveryAllocationThenAgain) {
  const PersonnelRecord three[] = {personnelAnnexA, personnelAnnexA, personnelAnnexA};
  const PersonnelRecords records{3, const_cast<PersonnelRecord*>(three)};
  enum Kind { Record, Records, All };
  const struct { const char* what; Kind kind; std::string doc; } cases[] = {
      {"record, canonical", Record, encoded(encRecord, &personnelAnnexA, true)},
      {"record, basic", Record, encoded(encRecord, &personnelAnnexA, false)},
      {"records, canonical", Records, encoded(encRecords, &records, true)},
      {"all types, canonical", All, encoded(encAllTypes, &allTypesSample, true)},
      {"all types, basic", All, encoded(encAllTypes, &allTypesSample, false)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_FALSE(k.doc.empty());
    bool completed = false;
    long failures = 0;
    for (long n = 1; n < 5000 && !completed; ++n) {
      SCOPED_TRACE(n);
      FailingHeap heap;
      {
        ASN1XERDecodeBuffer buf(bytes(k.doc), static_cast<uint32_t>(k.doc.size()), 0, new ASN1Context(&heap.ops));
        std::unique_ptr<Target> t;
        if (k.kind == Record) t.reset(new RecordTarget(buf));
        if (k.kind == Records) t.reset(new RecordsTarget(buf, &records));
        if (k.kind == All) t.reset(new AllTypesTarget(buf));
        t->reset();
        TypeParam reader(&t->handler());
        heap.failAt = heap.calls + n;
        const int stat = decodeStatus(buf, reader);
        if (stat == 0) {
          completed = true;
          EXPECT_TRUE(t->equal());
        } else {
          ++failures;
          EXPECT_EQ(ERR_NO_MEMORY, stat);
          heap.failAt = 0;
          t->reset();
          EXPECT_EQ(0, decodeStatus(buf, reader));
          EXPECT_TRUE(t->equal());
        }
      }
      EXPECT_EQ(0, heap.live);
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(failures, 0);
  }
}

}  // namespace
