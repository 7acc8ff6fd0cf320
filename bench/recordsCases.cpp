// The measured cases of the record benchmarks; see recordsData.hpp.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlversion.h>
#include <expat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AllTypesDec.hpp"
#include "OSXMLExpatReader.hpp"
#include "OSXMLLibxml2Reader.hpp"
#include "PersonnelRecordDec.hpp"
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

// ---------------------------------------------------------------------------
// Encoding

class EncodeOurs : public Case {
 public:
  EncodeOurs(bool personnel, bool canonical) : mPersonnel(personnel), mCanonical(canonical) {
    const Documents& doc = personnel ? personnelDocument(canonical) : allTypesDocuments(canonical);
    records = personnel ? personnelRecords().n : allTypesValues().size();
    mBuf.resize(doc.text.size() + kSlack);
    rtInitContext(&mCtxt, nullptr);
    if (doc.text.empty()) {
      error = "the library cannot write the documents";
    } else if (pass()) {
      const std::string got(reinterpret_cast<char*>(mBuf.data()), mUsed);
      if (got != doc.text) error = firstDifference("the bytes written into a fixed buffer", got, doc.text);
    }
    bytes = doc.text.size();
  }
  ~EncodeOurs() override { rtFreeContext(&mCtxt); }

  bool pass() override {
    int stat = 0;
    size_t used = 0;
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
    if (stat != 0) {
      error = "encoding failed: " + statusName(stat);
      return false;
    }
    if (bytes != 0 && used != bytes) {
      error = "the length written changed";
      return false;
    }
    mUsed = used;
    return true;
  }

 private:
  bool mPersonnel, mCanonical;
  ASN1CTXT mCtxt;
  std::vector<unsigned char> mBuf;
  size_t mUsed = 0;
};

class EncodeFloor : public Case {
 public:
  EncodeFloor(bool personnel, bool canonical) : mPersonnel(personnel), mCanonical(canonical) {
    const Documents& doc = personnel ? personnelDocument(canonical) : allTypesDocuments(canonical);
    records = personnel ? personnelRecords().n : allTypesValues().size();
    bytes = doc.text.size();
    mBuf.resize(doc.text.size() + kSlack);
    if (doc.text.empty()) {
      error = "the library cannot write the documents";
      return;
    }
    const size_t n = write();
    const std::string got(mBuf.data(), n);
    if (got != doc.text) error = firstDifference("the floor's bytes", got, doc.text);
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

  bool mPersonnel, mCanonical;
  std::vector<char> mBuf;
};

#if XERRT_BENCH_PEER
// asn1c's values: decoded from our BASIC-XER documents, once.
class PeerValues {
 public:
  PeerValues(bool personnel, std::string& error) : mType(personnel ? PEER_PERSONNEL_RECORDS : PEER_ALL_TYPES) {
    const Documents& doc = personnel ? personnelDocument(false) : allTypesDocuments(false);
    if (doc.text.empty()) {
      error = "the library cannot write the documents";
      return;
    }
    for (size_t i = 0; i < doc.count(); ++i) {
      void* v = peerDecode(mType, doc.data(i), doc.size(i));
      if (v == nullptr) {
        error = "asn1c refuses document " + std::to_string(i);
        return;
      }
      mValues.push_back(v);
    }
  }
  ~PeerValues() {
    for (void* v : mValues) peerFree(mType, v);
  }
  PeerValues(const PeerValues&) = delete;
  PeerValues& operator=(const PeerValues&) = delete;
  int type() const { return mType; }
  const std::vector<void*>& values() const { return mValues; }

 private:
  int mType;
  std::vector<void*> mValues;
};

class EncodePeer : public Case {
 public:
  EncodePeer(bool personnel, bool canonical) : mValues(personnel, error), mCanonical(canonical) {
    const Documents& doc = personnel ? personnelDocument(canonical) : allTypesDocuments(canonical);
    records = personnel ? personnelRecords().n : allTypesValues().size();
    // asn1c writes no declaration and indents by other amounts: twice ours
    // and more is room enough.
    mBuf.resize(2 * doc.text.size() + kSlack);
    if (!error.empty()) return;
    long n = write();
    if (n < 0) {
      error = "asn1c's encoder fails";
      return;
    }
    bytes = static_cast<uint64_t>(n);
    if (personnel && canonical) {
      // The one document whose bytes both sides should agree on.
      const std::string theirs(mBuf.data(), static_cast<size_t>(n));
      note = theirs == doc.text ? "asn1c's CANONICAL-XER PersonnelRecords bytes equal ours"
                                : firstDifference("asn1c's CANONICAL-XER PersonnelRecords bytes", theirs, doc.text);
    }
  }

