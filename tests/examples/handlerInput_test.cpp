// The generated handlers' own reading of what a reader gives them: every
// chunk of text in a heap block of exactly its size, at every alignment, so
// that the sanitizer build traps a read past it (the blank checks and the
// text copies go a word at a time); and element names close to those of
// the components (one byte short, one too many, another last or first
// byte, a namespace prefix), which must not be taken for them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "AllTypesModuleDec.hpp"
#include "PersonnelRecordModuleDec.hpp"
#include "asn1xer.hpp"
#include "readers/readerTestUtil.h"
#include "samples.h"
#include "testutil.h"

namespace {

template <class T>
std::string encodeCanonical(int (*enc)(ASN1CTXT*, const T*, const char*), const T& v) {
  ASN1XEREncodeBuffer buf(1);
  EXPECT_EQ(0, enc(buf.getCtxtPtr(), &v, nullptr));
  return std::string(reinterpret_cast<const char*>(buf.getMsgPtr()), buf.getMsgLen());
}

// Hands each event on to the handler, the text copied first into a heap
// block that ends where the text does, align bytes past an aligned start.
// Before the start tag of the element named `before` (its first one), it
// hands on `extra` too, the same way.
class ExactText : public OSXMLContentHandler {
 public:
  ExactText(OSXMLContentHandler& to, size_t align) : mTo(to), mAlign(align) {}
  std::string before;
  std::string extra;
  void startElement(const char* uri, const char* localName, const char* qName,
                    const char* const* attrs) override {
    if (!mDone && before == qName) {
      mDone = true;
      characters(extra.data(), static_cast<uint32_t>(extra.size()));
    }
    mTo.startElement(uri, localName, qName, attrs);
  }
  void characters(const char* chars, uint32_t length) override {
    const size_t size = mAlign + length;
    unsigned char* block = static_cast<unsigned char*>(std::malloc(size != 0 ? size : 1));
    if (length != 0) std::memcpy(block + mAlign, chars, length);
    struct Free {
      void* p;
      ~Free() { std::free(p); }
    } guard{block};
    mTo.characters(reinterpret_cast<const char*>(block + mAlign), length);
  }
  void endElement(const char* uri, const char* localName, const char* qName) override {
    mTo.endElement(uri, localName, qName);
  }

