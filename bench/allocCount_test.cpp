// The counting allocator of the record benchmarks: every allocating call
// counts once, whichever entry point and whoever makes it; a free, a
// realloc to size 0 and a call refused for its arguments count nothing.
#include <errno.h>
#include <malloc.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <new>

#include "allocCount.h"

namespace {

// Called through volatile pointers: the compiler may not drop a pair of
// malloc and free whose block is never used.
void* (*volatile pMalloc)(size_t) = malloc;
void* (*volatile pCalloc)(size_t, size_t) = calloc;
void* (*volatile pRealloc)(void*, size_t) = realloc;
void (*volatile pFree)(void*) = free;
void* (*volatile pMemalign)(size_t, size_t) = memalign;
void* (*volatile pAlignedAlloc)(size_t, size_t) = aligned_alloc;
int (*volatile pPosixMemalign)(void**, size_t, size_t) = posix_memalign;
void* (*volatile pValloc)(size_t) = valloc;
void* (*volatile pPvalloc)(size_t) = pvalloc;
char* (*volatile pStrdup)(const char*) = strdup;

// Aligned beyond what plain operator new guarantees, so that new Wide goes through the overload
// taking an alignment and tests a separate path into the allocator.
struct alignas(64) Wide {
  char bytes[64];
};

struct Row {
  const char* name;
  // Exact rise of allocCount() across run(). Blocks that run() frees do not lower it, since free
  // is uncounted.
  unsigned long long counted;
  bool (*run)();  // false when a call gave the wrong result
};

bool aligned(const void* p, size_t to) { return reinterpret_cast<uintptr_t>(p) % to == 0; }

const Row kRows[] = {
    {"malloc", 1, [] { void* p = pMalloc(40); pFree(p); return p != nullptr; }},
    {"malloc of 0", 1, [] { pFree(pMalloc(0)); return true; }},
    {"calloc", 1, [] {
       // 8 * 16 is 128 bytes, so p[0] and p[127] are the first and the last byte of the block.
       auto* p = static_cast<unsigned char*>(pCalloc(8, 16));
       const bool zero = p != nullptr && p[0] == 0 && p[127] == 0;
       pFree(p);
       return zero;
     }},
    {"realloc of null", 1, [] { void* p = pRealloc(nullptr, 24); pFree(p); return p != nullptr; }},
    {"realloc that grows", 2, [] {
       // The malloc counts one and the realloc, with a size other than 0, counts the second
       // whether or not the block moves.
       void* p = pMalloc(16);
       void* q = pRealloc(p, 1 << 16);
       pFree(q);
       return q != nullptr;
     }},
    {"realloc to 0 frees", 1, [] { return pRealloc(pMalloc(16), 0) == nullptr; }},
    {"free of null", 0, [] { pFree(nullptr); return true; }},
    {"memalign", 1, [] { void* p = pMemalign(128, 8); pFree(p); return aligned(p, 128); }},
    {"aligned_alloc", 1, [] { void* p = pAlignedAlloc(64, 128); pFree(p); return aligned(p, 64); }},
    {"posix_memalign", 1, [] {
       void* p = nullptr;
       const int rc = pPosixMemalign(&p, 256, 10);
       pFree(p);
       return rc == 0 && aligned(p, 256);
     }},
    {"posix_memalign of a bad alignment", 0, [] {
       // p starts out pointing at itself, so a write to it would show. 24 is at least
       // sizeof(void*) but 24 & 23 is 16, not 0, so the call returns EINVAL before counting or
       // touching p.
       void* p = &p;
       return pPosixMemalign(&p, 24, 10) == EINVAL && p == &p;
     }},
    {"valloc", 1, [] { void* p = pValloc(10); pFree(p); return aligned(p, 4096); }},
    {"pvalloc", 1, [] { void* p = pPvalloc(10); pFree(p); return aligned(p, 4096); }},
    {"glibc's strdup", 1, [] {
       // The malloc is made inside glibc, which shows that the replacement also catches the
       // library's own calls.
       char* s = pStrdup("text");
       const bool same = s != nullptr && strcmp(s, "text") == 0;
       pFree(s);
       return same;
     }},
    {"operator new", 1, [] {
       // The volatile pointer keeps the compiler from removing the new and delete pair.
       int* volatile p = new int(7);
       const bool seven = *p == 7;
       delete p;
       return seven;
     }},
    {"aligned operator new", 1, [] {
       Wide* volatile p = new Wide;
       const bool ok = aligned(p, alignof(Wide));
       delete p;
       return ok;
     }},
};

TEST(AllocCount, EachEntryPointCountsOnce) {
  if (!allocCounting()) GTEST_SKIP() << "a sanitizer build counts nothing";
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    // Read after SCOPED_TRACE, and the difference is taken before the EXPECT macros: gtest may
    // allocate itself, and that must not fall between the two readings.
    const unsigned long long before = allocCount();
    const bool ok = row.run();
    const unsigned long long counted = allocCount() - before;
    EXPECT_TRUE(ok);
    EXPECT_EQ(counted, row.counted);
  }
}

// Complement of the test above: whichever way the build is configured, one of the two runs and the
// other is skipped.
TEST(AllocCount, NothingCountedWhenDisabled) {
  if (allocCounting()) GTEST_SKIP() << "counting is on";
  pFree(pMalloc(32));
  EXPECT_EQ(allocCount(), 0u);
}

}  // namespace
