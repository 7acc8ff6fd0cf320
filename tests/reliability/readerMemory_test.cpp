// Memory that stays flat however long the document: each reader parses a
// hostile document of 1 MB and of 16 MB from a stream, each in a child
// process whose peak resident size the parent reads from wait4. Text,
// white space outside the document element and runs of small markup are
// no token, so the larger document may take no more than a few MB more
// than the smaller one.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "readerTestUtil.h"

namespace {

// head, unit repeated until the document holds about `size` bytes, tail,
// made as it is read.
class RepeatStream : public OSCInputStream {
 public:
  RepeatStream(std::string head, std::string unit, size_t size, std::string tail)
      : mHead(std::move(head)), mUnit(std::move(unit)), mCount(size / mUnit.size()), mTail(std::move(tail)) {}
  long read(unsigned char* buffer, size_t size) override {
    size_t filled = 0;
    while (filled < size) {
      const std::string* piece = mPart == 0 ? &mHead : mPart == 1 ? &mUnit : mPart == 2 ? &mTail : nullptr;
      if (piece == nullptr) break;
      if (mPos == piece->size()) {
        mPos = 0;
        if (mPart != 1 || ++mDone >= mCount) ++mPart;
        continue;
      }
      const size_t n = std::min(piece->size() - mPos, size - filled);
      std::memcpy(buffer + filled, piece->data() + mPos, n);
      mPos += n;
      filled += n;
    }
    return static_cast<long>(filled);
  }
  int close() override { return 0; }

 private:
  std::string mHead, mUnit;
  size_t mCount;
  std::string mTail;
  int mPart = 0;
  size_t mPos = 0;
  size_t mDone = 0;
};

struct Shape {
  const char* what;
  const char* head;
  std::string unit;
  const char* tail;
};

std::string repeat(const std::string& s, size_t n) {
  std::string r;
  for (size_t i = 0; i < n; ++i) r += s;
  return r;
}

const Shape kShapes[] = {
    {"one element's text", "<a>", std::string(4096, 't'), "</a>"},
    {"text to unescape and normalise", "<a>", repeat("x&amp;y&#x41;&#233;\r\nz\r", 64), "</a>"},
    {"white space before the document element", "", repeat(" \t\r\n", 1024), "<a/>"},
    {"white space after it", "<a/>", repeat("\n ", 2048), ""},
    {"empty elements in a row", "<r>", repeat("<e/>", 1024), "</r>"},
    {"comments and processing instructions", "<r>", repeat("<!--c--><?p x?>\n", 256), "</r>"},
    {"elements with attributes and text", "<r>", repeat("<e a='1' b=\"&lt;\">v</e>", 256), "</r>"},
};

// The peak resident size in KB of a child that parses the shape at the
// given size with a fresh R and no handler; -1 when the parse did not
// succeed.
template <class R>
long childPeakKB(const Shape& shape, size_t size) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    R reader(nullptr);
    RepeatStream in(shape.head, shape.unit, size, shape.tail);
    const int stat = reader.parse(in);
    ::_exit(stat == 0 ? 0 : 1);
  }
  if (pid < 0) return -2;
  int wstatus = 0;
  struct rusage ru;
  if (::wait4(pid, &wstatus, 0, &ru) != pid) return -2;
  if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) return -1;
  return ru.ru_maxrss;
}

template <class R>
struct ReaderMemory : ::testing::Test {};
TYPED_TEST_SUITE(ReaderMemory, ReaderTypes, ReaderNames);

TYPED_TEST(ReaderMemory, FlatForInputThatHoldsNoLongToken) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer keeps freed blocks resident in its quarantine";
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer keeps freed blocks resident in its quarantine";
#  endif
#endif
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.what);
    const long small = childPeakKB<TypeParam>(shape, 1u << 20);
    const long large = childPeakKB<TypeParam>(shape, 16u << 20);
    ASSERT_GT(small, 0);
    ASSERT_GT(large, 0);
    EXPECT_LT(large - small, 4 * 1024) << small << " KB for 1 MB, " << large << " KB for 16 MB";
  }
}

}  // namespace
