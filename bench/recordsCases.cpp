// The measured cases of the record benchmarks; see recordsData.hpp.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlversion.h>
#include <expat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AllTypesModuleDec.hpp"
#include "OSXMLBuiltinReader.hpp"
#include "OSXMLExpatReader.hpp"
#include "OSXMLLibxml2Reader.hpp"
#include "PersonnelRecordModuleDec.hpp"
#include "asn1xer.hpp"
#include "recordsData.hpp"
#include "recordsFloor.hpp"
#if XERRT_BENCH_PEER
#include "peerShim.h"
#endif

namespace recbench {

#if XERRT_BENCH_PEER
bool havePeer() { return true; }
#else
bool havePeer() { return false; }
#endif

namespace {

// Room past the largest document: what a case writes is checked against
// the library's bytes, so a longer text must fit to be seen.
constexpr size_t kSlack = 1 << 16;

std::string statusName(int stat) {
  const char* name = rtErrStatusName(stat);
  return name != nullptr ? name : "status " + std::to_string(stat);
}

std::string firstDifference(const char* what, const std::string& got, const std::string& want) {
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return std::string(what) + " differ from the library's at byte " + std::to_string(at) + " of " +
         std::to_string(want.size()) + " (" + std::to_string(got.size()) + " written)";
}

// A case over the library's documents of one type and form: records and
// bytes are those of the documents, and a library that cannot write them
// leaves the case unable to run.
class DocumentCase : public Case {
 protected:
  DocumentCase(bool personnel, bool canonical)
      : mPersonnel(personnel),
        mCanonical(canonical),
        mDoc(personnel ? personnelDocument(canonical) : allTypesDocuments(canonical)) {
    records = personnel ? personnelRecords().n : allTypesValues().size();
    bytes = mDoc.text.size();
    if (mDoc.text.empty()) error = "the library cannot write the documents";
  }
  const bool mPersonnel, mCanonical;
  const Documents& mDoc;
};

// ---------------------------------------------------------------------------
// Encoding

class EncodeOurs : public DocumentCase {
 public:
  EncodeOurs(bool personnel, bool canonical) : DocumentCase(personnel, canonical) {
    mBuf.resize(mDoc.text.size() + kSlack);
    rtInitContext(&mCtxt, nullptr);
    if (!error.empty()) return;
    size_t used = 0;
    if (write(used)) {
      const std::string got(reinterpret_cast<char*>(mBuf.data()), used);
      if (got != mDoc.text) error = firstDifference("the bytes written into a fixed buffer", got, mDoc.text);
    }
  }
  ~EncodeOurs() override { rtFreeContext(&mCtxt); }

  bool pass() override {
    size_t used = 0;
    if (!write(used)) return false;
    if (used == bytes) return true;
    error = "the length written changed";
    return false;
  }

 private:
  bool write(size_t& used) {
    int stat = 0;
    if (mPersonnel) {
      stat = xerSetEncBufPtr(&mCtxt, mBuf.data(), static_cast<uint32_t>(mBuf.size()), mCanonical);
      if (stat == 0) stat = encodePersonnel(&mCtxt, personnelRecords(), mCanonical);
      used = static_cast<size_t>(xerGetMsgLen(&mCtxt));
    } else {
      // One document per value, one after the other in the buffer.
      for (const AllTypes& v : allTypesValues()) {
        stat = xerSetEncBufPtr(&mCtxt, mBuf.data() + used, static_cast<uint32_t>(mBuf.size() - used),
                               mCanonical);
        if (stat == 0) stat = encodeAllTypes(&mCtxt, v, mCanonical);
        if (stat != 0) break;
        used += static_cast<size_t>(xerGetMsgLen(&mCtxt));
      }
    }
    if (stat == 0) return true;
    error = "encoding failed: " + statusName(stat);
    return false;
  }

