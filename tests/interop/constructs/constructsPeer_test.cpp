// ConstructsPeer.asn1 on both sides: for values of every type, asn1c's
// decoder reads our BASIC and CANONICAL documents, asn1c's encoders write
// the value it read, and our decoders read those documents back (through
// both readers) as the value we started from. asn1c's CANONICAL bytes must
// be ours. Where asn1c departs, the difference is listed in kExpected with
// its reason; a difference not listed fails, and so does a listed one that
// no longer occurs.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Constructs_PeerDec.hpp"
#include "interopUtil.h"

namespace {

#define XER_CODEC(T, NAME)                                                              \
  struct k_##T {                                                                        \
    using C = ::T;                                                                      \
    using Handler = ::T##SAXHandler;                                                    \
    static constexpr const char* name = NAME;                                           \
    static int enc(ASN1CTXT* c, const C* v, const char* n) { return xerEnc_##T(c, v, n); } \
    static int equal(const C* a, const C* b) { return xerEqual_##T(a, b); }             \
    static int print(FILE* f, const C* v) { return xerPrint_##T(f, v); }                \
  };
XER_CODEC(Base_Record, "Base-Record")
XER_CODEC(Mixed_Set, "Mixed-Set")
XER_CODEC(Flag_List, "Flag-List")
XER_CODEC(Colours, "Colours")
XER_CODEC(Inner, "Inner")
XER_CODEC(Outer, "Outer")
XER_CODEC(Choices, "Choices")
XER_CODEC(Strings, "Strings")
XER_CODEC(Tree, "Tree")
XER_CODEC(Copied, "Copied")
XER_CODEC(Numbers, "Numbers")
XER_CODEC(Version, "Version")
XER_CODEC(Colour, "Colour")
XER_CODEC(Named_Bools, "Named-Bools")
XER_CODEC(Ints, "Ints")
XER_CODEC(Keywords, "Keywords")
XER_CODEC(Defaults, "Defaults")
XER_CODEC(Extended, "Extended")
XER_CODEC(Expr, "Expr")
XER_CODEC(Copied_Too, "Copied-Too")
XER_CODEC(Payload, "Payload")
XER_CODEC(Empty_Seq, "Empty-Seq")
XER_CODEC(Wrapped, "Wrapped")
XER_CODEC(Alias, "Alias")
XER_CODEC(FILE_, "FILE")
XER_CODEC(Tree_children, "Tree-children")
#undef XER_CODEC

// What may differ between asn1c and us for one value.
const char* const kRefusesBasic = "asn1c refuses our BASIC document";
const char* const kRefusesCanonical = "asn1c refuses our CANONICAL document";
const char* const kCannotWriteBasic = "asn1c cannot write BASIC";
const char* const kCannotWriteCanonical = "asn1c cannot write CANONICAL";
const char* const kReadsBasicOther = "asn1c's BASIC document reads back as another value";
const char* const kReadsCanonicalOther = "asn1c's CANONICAL document reads back as another value";
const char* const kCanonicalBytes = "asn1c's CANONICAL bytes are not ours";

template <class K>
std::string printed(const typename K::C& v) {
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  if (f == nullptr) return "(no print)";
  K::print(f, &v);
  std::fclose(f);
  std::string s(text, size);
  std::free(text);
  return s;
}

template <class K>
std::string ours(const typename K::C& v, bool canonical) {
  ASN1XEREncodeBuffer enc(static_cast<uint8_t>(canonical ? 1 : 0));
  ASN1CTXT* c = enc.getCtxtPtr();
  int stat = canonical ? 0 : xerEncStartDocument(c);
  if (stat == 0) stat = K::enc(c, &v, nullptr);
  if (stat == 0) stat = xerEncEndDocument(c);
  if (stat != 0) throw std::runtime_error("our encoder fails: " + std::to_string(stat));
  return std::string(reinterpret_cast<const char*>(enc.getMsgPtr()), enc.getMsgLen());
}

// Whether both readers take doc as want; the first failure into why.
template <class K>
bool readsAs(const std::string& doc, const typename K::C& want, std::string& why) {
  for (bool expat : {false, true}) {
    ASN1XERDecodeBuffer buf(reinterpret_cast<const unsigned char*>(doc.data()),
                            static_cast<uint32_t>(doc.size()));
    typename K::C got{};
    typename K::Handler handler(buf, &got);
    handler.init(0);
    int stat;
    try {
      if (expat) {
        OSXMLExpatReader reader(&handler);
        stat = buf.decodeXML(&reader);
      } else {
        OSXMLLibxml2Reader reader(&handler);
        stat = buf.decodeXML(&reader);
      }
    } catch (OSRTSAXExceptionImpl& e) {
      stat = e.getStatus();
    }
    const char* rd = expat ? "expat" : "libxml2";
    if (stat != 0) {
      why = std::string(rd) + " refuses it: status " + std::to_string(stat) + " at " +
            handler.getErrorElement();
      return false;
    }
    if (!K::equal(&want, &got)) {
      why = std::string(rd) + " reads:\n" + printed<K>(got);
      return false;
    }
  }
  return true;
}

// The differences seen for v, each with what shows it. asn1c reads our
// BASIC and CANONICAL documents of v, or else peerInput alone: v in the
// form asn1c itself takes, where it refuses ours.
template <class K>
std::map<std::string, std::string> observe(const typename K::C& v, const char* peerInput) {
  std::map<std::string, std::string> seen;
  const std::string canonical = ours<K>(v, true);
  for (bool canon : {false, true}) {
    if (peerInput != nullptr && canon) break;
    const std::string doc = peerInput != nullptr ? peerInput : canon ? canonical : ours<K>(v, false);
    const interop::PeerRun run = interop::runPeer(K::name, doc);
    if (run.exitCode == interop::PeerRun::DECODE_FAILED) {
      seen[canon ? kRefusesCanonical : kRefusesBasic] = doc + "\n" + run.err;
      continue;
    }
    if (run.exitCode < 0 || run.exitCode == 1 || run.exitCode == 2)
      throw std::runtime_error("the peer failed: " + run.err);
    std::string why;
    if (!run.hasBasic)
      seen[kCannotWriteBasic] = run.err;
    else if (!readsAs<K>(run.basic, v, why))
      seen[kReadsBasicOther] = run.basic + "\n" + why;
    if (!run.hasCanonical) {
      seen[kCannotWriteCanonical] = run.err;
    } else {
      if (!readsAs<K>(run.canonical, v, why)) seen[kReadsCanonicalOther] = run.canonical + "\n" + why;
      if (run.canonical != canonical)
        seen[kCanonicalBytes] = "ours:  " + canonical + "\nasn1c: " + run.canonical;
    }
  }
  return seen;
}

// Storage for what a value points into.
struct Store {
  std::vector<std::shared_ptr<void>> keep;
  template <class T>
  T* array(std::vector<T> items) {
    auto p = std::make_shared<std::vector<T>>(std::move(items));
    keep.push_back(p);
    return p->empty() ? nullptr : p->data();
  }
};

struct Row {
  const char* name;
  std::function<std::map<std::string, std::string>(Store&)> observe;
};

template <class L>
using ItemOf = std::remove_reference_t<decltype(*std::declval<L&>().elem)>;
template <class L>
L list(Store& st, std::vector<ItemOf<L>> items) {
  L l{};
  l.n = static_cast<uint32_t>(items.size());
  l.elem = st.array(std::move(items));
  return l;
}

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

template <class K>
Row row(const char* name, std::function<typename K::C(Store&)> make,
        const char* peerInput = nullptr) {
  return {name, [make, peerInput](Store& st) { return observe<K>(make(st), peerInput); }};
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
                      [](Store&) {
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
                      }),
      row<k_Extended>("Extended with its additions, asn1c's order in",
                      [](Store&) {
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
                      },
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

struct Expected {
  const char* row;
  const char* difference;
  const char* reason;
};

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

class ConstructsPeer : public ::testing::TestWithParam<size_t> {};

TEST_P(ConstructsPeer, BothWays) {
  const Row& r = rows()[GetParam()];
  Store st;
  const auto seen = r.observe(st);
  std::set<std::string> listed;
  for (const Expected& e : kExpected) {
    if (std::string(e.row) != r.name) continue;
    listed.insert(e.difference);
    EXPECT_EQ(1u, seen.count(e.difference))
        << "listed but no longer seen: " << e.difference << " (" << e.reason << ")";
  }
  for (const auto& d : seen)
    EXPECT_EQ(1u, listed.count(d.first)) << "not listed: " << d.first << "\n" << d.second;
}

INSTANTIATE_TEST_SUITE_P(Rows, ConstructsPeer, ::testing::Range<size_t>(0, rows().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) {
                           std::string n = rows()[i.param].name;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
