// The code xerrt-gen writes for Constructs.asn1: values of every type
// round-trip through both readers in BASIC-XER and CANONICAL-XER, the
// CANONICAL bytes follow the rules of constructed types, the decoders take
// every form a document may have and refuse bad documents with the status
// and element of the failure, and the value helpers compare and print.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ConstructsDec.hpp"
#include "Constructs_BaseDec.hpp"
#include "Constructs_CrossDec.hpp"
#include "gen/genTestUtil.hpp"

namespace {

using namespace gentest;

// The functions of one type assignment. A tag type per assignment, since
// an alias (Alias ::= Tree) shares its C type with the type it names.
#define XER_CODEC(T)                                                                     \
  struct T {                                                                             \
    using C = ::T;                                                                       \
    using Handler = ::T##SAXHandler;                                                     \
    static int enc(ASN1CTXT* c, const C* v, const char* name) { return xerEnc_##T(c, v, name); } \
    static int equal(const C* a, const C* b) { return xerEqual_##T(a, b); }              \
    static int print(FILE* f, const C* v) { return xerPrint_##T(f, v); }                 \
  };
namespace k {
// The tags live in a namespace of their own so that they can bear the names of the C types, which
// the macro reaches as ::T. The templates below take a tag such as k::Tree and find the value
// type, the handler and the functions through it. A further type needs one line here.
XER_CODEC(Version)
XER_CODEC(Colour)
XER_CODEC(Base_Record)
XER_CODEC(Mixed_Set)
XER_CODEC(Flag_List)
XER_CODEC(Colours)
XER_CODEC(Named_Bools)
XER_CODEC(Ints)
XER_CODEC(Inner)
XER_CODEC(Outer)
XER_CODEC(Choices)
XER_CODEC(Keywords)
XER_CODEC(Defaults)
XER_CODEC(Strings)
XER_CODEC(Tagged)
XER_CODEC(Extended)
XER_CODEC(Tree)
XER_CODEC(Expr)
XER_CODEC(Copied)
XER_CODEC(Copied_Too)
XER_CODEC(Payload)
XER_CODEC(Numbers)
XER_CODEC(FILE_)
XER_CODEC(Tree_children)
XER_CODEC(Empty_Seq)
XER_CODEC(Wrapped)
XER_CODEC(Alias)
XER_CODEC(Cross)
}  // namespace k
#undef XER_CODEC

// Storage for the strings and arrays a test value points into.
class Store {
 public:
  // The pointer returned stays valid as more strings are added, because a deque does not move its
  // elements when it grows at the end. In a vector, short strings would move along with their
  // characters and leave earlier pointers dangling.
  const char* str(std::string s) {
    mStrings.push_back(std::move(s));
    return mStrings.back().c_str();
  }
  // Every array sits in a vector of its own on the heap, so its address does not change when
  // mArrays grows. An empty list gives a null pointer, the form in which the tests pair a count of
  // 0 with no data. The pointers are good as long as the store lives.
  template <class T>
  T* array(std::vector<T> items) {
    auto p = std::make_shared<std::vector<T>>(std::move(items));
    mArrays.push_back(p);
    return p->empty() ? nullptr : p->data();
  }
  // Gives a lasting address to a single value, as the recursive members need. The copy is shallow:
  // whatever the item points to must itself be in the store or be a literal.
  template <class T>
  T* one(const T& item) {
    return array(std::vector<T>{item});
  }

 private:
  std::deque<std::string> mStrings;
  // The shared pointers to void hold vectors of any item type and still destroy each with its
  // right type, because the deleter was fixed when the pointer was made.
  std::vector<std::shared_ptr<void>> mArrays;
};

// Takes the item type from the list's own elem pointer, so that a helper needs no second template
// argument: dereferencing elem gives a reference, which is then stripped.
template <class L>
using ItemOf = std::remove_reference_t<decltype(*std::declval<L&>().elem)>;

// The type of items is not deduced but follows from the list. That is what lets callers write a
// bare braced list, as in setList(v, st, {1, 0}), and have its values converted to the item type
// of v.
template <class L>
void setList(L& list, Store& st, std::vector<ItemOf<L>> items) {
  // The count is taken before the vector is moved into the store; after the move it could no
  // longer be read from items. The helpers for octets, bits and characters keep the same order.
  list.n = static_cast<uint32_t>(items.size());
  list.elem = st.array(std::move(items));
}

// An empty vector gives a count of 0 and a null data pointer, which the tests use as an OCTET
// STRING that is present but empty.
ASN1DynOctStr octets(Store& st, std::vector<unsigned char> b) {
  ASN1DynOctStr o{};
  o.octetCount = static_cast<uint32_t>(b.size());
  o.data = st.array(std::move(b));
  return o;
}

// A bit string from its binary digits; the unused bits of the last octet
// are set, which no encoder or comparison may look at.
ASN1DynBitStr bits(Store& st, const std::string& digits) {
  // Digits fill octets from the highest bit down. For "011" one octet is made, 0x60; the fill
  // below then adds 0x1F, and the result is 0x7F with a count of 3. Code that looks at the five
  // spare bits gets ones where zeros might be expected.
  std::vector<unsigned char> b((digits.size() + 7) / 8, 0);
  for (size_t i = 0; i < digits.size(); ++i)
    if (digits[i] == '1') b[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
  // A count that is a multiple of eight has no spare bits. The test also covers the empty string,
  // for which the vector is empty and back() must not be called.
  if (digits.size() % 8 != 0) b.back() |= static_cast<unsigned char>(0xFF >> (digits.size() % 8));
  ASN1DynBitStr r{};
  r.bitCount = static_cast<uint32_t>(digits.size());
  r.data = st.array(std::move(b));
  return r;
}

// The arcs are held inside the struct itself, so the result can be copied freely and needs no
// store.
ASN1OBJID oid(std::vector<uint32_t> arcs) {
  ASN1OBJID o{};
  o.arcCount = static_cast<uint32_t>(arcs.size());
  for (size_t i = 0; i < arcs.size(); ++i) o.arcs[i] = arcs[i];
  return o;
}

// The content is copied to the store and its length kept in the count. Empty content becomes a
// null pointer with a count of 0, the form the tests use for an open type without content.
ASN1TOpenType open(Store& st, const std::string& xml) {
  ASN1TOpenType o{};
  o.octetCount = static_cast<uint32_t>(xml.size());
  o.data = reinterpret_cast<const unsigned char*>(xml.empty() ? nullptr : st.str(xml));
  return o;
}

// Takes one array entry per character, so the count is the number of characters. Values above
// 0xFFFF do not fit here; univ takes those.
Asn116BitCharString bmp(Store& st, std::vector<uint16_t> chars) {
  Asn116BitCharString s{};
  s.charCount = static_cast<uint32_t>(chars.size());
  s.data = st.array(std::move(chars));
  return s;
}

Asn132BitCharString univ(Store& st, std::vector<uint32_t> chars) {
  Asn132BitCharString s{};
  s.charCount = static_cast<uint32_t>(chars.size());
  s.data = st.array(std::move(chars));
  return s;
}

// Overwrites the stack below the caller's frame, where the handlers ran, so
// that a value left pointing into a frame that has returned shows wrong
// contents rather than the old ones.
__attribute__((noinline)) void scribbleStack() {
  // The array is volatile so that the compiler cannot drop writes that nobody reads, and the
  // function is kept out of line so that its frame really lies where the finished calls had
  // theirs. 32768 bytes are overwritten, which sets how deep a stale frame can be and still be
  // noticed.
  volatile unsigned char pad[32768];
  for (size_t i = 0; i < sizeof pad; ++i) pad[i] = 0xA5;
}

// Decodes doc through each reader, from memory and one byte a read, and
// hands each value to check while its memory lives.
template <class K, class F>
void decodeEach(const std::string& doc, F check) {
  for (Rd rd : kEveryRd) {
    for (bool oneByte : {false, true}) {
      SCOPED_TRACE(std::string(rdName(rd)) + (oneByte ? ", one byte a read" : ", memory"));
      // The buffer is declared before the value and outlives the check, since the decoded strings
      // and arrays belong to its context. A check must not keep pointers from got, as they end
      // with this pass of the loop.
      auto buf = source(doc, oneByte);
      typename K::C got{};
      std::string element;
      const int status = decode<K>(*buf, rd, &got, &element);
      // A fatal failure leaves this function but not the test, so after the first failed decode
      // the remaining readers are skipped and the caller carries on.
      ASSERT_EQ(0, status) << doc << "\nelement: " << element;
      // Comes between the decode and the check on purpose: the handlers have returned by now, so
      // anything in got that still points to their frames is spoiled before it is looked at.
      scribbleStack();
      check(got);
    }
  }
}

// Compares by value through xerEqual_, which treats an absent DEFAULT and its default value as
// equal. Tests that must see the presence bits or the filled-in values use decodeEach with checks
// of their own.
template <class K>
void decodesTo(const std::string& doc, const typename K::C& want) {
  decodeEach<K>(doc, [&](const typename K::C& got) {
    EXPECT_TRUE(K::equal(&want, &got)) << doc << "\nwant:\n" << dump<K>(want) << "got:\n" << dump<K>(got);
  });
}

// Encodes v in both rule sets; each document decodes to v (or, in
// CANONICAL, to wantCanonical when the rules change the value: SET OF
// sorted, trailing zero bits of a named-bit string dropped) and the value
// decoded is written again as the same bytes.
template <class K>
void roundTrip(const typename K::C& v, const typename K::C* wantCanonical = nullptr) {
  for (bool canon : {false, true}) {
    SCOPED_TRACE(canon ? "canonical" : "basic");
    // The expected value differs from v only for CANONICAL and only when the caller says so. BASIC
    // has to give back exactly what went in, such as a SET OF in its given order.
    const typename K::C& want = canon && wantCanonical != nullptr ? *wantCanonical : v;
    std::string doc;
    ASSERT_EQ(0, encode<K>(v, canon, doc)) << dump<K>(v);
    // Printing is tried on every value that takes this trip; the marker text is looked for because
    // dump returns a string and not a status.
    EXPECT_EQ(std::string::npos, dump<K>(v).find("(print failed)"));
    decodeEach<K>(doc, [&](const typename K::C& got) {
      EXPECT_TRUE(K::equal(&want, &got)) << doc << "\nwant:\n" << dump<K>(want) << "got:\n" << dump<K>(got);
      std::string again;
      // Writing the decoded value again sees what the comparison cannot. A DEFAULT that lost its
      // presence bit would still compare equal, but in BASIC its element would be missing from the
      // second document.
      EXPECT_EQ(0, encode<K>(got, canon, again));
      EXPECT_EQ(doc, again);
    });
  }
}

// Values of the types, built in the store.
// Colour is extensible: a value and the element of an unknown identifier.
Colour colour(Colour_Value v) {
  // Clearing the struct leaves the member for an unknown identifier empty, so the value alone
  // decides what is written.
  Colour c{};
  c.value = v;
  return c;
}

// The CHOICE builders first clear the struct and then set the selector t and the matching union
// member together. A selector without its member, or the other way round, would give a value that
// the functions under test read wrongly.
Inner innerNum(int32_t n) {
  Inner v{};
  v.t = Inner_num;
  v.u.num = n;
  return v;
}

// The pointer is stored and the text is not copied, so s must outlive the value. The callers pass
// literals.
Inner innerText(const char* s) {
  Inner v{};
  v.t = Inner_text;
  v.u.text = s;
  return v;
}

// This alternative is a NULL and has no content, so the selector is all there is to set.
Inner innerNothing() {
  Inner v{};
  v.t = Inner_nothing;
  return v;
}

Outer outerInner(const Inner& in) {
  Outer v{};
  v.t = Outer_inner;
  v.u.inner = in;
  return v;
}

// Two selectors are needed here: one in Outer that chooses deep, and one inside it that chooses a.
// The document shows both as <deep><a>, and the encoder refuses the value if the inner one is left
// at 0.
Outer outerDeepA(bool a) {
  Outer v{};
  v.t = Outer_deep_2;
  v.u.deep.t = Outer_deep_a;
  v.u.deep.u.a = a ? 1 : 0;
  return v;
}

Outer outerDeepB(const ASN1DynOctStr& b) {
  Outer v{};
  v.t = Outer_deep_2;
  v.u.deep.t = Outer_deep_b;
  v.u.deep.u.b = b;
  return v;
}

Outer outerLater(const char* s) {
  Outer v{};
  v.t = Outer_later;
  v.u.later = s;
  return v;
}

// m_ gets its value even when withM is false and the presence bit is clear. The tests for an
// absent m thereby also show that encoders and comparison go by the bit and do not look at the
// member.
Keywords keywords(Store& st, bool withM) {
  Keywords v{};
  v.int_ = 9;
  v.struct_ = 1;
  v.for_each = octets(st, {0x0A, 0x00, 0xFF});
  v.m.m_Present = withM ? 1 : 0;
  v.m_ = 1;
  return v;
}

// Every DEFAULT component present, with values other than the defaults.
Defaults defaultsOther(Store& st) {
  // Each component differs from the value that defaultsEqual gives it, apart from the NULL, which
  // has no value to differ in. The equality test relies on this: it moves these members one at a
  // time into a value made of defaults.
  Defaults v{};
  v.m.d_intPresent = 1;
  v.d_int = "-7";
  v.m.d_namedPresent = 1;
  v.d_named = Version_v3;
  v.m.d_boolPresent = 1;
  v.d_bool = 0;
  v.m.d_nullPresent = 1;
  v.m.d_enumPresent = 1;
  v.d_enum = colour(Colour_blue);
  v.m.d_realPresent = 1;
  v.d_real = -0.25;
  v.m.d_bitsPresent = 1;
  // The last digit is a one, so dropping trailing zeros in CANONICAL does not change this value
  // and the round trip needs no second expected value.
  v.d_bits = bits(st, "011");
  v.m.d_bstrPresent = 1;
  v.d_bstr = bits(st, "1");
  v.m.d_octetsPresent = 1;
  // Present but empty, which is not the same as absent: the decoder must not put the default
  // octets in its place. The empty character string and the empty list of integers below test the
  // same.
  v.d_octets = octets(st, {});
  v.m.d_oidPresent = 1;
  v.d_oid = oid({2, 999, 1});
  v.m.d_reloPresent = 1;
  v.d_relo = oid({0});
  v.m.d_utf8Present = 1;
  v.d_utf8 = "\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD";
  v.m.d_listPresent = 1;
  // The items are decimal text because their range has no limit; the last has 33 digits and fits
  // no built-in integer.
  setList(v.d_list, st, {"1", "-2", "123456789012345678901234567890123"});
  v.m.d_bigPresent = 1;
  v.d_big = "-123456789012345678901234567891";
  v.m.d_timePresent = 1;
  v.d_time = "19991231235959.5Z";
  v.m.d_choicePresent = 1;
  v.d_choice = innerNothing();
  v.m.d_bmpPresent = 1;
  v.d_bmp = bmp(st, {});
  v.m.d_intsPresent = 1;
  setList(v.d_ints, st, {});
  v.m.d_seqPresent = 1;
  // kind stays absent in this inner value, so CANONICAL writes the default of kind itself,
  // <plain/>, and not the fancy-kind that belongs to the default of the whole d_seq.
  v.d_seq.id = 2;
  v.d_seq.extra = 0;
  v.m.d_refPresent = 1;
  v.d_ref = 100;
  return v;
}

// Every DEFAULT component present with its default value.
Defaults defaultsEqual(Store& st) {
  // Serves as the yardstick for the DEFAULT rules: its CANONICAL document must equal that of an
  // empty Defaults, and xerEqual_ must call the two equal. In BASIC the presence bits make them
  // differ.
  Defaults v{};
  v.m.d_intPresent = 1;
  v.d_int = "42";
  v.m.d_namedPresent = 1;
  v.d_named = Version_v2;
  v.m.d_boolPresent = 1;
  v.d_bool = 1;
  v.m.d_nullPresent = 1;
  v.m.d_enumPresent = 1;
  v.d_enum = colour(Colour_green);
  v.m.d_realPresent = 1;
  v.d_real = 2.5;
  v.m.d_bitsPresent = 1;
  v.d_bits = bits(st, "101");
  v.m.d_bstrPresent = 1;
  v.d_bstr = bits(st, "1010");
  v.m.d_octetsPresent = 1;
  v.d_octets = octets(st, {0x0A, 0xFF});
  v.m.d_oidPresent = 1;
  v.d_oid = oid({1, 3, 6, 99, 5});
  v.m.d_reloPresent = 1;
  v.d_relo = oid({3, 4});
  v.m.d_utf8Present = 1;
  // The literal is split in two because a hexadecimal escape takes all the hexadecimal digits that
  // follow it. Without the break the "fa" of "faut" would be read as part of the escape.
  v.d_utf8 = "d\xC3\xA9" "faut";
  // Setting the bit is enough here: the default of this component is the empty list, which the
  // cleared struct already holds.
  v.m.d_listPresent = 1;
  v.m.d_bigPresent = 1;
  v.d_big = "123456789012345678901234567890";
  v.m.d_timePresent = 1;
  v.d_time = "20240229123456Z";
  v.m.d_choicePresent = 1;
  v.d_choice = innerNum(5);
  v.m.d_bmpPresent = 1;
  v.d_bmp = bmp(st, {'b', 0xE9});
  v.m.d_intsPresent = 1;
  setList(v.d_ints, st, {1, 2});
  v.m.d_seqPresent = 1;
  v.d_seq.id = 1;
  // The inner component needs its own presence bit, since the default of d_seq names a kind other
  // than the one an absent kind would stand for.
  v.d_seq.m.kindPresent = 1;
  v.d_seq.kind = Copied_kind_fancy_kind;
  v.d_seq.extra = 1;
  v.m.d_refPresent = 1;
  v.d_ref = 8;
  return v;
}

Strings stringsAll(Store& st) {
  Strings v{};
  // Combines characters of two and four bytes in UTF-8 with the ampersand, angle brackets and
  // quotation marks, so the text must be both encoded and escaped correctly to survive.
  v.utf8 = "caf\xC3\xA9 \xF0\x9F\x98\x80 & <x> \"'";
  v.m.numericPresent = 1;
  v.numeric = "0123 456";
  v.m.printablePresent = 1;
  v.printable = "Ab 'z' (1)+,-./:=?";
  v.m.ia5Present = 1;
  v.ia5 = "a\tb\nc ~";
  v.m.visiblePresent = 1;
  v.visible = "x~y";
  v.m.teletexPresent = 1;
  v.teletex = "t\xC3\xA9l\xC3\xA9";
  v.m.t61Present = 1;
  v.t61 = "sixty-one";
  v.m.videotexPresent = 1;
  v.videotex = "v";
  v.m.graphicPresent = 1;
  v.graphic = "g";
  v.m.generalPresent = 1;
  v.general = "\xC3\xBC";
  v.m.bmpPresent = 1;
  // One 16-bit entry per character, from ASCII up to 0xFFFD. Their UTF-8 forms take one, two and
  // three bytes, so the count of characters and the count of bytes differ.
  v.bmp = bmp(st, {'a', 0xE9, 0x4E2D, 0xFFFD});
  v.m.universalPresent = 1;
  // The last two characters lie above 0xFFFF and so could not stand in the BMP string above;
  // 0x10FFFF is the highest code point there is.
  v.universal = univ(st, {'u', 0x1F600, 0x10FFFF});
  v.m.descrPresent = 1;
  v.descr = "descriptor";
  v.m.utcPresent = 1;
  v.utc = "991231235959Z";
  v.m.genPresent = 1;
  v.gen = "20240229123456.5Z";
  return v;
}

// The nested form selects two levels down and ends at c, an alternative without content, so there
// is no further member to set. The other form selects n directly and gives it a value.
Mixed_Set mixedSet(bool nested) {
  Mixed_Set v{};
  if (nested) {
    v.pick.t = Mixed_Set_pick_inner_2;
    v.pick.u.inner.t = Mixed_Set_pick_inner_c;
  } else {
    v.pick.t = Mixed_Set_pick_n;
    v.pick.u.n = 5;
  }
  v.num = 9;
  v.app = "app";
  v.name = "n\xC3\xA4me";
  v.ver = Version_v2;
  v.flag = 1;
  return v;
}

// The optional members are filled in either way and just their bits depend on the argument. With
// the bits clear the contents must have no effect on the document or on a comparison.
Tagged tagged(Store& st, bool optionals) {
  Tagged v{};
  v.c = 7;
  v.a = 1;
  v.b = innerNum(3);
  v.m.uPresent = optionals ? 1 : 0;
  v.u = octets(st, {0x0A});
  v.m.pPresent = optionals ? 1 : 0;
  v.p = 1.5;
  return v;
}

// Clearing the struct leaves an empty list of children and no parent. The list is still a
// mandatory component, so even a leaf is written with an empty children element.
Tree leaf(const char* label) {
  Tree t{};
  t.label = label;
  return t;
}

Expr exprValue(int32_t n) {
  Expr e{};
  e.t = Expr_value;
  e.u.value = n;
  return e;
}

// The inner value is copied to the store, so a call such as e = exprNot(st, e) is sound: the old e
// is kept under the new one before the variable is overwritten.
Expr exprNot(Store& st, const Expr& inner) {
  Expr e{};
  e.t = Expr_not;
  e.u.not_ = st.one(inner);
  return e;
}

Expr exprAnd(Store& st, std::vector<Expr> items) {
  Expr e{};
  e.t = Expr_and_2;
  setList(e.u.and_, st, std::move(items));
  return e;
}

// big has 40 digits and is held as text, beyond any of the fixed widths beside it. The infinite
// real has no digits at all and is written as the element <MINUS-INFINITY/>.
Numbers numbersMin() {
  Numbers v{};
  v.i32 = std::numeric_limits<int32_t>::min();
  v.i64 = std::numeric_limits<int64_t>::min();
  v.u64 = 0;
  v.big = "-1234567890123456789012345678901234567890";
  v.open = "0";
  v.ext = "-5";
  v.real = -std::numeric_limits<double>::infinity();
  return v;
}

Numbers numbersMax() {
  Numbers v{};
  v.i32 = std::numeric_limits<int32_t>::max();
  v.i64 = std::numeric_limits<int64_t>::max();
  v.u64 = std::numeric_limits<uint64_t>::max();
  // This is one more than the value of u64 above it, the first number that no longer fits 64 bits,
  // so it shows that big is really handled as text.
  v.big = "18446744073709551616";
  v.open = "340282366920938463463374607431768211456";
  v.ext = "128";
  v.real = std::numeric_limits<double>::max();
  return v;
}

// Values of every type: every CHOICE alternative, OPTIONAL present and
// absent, DEFAULT present and absent, equal and not equal to the default,
// recursion a few levels deep, empty and full lists, the widest integers,
// text beyond ASCII, bit strings with unused bits, open types.
TEST(Constructs, RoundTrips) {
  const struct {
    const char* name;
    // The store is handed in by the loop below and not made in the lambda, so all that a case
    // builds lives until its round trips are done.
    std::function<void(Store&)> run;
  } cases[] = {
      {"Version", [](Store&) { roundTrip<k::Version>(Version_v3); }},
      {"Colour", [](Store&) {
         for (Colour_Value c : {Colour_red, Colour_green, Colour_blue}) roundTrip<k::Colour>(colour(c));
       }},
      {"Base-Record, kind absent",
       [](Store&) {
         Base_Record v{};
         v.id = 4294967295u;
         roundTrip<k::Base_Record>(v);
       }},
      {"Base-Record, every component",
       [](Store&) {
         Base_Record v{};
         v.id = 0;
         v.m.kindPresent = 1;
         v.kind = Base_Record_kind_fancy_kind;
         v.m.notePresent = 1;
         v.note = "\xC3\xB1";
         roundTrip<k::Base_Record>(v);
       }},
      {"Mixed-Set, each alternative of its untagged CHOICE",
       [](Store&) {
         roundTrip<k::Mixed_Set>(mixedSet(false));
         // The helper starts at alternative c; the next two lines turn it to b with the value
         // false, so that this case covers a nested alternative with content.
         Mixed_Set v = mixedSet(true);
         v.pick.u.inner.t = Mixed_Set_pick_inner_b;
         v.pick.u.inner.u.b = 0;
         roundTrip<k::Mixed_Set>(v);
       }},
      {"Flag-List empty", [](Store&) { roundTrip<k::Flag_List>(Flag_List{}); }},
      {"Flag-List, items sorted in CANONICAL",
       [](Store& st) {
         // CANONICAL sorts the items of a SET OF by their encodings. <false/> comes before
         // <true/>, so 1, 0, 1, 0 is written and read back as 0, 0, 1, 1, with the duplicates
         // kept.
         Flag_List v{}, sorted{};
         setList(v, st, {1, 0, 1, 0});
         setList(sorted, st, {0, 0, 1, 1});
         roundTrip<k::Flag_List>(v, &sorted);
       }},
      {"Colours empty", [](Store&) { roundTrip<k::Colours>(Colours{}); }},
      {"Colours",
       [](Store& st) {
         Colours v{};
         setList(v, st, {colour(Colour_blue), colour(Colour_red), colour(Colour_green), colour(Colour_blue)});
         roundTrip<k::Colours>(v);
       }},
      {"Named-Bools",
       [](Store& st) {
         Named_Bools v{};
         setList(v, st, {0, 1, 1});
         roundTrip<k::Named_Bools>(v);
       }},
      {"Ints, sorted by whole items in CANONICAL",
       [](Store& st) {
         Ints v{}, sorted{};
         // The order is that of the text and not of the numbers. "-" comes before the digits, and
         // "1" before "9". 100 comes before 10 because after the common "<INTEGER>10" the
         // character "0" is compared with the "<" of the end tag, and "0" is the lower one.
         setList(v, st, {"10", "9", "-1", "100"});
         setList(sorted, st, {"-1", "100", "10", "9"});
         roundTrip<k::Ints>(v, &sorted);
       }},
      {"Inner, every alternative",
       [](Store&) {
         roundTrip<k::Inner>(innerNum(std::numeric_limits<int32_t>::min()));
         roundTrip<k::Inner>(innerText("a < b & c"));
         roundTrip<k::Inner>(innerText(""));
         roundTrip<k::Inner>(innerNothing());
       }},
      {"Outer, every alternative",
       [](Store& st) {
         roundTrip<k::Outer>(outerInner(innerNum(-1)));
         roundTrip<k::Outer>(outerInner(innerNothing()));
         roundTrip<k::Outer>(outerDeepA(false));
         roundTrip<k::Outer>(outerDeepB(octets(st, {0x00, 0xAB, 0xFF})));
         roundTrip<k::Outer>(outerDeepB(octets(st, {})));
         roundTrip<k::Outer>(outerLater("later"));
       }},
      {"Choices empty", [](Store&) { roundTrip<k::Choices>(Choices{}); }},
      {"Choices of every alternative",
       [](Store& st) {
         Choices v{};
         // The items mix empty and filled alternatives and two levels of nesting. A list of a
         // CHOICE has no element around an item, so the decoder must tell from the alternative's
         // own element where an item begins.
         setList(v, st,
                 {outerLater("z"), outerInner(innerText("t")), outerDeepA(true), outerInner(innerNothing()),
                  outerDeepB(octets(st, {0x01})), outerInner(innerNum(5))});
         roundTrip<k::Choices>(v);
       }},
      {"Keywords, m present", [](Store& st) { roundTrip<k::Keywords>(keywords(st, true)); }},
      {"Keywords, m absent", [](Store& st) { roundTrip<k::Keywords>(keywords(st, false)); }},
      {"Defaults absent", [](Store&) { roundTrip<k::Defaults>(Defaults{}); }},
      {"Defaults present, other values", [](Store& st) { roundTrip<k::Defaults>(defaultsOther(st)); }},
      {"Defaults present, default values", [](Store& st) { roundTrip<k::Defaults>(defaultsEqual(st)); }},
      {"Defaults, named bits with trailing zeros",
       [](Store& st) {
         // Expects "0100" back from BASIC but "01" from CANONICAL, where trailing zero bits of a
         // string with named bits are dropped. Hence the second value for the comparison.
         Defaults v{}, trimmed{};
         v.m.d_bitsPresent = 1;
         v.d_bits = bits(st, "0100");
         trimmed.m.d_bitsPresent = 1;
         trimmed.d_bits = bits(st, "01");
         roundTrip<k::Defaults>(v, &trimmed);
       }},
      {"Strings, every one", [](Store& st) { roundTrip<k::Strings>(stringsAll(st)); }},
      {"Strings, the mandatory one only",
       [](Store&) {
         Strings v{};
         // Must be the empty string and not null: xerEqual_ holds the two to be different, so a
         // null here would not compare equal to the empty text that is decoded.
         v.utf8 = "";
         roundTrip<k::Strings>(v);
       }},
      {"Tagged with its optional components", [](Store& st) { roundTrip<k::Tagged>(tagged(st, true)); }},
      {"Tagged without them",
       [](Store& st) {
         Tagged v = tagged(st, false);
         v.b = innerText("x");
         roundTrip<k::Tagged>(v);
       }},
      {"Extended, roots only",
       [](Store&) {
         Extended v{};
         v.version = Version_v1;
         v.first = 10;
         v.tail = 1;
         roundTrip<k::Extended>(v);
       }},
      {"Extended, every addition",
       [](Store&) {
         Extended v{};
         // The component is an INTEGER that merely has names for some values, so a number without
         // a name is valid and must survive the trip.
         v.version = 255;
         v.first = 0;
         v.m.addedPresent = 1;
         v.added = 1;
         v.m.g1Present = 1;
         v.g1 = "group";
         v.m.g2Present = 1;
         v.g2 = 7;
         v.tail = 0;
         roundTrip<k::Extended>(v);
       }},
      {"Extended, the group without its optional component",
       [](Store&) {
         // The group counts as present through g1 alone. g2 stays out, and the decoder must accept
         // the following tail without it.
         Extended v{};
         v.m.addedPresent = 1;
         v.m.g1Present = 1;
         v.g1 = "";
         roundTrip<k::Extended>(v);
       }},
      {"Tree, a leaf", [](Store&) { roundTrip<k::Tree>(leaf("")); }},
      {"Tree, four levels and a parent",
       [](Store& st) {
         // The tree is built from the bottom up because setList and one copy the nodes they are
         // given. A change to l3 after it was put into the list of l2 would not show in l2, so a
         // node has to be finished before it is passed on.
         Tree l3 = leaf("l3");
         l3.m.parentPresent = 1;
         l3.parent = st.one(leaf("p3"));
         Tree l2 = leaf("l2");
         setList(l2.children, st, {l3, leaf("l2b")});
         Tree l1 = leaf("l1");
         setList(l1.children, st, {l2});
         Tree root = leaf("root \xE2\x82\xAC");
         setList(root.children, st, {leaf("a"), l1});
         root.m.parentPresent = 1;
         // The parent is a second copy of l2, which shares the list of its children with the
         // first. The value still has no cycle, so encoding and comparing it come to an end.
         root.parent = st.one(l2);
         roundTrip<k::Tree>(root);
         // The same C value goes through the tag for Alias as well, where the document element has
         // the other name while the items inside are still named Tree.
         roundTrip<k::Alias>(root);
       }},
      {"Expr, each alternative and nesting",
       [](Store& st) {
         roundTrip<k::Expr>(exprValue(-100));
         roundTrip<k::Expr>(exprNot(st, exprNot(st, exprNot(st, exprValue(3)))));
         roundTrip<k::Expr>(exprAnd(st, {}));
         // Already in CANONICAL order: <expr><and/>, <expr><not>, <expr><value>.
         roundTrip<k::Expr>(exprAnd(st, {exprAnd(st, {exprValue(1)}), exprNot(st, exprAnd(st, {})),
                                         exprValue(10), exprValue(2)}));
       }},
      {"Expr, a hundred levels, and a thousand items",
       [](Store& st) {
         // Every pass puts the value so far under a new not, so the result has a hundred levels
         // above the innermost number. The decoder has to nest that deep and the encoder has to
         // come back out of it.
         Expr e = exprValue(0);
         for (int i = 0; i < 100; ++i) e = exprNot(st, e);
         roundTrip<k::Expr>(e);
         std::vector<Expr> items;
         // Even positions give an empty and, odd positions a not with the remainder of the
         // position by 100. That makes 500 equal and items, and 50 different not items with ten of
         // each, so the sort has to cope with many duplicates.
         for (int i = 0; i < 1000; ++i) items.push_back(i % 2 ? exprNot(st, exprValue(i % 100)) : exprAnd(st, {}));
         const Expr wide = exprAnd(st, items);
         // CANONICAL order: by each item's whole text, written out here.
         auto text = [](const Expr& e) {
           // Writes down the expected encoding of an item by hand. It knows just the two shapes
           // built above, and the order of the sort depends on its matching the encoder's output.
           return e.t == Expr_and_2 ? std::string("<expr><and/></expr>")
                                    : "<expr><not><value>" + std::to_string(e.u.not_->u.value) + "</value></not></expr>";
         };
         std::stable_sort(items.begin(), items.end(),
                          [&](const Expr& a, const Expr& b) { return text(a) < text(b); });
         const Expr sorted = exprAnd(st, items);
         roundTrip<k::Expr>(wide, &sorted);
       }},
      {"Expr, SET OF sorted in CANONICAL",
       [](Store& st) {
         // By text the not item goes first, and value 10 goes before value 2, since "1" is lower
         // than "2".
         const Expr v = exprAnd(st, {exprValue(2), exprNot(st, exprValue(1)), exprValue(10)});
         const Expr sorted = exprAnd(st, {exprNot(st, exprValue(1)), exprValue(10), exprValue(2)});
         roundTrip<k::Expr>(v, &sorted);
       }},
      {"Copied, kind absent",
       [](Store&) {
         Copied v{};
         v.id = 12;
         v.extra = 1;
         roundTrip<k::Copied>(v);
       }},
      {"Copied, kind and note present",
       [](Store&) {
         Copied v{};
         v.id = 4294967295u;
         v.m.kindPresent = 1;
         v.kind = Copied_kind_fancy_kind;
         v.m.notePresent = 1;
         v.note = "n\xC3\xB6te";
         roundTrip<k::Copied>(v);
       }},
      {"Copied-Too",
       [](Store&) {
         Copied_Too v{};
         v.first = 1;
         v.id = 3;
         v.m.kindPresent = 1;
         v.kind = Copied_Too_kind_plain;
         roundTrip<k::Copied_Too>(v);
         // Clears the bit but leaves the kind from the first trip in the member, so the second
         // trip also shows that a stale value behind a clear bit is not written.
         v.m.kindPresent = 0;
         v.m.notePresent = 1;
         v.note = "";
         roundTrip<k::Copied_Too>(v);
       }},
      {"Payload, a typed value, raw absent",
       [](Store& st) {
         Payload v{};
         v.type_id = oid({1, 3, 6, 99});
         v.value = open(st, "<INTEGER>5</INTEGER>");
         roundTrip<k::Payload>(v);
       }},
      {"Payload, hex written upper case without white space in CANONICAL",
       [](Store& st) {
         Payload v{}, want{};
         v.type_id = want.type_id = oid({2, 5});
         // Content made of hexadecimal digits and white space is normalised in CANONICAL, here
         // from "02 01 0a" to "02010A". The raw component below contains markup and is therefore
         // the same in both expected values.
         v.value = open(st, "02 01 0a");
         want.value = open(st, "02010A");
         v.m.rawPresent = want.m.rawPresent = 1;
         v.raw = open(st, "<a>x &amp; y</a><b/>tail");
         want.raw = v.raw;
         roundTrip<k::Payload>(v, &want);
       }},
      {"Payload, empty open types",
       [](Store& st) {
         Payload v{};
         v.type_id = oid({0, 0});
         v.value = open(st, "");
         v.m.rawPresent = 1;
         v.raw = open(st, "");
         roundTrip<k::Payload>(v);
       }},
      {"Numbers, smallest", [](Store&) { roundTrip<k::Numbers>(numbersMin()); }},
      {"Numbers, largest", [](Store&) { roundTrip<k::Numbers>(numbersMax()); }},
      {"Numbers, reals",
       [](Store&) {
         // Zero and minus zero are separate cases because the comparison tells them apart, so the
         // sign has to survive the text. The smallest denormal and a third need enough digits to
         // give back the same bits. NaN works in this loop because xerEqual_ takes any two NaNs as
         // equal.
         for (double r : {0.0, -0.0, std::numeric_limits<double>::denorm_min(), 1.0 / 3, -1e300,
                          std::numeric_limits<double>::quiet_NaN()}) {
           Numbers v = numbersMax();
           v.real = r;
           roundTrip<k::Numbers>(v);
         }
       }},
      {"Wrapped", [](Store&) { roundTrip<k::Wrapped>(numbersMin()); }},
      {"Empty-Seq", [](Store&) { roundTrip<k::Empty_Seq>(Empty_Seq{}); }},
      {"types whose C names clash",
       [](Store& st) {
         roundTrip<k::FILE_>(1);
         Tree_children v{};
         setList(v, st, {0, 1});
         roundTrip<k::Tree_children>(v);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A store for each case frees its strings and arrays before the next one starts, so no case
    // can lean on the data of another.
    Store st;
    c.run(st);
  }
}

// The exact CANONICAL-XER documents where the rules of constructed types
// decide the bytes.
TEST(Constructs, CanonicalBytes) {
  const struct {
    const char* name;
    // Returns the finished document as text, so that a case can also cut out or join parts of
    // several documents before the comparison.
    std::function<std::string(Store&)> encode;
    std::string want;
  } cases[] = {
      {"SET components in tag order: UNIVERSAL, APPLICATION, context, PRIVATE",
       [](Store& st) { return canonical<k::Tagged>(tagged(st, true)); },
       "<Tagged><u>0A</u><a><true/></a><b><num>3</num></b><z/><c>7</c><p>1.5E0</p></Tagged>"},
      {"SET order: untagged UNIVERSAL types, a reference's tag, APPLICATION, [0], an untagged CHOICE at [1]",
       [](Store&) { return canonical<k::Mixed_Set>(mixedSet(true)); },
       "<Mixed-Set><flag><true/></flag><ver>1</ver><name>n\xC3\xA4me</name><app>app</app><num>9</num>"
       "<pick><inner><c/></inner></pick></Mixed-Set>"},
      {"SET without its optional components",
       [](Store& st) {
         Tagged v = tagged(st, false);
         v.a = 0;
         v.b = innerNothing();
         v.c = 0;
         return canonical<k::Tagged>(v);
       },
       "<Tagged><a><false/></a><b><nothing/></b><z/><c>0</c></Tagged>"},
      {"every DEFAULT absent: each written with its default value",
       [](Store&) { return canonical<k::Defaults>(Defaults{}); },
       "<Defaults><d-int>42</d-int><d-named>1</d-named><d-bool><true/></d-bool><d-null/>"
       "<d-enum><green/></d-enum><d-real>2.5E0</d-real><d-bits>101</d-bits><d-bstr>1010</d-bstr>"
       "<d-octets>0AFF</d-octets><d-oid>1.3.6.99.5</d-oid><d-relo>3.4</d-relo>"
       "<d-utf8>d\xC3\xA9" "faut</d-utf8><d-list/><d-big>123456789012345678901234567890</d-big>"
       "<d-time>20240229123456Z</d-time><d-choice><num>5</num></d-choice><d-bmp>b\xC3\xA9</d-bmp>"
       "<d-ints><INTEGER>1</INTEGER><INTEGER>2</INTEGER></d-ints><d-seq><id>1</id><kind><fancy-kind/></kind>"
       "<extra><true/></extra></d-seq>"
       "<d-ref>8</d-ref></Defaults>"},
      {"every DEFAULT present with its default value: the same bytes",
       [](Store& st) { return canonical<k::Defaults>(defaultsEqual(st)); },
       canonical<k::Defaults>(Defaults{})},
      {"DEFAULTs present with other values",
       [](Store& st) { return canonical<k::Defaults>(defaultsOther(st)); },
       "<Defaults><d-int>-7</d-int><d-named>2</d-named><d-bool><false/></d-bool><d-null/>"
       "<d-enum><blue/></d-enum><d-real>-2.5E-1</d-real><d-bits>011</d-bits><d-bstr>1</d-bstr>"
       "<d-octets/><d-oid>2.999.1</d-oid><d-relo>0</d-relo><d-utf8>\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD</d-utf8>"
       "<d-list><INTEGER>1</INTEGER><INTEGER>-2</INTEGER><INTEGER>123456789012345678901234567890123</INTEGER>"
       "</d-list><d-big>-123456789012345678901234567891</d-big><d-time>19991231235959.5Z</d-time>"
       "<d-choice><nothing/></d-choice><d-bmp/><d-ints/><d-seq><id>2</id><kind><plain/></kind><extra><false/></extra></d-seq>"
       "<d-ref>100</d-ref>"
       "</Defaults>"},
      {"named bits: trailing zero bits dropped, other bit strings kept whole",
       [](Store& st) {
         // Two documents are made from one value. Of the named bits, "0100" shrinks to "01" and
         // "000" to nothing, which gives <d-bits/>. The other bit string has no named bits and
         // keeps its zeros, so "1000" stays as it is.
         Defaults v{};
         v.m.d_bitsPresent = 1;
         v.d_bits = bits(st, "0100");
         v.m.d_bstrPresent = 1;
         v.d_bstr = bits(st, "1000");
         const std::string doc = canonical<k::Defaults>(v);
         v.d_bits = bits(st, "000");
         v.d_bstr = bits(st, "");
         const std::string doc2 = canonical<k::Defaults>(v);
         // CANONICAL writes all the DEFAULT components, so the two of interest are cut out from
         // "<d-bits" up to "<d-octets". The search leaves out the closing bracket in order to
         // match the empty form <d-bits/> too. If a mark is missing the whole document is
         // returned, so the failure message shows it.
         auto part = [](const std::string& d) {
           const size_t b = d.find("<d-bits");
           const size_t e = d.find("<d-octets");
           return b == std::string::npos || e == std::string::npos ? d : d.substr(b, e - b);
         };
         return part(doc) + part(doc2);
       },
       "<d-bits>01</d-bits><d-bstr>1000</d-bstr><d-bits/><d-bstr/>"},
      {"empty SEQUENCE", [](Store&) { return canonical<k::Empty_Seq>(Empty_Seq{}); }, "<Empty-Seq/>"},
      {"empty SET OF", [](Store&) { return canonical<k::Flag_List>(Flag_List{}); }, "<Flag-List/>"},
      {"empty string, the only component present",
       [](Store&) {
         Strings v{};
         v.utf8 = "";
         return canonical<k::Strings>(v);
       },
       "<Strings><utf8/></Strings>"},
      {"SET OF BOOLEAN sorted, value-list items",
       [](Store& st) {
         Flag_List v{};
         setList(v, st, {1, 0, 1});
         return canonical<k::Flag_List>(v);
       },
       "<Flag-List><false/><true/><true/></Flag-List>"},
      {"SET OF INTEGER sorted by whole items, tags included",
       [](Store& st) {
         // The same numbers as in the round trip, but here the bytes are fixed. That catches an
         // encoder and a decoder that agree with each other on a wrong order.
         Ints v{};
         setList(v, st, {"10", "9", "-1", "100"});
         return canonical<k::Ints>(v);
       },
       "<Ints><INTEGER>-1</INTEGER><INTEGER>100</INTEGER><INTEGER>10</INTEGER><INTEGER>9</INTEGER></Ints>"},
      {"SET OF a named CHOICE item: wrapped, sorted with the wrapper",
       [](Store& st) { return canonical<k::Expr>(exprAnd(st, {exprValue(2), exprNot(st, exprValue(1)), exprValue(10)})); },
       "<Expr><and><expr><not><value>1</value></not></expr><expr><value>10</value></expr>"
       "<expr><value>2</value></expr></and></Expr>"},
      {"named BOOLEAN items inside their identifier's element",
       [](Store& st) {
         Named_Bools v{};
         setList(v, st, {1, 0});
         return canonical<k::Named_Bools>(v);
       },
       "<Named-Bools><nb><true/></nb><nb><false/></nb></Named-Bools>"},
      {"SEQUENCE OF ENUMERATED: value-list items in order",
       [](Store& st) {
         // A SEQUENCE OF keeps the order and the duplicates it was given, in CANONICAL too;
         // contrast this with the SET OF cases above.
         Colours v{};
         setList(v, st, {colour(Colour_green), colour(Colour_red), colour(Colour_green)});
         return canonical<k::Colours>(v);
       },
       "<Colours><green/><red/><green/></Colours>"},
      {"SEQUENCE OF CHOICE: the alternatives' own elements",
       [](Store& st) {
         Choices v{};
         setList(v, st, {outerInner(innerNum(1)), outerDeepA(false), outerLater("v"), outerInner(innerNothing())});
         return canonical<k::Choices>(v);
       },
       "<Choices><inner><num>1</num></inner><deep><a><false/></a></deep><later>v</later>"
       "<inner><nothing/></inner></Choices>"},
      {"CHOICE document element",
       [](Store& st) { return canonical<k::Outer>(outerDeepB(octets(st, {0xAB}))); },
       "<Outer><deep><b>AB</b></deep></Outer>"},
      {"open type: hex upper-cased without white space",
       [](Store& st) {
         Payload v{};
         v.type_id = oid({1, 3, 6, 99});
         // All the white space goes and the letters become capitals: " 02 01\n\t0a ff " is written
         // as 02010AFF. The case of raw shows the same for digits given without spaces.
         v.value = open(st, " 02 01\n\t0a ff ");
         v.m.rawPresent = 1;
         v.raw = open(st, "abcdef0123456789");
         return canonical<k::Payload>(v);
       },
       "<Payload><type-id>1.3.6.99</type-id><value>02010AFF</value><raw>ABCDEF0123456789</raw></Payload>"},
      {"open type: other content as captured",
       [](Store& st) {
         Payload v{};
         v.type_id = oid({1, 3, 6, 99});
         // Neither value is hexadecimal throughout: one holds an element, the other the letters
         // "zz". They are written unchanged, so the small letters and the space in "0a zz" must
         // stay.
         v.value = open(st, "<Int>0a</Int>");
         v.m.rawPresent = 1;
         v.raw = open(st, "0a zz");
         return canonical<k::Payload>(v);
       },
       "<Payload><type-id>1.3.6.99</type-id><value><Int>0a</Int></value><raw>0a zz</raw></Payload>"},
      {"open type: empty",
       [](Store& st) {
         Payload v{};
         v.type_id = oid({1, 3});
         // An open type that is present but empty gives an empty element, whereas raw, whose bit
         // is clear, leaves no trace.
         v.value = open(st, "");
         return canonical<k::Payload>(v);
       },
       "<Payload><type-id>1.3</type-id><value/></Payload>"},
      {"keywords and hyphens as element names; NULL component",
       [](Store& st) { return canonical<k::Keywords>(keywords(st, true)); },
       "<Keywords><int>9</int><struct><true/></struct><for-each>0A00FF</for-each><m>1</m><class/></Keywords>"},
      {"extension additions and the group in definition order, roots after the second marker last",
       [](Store&) {
         // g2 is left out, so the expected document has nothing between g1 and tail. tail comes
         // last although it is a root component, because it stands after the second extension
         // marker.
         Extended v{};
         v.version = Version_v3;
         v.first = 3;
         v.m.addedPresent = 1;
         v.added = 1;
         v.m.g1Present = 1;
         v.g1 = "x";
         v.tail = 1;
         return canonical<k::Extended>(v);
       },
       "<Extended><version>2</version><first>3</first><added><true/></added><g1>x</g1><tail>1</tail></Extended>"},
      {"recursion: items named by the type, empty list",
       [](Store& st) {
         Tree root = leaf("r");
         setList(root.children, st, {leaf("c")});
         return canonical<k::Tree>(root);
       },
       "<Tree><label>r</label><children><Tree><label>c</label><children/></Tree></children></Tree>"},
      {"an alias names the document element",
       [](Store&) { return canonical<k::Alias>(leaf("a")); },
       "<Alias><label>a</label><children/></Alias>"},
      {"COMPONENTS OF: copied components, DEFAULT written",
       [](Store&) {
         // Two absent components are treated differently here: kind has a DEFAULT and is written
         // with it, note is just OPTIONAL and is left out.
         Copied v{};
         v.id = 7;
         v.extra = 1;
         return canonical<k::Copied>(v);
       },
       "<Copied><id>7</id><kind><plain/></kind><extra><true/></extra></Copied>"},
      {"COMPONENTS OF after a component",
       [](Store&) {
         Copied_Too v{};
         v.id = 7;
         v.m.notePresent = 1;
         v.note = "n";
         return canonical<k::Copied_Too>(v);
       },
       "<Copied-Too><first><false/></first><id>7</id><kind><plain/></kind><note>n</note></Copied-Too>"},
      {"integers of every width; a tagged type keeps its own name",
       [](Store&) { return canonical<k::Wrapped>(numbersMin()); },
       "<Wrapped><i32>-2147483648</i32><i64>-9223372036854775808</i64><u64>0</u64>"
       "<big>-1234567890123456789012345678901234567890</big><open>0</open><ext>-5</ext>"
       "<real><MINUS-INFINITY/></real></Wrapped>"},
      {"INTEGER with named numbers: decimal", [](Store&) { return canonical<k::Version>(Version_v2); },
       "<Version>1</Version>"},
      {"ENUMERATED", [](Store&) { return canonical<k::Colour>(colour(Colour_blue)); }, "<Colour><blue/></Colour>"},
      {"a type renamed in C keeps its ASN.1 name", [](Store&) { return canonical<k::FILE_>(0); },
       "<FILE><false/></FILE>"},
      {"a type named as another's inline type",
       [](Store& st) {
         // The C name is written with an underscore and the element with a hyphen. The expected
         // document has the name from the ASN.1 type.
         Tree_children v{};
         setList(v, st, {1});
         return canonical<k::Tree_children>(v);
       },
       "<Tree-children><true/></Tree-children>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Store st;
    EXPECT_EQ(c.want, c.encode(st));
  }
}

// BASIC-XER writes a DEFAULT component only when its presence bit is set,
// whatever its value (an empty one in either form).
TEST(Constructs, BasicDefaultsAsHeld) {
  Store st;
  std::string absent, equal;
  ASSERT_EQ(0, encode<k::Defaults>(Defaults{}, false, absent));
  ASSERT_EQ(0, encode<k::Defaults>(defaultsEqual(st), false, equal));
  // The elements of the components all begin with "d-", and the document element does not contain
  // that text, so one search shows that none of them was written.
  EXPECT_EQ(std::string::npos, absent.find("d-")) << absent;
  for (const char* elem : {"<d-int>42</d-int>", "<d-null/>", "<d-enum><green/></d-enum>", "<d-bits>101</d-bits>",
                           "<d-list"}) {
    // The entry "<d-list" is open at its end on purpose, since BASIC may write an empty list as
    // one tag or as two.
    EXPECT_NE(std::string::npos, equal.find(elem)) << elem << "\n" << equal;
  }
}

// Documents in every form the decoders take: SET components in any order,
// a missing DEFAULT, <x/> for <x></x>, white space between elements, named
// items with and without their identifier's element.
TEST(Constructs, DecodingForms) {
  const struct {
    const char* name;
    std::string doc;
    // The check gets both the document and a store, so that the expected value can be built in the
    // lambda and live through the comparison with every reader.
    std::function<void(const std::string&, Store&)> check;
  } cases[] = {
      {"SET components in any order",
       "<Tagged><p>1.5</p><c>7</c><z/><b><num>3</num></b><u>0a</u><a><true/></a></Tagged>",
       [](const std::string& doc, Store& st) { decodesTo<k::Tagged>(doc, tagged(st, true)); }},
      {"copied components with white space and an empty note",
       "<Copied-Too> <first><true/></first> <id>1</id> <kind><fancy-kind></fancy-kind></kind> <note></note> </Copied-Too>",
       [](const std::string& doc, Store&) {
         Copied_Too want{};
         want.first = 1;
         want.id = 1;
         want.m.kindPresent = 1;
         want.kind = Copied_Too_kind_fancy_kind;
         want.m.notePresent = 1;
         want.note = "";
         decodesTo<k::Copied_Too>(doc, want);
       }},
      {"missing DEFAULTs take their default values, presence bits clear", "<Defaults/>",
       [](const std::string& doc, Store&) {
         // decodesTo would not do here: xerEqual_ takes an absent DEFAULT as its default value, so
         // it could not tell whether the decoder had filled the members. They are therefore read
         // one by one.
         decodeEach<k::Defaults>(doc, [](const Defaults& got) {
           // The sum of all the presence bits is 0 only if none is set, so a single check covers
           // all twenty.
           EXPECT_EQ(0u, got.m.d_intPresent + got.m.d_namedPresent + got.m.d_boolPresent + got.m.d_nullPresent +
                             got.m.d_enumPresent + got.m.d_realPresent + got.m.d_bitsPresent +
                             got.m.d_bstrPresent + got.m.d_octetsPresent + got.m.d_oidPresent +
                             got.m.d_reloPresent + got.m.d_utf8Present + got.m.d_listPresent +
                             got.m.d_bigPresent + got.m.d_timePresent + got.m.d_choicePresent +
                             got.m.d_bmpPresent + got.m.d_intsPresent + got.m.d_seqPresent + got.m.d_refPresent);
           // The assertion comes first because the text is read through this pointer. In a lambda
           // it ends just this check, and the loop over the readers goes on.
           ASSERT_NE(nullptr, got.d_int);
           EXPECT_STREQ("42", got.d_int);
           EXPECT_EQ(Version_v2, got.d_named);
           EXPECT_EQ(1, got.d_bool);
           EXPECT_EQ(Colour_green, got.d_enum.value);
           EXPECT_EQ(0u, got.d_enum.unknown.octetCount);
           EXPECT_EQ(2.5, got.d_real);
           ASSERT_EQ(3u, got.d_bits.bitCount);
           // The mask 0xE0 keeps the three bits that count, 101, which gives 0xA0. The five bits
           // after them have no meaning and may hold anything. The mask 0xF0 below does the same
           // for four bits.
           EXPECT_EQ(0xA0, got.d_bits.data[0] & 0xE0);
           ASSERT_EQ(4u, got.d_bstr.bitCount);
           EXPECT_EQ(0xA0, got.d_bstr.data[0] & 0xF0);
           ASSERT_EQ(2u, got.d_octets.octetCount);
           EXPECT_EQ(0x0A, got.d_octets.data[0]);
           EXPECT_EQ(0xFF, got.d_octets.data[1]);
           const ASN1OBJID wantOid = oid({1, 3, 6, 99, 5});
           ASSERT_EQ(wantOid.arcCount, got.d_oid.arcCount);
           EXPECT_EQ(0, std::memcmp(wantOid.arcs, got.d_oid.arcs, sizeof(uint32_t) * wantOid.arcCount));
           ASSERT_EQ(2u, got.d_relo.arcCount);
           EXPECT_EQ(3u, got.d_relo.arcs[0]);
           EXPECT_EQ(4u, got.d_relo.arcs[1]);
           ASSERT_NE(nullptr, got.d_utf8);
           EXPECT_STREQ("d\xC3\xA9" "faut", got.d_utf8);
           EXPECT_EQ(0u, got.d_list.n);
           ASSERT_NE(nullptr, got.d_big);
           EXPECT_STREQ("123456789012345678901234567890", got.d_big);
           ASSERT_NE(nullptr, got.d_time);
           EXPECT_STREQ("20240229123456Z", got.d_time);
           EXPECT_EQ(Inner_num, got.d_choice.t);
           EXPECT_EQ(5, got.d_choice.u.num);
           ASSERT_EQ(2u, got.d_bmp.charCount);
           EXPECT_EQ('b', got.d_bmp.data[0]);
           EXPECT_EQ(0xE9, got.d_bmp.data[1]);
           ASSERT_EQ(2u, got.d_ints.n);
           EXPECT_EQ(1, got.d_ints.elem[0]);
           EXPECT_EQ(2, got.d_ints.elem[1]);
           EXPECT_EQ(1, got.d_seq.id);
           // The kind comes from the default written for d_seq as a whole. An absent kind inside a
           // Copied that did come would be plain, as a later case shows.
           EXPECT_EQ(Copied_kind_fancy_kind, got.d_seq.kind);
           EXPECT_EQ(1, got.d_seq.extra);
           EXPECT_EQ(0u, got.d_seq.m.notePresent);
           EXPECT_EQ(8, got.d_ref);
         });
       }},
      {"a DEFAULT that came keeps its presence bit", "<Defaults><d-bool><false/></d-bool><d-big>1</d-big></Defaults>",
       [](const std::string& doc, Store&) {
         decodeEach<k::Defaults>(doc, [](const Defaults& got) {
           EXPECT_EQ(1u, got.m.d_boolPresent);
           EXPECT_EQ(0, got.d_bool);
           EXPECT_EQ(1u, got.m.d_bigPresent);
           EXPECT_EQ(0u, got.m.d_intPresent);
           // The components that did arrive do not stop the filling of the others: d_int was not
           // in the document and must still hold its default, with its bit clear.
           EXPECT_STREQ("42", got.d_int);
         });
       }},
      {"a missing DEFAULT in copied components", "<Copied><id>5</id><extra><false/></extra></Copied>",
       [](const std::string& doc, Store&) {
         decodeEach<k::Copied>(doc, [](const Copied& got) {
           EXPECT_EQ(0u, got.m.kindPresent);
           EXPECT_EQ(Copied_kind_plain, got.kind);
           EXPECT_EQ(5u, static_cast<uint64_t>(got.id));
         });
       }},
      {"<x></x> for every empty element",
       "<Tagged><a><true></true></a><b><nothing></nothing></b><z></z><c>7</c></Tagged>",
       [](const std::string& doc, Store& st) {
         // tagged fills the optional members even with their bits clear. That does no harm to the
         // expected value, as the comparison passes over members that are absent.
         Tagged want = tagged(st, false);
         want.b = innerNothing();
         decodesTo<k::Tagged>(doc, want);
       }},
      {"<x></x> for empty content", "<Strings><utf8></utf8></Strings>",
       [](const std::string& doc, Store&) {
         Strings want{};
         want.utf8 = "";
         decodesTo<k::Strings>(doc, want);
       }},
      {"an empty list and an empty SEQUENCE as two tags", "<Empty-Seq></Empty-Seq>",
       [](const std::string& doc, Store&) { decodesTo<k::Empty_Seq>(doc, Empty_Seq{}); }},
      {"white space between elements, in both rule sets' places",
       "\n<Keywords>\n  <int>9</int>\n  <struct>\n    <true/>\n  </struct>\t<for-each> 0A 00\n FF </for-each>\r\n"
       "  <m>1</m>  <class/>\n</Keywords>\n",
       [](const std::string& doc, Store& st) { decodesTo<k::Keywords>(doc, keywords(st, true)); }},
      {"white space between value-list items and nested CHOICEs",
       "<Choices>\n  <deep>\n   <a> <true/> </a>\n  </deep>\n  <later>x</later>\n  <inner> <nothing/> </inner>\n</Choices>",
       [](const std::string& doc, Store& st) {
         Choices want{};
         setList(want, st, {outerDeepA(true), outerLater("x"), outerInner(innerNothing())});
         decodesTo<k::Choices>(doc, want);
       }},
      {"named BOOLEAN items without their identifier's element",
       "<Named-Bools><true/><false/><true></true></Named-Bools>",
       [](const std::string& doc, Store& st) {
         Named_Bools want{};
         // The document writes these items as bare <true/> and <false/> elements, without <nb>
         // around them. The decoder takes this form although the encoder writes the wrapper.
         setList(want, st, {1, 0, 1});
         decodesTo<k::Named_Bools>(doc, want);
       }},
      {"named BOOLEAN items with it, white space inside",
       "<Named-Bools><nb> <false/> </nb>\n<nb><true/></nb></Named-Bools>",
       [](const std::string& doc, Store& st) {
         Named_Bools want{};
         setList(want, st, {0, 1});
         decodesTo<k::Named_Bools>(doc, want);
       }},
      {"named CHOICE items in both forms, order kept",
       "<Expr><and><value>2</value><expr><value>1</value></expr><not><value>3</value></not></and></Expr>",
       [](const std::string& doc, Store& st) {
         // One list mixes items with and without the <expr> element around them. The first and
         // third are bare alternatives and the second is wrapped, and no sorting takes place on
         // decoding.
         decodesTo<k::Expr>(doc, exprAnd(st, {exprValue(2), exprValue(1), exprNot(st, exprValue(3))}));
       }},
      {"extension additions left out", "<Extended><version>0</version><first>1</first><tail>0</tail></Extended>",
       [](const std::string& doc, Store&) {
         Extended want{};
         want.first = 1;
         decodesTo<k::Extended>(doc, want);
       }},
      {"an open type holding elements of its own name, captured whole",
       "<Payload><type-id>1.2</type-id><value><value><value/>t</value></value></Payload>",
       [](const std::string& doc, Store& st) {
         Payload want{};
         want.type_id = oid({1, 2});
         // Expects the content of the component's own element, without that element. To find its
         // end the decoder has to keep track of nested elements with the same name and not stop at
         // the first </value>.
         want.value = open(st, "<value><value/>t</value>");
         decodesTo<k::Payload>(doc, want);
       }},
      {"escape elements and references in strings",
       "<Strings><utf8>a<bel/>b&lt;&#x41;&amp;<esc/></utf8><ia5>&#9;x</ia5></Strings>",
       [](const std::string& doc, Store&) {
         Strings want{};
         // The element <bel/> stands for the control character \a and <esc/> for 0x1B, both of
         // which XML 1.0 cannot hold directly, while &#x41; is an ordinary reference to "A".
         want.utf8 = "a\ab<A&\x1B";
         want.m.ia5Present = 1;
         want.ia5 = "\tx";
         decodesTo<k::Strings>(doc, want);
       }},
      {"a declaration, comments and processing instructions",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><Inner><?pi x?><!-- d --><num><!-- e -->-7</num></Inner>",
       [](const std::string& doc, Store&) { decodesTo<k::Inner>(doc, innerNum(-7)); }},
      {"the open type's typed value and hex",
       "<Payload><type-id>1.2</type-id><value><NULL/></value><raw>02 01 05</raw></Payload>",
       [](const std::string& doc, Store& st) {
         Payload want{};
         want.type_id = oid({1, 2});
         want.value = open(st, "<NULL/>");
         want.m.rawPresent = 1;
         // The hexadecimal content is expected with its spaces, as it came. Removing them and
         // writing capitals is the work of the CANONICAL encoder and not of the decoder.
         want.raw = open(st, "02 01 05");
         decodesTo<k::Payload>(doc, want);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Store st;
    c.check(c.doc, st);
  }
}

// What a failed decode leaves: the status, the handler's error element, and
// the status and outermost unit of the context's error trace.
struct Outcome {
  int status = 0;
  std::string element;
  // The status recorded in the context, kept apart from the one returned so that a test can see
  // whether the two agree.
  int traced = 0;
  // Stays empty if the trace has no entry, which makes a test that expects a unit fail with a
  // readable message.
  std::string unit;
};

using Decoder = Outcome (*)(const std::string& doc, Rd rd);

// Returns what a failure left and drops the partly filled value. The function has one signature
// for all types, so decoders of different types can stand in one table.
template <class K>
Outcome decodeOnly(const std::string& doc, Rd rd) {
  auto buf = source(doc, false);
  typename K::C got{};
  Outcome r;
  r.status = decode<K>(*buf, rd, &got, &r.element);
  // The trace belongs to the buffer's context, so it has to be read and copied into strings while
  // buf is still alive.
  const ASN1CTXT& c = *buf->getCtxtPtr();
  r.traced = c.errorInfo.status;
  // Entries are added from the place of the error outwards, so the last one is the outermost. The
  // test for 0 keeps the index from going below the start of the array.
  if (c.errorInfo.stkx != 0) r.unit = c.errorInfo.stack[c.errorInfo.stkx - 1].module;
  return r;
}

// Bad documents of each kind, with the status and the element the handler
// names. Nothing is accepted with part of its content dropped. The status
// is on the context's trace too, under the unit of the module's handlers
// for a failure of the structure.
TEST(Constructs, BadDocuments) {
  // Both strings hold the children of a valid document without the outer element, so that a case
  // can add one wrong thing. The keywords part ends in "<class/>", which has eight characters; the
  // case for text in a NULL cuts off these eight and puts <class>x</class> there. The tagged part
  // is not in tag order, which is fine for a SET.
  const std::string keywords = "<int>1</int><struct><true/></struct><for-each>00</for-each><class/>";
  const std::string tagged = "<c>7</c><a><true/></a><b><num>3</num></b><z/>";
  // Which element is named depends on the kind of error. For an unknown or repeated element it is
  // that element; for a missing one it is the component that did not come, as in "struct"; for
  // stray text it is the element that contains it. A bad value is reported under the component, so
  // <maybe/> inside <struct> names "struct".
  const struct {
    const char* name;
    Decoder decode;
    std::string doc;
    int status;
    const char* element;
  } cases[] = {
      {"wrong document element", &decodeOnly<k::Keywords>, "<Tagged>" + keywords + "</Tagged>", ERR_NAME_NOT_FOUND,
       "Tagged"},
      {"an alias's document element is its own name", &decodeOnly<k::Alias>,
       "<Tree><label/><children/></Tree>", ERR_NAME_NOT_FOUND, "Tree"},
      {"a CHOICE document element named as its alternative", &decodeOnly<k::Inner>, "<num>1</num>",
       ERR_NAME_NOT_FOUND, "num"},
      {"unknown element in a SEQUENCE", &decodeOnly<k::Keywords>,
       "<Keywords><int>1</int><bogus/><struct><true/></struct><for-each>00</for-each><class/></Keywords>",
       ERR_NAME_NOT_FOUND, "bogus"},
      {"unknown element in a SET", &decodeOnly<k::Tagged>, "<Tagged>" + tagged + "<y>1</y></Tagged>",
       ERR_NAME_NOT_FOUND, "y"},
      {"unknown alternative of a CHOICE", &decodeOnly<k::Inner>, "<Inner><bool><true/></bool></Inner>",
       ERR_NAME_NOT_FOUND, "bool"},
      {"an item element in a list of INTEGER named otherwise", &decodeOnly<k::Ints>,
       "<Ints><INTEGER>1</INTEGER><int>2</int></Ints>", ERR_NAME_NOT_FOUND, "int"},
      // A value-list item is its value's own element: a wrapper is a value
      // element with an element inside.
      {"a delimited item in a value list", &decodeOnly<k::Flag_List>,
       "<Flag-List><true/><BOOLEAN><true/></BOOLEAN></Flag-List>", ERR_UNEXPECTED_ELEMENT, "true"},
      // (Outer, extensible, would keep the wrapper as an unknown alternative.)
      {"the type name as a wrapper of a CHOICE item", &decodeOnly<k::Expr>,
       "<Expr><and><Expr><value>1</value></Expr></and></Expr>", ERR_NAME_NOT_FOUND, "Expr"},
      {"SEQUENCE component out of order", &decodeOnly<k::Keywords>,
       "<Keywords><struct><true/></struct><int>1</int><for-each>00</for-each><class/></Keywords>",
       ERR_UNEXPECTED_ELEMENT, "int"},
      {"extension addition before a root", &decodeOnly<k::Extended>,
       "<Extended><version>0</version><added><true/></added><first>1</first><tail>0</tail></Extended>",
       ERR_UNEXPECTED_ELEMENT, "first"},
      {"SEQUENCE component repeated", &decodeOnly<k::Keywords>,
       "<Keywords><int>1</int><int>1</int><struct><true/></struct><for-each>00</for-each><class/></Keywords>",
       ERR_UNEXPECTED_ELEMENT, "int"},
      {"optional component repeated", &decodeOnly<k::Keywords>,
       "<Keywords><int>1</int><struct><true/></struct><for-each>00</for-each><m>0</m><m>1</m><class/></Keywords>",
       ERR_UNEXPECTED_ELEMENT, "m"},
      {"SET component repeated", &decodeOnly<k::Tagged>, "<Tagged>" + tagged + "<a><false/></a></Tagged>",
       ERR_UNEXPECTED_ELEMENT, "a"},
      {"SET NULL component repeated", &decodeOnly<k::Tagged>, "<Tagged><z/>" + tagged + "</Tagged>",
       ERR_UNEXPECTED_ELEMENT, "z"},
      {"mandatory SEQUENCE component missing", &decodeOnly<k::Keywords>,
       "<Keywords><int>1</int><for-each>00</for-each><class/></Keywords>", ERR_MISSING_ELEMENT, "struct"},
      {"mandatory NULL component missing", &decodeOnly<k::Keywords>,
       "<Keywords><int>1</int><struct><true/></struct><for-each>00</for-each></Keywords>", ERR_MISSING_ELEMENT,
       "class"},
      {"mandatory SET component missing", &decodeOnly<k::Tagged>,
       "<Tagged><a><true/></a><b><num>3</num></b><z/></Tagged>", ERR_MISSING_ELEMENT, "c"},
      {"mandatory component after the second extension marker missing", &decodeOnly<k::Extended>,
       "<Extended><version>0</version><first>1</first></Extended>", ERR_MISSING_ELEMENT, "tail"},
      {"mandatory list component missing", &decodeOnly<k::Tree>, "<Tree><label>a</label></Tree>",
       ERR_MISSING_ELEMENT, "children"},
      {"mandatory component missing two levels down", &decodeOnly<k::Tree>,
       "<Tree><label>a</label><children><Tree><label>b</label><children><Tree><children/></Tree></children>"
       "</Tree></children></Tree>",
       ERR_MISSING_ELEMENT, "label"},
      {"copied components before the component they follow", &decodeOnly<k::Copied_Too>,
       "<Copied-Too><id>1</id><first><true/></first></Copied-Too>", ERR_UNEXPECTED_ELEMENT, "first"},
      {"copied mandatory component missing", &decodeOnly<k::Copied>, "<Copied><extra><true/></extra></Copied>",
       ERR_MISSING_ELEMENT, "id"},
      {"empty CHOICE component", &decodeOnly<k::Tagged>,
       "<Tagged><c>7</c><a><true/></a><b></b><z/></Tagged>", ERR_MISSING_ELEMENT, "b"},
      {"empty CHOICE document", &decodeOnly<k::Inner>, "<Inner/>", ERR_MISSING_ELEMENT, "Inner"},
      {"two alternatives", &decodeOnly<k::Inner>, "<Inner><num>1</num><text>a</text></Inner>",
       ERR_UNEXPECTED_ELEMENT, "text"},
      {"two alternatives of a nested CHOICE", &decodeOnly<k::Outer>,
       "<Outer><deep><a><true/></a><a><true/></a></deep></Outer>", ERR_UNEXPECTED_ELEMENT, "a"},
      {"text between SEQUENCE components", &decodeOnly<k::Keywords>,
       "<Keywords><int>1</int>x<struct><true/></struct><for-each>00</for-each><class/></Keywords>",
       ERR_UNEXPECTED_ELEMENT, "Keywords"},
      {"text in a SET", &decodeOnly<k::Tagged>, "<Tagged>" + tagged + "x</Tagged>", ERR_UNEXPECTED_ELEMENT,
       "Tagged"},
      {"text in a CHOICE", &decodeOnly<k::Inner>, "<Inner>x<num>1</num></Inner>", ERR_UNEXPECTED_ELEMENT, "Inner"},
      {"text in a CHOICE component", &decodeOnly<k::Tagged>,
       "<Tagged><c>7</c><a><true/></a><b><num>3</num>x</b><z/></Tagged>", ERR_UNEXPECTED_ELEMENT, "b"},
      {"text in a value list", &decodeOnly<k::Colours>, "<Colours><red/>x</Colours>", ERR_UNEXPECTED_ELEMENT,
       "Colours"},
      {"text in a delimited list", &decodeOnly<k::Ints>, "<Ints><INTEGER>1</INTEGER>2</Ints>",
       ERR_UNEXPECTED_ELEMENT, "Ints"},
      {"text in an empty SEQUENCE", &decodeOnly<k::Empty_Seq>, "<Empty-Seq>x</Empty-Seq>", ERR_UNEXPECTED_ELEMENT,
       "Empty-Seq"},
      {"element in an empty SEQUENCE", &decodeOnly<k::Empty_Seq>, "<Empty-Seq><x/></Empty-Seq>",
       ERR_NAME_NOT_FOUND, "x"},
      {"element inside an INTEGER", &decodeOnly<k::Keywords>,
       "<Keywords><int><x/></int><struct><true/></struct><for-each>00</for-each><class/></Keywords>",
       ERR_UNEXPECTED_ELEMENT, "x"},
      {"element inside a NULL", &decodeOnly<k::Tagged>,
       "<Tagged><c>7</c><a><true/></a><b><num>3</num></b><z><x/></z></Tagged>", ERR_UNEXPECTED_ELEMENT, "x"},
      {"element inside a NULL alternative", &decodeOnly<k::Inner>, "<Inner><nothing><x/></nothing></Inner>",
       ERR_UNEXPECTED_ELEMENT, "x"},
      {"element inside an OCTET STRING", &decodeOnly<k::Keywords>,
       "<Keywords><int>1</int><struct><true/></struct><for-each><x/></for-each><class/></Keywords>",
       ERR_UNEXPECTED_ELEMENT, "x"},
      {"element inside a list's INTEGER", &decodeOnly<k::Ints>, "<Ints><INTEGER><x/></INTEGER></Ints>",
       ERR_UNEXPECTED_ELEMENT, "x"},
      {"element inside a BOOLEAN's value element", &decodeOnly<k::Flag_List>, "<Flag-List><true><x/></true></Flag-List>",
       ERR_UNEXPECTED_ELEMENT, "x"},
      {"text in a NULL", &decodeOnly<k::Keywords>, "<Keywords>" + keywords.substr(0, keywords.size() - 8) +
                                                       "<class>x</class></Keywords>",
       ERR_BAD_VALUE, "class"},
      {"INTEGER not a number", &decodeOnly<k::Inner>, "<Inner><num>12x</num></Inner>", ERR_BAD_CHAR, "num"},
      {"INTEGER too big for int32", &decodeOnly<k::Inner>, "<Inner><num>2147483648</num></Inner>", ERR_TOO_BIG,
       "num"},
      {"INTEGER too big for uint64", &decodeOnly<k::Numbers>,
       "<Numbers><i32>0</i32><i64>0</i64><u64>18446744073709551616</u64><big>0</big><open>0</open><ext>0</ext>"
       "<real>0</real></Numbers>",
       ERR_TOO_BIG, "u64"},
      {"big INTEGER not a number", &decodeOnly<k::Numbers>,
       "<Numbers><i32>0</i32><i64>0</i64><u64>0</u64><big>1e5</big><open>0</open><ext>0</ext><real>0</real></Numbers>",
       ERR_BAD_VALUE, "big"},
      {"big INTEGER item not a number", &decodeOnly<k::Ints>, "<Ints><INTEGER>1</INTEGER><INTEGER>x</INTEGER></Ints>",
       ERR_BAD_VALUE, "INTEGER"},
      {"BOOLEAN neither true nor false", &decodeOnly<k::Keywords>,
       "<Keywords><int>1</int><struct><maybe/></struct><for-each>00</for-each><class/></Keywords>", ERR_BAD_VALUE,
       "struct"},
      {"BOOLEAN as a word", &decodeOnly<k::Named_Bools>, "<Named-Bools><nb>true</nb></Named-Bools>", ERR_BAD_VALUE,
       "nb"},
      {"unknown BOOLEAN value item", &decodeOnly<k::Flag_List>, "<Flag-List><true/><maybe/></Flag-List>",
       ERR_BAD_VALUE, "BOOLEAN"},
      {"unknown ENUMERATED identifier of a component", &decodeOnly<k::Copied>,
       "<Copied><id>1</id><kind><plain-ish/></kind><extra><true/></extra></Copied>", ERR_BAD_VALUE, "kind"},
      {"REAL not a number", &decodeOnly<k::Tagged>, "<Tagged>" + tagged + "<p>1.2.3</p></Tagged>", ERR_BAD_REAL,
       "p"},
      {"OCTET STRING not hex", &decodeOnly<k::Keywords>,
       "<Keywords><int>1</int><struct><true/></struct><for-each>0G</for-each><class/></Keywords>", ERR_BAD_HEX,
       "for-each"},
      {"BIT STRING not binary", &decodeOnly<k::Defaults>, "<Defaults><d-bits>102</d-bits></Defaults>",
       ERR_BAD_BINARY, "d-bits"},
      {"OBJECT IDENTIFIER with a bad first arc", &decodeOnly<k::Payload>,
       "<Payload><type-id>3.1</type-id><value/></Payload>", ERR_BAD_OBJID, "type-id"},
      {"RELATIVE-OID with an empty arc", &decodeOnly<k::Defaults>, "<Defaults><d-relo>1..2</d-relo></Defaults>",
       ERR_BAD_OBJID, "d-relo"},
      {"unknown escape element in a string", &decodeOnly<k::Strings>, "<Strings><utf8>a<bogus/></utf8></Strings>",
       ERR_BAD_VALUE, "bogus"},
      {"BMPString character above U+FFFF", &decodeOnly<k::Strings>,
       "<Strings><utf8/><bmp>\xF0\x9F\x98\x80</bmp></Strings>", ERR_BAD_VALUE, "bmp"},
      {"not well-formed", &decodeOnly<k::Tree>, "<Tree><label>a</label><children></Tree>", ERR_XML_PARSE, ""},
  };
  for (const auto& c : cases) {
    for (Rd rd : kEveryRd) {
      SCOPED_TRACE(std::string(c.name) + ", " + rdName(rd) + ": " + c.doc);
      const Outcome got = c.decode(c.doc, rd);
      EXPECT_EQ(c.status, got.status);
      EXPECT_EQ(c.element, got.element);
      // An error of XML syntax is found by the reader before any handler sees a structure. For
      // this status the trace is not compared, only the status returned and the empty element
      // name.
      if (c.status != ERR_XML_PARSE) {
        EXPECT_EQ(c.status, got.traced);
      }
      // These three statuses are about the structure, so the trace must end with the unit of the
      // handlers. Errors in values are left out, and their unit is not pinned.
      if (c.status == ERR_MISSING_ELEMENT || c.status == ERR_UNEXPECTED_ELEMENT || c.status == ERR_NAME_NOT_FOUND) {
        EXPECT_EQ("..\\..\\classes\\ASN1XERSAXValueHandler", got.unit);
      }
    }
  }
}

// Values no document can stand for are refused by the encoders, in both
// rule sets, rather than written as something else.
TEST(Constructs, EncoderRefusals) {
  using Encode = std::function<int(Store&, bool canonical)>;
  // The first argument is an empty tag object passed just for its type, because a lambda of this
  // kind cannot be given template arguments in a simple call. The value is copied into the closure
  // that is returned.
  auto enc = [](auto k, auto value) {
    using K = decltype(k);
    return [value](Store&, bool canon) {
      std::string doc;
      return encode<K>(value, canon, doc);
    };
  };
  const struct {
    const char* name;
    Encode encode;
  } cases[] = {
      {"no alternative chosen", enc(k::Inner{}, Inner{})},
      {"an alternative past the last", [](Store&, bool canon) {
         Inner v = innerNothing();
         // Inner has three alternatives, so 4 is the first number past them. The encoder must
         // refuse it instead of reading the union as some alternative.
         v.t = 4;
         std::string doc;
         return encode<k::Inner>(v, canon, doc);
       }},
      {"no alternative chosen in a nested CHOICE", [](Store&, bool canon) {
         Outer v = outerDeepA(true);
         // 0 is the value of a cleared selector and stands for no choice. The outer selector is
         // valid, so the error shows up one level further down.
         v.u.deep.t = 0;
         std::string doc;
         return encode<k::Outer>(v, canon, doc);
       }},
      // 3 is no item of Colour but within the range its C enum can hold.
      {"an ENUMERATED value with no identifier", enc(k::Colour{}, colour(static_cast<Colour_Value>(3)))},
      {"items counted but none given", [](Store&, bool canon) {
         Flag_List v{};
         // The list claims two items while its pointer is still null, so the encoder has to check
         // the pointer before it reads the first item.
         v.n = 2;
         std::string doc;
         return encode<k::Flag_List>(v, canon, doc);
       }},
      {"a present recursive component with no value", [](Store&, bool canon) {
         Tree v = leaf("x");
         // The bit says that a parent is there, but the pointer is null. Leaving the component out
         // silently would write a different value, so this must be an error.
         v.m.parentPresent = 1;
         std::string doc;
         return encode<k::Tree>(v, canon, doc);
       }},
      {"a recursive alternative with no value", [](Store&, bool canon) {
         Expr v{};
         // A recursive alternative is held through a pointer, which is null in the cleared struct.
         // Unlike an OPTIONAL component it has no presence bit that could excuse this.
         v.t = Expr_not;
         std::string doc;
         return encode<k::Expr>(v, canon, doc);
       }},
      {"a big integer that is no number", [](Store&, bool canon) {
         Numbers v = numbersMin();
         v.big = "12a";
         std::string doc;
         return encode<k::Numbers>(v, canon, doc);
       }},
      {"a present DEFAULT that is no number", [](Store&, bool canon) {
         Defaults v{};
         v.m.d_intPresent = 1;
         // An empty text has no digits and so stands for no integer. The set bit rules out falling
         // back on the default.
         v.d_int = "";
         std::string doc;
         return encode<k::Defaults>(v, canon, doc);
       }},
  };
  for (const auto& c : cases) {
    for (bool canon : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (canon ? ", canonical" : ", basic"));
      Store st;
      // Just the fact of a refusal is checked and not which status is returned, so the cases hold
      // for errors of different kinds.
      EXPECT_NE(0, c.encode(st, canon));
    }
  }
}

// One handler decodes document after document: init forgets what a failed
// one left in it and in the handlers it nests.
TEST(Constructs, HandlerReusedAfterFailures) {
  Store st;
  Tree want = leaf("r");
  Tree child = leaf("c");
  // The good document is three levels deep: r, then c, then g. The bad documents break off at
  // different depths, so the nested handlers are left in different states.
  setList(child.children, st, {leaf("g")});
  setList(want.children, st, {child});
  std::string good;
  ASSERT_EQ(0, encode<k::Tree>(want, true, good));
  // In order: a document that ends in the middle, an unknown element two levels down, a missing
  // label, and an unknown element inside a parent. Between them they leave both the list of
  // children and the parent component half done.
  const std::string bad[] = {
      "<Tree><label>r</label><children><Tree><label>c</label><children><Tree><label>g</label>",
      "<Tree><label>r</label><children><Tree><label>c</label><children><Tree><bogus/></Tree>",
      "<Tree><label>r</label><children><Tree><children/></Tree></children></Tree>",
      "<Tree><label>r</label><children/><parent><label>p</label><children><x/></children></parent></Tree>",
  };
  for (Rd rd : kEveryRd) {
    // The handler is tied to a context when it is made, so the good buffer and all the bad ones
    // share this one. It is declared first and so outlives them.
    ASN1CtxtPtr shared(new ASN1Context);
    Tree got{};
    ASN1XERDecodeBuffer first(bytes(good), static_cast<uint32_t>(good.size()), 0, shared.get());
    TreeSAXHandler handler(first, &got);
    for (const std::string& doc : bad) {
      SCOPED_TRACE(std::string(rdName(rd)) + ": " + doc);
      // A new buffer for each bad document, on the shared context, while the one handler goes on.
      // What is tested is therefore the state of the handler and not that of a buffer.
      ASN1XERDecodeBuffer buf(bytes(doc), static_cast<uint32_t>(doc.size()), 0, shared.get());
      EXPECT_NE(0, parse(buf, rd, handler));
      // The failed decode may have filled part of the value, so it is cleared before the next one.
      // Otherwise leftovers could hide in members the good document does not set.
      got = Tree{};
      // Parses the first buffer again in every pass, so that buffer too has to start over from the
      // beginning of its document.
      EXPECT_EQ(0, parse(first, rd, handler));
      // The name of the failed element must be gone after a success, or a later caller would
      // report an error that has been dealt with.
      EXPECT_STREQ("", handler.getErrorElement());
      EXPECT_TRUE(xerEqual_Tree(&want, &got)) << dump<k::Tree>(got);
    }
  }
}

// The element name a parent gives: the encoder writes it, the handler
// takes only it until it is set back to the type's name.
TEST(Constructs, ElementNameGiven) {
  Store st;
  Tree v = leaf("x");
  setList(v.children, st, {leaf("y")});
  ASN1XEREncodeBuffer enc(1);
  // The name given replaces that of the outermost element alone; the item inside is still written
  // as <Tree>, as the expected text shows.
  ASSERT_EQ(0, xerEnc_Tree(enc.getCtxtPtr(), &v, "node"));
  ASSERT_EQ(0, xerEncEndDocument(enc.getCtxtPtr()));
  const std::string named(reinterpret_cast<const char*>(enc.getMsgPtr()), enc.getMsgLen());
  EXPECT_EQ("<node><label>x</label><children><Tree><label>y</label><children/></Tree></children></node>", named);
  const std::string plain = canonical<k::Tree>(v);
  for (Rd rd : kEveryRd) {
    SCOPED_TRACE(rdName(rd));
    ASN1CtxtPtr shared(new ASN1Context);
    Tree got{};
    ASN1XERDecodeBuffer first(bytes(named), static_cast<uint32_t>(named.size()), 0, shared.get());
    TreeSAXHandler handler(first, &got);
    handler.setElemName("node");
    EXPECT_EQ(0, parse(first, rd, handler));
    EXPECT_TRUE(xerEqual_Tree(&v, &got));
    ASN1XERDecodeBuffer second(bytes(plain), static_cast<uint32_t>(plain.size()), 0, shared.get());
    // With the name still set to "node", a document with the type's own name has to be refused,
    // and the element reported is the one that was found.
    EXPECT_EQ(ERR_NAME_NOT_FOUND, parse(second, rd, handler));
    EXPECT_STREQ("Tree", handler.getErrorElement());
    // A null name brings back the type's own name, so the document refused a moment ago is now
    // accepted by the same handler.
    handler.setElemName(nullptr);
    ASN1XERDecodeBuffer third(bytes(plain), static_cast<uint32_t>(plain.size()), 0, shared.get());
    got = Tree{};
    EXPECT_EQ(0, parse(third, rd, handler));
    EXPECT_TRUE(xerEqual_Tree(&v, &got));
  }
}

// A list handler hands each item to itemDecoded as it ends, which by
// default appends it to the value; with no value to fill it only counts.
class ChoicesSeen : public ChoicesSAXHandler {
 public:
  using ChoicesSAXHandler::ChoicesSAXHandler;
  std::vector<int> seen;

 protected:
  // Overrides the step that would append the item and does not call the base version. The value
  // stays empty as a result, while the list still counts its items elsewhere.
  void itemDecoded(Outer& item) override { seen.push_back(item.t); }
};

TEST(Constructs, ListItemsOneByOne) {
  Store st;
  Choices v{};
  // Two items use the same alternative and the others differ, so the selectors collected show both
  // the order and the fact that each item came exactly once.
  setList(v, st, {outerLater("a"), outerDeepA(true), outerInner(innerNum(2)), outerLater("b")});
  Flag_List flags{};
  setList(flags, st, {1, 1, 0});
  for (bool canon : {false, true}) {
    std::string doc, flagDoc;
    ASSERT_EQ(0, encode<k::Choices>(v, canon, doc));
    ASSERT_EQ(0, encode<k::Flag_List>(flags, canon, flagDoc));
    for (Rd rd : kEveryRd) {
      SCOPED_TRACE(std::string(rdName(rd)) + ": " + doc);
      {
        ASN1XERDecodeBuffer buf(bytes(doc), static_cast<uint32_t>(doc.size()));
        Choices got{};
        ChoicesSeen handler(buf, &got);
        ASSERT_EQ(0, parse(buf, rd, handler));
        EXPECT_EQ((std::vector<int>{Outer_later, Outer_deep_2, Outer_inner, Outer_later}), handler.seen);
        // The count is right although itemDecoded was replaced, so it must not depend on the items
        // having been kept.
        EXPECT_EQ(4u, handler.itemCount());
        // Shows that nothing was put into the value behind the override's back.
        EXPECT_EQ(0u, got.n);
      }
      {
        ASN1XERDecodeBuffer buf(bytes(flagDoc), static_cast<uint32_t>(flagDoc.size()));
        // Without a value to fill there is nowhere to put an item, yet the document is still read
        // and its items are counted.
        Flag_ListSAXHandler handler(buf, nullptr);
        ASSERT_EQ(0, parse(buf, rd, handler));
        EXPECT_EQ(3u, handler.itemCount());
      }
    }
  }
}

// xerEqual_: DEFAULT members by their effective value, clear OPTIONAL bits
// regardless of content, strings by content, reals bit for bit but NaN,
// big integers as numbers, bit strings by count and bits, open types by
// bytes, CHOICEs by alternative and value, SEQUENCE OF item by item, SET OF
// as a multiset (in any order, duplicates counted), recursion
// through pointers by the values pointed to.
TEST(Constructs, Equality) {
  const struct {
    const char* name;
    int want;
    // Many cases compare in both directions. Those that expect 0 join the two results with "or",
    // so that one wrong match is enough to fail, and those that expect 1 join them with "and", so
    // that both have to match.
    std::function<int(Store&)> compare;
  } cases[] = {
      {"absent DEFAULTs and their default values", 1,
       [](Store& st) {
         Defaults a{};
         const Defaults b = defaultsEqual(st);
         return k::Defaults::equal(&a, &b) && k::Defaults::equal(&b, &a);
       }},
      {"an absent DEFAULT and another value", 0,
       [](Store&) {
         Defaults a{}, b{};
         b.m.d_intPresent = 1;
         b.d_int = "43";
         return k::Defaults::equal(&a, &b) || k::Defaults::equal(&b, &a);
       }},
      {"each DEFAULT with another value", 0,
       [](Store& st) {
         // Each member of b other than the default in turn: any one found
         // equal fails the case.
         const Defaults other = defaultsOther(st);
         int anyEqual = 0;
         // Nineteen rounds for twenty components, because the NULL has no value that could differ.
         // In each round a has nothing present and b has all defaults but one, so the result
         // depends on that single member.
         for (int i = 0; i < 19; ++i) {
           Defaults a{}, b = defaultsEqual(st);
           switch (i) {
             case 0: b.d_int = other.d_int; break;
             case 1: b.d_named = other.d_named; break;
             case 2: b.d_bool = other.d_bool; break;
             case 3: b.d_enum = other.d_enum; break;
             case 4: b.d_real = other.d_real; break;
             case 5: b.d_bits = other.d_bits; break;
             case 6: b.d_bstr = other.d_bstr; break;
             case 7: b.d_octets = other.d_octets; break;
             case 8: b.d_oid = other.d_oid; break;
             case 9: b.d_relo = other.d_relo; break;
             case 10: b.d_utf8 = other.d_utf8; break;
             case 11: b.d_list = other.d_list; break;
             case 12: b.d_big = other.d_big; break;
             case 13: b.d_time = other.d_time; break;
             case 14: b.d_choice = other.d_choice; break;
             case 15: b.d_bmp = other.d_bmp; break;
             case 16: b.d_ints = other.d_ints; break;
             case 17: b.d_seq = other.d_seq; break;
             default: b.d_ref = other.d_ref; break;
           }
           // Collects the results with "or", so one member that the comparison overlooks makes the
           // whole case fail.
           anyEqual |= k::Defaults::equal(&a, &b);
         }
         return anyEqual;
       }},
      {"big integers as numbers", 1,
       [](Store&) {
         Defaults a{}, b{};
         a.m.d_bigPresent = b.m.d_bigPresent = 1;
         // The leading zeros do not change the number, so the two texts are equal in value
         // although they differ as strings.
         a.d_big = "-000123456789012345678901234567891";
         b.d_big = "-123456789012345678901234567891";
         return k::Defaults::equal(&a, &b);
       }},
      {"bits past the count ignored", 1,
       [](Store& st) {
         Defaults a{}, b{};
         a.m.d_bstrPresent = b.m.d_bstrPresent = 1;
         a.d_bstr = bits(st, "101");
         b.d_bstr = a.d_bstr;
         // Both hold the bits 101. The helper's octet is 0xBF, with the spare bits set, and this
         // one is 0xA0, so a comparison of whole octets would call them different.
         b.d_bstr.data = st.array<unsigned char>({0xA0});
         return k::Defaults::equal(&a, &b);
       }},
      {"bit strings of other counts", 0,
       [](Store& st) {
         Defaults a{}, b{};
         a.m.d_bstrPresent = b.m.d_bstrPresent = 1;
         a.d_bstr = bits(st, "101");
         // The first three bits agree, so only the count tells these two apart.
         b.d_bstr = bits(st, "1010");
         return k::Defaults::equal(&a, &b);
       }},
      {"clear OPTIONAL bits, other contents", 1,
       [](Store& st) {
         Keywords a = keywords(st, false), b = keywords(st, false);
         // The members differ, but the component is absent on both sides, so its content must not
         // matter.
         b.m_ = 0;
         return k::Keywords::equal(&a, &b);
       }},
      {"OPTIONAL present and absent", 0,
       [](Store& st) {
         Keywords a = keywords(st, true), b = keywords(st, false);
         return k::Keywords::equal(&a, &b) || k::Keywords::equal(&b, &a);
       }},
      {"octets differ", 0,
       [](Store& st) {
         Keywords a = keywords(st, true), b = keywords(st, true);
         b.for_each = octets(st, {0x0A, 0x00, 0xFE});
         return k::Keywords::equal(&a, &b);
       }},
      {"strings by content", 1,
       [](Store& st) {
         Strings a{}, b{};
         // The store keeps two separate copies, so a comparison of pointers would fail here.
         a.utf8 = st.str("same");
         b.utf8 = st.str("same");
         return k::Strings::equal(&a, &b);
       }},
      {"an empty string and a null one", 0,
       [](Store&) {
         Strings a{}, b{};
         // The other string is left null. The comparison has to cope with that in either position
         // and must not take it for an empty text.
         a.utf8 = "";
         return k::Strings::equal(&a, &b) || k::Strings::equal(&b, &a);
       }},
      {"BMPStrings differ in one character", 0,
       [](Store& st) {
         Strings a = stringsAll(st), b = stringsAll(st);
         b.bmp = bmp(st, {'a', 0xE9, 0x4E2D, 0xFFFC});
         return k::Strings::equal(&a, &b);
       }},
      {"NaNs of other payloads", 1,
       [](Store&) {
         Numbers a = numbersMin(), b = numbersMin();
         a.real = std::numeric_limits<double>::quiet_NaN();
         // This NaN has another payload and another sign, and no NaN equals another under ==, so
         // the comparison needs a case of its own for them.
         b.real = -std::nan("7");
         return k::Numbers::equal(&a, &b);
       }},
      {"zero and minus zero", 0,
       [](Store&) {
         Numbers a = numbersMin(), b = numbersMin();
         a.real = 0.0;
         // Under == the two zeros would be equal. The expected result of 0 shows that reals are
         // compared by their bits.
         b.real = -0.0;
         return k::Numbers::equal(&a, &b);
       }},
      {"uint64 differs", 0,
       [](Store&) {
         Numbers a = numbersMax(), b = numbersMax();
         b.u64 -= 1;
         return k::Numbers::equal(&a, &b);
       }},
      {"CHOICE alternatives differ", 0,
       [](Store&) {
         Outer a = outerInner(innerNothing()), b = outerLater("x");
         return k::Outer::equal(&a, &b);
       }},
      {"nested CHOICE values differ", 0,
       [](Store&) {
         Outer a = outerDeepA(true), b = outerDeepA(false);
         return k::Outer::equal(&a, &b);
       }},
      {"SEQUENCE OF in another order", 0,
       [](Store& st) {
         Named_Bools a{}, b{};
         setList(a, st, {1, 0});
         setList(b, st, {0, 1});
         return k::Named_Bools::equal(&a, &b);
       }},
      {"SET OF in another order, duplicates as often", 1,
       [](Store& st) {
         Flag_List a{}, b{};
         setList(a, st, {1, 1, 0});
         setList(b, st, {0, 1, 1});
         Ints c{}, d{};
         // The same five items in two orders: -1 twice, 3 twice and 2 once. An item already
         // matched must not be used again, or the duplicates would not be counted properly.
         setList(c, st, {"3", "-1", "3", "2", "-1"});
         setList(d, st, {"-1", "2", "3", "-1", "3"});
         return k::Flag_List::equal(&a, &b) && k::Flag_List::equal(&b, &a) && k::Ints::equal(&c, &d) &&
                k::Ints::equal(&d, &c);
       }},
      {"SET OF with the same items, other counts", 0,
       [](Store& st) {
         Flag_List a{}, b{};
         setList(a, st, {1, 1, 0});
         setList(b, st, {1, 0, 0});
         Ints c{}, d{};
         // Every item of one list occurs in the other and the lengths agree. Only the counts
         // differ, two of each against one and three, so a test for mere membership would wrongly
         // call them equal.
         setList(c, st, {"3", "3", "2", "2"});
         setList(d, st, {"3", "2", "2", "2"});
         return k::Flag_List::equal(&a, &b) || k::Flag_List::equal(&b, &a) || k::Ints::equal(&c, &d) ||
                k::Ints::equal(&d, &c);
       }},
      {"SET OF equal in a prefix, other items after it", 0,
       [](Store& st) {
         Ints a{}, b{};
         // The first two items match in place and the rest do not: 4, 3 against 3, 5. The 3 is
         // found in a different position, but 4 and 5 have no partner.
         setList(a, st, {"1", "2", "4", "3"});
         setList(b, st, {"1", "2", "3", "5"});
         return k::Ints::equal(&a, &b) || k::Ints::equal(&b, &a);
       }},
      {"a SET OF inside a CHOICE in another order", 1,
       [](Store& st) {
         const Expr a = exprAnd(st, {exprValue(1), exprNot(st, exprValue(2)), exprValue(1)});
         const Expr b = exprAnd(st, {exprNot(st, exprValue(2)), exprValue(1), exprValue(1)});
         return k::Expr::equal(&a, &b);
       }},
      {"a SET OF inside a CHOICE with other counts", 0,
       [](Store& st) {
         // Three items each, with 1 twice on one side and 2 twice on the other, so the multiset
         // rule has to hold for constructed items as well.
         const Expr a = exprAnd(st, {exprValue(1), exprValue(2), exprValue(1)});
         const Expr b = exprAnd(st, {exprValue(2), exprValue(1), exprValue(2)});
         return k::Expr::equal(&a, &b) || k::Expr::equal(&b, &a);
       }},
      {"lists of other lengths", 0,
       [](Store& st) {
         Colours a{}, b{};
         setList(a, st, {colour(Colour_red)});
         setList(b, st, {colour(Colour_red), colour(Colour_red)});
         return k::Colours::equal(&a, &b);
       }},
      {"open types by bytes", 0,
       [](Store& st) {
         Payload a{}, b{};
         a.value = open(st, "<a/>");
         // The two forms mean the same in XML, but an open type is compared as the bytes that were
         // captured.
         b.value = open(st, "<a></a>");
         return k::Payload::equal(&a, &b);
       }},
      {"recursion through pointers: equal values in other objects", 1,
       [](Store& st) {
         const Expr a = exprNot(st, exprNot(st, exprValue(4)));
         // Built separately, so that no pointer is shared with a and equality has to come from
         // following both chains down to the number.
         const Expr b = exprNot(st, exprNot(st, exprValue(4)));
         return k::Expr::equal(&a, &b);
       }},
      {"recursion: a difference three levels down", 0,
       [](Store& st) {
         const Expr a = exprNot(st, exprAnd(st, {exprNot(st, exprValue(4))}));
         const Expr b = exprNot(st, exprAnd(st, {exprNot(st, exprValue(5))}));
         return k::Expr::equal(&a, &b);
       }},
      {"a tree's parent differs", 0,
       [](Store& st) {
         Tree a = leaf("x"), b = leaf("x");
         a.m.parentPresent = b.m.parentPresent = 1;
         a.parent = st.one(leaf("p"));
         b.parent = st.one(leaf("q"));
         return k::Tree::equal(&a, &b);
       }},
      {"copied DEFAULT by effective value", 1,
       [](Store&) {
         // In a the kind is absent and in b it is present with its default, so both have the same
         // effective value.
         Copied a{}, b{};
         b.m.kindPresent = 1;
         b.kind = Copied_kind_plain;
         return k::Copied::equal(&a, &b);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Store st;
    // The functions are combined with logical and bitwise operators, so the result is brought down
    // to 1 or 0 before it is compared.
    EXPECT_EQ(c.want, c.compare(st) ? 1 : 0);
  }
}

// xerPrint_ writes the value in the tool's form and reports a stream that
// cannot be written.
TEST(Constructs, Print) {
  Store st;
  Tree root = leaf("r");
  setList(root.children, st, {leaf("c\xC3\xA9")});
  const std::string text = dump<k::Tree>(root);
  EXPECT_EQ(0u, text.find("Tree {\n")) << text;
  EXPECT_NE(std::string::npos, text.find("label \"r\"")) << text;
  // The escape in the expected text is spelled out with backslashes: bytes outside ASCII are
  // printed as \xC3\xA9 and not copied into the output.
  EXPECT_NE(std::string::npos, text.find("label \"c\\xC3\\xA9\"")) << text;
  // An absent optional component is left out of the print altogether, so its name must not appear.
  EXPECT_EQ(std::string::npos, text.find("parent")) << text;
  EXPECT_EQ(std::string::npos, text.find("(print failed)")) << text;

  // A stream opened for reading alone refuses any write, which gives a simple way to make printing
  // fail without touching a real file.
  FILE* readOnly = std::fopen("/dev/null", "r");
  ASSERT_NE(nullptr, readOnly);
  EXPECT_EQ(-1, xerPrint_Tree(readOnly, &root));
  std::fclose(readOnly);
}

// A constructed type of another module held by reference, with and without
// a DEFAULT.
TEST(ConstructsCross, ReferenceToAnotherModule) {
  Cross v{};
  // kind is left absent in rec, so CANONICAL writes plain for it, while the absent d_rec as a
  // whole appears with its own default, id 1 and fancy-kind. The expected document has both
  // defaults next to each other.
  v.rec.id = 5;
  v.rec.m.notePresent = 1;
  v.rec.note = "n";
  roundTrip<k::Cross>(v);
  EXPECT_EQ("<Cross><rec><id>5</id><kind><plain/></kind><note>n</note></rec>"
            "<d-rec><id>1</id><kind><fancy-kind/></kind></d-rec></Cross>",
            canonical<k::Cross>(v));
  v.m.d_recPresent = 1;
  // Now d_rec is present with its inner kind absent. The default of kind applies here and not the
  // fancy-kind that belongs to the default of d_rec.
  v.d_rec.id = 2;
  roundTrip<k::Cross>(v);
  decodeEach<k::Cross>("<Cross><rec><id>0</id></rec></Cross>", [](const Cross& got) {
    // The bit is clear although the members are filled, so a reader of the value can still tell a
    // default from a component that came in the document.
    EXPECT_EQ(0u, got.m.d_recPresent);
    EXPECT_EQ(1, got.d_rec.id);
    EXPECT_EQ(Base_Record_kind_fancy_kind, got.d_rec.kind);
  });
}

}  // namespace
