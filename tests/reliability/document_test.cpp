// Whole documents through both readers into the examples' handlers: every
// prefix of a document, nesting far deeper than any value, and a foreign
// element or text at every level of a value. Each ends in a clear status
// (the reader's, returned, or the handler's, thrown), never in success, a
// crash or a leak; the context's allocations are counted to show the leak
// in the plain build too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AllTypesModuleDec.hpp"
#include "PersonnelRecordModuleDec.hpp"
#include "readerTestUtil.h"
#include "samples.h"
#include "testutil.h"

namespace {

// A whole document: BASIC-XER with the XML declaration, CANONICAL-XER
// without.
template <class T>
std::string encodeDoc(int (*enc)(ASN1CTXT*, const T*, const char*), const T& v, bool canonical) {
  ASN1XEREncodeBuffer buf(static_cast<uint8_t>(canonical ? 1 : 0));
  ASN1CTXT* c = buf.getCtxtPtr();
  int stat = canonical ? 0 : xerEncStartDocument(c);
  if (stat == 0) stat = enc(c, &v, nullptr);
  if (stat == 0) stat = xerEncEndDocument(c);
  EXPECT_EQ(0, stat);
  return std::string(reinterpret_cast<const char*>(buf.getMsgPtr()), buf.getMsgLen());
}

const PersonnelRecords& twoRecords() {
  static const PersonnelRecord recs[2] = {personnelAnnexA, personnelAnnexA};
  static const PersonnelRecords v = {2, const_cast<PersonnelRecord*>(recs)};
  return v;
}

bool same(const PersonnelRecord& a, const PersonnelRecord& b) { return xerEqual_PersonnelRecord(&a, &b) != 0; }
bool same(const PersonnelRecords& a, const PersonnelRecords& b) { return xerEqual_PersonnelRecords(&a, &b) != 0; }
bool same(const AllTypes& a, const AllTypes& b) { return xerEqual_AllTypes(&a, &b) != 0; }

enum class Source { Memory, Stream };

// What a decode came to.
struct Outcome {
  int status = 0;
  bool thrown = false;         // the handler's SAX exception left the parse
  bool readerMessage = false;  // the reader kept a parse error
  int recorded = 0;            // the handler's getErrorInfo status
  int ctxtStatus = 0;          // the context's error status
  std::string element;         // getErrorElement
  bool complete = false;       // the handler's value ended
  bool equal = false;          // the value equals want
};

std::string describe(const Outcome& o) {
  return "status " + std::to_string(o.status) + (o.thrown ? " thrown" : " returned") +
         ", element '" + o.element + "'";
}

// Decodes doc with Handler through Reader at level 0: from memory through
// decodeXML, or through the reader's parse of a stream giving a few bytes a
// read. The context takes its memory from heap.
template <class Reader, class Handler, class Value>
Outcome decodeDoc(const std::string& doc, Source src, FailingHeap& heap, const Value* want) {
  Outcome o;
  ASN1XERDecodeBuffer buf(bytes(doc), static_cast<uint32_t>(doc.size()), 0, new ASN1Context(&heap.ops));
  Value value{};
  Handler handler(buf, &value);
  Reader reader(&handler);
  handler.init(0);
  try {
    if (src == Source::Memory) {
      o.status = buf.decodeXML(&reader);
    } else {
      ChunkStream stream(doc, 5);
      o.status = reader.parse(stream);
    }
  } catch (OSRTSAXException& e) {
    o.thrown = true;
    o.status = e.getStatus();
  }
  o.readerMessage = reader.getParseError(nullptr, nullptr) != nullptr;
  handler.getErrorInfo(&o.recorded, nullptr, nullptr);
  o.ctxtStatus = buf.getCtxtPtr()->errorInfo.status;
  o.element = handler.getErrorElement();
  o.complete = handler.getState() == XER_STATE_COMPLETE;
  if (want != nullptr) o.equal = same(*want, value);
  return o;
}

// A document of one of the examples with the handler of its type; decode
// compares the value with the document's own value when asked.
struct Doc {
  std::string name;
  std::string text;
  std::function<Outcome(const std::string&, Source, FailingHeap&, bool compare)> decode;
};

template <class Reader, class Handler, class Value>
Doc makeDoc(std::string name, std::string text, const Value& value) {
  return {std::move(name), std::move(text),
          [&value](const std::string& t, Source s, FailingHeap& h, bool compare) {
            return decodeDoc<Reader, Handler, Value>(t, s, h, compare ? &value : nullptr);
          }};
}

template <class Reader>
std::vector<Doc> documents() {
  std::vector<Doc> docs;
  for (bool canonical : {false, true}) {
    const std::string form = canonical ? " canonical" : " basic";
    docs.push_back(makeDoc<Reader, PersonnelRecordSAXHandler>(
        "PersonnelRecord" + form, encodeDoc(xerEnc_PersonnelRecord, personnelAnnexA, canonical),
        personnelAnnexA));
    docs.push_back(makeDoc<Reader, PersonnelRecordsSAXHandler>(
        "PersonnelRecords" + form, encodeDoc(xerEnc_PersonnelRecords, twoRecords(), canonical),
        twoRecords()));
    docs.push_back(makeDoc<Reader, AllTypesSAXHandler>(
        "AllTypes" + form, encodeDoc(xerEnc_AllTypes, allTypesSample, canonical), allTypesSample));
  }
  return docs;
}

std::string repeat(const std::string& s, size_t n) {
  std::string r;
  r.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) r += s;
  return r;
}

