// The constraint checks of the code xerrt-gen writes for Constraints.asn1:
// each kind of constraint at its bounds and one past them, on decode
// through both readers (ERR_CONSTRAINT with the element path and the
// reader's position) and on encode (ERR_CONSTRAINT before anything of the
// value is written, with the path of elements to it); what restricts
// nothing passes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "ConstraintsDec.hpp"

namespace {

// These names go as plain strings to the generated xerDecodeWith_ and xerDecodeStreamItems_
// functions. The decoding tests loop over the whole array, so a name added here is tried on all
// their rows without a change to the rows.
const char* const kReaders[] = {"libxml2", "expat", "builtin"};

using Decode = int (*)(ASN1CTXT*, const char*, const std::string&);

// The generated decoder F is a template argument rather than a call argument, so an instantiation
// for any T has the same plain signature, the one Decode names. That lets rows for types with
// different C shapes stand in one table.
template <class T, int (*F)(ASN1CTXT*, const char*, const unsigned char*, size_t, T*)>
int decodeAs(ASN1CTXT* c, const char* reader, const std::string& doc) {
  // The value lives for this one call. Callers judge a decode by the status returned and by the
  // error left in the context, so nothing may hold a pointer into v afterwards.
  T v{};
  return F(c, reader, reinterpret_cast<const unsigned char*>(doc.data()), doc.size(), &v);
}
// T serves both as the C type and as the suffix of the decoder's name, so DEC(Small) becomes
// decodeAs<Small, xerDecodeWith_Small> and a row names its type once.
#define DEC(T) decodeAs<T, xerDecodeWith_##T>

// One context serves a whole test, so the rows of a table run one after another on the same
// context. A refused value is often followed by a valid one, which then shows that the earlier
// failure does not stick to the context.
struct Ctxt : ::testing::Test {
  ASN1CTXT c{};
  // A fatal failure in SetUp makes the test framework skip the test body, so no row runs on a
  // context that was not initialised.
  void SetUp() override { ASSERT_EQ(0, rtInitContext(&c, nullptr)); }
  void TearDown() override { rtFreeContext(&c); }
};

// A document of the type's element around text.
std::string doc(const std::string& type, const std::string& text) {
  // The text goes in as it stands, without escaping. Rows depend on that to pass markup: "ab~
  // &amp;gh" reaches the reader as an entity reference, "a<bel/>" as an escape element, and the
  // result of items() as child elements.
  return "<" + type + ">" + text + "</" + type + ">";
}

// The items come without an element around them, so the result is meant for doc() or for a list
// argument of record(). For example items("Small", {"1", "6"}) gives
// <Small>1</Small><Small>6</Small>, and an empty list gives an empty string.
std::string items(const std::string& item, std::initializer_list<const char*> values) {
  std::string s;
  for (const char* v : values) s += doc(item, v);
  return s;
}

// An empty code leaves the whole <code> element out, while the other four arguments get their
// element even when empty. So record("", ...) tests an empty name, which is too short, but an
// empty code means an absent component and cannot test an empty one.
std::string record(const std::string& name, const std::string& small, const std::string& list,
                   const std::string& code, const std::string& names) {
  return "<Record><name>" + name + "</name><small>" + small + "</small><list>" + list + "</list>" +
         (code.empty() ? "" : "<code>" + code + "</code>") + "<names>" + names + "</names></Record>";
}

// Sizes of strings are counted in characters, not bytes. "\xC3\xA9" is one character in two bytes,
// and Word refuses it as too short; the nine-byte row holds three characters and passes. Numbers
// are compared by value and not by their text: " 00018446744073709551616" has a leading space and
// zeros, yet Huge accepts it as its upper bound, which is one more than the largest value the
// Unsigned rows accept.
TEST_F(Ctxt, DecodeRefusesValuesOutsideTheConstraints) {
  // These are the shortest lists that pass: one Small and one Name. The Record rows use them for
  // the components they do not test, so that just the component named in the row is at fault and
  // its path can be foretold.
  const std::string ok1 = items("Small", {"1"});
  const std::string okNames = items("Name", {"a"});
  // An error in a list's size carries the path of the list, an error in an item the path of that
  // item with its position counted from one. Items 1 and 6 in Ints give "/Ints/Small[2]", since 6
  // is past the limit of 5, while four valid items give "/Ints". A lone bad item of Items is
  // reported as "/Items/item" without a position, and as "item[2]" when it comes second.
  const struct {
    const char* what;
    Decode dec;
    // Holds the complete document, including the element of the type. The Record rows take it
    // straight from record(), which writes that element itself; the Records row puts two such
    // records inside doc().
    std::string doc;
    const char* path;  // null: the value is valid
  } rows[] = {
      // Ranges through a named bound, unions, EXCEPT, intersections, a
      // constrained type constrained again; every C shape of an INTEGER.
      {"Small low", DEC(Small), doc("Small", "-3"), nullptr},
      {"Small below", DEC(Small), doc("Small", "-4"), "/Small"},
      {"Small high", DEC(Small), doc("Small", "5"), nullptr},
      {"Small above", DEC(Small), doc("Small", "6"), "/Small"},
      {"Holes below", DEC(Holes), doc("Holes", "0"), "/Holes"},
      {"Holes 1", DEC(Holes), doc("Holes", "1"), nullptr},
      {"Holes 3", DEC(Holes), doc("Holes", "3"), nullptr},
      {"Holes 4", DEC(Holes), doc("Holes", "4"), "/Holes"},
      {"Holes 6", DEC(Holes), doc("Holes", "6"), "/Holes"},
      {"Holes 7", DEC(Holes), doc("Holes", "7"), nullptr},
      {"Holes 8", DEC(Holes), doc("Holes", "8"), "/Holes"},
      {"Holes 10", DEC(Holes), doc("Holes", "10"), nullptr},
      {"Holes 12", DEC(Holes), doc("Holes", "12"), nullptr},
      {"Holes 13", DEC(Holes), doc("Holes", "13"), "/Holes"},
      {"Cut -1", DEC(Cut), doc("Cut", "-1"), "/Cut"},
      {"Cut 4", DEC(Cut), doc("Cut", "4"), nullptr},
      {"Cut 5", DEC(Cut), doc("Cut", "5"), "/Cut"},
      {"Cut 15", DEC(Cut), doc("Cut", "15"), "/Cut"},
      {"Cut 16", DEC(Cut), doc("Cut", "16"), nullptr},
      {"Cut 20", DEC(Cut), doc("Cut", "20"), nullptr},
      {"Cut 21", DEC(Cut), doc("Cut", "21"), "/Cut"},
      {"Both 49", DEC(Both), doc("Both", "49"), "/Both"},
      {"Both 50", DEC(Both), doc("Both", "50"), nullptr},
      {"Both 100", DEC(Both), doc("Both", "100"), nullptr},
      {"Both 101", DEC(Both), doc("Both", "101"), "/Both"},
      {"Narrowed -1", DEC(Narrowed), doc("Narrowed", "-1"), "/Narrowed"},
      {"Narrowed 0", DEC(Narrowed), doc("Narrowed", "0"), nullptr},
      {"Narrowed 5", DEC(Narrowed), doc("Narrowed", "5"), nullptr},
      {"Narrowed 6", DEC(Narrowed), doc("Narrowed", "6"), "/Narrowed"},
      {"Wide -2", DEC(Wide), doc("Wide", "-2"), "/Wide"},
      {"Wide -1", DEC(Wide), doc("Wide", "-1"), nullptr},
      {"Wide max", DEC(Wide), doc("Wide", "4294967295"), nullptr},
      {"Wide above", DEC(Wide), doc("Wide", "4294967296"), "/Wide"},
      {"Unsigned 9", DEC(Unsigned), doc("Unsigned", "9"), "/Unsigned"},
      {"Unsigned 10", DEC(Unsigned), doc("Unsigned", "10"), nullptr},
      {"Unsigned max", DEC(Unsigned), doc("Unsigned", "18446744073709551615"), nullptr},
      {"Huge below", DEC(Huge), doc("Huge", "-18446744073709551617"), "/Huge"},
      {"Huge low", DEC(Huge), doc("Huge", "-18446744073709551616"), nullptr},
      {"Huge high", DEC(Huge), doc("Huge", "18446744073709551616"), nullptr},
      {"Huge above", DEC(Huge), doc("Huge", "18446744073709551617"), "/Huge"},
      {"Huge zeros", DEC(Huge), doc("Huge", " 00018446744073709551616"), nullptr},
      {"Floor -1", DEC(Floor), doc("Floor", "-1"), "/Floor"},
      {"Floor 0", DEC(Floor), doc("Floor", "0"), nullptr},
      {"Floor large", DEC(Floor), doc("Floor", "123456789012345678901234567890"), nullptr},
      // An extension marker restricts nothing; its root would.
      {"Open 0", DEC(Open), doc("Open", "0"), nullptr},
      {"Open 11", DEC(Open), doc("Open", "11"), nullptr},
      {"OpenToo 5", DEC(OpenToo), doc("OpenToo", "5"), nullptr},
      {"OpenToo 6", DEC(OpenToo), doc("OpenToo", "6"), "/OpenToo"},
      {"Named 3", DEC(Named), doc("Named", "3"), nullptr},
      // SIZE in characters and the alphabets.
      {"Name empty", DEC(Name), doc("Name", ""), "/Name"},
      {"Name 1", DEC(Name), doc("Name", "a"), nullptr},
      {"Name 8", DEC(Name), doc("Name", "ab~ &amp;gh"), nullptr},
      {"Name 9", DEC(Name), doc("Name", "abcdefghi"), "/Name"},
      {"Name DEL", DEC(Name), doc("Name", "a&#x7F;"), "/Name"},
      {"Name tab", DEC(Name), doc("Name", "a&#9;"), "/Name"},
      {"Name control", DEC(Name), doc("Name", "a<bel/>"), "/Name"},
      {"Name non-ASCII", DEC(Name), doc("Name", "caf\xC3\xA9"), "/Name"},
      {"Code 1", DEC(Code), doc("Code", "A"), "/Code"},
      {"Code 2", DEC(Code), doc("Code", "'?"), nullptr},
      {"Code 3", DEC(Code), doc("Code", "ABC"), "/Code"},
      {"Code @", DEC(Code), doc("Code", "A@"), "/Code"},
      {"Code _", DEC(Code), doc("Code", "A_"), "/Code"},
      {"Code all", DEC(Code), doc("Code", "( "), nullptr},
      {"Digits 2", DEC(Digits), doc("Digits", "12"), "/Digits"},
      {"Digits 3", DEC(Digits), doc("Digits", "123"), nullptr},
      {"Digits space", DEC(Digits), doc("Digits", "12 4"), nullptr},
      {"Digits 5", DEC(Digits), doc("Digits", "12345"), "/Digits"},
      {"Digits letter", DEC(Digits), doc("Digits", "12a"), "/Digits"},
      {"Ascii controls", DEC(Ascii), doc("Ascii", "<bel/>&#x7F;"), nullptr},
      {"Ascii non-ASCII", DEC(Ascii), doc("Ascii", "&#x80;"), "/Ascii"},
      {"Lower", DEC(Lower), doc("Lower", "a-z"), nullptr},
      {"Lower empty", DEC(Lower), doc("Lower", ""), nullptr},
      {"Lower capital", DEC(Lower), doc("Lower", "aB"), "/Lower"},
      {"Lower after z", DEC(Lower), doc("Lower", "{"), "/Lower"},
      {"Word 1 of 2 bytes", DEC(Word), doc("Word", "\xC3\xA9"), "/Word"},
      {"Word 2 of 4 bytes", DEC(Word), doc("Word", "\xC3\xA9\xC3\xBC"), nullptr},
      {"Word 3 of 9 bytes", DEC(Word), doc("Word", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"), nullptr},
      {"Word 4", DEC(Word), doc("Word", "abcd"), "/Word"},
      {"Accents", DEC(Accents), doc("Accents", "\xC3\xA9t\xC3\xBC"), nullptr},
      {"Accents other", DEC(Accents), doc("Accents", "\xC3\xA8"), "/Accents"},
      {"Accents capital", DEC(Accents), doc("Accents", "A"), "/Accents"},
      {"Tele 0", DEC(Tele), doc("Tele", ""), "/Tele"},
      {"Tele 2", DEC(Tele), doc("Tele", "\xC3\xA9\xF0\x9F\x98\x80"), nullptr},
      {"Tele 3", DEC(Tele), doc("Tele", "\xC3\xA9\xC3\xA9\xC3\xA9"), "/Tele"},
      {"Caps 0", DEC(Caps), doc("Caps", ""), "/Caps"},
      {"Caps 2", DEC(Caps), doc("Caps", "AZ"), nullptr},
      {"Caps 3", DEC(Caps), doc("Caps", "ABC"), "/Caps"},
      {"Caps lower", DEC(Caps), doc("Caps", "Ab"), "/Caps"},
      {"Univ 0", DEC(Univ), doc("Univ", ""), "/Univ"},
      {"Univ 2", DEC(Univ), doc("Univ", "a\xF0\x9F\x98\x80"), nullptr},
      {"Univ 3", DEC(Univ), doc("Univ", "abc"), "/Univ"},
      {"Bits 2", DEC(Bits), doc("Bits", "10"), "/Bits"},
      {"Bits 3", DEC(Bits), doc("Bits", "101"), nullptr},
      {"Bits 4", DEC(Bits), doc("Bits", "1010"), nullptr},
      {"Bits 5", DEC(Bits), doc("Bits", "10101"), "/Bits"},
      {"Octets 1", DEC(Octets), doc("Octets", "0A"), "/Octets"},
      {"Octets 2", DEC(Octets), doc("Octets", "0A0B"), nullptr},
      {"Octets 3", DEC(Octets), doc("Octets", "0A0B0C"), "/Octets"},
      {"Answer yes", DEC(Answer), doc("Answer", "yes"), nullptr},
      {"Answer no", DEC(Answer), doc("Answer", "no"), nullptr},
      {"Answer ye", DEC(Answer), doc("Answer", "ye"), "/Answer"},
      {"Answer yess", DEC(Answer), doc("Answer", "yess"), "/Answer"},
      {"Loose 3", DEC(Loose), doc("Loose", "abc"), nullptr},
      {"Loose alphabet", DEC(Loose), doc("Loose", "\xC3\xA9"), "/Loose"},
      {"Tiny 1", DEC(Tiny), doc("Tiny", "a"), nullptr},
      {"Tiny 2", DEC(Tiny), doc("Tiny", "ab"), "/Tiny"},
      {"Short 0", DEC(Short), doc("Short", ""), "/Short"},
      {"Short 3", DEC(Short), doc("Short", "abc"), nullptr},
      {"Short 4", DEC(Short), doc("Short", "abcd"), "/Short"},
      // Lists: the SIZE at the list's end, each item at its own.
      {"Ints 0", DEC(Ints), doc("Ints", ""), "/Ints"},
      {"Ints 1", DEC(Ints), doc("Ints", ok1), nullptr},
      {"Ints 3", DEC(Ints), doc("Ints", items("Small", {"1", "2", "3"})), nullptr},
      {"Ints 4", DEC(Ints), doc("Ints", items("Small", {"1", "2", "3", "4"})), "/Ints"},
      {"Ints item", DEC(Ints), doc("Ints", items("Small", {"1", "6"})), "/Ints/Small[2]"},
      {"Ints first item", DEC(Ints), doc("Ints", items("Small", {"-4"})), "/Ints/Small[1]"},
      {"Digits09 0", DEC(Digits09), doc("Digits09", ""), nullptr},
      {"Digits09 3", DEC(Digits09), doc("Digits09", items("INTEGER", {"1", "2", "3"})), "/Digits09"},
      {"Digits09 item", DEC(Digits09), doc("Digits09", items("INTEGER", {"1", "10"})), "/Digits09/INTEGER[2]"},
      {"Items first", DEC(Items), doc("Items", items("item", {"10"})), "/Items/item"},
      {"Items second", DEC(Items), doc("Items", items("item", {"9", "10"})), "/Items/item[2]"},
      {"Bag 0", DEC(Bag), doc("Bag", ""), "/Bag"},
      {"Bag 3", DEC(Bag), doc("Bag", items("Small", {"3", "2", "1"})), nullptr},
      {"Bag 4", DEC(Bag), doc("Bag", items("Small", {"1", "1", "1", "1"})), "/Bag"},
      {"Pair 1", DEC(Pair), doc("Pair", ok1), "/Pair"},
      {"Pair 2", DEC(Pair), doc("Pair", items("Small", {"1", "2"})), nullptr},
      {"Pair 3", DEC(Pair), doc("Pair", items("Small", {"1", "2", "3"})), "/Pair"},
      // Components: the use's own constraints on a referenced type too.
      {"Record", DEC(Record), record("n", "2", ok1, "AB", okNames), nullptr},
      {"Record name", DEC(Record), record("", "2", ok1, "", okNames), "/Record/name"},
      {"Record small 0", DEC(Record), record("n", "0", ok1, "", okNames), "/Record/small"},
      {"Record small 3", DEC(Record), record("n", "3", ok1, "", okNames), "/Record/small"},
      {"Record list", DEC(Record), record("n", "1", items("Small", {"1", "2", "3"}), "", okNames),
       "/Record/list"},
      {"Record list item", DEC(Record), record("n", "1", items("Small", {"1", "9"}), "", okNames),
       "/Record/list/Small[2]"},
      {"Record code", DEC(Record), record("n", "1", ok1, "A", okNames), "/Record/code"},
      {"Record names 0", DEC(Record), record("n", "1", ok1, "", ""), "/Record/names"},
      {"Record names 3", DEC(Record), record("n", "1", ok1, "", items("Name", {"a", "b", "c"})),
       "/Record/names"},
      {"Record names item", DEC(Record), record("n", "1", ok1, "", items("Name", {"a", "abcdefghi"})),
       "/Record/names/Name[2]"},
      {"Records", DEC(Records),
       doc("Records", record("n", "1", ok1, "", okNames) + record("long name", "1", ok1, "", okNames)),
       "/Records/Record[2]/name"},
  };
  // Rows run in table order and each one goes through all readers before the next, so a status or
  // path that depends on the reader shows up under that reader's name in the trace.
  for (const auto& row : rows) {
    for (const char* reader : kReaders) {
      SCOPED_TRACE(std::string(row.what) + " " + reader + ": " + row.doc);
      const int stat = row.dec(&c, reader, row.doc);
      // A null path marks a valid value. Such a row checks the returned status alone and skips the
      // error fields, because there is no error of its own to look at.
      if (row.path == nullptr) {
        EXPECT_EQ(0, stat);
        continue;
      }
      EXPECT_EQ(ERR_CONSTRAINT, stat);
      // The status must be both returned and recorded in the context, since a caller may look at
      // either one.
      EXPECT_EQ(ERR_CONSTRAINT, c.errorInfo.status);
      // The path is compared whole, from the document element down to the place of the error, so a
      // missing level or a wrong item position fails the row.
      EXPECT_STREQ(row.path, xerGetErrorPath(&c));
      int32_t line = 0, column = 0;
      // A result of 1 is expected here, with the position stored in the two variables. The
      // documents contain no line break, so the line is 1 for any of the readers; the column is
      // fetched but not pinned.
      EXPECT_EQ(1, xerGetErrorPosition(&c, &line, &column));
      EXPECT_EQ(1, line);
    }
  }
}

// A list's SIZE counts the items that went to the callback and were not
// kept.
TEST_F(Ctxt, DecodeCountsStreamedItems) {
  // Ints takes one to three items, so the two lengths are the last that passes and the first that
  // does not. All the items are valid by themselves, which leaves the count as the one thing that
  // can fail.
  for (const char* reader : kReaders) {
    for (int n : {3, 4}) {
      SCOPED_TRACE(std::string(reader) + " " + std::to_string(n));
      std::string d = "<Ints>";
      for (int i = 0; i < n; ++i) d += "<Small>1</Small>";
      d += "</Ints>";
      // The stream reads directly from the string's storage, so d must stay alive and unchanged
      // until fclose. The size leaves out the terminating null, which is no part of the document.
      FILE* f = fmemopen(&d[0], d.size(), "r");
      ASSERT_NE(nullptr, f);
      int seen = 0;
      // The lambda captures nothing, as it must to convert to a function pointer, and gets its
      // counter through the void pointer argument. The comma expression first raises the counter
      // and then yields 0 as the callback's result.
      const int stat = xerDecodeStreamItems_Ints(
          &c, reader, f, [](void* arg, const Small*) { return ++*static_cast<int*>(arg), 0; }, &seen);
      fclose(f);
      // Even with four items the callback sees all four, because the size is judged when the list
      // ends. Code that streams items has therefore already handled them when the decoder reports
      // that the list was too long.
      EXPECT_EQ(n, seen);
      EXPECT_EQ(n == 3 ? 0 : ERR_CONSTRAINT, stat);
      // The failure belongs to the list and not to its fourth item, so the path has no item
      // position.
      if (n == 4) {
        EXPECT_STREQ("/Ints", xerGetErrorPath(&c));
      }
    }
  }
}

// Encodes with enc into a growable buffer; the status, and the text
// written.
struct Encoded {
  int stat;
  // Holds whatever the buffer contained after the call, on failure too, so that tests can check
  // how much had been written before a value was refused.
  std::string text;
  // A copy of the context's path, taken because the context is freed before the result is
  // returned.
  std::string path;
};

// Unlike the decoding tests, each call gets a context of its own. The order matters: initialise,
// set the buffer and the rules, encode, then copy the text and the path, and free the context
// last, since the message and path are read through it.
Encoded encodeWith(const std::function<int(ASN1CTXT*)>& enc, bool canonical) {
  ASN1CTXT c{};
  EXPECT_EQ(0, rtInitContext(&c, nullptr));
  // A null buffer with size 0 asks for one that grows. The last argument chooses between
  // CANONICAL-XER (1) and BASIC-XER (0).
  EXPECT_EQ(0, xerSetEncBufPtr(&c, nullptr, 0, canonical ? 1 : 0));
  Encoded e;
  e.stat = enc(&c);
  // The length from the context is used rather than a terminating null. It is read whatever the
  // status was, because a refused value must leave an empty text or one without the bad part.
  e.text.assign(reinterpret_cast<const char*>(xerGetMsgPtr(&c)), static_cast<size_t>(xerGetMsgLen(&c)));
  e.path = xerGetErrorPath(&c);
  if (e.stat != 0) {
    EXPECT_EQ(e.stat, c.errorInfo.status);
    // At least two entries are expected in the error trace: one from the check that found the
    // error and one added by the generated encoder on its way out. A lower count would mean that
    // an encoder passed the status on without recording itself.
    EXPECT_GE(c.errorInfo.stkx, 2) << "recorded where found and by the generated encoder";
  }
  rtFreeContext(&c);
  return e;
}

// T is deduced from both arguments and the two must agree, which is why the rows write Small(-3)
// or Name("") instead of bare literals. The closure keeps its own copy of the value, but the copy
// is shallow: strings and arrays it points to must outlive the row.
template <class T>
std::function<int(ASN1CTXT*)> enc(int (*f)(ASN1CTXT*, const T*, const char*), T v) {
  // The null name makes the encoder use the type's own element name, and the expected paths start
  // with that name.
  return [f, v](ASN1CTXT* c) { return f(c, &v, nullptr); };
}

// Builds a view and not a copy, so the string must outlive the result; the test keeps its strings
// static for this. The const_cast is needed because the struct's pointer is not const, though the
// encoder receives the value as const.
Asn116BitCharString bmp(const std::u16string& s) {
  return {static_cast<uint32_t>(s.size()), const_cast<uint16_t*>(reinterpret_cast<const uint16_t*>(s.data()))};
}
// Each char32_t is a whole character, so U"a\U0001F600" counts 2 here, where UTF-16 would need
// three units. That is the count the size limit of Univ is tested with.
Asn132BitCharString univ(const std::u32string& s) {
  return {static_cast<uint32_t>(s.size()), const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(s.data()))};
}

// A value refused as a whole must leave no output at all. One refused further down, in a component
// or an item, may leave what came before it, so these rows name the text that must be missing. For
// Ints with items 1 and 6 the output may hold the first item but not "<Small>6".
TEST(ConstraintsEncode, RefusesValuesBeforeWritingThem) {
  static const std::u16string kAZ = u"AZ", kABC = u"ABC", kAb = u"Ab", kNone16 = u"";
  static const std::u32string kAE = U"a\U0001F600", kAbc32 = U"abc";
  // The leading bits of 0xA0 are 1010 0000. The Bits rows share this octet and differ just in the
  // count they claim: 2 is too short, 3 is valid and reads 101, 5 is too long.
  static unsigned char bits[] = {0xA0};
  static unsigned char octs[] = {0x0A, 0x0B, 0x0C};
  // All four are valid as Small, so lists made from this array can fail by their length alone.
  static Small ints[] = {1, 2, 3, 4};
  // The second item is one past the upper bound of Small. The lists made from it have a valid
  // length of 2, so the error has to come from the item.
  static Small badInts[] = {1, 6};
  // The second value, 10, is the one refused. The row "Items first" passes digits + 1 with a count
  // of 1, so that the bad value becomes the first and sole item.
  static int32_t digits[] = {1, 10};
  // The second name has nine characters, one too many. With a count of 2 the error is at
  // "/Record/names/Name[2]"; with a count of 3 it is at "/Record/names", which shows that the
  // length of the list is judged before its items.
  static Name names[] = {"a", "abcdefghi", "c"};
  const Ints ok1{1, ints};
  const Record_names okNames{1, names};
  // The leading {1} sets the presence bit of code. Without it "AB" would count as absent and the
  // row for a bad code could not fail.
  const Record rec{{1}, "n", 2, ok1, "AB", okNames};
  // Copies the valid record, breaks one thing in the copy and hands it to enc, which stores it by
  // value. The row for an absent code sets the too short "A" but clears the presence bit, so the
  // value must pass: an absent component is not checked.
  const auto withRec = [&](std::function<void(Record&)> change) {
    Record r = rec;
    change(r);
    return enc(xerEnc_Record, r);
  };
  // Static because Records holds a pointer to the array, and the closure made by enc copies that
  // pointer and not the records.
  static Record recs[2];
  recs[0] = rec;
  recs[1] = rec;
  // "long name" has nine characters with its space, one more than Name takes. Only the second
  // record is bad, so the first may be in the output already when the error is found.
  recs[1].name = "long name";
  const struct {
    const char* what;
    // A std::function is needed here, where the decoding table gets by with a function pointer,
    // because the closure carries the value to encode.
    std::function<int(ASN1CTXT*)> enc;
    const char* path;    // null: the value is valid
    const char* absent;  // what the output must not hold (null: nothing at all)
  } rows[] = {
      {"Small low", enc(xerEnc_Small, Small(-3)), nullptr, nullptr},
      {"Small below", enc(xerEnc_Small, Small(-4)), "/Small", nullptr},
      {"Small high", enc(xerEnc_Small, Small(5)), nullptr, nullptr},
      {"Small above", enc(xerEnc_Small, Small(6)), "/Small", nullptr},
      {"Holes 6", enc(xerEnc_Holes, Holes(6)), "/Holes", nullptr},
      {"Holes 7", enc(xerEnc_Holes, Holes(7)), nullptr, nullptr},
      {"Holes 8", enc(xerEnc_Holes, Holes(8)), "/Holes", nullptr},
      {"Cut 4", enc(xerEnc_Cut, Cut(4)), nullptr, nullptr},
      {"Cut 5", enc(xerEnc_Cut, Cut(5)), "/Cut", nullptr},
      {"Cut 15", enc(xerEnc_Cut, Cut(15)), "/Cut", nullptr},
      {"Cut 16", enc(xerEnc_Cut, Cut(16)), nullptr, nullptr},
      {"Both 49", enc(xerEnc_Both, Both(49)), "/Both", nullptr},
      {"Both 100", enc(xerEnc_Both, Both(100)), nullptr, nullptr},
      {"Narrowed -1", enc(xerEnc_Narrowed, Narrowed(-1)), "/Narrowed", nullptr},
      {"Wide -2", enc(xerEnc_Wide, Wide(-2)), "/Wide", nullptr},
      {"Wide max", enc(xerEnc_Wide, Wide(4294967295)), nullptr, nullptr},
      {"Wide above", enc(xerEnc_Wide, Wide(4294967296)), "/Wide", nullptr},
      {"Unsigned 9", enc(xerEnc_Unsigned, Unsigned(9)), "/Unsigned", nullptr},
      {"Unsigned 10", enc(xerEnc_Unsigned, Unsigned(10)), nullptr, nullptr},
      {"Huge above", enc(xerEnc_Huge, Huge("18446744073709551617")), "/Huge", nullptr},
      {"Huge high", enc(xerEnc_Huge, Huge("18446744073709551616")), nullptr, nullptr},
      {"Huge low", enc(xerEnc_Huge, Huge("-18446744073709551616")), nullptr, nullptr},
      {"Huge below", enc(xerEnc_Huge, Huge("-18446744073709551617")), "/Huge", nullptr},
      {"Huge hex above", enc(xerEnc_Huge, Huge("0x10000000000000001")), "/Huge", nullptr},
      {"Huge hex high", enc(xerEnc_Huge, Huge("0x10000000000000000")), nullptr, nullptr},
      {"Floor -1", enc(xerEnc_Floor, Floor("-1")), "/Floor", nullptr},
      {"Floor -0", enc(xerEnc_Floor, Floor("-0")), nullptr, nullptr},
      {"Open 11", enc(xerEnc_Open, Open("11")), nullptr, nullptr},
      {"OpenToo 6", enc(xerEnc_OpenToo, OpenToo(6)), "/OpenToo", nullptr},
      {"Named 3", enc(xerEnc_Named, Named("3")), nullptr, nullptr},
      {"Name empty", enc(xerEnc_Name, Name("")), "/Name", nullptr},
      {"Name 8", enc(xerEnc_Name, Name("abcdefgh")), nullptr, nullptr},
      {"Name 9", enc(xerEnc_Name, Name("abcdefghi")), "/Name", nullptr},
      {"Name newline", enc(xerEnc_Name, Name("a\n")), "/Name", nullptr},
      {"Name DEL", enc(xerEnc_Name, Name("a\x7F")), "/Name", nullptr},
      {"Code @", enc(xerEnc_Code, Code("A@")), "/Code", nullptr},
      {"Code 3", enc(xerEnc_Code, Code("ABC")), "/Code", nullptr},
      {"Digits letter", enc(xerEnc_Digits, Digits("12a")), "/Digits", nullptr},
      {"Digits 4", enc(xerEnc_Digits, Digits("12 4")), nullptr, nullptr},
      {"Ascii control", enc(xerEnc_Ascii, Ascii("\x01\x7F")), nullptr, nullptr},
      {"Ascii non-ASCII", enc(xerEnc_Ascii, Ascii("\xC2\x80")), "/Ascii", nullptr},
      {"Lower capital", enc(xerEnc_Lower, Lower("aB")), "/Lower", nullptr},
      {"Word 1", enc(xerEnc_Word, Word("\xC3\xA9")), "/Word", nullptr},
      {"Word 3", enc(xerEnc_Word, Word("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E")), nullptr, nullptr},
      {"Word 4", enc(xerEnc_Word, Word("abcd")), "/Word", nullptr},
      {"Accents other", enc(xerEnc_Accents, Accents("\xC3\xA8")), "/Accents", nullptr},
      {"Accents", enc(xerEnc_Accents, Accents("\xC3\xBC")), nullptr, nullptr},
      {"Tele 2", enc(xerEnc_Tele, Tele("\xC3\xA9\xC3\xA9")), nullptr, nullptr},
      {"Tele 3", enc(xerEnc_Tele, Tele("\xC3\xA9\xC3\xA9\xC3\xA9")), "/Tele", nullptr},
      {"Caps 0", enc(xerEnc_Caps, bmp(kNone16)), "/Caps", nullptr},
      {"Caps 2", enc(xerEnc_Caps, bmp(kAZ)), nullptr, nullptr},
      {"Caps 3", enc(xerEnc_Caps, bmp(kABC)), "/Caps", nullptr},
      {"Caps lower", enc(xerEnc_Caps, bmp(kAb)), "/Caps", nullptr},
      {"Univ 2", enc(xerEnc_Univ, univ(kAE)), nullptr, nullptr},
      {"Univ 3", enc(xerEnc_Univ, univ(kAbc32)), "/Univ", nullptr},
      {"Bits 2", enc(xerEnc_Bits, Bits{2, bits}), "/Bits", nullptr},
      {"Bits 3", enc(xerEnc_Bits, Bits{3, bits}), nullptr, nullptr},
      {"Bits 5", enc(xerEnc_Bits, Bits{5, bits}), "/Bits", nullptr},
      {"Octets 1", enc(xerEnc_Octets, Octets{1, octs}), "/Octets", nullptr},
      {"Octets 2", enc(xerEnc_Octets, Octets{2, octs}), nullptr, nullptr},
      {"Octets 3", enc(xerEnc_Octets, Octets{3, octs}), "/Octets", nullptr},
      {"Answer no", enc(xerEnc_Answer, Answer("no")), nullptr, nullptr},
      {"Answer yess", enc(xerEnc_Answer, Answer("yess")), "/Answer", nullptr},
      {"Loose 3", enc(xerEnc_Loose, Loose("abc")), nullptr, nullptr},
      {"Tiny 2", enc(xerEnc_Tiny, Tiny("ab")), "/Tiny", nullptr},
      {"Short 4", enc(xerEnc_Short, Short("abcd")), "/Short", nullptr},
      {"Ints 0", enc(xerEnc_Ints, Ints{0, ints}), "/Ints", nullptr},
      {"Ints 3", enc(xerEnc_Ints, Ints{3, ints}), nullptr, nullptr},
      {"Ints 4", enc(xerEnc_Ints, Ints{4, ints}), "/Ints", nullptr},
      {"Ints item", enc(xerEnc_Ints, Ints{2, badInts}), "/Ints/Small[2]", "<Small>6"},
      {"Digits09 item", enc(xerEnc_Digits09, Digits09{2, digits}), "/Digits09/INTEGER[2]", "10"},
      {"Items first", enc(xerEnc_Items, Items{1, digits + 1}), "/Items/item", "<item>"},
      {"Items second", enc(xerEnc_Items, Items{2, digits}), "/Items/item[2]", "10"},
      {"Bag 4", enc(xerEnc_Bag, Bag{4, ints}), "/Bag", nullptr},
      {"Bag item", enc(xerEnc_Bag, Bag{2, badInts}), "/Bag/Small[2]", "<Small>6"},
      {"Pair 1", enc(xerEnc_Pair, Pair{1, ints}), "/Pair", nullptr},
      {"Pair 2", enc(xerEnc_Pair, Pair{2, ints}), nullptr, nullptr},
      {"Record", enc(xerEnc_Record, rec), nullptr, nullptr},
      {"Record name", withRec([](Record& r) { r.name = ""; }), "/Record/name", "<name>"},
      {"Record small", withRec([](Record& r) { r.small = 3; }), "/Record/small", "<small>"},
      {"Record list", withRec([](Record& r) { r.list = Ints{3, ints}; }), "/Record/list", "<list>"},
      {"Record list item", withRec([](Record& r) { r.list = Ints{2, badInts}; }), "/Record/list/Small[2]",
       "<Small>6"},
      {"Record code", withRec([](Record& r) { r.code = "A"; }), "/Record/code", "<code>"},
      {"Record code absent", withRec([](Record& r) { r.code = "A", r.m.codePresent = 0; }), nullptr, nullptr},
      {"Record names", withRec([](Record& r) { r.names = Record_names{3, names}; }), "/Record/names",
       "<names>"},
      {"Record names item", withRec([](Record& r) { r.names = Record_names{2, names}; }),
       "/Record/names/Name[2]", "abcdefghi"},
      {"Records", enc(xerEnc_Records, Records{2, recs}), "/Records/Record[2]/name", "long name"},
  };
  for (const auto& row : rows) {
    // Both rule sets are tried, since the checks must come before the writing in either of them.
    for (bool canonical : {false, true}) {
      SCOPED_TRACE(std::string(row.what) + (canonical ? " canonical" : " basic"));
      const Encoded e = encodeWith(row.enc, canonical);
      if (row.path == nullptr) {
        EXPECT_EQ(0, e.stat);
        // Guards against an encoder that reports success without writing anything.
        EXPECT_NE("", e.text);
        continue;
      }
      EXPECT_EQ(ERR_CONSTRAINT, e.stat);
      EXPECT_EQ(row.path, e.path);
      // A null here asks for an entirely empty output, not merely for one without the bad value:
      // the check has to come before the start tag of the document element.
      if (row.absent == nullptr) {
        EXPECT_EQ("", e.text);
      } else {
        EXPECT_EQ(std::string::npos, e.text.find(row.absent)) << e.text;
      }
    }
  }
}

// What a valid value's encoder writes, the decoder takes back.
TEST_F(Ctxt, ValidValuesRoundTrip) {
  // The values sit on the limits: -3 and 5 are the bounds of Small, and the two names have the
  // greatest and the smallest length allowed. A check that is off by one on either the encoding or
  // the decoding side breaks the trip.
  static Small ints[] = {-3, 5};
  static Name names[] = {"abcdefgh", "a"};
  const Record rec{{1}, "n~", 1, Ints{2, ints}, "'?", Record_names{2, names}};
  const Encoded e = encodeWith(enc(xerEnc_Record, rec), false);
  ASSERT_EQ(0, e.stat);
  for (const char* reader : kReaders) {
    SCOPED_TRACE(reader);
    Record back{};
    ASSERT_EQ(0, xerDecodeWith_Record(&c, reader, reinterpret_cast<const unsigned char*>(e.text.data()),
                                      e.text.size(), &back));
    // Comparing the values catches a decoder that accepts the document but loses or changes a
    // component, which the status would not show.
    EXPECT_TRUE(xerEqual_Record(&rec, &back));
  }
}

}  // namespace