  ASN1CTXT mCtxt;
  std::vector<unsigned char> mBuf;
};

class EncodeFloor : public DocumentCase {
 public:
  EncodeFloor(bool personnel, bool canonical) : DocumentCase(personnel, canonical) {
    mBuf.resize(mDoc.text.size() + kSlack);
    if (!error.empty()) return;
    const std::string got(mBuf.data(), write());
    if (got != mDoc.text) error = firstDifference("the floor's bytes", got, mDoc.text);
  }

  bool pass() override {
    if (write() == bytes) return true;
    error = "the floor's document changed";
    return false;
  }

 private:
  size_t write() {
    if (mPersonnel) return floorPersonnel(mBuf.data(), mBuf.size(), personnelRecords(), mCanonical);
    size_t used = 0;
    for (const AllTypes& v : allTypesValues()) {
      const size_t n = floorAllTypes(mBuf.data() + used, mBuf.size() - used, v, mCanonical);
      if (n == 0) return used;
      used += n;
    }
    return used;
  }

  std::vector<char> mBuf;
};

#if XERRT_BENCH_PEER
// asn1c's CANONICAL-XER text of a value of its own; empty when it fails.
std::string peerCanonical(int type, void* value) {
  std::vector<char> buf(1 << 16);
  for (;;) {
    const long n = peerEncode(type, value, 1, buf.data(), buf.size());
    if (n >= 0) return std::string(buf.data(), static_cast<size_t>(n));
    if (buf.size() >= (size_t{1} << 30)) return std::string();
    buf.resize(2 * buf.size());
  }
}

// True when the library decodes text to want, but for the REAL: asn1c
// writes at most 16 significant digits, and fewer for some tiny values, so
// another double may come back; that is counted in otherReals.
bool decodesTo(const std::string& text, const AllTypes& want, unsigned& otherReals);

// Decodes each of the library's documents of the type and form with asn1c
// and checks that asn1c holds the value encoded: its CANONICAL-XER text of
// it is ours for a PersonnelRecords document, but for the empty children of
// a record without children (a DEFAULT component: ours writes <children/>,
// asn1c leaves it out when it read none and writes <children></children>
// when it read one); for an AllTypes value, whose
// text asn1c writes in forms of its own (a REAL, for one), the library
// decodes that text back to the value. Empty when every value is the same,
// else what differs. The values are given to keep, or freed when it is null;
// note tells of REALs that come back from asn1c's text as other doubles.
// The text without the empty children elements of its records.
std::string withoutEmptyChildren(std::string text) {
  for (const char* empty : {"<children/>", "<children></children>"}) {
    const size_t n = std::strlen(empty);
    for (size_t at = text.find(empty); at != std::string::npos; at = text.find(empty, at))
      text.erase(at, n);
  }
  return text;
}

std::string peerDecodeChecked(bool personnel, bool canonical, std::vector<void*>* keep, std::string& note) {
  const int type = personnel ? PEER_PERSONNEL_RECORDS : PEER_ALL_TYPES;
  const Documents& doc = personnel ? personnelDocument(canonical) : allTypesDocuments(canonical);
  const Documents& oursDoc = personnelDocument(true);
  if (doc.text.empty() || oursDoc.text.empty()) return "the library cannot write the documents";
  const std::string ours = withoutEmptyChildren(oursDoc.text);
  unsigned otherReals = 0;
  for (size_t i = 0; i < doc.count(); ++i) {
    void* v = peerDecode(type, doc.data(i), doc.size(i));
    if (v == nullptr) return "asn1c refuses document " + std::to_string(i);
    const std::string got = personnel ? withoutEmptyChildren(peerCanonical(type, v)) : peerCanonical(type, v);
    if (keep != nullptr) keep->push_back(v);
    else peerFree(type, v);
    if (personnel && got != ours)
      return firstDifference("asn1c's CANONICAL-XER bytes of the records it decoded", got, ours);
    if (!personnel && !decodesTo(got, allTypesValues()[i], otherReals))
      return "asn1c's value of document " + std::to_string(i) + " differs from the one encoded";
  }
  if (otherReals != 0)
    note = std::to_string(otherReals) + " of the " + std::to_string(doc.count()) +
           " values come back from asn1c's CANONICAL-XER text with another REAL; every other field is the same";
  return "";
}

class EncodePeer : public DocumentCase {
 public:
  EncodePeer(bool personnel, bool canonical)
      : DocumentCase(personnel, canonical), mType(personnel ? PEER_PERSONNEL_RECORDS : PEER_ALL_TYPES) {
    // asn1c writes no declaration and indents by other amounts: twice ours
    // and more is room enough.
    mBuf.resize(2 * mDoc.text.size() + kSlack);
    if (!error.empty()) return;
    error = peerDecodeChecked(personnel, false, &mValues, note);
    if (!error.empty()) return;
    const long n = write();
    if (n < 0) {
      error = "asn1c's encoder fails";
      return;
    }
    bytes = static_cast<uint64_t>(n);
    if (personnel && canonical)
      note = "asn1c's CANONICAL-XER PersonnelRecords bytes equal ours but for the empty children, which asn1c leaves out";
  }
  ~EncodePeer() override {
    for (void* v : mValues) peerFree(mType, v);
  }