// n levels of the element name: <e><e>...</e></e>.
std::string nest(const std::string& name, size_t n) {
  return repeat("<" + name + ">", n) + repeat("</" + name + ">", n);
}

// decodeDoc from the given source, with no value to compare.
template <class Reader, class Handler, class Value>
std::function<Outcome(const std::string&, FailingHeap&)> decoder(Source src) {
  return [src](const std::string& t, FailingHeap& h) {
    return decodeDoc<Reader, Handler, Value>(t, src, h, static_cast<const Value*>(nullptr));
  };
}

template <class R>
struct WholeDocument : ::testing::Test {};
TYPED_TEST_SUITE(WholeDocument, ReaderTypes, ReaderNames);

// Every prefix of each document, from memory and from a stream: the
// reader's ERR_XML_PARSE, returned and recorded, with the handler's value
// never complete and nothing thrown (a start tag cut off after its name is
// no element the handler could refuse); from where the last tag ends on,
// the document is whole and gives the value back.
TYPED_TEST(WholeDocument, EveryPrefixFails) {
  for (const Doc& d : documents<TypeParam>()) {
    const size_t whole = d.text.find_last_of('>') + 1;
    for (Source src : {Source::Memory, Source::Stream}) {
      for (size_t len = 0; len <= d.text.size(); ++len) {
        SCOPED_TRACE(d.name + (src == Source::Memory ? " memory" : " stream") + ", length " +
                     std::to_string(len) + " of " + std::to_string(d.text.size()));
        FailingHeap heap;
        const Outcome o = d.decode(d.text.substr(0, len), src, heap, len >= whole);
        EXPECT_EQ(0, heap.live);
        if (len >= whole) {
          ASSERT_EQ(0, o.status) << describe(o);
          EXPECT_TRUE(o.complete);
          EXPECT_TRUE(o.equal);
          continue;
        }
        ASSERT_EQ(ERR_XML_PARSE, o.status) << describe(o) << "\n" << d.text.substr(0, len);
        EXPECT_FALSE(o.thrown);
        EXPECT_TRUE(o.readerMessage);
        EXPECT_FALSE(o.complete);
        if (src == Source::Memory) {
          EXPECT_EQ(ERR_XML_PARSE, o.ctxtStatus);
        }
      }
    }
  }
}

