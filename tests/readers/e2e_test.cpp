// End to end: records written by the encoders, read back through each
// reader by a handler derived from ASN1XERSAXDecodeHandler, from a file, a
// memory block and a stream; and the failures that leave decodeXML.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "readerTestUtil.h"
#include "recordCodec.h"

namespace {

std::vector<Record> sampleRecords() {
  std::vector<Record> v(3);
  Record& a = v[0];
  a.i = std::numeric_limits<int32_t>::min();
  a.u = std::numeric_limits<uint32_t>::max();
  a.big = std::numeric_limits<int64_t>::min();
  a.flag = 1;
  a.r = 1.0 / 3;
  a.special = std::numeric_limits<double>::infinity();
  a.octets = {0x00, 0xAB, 0xFF, 0x10};
  a.bitCount = 11;
  a.bits = {0xA5, 0xE0};
  a.oid = {1, 2, 840, 113549, 1, 4294967295u};
  // Every C0 control, markup characters and quotes.
  for (char ch = 1; ch < 32; ++ch) a.ascii += ch;
  a.ascii += "a<b&c>d\"e'f]]>";
  a.utf8 = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 x\x7F";
  a.items = {{1, "one"}, {-2, "two <2>"}, {3, "\x02three\x1F"}};

  Record& b = v[1];
  b.i = 0;
  b.big = std::numeric_limits<int64_t>::max();
  b.r = -0.0;
  b.special = -std::numeric_limits<double>::infinity();
  b.oid = {2, 999};
  // Empty strings, no octets, no bits, no items.

  Record& c = v[2];
  c.i = 17;
  c.u = 1;
  c.r = 1.7976931348623157e308;
  c.special = std::numeric_limits<double>::quiet_NaN();
  c.octets.assign(300, 0x5A);
  c.bitCount = 64;
  c.bits.assign(8, 0x81);
  c.oid = {0, 39};
  c.ascii = std::string(1000, 'x') + "\x01";
  c.utf8 = "  leading and trailing spaces kept  ";
  for (int k = 0; k < 50; ++k) c.items.push_back({k, std::string(k, 'y')});
  return v;
}

std::string encodeDocument(const std::vector<Record>& recs, bool canonical) {
  ASN1XEREncodeBuffer enc(canonical ? 1 : 0);
  ASN1CTXT* c = enc.getCtxtPtr();
  int stat = canonical ? 0 : xerEncStartDocument(c);
  if (stat == 0) stat = xerEncStartElement(c, "Recs", nullptr);
  ++c->indentLevel;
  for (const Record& r : recs)
    if (stat == 0) stat = writeRecord(c, r);
  --c->indentLevel;
  if (stat == 0) stat = xerEncEndElement(c, "Recs");
  if (stat == 0) stat = xerEncEndDocument(c);
  if (stat != 0) throw std::runtime_error("encoding failed: " + std::to_string(stat));
  return std::string(reinterpret_cast<const char*>(enc.getMsgPtr()), enc.getMsgLen());
}

void expectSameReal(double want, double got) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << got;
  } else {
    EXPECT_EQ(want, got);
    EXPECT_EQ(std::signbit(want), std::signbit(got));
  }
}

void expectSame(const Record& want, const Record& got) {
  EXPECT_EQ(want.i, got.i);
  EXPECT_EQ(want.u, got.u);
  EXPECT_EQ(want.big, got.big);
  EXPECT_EQ(want.flag, got.flag);
  expectSameReal(want.r, got.r);
  expectSameReal(want.special, got.special);
  EXPECT_EQ(want.octets, got.octets);
  EXPECT_EQ(want.bitCount, got.bitCount);
  EXPECT_EQ(want.bits, got.bits);
  EXPECT_EQ(want.oid, got.oid);
  EXPECT_EQ(want.ascii, got.ascii);
  EXPECT_EQ(want.utf8, got.utf8);
  EXPECT_EQ(want.items, got.items);
}

// What a document written by encodeDocument decodes to. Canonical XER writes
// a carriage return as itself, which every conforming reader turns into a
// line feed: only the basic form, which writes "&#13;", carries it through.
std::vector<Record> decodedRecords(bool canonical) {
  std::vector<Record> want = sampleRecords();
  if (canonical) {
    for (Record& r : want) std::replace(r.ascii.begin(), r.ascii.end(), '\r', '\n');
  }
  return want;
}

void expectRecords(const std::vector<Record>& want, const std::vector<Record>& got) {
  ASSERT_EQ(want.size(), got.size());
  for (size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE(k);
    expectSame(want[k], got[k]);
  }
}

enum SourceKind { FILE_SOURCE, MEMORY_SOURCE, STREAM_SOURCE };

