/*
 * Tests the C++ layer over the runtime: shared ownership of contexts, exceptions, control types
 * bound to message buffers, and input streams over files, descriptors and memory. Ownership is
 * checked with CountedContext, whose destructor adds to a counter outside the object, so a test
 * can still read it once the context is gone. The stream tests pass known bytes through files,
 * pipes or memory and compare what comes back, including the results at the end, after a close and
 * on failure.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <atomic>
#include <chrono>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "asn1XerMsgBuf.hpp"
#include "asn1rtcpp.hpp"

namespace {

// A context that counts its destructions.
struct CountedContext : ASN1Context {
  // Belongs to the test and must outlive the context.
  int* destroyed;
  explicit CountedContext(int* d) : destroyed(d) {}
  ~CountedContext() override { ++*destroyed; }
};

TEST(CtxtPtr, TheLastShareDeletesTheContextOnce) {
  const struct {
    const char* name;
    std::function<void(ASN1CtxtPtr& p, ASN1Context* c, int* destroyed)> run;
  } cases[] = {
      {"copies", [](ASN1CtxtPtr& p, ASN1Context* c, int* d) {
         // p already holds one share, so q makes two and r three; r's share goes at the end of its
         // block.
         ASN1CtxtPtr q(p);
         { ASN1CtxtPtr r = q; EXPECT_EQ(3u, c->getRefCount()); }
         EXPECT_EQ(2u, c->getRefCount());
         EXPECT_EQ(0, *d);
       }},
      {"self-assignment", [](ASN1CtxtPtr& p, ASN1Context* c, int* d) {
         ASN1CtxtPtr& self = p;
         // Releasing the old share before taking the new one would drop the count from 1 to 0 and
         // delete the very context being assigned.
         p = self;
         p = c;  // the same context by raw pointer
         EXPECT_EQ(1u, c->getRefCount());
         EXPECT_EQ(0, *d);
       }},
      {"assign null", [](ASN1CtxtPtr& p, ASN1Context*, int* d) {
         p = nullptr;
         EXPECT_EQ(1, *d);
         EXPECT_EQ(nullptr, p.get());
       }},
      {"assign another", [](ASN1CtxtPtr& p, ASN1Context*, int* d) {
         int other = 0;
         {
           ASN1CtxtPtr q(new CountedContext(&other));
           // p takes a share of the second context and gives up the only share of the first, whose
           // counter is therefore 1 while q still lives.
           p = q;
           EXPECT_EQ(1, *d);
         }
         EXPECT_EQ(0, other);  // p still holds it
         p = nullptr;
         EXPECT_EQ(1, other);
       }},
      {"shared with a buffer", [](ASN1CtxtPtr& p, ASN1Context* c, int* d) {
         { ASN1XERDecodeBuffer b(reinterpret_cast<const unsigned char*>(""), 0, 0, p); }
         EXPECT_EQ(1u, c->getRefCount());
         EXPECT_EQ(0, *d);
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    int destroyed = 0;
    {
      // c is a plain pointer and holds no share, so it does not affect the counts that the cases
      // check.
      ASN1Context* c = new CountedContext(&destroyed);
      ASN1CtxtPtr p(c);
      EXPECT_EQ(c->GetPtr(), p->GetPtr());
      k.run(p, c, &destroyed);
    }
    // By now p has gone out of scope or was emptied by the case; either way the destructor must
    // have run exactly once.
    EXPECT_EQ(1, destroyed);
  }
}

TEST(RtlExceptions, CarryTheirStatus) {
  const struct {
    int status;
    std::function<void()> raise;
  } cases[] = {
      {ERR_NO_MEMORY, [] { throw RTLError(ERR_NO_MEMORY); }},
      {ERR_WRITE_FAILED, [] { throw OSCStreamException(ERR_WRITE_FAILED); }},
      {ERR_BAD_PARAM, [] { throw ASN1MessageBuffer::RTLError(ERR_BAD_PARAM); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.status);
    // Catching by the base class checks that the status and the text are reachable without knowing
    // the type thrown.
    try {
      k.raise();
      // Reached only when raise returns; without it a missing exception would pass unnoticed.
      ADD_FAILURE() << "no exception";
    } catch (const ASN1RTLException& e) {
      EXPECT_EQ(k.status, e.getStatus());
      EXPECT_STREQ(rtErrStatusText(k.status), e.what());
    }
  }
  try {
    throw OSCStreamException(ERR_OPEN_FAILED);
  } catch (const std::exception& e) {
    EXPECT_STREQ(rtErrStatusText(ERR_OPEN_FAILED), e.what());
  }
}

// A control class that encodes one integer.
struct IntType : ASN1CType {
  int32_t value;
  IntType(ASN1MessageBufferIF& mb, int32_t v) : ASN1CType(mb), value(v) {}
  explicit IntType(int32_t v) : value(v) {}
  // The inherited Encode gets here with the buffer given at construction.
  int EncodeTo(ASN1MessageBufferIF& mb) override { return xerEncInt(mb.getCtxtPtr(), value, "n"); }
};

TEST(ControlClass, EncodeUsesTheConstructionBuffer) {
  ASN1XEREncodeBuffer b;
  ASN1CTXT* pctxt = b.getCtxtPtr();
  IntType t(b, 9);
  EXPECT_EQ(pctxt, t.getCtxtPtr());
  ASSERT_EQ(0, t.Encode());
  EXPECT_EQ("\n<n>9</n>", std::string(reinterpret_cast<char*>(b.getMsgPtr()), b.getMsgLen()));
  EXPECT_EQ(ERR_NOT_SUPPORTED, t.Decode());  // not overridden

  // Built without a buffer, this object has no context: Encode and Decode fail, while EncodeTo
  // works because its buffer is an argument.
  IntType alone(1);
  EXPECT_EQ(nullptr, alone.getCtxtPtr());
  EXPECT_EQ(ERR_BAD_PARAM, alone.Encode());
  EXPECT_EQ(ERR_BAD_PARAM, alone.Decode());
  ASN1XEREncodeBuffer other;
  EXPECT_EQ(0, alone.EncodeTo(other));
  EXPECT_EQ(ERR_NOT_SUPPORTED, alone.DecodeFrom(other));
}

TEST(ControlClass, KeepsTheBufferContextAlive) {
  int destroyed = 0;
  {
    IntType* t;
    {
      ASN1XERDecodeBuffer b(reinterpret_cast<const unsigned char*>(""), 0, 0,
                            new CountedContext(&destroyed));
      // Allocated on the heap so that it outlives b, which ends with the inner block; from then on
      // t alone keeps the context alive.
      t = new IntType(b, 1);
    }
    EXPECT_EQ(0, destroyed);
    EXPECT_NE(nullptr, t->getCtxtPtr());
    delete t;
  }
  EXPECT_EQ(1, destroyed);
}

TEST(MessageBuffer, InitBufferFromMemBuf) {
  ASN1XERDecodeBuffer b(reinterpret_cast<const unsigned char*>(""), 0);
  ASN1MemBuf mb;
  rtMemBufInit(b.getCtxtPtr(), &mb, 0);
  ASSERT_EQ(0, b.initBuffer(mb));  // nothing collected: the empty text
  EXPECT_EQ(0u, b.getCtxtPtr()->msgBuffer.size);
  ASSERT_EQ(0, rtMemBufAppend(&mb, "abcdef", 6));
  // Skips "ab", so the message becomes the 4 bytes "cdef" (6 - 2), pointing into mb's own storage
  // rather than a copy.
  mb.startIndex = 2;
  ASSERT_EQ(0, b.initBuffer(mb));
  EXPECT_EQ(mb.buffer + 2, b.getCtxtPtr()->msgBuffer.data);
  EXPECT_EQ(4u, b.getCtxtPtr()->msgBuffer.size);
  EXPECT_EQ(6u, mb.usedCount);  // nothing added
  // The message of b still points into this storage and must not be read after this.
  rtMemBufFree(&mb);
}

// Input streams

std::string tempFile(const char* name, const std::string& content) {
  // The process id keeps test processes running at the same time from sharing a file.
  std::string path = std::string(::testing::TempDir()) + "xerrt_E_" + std::to_string(::getpid()) + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f != nullptr) {
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
  return path;
}

// Reads the whole stream in chunks of the given size.
std::string readAll(OSCInputStream& s, size_t chunk, long* last) {
  std::string out;
  std::string buf(chunk, '\0');
  // The loop stops at the first result that is not positive and hands it back through last, where
  // 0 means the end of the stream.
  long n;
  while ((n = s.read(reinterpret_cast<unsigned char*>(&buf[0]), chunk)) > 0) out.append(buf, 0, n);
  *last = n;
  return out;
}

std::string content() {
  std::string s;
  // The 5000 bytes take more than one read at chunk 4096 and less than one full chunk at 8192. The
  // term i / 256 keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256 is
  // 1792 + 1, which is 1 in its low eight bits.
  for (int i = 0; i < 5000; ++i) s += static_cast<char>(i * 7 + i / 256);  // NULs among them
  return s;
}

TEST(InputStreams, EveryKindReadsTheSameBytes) {
  const std::string text = content();
  const std::string path = tempFile("in.bin", text);
  const struct {
    const char* name;
    // Called anew for each chunk size, because a run reads its stream to the end.
    std::function<OSCInputStream*()> open;
  } kinds[] = {
      {"by name", [&] { return new OSCFileInputStream(path.c_str()); }},
      {"FILE", [&] { return new OSCFileInputStream(std::fopen(path.c_str(), "rb")); }},
      {"descriptor", [&] { return new OSCFileInputStream(::open(path.c_str(), O_RDONLY)); }},
      {"memory", [&] { return new OSCMemoryInputStream(reinterpret_cast<const unsigned char*>(text.data()), text.size()); }},
  };
  for (const auto& k : kinds) {
    for (size_t chunk : {1, 7, 4096, 8192}) {
      SCOPED_TRACE(std::string(k.name) + " chunk " + std::to_string(chunk));
      std::unique_ptr<OSCInputStream> s(k.open());
      // Starts at 1 so that the 0 expected below can only come from readAll.
      long last = 1;
      EXPECT_EQ(text, readAll(*s, chunk, &last));
      EXPECT_EQ(0, last);
      unsigned char b;
      EXPECT_EQ(0, s->read(&b, 1));  // the end stays the end
      EXPECT_EQ(0, s->read(&b, 0));
    }
  }
  std::remove(path.c_str());
}

TEST(InputStreams, BorrowedFileAndDescriptorStayOpen) {
  const std::string path = tempFile("keep.bin", "xyz");
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(nullptr, f);
  // A separate open has its own offset, so reading through f does not move fd.
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  {
    OSCFileInputStream a(f);
    OSCFileInputStream b(fd);
    unsigned char c;
    EXPECT_EQ(1, a.read(&c, 1));
    EXPECT_EQ(1, b.read(&c, 1));
    // Closing ends only the stream's use of the descriptor: b refuses to read, while fd stays open
    // for the checks below.
    EXPECT_EQ(0, b.close());
    unsigned char buf[4];
    EXPECT_EQ(ERR_READ_FAILED, b.read(buf, sizeof buf));  // read after close
  }
  // Both are still usable and positioned after the byte the streams took.
  char rest[4] = {};
  // Three bytes are asked for but two remain after the x; the zeroed array supplies the NUL for
  // the comparison.
  EXPECT_EQ(2u, std::fread(rest, 1, 3, f));
  EXPECT_STREQ("yz", rest);
  EXPECT_EQ(2, ::read(fd, rest, 3));
  EXPECT_EQ(0, std::fclose(f));
  EXPECT_EQ(0, ::close(fd));
  std::remove(path.c_str());
}

TEST(InputStreams, StandardInputAndPipes) {
  int p[2];
  ASSERT_EQ(0, ::pipe(p));
  ASSERT_EQ(3, ::write(p[1], "abc", 3));
  ::close(p[1]);
  OSCFileInputStream s(p[0]);
  long last = 1;
  // Reads "ab", then "c", then 0; the end is reported only because the write end is already
  // closed, otherwise the last read would block.
  EXPECT_EQ("abc", readAll(s, 2, &last));
  EXPECT_EQ(0, last);
  ::close(p[0]);
  // Standard input, made without reading from it, and left as it was.
  const int before = ::fcntl(0, F_GETFD);
  {
    OSCFileInputStream in(0);
    EXPECT_EQ(0, in.close());
  }
  // fcntl gives -1 for a closed descriptor, so a changed result would show that the stream had
  // closed it.
  EXPECT_EQ(before, ::fcntl(0, F_GETFD));
}

TEST(InputStreams, InterruptedReadsAreRetried) {
  // A handler installed without SA_RESTART makes a blocked read fail with
  // EINTR; the stream must read on. The signals are sent while the reader
  // waits on an empty pipe.
  struct sigaction sa {}, old {};
  sa.sa_handler = [](int) {};
  sigemptyset(&sa.sa_mask);
  ASSERT_EQ(0, ::sigaction(SIGUSR1, &sa, &old));
  const struct {
    const char* name;
    bool viaFile;
  } kinds[] = {{"descriptor", false}, {"FILE", true}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    int p[2];
    ASSERT_EQ(0, ::pipe(p));
    FILE* f = k.viaFile ? ::fdopen(p[0], "rb") : nullptr;
    std::atomic<bool> started{false};
    long got = 0;
    unsigned char buf[4];
    std::thread reader([&] {
      OSCFileInputStream s = f ? OSCFileInputStream(f) : OSCFileInputStream(p[0]);
      started = true;
      got = s.read(buf, sizeof buf);
    });
    while (!started) std::this_thread::yield();
    // The flag is set just before the read, so a first signal may come too early; twenty of them,
    // 1 ms apart, make it likely that some hit the blocked read.
    for (int i = 0; i < 20; ++i) {
      ::pthread_kill(reader.native_handle(), SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // With the write end closed a FILE, which reads for the whole request,
    // finds the end after the two bytes.
    const ssize_t wrote = ::write(p[1], "ab", 2);
    ::close(p[1]);
    // The thread writes got and buf, so they are checked only after the join. The check of wrote
    // waits too: an ASSERT returning earlier would destroy a joinable thread, which terminates the
    // program.
    reader.join();
    ASSERT_EQ(2, wrote);
    EXPECT_EQ(2, got);
    EXPECT_EQ(0, std::memcmp(buf, "ab", 2));
    // fclose also closes the descriptor that fdopen wrapped, so p[0] is closed once in both cases.
    if (f) std::fclose(f); else ::close(p[0]);
  }
  ::sigaction(SIGUSR1, &old, nullptr);
}

// Failures to open are thrown by the constructors, while failures to read come back as the result
// of read.
TEST(InputStreams, OpenAndReadFailures) {
  const struct {
    const char* name;
    std::function<void()> open;
  } cases[] = {
      {"missing file", [] { OSCFileInputStream s("/nonexistent/dir/file.xml"); }},
      {"null name", [] { OSCFileInputStream s(static_cast<const char*>(nullptr)); }},
      {"null FILE", [] { OSCFileInputStream s(static_cast<FILE*>(nullptr)); }},
      {"negative descriptor", [] { OSCFileInputStream s(-1); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    try {
      k.open();
      ADD_FAILURE() << "no exception";
    } catch (const OSCStreamException& e) {
      EXPECT_EQ(ERR_OPEN_FAILED, e.getStatus());
    }
  }
  // A descriptor that cannot be read (write end of a pipe).
  int p[2];
  ASSERT_EQ(0, ::pipe(p));
  // Construction succeeds here; that the descriptor cannot be read shows only at the first read.
  OSCFileInputStream w(p[1]);
  unsigned char b[4];
  EXPECT_EQ(ERR_READ_FAILED, w.read(b, sizeof b));
  FILE* f = std::fopen("/dev/null", "wb");  // a FILE opened for writing only
  ASSERT_NE(nullptr, f);
  OSCFileInputStream fw(f);
  EXPECT_EQ(ERR_READ_FAILED, fw.read(b, sizeof b));
  std::fclose(f);
  ::close(p[0]);
  ::close(p[1]);
}

TEST(InputStreams, MemoryStreamBoundsAndClose) {
  const unsigned char data[] = {1, 2, 3, 4, 5};
  OSCMemoryInputStream s(data, sizeof data);
  unsigned char buf[3];
  EXPECT_EQ(3, s.read(buf, 3));
  // Only 2 of the 5 bytes are left, so the request for 3 is cut short instead of failing.
  EXPECT_EQ(2, s.read(buf, 3));
  EXPECT_EQ(4, buf[0]);
  EXPECT_EQ(5, buf[1]);
  EXPECT_EQ(0, s.read(buf, 3));
  OSCMemoryInputStream c(data, sizeof data);
  EXPECT_EQ(0, c.close());
  // A closed memory stream behaves as if at its end, unlike a closed descriptor stream, which
  // gives ERR_READ_FAILED.
  EXPECT_EQ(0, c.read(buf, 3));
  // Null data makes an empty stream, even with a length of 10.
  OSCMemoryInputStream n(nullptr, 10);
  EXPECT_EQ(0, n.read(buf, 3));
}

}  // namespace