// What follows a whole document: white space, comments and processing
// instructions, however long, give the value back; a NUL byte and anything
// else are the reader's failure, returned and never thrown, from memory
// and from a stream alike. "<PersonnelRecords/>", a NUL and "<<<junk" once
// decoded with status 0.
TYPED_TEST(WholeDocument, CheckedToItsEnd) {
  using namespace std::string_literals;
  const std::string good[] = {"\n"s, "\n<!-- c -->\n<?pi x?>\r\n"s, std::string(300000, '\n'),
                              repeat(" \t\r\n", 50000) + "<!---->" + std::string(100000, ' ')};
  const std::string bad[] = {"\0<<<junk"s, "\0"s, "\n\0\n"s, "junk"s, "<zzz/>"s, "&amp;"s,
                             std::string(300000, '\n') + "x", "<!-- \0 -->"s, "<?pi \0?>"s};
  std::vector<Doc> docs = documents<TypeParam>();
  const PersonnelRecords empty = {0, nullptr};
  docs.push_back(makeDoc<TypeParam, PersonnelRecordsSAXHandler>("empty PersonnelRecords",
                                                                "<PersonnelRecords/>", empty));
  for (const Doc& d : docs) {
    for (Source src : {Source::Memory, Source::Stream}) {
      SCOPED_TRACE(d.name + (src == Source::Memory ? " memory" : " stream"));
      for (const std::string& tail : good) {
        FailingHeap heap;
        const Outcome o = d.decode(d.text + tail, src, heap, true);
        EXPECT_EQ(0, o.status) << describe(o);
        EXPECT_TRUE(o.equal);
        EXPECT_EQ(0, heap.live);
      }
      for (const std::string& tail : bad) {
        SCOPED_TRACE(tail.substr(0, 10));
        FailingHeap heap;
        const Outcome o = d.decode(d.text + tail, src, heap, false);
        EXPECT_EQ(ERR_XML_PARSE, o.status) << describe(o);
        EXPECT_FALSE(o.thrown);
        EXPECT_TRUE(o.readerMessage);
        EXPECT_EQ(0, heap.live);
      }
    }
  }
}

// Nesting far beyond any value of the types, past the readers' depth
// limit at 100,000 levels: the handler refuses the first element that has
// no place, with the status of that place, before the reader goes deeper
// or refuses the depth. The handlers
// count levels instead of recursing, so 100,000 levels cost no stack.
TYPED_TEST(WholeDocument, DeepNestingRefusedWhereItStarts) {
  using R = TypeParam;
  for (size_t depth : {size_t(200), size_t(100000)}) {
    const struct {
      const char* what;
      std::string doc;
      std::function<Outcome(const std::string&, FailingHeap&)> decode;
      int status;
      const char* element;
    } cases[] = {
        {"unknown elements at the top", nest("x", depth),
         decoder<R, PersonnelRecordSAXHandler, PersonnelRecord>(Source::Memory),
         ERR_NAME_NOT_FOUND, "x"},
        {"records in a record", nest("PersonnelRecord", depth),
         decoder<R, PersonnelRecordSAXHandler, PersonnelRecord>(Source::Memory),
         ERR_NAME_NOT_FOUND, "PersonnelRecord"},
        {"unknown elements in a name", "<PersonnelRecord><name>" + nest("x", depth) + "</name></PersonnelRecord>",
         decoder<R, PersonnelRecordSAXHandler, PersonnelRecord>(Source::Stream),
         ERR_NAME_NOT_FOUND, "x"},
        {"escape elements in an escape element",
         "<PersonnelRecord><name><givenName>" + nest("soh", depth) + "</givenName></name></PersonnelRecord>",
         decoder<R, PersonnelRecordSAXHandler, PersonnelRecord>(Source::Memory),
         ERR_UNEXPECTED_ELEMENT, "soh"},
        {"elements in an INTEGER", "<PersonnelRecord><number>" + nest("x", depth) + "</number></PersonnelRecord>",
         decoder<R, PersonnelRecordSAXHandler, PersonnelRecord>(Source::Memory),
         ERR_UNEXPECTED_ELEMENT, "x"},
        {"children in a child",
         "<PersonnelRecord><children>" + nest("ChildInformation", depth) + "</children></PersonnelRecord>",
         decoder<R, PersonnelRecordSAXHandler, PersonnelRecord>(Source::Stream),
         ERR_NAME_NOT_FOUND, "ChildInformation"},
        {"names in a child's name",
         "<PersonnelRecord><children><ChildInformation><name>" + nest("name", depth) +
             "</name></ChildInformation></children></PersonnelRecord>",
         decoder<R, PersonnelRecordSAXHandler, PersonnelRecord>(Source::Memory),
         ERR_NAME_NOT_FOUND, "name"},
        {"record lists in a record list", nest("PersonnelRecords", depth),
         decoder<R, PersonnelRecordsSAXHandler, PersonnelRecords>(Source::Memory),
         ERR_NAME_NOT_FOUND, "PersonnelRecords"},
        {"records in a record of a list", "<PersonnelRecords>" + nest("PersonnelRecord", depth) + "</PersonnelRecords>",
         decoder<R, PersonnelRecordsSAXHandler, PersonnelRecords>(Source::Stream),
         ERR_NAME_NOT_FOUND, "PersonnelRecord"},
        {"elements in an AllTypes INTEGER", "<AllTypes><int32>" + nest("x", depth) + "</int32></AllTypes>",
         decoder<R, AllTypesSAXHandler, AllTypes>(Source::Memory),
         ERR_UNEXPECTED_ELEMENT, "x"},
        {"escape elements in a UTF8String", "<AllTypes><utf8>" + nest("soh", depth) + "</utf8></AllTypes>",
         decoder<R, AllTypesSAXHandler, AllTypes>(Source::Stream),
         ERR_UNEXPECTED_ELEMENT, "soh"},
        {"INTEGERs in an INTEGER of the list", "<AllTypes><list>" + nest("INTEGER", depth) + "</list></AllTypes>",
         decoder<R, AllTypesSAXHandler, AllTypes>(Source::Memory),
         ERR_UNEXPECTED_ELEMENT, "INTEGER"},
    };
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(k.what) + ", " + std::to_string(depth) + " levels");
      FailingHeap heap;
      const Outcome o = k.decode(k.doc, heap);
      EXPECT_EQ(0, heap.live);
      EXPECT_EQ(k.status, o.status) << describe(o);
      EXPECT_TRUE(o.thrown);
      EXPECT_EQ(k.status, o.recorded);
      EXPECT_EQ(k.status, o.ctxtStatus);
      EXPECT_EQ(k.element, o.element);
    }
  }
}

