// ConstructsPeer.asn1 on both sides, values of every type: asn1c reads our
// documents and writes its own, which we read back as the value we wrote
// (see peerTable.h). Where asn1c departs, the difference is listed in
// kExpected with its reason.

#include "Constructs_PeerDec.hpp"
#include "peerTable.h"

namespace {

using peertable::Expected;
using peertable::kCannotWriteCanonical;
using peertable::kCanonicalBytes;
using peertable::kReadsBasicOther;
using peertable::kReadsCanonicalOther;
using peertable::kRefusesBasic;
using peertable::kRefusesCanonical;
using peertable::list;
using peertable::Row;
using peertable::row;
using peertable::Store;

XER_PEER_CODEC(Base_Record, "Base-Record")
XER_PEER_CODEC(Mixed_Set, "Mixed-Set")
XER_PEER_CODEC(Flag_List, "Flag-List")
XER_PEER_CODEC(Colours, "Colours")
XER_PEER_CODEC(Inner, "Inner")
XER_PEER_CODEC(Outer, "Outer")
XER_PEER_CODEC(Choices, "Choices")
XER_PEER_CODEC(Strings, "Strings")
XER_PEER_CODEC(Tree, "Tree")
XER_PEER_CODEC(Copied, "Copied")
XER_PEER_CODEC(Numbers, "Numbers")
XER_PEER_CODEC(Version, "Version")
XER_PEER_CODEC(Colour, "Colour")
XER_PEER_CODEC(Named_Bools, "Named-Bools")
XER_PEER_CODEC(Ints, "Ints")
XER_PEER_CODEC(Keywords, "Keywords")
XER_PEER_CODEC(Defaults, "Defaults")
XER_PEER_CODEC(Extended, "Extended")
XER_PEER_CODEC(Expr, "Expr")
XER_PEER_CODEC(Copied_Too, "Copied-Too")
XER_PEER_CODEC(Payload, "Payload")
XER_PEER_CODEC(Empty_Seq, "Empty-Seq")
XER_PEER_CODEC(Wrapped, "Wrapped")
XER_PEER_CODEC(Alias, "Alias")
XER_PEER_CODEC(FILE_, "FILE")
XER_PEER_CODEC(Tree_children, "Tree-children")

// Colour is extensible: a value and the element of an unknown identifier.
Colour colour(Colour_Value v) {
  Colour c{};
  c.value = v;
  return c;
}

Inner innerNum(int32_t n) {
  Inner v{};
  v.t = Inner_num;
  v.u.num = n;
  return v;
}

Outer outerOf(const Inner& in) {
  Outer v{};
  v.t = Outer_inner;
  v.u.inner = in;
  return v;
}


Extended extendedWithAdditions(Store&) {
  Extended v{};
  v.version = 0;
  v.first = 0;
  v.m.addedPresent = 1;
  v.added = 1;
  v.m.g1Present = 1;
  v.g1 = "g";
  v.m.g2Present = 1;
  v.g2 = 7;
  return v;
}

const std::vector<Row>& rows() {
  static const std::vector<Row> r = {
      row<k_Base_Record>("Base-Record, kind and note absent",
                         [](Store&) {
                           Base_Record v{};
                           v.id = 4294967295LL;
                           return v;
                         }),
      row<k_Base_Record>("Base-Record, every component",
                         [](Store&) {
                           Base_Record v{};
                           v.id = 7;
                           v.m.kindPresent = 1;
                           v.kind = Base_Record_kind_fancy_kind;
                           v.m.notePresent = 1;
                           v.note = "n\xC3\xBC <&>";
                           return v;
                         }),
      row<k_Inner>("Inner num", [](Store&) { return innerNum(-2147483647 - 1); }),
      row<k_Inner>("Inner text",
                   [](Store&) {
                     Inner v{};
                     v.t = Inner_text;
                     v.u.text = "a&b";
                     return v;
                   }),
      row<k_Inner>("Inner nothing",
                   [](Store&) {
                     Inner v{};
                     v.t = Inner_nothing;
                     return v;
                   }),
      row<k_Outer>("Outer, the extension alternative",
                   [](Store&) {
                     Outer v{};
                     v.t = Outer_later;
                     v.u.later = "later <&>";
                     return v;
                   }),
      row<k_Choices>("Choices of every alternative",
                     [](Store& st) {
                       Outer deepA{}, deepB{}, later{};
                       deepA.t = Outer_deep_2;
                       deepA.u.deep.t = Outer_deep_a;
                       deepA.u.deep.u.a = 1;
                       deepB.t = Outer_deep_2;
                       deepB.u.deep.t = Outer_deep_b;
                       static const unsigned char b[] = {0x0A, 0xFF};
                       deepB.u.deep.u.b.octetCount = 2;
                       deepB.u.deep.u.b.data = b;
                       later.t = Outer_later;
                       later.u.later = "v";
                       return list<Choices>(st, {outerOf(innerNum(3)), deepA, deepB, later});
                     }),
      row<k_Choices>("Choices empty", [](Store&) { return Choices{}; }),
      row<k_Flag_List>("Flag-List in order",
                       [](Store& st) { return list<Flag_List>(st, {0, 1, 1}); }),
      row<k_Flag_List>("Flag-List out of order",
                       [](Store& st) { return list<Flag_List>(st, {1, 0, 1}); }),
      row<k_Flag_List>("Flag-List empty", [](Store&) { return Flag_List{}; }),
      row<k_Colours>("Colours",
                     [](Store& st) {
                       return list<Colours>(st, {colour(Colour_blue), colour(Colour_red), colour(Colour_green)});
                     }),
      row<k_Mixed_Set>("Mixed-Set",
                       [](Store&) {
                         Mixed_Set v{};
                         v.pick.t = Mixed_Set_pick_inner_2;
                         v.pick.u.inner.t = Mixed_Set_pick_inner_b;
                         v.pick.u.inner.u.b = 1;
                         v.num = 9;
                         v.app = "app";
                         v.name = "name";
                         v.ver = 2;
                         v.flag = 0;
                         return v;
                       }),
      row<k_Copied>("Copied",
                    [](Store&) {
                      Copied v{};
                      v.id = 1;
                      v.m.kindPresent = 1;
                      v.kind = Copied_kind_fancy_kind;
                      v.extra = 1;
                      return v;
                    }),
      row<k_Strings>("Strings of the character types",
                     [](Store& st) {
                       Strings v{};
                       v.utf8 = "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC <a>";
                       v.m.numericPresent = 1;
                       v.numeric = "0 12";
                       v.m.printablePresent = 1;
                       v.printable = "A-z (1)";
                       v.m.ia5Present = 1;
                       v.ia5 = "x < y & z";
                       v.m.visiblePresent = 1;
                       v.visible = "'vis'";
                       v.m.bmpPresent = 1;
                       v.bmp.charCount = 2;
                       v.bmp.data = st.array<uint16_t>({0x62, 0xE9});
                       v.m.universalPresent = 1;
                       v.universal.charCount = 2;
                       v.universal.data = st.array<uint32_t>({0x75, 0x1F600});
                       v.m.descrPresent = 1;
                       v.descr = "descr";
                       v.m.genPresent = 1;
                       v.gen = "20240229123456.5Z";
                       return v;
                     }),
      row<k_Strings>("Strings, empty UTF8String",
                     [](Store&) {
                       Strings v{};
                       v.utf8 = "";
                       return v;
                     }),
      row<k_Strings>("Strings of the ISO 2022 types",
                     [](Store&) {
                       Strings v{};
                       v.utf8 = "u";
                       v.m.teletexPresent = 1;
                       v.teletex = "tel";
                       v.m.t61Present = 1;
                       v.t61 = "t61";
                       v.m.videotexPresent = 1;
                       v.videotex = "vid";
                       v.m.graphicPresent = 1;
                       v.graphic = "gra";
                       v.m.generalPresent = 1;
                       v.general = "gen";
                       return v;
                     }),
      row<k_Strings>("Strings of the ISO 2022 types, asn1c's hex in",
                     [](Store&) {
                       Strings v{};
                       v.utf8 = "u";
                       v.m.teletexPresent = 1;
                       v.teletex = "tel";
                       v.m.generalPresent = 1;
                       v.general = "gen";
                       return v;
                     },
                     "<Strings><utf8>u</utf8><teletex>74656C</teletex>"
                     "<general>67656E</general></Strings>"),
      row<k_Strings>("Strings with UTCTime",
                     [](Store&) {
                       Strings v{};
                       v.utf8 = "u";
                       v.m.utcPresent = 1;
                       v.utc = "991231235959Z";
                       return v;
                     }),
      row<k_Tree>("Tree",
                  [](Store& st) {
                    Tree* up = st.array<Tree>({Tree{}});
                    up->label = "up";
                    Tree leaf{}, mid{};
                    leaf.label = "leaf";
                    mid.label = "mid";
                    mid.children = list<Tree_children_2>(st, {leaf});
                    mid.m.parentPresent = 1;
                    mid.parent = up;
                    Tree root{};
                    root.label = "root";
                    root.children = list<Tree_children_2>(st, {mid, leaf});
                    return root;
                  }),
      row<k_Numbers>("Numbers within 64 bits",
                     [](Store&) {
                       Numbers v{};
                       v.i32 = -2147483647 - 1;
                       v.i64 = INT64_MIN;
                       v.big = "-9223372036854775808";
                       v.open = "9223372036854775807";
                       v.ext = "127";
                       v.real = 0.1;
                       return v;
                     }),
      row<k_Numbers>("Numbers beyond 64 bits",
                     [](Store&) {
                       Numbers v{};
                       v.i64 = INT64_MAX;
                       v.big = "-1234567890123456789012345678901234567890";
                       v.open = "18446744073709551616";
                       v.ext = "1";
                       v.real = -2.5;
                       return v;
                     }),
      row<k_Version>("Version", [](Store&) { return Version{255}; }),
      row<k_Colour>("Colour", [](Store&) { return colour(Colour_green); }),
      row<k_Named_Bools>("Named-Bools",
                         [](Store& st) { return list<Named_Bools>(st, {1, 0}); }),
      row<k_Ints>("Ints in order",
                  [](Store& st) { return list<Ints>(st, {"-5", "0", "5"}); }),
      row<k_Keywords>("Keywords",
                      [](Store& st) {
                        Keywords v{};
                        v.int_ = 9;
                        v.struct_ = 1;
                        v.for_each.octetCount = 3;
                        v.for_each.data = st.array<unsigned char>({0x00, 0x7F, 0xFF});
                        v.m.m_Present = 1;
                        v.m_ = 1;
                        return v;
                      }),
      row<k_Defaults>("Defaults, every one absent", [](Store&) { return Defaults{}; }),
      row<k_Defaults>("Defaults, every one present and not the default",
                      [](Store& st) {
                        Defaults v{};
                        v.m.d_intPresent = 1;
                        v.d_int = "-7";
                        v.m.d_namedPresent = 1;
                        v.d_named = 0;
                        v.m.d_boolPresent = 1;
                        v.d_bool = 0;
                        v.m.d_enumPresent = 1;
                        v.d_enum = colour(Colour_blue);
                        v.m.d_octetsPresent = 1;
                        v.d_octets.octetCount = 1;
                        v.d_octets.data = st.array<unsigned char>({0x5A});
                        v.m.d_utf8Present = 1;
                        v.d_utf8 = "autre";
                        v.m.d_timePresent = 1;
                        v.d_time = "20000101000000Z";
                        v.m.d_choicePresent = 1;
                        v.d_choice.t = Inner_text;
                        v.d_choice.u.text = "t";
                        v.m.d_bmpPresent = 1;
                        v.d_bmp.charCount = 1;
                        v.d_bmp.data = st.array<uint16_t>({0x263A});
                        v.m.d_intsPresent = 1;
                        v.d_ints = list<Defaults_d_ints>(st, {9});
                        v.m.d_seqPresent = 1;
                        v.d_seq.id = 2;
                        v.d_seq.extra = 0;
                        v.m.d_refPresent = 1;
                        v.d_ref = 100;
                        return v;
                      }),
      row<k_Extended>("Extended, roots only",
                      [](Store&) {
                        Extended v{};
                        v.version = 1;
                        v.first = 10;
                        v.tail = 1;
                        return v;
                      }),
      row<k_Extended>("Extended with its additions",
                      extendedWithAdditions),
      row<k_Extended>("Extended with its additions, asn1c's order in",
                      extendedWithAdditions,
                      "<Extended><version>0</version><first>0</first><tail>0</tail>"
                      "<added><true/></added><g1>g</g1><g2>7</g2></Extended>"),
      row<k_Named_Bools>("Named-Bools, asn1c's form in",
                         [](Store& st) { return list<Named_Bools>(st, {1, 0}); },
                         "<Named-Bools><true/><false/></Named-Bools>"),
      row<k_Expr>("Expr, nested",
                  [](Store& st) {
                    Expr* one = st.array<Expr>({Expr{}});
                    one->t = Expr_value;
                    one->u.value = -100;
                    Expr neg{};
                    neg.t = Expr_not;
                    neg.u.not_ = one;
                    Expr v{};
                    v.t = Expr_and_2;
                    v.u.and_ = list<Expr_and>(st, {neg, *one});
                    return v;
                  }),
      row<k_Copied_Too>("Copied-Too",
                        [](Store&) {
                          Copied_Too v{};
                          v.first = 1;
                          v.id = 0;
                          v.m.notePresent = 1;
                          v.note = "n";
                          return v;
                        }),
      row<k_Payload>("Payload",
                     [](Store&) {
                       Payload v{};
                       v.type_id.arcCount = 3;
                       v.type_id.arcs[0] = 1;
                       v.type_id.arcs[1] = 3;
                       v.type_id.arcs[2] = 6;
                       static const char typed[] = "<INTEGER>5</INTEGER>";
                       v.value.octetCount = sizeof typed - 1;
                       v.value.data = reinterpret_cast<const unsigned char*>(typed);
                       return v;
                     }),
      row<k_Payload>("Payload, asn1c's hex in",
                     [](Store&) {
                       Payload v{};
                       v.type_id.arcCount = 3;
                       v.type_id.arcs[0] = 1;
                       v.type_id.arcs[1] = 3;
                       v.type_id.arcs[2] = 6;
                       static const char typed[] = "<INTEGER>5</INTEGER>";
                       v.value.octetCount = sizeof typed - 1;
                       v.value.data = reinterpret_cast<const unsigned char*>(typed);
                       return v;
                     },
                     "<Payload><type-id>1.3.6</type-id><value>020105</value></Payload>"),
      row<k_Empty_Seq>("Empty-Seq", [](Store&) { return Empty_Seq{}; }),
      row<k_Wrapped>("Wrapped",
                     [](Store&) {
                       Wrapped v{};
                       v.i32 = 1;
                       v.i64 = 2;
                       v.big = "3";
                       v.open = "4";
                       v.ext = "5";
                       v.real = 1024;
                       return v;
                     }),
      row<k_Alias>("Alias",
                   [](Store&) {
                     Alias v{};
                     v.label = "alias";
                     return v;
                   }),
      row<k_FILE_>("FILE", [](Store&) { return FILE_{1}; }),
      row<k_Tree_children>("Tree-children",
                           [](Store& st) { return list<Tree_children>(st, {1, 1, 0}); }),
  };
  return r;
}

// asn1c 0.9.28's departures, one a line.
const char* const kEmptyContent = "asn1c writes empty content as <x></x>, not <x/>, in CANONICAL";
const char* const kIso2022Hex =
    "asn1c reads and writes TeletexString, T61String, VideotexString, GraphicString and "
    "GeneralString as hexadecimal octets, not as characters";
const char* const kBeyond64 = "asn1c's decoder refuses an INTEGER beyond its long";
const char* const kAbsentDefault =
    "asn1c leaves an absent DEFAULT out of CANONICAL; we write the default value";
const char* const kNamedItems =
    "asn1c drops the identifier of a SEQUENCE OF or SET OF item whose type takes the value-list "
    "form (<true/>, a CHOICE's alternative) and refuses the item inside it";
const char* const kTailFirst =
    "asn1c puts the root component after the second extension marker before the extension "
    "additions, and reads and writes only that order";
const Expected kExpected[] = {
    {"Base-Record, kind and note absent", kCanonicalBytes, kAbsentDefault},
    {"Inner nothing", kCanonicalBytes, kEmptyContent},
    {"Choices empty", kCanonicalBytes, kEmptyContent},
    {"Flag-List empty", kCanonicalBytes, kEmptyContent},
    {"Strings, empty UTF8String", kCanonicalBytes, kEmptyContent},
    {"Strings of the ISO 2022 types", kRefusesBasic, kIso2022Hex},
    {"Strings of the ISO 2022 types", kRefusesCanonical, kIso2022Hex},
    {"Strings of the ISO 2022 types, asn1c's hex in", kReadsBasicOther, kIso2022Hex},
    {"Strings of the ISO 2022 types, asn1c's hex in", kReadsCanonicalOther, kIso2022Hex},
    {"Strings of the ISO 2022 types, asn1c's hex in", kCanonicalBytes, kIso2022Hex},
    {"Strings with UTCTime", kCannotWriteCanonical, "asn1c fails to write any UTCTime in CANONICAL"},
    {"Tree", kCanonicalBytes, kEmptyContent},
    {"Numbers within 64 bits", kCanonicalBytes,
     "CANONICAL REAL: asn1c writes the fewest digits that name the double (1.0E-1), we write "
     "21 significant digits; both read back as the same double"},
    {"Numbers beyond 64 bits", kRefusesBasic, kBeyond64},
    {"Numbers beyond 64 bits", kRefusesCanonical, kBeyond64},
    {"Named-Bools", kRefusesBasic, kNamedItems},
    {"Named-Bools", kRefusesCanonical, kNamedItems},
    {"Keywords", kCanonicalBytes, kEmptyContent},
    {"Defaults, every one absent", kCanonicalBytes, kEmptyContent},
    {"Defaults, every one present and not the default", kCanonicalBytes, kEmptyContent},
    {"Extended with its additions", kRefusesBasic, kTailFirst},
    {"Extended with its additions", kRefusesCanonical, kTailFirst},
    {"Extended with its additions, asn1c's order in", kReadsBasicOther, kTailFirst},
    {"Extended with its additions, asn1c's order in", kReadsCanonicalOther, kTailFirst},
    {"Extended with its additions, asn1c's order in", kCanonicalBytes, kTailFirst},
    {"Named-Bools, asn1c's form in", kCanonicalBytes, kNamedItems},
    {"Expr, nested", kRefusesBasic, kNamedItems},
    {"Expr, nested", kRefusesCanonical, kNamedItems},
    {"Copied-Too", kCanonicalBytes, kAbsentDefault},
    {"Payload", kRefusesBasic, "asn1c reads ANY only as hexadecimal BER octets"},
    {"Payload", kRefusesCanonical, "asn1c reads ANY only as hexadecimal BER octets"},
    {"Payload, asn1c's hex in", kReadsBasicOther,
     "asn1c writes ANY as spaced hexadecimal BER octets, which we hold as the open type's text"},
    {"Payload, asn1c's hex in", kCannotWriteCanonical, "asn1c fails to write any ANY in CANONICAL"},
    {"Empty-Seq", kCanonicalBytes, kEmptyContent},
    {"Alias", kCanonicalBytes, kEmptyContent},
};

XER_PEER_SUITE(ConstructsPeer, rows, kExpected);

}  // namespace
