// Text between the components of a value, where only white space belongs:
// indentation of every length up to a few machine words is taken, and the
// same text with one byte that is not white space, at any position, is
// refused and names the element holding it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AllTypesModuleDec.hpp"
#include "PersonnelRecordModuleDec.hpp"
#include "asn1xer.hpp"
#include "readers/readerTestUtil.h"
#include "samples.h"

namespace {

template <class T>
std::string encodeAs(bool canonical, int (*enc)(ASN1CTXT*, const T*, const char*), const T& v) {
  ASN1XEREncodeBuffer buf(canonical);
  EXPECT_EQ(0, enc(buf.getCtxtPtr(), &v, nullptr));
  return std::string(reinterpret_cast<const char*>(buf.getMsgPtr()), buf.getMsgLen());
}

template <class T>
std::string encodeCanonical(int (*enc)(ASN1CTXT*, const T*, const char*), const T& v) {
  return encodeAs(true, enc, v);
}

PersonnelRecords twoRecords() {
  static PersonnelRecord elem[2] = {personnelAnnexA, personnelAnnexA};
  return {2, elem};
}

struct Outcome {
  int status = 0;
  bool equal = false;
  std::string element;
};

// Decodes doc with Handler through Reader from memory and compares the value
// with want.
template <class Reader, class Handler, class Value>
Outcome decode(const std::string& doc, const Value& want,
               int (*equal)(const Value*, const Value*)) {
  ASN1XERDecodeBuffer buf(bytes(doc), static_cast<uint32_t>(doc.size()));
  Value value{};
  Handler handler(buf, &value);
  Reader reader(&handler);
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

// A place for text in one of the documents: the text goes in before the
// first occurrence of at, inside the element named holder.
struct Place {
  const char* what;
  std::string doc;
  const char* at;
  const char* holder;
  std::function<Outcome(const std::string&)> decode;
};

template <class R>
struct BlankText : ::testing::Test {};
TYPED_TEST_SUITE(BlankText, ReaderTypes, ReaderNames);

TYPED_TEST(BlankText, IndentationTakenOtherTextRefused) {
  using R = TypeParam;
  static const PersonnelRecords records = twoRecords();
  const std::string record = encodeCanonical(xerEnc_PersonnelRecord, personnelAnnexA);
  const std::string bulk = encodeCanonical(xerEnc_PersonnelRecords, records);
  const std::string all = encodeCanonical(xerEnc_AllTypes, allTypesSample);
  auto oneRecord = [](const std::string& d) {
    return decode<R, PersonnelRecordSAXHandler>(d, personnelAnnexA, xerEqual_PersonnelRecord);
  };
  auto manyRecords = [](const std::string& d) {
    return decode<R, PersonnelRecordsSAXHandler>(d, records, xerEqual_PersonnelRecords);
  };
  auto allTypes = [](const std::string& d) {
    return decode<R, AllTypesSAXHandler>(d, allTypesSample, xerEqual_AllTypes);
  };
  const Place places[] = {
      {"between record components", record, "<title>", "PersonnelRecord", oneRecord},
      {"in a Name", record, "<initial>", "name", oneRecord},
      {"in a child", record, "<dateOfBirth>", "ChildInformation", oneRecord},
      {"between records", bulk, "</PersonnelRecords>", "PersonnelRecords", manyRecords},
      {"between fields", all, "<real>", "AllTypes", allTypes},
  };
  for (const Place& p : places) {
    const size_t at = p.doc.find(p.at);
    ASSERT_NE(std::string::npos, at) << p.at;
    for (size_t n = 1; n <= 20; ++n) {
      for (char lead : {'\n', ' ', '\t'}) {
        std::string blank(n, ' ');
        blank[0] = lead;
        SCOPED_TRACE(std::string(p.what) + ", length " + std::to_string(n) +
                     ", lead " + std::to_string(static_cast<int>(lead)));
        std::string doc = p.doc;
        Outcome o = p.decode(doc.insert(at, blank));
        EXPECT_EQ(0, o.status);
        EXPECT_TRUE(o.equal);
        if (lead != '\n') continue;
        for (size_t i = 0; i < n; ++i) {
          SCOPED_TRACE("x at " + std::to_string(i));
          std::string bad = blank;
          bad[i] = 'x';
          doc = p.doc;
          o = p.decode(doc.insert(at, bad));
          EXPECT_EQ(ERR_UNEXPECTED_ELEMENT, o.status);
          EXPECT_EQ(p.holder, o.element);
        }
      }
    }
  }
}

// The handler of a type, keeping every text the reader gives it.
template <class Base>
struct Recording : Base {
  using Base::Base;
  void characters(const char* chars, uint32_t length) override {
    texts.emplace_back(chars, length);
    Base::characters(chars, length);
  }
  void charactersBeforeEnd(const char* chars, uint32_t length) override {
    texts.emplace_back(chars, length);
    whole.emplace_back(chars, length);
    Base::charactersBeforeEnd(chars, length);
  }
  std::vector<std::string> texts;
  std::vector<std::string> whole;  // the texts given as followed by their end tag
};

template <class Reader, class Handler, class Value>
void expectBlankTexts(size_t blankLeaves, const std::string& doc, const Value& want,
                      int (*equal)(const Value*, const Value*)) {
  ASN1XERDecodeBuffer buf(bytes(doc), static_cast<uint32_t>(doc.size()));
  Value value{};
  Recording<Handler> handler(buf, &value);
  Reader reader(&handler);
  handler.init(0);
  ASSERT_EQ(0, buf.decodeXML(&reader));
  EXPECT_NE(0, equal(&value, &want));
  size_t blank = 0;
  for (const std::string& t : handler.texts)
    blank += ASN1XERSAXDecodeHandler::isBlankText(t.data(), static_cast<uint32_t>(t.size()));
  EXPECT_EQ(blankLeaves, blank) << "texts of white space alone that reached the handler";
}

// The reader drops white space between elements where the open element has
// element-only content, before any handler sees it: what reaches the
// handler blank is the value of a string (the title and initial of the
// second record; in AllTypes the space of a string's "& <", which the
// readers give apart from the references around it).
TYPED_TEST(BlankText, DroppedBetweenElementsOnly) {
  using R = TypeParam;
  static PersonnelRecord spaced[2] = {personnelAnnexA, personnelAnnexA};
  spaced[1].title = "   ";
  spaced[1].name.initial = " ";
  static const PersonnelRecords records = {2, spaced};
  for (bool canonical : {false, true}) {
    SCOPED_TRACE(canonical ? "CANONICAL" : "BASIC");
    expectBlankTexts<R, PersonnelRecordsSAXHandler>(2, encodeAs(canonical, xerEnc_PersonnelRecords, records),
                                                     records, xerEqual_PersonnelRecords);
    // The builtin reader gives a string's text whole, references replaced.
    const size_t apart = std::is_same<R, OSXMLBuiltinReader>::value ? 0 : 1;
    expectBlankTexts<R, AllTypesSAXHandler>(apart, encodeAs(canonical, xerEnc_AllTypes, allTypesSample),
                                             allTypesSample, xerEqual_AllTypes);
  }
}

// A leaf's text that its end tag follows is given whole (and decoded where
// the reader holds it); text cut by a reference, or in a CDATA section,
// which may hold "</" itself, is not, and every value comes back as it was.
TYPED_TEST(BlankText, WholeLeafTextGivenBeforeItsEnd) {
  using R = TypeParam;
  const std::string record = encodeCanonical(xerEnc_PersonnelRecord, personnelAnnexA);
  const std::string title = "<title>" + std::string(personnelAnnexA.title) + "</title>";
  ASSERT_NE(std::string::npos, record.find(title));
  struct Case {
    const char* content;  // of the title element
    const char* value;
    size_t wholeTexts;    // of the record's 17 leaves: a cut title's last piece is given whole
  };
  const Case cases[] = {
      {nullptr, personnelAnnexA.title, 17},
      {"Dir&amp;ector", "Dir&ector", 17},
      {"<![CDATA[a</b>]]>", "a</b>", 16},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.content != nullptr ? k.content : "as encoded");
    std::string doc = record;
    if (k.content != nullptr)
      doc.replace(doc.find(title), title.size(), "<title>" + std::string(k.content) + "</title>");
    PersonnelRecord want = personnelAnnexA;
    want.title = k.value;
    ASN1XERDecodeBuffer buf(bytes(doc), static_cast<uint32_t>(doc.size()));
    PersonnelRecord value{};
    Recording<PersonnelRecordSAXHandler> handler(buf, &value);
    R reader(&handler);
    handler.init(0);
    ASSERT_EQ(0, buf.decodeXML(&reader));
    EXPECT_NE(0, xerEqual_PersonnelRecord(&value, &want));
    EXPECT_EQ(k.wholeTexts, handler.whole.size());
  }
}

}  // namespace