// A decode buffer over doc: the file (which holds doc), the memory block
// (in the shared context when one is given) or a stream of chunk-byte reads.
std::unique_ptr<ASN1XERDecodeBuffer> newBuffer(const std::string& doc, SourceKind kind, const TempFile& file,
                                               ASN1Context* shared = nullptr, size_t chunk = 4093) {
  if (kind == FILE_SOURCE) return std::unique_ptr<ASN1XERDecodeBuffer>(new ASN1XERDecodeBuffer(file.path()));
  if (kind == MEMORY_SOURCE) {
    return std::unique_ptr<ASN1XERDecodeBuffer>(
        new ASN1XERDecodeBuffer(bytes(doc), static_cast<uint32_t>(doc.size()), 0, shared));
  }
  return std::unique_ptr<ASN1XERDecodeBuffer>(new ASN1XERDecodeBuffer(*new ChunkStream(doc, chunk)));
}

template <class R>
class EndToEnd : public ::testing::Test {
 protected:
  // Decodes doc from the given kind of source through a reader of type R;
  // the records decoded go to out.
  int decode(const std::string& doc, SourceKind kind, std::vector<Record>* out,
             ASN1Context* shared = nullptr) {
    TempFile file("e2e.xml", doc);
    std::unique_ptr<ASN1XERDecodeBuffer> buf = newBuffer(doc, kind, file, shared);
    RecordHandler handler(*buf);
    R reader(&handler);
    int stat = buf->decodeXML(&reader);
    EXPECT_EQ(stat, buf->getStatus());
    if (out != nullptr) *out = handler.records;
    return stat;
  }
};
TYPED_TEST_SUITE(EndToEnd, ReaderTypes, ReaderNames);

TYPED_TEST(EndToEnd, RoundTrip) {
  for (bool canonical : {false, true}) {
    const std::string doc = encodeDocument(sampleRecords(), canonical);
    for (SourceKind kind : {FILE_SOURCE, MEMORY_SOURCE, STREAM_SOURCE}) {
      SCOPED_TRACE(std::string(canonical ? "canonical" : "basic") + " source " + std::to_string(kind));
      std::vector<Record> got;
      EXPECT_EQ(0, this->decode(doc, kind, &got));
      expectRecords(decodedRecords(canonical), got);
    }
  }
}

// A primitive decoder's failure stops the parse with the SAX exception,
// which leaves decodeXML as thrown; the decoder has recorded its status on
// the context. A later good document on the same context decodes cleanly.
TYPED_TEST(EndToEnd, DecoderFailures) {
  const struct {
    const char* field;
    int status;
    bool recorded;  // by a decoder on the context, not by the handler alone
  } cases[] = {
      {"<i>12x</i>", ERR_BAD_CHAR, true},
      {"<i>2147483648</i>", ERR_TOO_BIG, true},
      {"<u>-1</u>", ERR_BAD_CHAR, true},
      {"<flag><maybe/></flag>", ERR_BAD_VALUE, true},
      {"<r>1.2.3</r>", ERR_BAD_REAL, true},
      {"<os>0G</os>", ERR_BAD_HEX, true},
      {"<bs>102</bs>", ERR_BAD_BINARY, true},
      {"<oid>3.1</oid>", ERR_BAD_OBJID, true},
      {"<utf8>a<bogus/></utf8>", ERR_BAD_VALUE, false},
      {"<nope/>", ERR_NAME_NOT_FOUND, false},
  };
  const std::string good = encodeDocument(sampleRecords(), true);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.field);
    const std::string doc = std::string("<Recs><Rec><i>5</i>") + k.field + "<u>7</u></Rec></Recs>";
    ASN1CtxtPtr shared(new ASN1Context);
    try {
      this->decode(doc, MEMORY_SOURCE, nullptr, shared.get());
      ADD_FAILURE() << "no exception";
    } catch (OSRTSAXExceptionImpl& e) {
      EXPECT_EQ(k.status, e.getStatus());
      EXPECT_NE(nullptr, e.getSrcFileName());
    }
    if (k.recorded) {
      EXPECT_EQ(k.status, shared->getStatus());
    }
    std::vector<Record> got;
    EXPECT_EQ(0, this->decode(good, MEMORY_SOURCE, &got, shared.get()));
    EXPECT_EQ(3u, got.size());
  }
}

