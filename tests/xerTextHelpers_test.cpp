// Installing text for decoding, and the helpers over element names and texts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "asn1XerMsgBuf.hpp"
#include "asn1XerSaxHandler.hpp"
#include "testutil.h"

namespace {

TEST(XerText, CmpText) {
  // Copies, so that equal texts never share storage.
  const std::string abc = "abc", abc2 = "abc", ab = "ab", abd = "abd", e1 = "", e2 = "";
  const std::string u1 = "\xC3\xA9t\xC3\xA9", u2 = "\xC3\xA9t\xC3\xA9", u3 = "\xC3\xA9t\xC3\xA8";
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {e1.c_str(), e2.c_str(), true},  {nullptr, e1.c_str(), false},
      {e1.c_str(), nullptr, false},    {nullptr, nullptr, false},
      {ab.c_str(), abc.c_str(), false}, {abc.c_str(), ab.c_str(), false},
      {abc.c_str(), abd.c_str(), false}, {abc.c_str(), abc2.c_str(), true},
      {abc.c_str(), abc.c_str(), true}, {e1.c_str(), abc.c_str(), false},
      {"A", "a", false},               {u1.c_str(), u2.c_str(), true},
      {u1.c_str(), u3.c_str(), false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.a ? k.a : "(null)") + " vs " + (k.b ? k.b : "(null)"));
    EXPECT_EQ(k.equal ? 1 : 0, xerCmpText(k.a, k.b));
  }
}

TEST(XerText, TextLengthCountsBytesBeforeTheNul) {
  const std::string big(100000, 'z');
  const struct {
    const char* text;
    int32_t length;
  } cases[] = {
      {nullptr, 0}, {"", 0}, {"a", 1}, {"abc", 3},
      {"\xC3\xA9", 2},  // bytes, not characters
      {"ab\0cd", 2},
      {big.c_str(), 100000},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.length);
    EXPECT_EQ(k.length, xerTextLength(k.text));
  }
}

TEST_F(Ctxt, TextToCStrCopiesIntoTheHeap) {
  const std::string big(5000, 'q');
  for (const char* text : {"", "a", "elem name", "\xE2\x82\xAC", big.c_str()}) {
    SCOPED_TRACE(std::strlen(text));
    char* copy = xerTextToCStr(&c, text);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(text, copy);
    EXPECT_STREQ(text, copy);
    // The copy is the context's: it can be given back to the heap.
    rtMemHeapFreePtr(&c.memHeap, copy);
  }
  EXPECT_EQ(nullptr, xerTextToCStr(&c, nullptr));
  EXPECT_EQ(0, c.errorInfo.status);
}

TEST(XerTextHeap, TextToCStrOnAnExhaustedHeapGivesNullAndRecordsNothing) {
  for (const char* text : {"", "abc"}) {
    SCOPED_TRACE(text);
    FailingHeap heap;
    heap.failAt = 1;
    ASN1CTXT c{};
    ASSERT_EQ(0, rtInitContext(&c, &heap.ops));
    EXPECT_EQ(nullptr, xerTextToCStr(&c, text));
    EXPECT_EQ(1, heap.calls) << "the heap was asked";
    EXPECT_EQ(0, c.errorInfo.status);
    EXPECT_EQ(0, c.errorInfo.stkx);
    rtFreeContext(&c);
  }
}

TEST(XerText, GetSeqElemIdx) {
  const ASN1SeqElemEntry tab[] = {
      {"a", 1}, {"b", 0}, {"c", 1}, {nullptr, 0}, {"e", 1}, {"e", 1},
  };
  const int32_t n = 6;
  const struct {
    const char* name;
    int32_t start;
    int32_t count;
    int32_t expect;
  } cases[] = {
      {"b", 0, n, 0},      // a different name ends the search at once
      {"ab", 0, n, 0},     // a longer name is a different one
      {"", 0, n, 0},
      {"a", 0, n, 1},      // "a" may be passed over; "b" differs
      {"b", 1, n, -1},     // equal and not to be passed over
      {"c", 2, n, 3},      // passed over, then an entry without a name
      {nullptr, 1, n, 1},  // no name searched: the first entry looked at
      {"e", 4, n, -1},     // every remaining entry passed over
      {"a", 0, 1, -1},     // the count ends the search, not the table
      {"b", n, n, -1},     // start at the count: nothing looked at
      {"b", n + 5, n, -1},
      {"b", 0, 0, -1},
      {"b", -3, n, 0},     // a negative start searches from the first entry
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.name ? k.name : "(null)") + " from " + std::to_string(k.start) +
                 " of " + std::to_string(k.count));
    EXPECT_EQ(k.expect, xerGetSeqElemIdx(k.name, tab, k.count, k.start));
  }
  EXPECT_EQ(-1, xerGetSeqElemIdx("a", nullptr, 3, 0));
}