  bool pass() override {
    if (write() == static_cast<long>(bytes)) return true;
    error = "asn1c's encoding changed";
    return false;
  }

 private:
  long write() {
    size_t used = 0;
    for (void* v : mValues) {
      const long n = peerEncode(mType, v, mCanonical, mBuf.data() + used, mBuf.size() - used);
      if (n < 0) return -1;
      used += static_cast<size_t>(n);
    }
    return static_cast<long>(used);
  }

  int mType;
  std::vector<void*> mValues;
  std::vector<char> mBuf;
};

class DecodePeer : public DocumentCase {
 public:
  DecodePeer(bool personnel, bool canonical)
      : DocumentCase(personnel, canonical), mType(personnel ? PEER_PERSONNEL_RECORDS : PEER_ALL_TYPES) {
    if (error.empty()) error = peerDecodeChecked(personnel, canonical, nullptr, note);
  }

  bool pass() override {
    for (size_t i = 0; i < mDoc.count(); ++i) {
      void* v = peerDecode(mType, mDoc.data(i), mDoc.size(i));
      if (v == nullptr) {
        error = "asn1c refuses document " + std::to_string(i);
        return false;
      }
      peerFree(mType, v);
    }
    return true;
  }

 private:
  int mType;
};
#endif

// ---------------------------------------------------------------------------
// Decoding through our readers

// The allocator of the decode cases' contexts: it counts into the
// counter its argument points to, the case's own, so that no two cases
// (nor two threads) share one.
void* countedAlloc(void* counter, size_t n) {
  ++*static_cast<uint64_t*>(counter);
  return malloc(n ? n : 1);
}
void* countedRealloc(void* counter, void* p, size_t n) {
  ++*static_cast<uint64_t*>(counter);
  return realloc(p, n ? n : 1);
}
void countedFree(void*, void* p) { free(p); }
OSRTAllocator countingInto(uint64_t* counter) { return {countedAlloc, countedRealloc, countedFree, counter}; }

// The readers our decoders run over.
enum class Rd { libxml2, expat, builtin };

const char* rdName(Rd rd) {
  switch (rd) {
    case Rd::expat: return "expat";
    case Rd::builtin: return "builtin";
    case Rd::libxml2: break;
  }
  return "libxml2";
}

OSXMLReader* newReader(Rd rd, OSXMLContentHandler* handler) {
  switch (rd) {
    case Rd::expat: return new OSXMLExpatReader(handler);
    case Rd::builtin: return new OSXMLBuiltinReader(handler);
    case Rd::libxml2: break;
  }
  return new OSXMLLibxml2Reader(handler);
}

struct ReaderDeleter {
  void operator()(OSXMLReader* r) const { r->release(); }
};
using ReaderPtr = std::unique_ptr<OSXMLReader, ReaderDeleter>;

std::string failure(const char* what, int stat, const OSXMLReader& reader) {
  int32_t line = 0, column = 0;
  const char* msg = reader.getParseError(&line, &column);
  std::string s = std::string(what) + " failed: " + statusName(stat);
  if (msg != nullptr) s += std::string(" at ") + std::to_string(line) + ":" + std::to_string(column) + ": " + msg;
  return s;
}

// Keeps one record at a time: the heap is freed after each. While checking,
// each record is compared with the one encoded.
class OneRecordHandler : public PersonnelRecordsSAXHandler {
 public:
  explicit OneRecordHandler(ASN1MessageBufferIF& buf)
      : PersonnelRecordsSAXHandler(buf, nullptr), mBuf(buf) {}
  bool checking = false;
  uint64_t mismatches = 0;

