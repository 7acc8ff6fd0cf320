#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "asn1XerMsgBuf.hpp"
#include "asn1XerSaxHandler.hpp"
#include "testutil.h"

namespace {

std::string msgOf(ASN1XEREncodeBuffer& b) {
  return std::string(reinterpret_cast<const char*>(b.getMsgPtr()), static_cast<size_t>(b.getMsgLen()));
}

std::string tempPath(const char* name) {
  return std::string(::testing::TempDir()) + "xerrt_E_" + std::to_string(::getpid()) + "_" + name;
}

std::string fileText(const std::string& path) {
  std::string s;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "(missing)";
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

// Writes <Msg><a>5</a></Msg> through the free functions.
int encodeSample(ASN1CTXT* pctxt) {
  int stat = xerEncStartElement(pctxt, "Msg", nullptr);
  pctxt->indentLevel = 1;
  if (stat == 0) stat = xerEncInt(pctxt, 5, "a");
  pctxt->indentLevel = 0;
  if (stat == 0) stat = xerEncEndElement(pctxt, "Msg");
  return stat;
}

TEST(EncodeBuffer, LengthInitAndReuse) {
  ASN1XEREncodeBuffer b;
  EXPECT_EQ(0, b.getMsgLen());
  ASSERT_EQ(0, encodeSample(b.getCtxtPtr()));
  EXPECT_EQ("\n<Msg>\n   <a>5</a>\n</Msg>", msgOf(b));
  const uint8_t state = b.getCtxtPtr()->writerState;
  b.init();
  EXPECT_EQ(0, b.getMsgLen());
  EXPECT_EQ(state, b.getCtxtPtr()->writerState);  // init touches the index only
  ASSERT_EQ(0, xerEncInt(b.getCtxtPtr(), 7, "b"));
  EXPECT_EQ("\n<b>7</b>", msgOf(b));

  std::unique_ptr<unsigned char[]> copy(b.getMsgCopy());
  ASSERT_NE(nullptr, copy.get());
  EXPECT_NE(b.getMsgPtr(), copy.get());
  EXPECT_EQ(0, std::memcmp(copy.get(), "\n<b>7</b>", 10));  // NUL after the copy
}

TEST(EncodeBuffer, ConstructorsAndFlags) {
  unsigned char block[64];
  ASN1Context* other = new ASN1Context();
  ASN1CtxtPtr hold(other);
  const struct {
    const char* name;
    std::function<ASN1XEREncodeBuffer*()> make;
    bool canonical, openType;
    unsigned char* memory;
  } cases[] = {
      {"default", [] { return new ASN1XEREncodeBuffer(); }, false, false, nullptr},
      {"canonical 0", [] { return new ASN1XEREncodeBuffer(uint8_t(0)); }, false, false, nullptr},
      {"canonical 1", [] { return new ASN1XEREncodeBuffer(uint8_t(1)); }, true, false, nullptr},
      {"other heap", [&] { return new ASN1XEREncodeBuffer(1, other->GetPtr(), 16); }, true, false, nullptr},
      {"block", [&] { return new ASN1XEREncodeBuffer(block, 64); }, false, false, block},
      {"block canonical open", [&] { return new ASN1XEREncodeBuffer(block, 64, 1, 1); }, true, true, block},
      {"block open only", [&] { return new ASN1XEREncodeBuffer(block, 64, 0, 1); }, false, true, block},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::memset(block, 'x', sizeof block);
    std::unique_ptr<ASN1XEREncodeBuffer> b(k.make());
    ASN1CTXT* pctxt = b->getCtxtPtr();
    EXPECT_EQ(k.canonical, rtCtxtTestFlag(pctxt, FLAG_CANONICAL) != 0);
    EXPECT_EQ(k.openType, rtCtxtTestFlag(pctxt, FLAG_OPEN_TYPE) != 0);
    EXPECT_EQ(WRITER_INITIAL, pctxt->writerState);
    EXPECT_TRUE(b->isA(ASN1MessageBufferIF::XER_ENCODE_BUFFER));
    EXPECT_FALSE(b->isA(ASN1MessageBufferIF::XER_DECODE_BUFFER));
    ASSERT_EQ(0, encodeSample(pctxt));
    const std::string want = k.canonical ? "<Msg><a>5</a></Msg>" : "\n<Msg>\n   <a>5</a>\n</Msg>";
    EXPECT_EQ(want, msgOf(*b));
    if (k.memory) {
      EXPECT_EQ(k.memory, b->getMsgPtr());
      EXPECT_EQ(want, std::string(reinterpret_cast<char*>(block), want.size()));
    }
    if (!k.canonical) {
      b->setCanonical();
      EXPECT_TRUE(rtCtxtTestFlag(pctxt, FLAG_CANONICAL));
    }
  }
}

TEST(EncodeBuffer, FixedBlockOverflowAndBadSizes) {
  unsigned char block[8];
  ASN1XEREncodeBuffer b(block, sizeof block);
  EXPECT_EQ(ERR_BUF_OVERFLOW, xerEncInt(b.getCtxtPtr(), 123456789, "abc"));
  try {
    ASN1XEREncodeBuffer bad(block, -1);
    FAIL() << "no exception";
  } catch (const ASN1MessageBuffer::RTLError& e) {
    EXPECT_EQ(ERR_BAD_PARAM, e.getStatus());
  }
  EXPECT_THROW(ASN1XEREncodeBuffer(1, nullptr, 16), RTLError);
}

TEST(EncodeBuffer, MessageFromAnotherHeapOutlivesTheBuffer) {
  ASN1XEREncodeBuffer owner;
  std::string text;
  const unsigned char* p;
  {
    ASN1XEREncodeBuffer b(1, owner.getCtxtPtr(), 4);  // grows beyond 4
    ASSERT_EQ(0, encodeSample(b.getCtxtPtr()));
    text = msgOf(b);
    p = b.getMsgPtr();
  }
  EXPECT_EQ("<Msg><a>5</a></Msg>", text);
  EXPECT_EQ(text, std::string(reinterpret_cast<const char*>(p), text.size()));  // ASan: still live
}

TEST(EncodeBuffer, WriteToFileAndByName) {
  ASN1XEREncodeBuffer b;
  const std::string path = tempPath("write.xml");
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(0, b.write(f));  // an empty message writes nothing
  ASSERT_EQ(0, encodeSample(b.getCtxtPtr()));
  ASSERT_EQ(0, xerEncEndDocument(b.getCtxtPtr()));  // the NUL is not part of the message
  EXPECT_EQ(b.getMsgLen(), b.write(f));
  EXPECT_EQ(0, std::fclose(f));  // still open after write
  EXPECT_EQ(msgOf(b), fileText(path));

  std::remove(path.c_str());
  EXPECT_EQ(b.getMsgLen(), b.write(path.c_str()));
  EXPECT_EQ(msgOf(b), fileText(path));
  std::remove(path.c_str());

  const std::string missing = tempPath("no-such-dir") + "/out.xml";
  EXPECT_EQ(-1, b.write(missing.c_str()));
  struct stat st;
  EXPECT_NE(0, ::stat(missing.c_str(), &st));
  EXPECT_EQ(-1, b.write(static_cast<const char*>(nullptr)));
}

TEST(EncodeBuffer, CopiesShareTheContext) {
  ASN1XEREncodeBuffer a;
  ASN1XEREncodeBuffer b(a);
  EXPECT_EQ(a.getCtxtPtr(), b.getCtxtPtr());
  EXPECT_EQ(3u, a.getContext()->getRefCount());  // a, b and the temporary
  ASN1XEREncodeBuffer c;
  c = a;
  EXPECT_EQ(a.getCtxtPtr(), c.getCtxtPtr());
}

// A reader that records what parse received; it may fire events at a handler
// or fail.
struct FakeReader : OSXMLReader {
  enum Kind { NONE, FILE_NAME, MEMORY, STREAM } kind = NONE;
  const char* fileName = nullptr;
  const unsigned char* data = nullptr;
  uint32_t length = 0;
  OSCInputStream* stream = nullptr;
  int calls = 0;
  int result = 0;
  std::function<void()> events;

  int run() {
    ++calls;
    if (events) events();
    return result;
  }
  void release() override {}
  int parse(const char* f) override {
    kind = FILE_NAME;
    fileName = f;
    return run();
  }
  int parse(const unsigned char* d, uint32_t n) override {
    kind = MEMORY;
    data = d;
    length = n;
    return run();
  }
  int parse(OSCInputStream& s) override {
    kind = STREAM;
    stream = &s;
    return run();
  }
  void setContentHandler(OSXMLContentHandler*) override {}
  void setErrorHandler(OSXMLErrorHandler*) override {}
  const char* getParseError(int32_t*, int32_t*) const override { return nullptr; }
};

// Counts its destructions.
struct CountedStream : OSCInputStream {
  int* destroyed;
  explicit CountedStream(int* d) : destroyed(d) {}
  ~CountedStream() override { ++*destroyed; }
  long read(unsigned char*, size_t) override { return 0; }
  int close() override { return 0; }
};

const unsigned char kDoc[] = "<a>5</a>";

TEST(DecodeBuffer, SourcesReachParse) {
  const char* name = "doc.xml";
  ASN1XERDecodeBuffer byName(name);
  ASN1XERDecodeBuffer byMemory(kDoc, 8);
  int destroyed = 0;
  CountedStream* s = new CountedStream(&destroyed);
  ASN1XERDecodeBuffer byStream(*s);

  EXPECT_EQ(name, byName.getXmlFileName());
  EXPECT_EQ(nullptr, byMemory.getXmlFileName());
  EXPECT_EQ(nullptr, byStream.getXmlFileName());
  for (ASN1XERDecodeBuffer* b : {&byName, &byMemory, &byStream}) {
    EXPECT_TRUE(b->isA(ASN1MessageBufferIF::XER_DECODE_BUFFER));
    EXPECT_FALSE(b->isA(ASN1MessageBufferIF::XER_ENCODE_BUFFER));
  }

  FakeReader r;
  EXPECT_EQ(0, byName.decodeXML(&r));
  EXPECT_EQ(FakeReader::FILE_NAME, r.kind);
  EXPECT_EQ(name, r.fileName);
  EXPECT_EQ(0, byMemory.decodeXML(&r));
  EXPECT_EQ(FakeReader::MEMORY, r.kind);
  EXPECT_EQ(kDoc, r.data);
  EXPECT_EQ(8u, r.length);
  EXPECT_EQ(0, byStream.decodeXML(&r));
  EXPECT_EQ(FakeReader::STREAM, r.kind);
  EXPECT_EQ(s, r.stream);
  EXPECT_EQ(3, r.calls);
  EXPECT_EQ(ERR_BAD_PARAM, byMemory.decodeXML(nullptr));
  EXPECT_EQ(0, destroyed);
}

TEST(DecodeBuffer, DecodeXMLStatuses) {
  ASN1XERDecodeBuffer b(kDoc, 8);
  ASN1CTXT* pctxt = b.getCtxtPtr();
  FakeReader r;
  // The handler decodes in the buffer's context; a reader that swallows
  // the handler's exception leaves the decoder's record there.
  ASN1XERSAXDecodeHandler h;
  ASN1MemBuf text;
  rtMemBufInit(pctxt, &text, 0);
  std::string content;
  int32_t value = 0;
  r.events = [&] {
    rtMemBufReset(&text);
    rtMemBufAppend(&text, content.data(), static_cast<uint32_t>(content.size()));
    xerDecInt(h.finalizeMemBuf(&b, text), &value);
  };

  const struct {
    const char* name;
    std::string content;
    int parseResult;
    int want;
  } cases[] = {
      {"good", "5", 0, 0},
      {"decoder fails", "5x", 0, ERR_BAD_CHAR},
      {"good after a failure", "6", 0, 0},
      {"parse fails", "7", ERR_XML_PARSE, ERR_XML_PARSE},
      {"good after a parse failure", "8", 0, 0},
      {"parse fails after a decoder failure", "5x", ERR_XML_DTD, ERR_XML_DTD},
      {"positive parse result is no failure", "9", 3, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    content = k.content;
    r.result = k.parseResult;
    EXPECT_EQ(k.want, b.decodeXML(&r));
    EXPECT_EQ(k.want, pctxt->errorInfo.status);
    if (k.parseResult < 0) {
      ASSERT_GE(pctxt->errorInfo.stkx, 1);
      const char* unit = pctxt->errorInfo.stack[pctxt->errorInfo.stkx - 1].module;
      EXPECT_NE(nullptr, std::strstr(unit, "ASN1XERDecodeBuffer")) << unit;
    }
  }
  rtMemBufFree(&text);
}

TEST(DecodeBuffer, HandlerExceptionsPassThrough) {
  ASN1XERDecodeBuffer b(kDoc, 8);
  FakeReader r;
  ASN1XERSAXDecodeHandler h;
  r.events = [&] { h.throwSAXException(ERR_BAD_VALUE, "gen.cpp", 3); };
  try {
    b.decodeXML(&r);
    FAIL() << "no exception";
  } catch (OSRTSAXException& e) {
    EXPECT_EQ(ERR_BAD_VALUE, e.getStatus());
  }
  r.events = [] { throw RTLError(ERR_NO_MEMORY); };
  EXPECT_THROW(b.decodeXML(&r), RTLError);
  EXPECT_THROW(b.throwSAXException(ERR_BAD_HEX, nullptr, 0), OSRTSAXExceptionImpl);
  EXPECT_EQ(0, b.getCtxtPtr()->errorInfo.status);  // the buffer's throw records nothing
}

TEST(DecodeBuffer, InitBufferCountsTheTextWithoutItsNul) {
  ASN1XERDecodeBuffer b(kDoc, 8);
  ASN1CTXT* pctxt = b.getCtxtPtr();
  const char* hex = "ABCD";
  ASSERT_EQ(0, b.initBuffer(hex));
  EXPECT_EQ(4u, pctxt->msgBuffer.size);
  EXPECT_EQ(0u, pctxt->msgBuffer.index);
  // Decoders that count msgBuffer.size read the text and no more.
  ASN1DynOctStr os{};
  ASSERT_EQ(0, xmlDecDynOctStr(pctxt, &os));
  ASSERT_EQ(2u, os.octetCount);
  EXPECT_EQ(0xAB, os.data[0]);
  EXPECT_EQ(0xCD, os.data[1]);

  ASSERT_EQ(0, b.initBuffer(static_cast<const char*>(nullptr)));
  EXPECT_EQ(0u, pctxt->msgBuffer.size);
  ASSERT_NE(nullptr, pctxt->msgBuffer.data);
  EXPECT_EQ(0, pctxt->msgBuffer.data[0]);

  const ASN1BUFFER before = pctxt->msgBuffer;
  const uint8_t stkx = pctxt->errorInfo.stkx;
  const uint16_t units[] = {'A', 0};
  EXPECT_EQ(ERR_NOT_SUPPORTED, b.initBuffer(units));
  EXPECT_EQ(before.data, pctxt->msgBuffer.data);
  EXPECT_EQ(before.size, pctxt->msgBuffer.size);
  EXPECT_EQ(stkx, pctxt->errorInfo.stkx);  // nothing recorded
}

// The largest text of one element. Text is collected as the handlers do
// it: through rtMemBufAppend in one piece or byte by byte, or copied into
// spare room first and appended only when the room runs out; then it is
// installed with finalizeMemBuf. Text up to the limit decodes whole; one
// byte more is refused with ERR_TOO_BIG, at the append or at the
// installation, and the buffer never holds more than the limit and a NUL.
TEST(DecodeBuffer, TextLimitRefusesTextPastIt) {
  constexpr uint32_t kLimit = 64;
  enum Way { WHOLE, BYTES, SPARE_ROOM };
  // The handlers' way: memcpy while there is room, rtMemBufAppend after.
  const auto collect = [](ASN1MemBuf& m, const std::string& text, Way way) {
    for (size_t at = 0; at < text.size();) {
      const uint32_t n = way == WHOLE ? static_cast<uint32_t>(text.size()) : 1;
      if (way == SPARE_ROOM && m.buffer != nullptr && m.bufsize - m.usedCount >= n) {
        std::memcpy(m.buffer + m.usedCount, text.data() + at, n);
        m.usedCount += n;
      } else {
        const int stat = rtMemBufAppend(&m, text.data() + at, n);
        if (stat != 0) return stat;
      }
      at += n;
    }
    return 0;
  };
  for (uint32_t limit : {kLimit, 0u}) {
    for (Way way : {WHOLE, BYTES, SPARE_ROOM}) {
      for (uint32_t size : {0u, 1u, kLimit - 1, kLimit, kLimit + 1, kLimit + 2, 3 * kLimit}) {
        SCOPED_TRACE("limit " + std::to_string(limit) + ", way " + std::to_string(way) + ", " +
                     std::to_string(size) + " bytes");
        ASN1XERDecodeBuffer b(kDoc, 8);
        b.setMaxTextSize(limit);
        EXPECT_EQ(limit, b.getMaxTextSize());
        ASN1CTXT* pctxt = b.getCtxtPtr();
        ASN1XERSAXDecodeHandler h;
        ASN1MemBuf m;
        rtMemBufInit(pctxt, &m, 16);
        std::string text(size, 'x');
        for (uint32_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
        int stat = collect(m, text, way);
        const char* got = nullptr;
        if (stat == 0) {
          try {
            const ASN1CTXT* c = h.finalizeMemBuf(&b, m);
            got = reinterpret_cast<const char*>(c->msgBuffer.data + c->msgBuffer.index);
          } catch (const RTLError& e) {
            stat = e.getStatus();
          }
        }
        if (limit != 0 && size > limit) {
          EXPECT_EQ(ERR_TOO_BIG, stat);
          EXPECT_EQ(ERR_TOO_BIG, pctxt->errorInfo.status);
        } else {
          EXPECT_EQ(0, stat);
          if (got != nullptr) {
            EXPECT_EQ(text, got);
          }
        }
        if (limit != 0) {
          EXPECT_LE(m.bufsize, limit + 1) << "the buffer grew past the limit";
        }
        rtMemBufFree(&m);
      }
    }
  }
}

// A limit set once a buffer has grown past it still holds: the spare room
// is no way around it.
TEST(DecodeBuffer, TextLimitHoldsForABufferThatGrewBeforeIt) {
  ASN1XERDecodeBuffer b(kDoc, 8);
  ASN1CTXT* pctxt = b.getCtxtPtr();
  ASN1XERSAXDecodeHandler h;
  ASN1MemBuf m;
  rtMemBufInit(pctxt, &m, 0);
  ASSERT_EQ(0, rtMemBufPreAllocate(&m, 4096));
  b.setMaxTextSize(10);
  EXPECT_EQ(ERR_TOO_BIG, rtMemBufAppend(&m, "12345678901", 11));
  EXPECT_EQ(0u, m.usedCount) << "a refused append copies nothing";
  std::memcpy(m.buffer, "12345678901", 11);  // as a handler copies into spare room
  m.usedCount = 11;
  try {
    h.finalizeMemBuf(&b, m);
    ADD_FAILURE() << "no exception";
  } catch (const RTLError& e) {
    EXPECT_EQ(ERR_TOO_BIG, e.getStatus());
  }
  m.usedCount = 10;
  EXPECT_STREQ("1234567890", reinterpret_cast<const char*>(h.finalizeMemBuf(&b, m)->msgBuffer.data));
  rtMemBufFree(&m);
}

TEST(DecodeBuffer, CallerContextAndOpenType) {
  ASN1XEREncodeBuffer enc;
  ASN1XERDecodeBuffer b(kDoc, 8, 1, enc.getContext());
  EXPECT_EQ(enc.getCtxtPtr(), b.getCtxtPtr());
  EXPECT_TRUE(rtCtxtTestFlag(enc.getCtxtPtr(), FLAG_OPEN_TYPE));
  int destroyed = 0;
  ASN1XERDecodeBuffer s(*new CountedStream(&destroyed), 1);
  EXPECT_TRUE(rtCtxtTestFlag(s.getCtxtPtr(), FLAG_OPEN_TYPE));
  ASN1XERDecodeBuffer f("x.xml");
  EXPECT_FALSE(rtCtxtTestFlag(f.getCtxtPtr(), FLAG_OPEN_TYPE));
  f.setOpenType();
  EXPECT_TRUE(rtCtxtTestFlag(f.getCtxtPtr(), FLAG_OPEN_TYPE));
}

TEST(DecodeBuffer, StreamCopiesDestroyTheStreamOnce) {
  // Each case builds buffers over two counted streams and a memory source,
  // copies and assigns them around, and checks how many streams are gone
  // while it runs and at the end.
  const struct {
    const char* name;
    std::function<void(ASN1XERDecodeBuffer& s1, ASN1XERDecodeBuffer& s2, ASN1XERDecodeBuffer& m,
                       int* destroyed)>
        run;
  } cases[] = {
      {"copy", [](ASN1XERDecodeBuffer& s1, ASN1XERDecodeBuffer&, ASN1XERDecodeBuffer&, int* d) {
         { ASN1XERDecodeBuffer c(s1); }
         EXPECT_EQ(0, d[0]);
       }},
      {"copy outlives the original",
       [](ASN1XERDecodeBuffer& s1, ASN1XERDecodeBuffer&, ASN1XERDecodeBuffer&, int* d) {
         auto* c = new ASN1XERDecodeBuffer(s1);
         s1 = ASN1XERDecodeBuffer(kDoc, 8);  // s1 lets go of its share
         EXPECT_EQ(0, d[0]);
         FakeReader r;
         EXPECT_EQ(0, c->decodeXML(&r));
         EXPECT_EQ(FakeReader::STREAM, r.kind);
         delete c;
         EXPECT_EQ(1, d[0]);
       }},
      {"self-assignment", [](ASN1XERDecodeBuffer& s1, ASN1XERDecodeBuffer&, ASN1XERDecodeBuffer&, int* d) {
         ASN1XERDecodeBuffer& self = s1;
         s1 = self;
         EXPECT_EQ(0, d[0]);
         FakeReader r;
         s1.decodeXML(&r);
         EXPECT_EQ(FakeReader::STREAM, r.kind);
       }},
      {"stream over stream", [](ASN1XERDecodeBuffer& s1, ASN1XERDecodeBuffer& s2, ASN1XERDecodeBuffer&, int* d) {
         s2 = s1;  // s2's own stream goes now, and only it
         EXPECT_EQ(0, d[0]);
         EXPECT_EQ(1, d[1]);
       }},
      {"memory over stream", [](ASN1XERDecodeBuffer& s1, ASN1XERDecodeBuffer&, ASN1XERDecodeBuffer& m, int* d) {
         s1 = m;
         EXPECT_EQ(1, d[0]);
         EXPECT_EQ(nullptr, s1.getXmlFileName());
         FakeReader r;
         s1.decodeXML(&r);
         EXPECT_EQ(FakeReader::MEMORY, r.kind);
       }},
      {"stream over memory", [](ASN1XERDecodeBuffer& s1, ASN1XERDecodeBuffer&, ASN1XERDecodeBuffer& m, int* d) {
         m = s1;
         ASN1XERDecodeBuffer keep(m);
         s1 = keep;
         m = keep;
         EXPECT_EQ(0, d[0]);
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    int destroyed[2] = {0, 0};
    {
      ASN1XERDecodeBuffer s1(*new CountedStream(&destroyed[0]));
      ASN1XERDecodeBuffer s2(*new CountedStream(&destroyed[1]));
      ASN1XERDecodeBuffer m(kDoc, 8);
      k.run(s1, s2, m, destroyed);
    }
    EXPECT_EQ(1, destroyed[0]);
    EXPECT_EQ(1, destroyed[1]);
  }
}

}  // namespace