TEST_F(Ctxt, SetDecBufPtrInstallsTheTextAfterEncoding) {
  const std::string big(3000, 'd');
  for (const std::string& t : {std::string(""), std::string("5"), std::string(" 1 2 "), big}) {
    SCOPED_TRACE(t.size());
    // A context used for encoding before: its writer state must not leak.
    ASSERT_EQ(0, encInit());
    ASSERT_EQ(0, xerEncStartElement(&c, "a", nullptr));
    ASSERT_EQ(0, xerEncEndElement(&c, "a"));
    ASSERT_EQ(WRITER_END_TAG, c.writerState);
    ASSERT_EQ(0, setText(t));
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(text.c_str()), c.msgBuffer.data);
    EXPECT_EQ(t.size(), c.msgBuffer.size) << "the length without the NUL";
    EXPECT_EQ(0u, c.msgBuffer.index);
    EXPECT_EQ(0, c.msgBuffer.isDynamic);
    EXPECT_EQ(0, c.msgBuffer.data[c.msgBuffer.size]);
    EXPECT_EQ(WRITER_INITIAL, c.writerState);
  }
}

TEST_F(Ctxt, SetDecBufPtrWithNullInstallsAnEmptyText) {
  c.writerState = WRITER_CONTENT;
  ASSERT_EQ(0, xerSetDecBufPtr(&c, nullptr, 77));
  ASSERT_NE(nullptr, c.msgBuffer.data);
  EXPECT_EQ(0u, c.msgBuffer.size);
  EXPECT_EQ(0, c.msgBuffer.data[0]);
  EXPECT_EQ(WRITER_INITIAL, c.writerState);
}

TEST_F(Ctxt, SetDecBufPtrFailureIsRecordedAndChangesNothing) {
  RecordingStream rs;
  ASSERT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, 0, OSRTSTRMF_OUTPUT));
  StreamGuard guard{&c};
  c.writerState = WRITER_END_TAG;
  const ASN1BUFFER before = c.msgBuffer;
  const int stat = setText("5");
  ASSERT_NE(0, stat) << "a context with a stream takes no text";
  EXPECT_EQ(stat, c.errorInfo.status);
  ASSERT_GT(c.errorInfo.stkx, 0);
  EXPECT_STREQ("..\\..\\rtxersrc\\xerSetDecBufPtr", c.errorInfo.stack[c.errorInfo.stkx - 1].module);
  EXPECT_EQ(WRITER_END_TAG, c.writerState);
  EXPECT_EQ(before.data, c.msgBuffer.data);
  EXPECT_EQ(before.size, c.msgBuffer.size);
}