// Where a type takes any XML, in the open type, nesting is the reader's
// business: a depth that the reader alone accepts is captured whole, one
// that it refuses fails with the reader's status and nothing thrown. Left
// unclosed, 100,000 levels are malformed for both readers.
TYPED_TEST(WholeDocument, DeepNestingInTheOpenType) {
  const std::string sample = encodeDoc(xerEnc_AllTypes, allTypesSample, true);
  const std::string openContent(reinterpret_cast<const char*>(allTypesSample.open.data),
                                allTypesSample.open.octetCount);
  const size_t at = sample.find(openContent);
  ASSERT_NE(std::string::npos, at);
  for (size_t depth : {size_t(200), size_t(100000)}) {
    for (bool closed : {true, false}) {
      SCOPED_TRACE(std::to_string(depth) + (closed ? " levels" : " levels left open"));
      const std::string inner =
          closed ? nest("a", depth) : repeat("<a>", depth);
      std::string doc = sample;
      doc.replace(at, openContent.size(), inner);
      // The capture writes the innermost element, empty, as <a/>.
      const std::string captured = repeat("<a>", depth - 1) + "<a/>" + repeat("</a>", depth - 1);
      AllTypes want = allTypesSample;
      want.open.data = reinterpret_cast<const unsigned char*>(captured.data());
      want.open.octetCount = static_cast<uint32_t>(captured.size());

      TypeParam alone(nullptr);
      const int readerStatus = alone.parse(bytes(doc), static_cast<uint32_t>(doc.size()));
      if (!closed) {
        EXPECT_EQ(ERR_XML_PARSE, readerStatus);
      }
      for (Source src : {Source::Memory, Source::Stream}) {
        SCOPED_TRACE(src == Source::Memory ? "memory" : "stream");
        FailingHeap heap;
        const Outcome o = decodeDoc<TypeParam, AllTypesSAXHandler, AllTypes>(doc, src, heap, &want);
        EXPECT_EQ(0, heap.live);
        EXPECT_EQ(readerStatus, o.status) << describe(o);
        EXPECT_FALSE(o.thrown);
        EXPECT_EQ(readerStatus == 0, o.equal);
      }
    }
  }
}