  bool pass() override {
    if (write() == static_cast<long>(bytes)) return true;
    error = "asn1c's encoding changed";
    return false;
  }

 private:
  long write() {
    size_t used = 0;
    for (void* v : mValues.values()) {
      const long n = peerEncode(mValues.type(), v, mCanonical, mBuf.data() + used, mBuf.size() - used);
      if (n < 0) return -1;
      used += static_cast<size_t>(n);
    }
    return static_cast<long>(used);
  }

  PeerValues mValues;
  bool mCanonical;
  std::vector<char> mBuf;
};

class DecodePeer : public Case {
 public:
  DecodePeer(bool personnel, bool canonical)
      : mType(personnel ? PEER_PERSONNEL_RECORDS : PEER_ALL_TYPES),
        mDoc(personnel ? personnelDocument(canonical) : allTypesDocuments(canonical)) {
    records = personnel ? personnelRecords().n : allTypesValues().size();
    bytes = mDoc.text.size();
    if (mDoc.text.empty()) error = "the library cannot write the documents";
    else pass();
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
  const Documents& mDoc;
};
#endif

// ---------------------------------------------------------------------------
// Decoding through our readers

// Allocations through the contexts of the decode cases.
uint64_t gContextAllocs = 0;

void* countedAlloc(void*, size_t n) {
  ++gContextAllocs;
  return malloc(n ? n : 1);
}
void* countedRealloc(void*, void* p, size_t n) {
  ++gContextAllocs;
  return realloc(p, n ? n : 1);
}
void countedFree(void*, void* p) { free(p); }
const OSRTAllocator kCounted = {countedAlloc, countedRealloc, countedFree, nullptr};

OSXMLReader* newReader(bool expat, OSXMLContentHandler* handler) {
  if (expat) return new OSXMLExpatReader(handler);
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
  explicit OneRecordHandler(ASN1MessageBufferIF& buf) : PersonnelRecordsSAXHandler(buf, nullptr) {}
  bool checking = false;
  uint64_t mismatches = 0;

 protected:
  void recordDecoded(PersonnelRecord& record) override {
    if (checking) {
      const PersonnelRecords& want = personnelRecords();
      const uint64_t i = recordCount() - 1;
      if (i >= want.n || !equal_PersonnelRecord(&record, &want.elem[i])) ++mismatches;
    }
    rtMemHeapFreeAll(&mMsgBuf.getCtxtPtr()->memHeap);
  }
};

class DecodePersonnel : public Case {
 public:
  DecodePersonnel(bool canonical, bool expat)
      : mDoc(personnelDocument(canonical)),
        mBuf(reinterpret_cast<const unsigned char*>(mDoc.text.data()), static_cast<uint32_t>(mDoc.text.size()), 0,
             new ASN1Context(const_cast<OSRTAllocator*>(&kCounted))),
        mHandler(mBuf),
        mReader(newReader(expat, &mHandler)) {
    records = personnelRecords().n;
    bytes = mDoc.text.size();
    if (mDoc.text.empty()) {
      error = "the library cannot write the documents";
      return;
    }
    mHandler.checking = true;
    if (pass() && mHandler.mismatches != 0)
      error = std::to_string(mHandler.mismatches) + " records decoded differ from those encoded";
    mHandler.checking = false;
  }

  bool pass() override {
    mHandler.init(0);
    int stat;
    try {
      stat = mBuf.decodeXML(mReader.get());
    } catch (OSRTSAXException& e) {
      stat = e.getStatus() != 0 ? e.getStatus() : ERR_BAD_STATE;
    }
    if (stat != 0) {
      error = failure("decoding", stat, *mReader);
      return false;
    }
    if (mHandler.recordCount() != records) {
      error = "decoded " + std::to_string(mHandler.recordCount()) + " records";
      return false;
    }
    return true;
  }

