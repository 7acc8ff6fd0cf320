// Marks of the context heap: rtMemHeapFreeToMark releases what came after
// the mark and leaves what came before, small and large, however often.
#include <cstdint>
#include <cstring>
#include <vector>

#include "testutil.h"

namespace {

struct MarkCtxt : ::testing::Test {
  FailingHeap fh;
  ASN1CTXT c{};
  void SetUp() override { ASSERT_EQ(0, rtInitContext(&c, &fh.ops)); }
  void TearDown() override {
    rtFreeContext(&c);
    EXPECT_EQ(0, fh.live) << "allocations left after rtFreeContext";
  }
  unsigned char* filled(size_t n, unsigned char v) {
    auto* p = static_cast<unsigned char*>(rtMemHeapAlloc(&c.memHeap, n));
    if (p != nullptr) std::memset(p, v, n);
    return p;
  }
  static bool holds(const unsigned char* p, size_t n, unsigned char v) {
    for (size_t i = 0; i < n; ++i)
      if (p[i] != v) return false;
    return true;
  }
};

// What came before stays as it was while items come and go after the mark,
// and the allocator's count stays flat: one block kept at most.
TEST_F(MarkCtxt, ReleasesWhatCameAfterAndKeepsWhatCameBefore) {
  const size_t sizes[] = {24, 3000, 100, 70000};
  std::vector<unsigned char*> before;
  for (size_t i = 0; i < 4; ++i) before.push_back(filled(sizes[i], static_cast<unsigned char>(i + 1)));
  for (unsigned char* p : before) ASSERT_NE(nullptr, p);
  unsigned char* last = filled(16, 9);
  ASSERT_NE(nullptr, last);
  void* mark = rtMemHeapMark(&c.memHeap);
  ASSERT_NE(nullptr, mark);
  const long atMark = fh.live;
  for (int item = 0; item < 200; ++item) {
    for (int i = 0; i < 300; ++i) ASSERT_NE(nullptr, filled(100, 0xEE));
    ASSERT_NE(nullptr, filled(5000, 0xEE));
    rtMemHeapFreeToMark(&c.memHeap, mark);
    ASSERT_LE(fh.live, atMark + 1) << "item " << item;
  }
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(holds(before[i], sizes[i], static_cast<unsigned char>(i + 1)));
  EXPECT_TRUE(holds(last, 16, 9));
  // The heap goes on from the mark, and a second mark nests in the first.
  unsigned char* kept = filled(50, 7);
  void* inner = rtMemHeapMark(&c.memHeap);
  ASSERT_NE(nullptr, inner);
  ASSERT_NE(nullptr, filled(50000, 0xDD));
  rtMemHeapFreeToMark(&c.memHeap, inner);
  ASSERT_NE(nullptr, filled(200, 0xEE));
  EXPECT_TRUE(holds(kept, 50, 7));
  rtMemHeapFreeToMark(&c.memHeap, mark);
  EXPECT_TRUE(holds(last, 16, 9));
}

// A chunk taken before the mark and resized after it is still before it.
TEST_F(MarkCtxt, ChunkResizedAfterTheMarkStays) {
  unsigned char* big = filled(4000, 3);
  void* mark = rtMemHeapMark(&c.memHeap);
  ASSERT_NE(nullptr, filled(9000, 0xEE));
  big = static_cast<unsigned char*>(rtMemHeapRealloc(&c.memHeap, big, 200000));
  ASSERT_NE(nullptr, big);
  ASSERT_NE(nullptr, filled(9000, 0xEE));
  rtMemHeapFreeToMark(&c.memHeap, mark);
  EXPECT_TRUE(holds(big, 4000, 3));
  std::memset(big, 4, 200000);  // ASan: all of it is still there
}

// A mark taken on an empty heap releases everything; the mark is memory of
// the heap that rtMemHeapFreePtr and rtMemHeapFreeAll give back.
TEST_F(MarkCtxt, MarkOnAnEmptyHeapAndItsOwnMemory) {
  void* mark = rtMemHeapMark(&c.memHeap);
  ASSERT_NE(nullptr, mark);
  EXPECT_EQ(1, fh.live);
  for (int i = 0; i < 1000; ++i) ASSERT_NE(nullptr, filled(200, 1));
  rtMemHeapFreeToMark(&c.memHeap, mark);
  EXPECT_LE(fh.live, 2);
  rtMemHeapFreePtr(&c.memHeap, mark);
  EXPECT_LE(fh.live, 1);
  ASSERT_NE(nullptr, rtMemHeapMark(&c.memHeap));
  rtMemHeapFreeAll(&c.memHeap);
  EXPECT_LE(fh.live, 1);
  // Memory runs out: no mark.
  fh.failAt = fh.calls + 1;
  EXPECT_EQ(nullptr, rtMemHeapMark(&c.memHeap));
  rtMemHeapFreeToMark(&c.memHeap, nullptr);
}

}  // namespace
