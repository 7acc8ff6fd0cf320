// The PersonnelRecord module's encoders, value helpers and SAX handlers:
// the Annex A text, round trips through both readers (from memory and from
// streams that split the text anywhere), components of a SET in every
// order, every failure the handlers report, allocation failures, and a bulk
// document decoded one record at a time.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PersonnelRecordModule.h"
#include "PersonnelRecordModuleDec.hpp"
#include "asn1xer.hpp"
#include "readers/readerTestUtil.h"
#include "samples.h"
#include "testutil.h"

namespace {

// The CANONICAL-XER text of the Annex A value as X.693 prints it.
const char kAnnexA[] =
    "<PersonnelRecord><name><givenName>John</givenName><initial>P</initial>"
    "<familyName>Smith</familyName></name><number>51</number><title>Director</title>"
    "<dateOfHire>19710917</dateOfHire><nameOfSpouse><givenName>Mary</givenName>"
    "<initial>T</initial><familyName>Smith</familyName></nameOfSpouse><children>"
    "<ChildInformation><name><givenName>Ralph</givenName><initial>T</initial>"
    "<familyName>Smith</familyName></name><dateOfBirth>19571111</dateOfBirth>"
    "</ChildInformation><ChildInformation><name><givenName>Susan</givenName>"
    "<initial>B</initial><familyName>Jones</familyName></name>"
    "<dateOfBirth>19590717</dateOfBirth></ChildInformation></children></PersonnelRecord>";

const char kEncUnit[] = "PersonnelRecordModuleEnc";

// Strings and arrays of test values.
struct Store {
  std::deque<std::string> texts;
  std::deque<std::vector<ChildInformation>> lists;
  std::deque<std::vector<PersonnelRecord>> records;

  const char* text(std::string s) {
    texts.push_back(std::move(s));
    return texts.back().c_str();
  }
  PersonnelRecord_children children(std::vector<ChildInformation> v) {
    lists.push_back(std::move(v));
    std::vector<ChildInformation>& b = lists.back();
    return {static_cast<uint32_t>(b.size()), b.empty() ? nullptr : b.data()};
  }
  // children is DEFAULT {}: present when the list has children, as a
  // decoder of the BASIC-XER text of the record gives it back.
  void setChildren(PersonnelRecord& r, std::vector<ChildInformation> v) {
    r.children = children(std::move(v));
    r.m.childrenPresent = r.children.n != 0;
  }
  PersonnelRecords bulk(std::vector<PersonnelRecord> v) {
    records.push_back(std::move(v));
    std::vector<PersonnelRecord>& b = records.back();
    return {static_cast<uint32_t>(b.size()), b.empty() ? nullptr : b.data()};
  }
};

// Record k of a bulk document: its own number and given name, k % 4 children.
PersonnelRecord sampleRecord(Store& s, int k) {
  PersonnelRecord r = personnelAnnexA;
  r.number = 51 + k;
  r.name.givenName = s.text("John" + std::to_string(k));
  std::vector<ChildInformation> kids;
  for (int i = 0; i < k % 4; ++i) {
    kids.push_back({{s.text("Kid" + std::to_string(i)), "K", "Smith"},
                    s.text(std::to_string(19900101 + k))});
  }
  s.setChildren(r, kids);
  return r;
}

std::vector<PersonnelRecord> sampleRecords(Store& s, int count) {
  std::vector<PersonnelRecord> v;
  for (int k = 0; k < count; ++k) v.push_back(sampleRecord(s, k));
  return v;
}

// The value with every CR of its strings read as LF, as a conforming reader
// reads CANONICAL-XER, which writes a CR as itself.
const char* crToLf(Store& s, const char* t) {
  if (t == nullptr) return nullptr;
  std::string v(t);
  std::replace(v.begin(), v.end(), '\r', '\n');
  return s.text(v);
}
Name crToLf(Store& s, const Name& n) {
  return {crToLf(s, n.givenName), crToLf(s, n.initial), crToLf(s, n.familyName)};
}
PersonnelRecord crToLf(Store& s, const PersonnelRecord& r) {
  PersonnelRecord o = r;
  o.name = crToLf(s, r.name);
  o.title = crToLf(s, r.title);
  o.dateOfHire = crToLf(s, r.dateOfHire);
  o.nameOfSpouse = crToLf(s, r.nameOfSpouse);
  std::vector<ChildInformation> kids;
  for (uint32_t i = 0; i < r.children.n; ++i)
    kids.push_back({crToLf(s, r.children.elem[i].name), crToLf(s, r.children.elem[i].dateOfBirth)});
  o.children = s.children(kids);
  o.m.childrenPresent = r.m.childrenPresent;
  return o;
}

// Encodes with enc into a growable buffer, with the XML declaration when
// asked; a failure fails the test.
template <class T>
std::string encode(int (*enc)(ASN1CTXT*, const T*, const char*), const T& v, bool canonical,
                   bool declaration = false) {
  ASN1XEREncodeBuffer buf(canonical ? 1 : 0);
  ASN1CTXT* c = buf.getCtxtPtr();
  int stat = declaration ? xerEncStartDocument(c) : 0;
  if (stat == 0) stat = enc(c, &v, nullptr);
  EXPECT_EQ(0, stat);
  EXPECT_EQ(0, c->indentLevel);
  return std::string(reinterpret_cast<const char*>(buf.getMsgPtr()), buf.getMsgLen());
}

// The text with the first occurrence of from replaced; a missing one fails
// the test (a row that no longer changes its document would pass vacuously).
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(std::string::npos, at) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A document decoded into a value by Handler through Reader, from memory or
// (chunk > 0) from a stream giving at most chunk bytes a read. The value
// lives in the buffer's heap, so it is checked while this object lives.
template <class Reader, class Handler, class Value>
struct Decoding {
  std::string doc;
  std::unique_ptr<ASN1XERDecodeBuffer> buf;
  Value value{};
  std::unique_ptr<Handler> handler;
  std::unique_ptr<Reader> reader;
  bool thrown = false;

