// The whole decode path for AllTypes: the input as a document through each
// reader into AllTypesSAXHandler, which calls a decoder of every primitive
// type and captures the open type. Every decode ends in a status or one of
// the library's exceptions. A value decoded is written again in BASIC-XER
// and CANONICAL-XER and read back through each reader as the same value
// (raw carriage returns in canonical text read back as line feeds; the open
// type's captured text comes back as the same text). Another reader reads
// the value back only when it accepted the input too.
//
// Input: an option byte, then the document. Bits 0-2 pick the source
// (memory, or a stream of reads of a few sizes).

#include <deque>

#include "AllTypesModule.h"
#include "AllTypesModuleDec.hpp"
#include "OSXMLBuiltinReader.hpp"
#include "OSXMLExpatReader.hpp"
#include "OSXMLLibxml2Reader.hpp"
#include "fuzzutil.h"

namespace {

using fz::Bytes;

// The value as a reader gives back its canonical text: the character
// strings written raw with their line ends normalised. The copies live as
// long as the store.
class Store {
 public:
  AllTypes readBackForm(const AllTypes& v) {
    AllTypes w = v;
    w.utf8 = text(v.utf8);
    w.genTime = text(v.genTime);
    if (v.m.utcTimePresent) w.utcTime = text(v.utcTime);
    bmp_ = fz::readerLineEnds(v.bmp.data, v.bmp.charCount);
    w.bmp = {static_cast<uint32_t>(bmp_.size()), bmp_.empty() ? nullptr : bmp_.data()};
    univ_ = fz::readerLineEnds(v.univ.data, v.univ.charCount);
    w.univ = {static_cast<uint32_t>(univ_.size()), univ_.empty() ? nullptr : univ_.data()};
    return w;
  }

 private:
  const char* text(const char* t) {
    if (t == nullptr) return nullptr;
    const std::vector<char> v = fz::readerLineEnds(t, std::strlen(t));
    strings_.emplace_back(v.begin(), v.end());
    return strings_.back().c_str();
  }
  std::deque<std::string> strings_;
  std::vector<uint16_t> bmp_;
  std::vector<uint32_t> univ_;
};

// The dump of a value, for the message of a failed check.
void dump(const char* what, const AllTypes& v) {
  std::fprintf(stderr, "%s:\n", what);
  xerPrint_AllTypes(stderr, &v);
}

template <class R>
void readBack(const std::string& doc, const AllTypes& want) {
  const Bytes bytes(doc, false);
  auto buf = fz::decodeBuffer(bytes, 0);
  AllTypes got{};
  AllTypesSAXHandler handler(*buf, &got);
  handler.init(0);
  const int stat = fz::decodeXML<R>(*buf, handler);
  if (stat != 0 || xerEqual_AllTypes(&want, &got) == 0) {
    std::fprintf(stderr, "status %d reading back:\n%s\n", stat, doc.c_str());
    dump("want", want);
    if (stat == 0) dump("got", got);
    fz::fail("a written value reads back as itself", __FILE__, __LINE__);
  }
}

// v written in both forms reads back through the readers asked for:
// libxml2, expat, builtin.
void roundTrip(const AllTypes& v, const bool (&through)[3]) {
  // The times are 8-bit strings, UTF-8 whatever they hold (see fz::isUtf8).
  FZ_CHECK(fz::isUtf8(v.genTime) && (!v.m.utcTimePresent || fz::isUtf8(v.utcTime)));
  for (bool canonical : {false, true}) {
    const std::string doc =
        fz::encodeDocument(canonical, [&](ASN1CTXT* e) { return xerEnc_AllTypes(e, &v, nullptr); });
    Store s;
    const AllTypes want = canonical ? s.readBackForm(v) : v;
    if (through[0]) readBack<OSXMLLibxml2Reader>(doc, want);
    if (through[1]) readBack<OSXMLExpatReader>(doc, want);
    if (through[2]) readBack<OSXMLBuiltinReader>(doc, want);
  }
}

// A value decoded through one reader; it lives in the buffer's context.
struct Decoded {
  std::unique_ptr<ASN1XERDecodeBuffer> buf;
  AllTypes value{};
  bool ok = false;
};

template <class R>
void decode(const Bytes& doc, size_t chunk, Decoded& d) {
  d.buf = fz::decodeBuffer(doc, chunk);
  AllTypesSAXHandler handler(*d.buf, &d.value);
  handler.init(0);
  const int stat = fz::decodeXML<R>(*d.buf, handler);
  // The element named by a failure is a copy of at most 63 bytes.
  FZ_CHECK(std::strlen(handler.getErrorElement()) < 64);
  if (stat != 0) return;
  FZ_CHECK(handler.getErrorElement()[0] == '\0');
  FZ_CHECK(handler.getState() == XER_STATE_COMPLETE);
  d.ok = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const size_t kChunks[] = {0, 1, 2, 3, 7, 64, 1000, 0};
  const uint8_t opt = fz::takeByte(data, size);
  const size_t chunk = kChunks[opt & 7];
  const Bytes doc(data, size, false);
  Decoded via[3];
  decode<OSXMLLibxml2Reader>(doc, chunk, via[0]);
  decode<OSXMLExpatReader>(doc, chunk, via[1]);
  decode<OSXMLBuiltinReader>(doc, chunk, via[2]);
  // The open type's text passes element and attribute names through, and
  // the readers differ in the names they accept: a value is read back
  // through another reader only when that one accepted the input too.
  const bool accepted[3] = {via[0].ok, via[1].ok, via[2].ok};
  for (const Decoded& d : via)
    if (d.ok) roundTrip(d.value, accepted);
  return 0;
}
