// Output streams attached to a context.
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "testutil.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string tempPath(const char* tag) {
  return testing::TempDir() + "xerrt_" + tag + "_" + std::to_string(::getpid());
}

// The recording device lives as long as the fixture, beyond the context's release.
struct StreamCtxt : Ctxt {
  RecordingStream rs;
};

TEST_F(StreamCtxt, FileOpenWritesExactlyTheBytesAcrossTheStagingBuffer) {
  const std::string path = tempPath("open");
  ASSERT_EQ(0, rtStreamFileOpen(&c, path.c_str(), OSRTSTRMF_OUTPUT));
  std::string expect;
  // Small pieces fill the staging buffer inline; a large one goes straight out.
  for (int i = 0; i < 20000; ++i) {
    std::string piece = "<e" + std::to_string(i) + ">";
    ASSERT_EQ(0, rtWriteBytes(&c, piece.data(), piece.size()));
    expect += piece;
  }
  std::string big(100000, 'B');
  ASSERT_EQ(0, rtWriteBytes(&c, big.data(), big.size()));
  expect += big;
  ASSERT_EQ(0, rtWriteBytes(&c, "end", 3));
  expect += "end";
  ASSERT_EQ(0, rtStreamBufFlush(&c));
  EXPECT_EQ(expect, readFile(path));
  EXPECT_EQ(0, rtStreamClose(&c));
  EXPECT_EQ(nullptr, c.stream);
  std::remove(path.c_str());
}

TEST_F(StreamCtxt, FreeContextFlushesAndClosesTheFile) {
  const std::string path = tempPath("free");
  ASSERT_EQ(0, rtStreamFileOpen(&c, path.c_str(), OSRTSTRMF_OUTPUT));
  ASSERT_EQ(0, rtWriteBytes(&c, "pending", 7));
  rtFreeContext(&c);
  EXPECT_EQ("pending", readFile(path));
  std::remove(path.c_str());
}

TEST_F(StreamCtxt, FileAttachFlushesWithoutClosing) {
  const std::string path = tempPath("attach");
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  ASSERT_EQ(0, rtStreamFileAttach(&c, f, OSRTSTRMF_OUTPUT));
  ASSERT_EQ(0, rtWriteBytes(&c, "abc", 3));
  ASSERT_EQ(0, rtStreamClose(&c));
  EXPECT_EQ("abc", readFile(path));
  EXPECT_EQ(0, std::fputs("d", f) < 0 ? 1 : 0) << "the caller's FILE stays open";
  std::fclose(f);
  EXPECT_EQ("abcd", readFile(path));
  std::remove(path.c_str());
}

TEST_F(StreamCtxt, OpenAndModeFailures) {
  EXPECT_EQ(ERR_OPEN_FAILED, rtStreamFileOpen(&c, "/nonexistent-dir/x.xml", OSRTSTRMF_OUTPUT));
  EXPECT_EQ(ERR_OPEN_FAILED, c.errorInfo.status);
  EXPECT_EQ(ERR_BAD_MODE, rtStreamFileOpen(&c, "/dev/null", OSRTSTRMF_INPUT));
  EXPECT_EQ(ERR_BAD_MODE, rtStreamFileAttach(&c, stdout, 3));
  EXPECT_EQ(nullptr, c.stream);
  EXPECT_EQ(ERR_NO_STREAM, rtStreamBufFlush(&c));
}

TEST_F(StreamCtxt, DevFullFailsAtTheWriteAndTheFailureSticks) {
  ASSERT_EQ(0, rtStreamFileOpen(&c, "/dev/full", OSRTSTRMF_OUTPUT));
  ASSERT_EQ(0, rtWriteBytes(&c, "staged", 6)) << "staged bytes are not yet written";
  EXPECT_EQ(ERR_WRITE_FAILED, rtStreamBufFlush(&c));
  EXPECT_EQ(ERR_WRITE_FAILED, c.errorInfo.status);
  std::string big(100000, 'x');
  EXPECT_EQ(ERR_WRITE_FAILED, rtWriteBytes(&c, big.data(), big.size()));
  EXPECT_EQ(ERR_WRITE_FAILED, rtStreamClose(&c));
}