 protected:
  void itemDecoded(PersonnelRecord& record) override {
    if (checking) {
      const PersonnelRecords& want = personnelRecords();
      const uint64_t i = itemCount() - 1;
      if (i >= want.n || !xerEqual_PersonnelRecord(&record, &want.elem[i])) ++mismatches;
    }
    rtMemHeapFreeAll(&mBuf.getCtxtPtr()->memHeap);
  }

 private:
  ASN1MessageBufferIF& mBuf;
};

// The status of a parse, or of the exception a handler threw.
template <typename Parse>
int guarded(Parse parse) {
  try {
    return parse();
  } catch (OSRTSAXException& e) {
    return e.getStatus() != 0 ? e.getStatus() : ERR_BAD_STATE;
  }
}

class DecodePersonnel : public DocumentCase {
 public:
  DecodePersonnel(bool canonical, Rd rd)
      : DocumentCase(true, canonical),
        mAlloc(countingInto(&contextAllocs)),
        mBuf(reinterpret_cast<const unsigned char*>(mDoc.text.data()), static_cast<uint32_t>(mDoc.text.size()), 0,
             new ASN1Context(&mAlloc)),
        mHandler(mBuf),
        mReader(newReader(rd, &mHandler)) {
    if (!error.empty()) return;
    mHandler.checking = true;
    if (pass() && mHandler.mismatches != 0)
      error = std::to_string(mHandler.mismatches) + " records decoded differ from those encoded";
    mHandler.checking = false;
  }

  bool pass() override {
    mHandler.init(0);
    const int stat = guarded([&] { return mBuf.decodeXML(mReader.get()); });
    if (stat != 0) {
      error = failure("decoding", stat, *mReader);
      return false;
    }
    if (mHandler.itemCount() != records) {
      error = "decoded " + std::to_string(mHandler.itemCount()) + " records";
      return false;
    }
    return true;
  }

 private:
  OSRTAllocator mAlloc;
  ASN1XERDecodeBuffer mBuf;
  OneRecordHandler mHandler;
  ReaderPtr mReader;
};

// Decodes AllTypes documents one at a time into value, through a context
// of the counting allocator.
class AllTypesDecoder {
 public:
  AllTypesDecoder(const std::string& text, Rd rd, uint64_t* counter)
      : mAlloc(countingInto(counter)),
        mBuf(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()), 0,
             new ASN1Context(&mAlloc)),
        mHandler(mBuf, &value),
        mReader(newReader(rd, &mHandler)) {}

  // 0 or the failing status; the value lives until the next call.
  int decode(const char* data, size_t size) {
    ASN1CTXT* c = mBuf.getCtxtPtr();
    rtMemHeapFreeAll(&c->memHeap);
    // As decodeXML does for the buffer's own document.
    rtErrReset(c);
    mHandler.init(0);
    return guarded([&] {
      const int stat = mReader->parse(reinterpret_cast<const unsigned char*>(data), static_cast<uint32_t>(size));
      return stat != 0 ? stat : c->errorInfo.status;
    });
  }
  const OSXMLReader& reader() const { return *mReader; }

  AllTypes value{};

