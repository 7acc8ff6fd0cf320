#ifndef XERRT_FUZZUTIL_H
#define XERRT_FUZZUTIL_H

// Shared pieces of the fuzz targets: contexts, exactly sized copies of the
// input, re-encoding into text, the check that ends a run on a fault, and
// documents through the readers.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "asn1XerMsgBuf.hpp"
#include "asn1rtcpp.hpp"
#include "asn1sax.hpp"
#include "asn1xer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fz {

// A fault in the code under test: the message goes to stderr and the run
// aborts, which both libFuzzer and the replayer report as a failure.
[[noreturn]] inline void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

#define FZ_CHECK(cond)                                   \
  do {                                                   \
    if (!(cond)) ::fz::fail(#cond, __FILE__, __LINE__);  \
  } while (0)

// A context for one input, freed with everything its heap holds.
struct Ctxt {
  ASN1CTXT c;
  Ctxt() {
    if (rtInitContext(&c, nullptr) != 0) std::abort();
  }
  ~Ctxt() { rtFreeContext(&c); }
  Ctxt(const Ctxt&) = delete;
  Ctxt& operator=(const Ctxt&) = delete;
  ASN1CTXT* get() { return &c; }
};

// Bytes in a heap block of exactly their size, plus the NUL when asked for,
// so that reading one byte past the end traps under AddressSanitizer.
class Bytes {
 public:
  Bytes(const void* p, size_t n, bool nul)
      : n_(n), nul_(nul), buf_(new unsigned char[n + (nul ? 1 : 0)]) {
    if (n != 0) std::memcpy(buf_.get(), p, n);
    if (nul) buf_[n] = 0;
  }
  Bytes(const Bytes& o) : Bytes(o.data(), o.size(), o.nul_) {}
  Bytes(Bytes&&) = default;
  Bytes& operator=(const Bytes&) = delete;
  explicit Bytes(const std::string& s, bool nul = true) : Bytes(s.data(), s.size(), nul) {}
  unsigned char* data() const { return buf_.get(); }
  const char* chars() const { return reinterpret_cast<const char*>(buf_.get()); }
  size_t size() const { return n_; }

 private:
  size_t n_;
  bool nul_;
  std::unique_ptr<unsigned char[]> buf_;
};

// Installs the text as the message to decode. The text stays owned by the
// caller and must outlive the decode.
inline void install(ASN1CTXT* pctxt, const Bytes& text) {
  FZ_CHECK(xerSetDecBufPtr(pctxt, text.data(), static_cast<uint32_t>(text.size())) == 0);
}

inline bool hasWhiteSpace(const Bytes& text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (OS_ISSPACE(text.data()[i])) return true;
  return false;
}

// Runs an encoder into a fresh growable buffer of its own context and
// returns the text it wrote; the encoder must succeed.
template <class Enc>
std::string encode(bool canonical, Enc enc) {
  Ctxt e;
  FZ_CHECK(xerSetEncBufPtr(e.get(), nullptr, 0, canonical ? 1 : 0) == 0);
  const int stat = enc(e.get());
  if (stat != 0) {
    std::fprintf(stderr, "encoder status %d\n", stat);
    fail("re-encoding a decoded value", __FILE__, __LINE__);
  }
  return std::string(reinterpret_cast<const char*>(xerGetMsgPtr(e.get())),
                     static_cast<size_t>(xerGetMsgLen(e.get())));
}

// Splits the leading option byte off the input; 0 when there is none.
inline uint8_t takeByte(const uint8_t*& data, size_t& size) {
  if (size == 0) return 0;
  --size;
  return *data++;
}

// The text cut at the given offsets (in any order, repeats allowed), each
// piece in a block of its own size without a NUL.
inline std::vector<Bytes> split(const unsigned char* text, size_t size,
                                std::vector<size_t> cuts) {
  cuts.push_back(0);
  cuts.push_back(size);
  std::sort(cuts.begin(), cuts.end());
  std::vector<Bytes> pieces;
  for (size_t i = 1; i < cuts.size(); ++i)
    pieces.emplace_back(text + cuts[i - 1], cuts[i] - cuts[i - 1], false);
  return pieces;
}

// The named bits that the bit string targets decode with: gaps, a bit past
// the first octets, and names that are prefixes of others.
inline const ASN1NamedBitEntry kNamedBits[] = {
    {"read", 0}, {"write", 1}, {"exec", 2}, {"x", 7}, {"xx", 8}, {"far", 13}, {"veryfar", 70},
    {nullptr, 0}};
constexpr uint32_t kNamedBitCount = sizeof kNamedBits / sizeof kNamedBits[0] - 1;

// A bit string as a decoder leaves it.
struct BitString {
  int stat;
  uint32_t nbits;
  std::string octets;  // (nbits + 7) / 8 octets, the unused bits cleared
};

inline BitString bitString(int stat, uint32_t nbits, const unsigned char* p) {
  BitString b{stat, nbits, std::string()};
  if (stat != 0) return b;
  b.octets.assign(reinterpret_cast<const char*>(p), (nbits + 7) / 8);
  if (nbits % 8 != 0) b.octets.back() = static_cast<char>(b.octets.back() & (0xFF00 >> (nbits % 8)));
  return b;
}

inline bool operator==(const BitString& a, const BitString& b) {
  return a.stat == b.stat && a.nbits == b.nbits && a.octets == b.octets;
}

// xmlDecNamedBitStr fed the pieces in turn and then its final call, into a
// caller's buffer of exactly bufsize octets; the first failure ends it.
inline BitString namedDecode(const std::vector<Bytes>& pieces, uint32_t bufsize) {
  Ctxt c;
  ASN1MemBuf mb;
  rtMemBufInit(c.get(), &mb, 0);
  mb.callerState = 0;
  std::unique_ptr<unsigned char[]> buf(new unsigned char[bufsize == 0 ? 1 : bufsize]);
  uint32_t nbits = 0xDEAD;
  int stat = 0;
  for (const Bytes& piece : pieces) {
    stat = xmlDecNamedBitStr(&mb, buf.get(), bufsize, &nbits, kNamedBits, piece.chars(),
                             static_cast<int32_t>(piece.size()));
    if (stat != 0) break;
  }
  if (stat == 0) stat = xmlDecNamedBitStr(&mb, buf.get(), bufsize, &nbits, kNamedBits, nullptr, 0);
  if (stat == 0) FZ_CHECK(nbits <= static_cast<uint64_t>(bufsize) * 8);
  BitString b = bitString(stat, nbits, buf.get());
  rtMemBufFree(&mb);
  return b;
}

// ---------------------------------------------------------------------------
// Whole documents, for the targets that link the readers.

// Hands out a copy of the bytes in reads of at most `chunk` bytes (at least
// one), each copied into the reader's buffer.
class PieceStream : public OSCInputStream {
 public:
  PieceStream(const void* p, size_t n, size_t chunk)
      : bytes_(p, n, false), chunk_(chunk == 0 ? 1 : chunk) {}
  long read(unsigned char* buffer, size_t size) override {
    size_t n = bytes_.size() - pos_;
    if (n > chunk_) n = chunk_;
    if (n > size) n = size;
    if (n != 0) std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return static_cast<long>(n);
  }
  int close() override { return 0; }

 private:
  Bytes bytes_;
  size_t chunk_;
  size_t pos_ = 0;
};

// A decode buffer over the document: the exactly sized block itself when
// chunk is 0, else a stream handing it out chunk bytes at a time.
inline std::unique_ptr<ASN1XERDecodeBuffer> decodeBuffer(const Bytes& doc, size_t chunk) {
  if (chunk == 0)
    return std::unique_ptr<ASN1XERDecodeBuffer>(
        new ASN1XERDecodeBuffer(doc.data(), static_cast<uint32_t>(doc.size())));
  return std::unique_ptr<ASN1XERDecodeBuffer>(
      new ASN1XERDecodeBuffer(*new PieceStream(doc.data(), doc.size(), chunk)));
}

// decodeXML through a reader of type R: 0, or the failing status, which the
// library's exceptions carry too. Any other exception passes through and
// ends the run.
template <class R>
int decodeXML(ASN1XERDecodeBuffer& buf, OSXMLContentHandler& handler) {
  R reader(&handler);
  int stat;
  try {
    stat = buf.decodeXML(&reader);
  } catch (OSRTSAXException& e) {
    stat = e.getStatus();
    FZ_CHECK(stat < 0);
  } catch (ASN1RTLException& e) {
    stat = e.getStatus();
    FZ_CHECK(stat < 0);
  }
  FZ_CHECK(stat <= 0);
  return stat;
}

// A document written by enc: BASIC-XER with the XML declaration, or
// CANONICAL-XER without it, as a writer of whole messages does.
template <class Enc>
std::string encodeDocument(bool canonical, Enc enc) {
  return encode(canonical, [&](ASN1CTXT* e) {
    int stat = canonical ? 0 : xerEncStartDocument(e);
    if (stat == 0) stat = enc(e);
    if (stat == 0) stat = xerEncEndDocument(e);
    return stat;
  });
}

// True for null or strict UTF-8 text. The 8-bit string decoders give the
// UTF-8 bytes of the text as they are, so every value they decode is UTF-8
// and can be written as XML again.
inline bool isUtf8(const char* t) {
  return t == nullptr || rtUTF8Len(reinterpret_cast<const unsigned char*>(t)) >= 0;
}

// The characters a conforming reader reports for text written raw: CR LF and
// a lone CR become LF. CANONICAL-XER has no reference for a carriage return.
template <class Ch>
std::vector<Ch> readerLineEnds(const Ch* p, size_t n) {
  std::vector<Ch> r;
  r.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != '\r') {
      r.push_back(p[i]);
      continue;
    }
    r.push_back('\n');
    if (i + 1 < n && p[i + 1] == '\n') ++i;
  }
  return r;
}

}  // namespace fz

#endif  // XERRT_FUZZUTIL_H