 private:
  OSXMLContentHandler& mTo;
  size_t mAlign;
  bool mDone = false;
};

struct Outcome {
  int status = 0;
  bool equal = false;
  std::string element;
};

// Decodes doc with Handler through Reader, events through ExactText.
template <class Reader, class Handler, class Value>
Outcome decode(const std::string& doc, const Value& want, int (*equal)(const Value*, const Value*),
               size_t align, const std::string& before = "", const std::string& extra = "") {
  ASN1XERDecodeBuffer buf(bytes(doc), static_cast<uint32_t>(doc.size()));
  Value value{};
  Handler handler(buf, &value);
  ExactText exact(handler, align);
  exact.before = before;
  exact.extra = extra;
  Reader reader(&exact);
  handler.init(0);
  Outcome o;
  try {
    o.status = buf.decodeXML(&reader);
  } catch (OSRTSAXException& e) {
    o.status = e.getStatus();
  }
  o.element = handler.getErrorElement();
  o.equal = o.status == 0 && equal(&value, &want) != 0;
  return o;
}

PersonnelRecords twoRecords() {
  static PersonnelRecord elem[2] = {personnelAnnexA, personnelAnnexA};
  return {2, elem};
}

struct Doc {
  const char* what;
  std::string text;
  std::function<Outcome(const std::string&, size_t, const std::string&, const std::string&)> decode;
};

template <class R>
std::vector<Doc> documents() {
  static const PersonnelRecords records = twoRecords();
  return {
      {"PersonnelRecord", encodeCanonical(xerEnc_PersonnelRecord, personnelAnnexA),
       [](const std::string& d, size_t a, const std::string& b, const std::string& x) {
         return decode<R, PersonnelRecordSAXHandler>(d, personnelAnnexA, xerEqual_PersonnelRecord, a, b, x);
       }},
      {"PersonnelRecords", encodeCanonical(xerEnc_PersonnelRecords, records),
       [](const std::string& d, size_t a, const std::string& b, const std::string& x) {
         return decode<R, PersonnelRecordsSAXHandler>(d, records, xerEqual_PersonnelRecords, a, b, x);
       }},
      {"AllTypes", encodeCanonical(xerEnc_AllTypes, allTypesSample),
       [](const std::string& d, size_t a, const std::string& b, const std::string& x) {
         return decode<R, AllTypesSAXHandler>(d, allTypesSample, xerEqual_AllTypes, a, b, x);
       }},
  };
}

template <class R>
struct HandlerInput : ::testing::Test {};
TYPED_TEST_SUITE(HandlerInput, ReaderTypes, ReaderNames);

// The documents as they are, every chunk of their text at every alignment.
TYPED_TEST(HandlerInput, TextInExactBlocksDecodes) {
  for (const Doc& d : documents<TypeParam>())
    for (size_t align = 0; align < 8; ++align) {
      SCOPED_TRACE(std::string(d.what) + ", offset " + std::to_string(align));
      const Outcome o = d.decode(d.text, align, "", "");
      EXPECT_EQ(0, o.status);
      EXPECT_TRUE(o.equal);
    }
}

// Blank text of every length up to 40 between components, in the shapes
// the blank check takes apart (a line end or a space and then spaces only)
// and in others, and the same text with one byte that is not white space
// at each position, which is refused and names the element holding it.
TYPED_TEST(HandlerInput, BlankTextOfEveryLengthBetweenComponents) {
  struct Place {
    const char* doc;
    const char* before;
    const char* holder;
  };
  const Place places[] = {
      {"PersonnelRecord", "title", "PersonnelRecord"},
      {"PersonnelRecord", "initial", "name"},
      {"PersonnelRecord", "dateOfBirth", "ChildInformation"},
      {"PersonnelRecords", "PersonnelRecord", "PersonnelRecords"},
      {"AllTypes", "real", "AllTypes"},
  };
  const std::vector<Doc> docs = documents<TypeParam>();
  for (const Place& p : places) {
    const Doc* d = nullptr;
    for (const Doc& k : docs)
      if (std::string(k.what) == p.doc) d = &k;
    ASSERT_NE(nullptr, d);
    for (size_t n = 0; n <= 40; ++n)
      for (const char* shape : {"\n   ", "    ", " \t  ", "\r\n  ", "  \n "}) {
        // The shape's first bytes, then spaces (or its last byte) to length n.
        std::string blank(n, shape[3]);
        for (size_t i = 0; i < n && i < 3; ++i) blank[i] = shape[i];
        for (size_t align = 0; align < 8; ++align) {
          SCOPED_TRACE(std::string(p.doc) + " before " + p.before + ", length " + std::to_string(n) +
                       ", shape " + hex(std::string(shape)) +
                       ", offset " + std::to_string(align));
          Outcome o = d->decode(d->text, align, p.before, blank);
          EXPECT_EQ(0, o.status);
          EXPECT_TRUE(o.equal);
          if (align != n % 8 || shape[0] == ' ') continue;
          for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE("x at " + std::to_string(i));
            std::string bad = blank;
            bad[i] = 'x';
            o = d->decode(d->text, align, p.before, bad);
            EXPECT_EQ(ERR_UNEXPECTED_ELEMENT, o.status);
            EXPECT_EQ(p.holder, o.element);
          }
        }
      }
  }
}

// Replaces the k-th element named name (start and end tag, or an empty
// element) by one named to; false when there is no k-th.
bool rename(std::string& doc, const std::string& name, int k, const std::string& to) {
  size_t at = 0;
  for (int seen = 0;; ++at) {
    at = doc.find("<" + name, at);
    if (at == std::string::npos) return false;
    const char next = doc[at + 1 + name.size()];
    if (next != '>' && next != '/' && next != ' ') continue;
    if (seen++ == k) break;
  }
  doc.replace(at + 1, name.size(), to);
  if (doc[at + 1 + to.size()] == '/') return true;
  const size_t end = doc.find("</" + name + ">", at);
  if (end == std::string::npos) return false;
  doc.replace(end + 2, name.size(), to);
  return true;
}

// Another letter in place of c: the same letter in the other case, or a
// letter for a digit.
char other(char c) { return std::isalpha(static_cast<unsigned char>(c)) ? static_cast<char>(c ^ 0x20) : 'q'; }

std::vector<std::string> nearNames(const std::string& n) {
  const std::string head = n.substr(0, n.size() - 1);
  std::vector<std::string> v = {head,           n + "s",          n + n.back(),  "x:" + n,
                                head + other(n.back()), other(n[0]) + n.substr(1), n.substr(1),
                                n.substr(0, n.size() / 2)};
  if (n.size() > 2) v.push_back(n.substr(0, 1) + n.substr(2));
  return v;
}

