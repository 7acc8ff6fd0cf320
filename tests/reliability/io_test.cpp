// Output that fails on its way out: a full device, a file that reaches the
// process's size limit, a socket whose peer has gone, a caller's buffer too
// short. Each gives a status (C API) or an exception (classes), and what
// was written before the failure stays: the bytes that arrived are the
// start of the document, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <pthread.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AllTypesModule.h"
#include "PersonnelRecordModule.h"
#include "asn1XerMsgBuf.hpp"
#include "asn1XerStream.hpp"
#include "samples.h"
#include "testutil.h"

namespace {

// Staging buffer of the file and socket streams.
constexpr size_t kStaging = 32 * 1024;

// n copies of the Annex A record, numbered.
struct Records {
  std::vector<PersonnelRecord> recs;
  PersonnelRecords value{};
  explicit Records(size_t n) : recs(n, personnelAnnexA) {
    for (size_t i = 0; i < n; ++i) recs[i].number = static_cast<int32_t>(i);
    value = {static_cast<uint32_t>(n), recs.data()};
  }
};

// Where writing a document stopped: the status and the step that failed
// (0 the declaration, 1 the records, 2 the end of the document; 3 none).
struct Result {
  int status = 0;
  int step = 3;
};

std::string describe(const Result& r) {
  return "status " + std::to_string(r.status) + " at step " + std::to_string(r.step);
}

Result writeDoc(ASN1CTXT* c, const PersonnelRecords& v) {
  int stat = xerEncStartDocument(c);
  if (stat != 0) return {stat, 0};
  stat = xerEnc_PersonnelRecords(c, &v, nullptr);
  if (stat != 0) return {stat, 1};
  stat = xerEncEndDocument(c);
  if (stat != 0) return {stat, 2};
  return {};
}

// The records as an object of the classes.
struct RecordsObject : ASN1CType {
  const PersonnelRecords* v;
  explicit RecordsObject(const PersonnelRecords& value) : v(&value) {}
  int EncodeTo(ASN1MessageBufferIF& mb) override { return xerEnc_PersonnelRecords(mb.getCtxtPtr(), v, nullptr); }
};

Result writeDoc(ASN1XEROutputStream& s, const PersonnelRecords& v) {
  RecordsObject obj(v);
  int step = 0;
  try {
    s.encodeStartDocument();
    step = 1;
    s << obj;
    step = 2;
    s.encodeEndDocument();
  } catch (const OSCStreamException& e) {
    return {e.getStatus(), step};
  }
  return {};
}

// The document as memory receives it.
std::string expectedDoc(const PersonnelRecords& v) {
  ASN1XEREncodeBuffer buf;
  EXPECT_EQ(3, writeDoc(buf.getCtxtPtr(), v).step);
  return std::string(reinterpret_cast<const char*>(buf.getMsgPtr()), buf.getMsgLen());
}

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string tempPath(const char* tag) {
  return ::testing::TempDir() + "xerrt_W_" + tag + "_" + std::to_string(::getpid());
}

// The four ways to a file: the C streams over a name and over a FILE, the
// file output stream class over the same two.
struct FileOutput {
  const char* name;
  std::function<Result(const char* path, const PersonnelRecords&)> write;
};

const FileOutput kFileOutputs[] = {
    {"rtStreamFileOpen",
     [](const char* path, const PersonnelRecords& v) {
       ASN1CTXT c{};
       if (rtInitContext(&c, nullptr) != 0) return Result{ERR_NO_MEMORY, -1};
       int stat = rtStreamFileOpen(&c, path, OSRTSTRMF_OUTPUT);
       Result r = stat != 0 ? Result{stat, -1} : writeDoc(&c, v);
       rtFreeContext(&c);
       return r;
     }},
    {"rtStreamFileAttach",
     [](const char* path, const PersonnelRecords& v) {
       FILE* f = std::fopen(path, "wb");
       if (f == nullptr) return Result{ERR_OPEN_FAILED, -1};
       ASN1CTXT c{};
       Result r{ERR_NO_MEMORY, -1};
       if (rtInitContext(&c, nullptr) == 0) {
         int stat = rtStreamFileAttach(&c, f, OSRTSTRMF_OUTPUT);
         r = stat != 0 ? Result{stat, -1} : writeDoc(&c, v);
         rtFreeContext(&c);
       }
       std::fclose(f);
       return r;
     }},
    {"ASN1XERFileOutputStream by name",
     [](const char* path, const PersonnelRecords& v) {
       try {
         ASN1XERFileOutputStream s(path);
         return writeDoc(s, v);
       } catch (const OSCStreamException& e) {
         return Result{e.getStatus(), -1};
       }
     }},
    {"ASN1XERFileOutputStream over a FILE",
     [](const char* path, const PersonnelRecords& v) {
       FILE* f = std::fopen(path, "wb");
       if (f == nullptr) return Result{ERR_OPEN_FAILED, -1};
       Result r;
       try {
         ASN1XERFileOutputStream s(f);
         r = writeDoc(s, v);
       } catch (const OSCStreamException& e) {
         r = {e.getStatus(), -1};
       }
       std::fclose(f);
       return r;
     }},
};

// A device that takes nothing: the first write that reaches it fails, and
// with more than the staging buffer holds that is in the middle of the
// records, which the encoder passes on instead of writing on.
TEST(FileFaults, FullDeviceFailsInTheRecords) {
  const Records recs(200);
  ASSERT_GT(expectedDoc(recs.value).size(), 2 * kStaging);
  for (const FileOutput& out : kFileOutputs) {
    SCOPED_TRACE(out.name);
    const Result r = out.write("/dev/full", recs.value);
    EXPECT_EQ(ERR_WRITE_FAILED, r.status) << describe(r);
    EXPECT_EQ(1, r.step) << describe(r);
  }
}

// A file that reaches RLIMIT_FSIZE before the document ends (SIGXFSZ
// ignored, so that writes past the limit fail with EFBIG): the status, and
// the file holds the document up to the limit. Each write runs in a child
// process, whose limit is its own.
TEST(FileFaults, SizeLimitKeepsTheBytesBeforeIt) {
  const Records recs(200);
  const std::string doc = expectedDoc(recs.value);
  const std::string path = tempPath("limit");
  const size_t limits[] = {1, 1000, kStaging, kStaging + 123, doc.size() - 1, doc.size()};
  for (const FileOutput& out : kFileOutputs) {
    for (size_t limit : limits) {
      SCOPED_TRACE(std::string(out.name) + ", limit " + std::to_string(limit) + " of " +
                   std::to_string(doc.size()));
      std::remove(path.c_str());
      int fds[2];
      ASSERT_EQ(0, ::pipe(fds));
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        Result r{-1, -2};
        if (::setrlimit(RLIMIT_FSIZE, &lim) == 0) r = out.write(path.c_str(), recs.value);
        const ssize_t n = ::write(fds[1], &r, sizeof r);
        ::_exit(n == static_cast<ssize_t>(sizeof r) ? 0 : 1);
      }
      ::close(fds[1]);
      Result r{-1, -3};
      const ssize_t n = ::read(fds[0], &r, sizeof r);
      ::close(fds[0]);
      int wstatus = 0;
      ASSERT_EQ(pid, ::waitpid(pid, &wstatus, 0));
      ASSERT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << "child status " << wstatus;
      ASSERT_EQ(static_cast<ssize_t>(sizeof r), n);
      const std::string got = readFile(path);
      if (limit >= doc.size()) {
        EXPECT_EQ(3, r.step) << describe(r);
        EXPECT_TRUE(got == doc);
      } else {
        EXPECT_EQ(ERR_WRITE_FAILED, r.status) << describe(r);
        EXPECT_EQ(limit, got.size());
        EXPECT_TRUE(got == doc.substr(0, got.size())) << "not the start of the document";
      }
    }
  }
  std::remove(path.c_str());
}