// Character data collected in a memory buffer becomes the context's text.
TEST_F(Ctxt, FinalizeMemBufInstallsTheCollectedText) {
  const std::string big(4096, 'm');
  const struct {
    const char* what;
    uint32_t segsize;
    std::string collected;
    uint32_t startIndex;
    std::string text;
  } cases[] = {
      {"nothing collected", 0, "", 0, ""},
      {"a short text", 0, "abc", 0, "abc"},
      {"text after the start index", 0, "xyabc", 2, "abc"},
      {"start index at the end", 0, "xy", 2, ""},
      // The buffer is full, so the NUL makes it move: the text must follow it.
      {"buffer full to the last byte", 4, "abcd", 0, "abcd"},
      {"a long text", 16, big, 1, big.substr(1)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ASN1MemBuf mb;
    rtMemBufInit(&c, &mb, k.segsize);
    ASSERT_EQ(0, rtMemBufAppend(&mb, k.collected.data(), static_cast<uint32_t>(k.collected.size())));
    mb.startIndex = k.startIndex;
    const uint32_t used = mb.usedCount;
    c.writerState = WRITER_CONTENT;
    c.msgBuffer.index = 9;
    c.msgBuffer.isDynamic = 1;
    ASSERT_EQ(0, xerFinalizeMemBuf(&mb));
    EXPECT_EQ(used, mb.usedCount) << "the NUL is not counted as used";
    EXPECT_EQ(0, mb.buffer[used]);
    // Finalizing again installs the same text: nothing is added.
    ASSERT_EQ(0, xerFinalizeMemBuf(&mb));
    EXPECT_EQ(used, mb.usedCount);
    EXPECT_EQ(mb.buffer + k.startIndex, c.msgBuffer.data);
    EXPECT_EQ(k.text.size(), c.msgBuffer.size) << "the length without the NUL";
    EXPECT_EQ(k.text, std::string(reinterpret_cast<const char*>(c.msgBuffer.data), c.msgBuffer.size));
    EXPECT_EQ(k.text.size(), std::strlen(reinterpret_cast<const char*>(c.msgBuffer.data)));
    EXPECT_EQ(0u, c.msgBuffer.index);
    EXPECT_EQ(8, c.msgBuffer.bitOffset);
    EXPECT_EQ(0, c.msgBuffer.isDynamic);
    EXPECT_EQ(WRITER_CONTENT, c.writerState) << "the writer state is not touched";
    rtMemBufFree(&mb);
  }
}

TEST(XerTextHeap, FinalizeMemBufWithoutMemoryLeavesTheContextAlone) {
  const struct {
    const char* what;
    std::string collected;
  } cases[] = {
      {"nothing collected yet", ""},  // the first allocation fails
      {"buffer full", "abcd"},        // the growth fails
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    FailingHeap heap;
    ASN1CTXT c{};
    ASSERT_EQ(0, rtInitContext(&c, &heap.ops));
    const std::string text = "7";
    ASSERT_EQ(0, xerSetDecBufPtr(&c, reinterpret_cast<const unsigned char*>(text.c_str()), 1));
    ASN1MemBuf mb;
    rtMemBufInit(&c, &mb, 4);
    ASSERT_EQ(0, rtMemBufAppend(&mb, k.collected.data(), static_cast<uint32_t>(k.collected.size())));
    heap.failAt = heap.calls + 1;
    EXPECT_EQ(ERR_NO_MEMORY, xerFinalizeMemBuf(&mb));
    for (unsigned i = 0; i < c.errorInfo.stkx; ++i) {
      EXPECT_EQ(nullptr, std::strstr(c.errorInfo.stack[i].module, "xerFinalizeMemBuf"))
          << "returned unrecorded";
    }
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(text.c_str()), c.msgBuffer.data);
    EXPECT_EQ(1u, c.msgBuffer.size);
    EXPECT_EQ(0u, c.msgBuffer.index);
    EXPECT_EQ(k.collected.size(), mb.usedCount);
    if (!k.collected.empty()) {
      EXPECT_EQ(k.collected, std::string(reinterpret_cast<const char*>(mb.buffer), mb.usedCount));
    }
    rtMemBufFree(&mb);
    rtFreeContext(&c);
    EXPECT_EQ(0, heap.live);
  }
}

TEST(XerText, FinalizeMemBufWithoutOwner) {
  EXPECT_EQ(ERR_BAD_PARAM, xerFinalizeMemBuf(nullptr));
  ASN1MemBuf mb;
  rtMemBufInit(nullptr, &mb, 0);
  EXPECT_EQ(ERR_BAD_PARAM, xerFinalizeMemBuf(&mb));
}

}  // namespace