TEST_F(StreamCtxt, DevFullThroughAFileFailsAtTheFlush) {
  FILE* f = std::fopen("/dev/full", "wb");
  ASSERT_NE(nullptr, f);
  ASSERT_EQ(0, rtStreamFileAttach(&c, f, OSRTSTRMF_OUTPUT));
  ASSERT_EQ(0, rtWriteBytes(&c, "abc", 3));
  EXPECT_EQ(ERR_WRITE_FAILED, rtStreamBufFlush(&c));
  rtStreamClose(&c);
  std::fclose(f);
}

TEST_F(StreamCtxt, UnbufferedStreamSeesEveryWrite) {
  ASSERT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, 0, OSRTSTRMF_OUTPUT));
  ASSERT_EQ(0, rtWriteBytes(&c, "ab", 2));
  ASSERT_EQ(0, rtWriteBytes(&c, "", 0));
  ASSERT_EQ(0, rtWriteBytes(&c, "cde", 3));
  ASSERT_EQ((std::vector<std::string>{"ab", "cde"}), rs.writes);
  ASSERT_EQ(0, rtStreamBufFlush(&c));
  EXPECT_EQ(1, rs.flushes);
}

TEST_F(StreamCtxt, DeviceFailureKeepsWhatWasDelivered) {
  rs.failAfter = 1;
  ASSERT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, 4, OSRTSTRMF_OUTPUT));
  ASSERT_EQ(0, rtWriteBytes(&c, "abc", 3));
  // Drains abc, then the device refuses defg; later writes fail as well.
  EXPECT_EQ(ERR_WRITE_FAILED, rtWriteBytes(&c, "defg", 4));
  EXPECT_EQ(ERR_WRITE_FAILED, rtWriteBytes(&c, "h", 1));
  EXPECT_EQ("abc", rs.all());
}

// After a close the context has neither buffer nor stream: every write,
// inline or through an encoder, fails with ERR_NO_STREAM, until a buffer or
// a stream is set again. Staging sizes below and above the write's size.
TEST_F(StreamCtxt, WritesAfterCloseFailWithNoStreamUntilABufferOrStreamIsSet) {
  for (size_t staging : {size_t(0), size_t(4), size_t(64)}) {
    SCOPED_TRACE(staging);
    RecordingStream dev;
    ASSERT_EQ(0, rtStreamAttach(&c, &dev.ops, &dev, staging, OSRTSTRMF_OUTPUT));
    ASSERT_EQ(0, rtWriteBytes(&c, "ab", 2));
    ASSERT_EQ(0, rtStreamClose(&c));
    EXPECT_EQ("ab", dev.all());
    EXPECT_EQ(ERR_NO_STREAM, rtWriteBytes(&c, "x", 1));
    EXPECT_EQ(ERR_NO_STREAM, c.errorInfo.status);
    EXPECT_EQ(ERR_NO_STREAM, xerEncInt(&c, 5, "a"));
    EXPECT_EQ(ERR_NO_STREAM, rtStreamBufFlush(&c));
    EXPECT_EQ(0, rtStreamClose(&c)) << "closing again is harmless";
    EXPECT_EQ("ab", dev.all()) << "nothing reached the closed device";
    // A new stream takes the writes.
    RecordingStream next;
    ASSERT_EQ(0, rtStreamAttach(&c, &next.ops, &next, staging, OSRTSTRMF_OUTPUT));
    EXPECT_EQ(0, rtWriteBytes(&c, "cd", 2));
    ASSERT_EQ(0, rtStreamClose(&c));
    EXPECT_EQ("cd", next.all());
    // So does a buffer.
    EXPECT_EQ(ERR_NO_STREAM, rtWriteBytes(&c, "x", 1));
    ASSERT_EQ(0, rtInitContextBuffer(&c, nullptr, 0));
    EXPECT_EQ(0, rtWriteBytes(&c, "ef", 2));
    EXPECT_EQ("ef", out());
    rtFreeContext(&c);
    ASSERT_EQ(0, rtInitContext(&c, nullptr));
  }
}