  explicit Decoding(std::string text, size_t chunk = 0) : doc(std::move(text)) {
    if (chunk == 0) {
      buf.reset(new ASN1XERDecodeBuffer(reinterpret_cast<const unsigned char*>(doc.data()),
                                        static_cast<uint32_t>(doc.size())));
    } else {
      buf.reset(new ASN1XERDecodeBuffer(*new ChunkStream(doc, chunk)));
    }
    handler.reset(new Handler(*buf, &value));
    reader.reset(new Reader(handler.get()));
  }

  // The status the handler threw (thrown is then set), or decodeXML's.
  int run() {
    handler->init(0);
    try {
      return buf->decodeXML(reader.get());
    } catch (OSRTSAXException& e) {
      thrown = true;
      return e.getStatus();
    }
  }
  ASN1CTXT* ctxt() { return buf->getCtxtPtr(); }
};

template <class Reader>
struct Personnel : ::testing::Test {
  using Record = Decoding<Reader, PersonnelRecordSAXHandler, PersonnelRecord>;
  using Records = Decoding<Reader, PersonnelRecordsSAXHandler, PersonnelRecords>;
};
TYPED_TEST_SUITE(Personnel, ReaderTypes, ReaderNames);

// ---------------------------------------------------------------------------
// Encoding

TEST(PersonnelEnc, CanonicalIsTheAnnexAText) {
  const std::string out = encode(xerEnc_PersonnelRecord, personnelAnnexA, true);
  EXPECT_EQ(653u, out.size());
  EXPECT_EQ(kAnnexA, out);
}

// BASIC-XER once in full: components in declared order (title before
// number), 3 spaces a level, each start tag on a line of its own, no
// declaration (that is the caller's).
TEST(PersonnelEnc, BasicLayout) {
  const char* const want =
      "\n<PersonnelRecord>"
      "\n   <name>"
      "\n      <givenName>John</givenName>"
      "\n      <initial>P</initial>"
      "\n      <familyName>Smith</familyName>"
      "\n   </name>"
      "\n   <title>Director</title>"
      "\n   <number>51</number>"
      "\n   <dateOfHire>19710917</dateOfHire>"
      "\n   <nameOfSpouse>"
      "\n      <givenName>Mary</givenName>"
      "\n      <initial>T</initial>"
      "\n      <familyName>Smith</familyName>"
      "\n   </nameOfSpouse>"
      "\n   <children>"
      "\n      <ChildInformation>"
      "\n         <name>"
      "\n            <givenName>Ralph</givenName>"
      "\n            <initial>T</initial>"
      "\n            <familyName>Smith</familyName>"
      "\n         </name>"
      "\n         <dateOfBirth>19571111</dateOfBirth>"
      "\n      </ChildInformation>"
      "\n      <ChildInformation>"
      "\n         <name>"
      "\n            <givenName>Susan</givenName>"
      "\n            <initial>B</initial>"
      "\n            <familyName>Jones</familyName>"
      "\n         </name>"
      "\n         <dateOfBirth>19590717</dateOfBirth>"
      "\n      </ChildInformation>"
      "\n   </children>"
      "\n</PersonnelRecord>";
  EXPECT_EQ(want, encode(xerEnc_PersonnelRecord, personnelAnnexA, false));
}

// children is DEFAULT {}: BASIC-XER writes it when its presence bit is set,
// whatever it holds, and leaves it out otherwise; CANONICAL-XER always
// writes it, the default value (an empty list) when the bit is clear.
TEST(PersonnelEnc, EmptyChildrenAsDefault) {
  const struct {
    bool present;
    bool canonical;
    const char* tail;  // how the text ends; null: no children element at all
  } cases[] = {
      {false, false, nullptr},
      {true, false, "<children"},
      {false, true, "</nameOfSpouse><children/></PersonnelRecord>"},
      {true, true, "</nameOfSpouse><children/></PersonnelRecord>"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.present ? "present " : "absent ") + (k.canonical ? "canonical" : "basic"));
    PersonnelRecord v = personnelAnnexA;
    v.m.childrenPresent = k.present;
    v.children = {0, nullptr};
    const std::string out = encode(xerEnc_PersonnelRecord, v, k.canonical);
    EXPECT_NE(std::string::npos, out.find("</nameOfSpouse>")) << out;
    if (k.tail == nullptr) {
      EXPECT_EQ(std::string::npos, out.find("children")) << out;
    } else if (k.canonical) {
      EXPECT_EQ(out.size() - strlen(k.tail), out.rfind(k.tail)) << out;
    } else {
      EXPECT_NE(std::string::npos, out.find(k.tail)) << out;
    }
  }
  // A clear bit hides whatever the list holds.
  PersonnelRecord hidden = personnelAnnexA;
  hidden.m.childrenPresent = 0;
  EXPECT_EQ(std::string::npos, encode(xerEnc_PersonnelRecord, hidden, false).find("children"));
  EXPECT_EQ(std::string::npos, encode(xerEnc_PersonnelRecord, hidden, true).find("Ralph"));
}

