// ASN1XERSAXValueHandler, the base of generated handlers, through handlers
// written here the way the generator writes them: a record of leaves of
// several kinds and a nested CHOICE (as SEQUENCE and as SET), a CHOICE,
// lists of leaf, value-list and CHOICE items, and a leaf type. Documents
// are handed over as events by a small tokenizer, so the cases show the
// handler's own rules and no reader's.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "asn1xer.hpp"
#include "testutil.h"

namespace {

using VH = ASN1XERSAXValueHandler;
const char kUnit[] = "HelpersDec";
// Where the base records what it finds itself.
const char kBaseUnit[] = "..\\..\\classes\\ASN1XERSAXValueHandler";
const unsigned char kNoText[1] = {0};

// Hands a document of tags and text (no attributes, declarations or
// references) to the handler as events.
void feed(OSXMLContentHandler& h, const std::string& doc) {
  size_t i = 0;
  while (i < doc.size()) {
    if (doc[i] != '<') {
      const size_t e = doc.find('<', i);
      const std::string text = doc.substr(i, e - i);
      h.characters(text.data(), static_cast<uint32_t>(text.size()));
      i = e;
      continue;
    }
    const size_t e = doc.find('>', i);
    std::string tag = doc.substr(i + 1, e - i - 1);
    i = e + 1;
    if (tag[0] == '/') {
      tag.erase(0, 1);
      h.endElement("", tag.c_str(), tag.c_str());
    } else if (tag.back() == '/') {
      tag.pop_back();
      h.startElement("", tag.c_str(), tag.c_str(), nullptr);
      h.endElement("", tag.c_str(), tag.c_str());
    } else {
      h.startElement("", tag.c_str(), tag.c_str(), nullptr);
    }
  }
}

enum Colour { Colour_red = 0, Colour_green = 5 };

struct Alt {
  int t;
  union {
    int32_t i;
    const char* s;
  } u;
};

struct Rec {
  struct {
    unsigned bPresent : 1;
    unsigned nPresent : 1;
    unsigned dPresent : 1;
    unsigned wPresent : 1;
    unsigned innerPresent : 1;
  } m;
  int32_t a;
  const char* b;
  uint8_t c;
  Colour e;
  int32_t d;  // DEFAULT 7
  Asn116BitCharString w;
  Alt inner;
  int32_t* p;  // OPTIONAL, held through a pointer
};

const VH::Component kAltTable[] = {
    {"i", 1, VH::KIND_INT32, 0, nullptr, 0, offsetof(Alt, u)},
    {"s", 1, VH::KIND_ASCSTR, 0, nullptr, 0, offsetof(Alt, u)},
    {"z", 1, VH::KIND_NULL, 0, nullptr, 0, 0},
};

class AltHandler : public VH {
 public:
  AltHandler(ASN1MessageBufferIF& b, Alt* v) : VH(b, "Alt", kUnit, SHAPE_CHOICE, kAltTable, 3), mValue(v) {}
  void setValue(Alt* v) { mValue = v; }

 protected:
  bool beginValue() override {
    if (mValue == nullptr) return false;
    mValue->t = 0;
    mBase = mValue;
    return true;
  }

 private:
  Alt* mValue;
};

const VH::EnumItem kColours[] = {{"red", 3, Colour_red}, {"green", 5, Colour_green}};
const VH::Component kRecTable[] = {
    {"a", 1, VH::KIND_INT32, VH::FLAG_MANDATORY, nullptr, 0, offsetof(Rec, a)},
    {"b", 1, VH::KIND_UTF8STR, 0, nullptr, 0, offsetof(Rec, b)},
    {"c", 1, VH::KIND_BOOL, VH::FLAG_MANDATORY, nullptr, 0, offsetof(Rec, c)},
    {"e", 1, VH::KIND_ENUM, VH::FLAG_MANDATORY, kColours, 2, offsetof(Rec, e)},
    {"n", 1, VH::KIND_NULL, 0, nullptr, 0, 0},
    {"d", 1, VH::KIND_INT32, 0, nullptr, 0, offsetof(Rec, d)},
    {"w", 1, VH::KIND_BMPSTR, 0, nullptr, 0, offsetof(Rec, w)},
    {"inner", 5, VH::KIND_NESTED, 0, nullptr, 0, 0},
    {"p", 1, VH::KIND_INT32, VH::FLAG_INDIRECT, nullptr, 0, 0},
};

class RecHandler : public VH {
 public:
  RecHandler(ASN1MessageBufferIF& b, Rec* v, Shape shape)
      : VH(b, "Rec", kUnit, shape, kRecTable, 9), mValue(v), mAlt(b, nullptr) {}