// SIGPIPE at its default action for the duration: a send that raises it
// ends the test program.
struct DefaultSigpipe {
  struct sigaction old{};
  DefaultSigpipe() {
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGPIPE, &dfl, &old);
  }
  ~DefaultSigpipe() { sigaction(SIGPIPE, &old, nullptr); }
};

bool sigpipeIsDefault() {
  struct sigaction now{};
  sigaction(SIGPIPE, nullptr, &now);
  return now.sa_handler == SIG_DFL;
}

// A connected pair with small buffers, so that the writer meets the
// closed peer long before the document ends.
struct Connection {
  int ours = -1;
  int peer = -1;
  ~Connection() {
    if (ours >= 0) ::close(ours);
    if (peer >= 0) ::close(peer);
  }
  void shrinkBuffers() {
    const int small = 16384;
    ::setsockopt(ours, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  }
};

bool unixPair(Connection& c) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return false;
  c.ours = sv[0];
  c.peer = sv[1];
  c.shrinkBuffers();
  return true;
}

bool loopback(Connection& c) {
  const int server = ::socket(AF_INET, SOCK_STREAM, 0);
  if (server < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bool ok = ::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(server, 1) == 0 &&
            ::getsockname(server, reinterpret_cast<sockaddr*>(&a), &len) == 0;
  if (ok) {
    c.ours = ::socket(AF_INET, SOCK_STREAM, 0);
    ok = c.ours >= 0 && ::connect(c.ours, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  if (ok) {
    c.peer = ::accept(server, nullptr, nullptr);
    ok = c.peer >= 0;
  }
  ::close(server);
  if (ok) c.shrinkBuffers();
  return ok;
}

// The peer reads `take` bytes, then closes: the writer gets a status or an
// exception, the process lives on with SIGPIPE as it was, and what the
// peer read is the start of the document.
TEST(SocketFaults, PeerThatClosesStopsTheWriterWithAStatus) {
  DefaultSigpipe sigpipe;
  const Records recs(2000);
  const std::string doc = expectedDoc(recs.value);
  const struct {
    const char* name;
    bool (*connect)(Connection&);
  } transports[] = {{"socketpair", unixPair}, {"TCP loopback", loopback}};
  const struct {
    const char* name;
    std::function<Result(int fd, const PersonnelRecords&)> write;
  } writers[] = {
      {"rtStreamSocketAttach",
       [](int fd, const PersonnelRecords& v) {
         ASN1CTXT c{};
         if (rtInitContext(&c, nullptr) != 0) return Result{ERR_NO_MEMORY, -1};
         const int stat = rtStreamSocketAttach(&c, fd, OSRTSTRMF_OUTPUT);
         Result r = stat != 0 ? Result{stat, -1} : writeDoc(&c, v);
         if (r.status == ERR_WRITE_FAILED && c.errorInfo.status != ERR_WRITE_FAILED) r.step = -4;
         rtFreeContext(&c);
         return r;
       }},
      {"ASN1XERSocketOutputStream",
       [](int fd, const PersonnelRecords& v) {
         try {
           ASN1XERSocketOutputStream s(fd);
           return writeDoc(s, v);
         } catch (const OSCStreamException& e) {
           return Result{e.getStatus(), -1};
         }
       }},
  };
  for (const auto& t : transports) {
    for (const auto& w : writers) {
      for (size_t take : {size_t(0), size_t(10000), size_t(100000)}) {
        SCOPED_TRACE(std::string(t.name) + ", " + w.name + ", peer reads " + std::to_string(take));
        Connection conn;
        ASSERT_TRUE(t.connect(conn));
        std::string got;
        std::thread reader;
        if (take == 0) {
          ::close(conn.peer);
          conn.peer = -1;
        } else {
          reader = std::thread([&] {
            char buf[4096];
            while (got.size() < take) {
              const size_t want = std::min(sizeof buf, take - got.size());
              const ssize_t n = ::recv(conn.peer, buf, want, 0);
              if (n <= 0) break;
              got.append(buf, static_cast<size_t>(n));
            }
            ::close(conn.peer);
            conn.peer = -1;
          });
        }
        const Result r = w.write(conn.ours, recs.value);
        if (reader.joinable()) reader.join();
        EXPECT_EQ(ERR_WRITE_FAILED, r.status) << describe(r);
        EXPECT_EQ(1, r.step) << describe(r);
        EXPECT_TRUE(sigpipeIsDefault());
        EXPECT_EQ(take, got.size());
        EXPECT_TRUE(got == doc.substr(0, got.size())) << "not the start of the document";
      }
    }
  }
}

// A peer that never reads: the send timeout set on the socket ends the
// write with ERR_WRITE_FAILED and EAGAIN, on a blocking socket (send gives
// EAGAIN) and on a non-blocking one (the wait for room is bounded), also
// while signals keep interrupting the wait. A watchdog shuts the peer down
// after 20 s, so that a writer that would wait for ever fails the test
// with another errno instead of hanging it.
void ignoreSignal(int) {}

TEST(SocketFaults, SendTimeoutEndsAWriteToAPeerThatNeverReads) {
  DefaultSigpipe sigpipe;
  struct sigaction interrupt{}, oldUsr1{};
  interrupt.sa_handler = ignoreSignal;  // no SA_RESTART: calls fail with EINTR
  sigemptyset(&interrupt.sa_mask);
  ASSERT_EQ(0, sigaction(SIGUSR1, &interrupt, &oldUsr1));
  const Records recs(2000);
  const struct {
    const char* name;
    std::function<Result(int fd, const PersonnelRecords&, int* sysErrno)> write;
  } writers[] = {
      {"rtStreamSocketAttach",
       [](int fd, const PersonnelRecords& v, int* sysErrno) {
         ASN1CTXT c{};
         if (rtInitContext(&c, nullptr) != 0) return Result{ERR_NO_MEMORY, -1};
         const int stat = rtStreamSocketAttach(&c, fd, OSRTSTRMF_OUTPUT);
         Result r = stat != 0 ? Result{stat, -1} : writeDoc(&c, v);
         *sysErrno = rtStreamErrno(&c);
         rtFreeContext(&c);
         return r;
       }},
      {"ASN1XERSocketOutputStream",
       [](int fd, const PersonnelRecords& v, int* sysErrno) {
         RecordsObject obj(v);
         try {
           ASN1XERSocketOutputStream s(fd);
           s.encodeStartDocument();
           s << obj;
           s.encodeEndDocument();
         } catch (const OSCStreamException& e) {
           *sysErrno = e.getSysErrno();
           return Result{e.getStatus(), 1};
         }
         return Result{};
       }},
  };
  for (bool nonBlocking : {false, true}) {
    for (bool signals : {false, true}) {
      for (const auto& w : writers) {
        SCOPED_TRACE(std::string(nonBlocking ? "non-blocking, " : "blocking, ") +
                     (signals ? "interrupted, " : "") + w.name);
        Connection conn;
        ASSERT_TRUE(unixPair(conn));
        const timeval timeout = {0, 100000};  // 100 ms
        ASSERT_EQ(0, ::setsockopt(conn.ours, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout));
        if (nonBlocking) {
          ASSERT_EQ(0, ::fcntl(conn.ours, F_SETFL, ::fcntl(conn.ours, F_GETFL) | O_NONBLOCK));
        }
        std::atomic<bool> done{false}, fired{false};
        const pthread_t writer = ::pthread_self();
        std::thread watchdog([&] {
          for (int ms = 0; !done && ms < 20000; ms += 5) {
            if (signals) ::pthread_kill(writer, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
          if (!done) {
            fired = true;
            ::shutdown(conn.peer, SHUT_RDWR);
          }
        });
        int sysErrno = 0;
        const Result r = w.write(conn.ours, recs.value, &sysErrno);
        done = true;
        watchdog.join();
        EXPECT_FALSE(fired) << "the write waited past its send timeout";
        EXPECT_EQ(ERR_WRITE_FAILED, r.status) << describe(r);
        EXPECT_EQ(1, r.step) << describe(r);
        EXPECT_EQ(EAGAIN, sysErrno) << std::strerror(sysErrno);
        EXPECT_TRUE(sigpipeIsDefault());
      }
    }
  }
  sigaction(SIGUSR1, &oldUsr1, nullptr);
}

// Without a send timeout a non-blocking socket is waited on for as long as
// the peer takes to read: a peer that starts late gets the whole document.
TEST(SocketFaults, NonBlockingSocketWithoutTimeoutWaitsForALatePeer) {
  const Records recs(2000);
  const std::string doc = expectedDoc(recs.value);
  Connection conn;
  ASSERT_TRUE(unixPair(conn));
  ASSERT_EQ(0, ::fcntl(conn.ours, F_SETFL, ::fcntl(conn.ours, F_GETFL) | O_NONBLOCK));
  std::string got;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(conn.peer, buf, sizeof buf, 0)) > 0) got.append(buf, static_cast<size_t>(n));
  });
  ASN1CTXT c{};
  ASSERT_EQ(0, rtInitContext(&c, nullptr));
  ASSERT_EQ(0, rtStreamSocketAttach(&c, conn.ours, OSRTSTRMF_OUTPUT));
  const Result r = writeDoc(&c, recs.value);
  rtFreeContext(&c);
  ::shutdown(conn.ours, SHUT_WR);
  reader.join();
  EXPECT_EQ(3, r.step) << describe(r);
  EXPECT_TRUE(got == doc);
}

// A message in a caller's fixed buffer followed by guard bytes: every size
// up to the message's length fails with ERR_BUF_OVERFLOW, having kept every
// write that fitted and nothing past the buffer; the exact length takes
// the message, and the NUL that xerEncEndDocument puts after it needs one
// byte more. The C setup and the encode buffer class over the caller's
// memory, for both examples in both forms.
TEST(FixedBufferFaults, ShortBuffersKeepAStartOfTheMessageAndNothingBeyond) {
  const struct {
    const char* name;
    std::function<int(ASN1CTXT*)> encode;
  } values[] = {
      {"PersonnelRecord", [](ASN1CTXT* c) { return xerEnc_PersonnelRecord(c, &personnelAnnexA, nullptr); }},
      {"AllTypes", [](ASN1CTXT* c) { return xerEnc_AllTypes(c, &allTypesSample, nullptr); }},
  };
  constexpr size_t kGuard = 64;
  auto guardByte = [](size_t i) { return static_cast<unsigned char>(0x5A ^ (i * 37)); };
  for (const auto& v : values) {
    for (bool canonical : {false, true}) {
      // The message: the declaration in BASIC-XER, then the value.
      auto message = [&](ASN1CTXT* c) {
        int stat = canonical ? 0 : xerEncStartDocument(c);
        return stat != 0 ? stat : v.encode(c);
      };
      std::string full;
      {
        ASN1XEREncodeBuffer buf(static_cast<uint8_t>(canonical ? 1 : 0));
        ASSERT_EQ(0, message(buf.getCtxtPtr()));
        full.assign(reinterpret_cast<const char*>(buf.getMsgPtr()), buf.getMsgLen());
      }
      const size_t n = full.size();
      // The message as the encoder's writes, each one rtWriteBytes call. A
      // write into a fixed buffer is all or nothing, so a buffer of any size
      // keeps exactly the writes before the first that does not fit.
      std::vector<size_t> ends;  // the message's length after each write
      {
        ASN1CTXT rc{};
        ASSERT_EQ(0, rtInitContext(&rc, nullptr));
        ASSERT_EQ(0, xerSetEncBufPtr(&rc, nullptr, 0, canonical ? 1 : 0));
        RecordingStream rs;
        ASSERT_EQ(0, rtStreamAttach(&rc, &rs.ops, &rs, 0, OSRTSTRMF_OUTPUT));
        const int stat = message(&rc);
        rtStreamClose(&rc);
        rtFreeContext(&rc);
        ASSERT_EQ(0, stat);
        ASSERT_EQ(full, rs.all());
        size_t at = 0;
        for (const std::string& w : rs.writes) ends.push_back(at += w.size());
      }
      auto keptIn = [&](size_t size) {
        size_t kept = 0;
        for (size_t e : ends) {
          if (e > size) break;
          kept = e;
        }
        return kept;
      };
      for (bool useClass : {false, true}) {
        for (size_t size = 0; size <= n + 1; ++size) {
          SCOPED_TRACE(std::string(v.name) + (canonical ? " canonical" : " basic") +
                       (useClass ? ", class" : ", C") + ", " + std::to_string(size) + " bytes for " +
                       std::to_string(n));
          std::vector<unsigned char> mem(size + kGuard);
          for (size_t i = 0; i < mem.size(); ++i) mem[i] = guardByte(i);
          ASN1CTXT plain{};
          std::unique_ptr<ASN1XEREncodeBuffer> buf;
          ASN1CTXT* c = &plain;
          if (useClass) {
            buf.reset(new ASN1XEREncodeBuffer(mem.data(), static_cast<int32_t>(size),
                                              static_cast<uint8_t>(canonical ? 1 : 0), 0));
            c = buf->getCtxtPtr();
          } else {
            ASSERT_EQ(0, rtInitContext(&plain, nullptr));
            ASSERT_EQ(0, xerSetEncBufPtr(&plain, mem.data(), static_cast<uint32_t>(size), canonical ? 1 : 0));
          }
          const int stat = message(c);
          const int endStat = stat == 0 ? xerEncEndDocument(c) : stat;
          const uint32_t len = c->msgBuffer.index;
          if (size < n) {
            EXPECT_EQ(ERR_BUF_OVERFLOW, stat);
            EXPECT_EQ(ERR_BUF_OVERFLOW, c->errorInfo.status);
            EXPECT_EQ(keptIn(size), len) << "writes that fitted before the overflow";
          } else {
            EXPECT_EQ(0, stat);
            EXPECT_EQ(size == n ? ERR_BUF_OVERFLOW : 0, endStat);
            EXPECT_EQ(n, len);
          }
          ASSERT_LE(len, size);
          EXPECT_EQ(0, std::memcmp(mem.data(), full.data(), len)) << "not the start of the message";
          if (size == n + 1) {
            EXPECT_EQ(0, mem[n]) << "the NUL after the message";
          }
          size_t touched = 0;
          for (size_t i = size; i < mem.size(); ++i) touched += mem[i] != guardByte(i);
          EXPECT_EQ(0u, touched) << "bytes written past the buffer";
          if (!useClass) rtFreeContext(&plain);
        }
      }
    }
  }
}

}  // namespace