namespace {

// What a decoder made of the installed text: its status and, on success,
// the value as text.
using Decode = std::string (*)(ASN1CTXT*);

template <typename T, int (*Dec)(ASN1CTXT*, T*)>
std::string decNumber(ASN1CTXT* c) {
  T v{};
  const int stat = Dec(c, &v);
  return stat != 0 ? std::to_string(stat) : "=" + std::to_string(v);
}

std::string decReal(ASN1CTXT* c, int (*dec)(ASN1CTXT*, double*)) {
  double v = 0;
  const int stat = dec(c, &v);
  char b[40];
  std::snprintf(b, sizeof b, "=%.17g", v);
  return stat != 0 ? std::to_string(stat) : b;
}

std::string octets(int stat, const unsigned char* p, size_t n) {
  if (stat != 0) return std::to_string(stat);
  return "=" + hex(std::string(reinterpret_cast<const char*>(p), n));
}

// The count is of octets, or of bits for a bit string; only the octets that
// hold it are compared.
template <int (*Dec)(ASN1CTXT*, unsigned char*, uint32_t*, int32_t), bool kBits = false>
std::string decFixed(ASN1CTXT* c) {
  unsigned char b[16];
  uint32_t n = 0;
  const int stat = Dec(c, b, &n, sizeof b);
  return octets(stat, b, kBits ? (n + 7) / 8 : n) + "/" + std::to_string(n);
}

const Decode kDecoders[] = {
    decNumber<int32_t, xerDecInt>,
    decNumber<uint32_t, xerDecUInt>,
    decNumber<int64_t, xerDecInt64>,
    decNumber<uint8_t, xerDecUInt8>,
    decNumber<uint8_t, xerDecBool>,
    decNumber<uint8_t, xmlDecBool>,
    [](ASN1CTXT* c) { return decReal(c, xerDecReal); },
    [](ASN1CTXT* c) { return decReal(c, xmlDecReal); },
    decFixed<xerDecOctStr>,
    decFixed<xmlDecOctStr>,
    decFixed<xerDecBitStr, true>,
    [](ASN1CTXT* c) {
      ASN1DynOctStr v{};
      const int stat = xerDecDynOctStr(c, &v);
      return octets(stat, v.data, v.octetCount);
    },
    [](ASN1CTXT* c) {
      ASN1DynBitStr v{};
      const int stat = xmlDecDynBitStr(c, &v);
      return octets(stat, v.data, (v.bitCount + 7) / 8) + "/" + std::to_string(v.bitCount);
    },
    [](ASN1CTXT* c) {
      unsigned char b[16];
      int32_t n = 0;
      const int stat = xerDecBase64Str(c, b, &n, sizeof b);
      return octets(stat, b, static_cast<size_t>(n));
    },
    [](ASN1CTXT* c) {
      ASN1DynOctStr v{};
      const int stat = xerDecDynBase64Str(c, &v);
      return octets(stat, v.data, v.octetCount);
    },
    [](ASN1CTXT* c) {
      ASN1OBJID v{};
      const int stat = xerDecObjId(c, &v);
      std::string s = stat != 0 ? std::to_string(stat) : "=";
      for (uint32_t i = 0; stat == 0 && i < v.arcCount; ++i) s += std::to_string(v.arcs[i]) + ".";
      return s;
    },
    [](ASN1CTXT* c) {
      const char* v = nullptr;
      const int stat = xmlDecGeneralizedTime(c, &v);
      return stat != 0 ? std::to_string(stat) : std::string("=") + v;
    },
    [](ASN1CTXT* c) {
      const char* v = nullptr;
      const int stat = xmlDecUTCTime(c, &v);
      return stat != 0 ? std::to_string(stat) : std::string("=") + v;
    },
    [](ASN1CTXT* c) {
      const char* v = nullptr;
      const int stat = xerDecBigInt(c, &v, 10);
      return stat != 0 ? std::to_string(stat) : std::string("=") + v;
    },
    [](ASN1CTXT* c) {
      const char* v = nullptr;
      const int stat = xerDecBigInt(c, &v, 16);
      return stat != 0 ? std::to_string(stat) : std::string("=") + v;
    },
};

// Every decoder reads at most msgBuffer.size bytes and needs no NUL after
// them: each text is decoded from a heap block of exactly its size (a read
// past it traps under AddressSanitizer) and from a buffer in which a digit
// follows it, and both must give what the NUL-terminated text gives.
TEST(XerTextBounds, EveryDecoderReadsOnlyTheSize) {
  const char* const texts[] = {
      "", " ", "7", "42", " -17 ", "-", "255", "4x", "true", "fals", " false\n", "0", "1",
      "1.5E3", "1.", "1E", "1E+", "-0.25", "PLUS-INFINITY", "INF", "-INF", "NaN", "NOT-A-NUMBE",
      "ABC", "AB CD", "ABCD", "1010", "10101", "QUJD", "QU==", "QUI=", "QU=", "1.2.3", "1.2.",
      "2.999", "1.2 ", "2020-01-02T03:04:05Z", "2020-01-02T03:04:05.5+01:00",
      "2020-01-02T03:04:0", "123456789012345678901234567890",
  };
  for (const char* text : texts) {
    const std::string t = text;
    for (size_t d = 0; d < sizeof kDecoders / sizeof kDecoders[0]; ++d) {
      SCOPED_TRACE("decoder " + std::to_string(d) + ", text " + hex(t));
      ASN1CTXT c{};
      ASSERT_EQ(0, rtInitContext(&c, nullptr));
      ASSERT_EQ(0, xerSetDecBufPtr(&c, reinterpret_cast<const unsigned char*>(t.c_str()),
                                   static_cast<uint32_t>(t.size())));
      const std::string want = kDecoders[d](&c);

      auto* exact = static_cast<unsigned char*>(std::malloc(t.size() == 0 ? 1 : t.size()));
      std::memcpy(exact, t.data(), t.size());
      ASSERT_EQ(0, xerSetDecBufPtr(&c, exact, static_cast<uint32_t>(t.size())));
      EXPECT_EQ(want, kDecoders[d](&c)) << "exactly sized, no NUL";
      std::free(exact);

      const std::string more = t + "1";
      ASSERT_EQ(0, xerSetDecBufPtr(&c, reinterpret_cast<const unsigned char*>(more.c_str()),
                                   static_cast<uint32_t>(t.size())));
      EXPECT_EQ(want, kDecoders[d](&c)) << "a digit after the size";
      rtFreeContext(&c);
    }
  }
}

}  // namespace