// Malformed or refused documents: decodeXML returns the reader's status and
// records it on the context, from every kind of source; a truncated
// document never decodes as a success.
TYPED_TEST(EndToEnd, ParseFailures) {
  const std::string good = encodeDocument(sampleRecords(), false);
  const struct {
    std::string doc;
    int status;
  } cases[] = {
      {good.substr(0, good.size() - 3), ERR_XML_PARSE},
      {good.substr(0, good.size() / 2), ERR_XML_PARSE},
      {"<Recs><Rec><i>1</j></Rec></Recs>", ERR_XML_PARSE},
      {"", ERR_XML_PARSE},
      {good + "<Recs/>", ERR_XML_PARSE},
      {"<!DOCTYPE Recs [<!ENTITY e SYSTEM \"/etc/passwd\">]><Recs>&e;</Recs>", ERR_XML_DTD},
  };
  for (const auto& k : cases) {
    for (SourceKind kind : {FILE_SOURCE, MEMORY_SOURCE, STREAM_SOURCE}) {
      SCOPED_TRACE(k.doc.substr(0, 60) + " source " + std::to_string(kind));
      EXPECT_EQ(k.status, this->decode(k.doc, kind, nullptr));
    }
    ASN1CtxtPtr shared(new ASN1Context);
    EXPECT_EQ(k.status, this->decode(k.doc, MEMORY_SOURCE, nullptr, shared.get()));
    EXPECT_EQ(k.status, shared->getStatus());
    EXPECT_EQ(0, this->decode(good, MEMORY_SOURCE, nullptr, shared.get()));
  }
  // A missing file and a failing stream give their own statuses.
  const std::string missingName = ::testing::TempDir() + "xerrt_missing.xml";  // borrowed by the buffer
  ASN1XERDecodeBuffer missing(missingName.c_str());
  RecordHandler h1(missing);
  TypeParam r1(&h1);
  EXPECT_EQ(ERR_OPEN_FAILED, missing.decodeXML(&r1));
  EXPECT_EQ(ERR_OPEN_FAILED, missing.getStatus());

  ChunkStream* broken = new ChunkStream(good, 100);
  broken->failAfter = 250;
  broken->failStatus = ERR_READ_FAILED;
  ASN1XERDecodeBuffer fromStream(*broken);
  RecordHandler h2(fromStream);
  TypeParam r2(&h2);
  EXPECT_EQ(ERR_READ_FAILED, fromStream.decodeXML(&r2));
  EXPECT_EQ(ERR_READ_FAILED, fromStream.getStatus());
}

}  // namespace