 protected:
  bool beginValue() override {
    if (mValue == nullptr) return false;
    mValue->m = {};
    mValue->p = nullptr;
    mBase = mValue;
    return true;
  }
  void* leafTarget(int32_t) override {  // p
    mValue->p = static_cast<int32_t*>(allocValue(sizeof(int32_t)));
    return mValue->p;
  }
  VH* nestedHandler(int32_t) override {
    mAlt.setValue(&mValue->inner);
    return &mAlt;
  }
  void endValue() override {
    mValue->m.bPresent = isSeen(1);
    mValue->m.nPresent = isSeen(4);
    mValue->m.dPresent = isSeen(5);
    mValue->m.wPresent = isSeen(6);
    mValue->m.innerPresent = isSeen(7);
    if (!isSeen(5)) mValue->d = 7;
  }

 private:
  Rec* mValue;
  AltHandler mAlt;
};

struct Result {
  int status = 0;
  std::string element;
  std::string unit;  // the outermost unit of the context's trace
  int32_t recorded = 0;
};

// Decodes doc into value with a handler over buf, whose heap holds what
// the value points to.
template <class H, class V, class... Extra>
Result run(ASN1XERDecodeBuffer& buf, const std::string& doc, V* value, Extra... extra) {
  H h(buf, value, extra...);
  h.init(0);
  Result r;
  try {
    feed(h, doc);
  } catch (OSRTSAXException& e) {
    r.status = e.getStatus();
  }
  r.element = h.getErrorElement();
  r.unit = outerUnit(*buf.getCtxtPtr());
  h.getErrorInfo(&r.recorded, nullptr, nullptr);
  if (r.status == 0 && h.getState() != XER_STATE_COMPLETE) r.status = 1;  // not complete
  return r;
}

const char kGood[] = "<Rec><a>1</a><b>x</b><c><true/></c><e><green/></e></Rec>";

std::string with(const std::string& from, const std::string& to) {
  std::string d = kGood;
  const size_t at = d.find(from);
  EXPECT_NE(std::string::npos, at) << from;
  return d.replace(at, from.size(), to);
}

// Both orders' rules and every failure of the record, with the element at
// fault and where the failure is recorded.
TEST(SaxValueHandler, RecordCasesAsSequenceAndSet) {
  const std::string a = "<a>1</a>";
  const struct {
    const char* what;
    std::string doc;
    int seqStatus;
    int setStatus;
    const char* element;
    bool byHandler;  // recorded by the handler, not by a decoder
  } cases[] = {
      {"good", kGood, 0, 0, "", false},
      {"optional components", with("</e>", "</e><n/><d>3</d><w>a<nul/>b</w><inner><i>4</i></inner><p>5</p>"), 0, 0, "", false},
      {"unknown component", with("<b>", "<q/><b>"), ERR_NAME_NOT_FOUND, ERR_NAME_NOT_FOUND, "q", true},
      {"prefixed name", with("<b>x</b>", "<x:b>x</x:b>"), ERR_NAME_NOT_FOUND, ERR_NAME_NOT_FOUND, "x:b", true},
      {"empty name", with("<b>", "<></><b>"), ERR_NAME_NOT_FOUND, ERR_NAME_NOT_FOUND, "", true},
      {"a after b", with("<a>1</a><b>x</b>", "<b>x</b><a>1</a>"), ERR_UNEXPECTED_ELEMENT, 0, "a", true},
      {"a twice", with(a, a + a), ERR_UNEXPECTED_ELEMENT, ERR_UNEXPECTED_ELEMENT, "a", true},
      {"a missing", with(a, ""), ERR_MISSING_ELEMENT, ERR_MISSING_ELEMENT, "a", true},
      {"empty record", "<Rec></Rec>", ERR_MISSING_ELEMENT, ERR_MISSING_ELEMENT, "a", true},
      {"wrong document element", "<Record/>", ERR_NAME_NOT_FOUND, ERR_NAME_NOT_FOUND, "Record", true},
      {"text between", with("<b>", " t <b>"), ERR_UNEXPECTED_ELEMENT, ERR_UNEXPECTED_ELEMENT, "Rec", true},
      {"element in an INTEGER", with(a, "<a>1<y/></a>"), ERR_UNEXPECTED_ELEMENT, ERR_UNEXPECTED_ELEMENT, "y", true},
      {"bad INTEGER", with(a, "<a>1x</a>"), ERR_BAD_CHAR, ERR_BAD_CHAR, "a", false},
      {"unknown escape", with(">x<", ">x<bel/><zz/><"), ERR_BAD_VALUE, ERR_BAD_VALUE, "zz", true},
      {"nul in a UTF8String", with(">x<", "><nul/><"), ERR_BAD_VALUE, ERR_BAD_VALUE, "nul", true},
      {"text in an escape", with(">x<", "><bel>t</bel><"), ERR_UNEXPECTED_ELEMENT, ERR_UNEXPECTED_ELEMENT, "b", true},
      {"element in an escape", with(">x<", "><bel><y/></bel><"), ERR_UNEXPECTED_ELEMENT, ERR_UNEXPECTED_ELEMENT, "y", true},
      {"boolean as a word", with("<true/>", "true"), ERR_BAD_VALUE, ERR_BAD_VALUE, "c", true},
      {"two booleans", with("<true/>", "<true/><false/>"), ERR_BAD_VALUE, ERR_BAD_VALUE, "c", true},
      {"space in the value element", with("<true/>", "<true> </true>"), ERR_UNEXPECTED_ELEMENT, ERR_UNEXPECTED_ELEMENT, "c", true},
      {"unknown identifier", with("<green/>", "<blue/>"), ERR_BAD_VALUE, ERR_BAD_VALUE, "e", true},
      {"identifier prefix", with("<green/>", "<gree/>"), ERR_BAD_VALUE, ERR_BAD_VALUE, "e", true},
      {"NULL with text", with("</e>", "</e><n>t</n>"), ERR_BAD_VALUE, ERR_BAD_VALUE, "n", true},
      {"element in NULL", with("</e>", "</e><n><y/></n>"), ERR_UNEXPECTED_ELEMENT, ERR_UNEXPECTED_ELEMENT, "y", true},
      {"empty CHOICE", with("</e>", "</e><inner/>"), ERR_MISSING_ELEMENT, ERR_MISSING_ELEMENT, "inner", true},
      {"two alternatives", with("</e>", "</e><inner><i>1</i><z/></inner>"), ERR_UNEXPECTED_ELEMENT, ERR_UNEXPECTED_ELEMENT, "z", true},
      {"unknown alternative", with("</e>", "</e><inner><k/></inner>"), ERR_NAME_NOT_FOUND, ERR_NAME_NOT_FOUND, "k", true},
      {"bad alternative value", with("</e>", "</e><inner><i>q</i></inner>"), ERR_BAD_CHAR, ERR_BAD_CHAR, "i", false},
      {"text in the CHOICE", with("</e>", "</e><inner>t<i>1</i></inner>"), ERR_UNEXPECTED_ELEMENT, ERR_UNEXPECTED_ELEMENT, "inner", true},
      {"long name cut to 63 bytes", with("<b>", "<" + std::string(80, 'q') + "/><b>"), ERR_NAME_NOT_FOUND,
       ERR_NAME_NOT_FOUND, "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq", true},
  };
  for (VH::Shape shape : {VH::SHAPE_SEQUENCE, VH::SHAPE_SET}) {
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(k.what) + (shape == VH::SHAPE_SET ? " (SET)" : " (SEQUENCE)") + ": " + k.doc);
      ASN1XERDecodeBuffer buf(kNoText, 0);
      Rec v{};
      const Result r = run<RecHandler>(buf, k.doc, &v, shape);
      const int want = shape == VH::SHAPE_SET ? k.setStatus : k.seqStatus;
      EXPECT_EQ(want, r.status);
      EXPECT_EQ(want, r.recorded);
      EXPECT_EQ(want == 0 ? "" : k.element, r.element);
      if (want != 0 && k.byHandler) {
        EXPECT_EQ(kBaseUnit, r.unit);
      }
      if (want == 0) {
        EXPECT_EQ(1, v.a);
        EXPECT_STREQ("x", v.b);
        EXPECT_EQ(1, v.c);
        EXPECT_EQ(Colour_green, v.e);
      }
    }
  }
}