// Each component element of each document, renamed by a name close to its
// own that no component has: the handler refuses it as an unknown element
// and names it.
TYPED_TEST(HandlerInput, NamesCloseToComponentNamesRefused) {
  const std::vector<std::string> personnel = {
      "PersonnelRecord", "name",       "givenName",    "initial",  "familyName",      "title",
      "number",          "dateOfHire", "nameOfSpouse", "children", "ChildInformation", "dateOfBirth"};
  const std::vector<std::string> allTypes = {
      "AllTypes", "int32", "int64", "bigInt", "flag",    "null",    "colour", "real",   "octets", "bits",
      "oid",      "relOid", "utf8", "bmp",    "univ",    "genTime", "utcTime", "open",  "optInt", "list",
      "INTEGER"};
  for (const Doc& d : documents<TypeParam>()) {
    std::vector<std::string> names = std::string(d.what) == "AllTypes" ? allTypes : personnel;
    if (std::string(d.what) == "PersonnelRecords") names.push_back("PersonnelRecords");
    const std::set<std::string> known(names.begin(), names.end());
    for (const std::string& name : names)
      for (int k = 0;; ++k) {
        std::string probe = d.text;
        if (!rename(probe, name, k, name)) break;
        // Inside the open type names are anybody's: the capture keeps them.
        const size_t open = d.text.find("<open>");
        std::string first = d.text;
        rename(first, name, k, "\x01");
        const size_t at = first.find('\x01');
        if (open != std::string::npos && at > open && at < d.text.find("</open>")) continue;
        for (const std::string& to : nearNames(name)) {
          if (to.empty() || known.count(to) != 0) continue;
          std::string doc = d.text;
          ASSERT_TRUE(rename(doc, name, k, to));
          SCOPED_TRACE(std::string(d.what) + ": " + name + " #" + std::to_string(k) + " as " + to);
          const Outcome o = d.decode(doc, 0, "", "");
          EXPECT_EQ(ERR_NAME_NOT_FOUND, o.status);
          EXPECT_EQ(to, o.element);
        }
      }
  }
}

// An empty name, which no reader gives but a caller of the handler may:
// refused wherever an element may start, like any unknown name.
TEST(HandlerNames, EmptyNameRefusedAtEveryDepth) {
  struct Case {
    const char* what;
    std::vector<const char*> path;  // the elements open before it
  };
  const Case personnel[] = {
      {"record", {}},
      {"record component", {"PersonnelRecord"}},
      {"name component", {"PersonnelRecord", "name"}},
      {"child", {"PersonnelRecord", "children"}},
      {"child component", {"PersonnelRecord", "children", "ChildInformation"}},
  };
  const Case records[] = {{"records", {}}, {"record", {"PersonnelRecords"}},
                          {"record component", {"PersonnelRecords", "PersonnelRecord"}}};
  const Case allTypes[] = {{"value", {}}, {"field", {"AllTypes"}}, {"list item", {"AllTypes", "list"}}};
  auto check = [](OSXMLContentHandler& h, const Case& k, const char* (*element)(OSXMLContentHandler&)) {
    SCOPED_TRACE(k.what);
    int status = 0;
    try {
      // Missing mandatory fields and components are found only at the end
      // tags, so the path may go straight to where the name is wanted.
      for (const char* name : k.path) h.startElement("", name, name, nullptr);
      h.startElement("", "", "", nullptr);
    } catch (OSRTSAXException& e) {
      status = e.getStatus();
    }
    EXPECT_EQ(ERR_NAME_NOT_FOUND, status);
    EXPECT_STREQ("", element(h));
  };
  ASN1XERDecodeBuffer buf(bytes(""), 0);
  for (const Case& k : personnel) {
    PersonnelRecord v{};
    PersonnelRecordSAXHandler h(buf, &v);
    h.init(0);
    check(h, k, [](OSXMLContentHandler& x) { return static_cast<PersonnelRecordSAXHandler&>(x).getErrorElement(); });
  }
  for (const Case& k : records) {
    PersonnelRecords v{};
    PersonnelRecordsSAXHandler h(buf, &v);
    h.init(0);
    check(h, k, [](OSXMLContentHandler& x) { return static_cast<PersonnelRecordsSAXHandler&>(x).getErrorElement(); });
  }
  for (const Case& k : allTypes) {
    AllTypes v{};
    AllTypesSAXHandler h(buf, &v);
    h.init(0);
    check(h, k, [](OSXMLContentHandler& x) { return static_cast<AllTypesSAXHandler&>(x).getErrorElement(); });
  }
}

}  // namespace
