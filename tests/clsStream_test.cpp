/*
 * Compares three ways of writing the same XER text: the output stream's methods, the free encoders
 * they stand for, and streams attached to real devices. One table pairs each stream call with its
 * free function; its entries build on the writer state and indent left by those before them, so
 * they run in table order. Output kept in memory serves as the expected text for files and
 * sockets. Devices are read back only after the stream is destroyed or closed, because output is
 * staged before it reaches them.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "asn1XerStream.hpp"

namespace {

// The same class over the context's memory buffer: what the encoders write
// when no device is attached.
struct MemoryOutputStream : ASN1XEROutputStream {
  MemoryOutputStream() {
    // The null pointer and size 0 mean that no caller's buffer is supplied, so the context has to
    // find the memory itself. A failure is thrown because a constructor has no status to return.
    if (xerSetEncBufPtr(getCtxtPtr(), nullptr, 0, 0) != 0) throw OSCStreamException(ERR_NO_MEMORY);
  }
};

// While encoding, index is the number of bytes written so far, so the text is cut there and needs
// no terminator.
std::string memOut(ASN1CTXT* pctxt) {
  return std::string(reinterpret_cast<const char*>(pctxt->msgBuffer.data), pctxt->msgBuffer.index);
}

// A control class that encodes one integer, or fails.
struct IntType : ASN1CType {
  int32_t value;
  int failWith;
  explicit IntType(int32_t v, int fail = 0) : value(v), failWith(fail) {}
  // A nonzero failWith is returned before anything is encoded, so neither the output nor the
  // context's error record changes.
  int EncodeTo(ASN1MessageBufferIF& mb) override {
    return failWith != 0 ? failWith : xerEncInt(mb.getCtxtPtr(), value, "obj");
  }
};

const unsigned char kOcts[] = {0x01, 0xAB, 0x00, 0xFF};
const unsigned char kBits[] = {0xA5, 0xC0};
const uint16_t kBmp[] = {0x41, 0x142, 0x3C};
// 0x1F600 does not fit in 16 bits, so it needs the 32-bit string type.
const uint32_t kUniv[] = {0x1F600, 0x26};

ASN1OBJID oid(std::initializer_list<uint32_t> arcs) {
  ASN1OBJID o{};
  for (uint32_t a : arcs) o.arcs[o.arcCount++] = a;
  return o;
}

// Each operation of the stream next to the free function it stands for.
struct Op {
  const char* name;
  // Signals failure by throwing, while direct returns a status that is 0 on success.
  std::function<void(ASN1XEROutputStream&)> onStream;
  std::function<int(ASN1CTXT*)> direct;
};

// The constants are static because the lambdas use them without capturing them, after this
// function has returned. Entry order is part of the data: the indent entries set the level on the
// context for the elements that follow. Between the first and the last entry the start and end
// elements balance, so that stretch can be repeated as a group.
std::vector<Op> operations() {
  static const ASN1OBJID kOid = oid({1, 2, 840, 113549});
  static const ASN1OBJID kRel = oid({5, 6, 7});
  static ASN1OID64 kOid64 = [] {
    ASN1OID64 o{};
    o.arcs[0] = 2;
    o.arcs[1] = 999;
    // The cast has to come before the shift, since shifting a 32-bit int by 40 is undefined. The
    // result, 1099511627776, is an arc that does not fit in 32 bits.
    o.arcs[2] = (uint64_t)1 << 40;
    o.arcCount = 3;
    return o;
  }();
  static const ASN1DynOctStr kDynOct = {sizeof kOcts, kOcts};
  static const ASN1DynBitStr kDynBits = {12, kBits};
  static const Asn116BitCharString kBmpStr = {3, const_cast<uint16_t*>(kBmp)};
  static const Asn132BitCharString kUnivStr = {2, const_cast<uint32_t*>(kUniv)};
  return {
      {"startDocument", [](ASN1XEROutputStream& s) { s.encodeStartDocument(); }, xerEncStartDocument},
      {"startElement", [](ASN1XEROutputStream& s) { s.encodeStartElement("Msg", nullptr); },
       [](ASN1CTXT* c) { return xerEncStartElement(c, "Msg", nullptr); }},
      {"indent 1", [](ASN1XEROutputStream& s) { s.getCtxtPtr()->indentLevel = 1; },
       [](ASN1CTXT* c) { c->indentLevel = 1; return 0; }},
      {"startElement attrs", [](ASN1XEROutputStream& s) { s.encodeStartElement("A", "k=\"v\""); },
       [](ASN1CTXT* c) { return xerEncStartElement(c, "A", "k=\"v\""); }},
      {"int", [](ASN1XEROutputStream& s) { s.encodeInt(-5, "i"); },
       [](ASN1CTXT* c) { return xerEncInt(c, -5, "i"); }},
      {"int64", [](ASN1XEROutputStream& s) { s.encodeInt64(INT64_MIN, "j"); },
       [](ASN1CTXT* c) { return xerEncInt64(c, INT64_MIN, "j"); }},
      {"uint", [](ASN1XEROutputStream& s) { s.encodeUInt(4000000000u, nullptr); },
       [](ASN1CTXT* c) { return xerEncUInt(c, 4000000000u, nullptr); }},
      {"uint64", [](ASN1XEROutputStream& s) { s.encodeUInt64(UINT64_MAX, "v"); },
       [](ASN1CTXT* c) { return xerEncUInt64(c, UINT64_MAX, "v"); }},
      {"bigint", [](ASN1XEROutputStream& s) { s.encodeBigInt("-123456789012345678901234567890", "big"); },
       [](ASN1CTXT* c) { return xerEncBigInt(c, "-123456789012345678901234567890", "big"); }},
      {"bool", [](ASN1XEROutputStream& s) { s.encodeBool(1, "t"); },
       [](ASN1CTXT* c) { return xerEncBool(c, 1, "t"); }},
      {"bool default name", [](ASN1XEROutputStream& s) { s.encodeBool(0, nullptr); },
       [](ASN1CTXT* c) { return xerEncBool(c, 0, nullptr); }},
      {"null", [](ASN1XEROutputStream& s) { s.encodeNull("n"); }, [](ASN1CTXT* c) { return xerEncNull(c, "n"); }},
      {"real", [](ASN1XEROutputStream& s) { s.encodeReal(-1.25e-7, "r"); },
       [](ASN1CTXT* c) { return xerEncReal(c, -1.25e-7, "r"); }},
      {"octets", [](ASN1XEROutputStream& s) { s.encodeOctStr(kOcts, 3, "o"); },
       [](ASN1CTXT* c) { return xerEncOctStr(c, 3, kOcts, "o"); }},
      {"octets record", [](ASN1XEROutputStream& s) { s.encodeOctStr(kDynOct, nullptr); },
       [](ASN1CTXT* c) { return xerEncOctStr(c, kDynOct.octetCount, kDynOct.data, nullptr); }},
      {"bits binary", [](ASN1XEROutputStream& s) { s.encodeBitStr(kBits, 7, "b", ASN1STRTYPE_BINARY); },
       [](ASN1CTXT* c) { return xerEncBitStr(c, 7, kBits, "b", ASN1STRTYPE_BINARY); }},
      {"bits record hex", [](ASN1XEROutputStream& s) { s.encodeBitStr(kDynBits, "h", ASN1STRTYPE_HEX); },
       [](ASN1CTXT* c) { return xerEncBitStr(c, kDynBits.bitCount, kDynBits.data, "h", ASN1STRTYPE_HEX); }},
      {"oid", [](ASN1XEROutputStream& s) { s.encodeObjId(kOid, "oid"); },
       [](ASN1CTXT* c) { return xerEncObjId(c, &kOid, "oid"); }},
      {"oid64", [](ASN1XEROutputStream& s) { s.encodeObjId64(kOid64, nullptr); },
       [](ASN1CTXT* c) { return xerEncObjId64(c, &kOid64, nullptr); }},
      {"relative oid", [](ASN1XEROutputStream& s) { s.encodeRelativeOID(kRel, "rel"); },
       [](ASN1CTXT* c) { return xerEncRelativeOID(c, &kRel, "rel"); }},
      {"char string", [](ASN1XEROutputStream& s) { s.encodeCharStr("a<b&c>\"", "s"); },
       [](ASN1CTXT* c) { return xerEncAscCharStr(c, "a<b&c>\"", "s"); }},
      {"bmp", [](ASN1XEROutputStream& s) { s.encodeBMPStr(kBmpStr, nullptr); },
       [](ASN1CTXT* c) { return xerEncBMPStr(c, &kBmpStr, nullptr); }},
      {"univ", [](ASN1XEROutputStream& s) { s.encodeUnivStr(kUnivStr, "u"); },
       [](ASN1CTXT* c) { return xerEncUnivStr(c, &kUnivStr, "u"); }},
      {"empty element", [](ASN1XEROutputStream& s) { s.encodeEmptyElement("e", "x=\"1\""); },
       [](ASN1CTXT* c) { return xerEncEmptyElement(c, "e", "x=\"1\""); }},
      {"object", [](ASN1XEROutputStream& s) { IntType t(77); s << t; },
       [](ASN1CTXT* c) { return xerEncInt(c, 77, "obj"); }},
      {"indent 0", [](ASN1XEROutputStream& s) { s.getCtxtPtr()->indentLevel = 0; },
       [](ASN1CTXT* c) { c->indentLevel = 0; return 0; }},
      {"endElement", [](ASN1XEROutputStream& s) { s.encodeEndElement("A"); },
       [](ASN1CTXT* c) { return xerEncEndElement(c, "A"); }},
      {"endElement outer", [](ASN1XEROutputStream& s) { s.encodeEndElement("Msg"); },
       [](ASN1CTXT* c) { return xerEncEndElement(c, "Msg"); }},
      {"endDocument", [](ASN1XEROutputStream& s) { s.encodeEndDocument(); }, xerEncEndDocument},
  };
}

TEST(OutputStream, EachOperationForwardsToItsEncoder) {
  // Each operation alone, after the ones before it, on the memory stream and
  // through the free function on a context in the same state.
  MemoryOutputStream s;
  ASN1CTXT c;
  ASSERT_EQ(0, rtInitContext(&c, nullptr));
  ASSERT_EQ(0, xerSetEncBufPtr(&c, nullptr, 0, 0));
  for (const Op& op : operations()) {
    SCOPED_TRACE(op.name);
    const uint32_t before = s.getCtxtPtr()->msgBuffer.index;
    ASSERT_NO_THROW(op.onStream(s));
    ASSERT_EQ(0, op.direct(&c));
    // Compares all the output so far, not just the last piece. The writer state must match too, as
    // the next operation starts from it.
    EXPECT_EQ(memOut(&c), memOut(s.getCtxtPtr()));
    EXPECT_EQ(c.writerState, s.getCtxtPtr()->writerState);
    // The indent entries only set a field, and endDocument is not required to add text.
    if (std::strncmp(op.name, "indent", 6) != 0 && std::strcmp(op.name, "endDocument") != 0) {
      EXPECT_LT(before, s.getCtxtPtr()->msgBuffer.index);  // the operation wrote something
    }
  }
  rtFreeContext(&c);
}

// Devices a stream can write to, each with a way to read back what arrived.
struct Device {
  virtual ~Device() {}
  // The caller owns the stream and must destroy it before the device, which holds the file or
  // socket it writes to.
  virtual ASN1XEROutputStream* open() = 0;
  virtual std::string received() = 0;  // once the stream is gone
};

// The process id keeps test programs running side by side apart. Within one process the path is
// reused, which works because each device removes its file when it is destroyed.
std::string tempPath(const char* name) {
  return std::string(::testing::TempDir()) + "xerrt_E_" + std::to_string(::getpid()) + "_" + name;
}

// Read back through the library's own file input stream.
std::string fileText(const std::string& path) {
  OSCFileInputStream in(path.c_str());
  std::string s;
  unsigned char buf[4096];
  // Zero or a negative result ends the loop, so a read error shows up as text that is too short.
  for (long n; (n = in.read(buf, sizeof buf)) > 0;) s.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  return s;
}

struct NamedFile : Device {
  std::string path = tempPath("out.xml");
  ~NamedFile() override { std::remove(path.c_str()); }
  ASN1XEROutputStream* open() override { return new ASN1XERFileOutputStream(path.c_str()); }
  std::string received() override { return fileText(path); }
};

struct OpenFile : Device {
  std::string path = tempPath("file.xml");
  // Initialised from path, so path has to be declared before it.
  FILE* f = std::fopen(path.c_str(), "wb");
  ~OpenFile() override {
    if (f) std::fclose(f);
    std::remove(path.c_str());
  }
  ASN1XEROutputStream* open() override { return new ASN1XERFileOutputStream(f); }
  std::string received() override {
    // The stream flushed the FILE and left it open.
    EXPECT_EQ(0, std::fclose(f));
    // Keeps the destructor from closing the same FILE a second time.
    f = nullptr;
    return fileText(path);
  }
};

// A socket whose peer end is read by a thread until the end of the input.
struct SocketDevice : Device {
  int ours = -1, peer = -1;
  std::string got;
  std::thread reader;
  // Needs peer to be set already. Reading has to run beside the writer: with nobody reading, a
  // blocking writer would stop for good once the socket buffer is full. Until the thread is
  // joined, got belongs to it and must not be read elsewhere.
  void startReader() {
    reader = std::thread([this] {
      char buf[4096];
      ssize_t n;
      while ((n = ::read(peer, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    });
  }
  ~SocketDevice() override {
    // Still joinable when a test ended before received was called. The shutdown in that case gives
    // the reader its end of input, without which the join would hang; destroying an unjoined
    // thread would terminate the program.
    if (reader.joinable()) {
      ::shutdown(ours, SHUT_WR);
      reader.join();
    }
    if (ours >= 0) ::close(ours);
    if (peer >= 0) ::close(peer);
  }
  ASN1XEROutputStream* open() override { return new ASN1XERSocketOutputStream(ours); }
  std::string received() override {
    ::shutdown(ours, SHUT_WR);  // the socket is still ours to end
    // Joining waits for the last bytes and makes got safe to read from this thread. It must follow
    // the shutdown, which is what ends the read loop.
    reader.join();
    return got;
  }
};

struct SocketPair : SocketDevice {
  SocketPair() {
    int sv[2];
    // On failure ours stays -1 and no reader starts; opening a stream on -1 then throws.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0) {
      ours = sv[0];
      peer = sv[1];
      startReader();
    }
  }
};

// Our end does not block: a full socket buffer gives EAGAIN, which the
// stream waits out.
struct NonBlockingPair : SocketPair {
  NonBlockingPair() {
    // The current flags are read first so that only O_NONBLOCK is added. The peer end keeps
    // blocking, which the reader loop relies on.
    if (ours >= 0) ::fcntl(ours, F_SETFL, ::fcntl(ours, F_GETFL) | O_NONBLOCK);
  }
};

struct Loopback : SocketDevice {
  Loopback() {
    int server = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind lets the system pick a free one. getsockname then writes the
    // chosen port back into a, and connect uses it from there.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(server, 1) != 0 || ::getsockname(server, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      if (server >= 0) ::close(server);
      return;
    }
    ours = ::socket(AF_INET, SOCK_STREAM, 0);
    // One thread can do both ends: the connection completes in the listen queue, so connect
    // returns before accept is called.
    if (ours >= 0 && ::connect(ours, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      peer = ::accept(server, nullptr, nullptr);
      startReader();
    }
    ::close(server);
  }
};

const struct {
  const char* name;
  std::function<Device*()> make;
} kDevices[] = {
    {"named file", [] { return new NamedFile; }},
    {"open FILE", [] { return new OpenFile; }},
    {"socket pair", [] { return new SocketPair; }},
    {"non-blocking socket pair", [] { return new NonBlockingPair; }},
    {"loopback TCP", [] { return new Loopback; }},
};

TEST(OutputStream, DevicesReceiveWhatMemoryGets) {
  // The whole sequence, and a long one that passes the staging buffer many
  // times over.
  const std::vector<Op> ops = operations();
  const struct {
    const char* name;
    int repeat;
  } runs[] = {{"once", 1}, {"long", 400}};
  for (const auto& run : runs) {
    auto sequence = [&](ASN1XEROutputStream& s) {
      s.encodeStartElement("Doc", nullptr);
      // Leaves out the first and last entries, startDocument and endDocument, which do not belong
      // inside the Doc element. Of the 29 entries, k runs from 1 to 27, so the long run makes 400
      // * 27 = 10800 calls.
      for (int i = 0; i < run.repeat; ++i)
        for (size_t k = 1; k + 1 < ops.size(); ++k) ops[k].onStream(s);
      s.encodeEndElement("Doc");
      s.encodeEndDocument();
    };
    MemoryOutputStream mem;
    sequence(mem);
    const std::string want = memOut(mem.getCtxtPtr());
    for (const auto& d : kDevices) {
      SCOPED_TRACE(std::string(run.name) + " " + d.name);
      std::unique_ptr<Device> dev(d.make());
      {
        // The inner scope destroys the stream before the device is read, as received requires.
        std::unique_ptr<ASN1XEROutputStream> s(dev->open());
        ASSERT_NO_THROW(sequence(*s));
      }
      const std::string got = dev->received();
      EXPECT_EQ(want.size(), got.size());
      // Compared as a plain condition so that a mismatch does not print both texts, which are long
      // in the repeated run.
      EXPECT_TRUE(want == got);
    }
  }
}

TEST(OutputStream, FailuresThrowAndLeaveWhatWasWritten) {
  const struct {
    const char* name;
    int status;
    std::function<void(ASN1XEROutputStream&)> fail;
  } cases[] = {
      {"bad big integer", ERR_BAD_VALUE, [](ASN1XEROutputStream& s) { s.encodeBigInt("12a", "n"); }},
      {"char string without name", ERR_BAD_PARAM, [](ASN1XEROutputStream& s) { s.encodeCharStr("x", nullptr); }},
      {"unknown digit form", ERR_BAD_PARAM,
       [](ASN1XEROutputStream& s) {
         const unsigned char bits[] = {0xA0};
         s.encodeBitStr(bits, 3, "b", static_cast<ASN1StrType>(5));
       }},
      {"failing object", ERR_BAD_VALUE, [](ASN1XEROutputStream& s) { IntType t(1, ERR_BAD_VALUE); s << t; }},
  };
  for (const auto& k : cases) {
    for (const auto& d : kDevices) {
      SCOPED_TRACE(std::string(k.name) + " on " + d.name);
      // The memory stream goes through the same failure first. Whatever an encoder wrote before it
      // gave up is therefore part of the expected text, and the device must receive exactly that.
      MemoryOutputStream mem;
      mem.encodeInt(1, "first");
      EXPECT_THROW(k.fail(mem), OSCStreamException);
      const std::string want = memOut(mem.getCtxtPtr());

      std::unique_ptr<Device> dev(d.make());
      {
        std::unique_ptr<ASN1XEROutputStream> s(dev->open());
        s->encodeInt(1, "first");
        // Catches the base type and then checks the dynamic type, which shows that code handling
        // only ASN1RTLException also sees stream failures with the right status.
        try {
          k.fail(*s);
          ADD_FAILURE() << "no exception";
        } catch (const ASN1RTLException& e) {
          EXPECT_EQ(k.status, e.getStatus());
          EXPECT_NE(nullptr, dynamic_cast<const OSCStreamException*>(&e));
        }
        // IntType returns its status without touching the context, so there is no record to
        // compare in that case.
        if (std::strcmp(k.name, "failing object") != 0) {
          EXPECT_EQ(k.status, s->getCtxtPtr()->errorInfo.status);  // recorded by the encoder
        }
      }
      // No encodeEndDocument was called: destroying the stream has to deliver the staged text,
      // even after an exception.
      EXPECT_EQ(want, dev->received());
    }
  }
}

TEST(OutputStream, ChainedObjects) {
  MemoryOutputStream s;
  IntType a(1), b(2);
  ASN1XEROutputStream& r = (s << a << b);
  EXPECT_EQ(&s, &r);
  ASN1CTXT c;
  ASSERT_EQ(0, rtInitContext(&c, nullptr));
  ASSERT_EQ(0, xerSetEncBufPtr(&c, nullptr, 0, 0));
  ASSERT_EQ(0, xerEncInt(&c, 1, "obj"));
  ASSERT_EQ(0, xerEncInt(&c, 2, "obj"));
  EXPECT_EQ(memOut(&c), memOut(s.getCtxtPtr()));
  rtFreeContext(&c);
}

TEST(OutputStream, ConstructorFailures) {
  // Supplies a descriptor that is open and valid but not a socket.
  int p[2];
  ASSERT_EQ(0, ::pipe(p));
  const struct {
    const char* name;
    int status;
    int sysErrno;
    std::function<void()> make;
  } cases[] = {
      {"unopenable path", ERR_OPEN_FAILED, ENOENT, [] { ASN1XERFileOutputStream s("/nonexistent/dir/out.xml"); }},
      {"a directory", ERR_OPEN_FAILED, EISDIR, [] { ASN1XERFileOutputStream s("/"); }},
      {"null path", ERR_BAD_PARAM, 0, [] { ASN1XERFileOutputStream s(static_cast<const char*>(nullptr)); }},
      {"null FILE", ERR_BAD_PARAM, 0, [] { ASN1XERFileOutputStream s(static_cast<FILE*>(nullptr)); }},
      {"negative descriptor", ERR_BAD_PARAM, 0, [] { ASN1XERSocketOutputStream s(-1); }},
      {"pipe is no socket", ERR_BAD_PARAM, 0, [&] { ASN1XERSocketOutputStream s(p[1]); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    try {
      k.make();
      ADD_FAILURE() << "no exception";
    } catch (const OSCStreamException& e) {
      EXPECT_EQ(k.status, e.getStatus());
      EXPECT_EQ(k.sysErrno, e.getSysErrno());
      // A system error adds a colon and the strerror text to what(); with sysErrno 0 the status
      // text stands alone. The temporary string lives to the end of the full expression, so its
      // c_str stays valid for the comparison.
      EXPECT_STREQ(k.sysErrno != 0 ? (std::string(rtErrStatusText(k.status)) + ": " + std::strerror(k.sysErrno)).c_str()
                                   : rtErrStatusText(k.status),
                   e.what());
    }
  }
  ::close(p[0]);
  ::close(p[1]);
}

TEST(OutputStream, RefusingDevicesThrowWriteFailed) {
  // /dev/full refuses every write; a socket whose peer is gone gives EPIPE,
  // which must come back as a status: SIGPIPE is not ignored here, so a
  // send without MSG_NOSIGNAL ends the test program.
  const struct {
    const char* name;
    std::function<void(ASN1XEROutputStream&)> write;
  } writes[] = {
      {"document end", [](ASN1XEROutputStream& s) { s.encodeInt(1, "a"); s.encodeEndDocument(); }},
      {"more than is staged", [](ASN1XEROutputStream& s) {
         // 40000 octets are too many to stay staged, so the failure must surface inside
         // encodeOctStr itself. In the short case above, the output may wait until
         // encodeEndDocument pushes it out.
         std::vector<unsigned char> big(40000, 0x5A);
         s.encodeOctStr(big.data(), static_cast<uint32_t>(big.size()), "big");
       }},
  };
  const struct {
    const char* name;
    int sysErrno;  // that the exception carries
    std::function<ASN1XEROutputStream*(int* fds)> open;
  } devices[] = {
      {"/dev/full", ENOSPC, [](int*) { return new ASN1XERFileOutputStream("/dev/full"); }},
      {"closed peer", EPIPE, [](int* fds) {
         // A null result is caught by the ASSERT_NE in the loop. The casts give every return in
         // the lambda the same type.
         if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return static_cast<ASN1XEROutputStream*>(nullptr);
         ::close(fds[1]);
         // Marks the end as closed, so the cleanup loop does not close that number again.
         fds[1] = -1;
         return static_cast<ASN1XEROutputStream*>(new ASN1XERSocketOutputStream(fds[0]));
       }},
  };
  for (const auto& d : devices) {
    for (const auto& w : writes) {
      SCOPED_TRACE(std::string(d.name) + ", " + w.name);
      int fds[2] = {-1, -1};
      std::unique_ptr<ASN1XEROutputStream> s(d.open(fds));
      ASSERT_NE(nullptr, s);
      try {
        w.write(*s);
        ADD_FAILURE() << "no exception";
      } catch (const OSCStreamException& e) {
        EXPECT_EQ(ERR_WRITE_FAILED, e.getStatus());
        EXPECT_EQ(d.sysErrno, e.getSysErrno());
        EXPECT_EQ(std::string(rtErrStatusText(ERR_WRITE_FAILED)) + ": " + std::strerror(d.sysErrno),
                  e.what());
      }
      EXPECT_EQ(ERR_WRITE_FAILED, s->getCtxtPtr()->errorInfo.status);
      // The device stays failed: later output fails too, and so does flush.
      EXPECT_THROW(s->encodeEndDocument(), OSCStreamException);
      // flush reports by status where the encode methods throw.
      EXPECT_EQ(ERR_WRITE_FAILED, s->flush());
      // The stream goes before its descriptor is closed, so nothing it does while ending can reach
      // a closed or reused descriptor.
      s.reset();
      for (int fd : fds)
        if (fd >= 0) ::close(fd);
    }
  }
}

TEST(OutputStream, CopiesShareTheDevice) {
  // Declared before the streams, so the socket outlives all of them; they use it but do not close
  // it.
  SocketPair dev;
  ASN1XERSocketOutputStream a(dev.ours);
  {
    ASN1XERSocketOutputStream b(a);
    EXPECT_EQ(a.getCtxtPtr(), b.getCtxtPtr());
    EXPECT_EQ(dev.ours, b.getSocket());
    b.encodeInt(1, "a");
  }
  a.encodeInt(2, "b");  // the copy's end released nothing
  ASN1XERSocketOutputStream c(a);
  // Assigns over a stream that already shares the device, which must not release what a still
  // uses.
  c = a;
  // Closing has to deliver the staged integers 1 and 2, since a and c still exist when the device
  // is read at the end.
  EXPECT_EQ(0, a.close());
  EXPECT_EQ(ERR_NO_STREAM, c.flush());  // closed for every copy
  // Every later write fails too, from any copy, and reaches nothing.
  for (ASN1XERSocketOutputStream* s : {&a, &c}) {
    try {
      s->encodeInt(3, "c");
      ADD_FAILURE() << "no exception";
    } catch (const OSCStreamException& e) {
      EXPECT_EQ(ERR_NO_STREAM, e.getStatus());
    }
  }
  EXPECT_THROW(c.encodeStartElement("d", nullptr), OSCStreamException);
  // Holds only the two integers written before the close; the 3 and the start tag tried afterwards
  // must not appear.
  MemoryOutputStream mem;
  mem.encodeInt(1, "a");
  mem.encodeInt(2, "b");
  EXPECT_EQ(memOut(mem.getCtxtPtr()), dev.received());
}

}  // namespace
