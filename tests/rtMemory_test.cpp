// Heap, growable message buffer and memory buffers of the base layer.
#include <cstdint>
#include <cstring>
#include <set>

#include "testutil.h"

namespace {

// Routes the context's memory through a FailingHeap, whose live count shows what is still held and
// whose failAt picks the allocator call that fails. TearDown frees the context before it checks
// live, which makes each test on this fixture a leak test as well.
struct HeapCtxt : ::testing::Test {
  FailingHeap fh;
  ASN1CTXT c{};
  void SetUp() override { ASSERT_EQ(0, rtInitContext(&c, &fh.ops)); }
  void TearDown() override {
    rtFreeContext(&c);
    EXPECT_EQ(0, fh.live) << "allocations left after rtFreeContext";
  }
};

TEST_F(HeapCtxt, AllocationsAreAlignedDistinctAndNonNull) {
  std::set<void*> seen;
  // Nothing is freed inside the loop, so a repeated address would mean two owners of the same
  // memory. The zero sizes are held to the same rule: each needs a non-null pointer of its own.
  const size_t sizes[] = {0, 0, 1, 7, 16, 17, 100, 2048, 2049, 5000, 70000, 0};
  for (size_t n : sizes) {
    SCOPED_TRACE(n);
    void* p = rtMemHeapAlloc(&c.memHeap, n);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
    EXPECT_TRUE(seen.insert(p).second) << "pointer handed out twice";
    std::memset(p, 0xAB, n);  // ASan checks the whole request is usable
  }
}

TEST_F(HeapCtxt, ReallocKeepsContentsAcrossSmallAndLarge) {
  auto* p = static_cast<unsigned char*>(rtMemHeapAlloc(&c.memHeap, 10));
  ASSERT_NE(nullptr, p);
  for (int i = 0; i < 10; ++i) p[i] = static_cast<unsigned char>(i);
  void* other = rtMemHeapAlloc(&c.memHeap, 8);  // p is no longer the last one
  ASSERT_NE(nullptr, other);
  // Four growing steps and one shrinking step. In the last one only the first 50 bytes are
  // compared, the smaller of the old and the new size.
  const size_t steps[] = {12, 40, 3000, 100000, 50};
  size_t have = 10;
  for (size_t n : steps) {
    SCOPED_TRACE(n);
    p = static_cast<unsigned char*>(rtMemHeapRealloc(&c.memHeap, p, n));
    ASSERT_NE(nullptr, p);
    for (size_t i = 0; i < (have < n ? have : n); ++i) ASSERT_EQ(static_cast<unsigned char>(i), p[i]);
    // Only the new tail is filled, so older bytes must survive each later resize. Values wrap at
    // 256 on both sides of the comparison: byte 300 holds 44.
    for (size_t i = have; i < n; ++i) p[i] = static_cast<unsigned char>(i);
    have = n;
  }
}

TEST_F(HeapCtxt, FreePtrGivesBackLastSmallAndLarge) {
  void* a = rtMemHeapAlloc(&c.memHeap, 32);
  rtMemHeapFreePtr(&c.memHeap, a);
  EXPECT_EQ(a, rtMemHeapAlloc(&c.memHeap, 32)) << "last small allocation is reused";
  // Taken as a baseline because small allocations share blocks that are already counted. The large
  // request has to add exactly one to it.
  const long before = fh.live;
  void* big = rtMemHeapAlloc(&c.memHeap, 10000);
  ASSERT_NE(nullptr, big);
  EXPECT_EQ(before + 1, fh.live);
  rtMemHeapFreePtr(&c.memHeap, big);
  EXPECT_EQ(before, fh.live) << "large allocation returned to the allocator";
  rtMemHeapFreePtr(&c.memHeap, nullptr);
}

TEST_F(HeapCtxt, FreeAllKeepsOneBlockAndTheContextUsable) {
  for (int i = 0; i < 2000; ++i) ASSERT_NE(nullptr, rtMemHeapAlloc(&c.memHeap, 100));
  for (int i = 0; i < 5; ++i) ASSERT_NE(nullptr, rtMemHeapAlloc(&c.memHeap, 50000));
  rtMemHeapFreeAll(&c.memHeap);
  EXPECT_EQ(1, fh.live) << "only one block is kept";
  // A streaming handler frees per record: memory stays flat.
  for (int rec = 0; rec < 100; ++rec) {
    for (int i = 0; i < 50; ++i) ASSERT_NE(nullptr, rtMemHeapAlloc(&c.memHeap, 64));
    rtMemHeapFreeAll(&c.memHeap);
    ASSERT_EQ(1, fh.live);
  }
}

TEST(HeapFailure, EveryAllocationFailureGivesNullAndLeaksNothing) {
  // Allocate a mix until the injected failure; nothing may leak or crash.
  for (long n = 1; n <= 12; ++n) {
    SCOPED_TRACE(n);
    FailingHeap fh;
    // Armed before rtInitContext, which must therefore succeed even when the very first allocator
    // call is set to fail.
    fh.failAt = n;
    ASN1CTXT c{};
    ASSERT_EQ(0, rtInitContext(&c, &fh.ops));
    bool failed = false;
    // Up to 200 requests, of which 29 ask for 9000 bytes (i = 0, 7, ... 196), have to make enough
    // allocator calls to reach the twelfth. Otherwise failed stays false and the test reports it.
    for (int i = 0; i < 200 && !failed; ++i) {
      void* p = rtMemHeapAlloc(&c.memHeap, (i % 7 == 0) ? 9000 : 200);
      if (p == nullptr) failed = true;
    }
    EXPECT_TRUE(failed);
    // The heap keeps working after a failure.
    EXPECT_NE(nullptr, rtMemHeapAlloc(&c.memHeap, 10));
    rtFreeContext(&c);
    EXPECT_EQ(0, fh.live);
  }
}

TEST_F(HeapCtxt, GrowableMessageBufferIsValidAtOnceAndGrows) {
  // A null buffer selects the growable kind. The buffer must have memory before the first write,
  // even with a requested size of 0.
  ASSERT_EQ(0, rtInitContextBuffer(&c, nullptr, 0));
  ASSERT_NE(nullptr, c.msgBuffer.data);
  EXPECT_GT(c.msgBuffer.size, 0u);
  EXPECT_EQ(1, c.msgBuffer.isDynamic);
  std::string expect;
  // Pieces of 3 to 6 characters add up to 28,890 bytes, so the write position meets the end of the
  // buffer at uneven offsets as it grows.
  for (int i = 0; i < 5000; ++i) {
    char piece[16];
    int n = std::snprintf(piece, sizeof piece, "<%d>", i);
    ASSERT_EQ(0, rtWriteBytes(&c, piece, static_cast<size_t>(n)));
    expect.append(piece, static_cast<size_t>(n));
  }
  EXPECT_EQ(expect, std::string(reinterpret_cast<char*>(c.msgBuffer.data), c.msgBuffer.index));
  // Installing the growable buffer again reuses its memory.
  const long live = fh.live;
  ASSERT_EQ(0, rtInitContextBuffer(&c, nullptr, 0));
  EXPECT_EQ(0u, c.msgBuffer.index);
  // An unchanged count shows that the second call neither took another buffer nor left the first
  // one behind.
  EXPECT_EQ(live, fh.live);
}

TEST_F(HeapCtxt, GrowthFailureKeepsWhatWasWritten) {
  ASSERT_EQ(0, rtInitContextBuffer(&c, nullptr, 16));
  ASSERT_EQ(0, rtWriteBytes(&c, "0123456789", 10));
  // Makes the next allocator call fail. The 10 bytes written and the 64 to come exceed the 16
  // requested, so the write has to grow the buffer and runs into the failure.
  fh.failAt = fh.calls + 1;
  char big[64] = {};
  EXPECT_EQ(ERR_NO_MEMORY, rtWriteBytes(&c, big, sizeof big));
  EXPECT_EQ(ERR_NO_MEMORY, c.errorInfo.status);
  EXPECT_EQ("0123456789", std::string(reinterpret_cast<char*>(c.msgBuffer.data), c.msgBuffer.index));
}

TEST(FixedBuffer, WriteIsAllOrNothing) {
  ASN1CTXT c{};
  ASSERT_EQ(0, rtInitContext(&c, nullptr));
  // Exactly sized heap memory, so ASan traps a write past the end.
  std::unique_ptr<unsigned char[]> mem(new unsigned char[8]);
  ASSERT_EQ(0, rtInitContextBuffer(&c, mem.get(), 8));
  EXPECT_EQ(0, rtWriteBytes(&c, "abcde", 5));
  EXPECT_EQ(ERR_BUF_OVERFLOW, rtWriteBytes(&c, "fghi", 4));
  EXPECT_EQ(5u, c.msgBuffer.index) << "a write that does not fit writes nothing";
  // 5 + 3 = 8 fills the buffer to its last byte, with no room kept back for a terminator; the
  // refused write before it would have needed 9.
  EXPECT_EQ(0, rtWriteBytes(&c, "fgh", 3));
  EXPECT_EQ(0, std::memcmp(mem.get(), "abcdefgh", 8));
  EXPECT_EQ(ERR_BUF_OVERFLOW, rtWriteBytes(&c, "x", 1));
  EXPECT_EQ(0, rtWriteBytes(&c, "", 0));
  // The successful empty write does not clear the recorded error.
  EXPECT_EQ(ERR_BUF_OVERFLOW, c.errorInfo.status);
  rtFreeContext(&c);
}

TEST(MsgMemHeap, MessageMemoryComesFromTheSourceHeapAndOutlivesTheContext) {
  FailingHeap fh;
  ASN1CTXT parent{}, child{};
  ASSERT_EQ(0, rtInitContext(&parent, &fh.ops));
  ASSERT_EQ(0, rtInitContext(&child, &fh.ops));
  // Has to come before rtInitContextBuffer, so that the buffer is taken from the parent's heap
  // from the start.
  rtCtxtSetMsgMemHeap(&child, &parent);
  ASSERT_EQ(0, rtInitContextBuffer(&child, nullptr, 16));
  std::string expect(5000, 'q');
  ASSERT_EQ(0, rtWriteBytes(&child, expect.data(), expect.size()));
  // Read after the last write, since growing may move the data. The pointer stays valid past the
  // child's end but not past the parent's, so the parent is freed last.
  unsigned char* text = child.msgBuffer.data;
  rtFreeContext(&child);
  EXPECT_EQ(expect, std::string(reinterpret_cast<char*>(text), expect.size()));
  rtFreeContext(&parent);
  EXPECT_EQ(0, fh.live);
}

// Adds a memory buffer to the heap fixture. TearDown releases it while the context still exists,
// then lets the base class free the context and check for leaks.
struct MemBuf : HeapCtxt {
  ASN1MemBuf mb{};
  void SetUp() override {
    HeapCtxt::SetUp();
    rtMemBufInit(&c, &mb, 0);
  }
  void TearDown() override {
    rtMemBufFree(&mb);
    HeapCtxt::TearDown();
  }
  // The contents lie between startIndex and usedCount, so the length is the difference of the two
  // and not usedCount alone.
  std::string data() const {
    return std::string(reinterpret_cast<const char*>(mb.buffer) + mb.startIndex,
                       mb.usedCount - mb.startIndex);
  }
};

TEST_F(MemBuf, AppendSetCutAndPreAllocate) {
  ASSERT_EQ(0, rtMemBufAppend(&mb, "hello world", 11));
  // Appends the fill bytes behind the data instead of overwriting it: 11 + 3 = 14 bytes.
  ASSERT_EQ(0, rtMemBufSet(&mb, '!', 3));
  EXPECT_EQ("hello world!!!", data());
  // Takes an offset and a length: removing 6 bytes at offset 5 drops " world" and closes the gap,
  // leaving 8. A length that runs past the end is clipped, so the next call at offset 6 removes
  // just the last 2.
  ASSERT_EQ(0, rtMemBufCut(&mb, 5, 6));
  EXPECT_EQ("hello!!!", data());
  ASSERT_EQ(0, rtMemBufCut(&mb, 6, 100));  // cut at the end of the data
  EXPECT_EQ("hello!", data());
  ASSERT_EQ(0, rtMemBufCut(&mb, 50, 1));   // beyond the data: nothing
  EXPECT_EQ("hello!", data());
  ASSERT_EQ(0, rtMemBufPreAllocate(&mb, 100000));
  // The requested amount counts as free space behind the data, not as the total size.
  EXPECT_GE(mb.bufsize - mb.usedCount, 100000u);
  EXPECT_EQ("hello!", data());
  std::string big(300000, 'z');
  ASSERT_EQ(0, rtMemBufAppend(&mb, big.data(), static_cast<uint32_t>(big.size())));
  EXPECT_EQ("hello!" + big, data());
  rtMemBufReset(&mb);
  EXPECT_EQ("", data());
}

TEST_F(MemBuf, FailedGrowthRecordsAndKeepsTheData) {
  ASSERT_EQ(0, rtMemBufAppend(&mb, "abc", 3));
  fh.failAt = fh.calls + 1;
  std::string big(5000, 'x');
  EXPECT_EQ(ERR_NO_MEMORY, rtMemBufAppend(&mb, big.data(), static_cast<uint32_t>(big.size())));
  EXPECT_EQ(ERR_NO_MEMORY, c.errorInfo.status);
  EXPECT_EQ("abc", data());
  // The buffer must stay usable after a failed growth, with new data following directly on the
  // old.
  EXPECT_EQ(0, rtMemBufAppend(&mb, "d", 1));
  EXPECT_EQ("abcd", data());
}

TEST_F(MemBuf, SurvivesHeapFreeAll) {
  ASSERT_EQ(0, rtMemBufAppend(&mb, "kept", 4));
  // The buffer's memory is not among what rtMemHeapFreeAll releases, so it needs its own
  // rtMemBufFree, which TearDown calls.
  rtMemHeapFreeAll(&c.memHeap);
  EXPECT_EQ("kept", data());
}

}  // namespace