namespace {

// Throws at its second start event: kind 0 the SAX exception, 1 RTLError,
// 2 an exception of no library type.
class ThrowingHandler : public ASN1XERSAXDecodeHandler {
 public:
  explicit ThrowingHandler(int kind) : kind(kind) {}
  void startElement(const char*, const char*, const char*, const char* const*) override {
    if (++starts != 2) return;
    if (kind == 0) throwSAXException(ERR_BAD_VALUE, "gen.cpp", 31);
    if (kind == 1) throw RTLError(ERR_NO_MEMORY);
    throw std::out_of_range("elsewhere");
  }
  int kind;
  int starts = 0;
};

// Exceptions of every kind leave decodeXML as thrown, through both readers
// and from each kind of source; the reader and the buffer's context are
// then fit for the next document.
TYPED_TEST(EndToEnd, HandlerExceptionsLeaveDecodeXML) {
  const std::string doc = encodeDocument(sampleRecords(), false);
  for (int kind = 0; kind < 3; ++kind) {
    for (SourceKind source : {FILE_SOURCE, MEMORY_SOURCE, STREAM_SOURCE}) {
      SCOPED_TRACE("kind " + std::to_string(kind) + " source " + std::to_string(source));
      TempFile file("throw.xml", doc);
      std::unique_ptr<ASN1XERDecodeBuffer> buf = newBuffer(doc, source, file, nullptr, 7);
      ThrowingHandler thrower(kind);
      TypeParam reader(&thrower);
      int caught = -1;
      try {
        buf->decodeXML(&reader);
      } catch (OSRTSAXExceptionImpl& e) {
        caught = 0;
        EXPECT_EQ(ERR_BAD_VALUE, e.getStatus());
        EXPECT_STREQ("gen.cpp", e.getSrcFileName());
        EXPECT_EQ(31, e.getSrcLineNum());
      } catch (const RTLError& e) {
        caught = 1;
        EXPECT_EQ(ERR_NO_MEMORY, e.getStatus());
      } catch (const std::out_of_range& e) {
        caught = 2;
        EXPECT_STREQ("elsewhere", e.what());
      } catch (...) {
      }
      EXPECT_EQ(kind, caught);
      EXPECT_EQ(2, thrower.starts);
      int32_t status = 0;
      EXPECT_EQ(kind == 0 ? 1 : 0, thrower.getErrorInfo(&status, nullptr, nullptr));
      // The same reader, given a decoding handler, reads a good document.
      ASN1XERDecodeBuffer good(bytes(doc), uint32_t(doc.size()), 0, nullptr);
      RecordHandler handler(good);
      reader.setContentHandler(&handler);
      EXPECT_EQ(0, good.decodeXML(&reader));
      EXPECT_EQ(sampleRecords().size(), handler.records.size());
    }
  }
}

// A stream-kind buffer whose stream hands out one byte per read: every run
// of text, reference and tag is split, and the records still come back.
TYPED_TEST(EndToEnd, OneByteStream) {
  for (bool canonical : {false, true}) {
    SCOPED_TRACE(canonical ? "canonical" : "basic");
    const std::string doc = encodeDocument(sampleRecords(), canonical);
    ChunkStream* stream = new ChunkStream(doc, 1);
    ASN1XERDecodeBuffer buf(*stream);
    RecordHandler handler(buf);
    TypeParam reader(&handler);
    EXPECT_EQ(0, buf.decodeXML(&reader));
    EXPECT_GE(stream->reads, static_cast<long>(doc.size()));
    expectRecords(decodedRecords(canonical), handler.records);
  }
}

// A pipe, as standard input would be: the writer hands over a few bytes at
// a time, so reads come back short wherever the writes left off.
TYPED_TEST(EndToEnd, PipeSource) {
  const std::string doc = encodeDocument(sampleRecords(), false);
  int fds[2];
  ASSERT_EQ(0, ::pipe(fds));
  std::thread writer([&doc, fd = fds[1]] {
    for (size_t at = 0; at < doc.size(); at += 3) {
      const size_t n = doc.size() - at < 3 ? doc.size() - at : 3;
      if (::write(fd, doc.data() + at, n) != static_cast<ssize_t>(n)) break;
    }
    ::close(fd);
  });
  int stat = -1;
  std::vector<Record> got;
  {
    ASN1XERDecodeBuffer buf(*new OSCFileInputStream(fds[0]));
    RecordHandler handler(buf);
    TypeParam reader(&handler);
    stat = buf.decodeXML(&reader);
    got = handler.records;
  }
  writer.join();
  ::close(fds[0]);
  EXPECT_EQ(0, stat);
  expectRecords(decodedRecords(false), got);
}

// Documents with a DOCTYPE are refused through decodeXML from every source,
// external entities and entity bombs among them, before any element
// reaches the handler; the status is recorded on the context, and the
// reader and context then decode a good document.
TYPED_TEST(EndToEnd, DoctypeRefused) {
  TempFile secret("e2e_secret.xml", "<Rec><i>1</i></Rec>");
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE Recs [\n<!ENTITY l0 \"lol\">\n";
  for (int k = 1; k <= 10; ++k) {
    std::string ref = "&l" + std::to_string(k - 1) + ";";
    laughs += "<!ENTITY l" + std::to_string(k) + " \"";
    for (int j = 0; j < 10; ++j) laughs += ref;
    laughs += "\">\n";
  }
  laughs += "]>\n<Recs><Rec><ascii>&l10;</ascii></Rec></Recs>";
  const std::string docs[] = {
      "<!DOCTYPE Recs><Recs/>",
      "<!DOCTYPE Recs SYSTEM \"http://127.0.0.1:9/recs.dtd\"><Recs/>",
      std::string("<!DOCTYPE Recs [<!ENTITY e SYSTEM \"") + secret.path() + "\">]><Recs>&e;</Recs>",
      std::string("<!DOCTYPE Recs [<!ENTITY e SYSTEM \"file://") + secret.path() + "\">]><Recs>&e;</Recs>",
      std::string("<!DOCTYPE Recs [<!ENTITY % p SYSTEM \"") + secret.path() + "\">%p;]><Recs/>",
      laughs,
  };
  const std::string good = encodeDocument(sampleRecords(), true);
  for (const std::string& doc : docs) {
    for (SourceKind source : {FILE_SOURCE, MEMORY_SOURCE, STREAM_SOURCE}) {
      SCOPED_TRACE(doc.substr(0, 70) + " source " + std::to_string(source));
      TempFile file("dtd.xml", doc);
      ASN1CtxtPtr shared(new ASN1Context);
      std::unique_ptr<ASN1XERDecodeBuffer> buf = newBuffer(doc, source, file, shared.get(), 5);
      RecordHandler handler(*buf);
      TypeParam reader(&handler);
      EXPECT_EQ(ERR_XML_DTD, buf->decodeXML(&reader));
      EXPECT_EQ(ERR_XML_DTD, buf->getStatus());
      EXPECT_TRUE(handler.records.empty());
      EXPECT_NE(nullptr, reader.getParseError(nullptr, nullptr));

      ASN1XERDecodeBuffer again(bytes(good), uint32_t(good.size()), 0, shared.get());
      RecordHandler h2(again);
      reader.setContentHandler(&h2);
      EXPECT_EQ(0, again.decodeXML(&reader));
      EXPECT_EQ(0, shared->getStatus());
      EXPECT_EQ(sampleRecords().size(), h2.records.size());
      EXPECT_EQ(nullptr, reader.getParseError(nullptr, nullptr));
    }
  }
}

}  // namespace