// A long record list malformed inside one of its first records: the
// reader's failure, only the records before it handed on, and the source
// not read much past the fault. libxml2 reads on after a fatal error to
// recover; what it finds then must not reach the handler (a caller taking
// one record at a time would act on records of a document that has
// already failed), and a stream must not be read to its end.
TYPED_TEST(WholeDocument, NothingHandedOnAfterMalformedXML) {
  const std::vector<PersonnelRecord> recs(2000, personnelAnnexA);
  const PersonnelRecords many = {static_cast<uint32_t>(recs.size()), const_cast<PersonnelRecord*>(recs.data())};
  const std::string doc = encodeDoc(xerEnc_PersonnelRecords, many, true);
  const size_t chunk = 4096;
  const struct {
    const char* what;
    const char* from;
    const char* to;
  } cases[] = {
      {"]]> in text", "Director", "Dir]]>ector"},
      {"end tag of another name", "</title>", "</titel>"},
      {"< in text", "Director", "Dir < ector"},
      {"& alone", "Director", "Dir & ector"},
      {"&#0;", "Director", "Dir&#0;ector"},
      {"&#;", "Director", "Dir&#;ector"},
      {"reference to a surrogate", "Director", "Dir&#xD800;ector"},
      {"attribute twice", "<title>", "<title a=\"1\" a=\"2\">"},
      {"byte 0xFF", "Director", "Dir\xFF" "ector"},
      {"tag cut short", "<number>", "<number"},
  };
  for (const auto& k : cases) {
    for (uint64_t bad = 0; bad < 3; ++bad) {
      // Each record has one of each text changed: the one in record bad.
      size_t at = 0;
      for (uint64_t i = 0; i <= bad; ++i) at = doc.find(k.from, at + (i != 0));
      ASSERT_NE(std::string::npos, at);
      std::string text = doc;
      text.replace(at, strlen(k.from), k.to);
      SCOPED_TRACE(std::string(k.what) + " in record " + std::to_string(bad));
      for (Source src : {Source::Memory, Source::Stream}) {
        SCOPED_TRACE(src == Source::Memory ? "memory" : "stream");
        FailingHeap heap;
        {
          ASN1XERDecodeBuffer buf(bytes(text), static_cast<uint32_t>(text.size()), 0,
                                  new ASN1Context(&heap.ops));
          PersonnelRecords value{};
          PersonnelRecordsSAXHandler handler(buf, &value);
          TypeParam reader(&handler);
          handler.init(0);
          int stat = 0;
          ChunkStream stream(text, chunk);
          EXPECT_NO_THROW(stat = src == Source::Memory ? buf.decodeXML(&reader) : reader.parse(stream));
          EXPECT_EQ(ERR_XML_PARSE, stat);
          if (src == Source::Stream) {
            EXPECT_LT(static_cast<size_t>(stream.reads) * chunk, text.size() / 8) << "read on after the fault";
          }
          EXPECT_EQ(bad, handler.itemCount());
          EXPECT_EQ(bad, value.n);
          EXPECT_EQ(0, handler.getErrorInfo(nullptr, nullptr, nullptr));
        }
        EXPECT_EQ(0, heap.live);
      }
    }
  }
}

// Where each insertion goes: after a tag that ends an element or before a
// container's first component, at every level of the value, and beside the
// document element.
struct Place {
  size_t offset;
  enum Kind { BeforeRoot, Inside, AfterRoot } kind;
  std::string enclosing;  // the innermost open element (Inside)
  bool inOpen;            // within the open type's content
};

