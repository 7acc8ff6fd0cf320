// The whole decode path for PersonnelRecord: the input as a document through
// each reader into the generated handlers, PersonnelRecordsSAXHandler when
// the document element is <PersonnelRecords>, PersonnelRecordSAXHandler
// otherwise. Every decode ends in a status or one of the library's
// exceptions. A value decoded is written again in BASIC-XER and
// CANONICAL-XER and read back through each reader as the same value (raw
// carriage returns in canonical text read back as line feeds); its 8-bit
// strings are UTF-8 as the document held them, non-ASCII text included.
//
// Input: an option byte, then the document. Bits 0-2 pick the source
// (memory, or a stream of reads of a few sizes); bit 3 has the records
// handler keep one record at a time, checking each as it completes and
// freeing the heap, instead of collecting them all.

#include <deque>

#include "OSXMLBuiltinReader.hpp"
#include "OSXMLExpatReader.hpp"
#include "OSXMLLibxml2Reader.hpp"
#include "PersonnelRecordModule.h"
#include "PersonnelRecordModuleDec.hpp"
#include "fuzzutil.h"

namespace {

using fz::Bytes;

// Copies of values with their text as a reader gives back raw canonical
// text; they live as long as the store.
class Store {
 public:
  const char* text(const char* t) {
    if (t == nullptr) return nullptr;
    const std::vector<char> v = fz::readerLineEnds(t, std::strlen(t));
    strings_.emplace_back(v.begin(), v.end());
    return strings_.back().c_str();
  }
  Name name(const Name& n) { return {text(n.givenName), text(n.initial), text(n.familyName)}; }
  PersonnelRecord record(const PersonnelRecord& r) {
    PersonnelRecord o = r;
    o.name = name(r.name);
    o.title = text(r.title);
    o.dateOfHire = text(r.dateOfHire);
    o.nameOfSpouse = name(r.nameOfSpouse);
    children_.emplace_back();
    for (uint32_t i = 0; i < r.children.n; ++i)
      children_.back().push_back({name(r.children.elem[i].name), text(r.children.elem[i].dateOfBirth)});
    o.children.elem = children_.back().empty() ? nullptr : children_.back().data();
    return o;
  }
  PersonnelRecords records(const PersonnelRecords& rs) {
    records_.emplace_back();
    for (uint32_t i = 0; i < rs.n; ++i) records_.back().push_back(record(rs.elem[i]));
    return {rs.n, records_.back().empty() ? nullptr : records_.back().data()};
  }

 private:
  std::deque<std::string> strings_;
  std::deque<std::vector<ChildInformation>> children_;
  std::deque<std::vector<PersonnelRecord>> records_;
};

// Whether the 8-bit strings of the value are UTF-8, as every decoded value's
// must be (see fz::isUtf8).
bool utf8(const Name& n) {
  return fz::isUtf8(n.givenName) && fz::isUtf8(n.initial) && fz::isUtf8(n.familyName);
}
bool utf8(const PersonnelRecord& r) {
  if (!utf8(r.name) || !utf8(r.nameOfSpouse) || !fz::isUtf8(r.title) || !fz::isUtf8(r.dateOfHire))
    return false;
  for (uint32_t i = 0; i < r.children.n; ++i)
    if (!utf8(r.children.elem[i].name) || !fz::isUtf8(r.children.elem[i].dateOfBirth)) return false;
  return true;
}
bool utf8(const PersonnelRecords& rs) {
  for (uint32_t i = 0; i < rs.n; ++i)
    if (!utf8(rs.elem[i])) return false;
  return true;
}

inline PersonnelRecord readBackForm(Store& s, const PersonnelRecord& v) { return s.record(v); }
inline PersonnelRecords readBackForm(Store& s, const PersonnelRecords& v) { return s.records(v); }

template <class T>
struct Codec;
template <>
struct Codec<PersonnelRecord> {
  using Handler = PersonnelRecordSAXHandler;
  static int enc(ASN1CTXT* c, const PersonnelRecord* v) { return xerEnc_PersonnelRecord(c, v, nullptr); }
  static bool equal(const PersonnelRecord& a, const PersonnelRecord& b) { return xerEqual_PersonnelRecord(&a, &b) != 0; }
};
template <>
struct Codec<PersonnelRecords> {
  using Handler = PersonnelRecordsSAXHandler;
  static int enc(ASN1CTXT* c, const PersonnelRecords* v) { return xerEnc_PersonnelRecords(c, v, nullptr); }
  static bool equal(const PersonnelRecords& a, const PersonnelRecords& b) {
    return xerEqual_PersonnelRecords(&a, &b) != 0;
  }
};

// The written document decodes through R to want.
template <class T, class R>
void readBack(const std::string& doc, const T& want) {
  const Bytes bytes(doc, false);
  auto buf = fz::decodeBuffer(bytes, 0);
  T got{};
  typename Codec<T>::Handler handler(*buf, &got);
  handler.init(0);
  const int stat = fz::decodeXML<R>(*buf, handler);
  if (stat != 0 || !Codec<T>::equal(want, got)) {
    std::fprintf(stderr, "status %d reading back:\n%s\n", stat, doc.c_str());
    fz::fail("a written value reads back as itself", __FILE__, __LINE__);
  }
}

// v written in both forms reads back through each reader, whatever its
// 8-bit strings hold.
template <class T>
void roundTrip(const T& v) {
  FZ_CHECK(utf8(v));
  for (bool canonical : {false, true}) {
    const std::string doc = fz::encodeDocument(canonical, [&](ASN1CTXT* e) { return Codec<T>::enc(e, &v); });
    Store s;
    const T want = canonical ? readBackForm(s, v) : v;
    readBack<T, OSXMLLibxml2Reader>(doc, want);
    readBack<T, OSXMLExpatReader>(doc, want);
    readBack<T, OSXMLBuiltinReader>(doc, want);
  }
}

// Keeps one record at a time: each is checked as it completes, then the
// heap holding it is freed.
class OneAtATime : public PersonnelRecordsSAXHandler {
 public:
  explicit OneAtATime(ASN1MessageBufferIF& msgBuf)
      : PersonnelRecordsSAXHandler(msgBuf, nullptr), buf_(msgBuf) {}