// Values of the optional, DEFAULT and nested components, and a BMPString
// with U+0000 in it.
TEST(SaxValueHandler, OptionalDefaultAndNestedValues) {
  ASN1XERDecodeBuffer buf(kNoText, 0);
  Rec v{};
  ASSERT_EQ(0, run<RecHandler>(buf, kGood, &v, VH::SHAPE_SEQUENCE).status);
  EXPECT_EQ(0u, v.m.dPresent);
  EXPECT_EQ(7, v.d);  // the DEFAULT, its bit clear
  EXPECT_EQ(0u, v.m.innerPresent);
  EXPECT_EQ(0u, v.m.nPresent);
  EXPECT_EQ(nullptr, v.p);

  RecHandler h(buf, &v, VH::SHAPE_SEQUENCE);
  h.init(0);
  feed(h, with("</e>", "</e><n></n><d>3</d><w>a<nul/>b</w><inner><s>q</s></inner><p>-6</p>"));
  ASSERT_EQ(XER_STATE_COMPLETE, h.getState());
  EXPECT_EQ(1u, v.m.dPresent);
  EXPECT_EQ(3, v.d);
  EXPECT_EQ(1u, v.m.nPresent);
  ASSERT_EQ(3u, v.w.charCount);
  EXPECT_EQ(std::vector<uint16_t>({'a', 0, 'b'}), std::vector<uint16_t>(v.w.data, v.w.data + 3));
  EXPECT_EQ(1u, v.m.innerPresent);
  EXPECT_EQ(2, v.inner.t);
  EXPECT_STREQ("q", v.inner.u.s);
  ASSERT_NE(nullptr, v.p);
  EXPECT_EQ(-6, *v.p);
}