// The places of a document: after each end tag, and after each start tag
// whose content begins (past white space) with a start tag that is not an
// empty-element tag; escape elements and empty values are written as
// empty-element tags, so none of these places is inside a value's text.
std::vector<Place> places(const std::string& doc) {
  std::vector<Place> out;
  std::vector<std::string> open;
  bool rootSeen = false;
  for (size_t i = 0; (i = doc.find('<', i)) != std::string::npos;) {
    const size_t end = doc.find('>', i);
    if (end == std::string::npos) break;
    const char kind = doc[i + 1];
    if (kind == '?' || kind == '!') {
      i = end + 1;
      continue;
    }
    const bool inOpen = std::find(open.begin(), open.end(), "open") != open.end();
    if (!rootSeen) {
      out.push_back({i, Place::BeforeRoot, "", false});
      rootSeen = true;
    }
    if (kind == '/') {
      open.pop_back();
      const bool stillInOpen = std::find(open.begin(), open.end(), "open") != open.end();
      out.push_back({end + 1, open.empty() ? Place::AfterRoot : Place::Inside,
                     open.empty() ? "" : open.back(), stillInOpen});
    } else if (doc[end - 1] != '/') {
      size_t nameEnd = doc.find_first_of(" \t\r\n>", i + 1);
      open.push_back(doc.substr(i + 1, nameEnd - i - 1));
      const size_t next = doc.find_first_not_of(" \t\r\n", end + 1);
      if (next != std::string::npos && doc[next] == '<' && doc[next + 1] != '/') {
        const size_t nextEnd = doc.find('>', next);
        if (nextEnd != std::string::npos && doc[nextEnd - 1] != '/')
          out.push_back({end + 1, Place::Inside, open.back(), inOpen || open.back() == "open"});
      }
    }
    i = end + 1;
  }
  return out;
}

// An unknown element and text at each place. Inside a value: the element
// is ERR_NAME_NOT_FOUND, named; the text ERR_UNEXPECTED_ELEMENT, named by
// the element holding it; both thrown by the handler and recorded. Before
// the document element, the element is the handler's unknown document
// element, the text the reader's failure; after it, both are the reader's.
// The open type captures either.
TYPED_TEST(WholeDocument, ForeignElementOrTextAtEveryLevel) {
  const std::string element = "<zzz/>";
  const std::string text = "zzz";
  for (const Doc& d : documents<TypeParam>()) {
    const std::vector<Place> at = places(d.text);
    ASSERT_GT(at.size(), 10u) << d.text;
    for (const Place& p : at) {
      for (const std::string& insert : {element, text}) {
        const bool isElement = insert == element;
        std::string doc = d.text;
        doc.insert(p.offset, insert);
        SCOPED_TRACE(d.name + ": " + insert + " at " + std::to_string(p.offset) + " in " +
                     (p.kind == Place::Inside ? p.enclosing : "the document") + "\n" + doc);
        FailingHeap heap;
        if (p.inOpen) {
          // Only AllTypes has an open type. Its record holds the whole
          // content, the insertion with it, text after the last element too.
          const size_t b = doc.find("<open>") + 6;
          const std::string captured = doc.substr(b, doc.find("</open>") - b);
          AllTypes want = allTypesSample;
          want.open.data = reinterpret_cast<const unsigned char*>(captured.data());
          want.open.octetCount = static_cast<uint32_t>(captured.size());
          const Outcome o = decodeDoc<TypeParam, AllTypesSAXHandler, AllTypes>(doc, Source::Memory, heap, &want);
          EXPECT_EQ(0, o.status) << describe(o);
          EXPECT_TRUE(o.equal);
          EXPECT_EQ(0, heap.live);
          continue;
        }
        const Outcome o = d.decode(doc, Source::Memory, heap, false);
        EXPECT_EQ(0, heap.live);
        const bool byReader = p.kind == Place::AfterRoot || (p.kind == Place::BeforeRoot && !isElement);
        if (byReader) {
          EXPECT_EQ(ERR_XML_PARSE, o.status) << describe(o);
          EXPECT_FALSE(o.thrown);
          EXPECT_TRUE(o.readerMessage);
          continue;
        }
        const int want = isElement ? ERR_NAME_NOT_FOUND : ERR_UNEXPECTED_ELEMENT;
        EXPECT_EQ(want, o.status) << describe(o);
        EXPECT_TRUE(o.thrown);
        EXPECT_EQ(want, o.recorded);
        EXPECT_EQ(want, o.ctxtStatus);
        EXPECT_EQ(isElement ? std::string("zzz") : p.enclosing, o.element);
      }
    }
  }
}

}  // namespace