// The element name given replaces the type's; an empty one leaves the
// components without an element of their own.
TEST(PersonnelEnc, ElementName) {
  const struct {
    const char* name;
    const char* head;
    const char* tail;
  } cases[] = {{"rec", "<rec><name>", "</children></rec>"},
               {"", "<name>", "</children>"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ASN1XEREncodeBuffer buf(1);
    ASSERT_EQ(0, xerEnc_PersonnelRecord(buf.getCtxtPtr(), &personnelAnnexA, k.name));
    const std::string out(reinterpret_cast<const char*>(buf.getMsgPtr()), buf.getMsgLen());
    EXPECT_EQ(0u, out.find(k.head)) << out;
    EXPECT_EQ(out.size() - strlen(k.tail), out.rfind(k.tail)) << out;
  }
}

// Into a fixed buffer one byte short or more: the buffer's status, the
// output a prefix of the full text (nothing written after the failure),
// indentLevel as it was, the failure recorded by the encoder too.
TEST(PersonnelEnc, FixedBufferTooShort) {
  for (bool canonical : {false, true}) {
    SCOPED_TRACE(canonical ? "canonical" : "basic");
    std::string full;
    {
      ASN1XEREncodeBuffer buf(canonical ? 1 : 0);
      buf.getCtxtPtr()->indentLevel = 2;
      ASSERT_EQ(0, xerEnc_PersonnelRecord(buf.getCtxtPtr(), &personnelAnnexA, nullptr));
      full.assign(reinterpret_cast<const char*>(buf.getMsgPtr()), buf.getMsgLen());
    }
    for (size_t size = 1; size < full.size(); ++size) {
      SCOPED_TRACE(size);
      std::vector<unsigned char> mem(size);  // exact size: ASan guards the end
      ASN1XEREncodeBuffer buf(mem.data(), static_cast<int32_t>(size), canonical ? 1 : 0, 0);
      ASN1CTXT* c = buf.getCtxtPtr();
      c->indentLevel = 2;
      ASSERT_EQ(ERR_BUF_OVERFLOW, xerEnc_PersonnelRecord(c, &personnelAnnexA, nullptr));
      EXPECT_EQ(2, c->indentLevel);
      EXPECT_EQ(full.substr(0, c->msgBuffer.index),
                std::string(reinterpret_cast<const char*>(mem.data()), c->msgBuffer.index));
      EXPECT_EQ(kEncUnit, outerUnit(*c));
    }
  }
}

// The encoders take no memory: a context whose first allocation fails
// encodes into the caller's buffer.
TEST(PersonnelEnc, NoAllocation) {
  Store s;
  const PersonnelRecords recs = s.bulk(sampleRecords(s, 5));
  for (bool canonical : {false, true}) {
    SCOPED_TRACE(canonical ? "canonical" : "basic");
    FailingHeap heap;
    heap.failAt = 1;
    ASN1CTXT c{};
    ASSERT_EQ(0, rtInitContext(&c, &heap.ops));
    std::vector<unsigned char> mem(16384);
    ASSERT_EQ(0, xerSetEncBufPtr(&c, mem.data(), static_cast<uint32_t>(mem.size()), canonical));
    EXPECT_EQ(0, xerEnc_PersonnelRecords(&c, &recs, nullptr));
    EXPECT_EQ(0, heap.calls);
    rtFreeContext(&c);
  }
}

// ---------------------------------------------------------------------------
// Value helpers

TEST(PersonnelValue, EqualSeesEveryField) {
  Store s;
  const struct {
    const char* what;
    std::function<void(PersonnelRecord&)> change;
  } cases[] = {
      {"name.givenName", [&](PersonnelRecord& r) { r.name.givenName = "Jon"; }},
      {"name.initial", [&](PersonnelRecord& r) { r.name.initial = "Q"; }},
      {"name.familyName", [&](PersonnelRecord& r) { r.name.familyName = "Smit"; }},
      {"title", [&](PersonnelRecord& r) { r.title = "director"; }},
      {"title null", [&](PersonnelRecord& r) { r.title = nullptr; }},
      {"number", [&](PersonnelRecord& r) { r.number = 52; }},
      {"dateOfHire", [&](PersonnelRecord& r) { r.dateOfHire = "19710918"; }},
      {"nameOfSpouse.givenName", [&](PersonnelRecord& r) { r.nameOfSpouse.givenName = ""; }},
      {"nameOfSpouse.familyName", [&](PersonnelRecord& r) { r.nameOfSpouse.familyName = nullptr; }},
      {"children.n", [&](PersonnelRecord& r) { r.children.n = 1; }},
      {"children absent", [&](PersonnelRecord& r) { r.m.childrenPresent = 0; }},
      {"children[1].name", [&](PersonnelRecord& r) {
         std::vector<ChildInformation> k(r.children.elem, r.children.elem + 2);
         k[1].name.initial = "C";
         s.setChildren(r, k);
       }},
      {"children[1].dateOfBirth", [&](PersonnelRecord& r) {
         std::vector<ChildInformation> k(r.children.elem, r.children.elem + 2);
         k[1].dateOfBirth = "19590718";
         s.setChildren(r, k);
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    PersonnelRecord v = personnelAnnexA;
    k.change(v);
    EXPECT_FALSE(xerEqual_PersonnelRecord(&v, &personnelAnnexA));
    EXPECT_FALSE(xerEqual_PersonnelRecord(&personnelAnnexA, &v));
  }
  // Equal by content, not by address.
  PersonnelRecord copy = personnelAnnexA;
  copy.title = s.text("Director");
  copy.children = s.children({personnelAnnexA.children.elem, personnelAnnexA.children.elem + 2});
  EXPECT_TRUE(xerEqual_PersonnelRecord(&copy, &personnelAnnexA));
  Name nulls{nullptr, nullptr, nullptr};
  EXPECT_TRUE(xerEqual_Name(&nulls, &nulls));
  // children absent is its default, an empty list, whatever the member holds.
  PersonnelRecord absent = personnelAnnexA;
  absent.m.childrenPresent = 0;
  PersonnelRecord emptyList = personnelAnnexA;
  emptyList.children = {0, nullptr};
  EXPECT_TRUE(xerEqual_PersonnelRecord(&absent, &emptyList));
  EXPECT_TRUE(xerEqual_PersonnelRecord(&emptyList, &absent));

  const PersonnelRecords three = s.bulk(sampleRecords(s, 3));
  PersonnelRecords two = three;
  two.n = 2;
  EXPECT_FALSE(xerEqual_PersonnelRecords(&two, &three));
  std::vector<PersonnelRecord> changed(three.elem, three.elem + 3);
  changed[2].number = 0;
  const PersonnelRecords other = s.bulk(changed);
  EXPECT_FALSE(xerEqual_PersonnelRecords(&other, &three));
  EXPECT_TRUE(xerEqual_PersonnelRecords(&three, &three));
}

TEST(PersonnelValue, PrintShowsEveryField) {
  PersonnelRecord v = personnelAnnexA;
  v.title = "Dir\x01" "ector\"";
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  ASSERT_NE(nullptr, f);
  xerPrint_PersonnelRecord(f, &v);
  fclose(f);
  const std::string out(text, size);
  free(text);
  for (const char* want : {"givenName", "initial", "familyName", "title", "number", "dateOfHire",
                           "nameOfSpouse", "children", "ChildInformation", "dateOfBirth", "John",
                           "Smith", "51", "19710917", "Mary", "Ralph", "19571111", "Susan", "Jones",
                           "19590717"}) {
    EXPECT_NE(std::string::npos, out.find(want)) << want << " in\n" << out;
  }
  // A control character is shown escaped, never written raw.
  EXPECT_EQ(std::string::npos, out.find('\x01')) << out;
  EXPECT_NE(std::string::npos, out.find("Dir\\x01ector")) << out;
}

// The dump of the Annex A record, as xer-personnel prints it, byte for byte;
// a record without children shows the empty list.
TEST(PersonnelValue, PrintText) {
  const std::string annexA = R"(PersonnelRecord {
  name {
    givenName "John"
    initial "P"
    familyName "Smith"
  }
  title "Director"
  number 51
  dateOfHire "19710917"
  nameOfSpouse {
    givenName "Mary"
    initial "T"
    familyName "Smith"
  }
  children (2) {
    ChildInformation {
      name {
        givenName "Ralph"
        initial "T"
        familyName "Smith"
      }
      dateOfBirth "19571111"
    }
    ChildInformation {
      name {
        givenName "Susan"
        initial "B"
        familyName "Jones"
      }
      dateOfBirth "19590717"
    }
  }
}
)";
  const size_t kids = annexA.find("  children (2) {");
  const std::string noChildren = annexA.substr(0, kids) + "  children {}\n}\n";
  PersonnelRecord absent = personnelAnnexA;
  absent.m.childrenPresent = 0;
  PersonnelRecord empty = personnelAnnexA;
  empty.children = {0, nullptr};
  const struct {
    const char* what;
    const PersonnelRecord* value;
    const std::string& text;
  } cases[] = {
      {"Annex A", &personnelAnnexA, annexA},
      {"children absent", &absent, noChildren},
      {"children empty", &empty, noChildren},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(0, xerPrint_PersonnelRecord(f, k.value));
    fclose(f);
    EXPECT_EQ(k.text, std::string(text, size));
    free(text);
  }
}

// ---------------------------------------------------------------------------
// Decoding

// The Annex A value in both forms, from memory and from streams that split
// the text at every point (1 byte a read) or at odd places.
TYPED_TEST(Personnel, AnnexARoundTrip) {
  for (bool canonical : {false, true}) {
    const std::string doc = encode(xerEnc_PersonnelRecord, personnelAnnexA, canonical, !canonical);
    for (size_t chunk : {0, 1, 7, 100}) {
      SCOPED_TRACE(std::string(canonical ? "canonical" : "basic") + " chunk " + std::to_string(chunk));
      typename TestFixture::Record d(doc, chunk);
      ASSERT_EQ(0, d.run());
      EXPECT_TRUE(xerEqual_PersonnelRecord(&personnelAnnexA, &d.value));
      EXPECT_EQ(XER_STATE_COMPLETE, d.handler->getState());
      EXPECT_EQ(0, d.handler->getErrorInfo(nullptr, nullptr, nullptr));
    }
  }
}

TYPED_TEST(Personnel, VariantsRoundTrip) {
  Store s;
  std::vector<ChildInformation> many;
  for (int i = 0; i < 1000; ++i)
    many.push_back({{s.text(std::to_string(i)), "", "Smith"}, s.text(std::to_string(20000000 + i))});
  const struct {
    const char* what;
    std::function<void(PersonnelRecord&)> change;
  } cases[] = {
      {"Annex A", [](PersonnelRecord&) {}},
      {"no children", [](PersonnelRecord& r) {
         r.m.childrenPresent = 0;
         r.children = {0, nullptr};
       }},
      {"no children, present", [](PersonnelRecord& r) { r.children = {0, nullptr}; }},
      {"one child", [](PersonnelRecord& r) { r.children.n = 1; }},
      {"1000 children", [&](PersonnelRecord& r) { s.setChildren(r, many); }},
      {"INT32_MIN", [](PersonnelRecord& r) { r.number = INT32_MIN; }},
      {"INT32_MAX", [](PersonnelRecord& r) { r.number = INT32_MAX; }},
      {"zero", [](PersonnelRecord& r) { r.number = 0; }},
      {"markup", [](PersonnelRecord& r) { r.title = "a&b<c>d\"e'f]]>&amp;"; }},
      {"empty strings", [](PersonnelRecord& r) {
         r.title = "";
         r.name = {"", "", ""};
         r.dateOfHire = "";
       }},
      {"spaces", [](PersonnelRecord& r) {
         r.title = "  two  spaces  ";
         r.name.givenName = " ";
       }},
  };
  for (const auto& k : cases) {
    PersonnelRecord v = personnelAnnexA;
    k.change(v);
    for (bool canonical : {false, true}) {
      SCOPED_TRACE(std::string(k.what) + (canonical ? " canonical" : " basic"));
      const PersonnelRecord want = canonical ? crToLf(s, v) : v;
      typename TestFixture::Record d(encode(xerEnc_PersonnelRecord, v, canonical));
      ASSERT_EQ(0, d.run()) << d.doc;
      EXPECT_TRUE(xerEqual_PersonnelRecord(&want, &d.value)) << d.doc;
    }
  }
}

// VisibleString holds 0x20 to 0x7E only: control characters, white space
// other than the space and characters from U+0080 up are refused with
// ERR_CONSTRAINT, by the encoder before it writes the string and by the
// handler at the string's end tag, whether written as escapes, character
// references or UTF-8.
TYPED_TEST(Personnel, CharactersOutsideVisibleStringAreRefused) {
  const struct {
    const char* value;  // the given name
    const char* text;   // ... as a document holds it
  } cases[] = {
      {"\x01" "a", "<soh/>a"},
      {"\x7F", "&#x7F;"},
      {"tab\there", "tab&#9;here"},
      {"line\nbreak", "line&#10;break"},
      {"Jos\xC3\xA9", "Jos\xC3\xA9"},
      {"\xC4\xAE" "etc", "&#x12E;etc"},
      {"J\xE4\xB8\x80ohn", "J&#x4E00;ohn"},
      {"\xF0\x9F\x98\x80", "&#x1F600;"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    PersonnelRecord v = personnelAnnexA;
    v.name.givenName = k.value;
    ASN1XEREncodeBuffer buf(0);
    ASN1CTXT* c = buf.getCtxtPtr();
    EXPECT_EQ(ERR_CONSTRAINT, xerEnc_PersonnelRecord(c, &v, nullptr));
    EXPECT_STREQ("/PersonnelRecord/name/givenName", xerGetErrorPath(c));
    EXPECT_EQ(std::string::npos, std::string(reinterpret_cast<const char*>(buf.getMsgPtr()),
                                             buf.getMsgLen()).find("givenName"));
    typename TestFixture::Record d(replaced(kAnnexA, ">John<", std::string(">") + k.text + "<"));
    EXPECT_EQ(ERR_CONSTRAINT, d.run());
    EXPECT_STREQ("givenName", d.handler->getErrorElement());
  }
}

TYPED_TEST(Personnel, BulkRoundTrip) {
  for (int count : {0, 1, 5, 100}) {
    Store s;
    const PersonnelRecords want = s.bulk(sampleRecords(s, count));
    for (bool canonical : {false, true}) {
      for (size_t chunk : {0, 333}) {
        SCOPED_TRACE(std::to_string(count) + (canonical ? " canonical" : " basic") + " chunk " +
                     std::to_string(chunk));
        typename TestFixture::Records d(
            encode(xerEnc_PersonnelRecords, want, canonical, !canonical), chunk);
        ASSERT_EQ(0, d.run());
        EXPECT_TRUE(xerEqual_PersonnelRecords(&want, &d.value));
        EXPECT_EQ(static_cast<uint64_t>(count), d.handler->itemCount());
      }
    }
  }
}

// The components of both SETs in every order, with children (DEFAULT {})
// present or left out, and white space between components.
TYPED_TEST(Personnel, SetComponentsInAnyOrder) {
  const std::string child1 =
      "<ChildInformation><name><givenName>Ralph</givenName><initial>T</initial>"
      "<familyName>Smith</familyName></name><dateOfBirth>19571111</dateOfBirth></ChildInformation>";
  // The second child with its components the other way round.
  const std::string child2 =
      "<ChildInformation>\n <dateOfBirth>19590717</dateOfBirth> <name><givenName>Susan</givenName>"
      "<initial>B</initial><familyName>Jones</familyName></name>\t</ChildInformation>";
  const std::vector<std::string> parts = {
      "<name><givenName>John</givenName><initial>P</initial><familyName>Smith</familyName></name>",
      "<title>Director</title>",
      "<number>51</number>",
      "<dateOfHire>19710917</dateOfHire>",
      "<nameOfSpouse><givenName>Mary</givenName><initial>T</initial>"
      "<familyName>Smith</familyName></nameOfSpouse>",
      "<children>" + child1 + " " + child2 + "</children>"};
  PersonnelRecord noChildren = personnelAnnexA;
  noChildren.m.childrenPresent = 0;
  noChildren.children = {0, nullptr};
  for (size_t used : {parts.size(), parts.size() - 1}) {
    const PersonnelRecord& want = used == parts.size() ? personnelAnnexA : noChildren;
    std::vector<size_t> order(used);
    for (size_t i = 0; i < used; ++i) order[i] = i;
    do {
      std::string doc = "<PersonnelRecord>";
      std::string orderText;
      for (size_t i : order) {
        doc += parts[i] + "\n  ";
        orderText += std::to_string(i);
      }
      doc += "</PersonnelRecord>";
      SCOPED_TRACE(orderText);
      typename TestFixture::Record d(doc);
      ASSERT_EQ(0, d.run()) << doc;
      ASSERT_TRUE(xerEqual_PersonnelRecord(&want, &d.value)) << doc;
      // A DEFAULT component left out is given its default, its bit clear.
      EXPECT_EQ(used == parts.size(), d.value.m.childrenPresent != 0) << doc;
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

// Each failure with its status. The handler's exception leaves decodeXML
// through both readers; the outermost handler records the failure of a
// nested one; a primitive decoder's failure is in the context's trace.
TYPED_TEST(Personnel, Failures) {
  const std::string a = kAnnexA;
  const std::string ralph =
      "<name><givenName>Ralph</givenName><initial>T</initial><familyName>Smith</familyName></name>";
  const struct {
    const char* what;
    std::string doc;
    int status;
    const char* decoder;  // the unit the context's trace starts with, if any
    const char* element;  // getErrorElement of the outermost handler
  } cases[] = {
      {"unknown component", replaced(a, "<title>", "<nickname>J</nickname><title>"), ERR_NAME_NOT_FOUND, nullptr, "nickname"},
      {"unknown in Name", replaced(a, "</initial>", "</initial><middle>Q</middle>"), ERR_NAME_NOT_FOUND, nullptr, "middle"},
      {"unknown in child", replaced(a, "</dateOfBirth>", "</dateOfBirth><school/>"), ERR_NAME_NOT_FOUND, nullptr, "school"},
      {"unknown in children", replaced(a, "<children>", "<children><Kid></Kid>"), ERR_NAME_NOT_FOUND, nullptr, "Kid"},
      {"wrong document element", replaced(replaced(a, "<PersonnelRecord>", "<Personnel>"),
                                          "</PersonnelRecord>", "</Personnel>"),
       ERR_NAME_NOT_FOUND, nullptr, "Personnel"},
      {"records for a record", "<PersonnelRecords>" + a + "</PersonnelRecords>", ERR_NAME_NOT_FOUND, nullptr, "PersonnelRecords"},
      {"repeated title", replaced(a, "<title>", "<title>X</title><title>"), ERR_UNEXPECTED_ELEMENT, nullptr, "title"},
      {"repeated name", replaced(a, "<number>", ralph + "<number>"), ERR_UNEXPECTED_ELEMENT, nullptr, "name"},
      {"repeated children", replaced(a, "</children>", "</children><children></children>"), ERR_UNEXPECTED_ELEMENT, nullptr, "children"},
      {"repeated dateOfBirth", replaced(a, "</dateOfBirth>", "</dateOfBirth><dateOfBirth>1</dateOfBirth>"), ERR_UNEXPECTED_ELEMENT, nullptr, "dateOfBirth"},
      {"repeated name in child", replaced(a, "<dateOfBirth>", ralph + "<dateOfBirth>"), ERR_UNEXPECTED_ELEMENT, nullptr, "name"},
      // A SEQUENCE component may be skipped until its end tag shows it
      // missing; one that comes back after a later one is out of order.
      {"Name out of order", replaced(a, "<givenName>John</givenName><initial>P</initial>",
                                     "<initial>P</initial><givenName>John</givenName>"),
       ERR_UNEXPECTED_ELEMENT, nullptr, "givenName"},
      {"Name skips one", replaced(a, "<initial>P</initial>", ""), ERR_MISSING_ELEMENT, nullptr, "initial"},
      {"Name repeats one", replaced(a, "</initial>", "</initial><initial>P</initial>"), ERR_UNEXPECTED_ELEMENT, nullptr, "initial"},
      {"missing number", replaced(a, "<number>51</number>", ""), ERR_MISSING_ELEMENT, nullptr, "number"},
      {"missing name", replaced(a, "<name><givenName>John</givenName><initial>P</initial><familyName>Smith</familyName></name>", ""), ERR_MISSING_ELEMENT, nullptr, "name"},
      {"missing nameOfSpouse", replaced(a, "<nameOfSpouse><givenName>Mary</givenName><initial>T</initial><familyName>Smith</familyName></nameOfSpouse>", ""), ERR_MISSING_ELEMENT, nullptr, "nameOfSpouse"},
      {"missing familyName", replaced(a, "<familyName>Smith</familyName>", ""), ERR_MISSING_ELEMENT, nullptr, "familyName"},
      {"missing dateOfBirth", replaced(a, "<dateOfBirth>19571111</dateOfBirth>", ""), ERR_MISSING_ELEMENT, nullptr, "dateOfBirth"},
      {"missing name of child", replaced(a, ralph, ""), ERR_MISSING_ELEMENT, nullptr, "name"},
      {"number 5x", replaced(a, "<number>51</number>", "<number>5x</number>"), ERR_BAD_CHAR, "xerDecInt", "number"},
      {"number empty", replaced(a, "<number>51</number>", "<number/>"), ERR_BAD_VALUE, "xerDecInt", "number"},
      {"number too big", replaced(a, "<number>51</number>", "<number>2147483648</number>"), ERR_TOO_BIG, "xerDecInt", "number"},
      {"element in number", replaced(a, "<number>51</number>", "<number>5<x/>1</number>"), ERR_UNEXPECTED_ELEMENT, nullptr, "x"},
      {"unknown escape", replaced(a, "John", "Jo<foo/>hn"), ERR_BAD_VALUE, nullptr, "foo"},
      // U+0000 has no place in a NUL-terminated string, in each handler.
      {"nul in a Name", replaced(a, "John", "J<nul/>ohn"), ERR_BAD_VALUE, nullptr, "nul"},
      {"nul in a record", replaced(a, "Director", "Dir<nul/>ector"), ERR_BAD_VALUE, nullptr, "nul"},
      {"nul in a child", replaced(a, "19571111", "<nul/>19571111"), ERR_BAD_VALUE, nullptr, "nul"},
      {"element in escape", replaced(a, "John", "Jo<soh><x/></soh>hn"), ERR_UNEXPECTED_ELEMENT, nullptr, "x"},
      {"text in escape", replaced(a, "John", "Jo<soh>x</soh>hn"), ERR_UNEXPECTED_ELEMENT, nullptr, "givenName"},
      {"text before a component", replaced(a, "<title>", "junk<title>"), ERR_UNEXPECTED_ELEMENT, nullptr, "PersonnelRecord"},
      {"text after the last", replaced(a, "</PersonnelRecord>", "tail</PersonnelRecord>"), ERR_UNEXPECTED_ELEMENT, nullptr, "PersonnelRecord"},
      {"text in Name", replaced(a, "<initial>", " x <initial>"), ERR_UNEXPECTED_ELEMENT, nullptr, "name"},
      {"text in children", replaced(a, "<children>", "<children>x"), ERR_UNEXPECTED_ELEMENT, nullptr, "children"},
      {"text in child", replaced(a, "<dateOfBirth>", "x<dateOfBirth>"), ERR_UNEXPECTED_ELEMENT, nullptr, "ChildInformation"},
      {"malformed XML", replaced(a, "Director", "Dir&#xD800;ector"), ERR_XML_PARSE, nullptr, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    typename TestFixture::Record d(k.doc);
    const int stat = d.run();
    EXPECT_EQ(k.status, stat) << k.doc;
    if (k.status == ERR_XML_PARSE) {
      // The reader's own failure is returned, not thrown.
      EXPECT_FALSE(d.thrown);
      continue;
    }
    EXPECT_TRUE(d.thrown);
    int32_t recorded = 0;
    const char* file = nullptr;
    EXPECT_EQ(1, d.handler->getErrorInfo(&recorded, &file, nullptr));
    EXPECT_EQ(k.status, recorded);
    EXPECT_NE(nullptr, file);
    EXPECT_STREQ(k.element, d.handler->getErrorElement());
    // Every failure is on the context's trace: a decoder's under the
    // decoder, the handler's own under the handler's unit.
    EXPECT_EQ(k.status, d.ctxt()->errorInfo.status);
    if (k.decoder != nullptr) {
      const std::vector<std::string> t = xerTrace(*d.ctxt());
      ASSERT_FALSE(t.empty());
      EXPECT_EQ(unit(k.decoder), t.front());
    } else {
      EXPECT_EQ("..\\..\\classes\\ASN1XERSAXValueHandler", outerUnit(*d.ctxt()));
    }
  }
}

TYPED_TEST(Personnel, BulkFailures) {
  Store s;
  const std::string doc = encode(xerEnc_PersonnelRecords, s.bulk(sampleRecords(s, 4)), true);
  const std::string third = "<number>53</number>";
  const struct {
    const char* what;
    std::string doc;
    int status;
    uint64_t completed;   // records decoded before the failure
    const char* element;  // getErrorElement: a nested handler's is passed up
  } cases[] = {
      {"wrong document element", replaced(replaced(doc, "<PersonnelRecords>", "<Records>"),
                                          "</PersonnelRecords>", "</Records>"),
       ERR_NAME_NOT_FOUND, 0, "Records"},
      {"record of another name", replaced(doc, "<PersonnelRecord>", "<Record></Record><PersonnelRecord>"), ERR_NAME_NOT_FOUND, 0, "Record"},
      {"text between records", replaced(doc, "</PersonnelRecord>", "</PersonnelRecord>x"), ERR_UNEXPECTED_ELEMENT, 1, "PersonnelRecords"},
      {"bad number in the third", replaced(doc, third, "<number>5x</number>"), ERR_BAD_CHAR, 2, "number"},
      {"missing number in the third", replaced(doc, third, ""), ERR_MISSING_ELEMENT, 2, "number"},
      {"missing initial in a child", replaced(doc, "<initial>K</initial>", ""), ERR_MISSING_ELEMENT, 1, "initial"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    typename TestFixture::Records d(k.doc);
    EXPECT_EQ(k.status, d.run()) << k.doc;
    EXPECT_TRUE(d.thrown);
    int32_t recorded = 0;
    EXPECT_EQ(1, d.handler->getErrorInfo(&recorded, nullptr, nullptr));
    EXPECT_EQ(k.status, recorded);
    EXPECT_EQ(k.completed, d.handler->itemCount());
    EXPECT_STREQ(k.element, d.handler->getErrorElement());
  }
}

// The n-th allocation of the context failing, for every n until none is
// left to fail: ERR_NO_MEMORY thrown or a complete value, and nothing of
// the context's memory kept once the buffer is gone.
TYPED_TEST(Personnel, AllocationFailures) {
  Store s;
  // Enough records, and children in one, that both arrays grow more than
  // once; markup in a name.
  std::vector<PersonnelRecord> records = sampleRecords(s, 9);
  std::vector<ChildInformation> kids(11, personnelAnnexA.children.elem[0]);
  kids[3].name.givenName = s.text("R<&>lph");
  s.setChildren(records[4], kids);
  const PersonnelRecords want = s.bulk(records);
  const std::string doc = encode(xerEnc_PersonnelRecords, want, false);
  bool completed = false;
  for (long n = 1; n < 1000 && !completed; ++n) {
    SCOPED_TRACE(n);
    FailingHeap heap;
    heap.failAt = n;
    {
      ASN1XERDecodeBuffer buf(reinterpret_cast<const unsigned char*>(doc.data()),
                              static_cast<uint32_t>(doc.size()), 0, new ASN1Context(&heap.ops));
      PersonnelRecords value{};
      PersonnelRecordsSAXHandler handler(buf, &value);
      handler.init(0);
      TypeParam reader(&handler);
      int stat;
      try {
        stat = buf.decodeXML(&reader);
      } catch (OSRTSAXException& e) {
        stat = e.getStatus();
      }
      if (heap.calls < n) {
        completed = true;
        EXPECT_EQ(0, stat);
        EXPECT_TRUE(xerEqual_PersonnelRecords(&want, &value));
      } else {
        EXPECT_EQ(ERR_NO_MEMORY, stat);
      }
    }
    EXPECT_EQ(0, heap.live);
  }
  EXPECT_TRUE(completed);
}

// Keeps no record: checks each against the expected one and frees the
// context's heap before the next.
class OneAtATime : public PersonnelRecordsSAXHandler {
 public:
  OneAtATime(ASN1MessageBufferIF& msgBuf, PersonnelRecords* value,
             const std::vector<PersonnelRecord>& want)
      : PersonnelRecordsSAXHandler(msgBuf, value), mBuf(msgBuf), mWant(want) {}
  size_t matched = 0;

 protected:
  void itemDecoded(PersonnelRecord& record) override {
    const uint64_t k = itemCount() - 1;
    if (k < mWant.size() && xerEqual_PersonnelRecord(&mWant[k], &record)) ++matched;
    rtMemHeapFreeAll(&mBuf.getCtxtPtr()->memHeap);
  }

 private:
  ASN1MessageBufferIF& mBuf;
  const std::vector<PersonnelRecord>& mWant;
};

TYPED_TEST(Personnel, RecordsOneAtATime) {
  Store s;
  const std::vector<PersonnelRecord> want = sampleRecords(s, 300);
  const PersonnelRecords all = s.bulk(want);
  for (bool canonical : {false, true}) {
    SCOPED_TRACE(canonical ? "canonical" : "basic");
    const std::string doc = encode(xerEnc_PersonnelRecords, all, canonical);
    ASN1XERDecodeBuffer buf(*new ChunkStream(doc, 4096));
    PersonnelRecords value{};
    OneAtATime handler(buf, &value, want);
    handler.init(0);
    TypeParam reader(&handler);
    ASSERT_EQ(0, buf.decodeXML(&reader));
    EXPECT_EQ(want.size(), handler.matched);
    EXPECT_EQ(want.size(), handler.itemCount());
    EXPECT_EQ(0u, value.n);  // the override replaced the default
  }
}

// Freeing the heap per record keeps memory flat: the context holds as much
// after 300 records as after 20.
TYPED_TEST(Personnel, RecordsOneAtATimeInFlatMemory) {
  Store s;
  long live[2] = {0, 0};
  const int counts[2] = {20, 300};
  for (int i = 0; i < 2; ++i) {
    const std::vector<PersonnelRecord> want = sampleRecords(s, counts[i]);
    const std::string doc = encode(xerEnc_PersonnelRecords, s.bulk(want), false);
    FailingHeap heap;
    ASN1XERDecodeBuffer buf(reinterpret_cast<const unsigned char*>(doc.data()),
                            static_cast<uint32_t>(doc.size()), 0, new ASN1Context(&heap.ops));
    OneAtATime handler(buf, nullptr, want);
    handler.init(0);
    TypeParam reader(&handler);
    ASSERT_EQ(0, buf.decodeXML(&reader));
    EXPECT_EQ(want.size(), handler.matched);
    live[i] = heap.live;
  }
  EXPECT_EQ(live[0], live[1]);
}

// A handler can be used again: init forgets the last value and failure,
// even one that stopped it inside a nested component.
TYPED_TEST(Personnel, HandlerReused) {
  const std::string bad = replaced(kAnnexA, "<familyName>Smith</familyName>", "");
  const std::string good = kAnnexA;
  ASN1XERDecodeBuffer buf(reinterpret_cast<const unsigned char*>(bad.data()),
                          static_cast<uint32_t>(bad.size()));
  PersonnelRecord value{};
  PersonnelRecordSAXHandler handler(buf, &value);
  TypeParam reader(&handler);
  handler.init(0);
  EXPECT_THROW(buf.decodeXML(&reader), OSRTSAXException);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    handler.init(0);
    EXPECT_EQ(0, handler.getErrorInfo(nullptr, nullptr, nullptr));
    EXPECT_STREQ("", handler.getErrorElement());
    EXPECT_EQ(0, reader.parse(reinterpret_cast<const unsigned char*>(good.data()),
                              static_cast<uint32_t>(good.size())));
    EXPECT_TRUE(xerEqual_PersonnelRecord(&personnelAnnexA, &value));
  }
}

}  // namespace