// Events after the value, a null value, setElemName and init.
TEST(SaxValueHandler, ElementNameNullValueAndReuse) {
  ASN1XERDecodeBuffer buf(kNoText, 0);
  Rec v{};
  RecHandler h(buf, &v, VH::SHAPE_SEQUENCE);
  h.setElemName("rec");
  h.init(0);
  EXPECT_THROW(feed(h, kGood), OSRTSAXException);
  EXPECT_STREQ("Rec", h.getErrorElement());
  h.init(0);
  EXPECT_STREQ("", h.getErrorElement());
  EXPECT_EQ(0, h.getErrorInfo(nullptr, nullptr, nullptr));
  std::string renamed = kGood;
  renamed.replace(1, 3, "rec").replace(renamed.size() - 4, 3, "rec");
  feed(h, renamed);
  EXPECT_EQ(XER_STATE_COMPLETE, h.getState());
  // A second value does not start over the first.
  EXPECT_THROW(h.startElement("", "rec", "rec", nullptr), OSRTSAXException);
  EXPECT_STREQ("rec", h.getErrorElement());
  EXPECT_EQ(1, v.a);

  h.setElemName(nullptr);
  RecHandler none(buf, nullptr, VH::SHAPE_SEQUENCE);
  none.init(0);
  int status = 0;
  try {
    feed(none, kGood);
  } catch (OSRTSAXException& e) {
    status = e.getStatus();
  }
  EXPECT_EQ(ERR_BAD_PARAM, status);
}

// Lists: delimited leaf items, value-list items with and without a named
// item's element, CHOICE items in the value-list form.
struct IntList {
  uint32_t n;
  int32_t* elem;
};
struct BoolList {
  uint32_t n;
  uint8_t* elem;
};
struct AltList {
  uint32_t n;
  Alt* elem;
};

const VH::Component kIntItem[] = {{"INTEGER", 7, VH::KIND_INT32, VH::FLAG_MANDATORY, nullptr, 0, 0}};
const VH::Component kBoolItem[] = {
    {"nb", 2, VH::KIND_BOOL, VH::FLAG_MANDATORY | VH::FLAG_VALUE_LIST | VH::FLAG_NAMED, nullptr, 0, 0}};