 private:
  const Documents& mDoc;
  ASN1XERDecodeBuffer mBuf;
  OneRecordHandler mHandler;
  ReaderPtr mReader;
};

class DecodeAllTypes : public Case {
 public:
  DecodeAllTypes(bool canonical, bool expat)
      : mDoc(allTypesDocuments(canonical)),
        mBuf(reinterpret_cast<const unsigned char*>(mDoc.text.data()), static_cast<uint32_t>(mDoc.text.size()), 0,
             new ASN1Context(const_cast<OSRTAllocator*>(&kCounted))),
        mHandler(mBuf, &mValue),
        mReader(newReader(expat, &mHandler)) {
    records = allTypesValues().size();
    bytes = mDoc.text.size();
    if (mDoc.text.empty()) {
      error = "the library cannot write the documents";
      return;
    }
    mChecking = true;
    pass();
    mChecking = false;
  }

  bool pass() override {
    ASN1CTXT* c = mBuf.getCtxtPtr();
    for (size_t i = 0; i < mDoc.count(); ++i) {
      // As decodeXML does for the buffer's own document.
      rtErrReset(c);
      mHandler.init(0);
      int stat;
      try {
        stat = mReader->parse(reinterpret_cast<const unsigned char*>(mDoc.data(i)), static_cast<uint32_t>(mDoc.size(i)));
        if (stat == 0) stat = c->errorInfo.status;
      } catch (OSRTSAXException& e) {
        stat = e.getStatus() != 0 ? e.getStatus() : ERR_BAD_STATE;
      }
      if (stat != 0) {
        error = failure(("decoding document " + std::to_string(i)).c_str(), stat, *mReader);
        return false;
      }
      if (mChecking && !equal_AllTypes(&mValue, &allTypesValues()[i])) {
        error = "value " + std::to_string(i) + " decoded differs from the one encoded";
        return false;
      }
      rtMemHeapFreeAll(&c->memHeap);
    }
    return true;
  }

 private:
  const Documents& mDoc;
  ASN1XERDecodeBuffer mBuf;
  AllTypes mValue{};
  AllTypesSAXHandler mHandler;
  ReaderPtr mReader;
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

class DecodeAdapter : public Case {
 public:
  DecodeAdapter(bool personnel, bool canonical, bool expat)
      : mDoc(personnel ? personnelDocument(canonical) : allTypesDocuments(canonical)),
        mReader(newReader(expat, &mHandler)) {
    records = personnel ? personnelRecords().n : allTypesValues().size();
    bytes = mDoc.text.size();
    if (mDoc.text.empty()) error = "the library cannot write the documents";
    else pass();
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
  const Documents& mDoc;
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

class DecodeLibxml2Empty : public Case {
 public:
  DecodeLibxml2Empty(bool personnel, bool canonical)
      : mDoc(personnel ? personnelDocument(canonical) : allTypesDocuments(canonical)) {
    records = personnel ? personnelRecords().n : allTypesValues().size();
    bytes = mDoc.text.size();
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
    if (mDoc.text.empty()) error = "the library cannot write the documents";
    else pass();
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

  const Documents& mDoc;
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

class DecodeExpatEmpty : public Case {
 public:
  DecodeExpatEmpty(bool personnel, bool canonical)
      : mDoc(personnel ? personnelDocument(canonical) : allTypesDocuments(canonical)) {
    records = personnel ? personnelRecords().n : allTypesValues().size();
    bytes = mDoc.text.size();
    if (mDoc.text.empty()) error = "the library cannot write the documents";
    else pass();
  }
  ~DecodeExpatEmpty() override {
    if (mParser != nullptr) XML_ParserFree(mParser);
  }

  bool pass() override {
    constexpr size_t kChunk = 64 * 1024;
    for (size_t i = 0; i < mDoc.count(); ++i) {
      if (mParser == nullptr) mParser = XML_ParserCreate(nullptr);
      else XML_ParserReset(mParser, nullptr);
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
  const Documents& mDoc;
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
      for (int r = 0; r < 2; ++r) {
        const bool expat = r == 1;
        const std::string reader = expat ? "expat" : "libxml2";
        add(dec + reader, [=]() -> Case* {
          if (personnel) return new DecodePersonnel(canonical, expat);
          return new DecodeAllTypes(canonical, expat);
        });
        add(dec + reader + "-empty", [=]() -> Case* {
          if (expat) return new DecodeExpatEmpty(personnel, canonical);
          return new DecodeLibxml2Empty(personnel, canonical);
        });
        add(dec + reader + "-adapter", [=] { return new DecodeAdapter(personnel, canonical, expat); });
      }
#if XERRT_BENCH_PEER
      add(dec + "asn1c", [=] { return new DecodePeer(personnel, canonical); });
#endif
    }
  }
  return m;
}

}  // namespace

uint64_t contextAllocCount() { return gContextAllocs; }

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