 private:
  OSRTAllocator mAlloc;
  ASN1XERDecodeBuffer mBuf;
  AllTypesSAXHandler mHandler;
  ReaderPtr mReader;
};

#if XERRT_BENCH_PEER
bool decodesTo(const std::string& text, const AllTypes& want, unsigned& otherReals) {
  uint64_t allocs = 0;
  AllTypesDecoder d(text, Rd::libxml2, &allocs);
  if (d.decode(text.data(), text.size()) != 0) return false;
  AllTypes got = d.value;
  if (!(got.real == want.real || (std::isnan(got.real) && std::isnan(want.real)))) {
    got.real = want.real;
    ++otherReals;
  }
  return xerEqual_AllTypes(&got, &want);
}
#endif

class DecodeAllTypes : public DocumentCase {
 public:
  DecodeAllTypes(bool canonical, Rd rd)
      : DocumentCase(false, canonical), mDecoder(mDoc.text, rd, &contextAllocs) {
    if (!error.empty()) return;
    mChecking = true;
    pass();
    mChecking = false;
  }

  bool pass() override {
    for (size_t i = 0; i < mDoc.count(); ++i) {
      const int stat = mDecoder.decode(mDoc.data(i), mDoc.size(i));
      if (stat != 0) {
        error = failure(("decoding document " + std::to_string(i)).c_str(), stat, mDecoder.reader());
        return false;
      }
      if (mChecking && !xerEqual_AllTypes(&mDecoder.value, &allTypesValues()[i])) {
        error = "value " + std::to_string(i) + " decoded differs from the one encoded";
        return false;
      }
    }
    return true;
  }

 private:
  AllTypesDecoder mDecoder;
  bool mChecking = false;
};

// ---------------------------------------------------------------------------
// The readers without our handlers

// Our reader with a content handler that does nothing.
class EmptyContentHandler : public OSXMLContentHandler {
 public:
  void characters(const char*, uint32_t) override {}
  void endElement(const char*, const char*, const char*) override {}
  void startElement(const char*, const char*, const char*, const char* const*) override {}
};

class DecodeAdapter : public DocumentCase {
 public:
  DecodeAdapter(bool personnel, bool canonical, Rd rd)
      : DocumentCase(personnel, canonical), mReader(newReader(rd, &mHandler)) {
    if (error.empty()) pass();
  }

  bool pass() override {
    for (size_t i = 0; i < mDoc.count(); ++i) {
      const int stat =
          mReader->parse(reinterpret_cast<const unsigned char*>(mDoc.data(i)), static_cast<uint32_t>(mDoc.size(i)));
      if (stat != 0) {
        error = failure("parsing", stat, *mReader);
        return false;
      }
    }
    return true;
  }

 private:
  EmptyContentHandler mHandler;
  ReaderPtr mReader;
};

// A memory block served in pieces, as our readers serve every source.
struct MemorySource {
  const char* p;
  size_t left;
};

// libxml2 alone, set up as OSXMLLibxml2Reader sets it up: a SAX1 handler
// (so no namespace processing), the pull parser over a read callback that
// copies from memory straight into the parser's buffer, no network,
// entities substituted, one parser context reset for each document; every
// callback does nothing.
namespace lx {
void onStart(void*, const xmlChar*, const xmlChar**) {}
void onEnd(void*, const xmlChar*) {}
void onText(void*, const xmlChar*, int) {}
void onDoctype(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
void onError(void*, const char*, ...) {}
int onRead(void* ctx, char* buffer, int len) {
  auto* s = static_cast<MemorySource*>(ctx);
  const size_t n = s->left < static_cast<size_t>(len) ? s->left : static_cast<size_t>(len);
  std::memcpy(buffer, s->p, n);
  s->p += n;
  s->left -= n;
  return static_cast<int>(n);
}
}  // namespace lx

class DecodeLibxml2Empty : public DocumentCase {
 public:
  DecodeLibxml2Empty(bool personnel, bool canonical) : DocumentCase(personnel, canonical) {
    xmlInitParser();
    std::memset(&mSax, 0, sizeof mSax);
    mSax.initialized = 1;
    mSax.startElement = lx::onStart;
    mSax.endElement = lx::onEnd;
    mSax.characters = lx::onText;
    mSax.ignorableWhitespace = lx::onText;
    mSax.cdataBlock = lx::onText;
    mSax.internalSubset = lx::onDoctype;
    mSax.warning = lx::onError;
    mSax.error = lx::onError;
    mSax.fatalError = lx::onError;
    if (error.empty()) pass();
  }