const VH::Component kAltItem[] = {{"Alt", 3, VH::KIND_NESTED, VH::FLAG_MANDATORY | VH::FLAG_VALUE_LIST, nullptr, 0, 0}};

template <class L, class E>
class ListHandler : public VH {
 public:
  ListHandler(ASN1MessageBufferIF& b, L* v, const Component* item) : VH(b, "List", kUnit, SHAPE_LIST, item, 1), mValue(v), mAlt(b, nullptr) {}
  uint64_t itemCount() const { return mItemCount; }

 protected:
  bool beginValue() override {
    if (mValue != nullptr) *mValue = L();
    mCap = 0;
    mBase = &mItem;
    return true;
  }
  VH* nestedHandler(int32_t) override {
    mAlt.setValue(reinterpret_cast<Alt*>(&mItem));
    return &mAlt;
  }
  void itemDone() override {
    if (mValue != nullptr) appendItemFast(mValue->elem, mValue->n, mCap, mItem);
  }

 private:
  L* mValue;
  E mItem{};
  uint32_t mCap = 0;
  AltHandler mAlt;
};

TEST(SaxValueHandler, ListItems) {
  using Ints = ListHandler<IntList, int32_t>;
  using Bools = ListHandler<BoolList, uint8_t>;
  using Alts = ListHandler<AltList, Alt>;
  const struct {
    const char* what;
    int which;  // 0 INTEGER items, 1 nb BOOLEAN items, 2 CHOICE items
    std::string doc;
    int status;
    const char* element;
    uint32_t count;
  } cases[] = {
      {"integers", 0, "<List> <INTEGER>1</INTEGER>\n<INTEGER>-2</INTEGER></List>", 0, "", 2},
      {"no items", 0, "<List/>", 0, "", 0},
      {"other item name", 0, "<List><INTEGER>1</INTEGER><int>2</int></List>", ERR_NAME_NOT_FOUND, "int", 1},
      {"text between items", 0, "<List><INTEGER>1</INTEGER>x</List>", ERR_UNEXPECTED_ELEMENT, "List", 1},
      {"element in an item", 0, "<List><INTEGER><INTEGER/></INTEGER></List>", ERR_UNEXPECTED_ELEMENT, "INTEGER", 0},
      {"bad item", 0, "<List><INTEGER>x</INTEGER></List>", ERR_BAD_CHAR, "INTEGER", 0},
      {"booleans both ways", 1, "<List><true/><nb><false/></nb><nb> <true></true> </nb></List>", 0, "", 3},
      {"boolean item as a word", 1, "<List><nb>true</nb></List>", ERR_BAD_VALUE, "nb", 0},
      {"text in a bare boolean", 1, "<List><true>x</true></List>", ERR_UNEXPECTED_ELEMENT, "nb", 0},
      {"element in a bare boolean", 1, "<List><true><x/></true></List>", ERR_UNEXPECTED_ELEMENT, "x", 0},
      {"unknown boolean", 1, "<List><maybe/></List>", ERR_BAD_VALUE, "nb", 0},
      {"alternatives as items", 2, "<List><i>1</i><z/><s>t</s></List>", 0, "", 3},
      {"unknown alternative", 2, "<List><i>1</i><k>1</k></List>", ERR_NAME_NOT_FOUND, "k", 1},
      {"alternative's bad value", 2, "<List><i>y</i></List>", ERR_BAD_CHAR, "i", 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.what) + ": " + k.doc);
    ASN1XERDecodeBuffer buf(kNoText, 0);
    Result r;
    uint32_t n = 0;
    if (k.which == 2) {
      AltList v{};
      r = run<Alts>(buf, k.doc, &v, kAltItem);
      n = v.n;
      if (k.status == 0) {
        ASSERT_EQ(3u, v.n);
        EXPECT_EQ(1, v.elem[0].t);
        EXPECT_EQ(1, v.elem[0].u.i);
        EXPECT_EQ(3, v.elem[1].t);
        EXPECT_EQ(2, v.elem[2].t);
        EXPECT_STREQ("t", v.elem[2].u.s);
      }
    } else if (k.which == 1) {
      BoolList v{};
      r = run<Bools>(buf, k.doc, &v, kBoolItem);
      n = v.n;
      if (k.status == 0) {
        ASSERT_EQ(3u, n);
        EXPECT_EQ(std::vector<uint8_t>({1, 0, 1}), std::vector<uint8_t>(v.elem, v.elem + 3));
      }
    } else {
      IntList v{};
      r = run<Ints>(buf, k.doc, &v, kIntItem);
      n = v.n;
      if (k.status == 0 && n == 2) {
        EXPECT_EQ(1, v.elem[0]);
        EXPECT_EQ(-2, v.elem[1]);
      }
    }
    EXPECT_EQ(k.status, r.status);
    EXPECT_EQ(k.element, r.element);
    EXPECT_EQ(k.count, n);
  }
  // Without a value the items are counted only.
  ASN1XERDecodeBuffer buf(kNoText, 0);
  Ints h(buf, nullptr, kIntItem);
  h.init(0);
  feed(h, "<List><INTEGER>1</INTEGER><INTEGER>2</INTEGER><INTEGER>3</INTEGER></List>");
  EXPECT_EQ(3u, h.itemCount());
  EXPECT_EQ(XER_STATE_COMPLETE, h.getState());
}