namespace {

// A decode buffer that cannot take collected text.
struct RefusingBuffer : ASN1XERDecodeBuffer {
  RefusingBuffer() : ASN1XERDecodeBuffer(reinterpret_cast<const unsigned char*>("7"), 1) {}
  using ASN1XERDecodeBuffer::initBuffer;
  int initBuffer(ASN1MemBuf&) override { return ERR_NOT_SUPPORTED; }
};

// The handler's finalizeMemBuf throws what initBuffer returns, leaving the
// context's message and the memory buffer as they were; when it succeeds the
// NUL follows the text uncounted, as xerFinalizeMemBuf leaves it.
TEST(XerTextHandler, FinalizeMemBufThrowsWhenInitBufferFails) {
  RefusingBuffer db;
  ASN1CTXT* pctxt = db.getCtxtPtr();
  const unsigned char* const data = pctxt->msgBuffer.data;
  ASN1XERSAXDecodeHandler h;
  ASN1MemBuf mb;
  rtMemBufInit(pctxt, &mb, 0);
  ASSERT_EQ(0, rtMemBufAppend(&mb, "12x", 3));
  mb.usedCount = 2;  // "x" stands where the NUL would go
  try {
    h.finalizeMemBuf(&db, mb);
    ADD_FAILURE() << "no exception";
  } catch (const RTLError& e) {
    EXPECT_EQ(ERR_NOT_SUPPORTED, e.getStatus());
  }
  EXPECT_EQ(2u, mb.usedCount);
  EXPECT_EQ('x', mb.buffer[2]) << "no NUL was written";
  EXPECT_EQ(data, pctxt->msgBuffer.data);
  rtMemBufFree(&mb);

  ASN1XERDecodeBuffer ok(reinterpret_cast<const unsigned char*>(""), 0);
  rtMemBufInit(ok.getCtxtPtr(), &mb, 0);
  ASSERT_EQ(0, rtMemBufAppend(&mb, "42", 2));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "finalized once" : "finalized twice");
    ASN1CTXT* c = h.finalizeMemBuf(&ok, mb);
    EXPECT_EQ(2u, mb.usedCount);
    EXPECT_EQ(2u, c->msgBuffer.size);
    EXPECT_EQ(0, mb.buffer[2]);
  }
  rtMemBufFree(&mb);
}

}  // namespace