  ~DecodeLibxml2Empty() override {
    if (mCtxt != nullptr) xmlFreeParserCtxt(mCtxt);
  }

  bool pass() override {
    for (size_t i = 0; i < mDoc.count(); ++i) {
      mSrc = MemorySource{mDoc.data(i), mDoc.size(i)};
      if (!takeContext()) {
        error = "no parser context";
        return false;
      }
      xmlCtxtUseOptions(mCtxt, XML_PARSE_NONET | XML_PARSE_NOENT);
      const int ret = xmlParseDocument(mCtxt);
      if (ret != 0 || !mCtxt->wellFormed) {
        error = "libxml2 refuses document " + std::to_string(i);
        return false;
      }
    }
    return true;
  }

 private:
  // The context of the last document reset with a new input, or a new one.
  bool takeContext() {
    if (mCtxt == nullptr) {
      mCtxt = xmlCreateIOParserCtxt(&mSax, nullptr, lx::onRead, nullptr, &mSrc, XML_CHAR_ENCODING_NONE);
      return mCtxt != nullptr;
    }
    xmlCtxtReset(mCtxt);
    xmlParserInputBufferPtr in = xmlParserInputBufferCreateIO(lx::onRead, nullptr, &mSrc, XML_CHAR_ENCODING_NONE);
    xmlParserInputPtr input = in != nullptr ? xmlNewIOInputStream(mCtxt, in, XML_CHAR_ENCODING_NONE) : nullptr;
    if (input == nullptr) {
      if (in != nullptr) xmlFreeParserInputBuffer(in);
      return false;
    }
    return inputPush(mCtxt, input) >= 0;
  }

  xmlSAXHandler mSax;
  xmlParserCtxtPtr mCtxt = nullptr;
  MemorySource mSrc{nullptr, 0};
};

// libexpat alone, set up as OSXMLExpatReader sets it up: one parser, reset
// for each document, no namespace processing, the DOCTYPE and external
// entity handlers installed, parameter entities never parsed, the input
// read in 64 KiB pieces straight into the parser's buffer.
namespace ex {
void XMLCALL onStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL onEnd(void*, const XML_Char*) {}
void XMLCALL onText(void*, const XML_Char*, int) {}
void XMLCALL onDoctype(void*, const XML_Char*, const XML_Char*, const XML_Char*, int) {}
int XMLCALL onExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
  return XML_STATUS_ERROR;
}
}  // namespace ex

class DecodeExpatEmpty : public DocumentCase {
 public:
  DecodeExpatEmpty(bool personnel, bool canonical) : DocumentCase(personnel, canonical) {
    if (error.empty()) pass();
  }
  ~DecodeExpatEmpty() override {
    if (mParser != nullptr) XML_ParserFree(mParser);
  }

