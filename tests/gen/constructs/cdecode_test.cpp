// The C entry points' memory path for documents longer than a reader takes
// in one call: such a document goes to the reader as consecutive chunks.
// With the most a reader takes made small, real documents are split at
// every kind of place (inside a tag, inside text, inside a UTF-8
// sequence) and must decode as whole, through both readers, with failures
// reported at the same element and line as unsplit.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConstructsDec.hpp"
#include "asn1XerCDecode.hpp"

namespace {

struct Ctxt {
  ASN1CTXT c;
  Ctxt() { EXPECT_EQ(0, rtInitContext(&c, nullptr)); }
  ~Ctxt() { rtFreeContext(&c); }
};

// The document of a Tree as the encoder writes it.
std::string encodeTree(const Tree& t) {
  Ctxt enc;
  int stat = xerSetEncBufPtr(&enc.c, nullptr, 0, 0);
  if (stat == 0) stat = xerEncStartDocument(&enc.c);
  if (stat == 0) stat = xerEnc_Tree(&enc.c, &t, nullptr);
  if (stat == 0) stat = xerEncEndDocument(&enc.c);
  EXPECT_EQ(0, stat);
  return std::string(reinterpret_cast<const char*>(xerGetMsgPtr(&enc.c)), xerGetMsgLen(&enc.c));
}

const char* const kReaders[] = {"libxml2", "expat", "builtin"};

// Splits of one byte put a boundary everywhere; the others move the
// boundaries of the longer tokens and of the two-, three- and four-byte
// UTF-8 sequences to each offset within them.
const size_t kMaxBlocks[] = {1, 2, 3, 5, 7, 64};

TEST(CDecodeChunks, ChunkedStreamServesInOrderAtMostTheMaximum) {
  const unsigned char data[] = "0123456789";
  xerrt_cdec::ChunkedMemoryStream in(data, 10, 4);
  unsigned char buf[16];
  std::vector<long> reads;
  std::string got;
  for (long n; (n = in.read(buf, sizeof buf)) > 0;) {
    reads.push_back(n);
    got.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
  }
  EXPECT_EQ((std::vector<long>{4, 4, 2}), reads);
  EXPECT_EQ("0123456789", got);
  // A read asking for less than the maximum gets what it asks for.
  xerrt_cdec::ChunkedMemoryStream small(data, 10, 4);
  EXPECT_EQ(3, small.read(buf, 3));
  EXPECT_EQ(4, small.read(buf, 16));
  EXPECT_EQ(0, std::memcmp(buf, "3456", 4));
}

TEST(CDecodeChunks, SplitDocumentsDecodeWhole) {
  // Text with characters of two, three and four bytes, and escapes.
  Tree leaves[2] = {};
  leaves[0].label = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E <&> end";
  leaves[1].label = "\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\xC3\xA9";
  Tree root = {};
  root.label = "root-with-a-longer-label";
  root.children.n = 2;
  root.children.elem = leaves;
  const std::string doc = encodeTree(root);
  const auto* data = reinterpret_cast<const unsigned char*>(doc.data());
  std::vector<size_t> maxBlocks(std::begin(kMaxBlocks), std::end(kMaxBlocks));
  maxBlocks.push_back(doc.size() - 1);  // the last byte alone
  maxBlocks.push_back(doc.size());      // whole, no chunks
  Ctxt dec;
  for (const char* reader : kReaders) {
    for (size_t max : maxBlocks) {
      SCOPED_TRACE(std::string(reader) + ", chunks of " + std::to_string(max));
      Tree got = {};
      const int stat = xerrt_cdec::decode<TreeSAXHandler>(&dec.c, xerrt_cdec::memorySource(data, doc.size(), max),
                                                          reader, &got);
      ASSERT_EQ(0, stat) << xerGetErrorPath(&dec.c);
      EXPECT_TRUE(xerEqual_Tree(&root, &got));
      rtMemHeapFreeAll(&dec.c.memHeap);
    }
  }
}

// A list's items handed on one at a time from a split document.
int countItem(void* arg, const Outer* item) {
  auto* seen = static_cast<std::vector<int32_t>*>(arg);
  seen->push_back(item->t == Outer_inner && item->u.inner.t == Inner_num ? item->u.inner.u.num : -1);
  return 0;
}

TEST(CDecodeChunks, SplitDocumentsHandItemsOn) {
  const std::string doc =
      "<Choices><inner><num>1</num></inner>\n<inner><num>-22</num></inner>\n"
      "<inner><num>333</num></inner></Choices>";
  const auto* data = reinterpret_cast<const unsigned char*>(doc.data());
  Ctxt dec;
  for (const char* reader : kReaders) {
    for (size_t max : kMaxBlocks) {
      SCOPED_TRACE(std::string(reader) + ", chunks of " + std::to_string(max));
      std::vector<int32_t> seen;
      const int stat = xerrt_cdec::decodeItems<ChoicesSAXHandler, Outer>(
          &dec.c, xerrt_cdec::memorySource(data, doc.size(), max), reader, countItem, &seen);
      EXPECT_EQ(0, stat) << xerGetErrorPath(&dec.c);
      EXPECT_EQ((std::vector<int32_t>{1, -22, 333}), seen);
    }
  }
}

TEST(CDecodeChunks, SplitDocumentsFailWhereWhole) {
  const struct {
    const char* doc;
    int status;
    const char* path;
    int32_t line;
  } cases[] = {
      {"<Tree><label>r\xC3\xA9</label><children>\n<Tree><label>a</label><children/></Tree>\n"
       "<Tree><label>b</label><bogus/></Tree></children></Tree>",
       ERR_NAME_NOT_FOUND, "/Tree/children/Tree[2]/bogus", 3},
      {"<Tree><label>r</label>\n<children></Tree>", ERR_XML_PARSE, nullptr, 2},
      // A UTF-8 sequence cut short in text, past a split.
      {"<Tree><label>\n\n\xE2\x82</label><children/></Tree>", 0, nullptr, 3},
  };
  Ctxt dec;
  for (const auto& c : cases) {
    const auto* data = reinterpret_cast<const unsigned char*>(c.doc);
    const size_t len = std::strlen(c.doc);
    for (const char* reader : kReaders) {
      Tree got = {};
      const int whole = xerrt_cdec::decode<TreeSAXHandler>(&dec.c, xerrt_cdec::memorySource(data, len), reader, &got);
      const std::string wholePath = xerGetErrorPath(&dec.c);
      int32_t wholeLine = 0, column = 0;
      xerGetErrorPosition(&dec.c, &wholeLine, &column);
      if (c.status != 0) {
        EXPECT_EQ(c.status, whole) << reader;
      }
      EXPECT_NE(0, whole) << reader;
      if (c.path != nullptr) {
        EXPECT_EQ(c.path, wholePath) << reader;
      }
      EXPECT_EQ(c.line, wholeLine) << reader;
      for (size_t max : kMaxBlocks) {
        SCOPED_TRACE(std::string(reader) + ", chunks of " + std::to_string(max));
        got = Tree{};
        const int stat =
            xerrt_cdec::decode<TreeSAXHandler>(&dec.c, xerrt_cdec::memorySource(data, len, max), reader, &got);
        int32_t line = 0;
        xerGetErrorPosition(&dec.c, &line, &column);
        EXPECT_EQ(whole, stat);
        EXPECT_EQ(wholePath, xerGetErrorPath(&dec.c));
        EXPECT_EQ(wholeLine, line);
      }
    }
  }
}

}  // namespace