// A type that is a leaf: its element holds the value.
const VH::Component kNumTable[] = {{"Num", 3, VH::KIND_INT32, VH::FLAG_MANDATORY, nullptr, 0, 0}};
const VH::Component kFlagTable[] = {{"Flag", 4, VH::KIND_BOOL, VH::FLAG_MANDATORY, nullptr, 0, 0}};

template <class T>
class LeafHandler : public VH {
 public:
  LeafHandler(ASN1MessageBufferIF& b, T* v, const Component* t)
      : VH(b, t[0].name, kUnit, SHAPE_LEAF, t, 1), mValue(v) {}

 protected:
  bool beginValue() override {
    mBase = mValue;
    return mValue != nullptr;
  }

 private:
  T* mValue;
};

TEST(SaxValueHandler, LeafTypes) {
  const struct {
    const VH::Component* table;
    const char* doc;
    int status;
    const char* element;
    int32_t value;
  } cases[] = {
      {kNumTable, "<Num> 42 </Num>", 0, "", 42},
      {kNumTable, "<Num>4x</Num>", ERR_BAD_CHAR, "Num", 0},
      {kNumTable, "<Num><y/></Num>", ERR_UNEXPECTED_ELEMENT, "y", 0},
      {kNumTable, "<Number>1</Number>", ERR_NAME_NOT_FOUND, "Number", 0},
      {kFlagTable, "<Flag> <true/> </Flag>", 0, "", 1},
      {kFlagTable, "<Flag>true</Flag>", ERR_BAD_VALUE, "Flag", 0},
      {kFlagTable, "<Flag><true>x</true></Flag>", ERR_UNEXPECTED_ELEMENT, "Flag", 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.doc);
    ASN1XERDecodeBuffer buf(kNoText, 0);
    int32_t num = 0;
    uint8_t flag = 0;
    const Result r = k.table == kFlagTable ? run<LeafHandler<uint8_t>>(buf, k.doc, &flag, k.table)
                                           : run<LeafHandler<int32_t>>(buf, k.doc, &num, k.table);
    EXPECT_EQ(k.status, r.status);
    EXPECT_EQ(k.element, r.element);
    if (k.status == 0) {
      EXPECT_EQ(k.value, k.table == kFlagTable ? flag : num);
    }
  }
}

TEST(SaxValueHandler, FindComponentByLengthAndBytes) {
  const struct {
    const char* name;
    int32_t index;
  } cases[] = {{"a", 0}, {"inner", 7}, {"", -1}, {"inne", -1}, {"innerr", -1}, {"Inner", -1}, {"x:a", -1}, {"ab", -1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.index, VH::findComponent(k.name, kRecTable, 9));
  }
  EXPECT_EQ(1, VH::findEnumItem("green", 5, kColours, 2));
  EXPECT_EQ(-1, VH::findEnumItem("green", 4, kColours, 2));
  EXPECT_EQ(-1, VH::findEnumItem("", 0, kColours, 2));
}

}  // namespace