// The errno a failing device leaves is kept with its failure; the count of
// bytes written includes what is staged.
TEST_F(StreamCtxt, FailureKeepsTheDevicesErrnoAndTheCountOfBytes) {
  EXPECT_EQ(0u, rtStreamBytesWritten(&c));
  ASSERT_EQ(0, rtStreamFileOpen(&c, "/dev/full", OSRTSTRMF_OUTPUT));
  ASSERT_EQ(0, rtWriteBytes(&c, "staged", 6));
  EXPECT_EQ(6u, rtStreamBytesWritten(&c));
  EXPECT_EQ(0, rtStreamErrno(&c));
  EXPECT_EQ(ERR_WRITE_FAILED, rtStreamBufFlush(&c));
  EXPECT_EQ(ENOSPC, rtStreamErrno(&c));
  rtStreamClose(&c);
  EXPECT_EQ(0, rtStreamErrno(&c));
  // A device that sets no errno leaves none, whatever errno held before.
  rs.failAfter = 1;
  ASSERT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, 0, OSRTSTRMF_OUTPUT));
  ASSERT_EQ(0, rtWriteBytes(&c, "abc", 3));
  EXPECT_EQ(3u, rtStreamBytesWritten(&c));
  errno = EINVAL;
  EXPECT_EQ(ERR_WRITE_FAILED, rtWriteBytes(&c, "d", 1));
  EXPECT_EQ(0, rtStreamErrno(&c));
  EXPECT_EQ(3u, rtStreamBytesWritten(&c));
}

TEST_F(StreamCtxt, BufferCannotBeInstalledUnderAStream) {
  ASSERT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, 16, OSRTSTRMF_OUTPUT));
  EXPECT_EQ(ERR_NOT_SUPPORTED, rtInitContextBuffer(&c, nullptr, 0));
}

TEST(StreamAlloc, AttachFailsCleanlyWhenMemoryRunsOut) {
  for (long n = 1; n <= 2; ++n) {
    SCOPED_TRACE(n);
    FailingHeap fh;
    fh.failAt = n;
    ASN1CTXT c{};
    ASSERT_EQ(0, rtInitContext(&c, &fh.ops));
    RecordingStream rs;
    EXPECT_EQ(ERR_NO_MEMORY, rtStreamAttach(&c, &rs.ops, &rs, 64, OSRTSTRMF_OUTPUT));
    EXPECT_EQ(nullptr, c.stream);
    rtFreeContext(&c);
    EXPECT_EQ(0, fh.live);
  }
}

// The same writer calls produce the same bytes in a file as in memory, and a
// full device fails the document's end.
int writeMsg(ASN1CTXT* c, int count = 3000) {
  int stat = xerEncStartDocument(c);
  if (stat == 0) stat = xerEncStartElement(c, "Msg", nullptr);
  c->indentLevel = 1;
  for (int i = 0; stat == 0 && i < count; ++i) stat = xerEncAscCharStr(c, "a < b & \x01", "s");
  c->indentLevel = 0;
  if (stat == 0) stat = xerEncEndElement(c, "Msg");
  if (stat == 0) stat = xerEncEndDocument(c);
  return stat;
}

TEST_F(StreamCtxt, DocumentInAFileEqualsTheDocumentInMemory) {
  ASSERT_EQ(0, encInit());
  ASSERT_EQ(0, writeMsg(&c));
  const std::string inMemory = out();
  const std::string path = tempPath("doc");
  ASN1CTXT f{};
  ASSERT_EQ(0, rtInitContext(&f, nullptr));
  ASSERT_EQ(0, rtStreamFileOpen(&f, path.c_str(), OSRTSTRMF_OUTPUT));
  EXPECT_EQ(0, writeMsg(&f));
  EXPECT_EQ(inMemory, readFile(path)) << "xerEncEndDocument flushed everything";
  rtFreeContext(&f);
  std::remove(path.c_str());
}

TEST_F(StreamCtxt, FullDeviceFailsAtTheFirstWriteThatReachesIt) {
  // A small document stays staged until its end; a large one fills the
  // staging buffer and fails in the middle, under the encoder that wrote.
  const struct { int count; const char* unit; } cases[] = {
      {3, "..\\..\\rtxersrc\\xerEncEndDocument"},
      {3000, "..\\..\\rtxersrc\\xerEncAscCharStr"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.count);
    ASN1CTXT f{};
    ASSERT_EQ(0, rtInitContext(&f, nullptr));
    ASSERT_EQ(0, rtStreamFileOpen(&f, "/dev/full", OSRTSTRMF_OUTPUT));
    EXPECT_EQ(ERR_WRITE_FAILED, writeMsg(&f, k.count));
    ASSERT_GT(f.errorInfo.stkx, 0);
    EXPECT_STREQ(k.unit, f.errorInfo.stack[f.errorInfo.stkx - 1].module);
    rtFreeContext(&f);
  }
}

}  // namespace