  bool pass() override {
    constexpr size_t kChunk = 64 * 1024;
    for (size_t i = 0; i < mDoc.count(); ++i) {
      if (mParser != nullptr && !XML_ParserReset(mParser, nullptr)) {
        XML_ParserFree(mParser);
        mParser = nullptr;
      }
      if (mParser == nullptr) mParser = XML_ParserCreate(nullptr);
      if (mParser == nullptr) {
        error = "no parser";
        return false;
      }
      XML_SetUserData(mParser, this);
      XML_SetElementHandler(mParser, ex::onStart, ex::onEnd);
      XML_SetCharacterDataHandler(mParser, ex::onText);
      XML_SetStartDoctypeDeclHandler(mParser, ex::onDoctype);
      XML_SetExternalEntityRefHandler(mParser, ex::onExternalEntity);
      XML_SetParamEntityParsing(mParser, XML_PARAM_ENTITY_PARSING_NEVER);
      MemorySource src{mDoc.data(i), mDoc.size(i)};
      for (;;) {
        void* buffer = XML_GetBuffer(mParser, static_cast<int>(kChunk));
        if (buffer == nullptr) {
          error = "no parser buffer";
          return false;
        }
        const size_t n = src.left < kChunk ? src.left : kChunk;
        std::memcpy(buffer, src.p, n);
        src.p += n;
        src.left -= n;
        if (XML_ParseBuffer(mParser, static_cast<int>(n), n == 0) != XML_STATUS_OK) {
          error = "libexpat refuses document " + std::to_string(i) + ": " +
                  XML_ErrorString(XML_GetErrorCode(mParser));
          return false;
        }
        if (n == 0) break;
      }
    }
    return true;
  }

 private:
  XML_Parser mParser = nullptr;
};

struct Maker {
  std::string name;
  std::function<Case*()> make;
};

std::vector<Maker> makers() {
  std::vector<Maker> m;
  for (int t = 0; t < 2; ++t) {
    const bool personnel = t == 0;
    const std::string type = personnel ? "personnel" : "alltypes";
    for (int f = 0; f < 2; ++f) {
      const bool canonical = f == 1;
      const std::string form = canonical ? "canonical" : "basic";
      auto add = [&](const std::string& n, std::function<Case*()> make) { m.push_back({n, std::move(make)}); };
      const std::string enc = type + "/encode/" + form + "/";
      add(enc + "ours", [=] { return new EncodeOurs(personnel, canonical); });
#if XERRT_BENCH_PEER
      add(enc + "asn1c", [=] { return new EncodePeer(personnel, canonical); });
#endif
      add(enc + "floor", [=] { return new EncodeFloor(personnel, canonical); });
      const std::string dec = type + "/decode/" + form + "/";
      for (Rd rd : {Rd::libxml2, Rd::expat, Rd::builtin}) {
        const std::string reader = rdName(rd);
        add(dec + reader, [=]() -> Case* {
          if (personnel) return new DecodePersonnel(canonical, rd);
          return new DecodeAllTypes(canonical, rd);
        });
        // The builtin reader alone is our reader with an empty handler:
        // its floor and its adapter are one case.
        add(dec + reader + "-empty", [=]() -> Case* {
          if (rd == Rd::expat) return new DecodeExpatEmpty(personnel, canonical);
          if (rd == Rd::builtin) return new DecodeAdapter(personnel, canonical, rd);
          return new DecodeLibxml2Empty(personnel, canonical);
        });
        if (rd != Rd::builtin)
          add(dec + reader + "-adapter", [=] { return new DecodeAdapter(personnel, canonical, rd); });
      }
#if XERRT_BENCH_PEER
      add(dec + "asn1c", [=] { return new DecodePeer(personnel, canonical); });
#endif
    }
  }
  return m;
}

}  // namespace

std::string versions() {
  std::string v;
#if defined(__clang__)
  v = "clang " __clang_version__;
#elif defined(__GNUC__)
  v = "g++ " __VERSION__;
#endif
  v += std::string(", libxml2 ") + LIBXML_DOTTED_VERSION + ", " + XML_ExpatVersion();
#ifdef XERRT_BENCH_ASN1C_VERSION
  v += ", " XERRT_BENCH_ASN1C_VERSION;
#endif
  return v;
}

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  for (const Maker& m : makers()) names.push_back(m.name);
  return names;
}

std::unique_ptr<Case> makeCase(const std::string& name) {
  for (const Maker& m : makers())
    if (name == m.name) return std::unique_ptr<Case>(m.make());
  return nullptr;
}

}  // namespace recbench