 protected:
  void itemDecoded(PersonnelRecord& record) override {
    FZ_CHECK(itemCount() == ++seen_);
    roundTrip(record);
    rtMemHeapFreeAll(&buf_.getCtxtPtr()->memHeap);
  }

 private:
  ASN1MessageBufferIF& buf_;
  uint64_t seen_ = 0;
};

// Hands the events to the handler that the document element calls for.
class Dispatch : public OSXMLContentHandler {
 public:
  Dispatch(ASN1XERDecodeBuffer& buf, bool oneAtATime) : buf_(buf), oneAtATime_(oneAtATime) {}

  void startElement(const char* uri, const char* localName, const char* qName,
                    const char* const* attrs) override {
    if (inner_ == nullptr) pick(qName);
    inner_->startElement(uri, localName, qName, attrs);
  }
  void characters(const char* chars, uint32_t length) override {
    if (inner_ != nullptr) inner_->characters(chars, length);
  }
  void endElement(const char* uri, const char* localName, const char* qName) override {
    FZ_CHECK(inner_ != nullptr);
    inner_->endElement(uri, localName, qName);
  }

  // The element named by a failure is a copy of at most 63 bytes, and
  // none is named after a success.
  void checkErrorElement(bool ok) const {
    const char* elem = record_ ? record_->getErrorElement()
                       : records_ ? records_->getErrorElement()
                       : oneAtATime_handler_ ? oneAtATime_handler_->getErrorElement()
                                             : "";
    FZ_CHECK(std::strlen(elem) < 64);
    if (ok) FZ_CHECK(*elem == '\0');
  }

  // After a decode that succeeded: the value decoded is written and read back.
  void checkValue() {
    FZ_CHECK(inner_ != nullptr);
    FZ_CHECK(inner_->getState() == XER_STATE_COMPLETE);
    if (record_) roundTrip(recordValue_);
    if (records_) roundTrip(recordsValue_);
  }

 private:
  void pick(const char* qName) {
    if (std::strcmp(qName, "PersonnelRecords") != 0) {
      record_.reset(new PersonnelRecordSAXHandler(buf_, &recordValue_));
      inner_ = record_.get();
    } else if (oneAtATime_) {
      oneAtATime_handler_.reset(new OneAtATime(buf_));
      inner_ = oneAtATime_handler_.get();
    } else {
      records_.reset(new PersonnelRecordsSAXHandler(buf_, &recordsValue_));
      inner_ = records_.get();
    }
    inner_->init(0);
  }

  ASN1XERDecodeBuffer& buf_;
  bool oneAtATime_;
  PersonnelRecord recordValue_{};
  PersonnelRecords recordsValue_{};
  std::unique_ptr<PersonnelRecordSAXHandler> record_;
  std::unique_ptr<PersonnelRecordsSAXHandler> records_;
  std::unique_ptr<OneAtATime> oneAtATime_handler_;
  ASN1XERSAXDecodeHandler* inner_ = nullptr;
};

template <class R>
void decode(const Bytes& doc, size_t chunk, bool oneAtATime) {
  auto buf = fz::decodeBuffer(doc, chunk);
  Dispatch dispatch(*buf, oneAtATime);
  const bool ok = fz::decodeXML<R>(*buf, dispatch) == 0;
  dispatch.checkErrorElement(ok);
  if (ok) dispatch.checkValue();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const size_t kChunks[] = {0, 1, 2, 3, 7, 64, 1000, 0};
  const uint8_t opt = fz::takeByte(data, size);
  const size_t chunk = kChunks[opt & 7];
  const bool oneAtATime = (opt & 8) != 0;
  const Bytes doc(data, size, false);
  decode<OSXMLLibxml2Reader>(doc, chunk, oneAtATime);
  decode<OSXMLExpatReader>(doc, chunk, oneAtATime);
  decode<OSXMLBuiltinReader>(doc, chunk, oneAtATime);
  return 0;
}
