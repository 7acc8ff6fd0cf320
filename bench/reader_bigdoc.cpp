// Decodes a document of about 1 GB (or the megabytes given) that a stream
// generates as it is read, through one reader, and prints the records
// decoded, the rate and the peak resident memory (getrusage). Nothing is
// written to disk.
//
//   xerrt_reader_bigdoc libxml2|expat|builtin [megabytes]

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

#include <chrono>
#include <string>

#include "OSXMLBuiltinReader.hpp"
#include "OSXMLExpatReader.hpp"
#include "OSXMLLibxml2Reader.hpp"
#include "recordCodec.h"

namespace {

// "<Recs>", then a block of encoded records again and again until at least
// `total` bytes, then "</Recs>".
class GeneratingStream : public OSCInputStream {
 public:
  // Rounds up to whole blocks, so the document never ends inside a record: a total of 1000 with a
  // block of 300 bytes gives (1000 + 299) / 300 = 4 blocks. The block must not be empty, as its
  // size is the divisor.
  GeneratingStream(std::string block, uint64_t total) : mBlock(std::move(block)) {
    mBlocks = (total + mBlock.size() - 1) / mBlock.size();
  }
  // Fills the buffer across the borders between parts, keeping its place in mPhase and mPos from
  // call to call. A count below size comes only once the tail is used up, and the calls after that
  // return 0, the end of the input.
  long read(unsigned char* buffer, size_t size) override {
    size_t n = 0;
    while (n < size) {
      const std::string* part;
      if (mPhase == 0) part = &mHead;
      else if (mPhase == 1) part = &mBlock;
      else if (mPhase == 2) part = &mTail;
      else break;
      size_t take = part->size() - mPos;
      if (take > size - n) take = size - n;
      memcpy(buffer + n, part->data() + mPos, take);
      n += take;
      mPos += take;
      produced += take;
      if (mPos == part->size()) {
        mPos = 0;
        // Head and tail are written once; the block repeats until mDone reaches mBlocks. With 3
        // blocks, mDone 1 and 2 stay in phase 1 and 3 moves on to the tail.
        if (mPhase != 1 || ++mDone == mBlocks) ++mPhase;
      }
    }
    return static_cast<long>(n);
  }
  int close() override { return 0; }
  uint64_t produced = 0;

 private:
  std::string mHead = "<Recs>";
  std::string mBlock;
  std::string mTail = "</Recs>";
  uint64_t mBlocks = 0;
  uint64_t mDone = 0;
  int mPhase = 0;
  size_t mPos = 0;
};

// Writes neither the Recs element nor a document start, so that the result can be repeated between
// the stream's head and tail.
std::string recordBlock(int count) {
  ASN1XEREncodeBuffer enc(1);
  ASN1CTXT* c = enc.getCtxtPtr();
  for (int k = 0; k < count; ++k) {
    Record r;
    r.i = k * 7919;
    r.u = static_cast<uint32_t>(k);
    // Goes below the 32-bit range from k = 3 on, which gives -3000000021.
    r.big = -static_cast<int64_t>(k) * 1000000007;
    r.flag = k & 1;
    r.r = k / 8.0;
    // The first record has r.r = 0, so its special is minus zero.
    r.special = -r.r;
    r.octets.assign(16, static_cast<unsigned char>(k));
    r.bitCount = 12;
    r.bits = {0xA5, 0x50};
    r.oid = {1, 2, 840, static_cast<uint32_t>(k)};
    // The & and < cannot stand raw in XML text, so each record makes the reader resolve
    // references.
    r.ascii = "John P. Smith & Sons <" + std::to_string(k) + ">";
    r.utf8 = "Director \xC3\xA9quipe";
    for (int n = 0; n < 3; ++n) r.items.push_back({n, "Ralph T. Smith"});
    writeRecord(c, r);
  }
  return std::string(reinterpret_cast<const char*>(enc.getMsgPtr()), enc.getMsgLen());
}

// The peak never falls during a process, so what the parse adds shows only as growth over an
// earlier reading. Linux gives ru_maxrss in KiB.
long peakKiB() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 ||
      (strcmp(argv[1], "libxml2") != 0 && strcmp(argv[1], "expat") != 0 && strcmp(argv[1], "builtin") != 0)) {
    fprintf(stderr, "usage: %s libxml2|expat|builtin [megabytes]\n", argv[0]);
    return 2;
  }
  uint64_t megabytes = argc > 2 ? strtoull(argv[2], nullptr, 10) : 1024;
  GeneratingStream* stream = new GeneratingStream(recordBlock(100), megabytes << 20);
  ASN1XERDecodeBuffer buf(*stream);  // owns the stream
  RecordHandler handler(buf);
  handler.keep = false;
  // Taken once the block, the stream and the handler exist, so their memory is not charged to the
  // parse.
  long before = peakKiB();

  // The time covers building and destroying the reader as well, since each one lives in its
  // branch's scope.
  auto t0 = std::chrono::steady_clock::now();
  int stat;
  if (strcmp(argv[1], "libxml2") == 0) {
    OSXMLLibxml2Reader reader(&handler);
    stat = buf.decodeXML(&reader);
  } else if (strcmp(argv[1], "expat") == 0) {
    OSXMLExpatReader reader(&handler);
    stat = buf.decodeXML(&reader);
  } else {
    OSXMLBuiltinReader reader(&handler);
    stat = buf.decodeXML(&reader);
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  // The rate uses decimal megabytes while the argument counts units of 2^20 bytes, so the default
  // of 1024 prints as about 1073.7 MB. The stream can still be read here because buf, its owner,
  // lives until main returns.
  printf("%s: status %d, %llu records, %.1f MB in %.2f s (%.0f MB/s), peak RSS %ld KiB (%ld KiB before the parse)\n",
         argv[1], stat, static_cast<unsigned long long>(handler.count), stream->produced / 1e6, s,
         stream->produced / 1e6 / s, peakKiB(), before);
  return stat == 0 ? 0 : 1;
}
