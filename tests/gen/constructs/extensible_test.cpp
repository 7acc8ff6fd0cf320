// The code xerrt-gen writes for extensible types (Extensible.asn1, and the
// same types in ExtensibleImplied.asn1, extensible by EXTENSIBILITY IMPLIED,
// and in ExtensibleClosed.asn1, not extensible): unknown elements of a
// SEQUENCE or SET are skipped with their subtrees, unknown CHOICE
// alternatives and ENUMERATED identifiers are kept as their captured
// elements and written back unchanged, and the types that are not
// extensible refuse the same documents.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "ExtensibleDec.hpp"
#include "Extensible_ClosedDec.hpp"
#include "Extensible_ImpliedDec.hpp"
#include "gen/genTestUtil.hpp"

namespace {

using namespace gentest;

// The functions of one type in each of the three modules.
#define XER_CODEC(K, T)                                                                    \
  struct K {                                                                               \
    using C = ::T;                                                                         \
    using Handler = ::T##SAXHandler;                                                       \
    static int enc(ASN1CTXT* c, const C* v, const char* name) { return xerEnc_##T(c, v, name); } \
    static int equal(const C* a, const C* b) { return xerEqual_##T(a, b); }                \
    static int print(FILE* f, const C* v) { return xerPrint_##T(f, v); }                  \
  };
#define XER_CODECS(T)        \
  namespace ext {            \
  XER_CODEC(T, T)            \
  }                          \
  namespace imp {            \
  XER_CODEC(T, Imp_##T)      \
  }                          \
  namespace cl {             \
  XER_CODEC(T, Cl_##T)       \
  }
XER_CODECS(Shade)
XER_CODECS(Pick)
XER_CODECS(Rec)
XER_CODECS(Bag)
XER_CODECS(Holder)
XER_CODECS(Reply)
namespace ext {
XER_CODEC(Opens, Opens)
}
#undef XER_CODECS
#undef XER_CODEC

// Decodes doc through both readers, from memory and one byte a read, and
// hands each value to check while its memory lives.
template <class K, class F>
void decodeEach(const std::string& doc, F check) {
  for (Rd rd : kEveryRd) {
    for (bool oneByte : {false, true}) {
      SCOPED_TRACE(std::string(rdName(rd)) + (oneByte ? ", one byte a read" : ", memory"));
      auto buf = source(doc, oneByte);
      // Whatever the handler leaves alone stays as garbage.
      typename K::C got;
      std::memset(static_cast<void*>(&got), 0xA5, sizeof got);
      std::string element;
      const int status = decode<K>(*buf, rd, &got, &element);
      ASSERT_EQ(0, status) << doc << "\nelement: " << element;
      check(got);
    }
  }
}

template <class K>
void decodesTo(const std::string& doc, const typename K::C& want) {
  decodeEach<K>(doc, [&](const typename K::C& got) {
    EXPECT_TRUE(K::equal(&want, &got)) << doc << "\nwant:\n" << dump<K>(want) << "got:\n" << dump<K>(got);
  });
}

// The status and error element of decoding doc, through each reader.
template <class K>
void refuses(const std::string& doc, int status, const std::string& element) {
  for (Rd rd : kEveryRd) {
    SCOPED_TRACE(rdName(rd));
    auto buf = source(doc, false);
    typename K::C got{};
    std::string elem;
    EXPECT_EQ(status, decode<K>(*buf, rd, &got, &elem)) << doc;
    EXPECT_EQ(element, elem) << doc;
  }
}

// The C types of the extensible modules and of the closed one share their
// constants' values.
constexpr int num(int v) { return v; }
static_assert(num(Pick_unknown_) == num(Imp_Pick_unknown_) && num(Shade_unknown_) == num(Imp_Shade_unknown_) &&
                  num(Shade_unknown_) == 6 && num(Holder_mode_unknown_) == num(Imp_Holder_mode_unknown_) &&
                  num(Holder_alt_unknown_) == num(Imp_Holder_alt_unknown_),
              "the same items in both modules");

// An ENUMERATED value of any of the modules: a plain enum where it is not
// extensible.
template <class E>
E enumValue(int v) {
  E e{};
  if constexpr (std::is_enum_v<E>) {
    e = static_cast<E>(v);
  } else {
    e.value = static_cast<decltype(e.value)>(v);
  }
  return e;
}

// The value of Rec that the documents below hold, in each module.
template <class C>
C rec() {
  C v{};
  v.id = 3;
  v.m.namePresent = 1;
  v.name = "n";
  v.shade = enumValue<decltype(v.shade)>(1);  // blue
  return v;
}

template <class C>
C bag() {
  C v{};
  v.a = 4;
  v.b = 1;
  return v;
}

// Unknown elements of an extensible SEQUENCE or SET: wherever they stand
// among the components and whatever they hold, they are skipped and the
// value is the one without them, in both extensible modules; the module
// that is not extensible refuses the document, naming the element.
TEST(Extensible, UnknownElementsSkipped) {
  const std::string deep = "<a><b><c><d><e><f><g>1</g></f></e></d></c></b><id>9</id><shade><red/></shade></a>";
  const struct {
    const char* name;
    std::string before, between, after;  // around and between the components
    const char* unknown;                 // the first unknown element's name
  } cases[] = {
      {"at the start", "<later>1</later>", "", "", "later"},
      {"in the middle", "", "<later/>", "", "later"},
      {"at the end", "", "", "<later>x</later>", "later"},
      {"everywhere, one after another", "<u1/><u2>2</u2>", "<u3><u4/></u3><u5/>", "<u6>6</u6><u7/>", "u1"},
      {"holding a deep subtree with components' names in it", "", "<later>" + deep + "</later>", "", "later"},
      {"holding text, escapes, references and CDATA", "",
       "<later>a &amp; b<bel/>c<![CDATA[<x>]]>&#x41;<nul/>d</later>", "", "later"},
      {"holding text beside elements", "", "<later>t<x>u</x>v<y/>w</later>", "", "later"},
      {"with attributes, and white space around", "\n  <later a=\"1\" b='&lt;'>\n   <x c=\"2\"/>\n  </later>\n", "",
       "\n", "later"},
      {"named as the document element", "", "<Rec><id>1</id></Rec>", "", "Rec"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      SCOPED_TRACE("SEQUENCE");
      const std::string doc = "<Rec>" + c.before + "<id>3</id><name>n</name>" + c.between +
                              "<shade><blue/></shade>" + c.after + "</Rec>";
      decodesTo<ext::Rec>(doc, rec<::Rec>());
      decodesTo<imp::Rec>(doc, rec<::Imp_Rec>());
      refuses<cl::Rec>(doc, ERR_NAME_NOT_FOUND, c.unknown);
    }
    {
      SCOPED_TRACE("SET");
      const std::string doc = "<Bag>" + c.before + "<b><true/></b>" + c.between + "<a>4</a>" + c.after + "</Bag>";
      decodesTo<ext::Bag>(doc, bag<::Bag>());
      decodesTo<imp::Bag>(doc, bag<::Imp_Bag>());
      refuses<cl::Bag>(doc, ERR_NAME_NOT_FOUND, c.unknown);
    }
  }
}

// The known components keep their rules beside skipped elements: order in
// a SEQUENCE, once each, mandatory ones present; text outside an unknown
// element is refused as before.
TEST(Extensible, KnownComponentsKeepTheirRules) {
  const struct {
    const char* name;
    std::string doc;
    int status;
    const char* element;
  } cases[] = {
      {"SEQUENCE component out of order after an unknown one",
       "<Rec><id>3</id><shade><blue/></shade><u/><name>n</name></Rec>", ERR_UNEXPECTED_ELEMENT, "name"},
      {"SEQUENCE component repeated across an unknown one", "<Rec><id>3</id><u/><id>3</id><shade><blue/></shade></Rec>",
       ERR_UNEXPECTED_ELEMENT, "id"},
      {"mandatory component missing, an unknown one in its place", "<Rec><id>3</id><u><shade><blue/></shade></u></Rec>",
       ERR_MISSING_ELEMENT, "shade"},
      {"SET component repeated across an unknown one", "<Bag><a>4</a><u/><a>4</a><b><true/></b></Bag>",
       ERR_UNEXPECTED_ELEMENT, "a"},
      {"text after a skipped element", "<Rec><id>3</id><u/>x<shade><blue/></shade></Rec>", ERR_UNEXPECTED_ELEMENT,
       "Rec"},
      {"a component's bad value after a skipped element", "<Rec><u>1</u><id>1x</id><shade><blue/></shade></Rec>",
       ERR_BAD_CHAR, "id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.doc.compare(0, 5, "<Bag>") == 0) {
      refuses<ext::Bag>(c.doc, c.status, c.element);
      refuses<imp::Bag>(c.doc, c.status, c.element);
    } else {
      refuses<ext::Rec>(c.doc, c.status, c.element);
      refuses<imp::Rec>(c.doc, c.status, c.element);
    }
  }
}

std::string text(const ASN1TOpenType& o) {
  return o.data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(o.data), o.octetCount);
}

// Decodes doc (written as CANONICAL-XER) through both readers, hands the
// value to check, and writes it again: the same bytes in CANONICAL-XER; in
// BASIC-XER a document that decodes to the same value and is written as the
// same bytes again.
template <class K, class F>
void keeps(const std::string& doc, F check) {
  decodeEach<K>(doc, [&](const typename K::C& got) {
    check(got);
    std::string canonical, basic, again;
    ASSERT_EQ(0, encode<K>(got, true, canonical));
    EXPECT_EQ(doc, canonical);
    ASSERT_EQ(0, encode<K>(got, false, basic));
    auto buf = source(basic, false);
    typename K::C back{};
    ASSERT_EQ(0, decode<K>(*buf, Rd::expat, &back, nullptr)) << basic;
    EXPECT_TRUE(K::equal(&got, &back)) << basic << "\nwant:\n" << dump<K>(got) << "got:\n" << dump<K>(back);
    ASSERT_EQ(0, encode<K>(back, false, again));
    EXPECT_EQ(basic, again);
  });
}

// A Holder document in CANONICAL-XER with some components' contents given.
std::string holder(std::vector<std::pair<std::string, std::string>> parts) {
  std::vector<std::pair<std::string, std::string>> all = {
      {"pick", "<num>1</num>"}, {"shade", "<red/>"},   {"picks", ""},        {"shades", ""},
      {"named", ""},            {"pickItems", ""},     {"dflt", "<green/>"}, {"mode", "<on/>"},
      {"alt", "<x><true/></x>"}, {"rec", "<id>3</id><shade><blue/></shade>"}};
  for (auto& p : parts)
    for (auto& a : all)
      if (a.first == p.first) a.second = p.second;
  std::string doc = "<Holder>";
  for (const auto& a : all)
    doc += a.second.empty() ? "<" + a.first + "/>" : "<" + a.first + ">" + a.second + "</" + a.first + ">";
  return doc + "</Holder>";
}

// Skipped in a SEQUENCE that is a component of another, and after an
// unknown alternative kept by a CHOICE component before it.
TEST(Extensible, UnknownElementsSkippedInANestedValue) {
  const std::string doc = holder({{"pick", "<newer><id>1</id></newer>"},
                                  {"rec", "<u1><id>4</id></u1><id>3</id><u2/><shade><purple/></shade><u3>t</u3>"}});
  const auto check = [](const auto& v) {
    EXPECT_EQ("<newer><id>1</id></newer>", text(v.pick.u.unknown_));
    EXPECT_EQ(3, v.rec.id);
    EXPECT_FALSE(v.rec.m.namePresent);
    EXPECT_EQ("<purple/>", text(v.rec.shade.unknown));
    EXPECT_EQ(Shade_red, static_cast<int>(v.shade.value));
  };
  decodeEach<ext::Holder>(doc, check);
  decodeEach<imp::Holder>(doc, check);
  refuses<cl::Holder>(doc, ERR_NAME_NOT_FOUND, "newer");
}

// An unknown alternative of an extensible CHOICE and an unknown identifier
// of an extensible ENUMERATED are kept, whatever holds them (the document,
// a component, a DEFAULT component, a list's item with and without an item
// element), and written back byte for byte; the module that is not
// extensible refuses each document.
TEST(Extensible, UnknownAlternativesAndIdentifiersKept) {
  const std::string deep = "<newer a=\"1\" b=\"&lt;&amp;\">t<x><y>1</y><z/></x>&amp;<w>2</w></newer>";
  // The Holder documents, the check of the value decoded, and what the
  // closed module says.
  const struct {
    const char* name;
    std::string doc;
    std::function<void(const ::Holder&)> check;
    int closedStatus;
    const char* closedElement;
  } holders[] = {
      {"CHOICE component", holder({{"pick", "<newer>2</newer>"}}),
       [](const ::Holder& v) {
         EXPECT_EQ(Pick_unknown_, v.pick.t);
         EXPECT_EQ("<newer>2</newer>", text(v.pick.u.unknown_));
       },
       ERR_NAME_NOT_FOUND, "newer"},
      {"CHOICE component holding a subtree, attributes and escaped text", holder({{"pick", deep}}),
       [&](const ::Holder& v) {
         EXPECT_EQ(Pick_unknown_, v.pick.t);
         EXPECT_EQ(deep, text(v.pick.u.unknown_));
       },
       ERR_NAME_NOT_FOUND, "newer"},
      {"empty unknown alternative of an inline CHOICE", holder({{"alt", "<y/>"}}),
       [](const ::Holder& v) {
         EXPECT_EQ(Holder_alt_unknown_, v.alt.t);
         EXPECT_EQ("<y/>", text(v.alt.u.unknown_));
       },
       ERR_NAME_NOT_FOUND, "y"},
      {"ENUMERATED component", holder({{"shade", "<purple/>"}}),
       [](const ::Holder& v) {
         EXPECT_EQ(Shade_unknown_, v.shade.value);
         EXPECT_EQ("<purple/>", text(v.shade.unknown));
         EXPECT_EQ(Shade_green, v.dflt.value);
         EXPECT_EQ(0u, v.dflt.unknown.octetCount);
       },
       ERR_BAD_VALUE, "shade"},
      {"inline ENUMERATED component", holder({{"mode", "<standby/>"}}),
       [](const ::Holder& v) {
         EXPECT_EQ(Holder_mode_unknown_, v.mode.value);
         EXPECT_EQ("<standby/>", text(v.mode.unknown));
       },
       ERR_BAD_VALUE, "mode"},
      {"DEFAULT component", holder({{"dflt", "<grey/>"}}),
       [](const ::Holder& v) {
         EXPECT_TRUE(v.m.dfltPresent);
         EXPECT_EQ(Shade_unknown_, v.dflt.value);
         EXPECT_EQ("<grey/>", text(v.dflt.unknown));
       },
       ERR_BAD_VALUE, "dflt"},
      {"CHOICE items without item elements", holder({{"picks", "<num>1</num><newer>x</newer><text>t</text>"}}),
       [](const ::Holder& v) {
         ASSERT_EQ(3u, v.picks.n);
         EXPECT_EQ(Pick_num, v.picks.elem[0].t);
         EXPECT_EQ(Pick_unknown_, v.picks.elem[1].t);
         EXPECT_EQ("<newer>x</newer>", text(v.picks.elem[1].u.unknown_));
         EXPECT_EQ(Pick_text, v.picks.elem[2].t);
       },
       ERR_NAME_NOT_FOUND, "newer"},
      {"ENUMERATED items without item elements", holder({{"shades", "<purple/><red/><teal/>"}}),
       [](const ::Holder& v) {
         ASSERT_EQ(3u, v.shades.n);
         EXPECT_EQ(Shade_unknown_, v.shades.elem[0].value);
         EXPECT_EQ("<purple/>", text(v.shades.elem[0].unknown));
         EXPECT_EQ(Shade_red, v.shades.elem[1].value);
         EXPECT_EQ(0u, v.shades.elem[1].unknown.octetCount);
         EXPECT_EQ("<teal/>", text(v.shades.elem[2].unknown));
       },
       ERR_BAD_VALUE, "Shade"},
      {"named CHOICE items", holder({{"pickItems", "<p><newer>1</newer></p><p><text>t</text></p>"}}),
       [](const ::Holder& v) {
         ASSERT_EQ(2u, v.pickItems.n);
         EXPECT_EQ("<newer>1</newer>", text(v.pickItems.elem[0].u.unknown_));
       },
       ERR_NAME_NOT_FOUND, "newer"},
      {"named ENUMERATED items", holder({{"named", "<s><purple/></s><s><blue/></s>"}}),
       [](const ::Holder& v) {
         ASSERT_EQ(2u, v.named.n);
         EXPECT_EQ("<purple/>", text(v.named.elem[0].unknown));
         EXPECT_EQ(Shade_blue, v.named.elem[1].value);
       },
       ERR_BAD_VALUE, "s"},
      {"every position at once, in a nested SEQUENCE too",
       holder({{"pick", "<p1/>"},
               {"shade", "<s1/>"},
               {"picks", "<p2>2</p2>"},
               {"shades", "<s2/>"},
               {"dflt", "<s3/>"},
               {"mode", "<m1/>"},
               {"alt", "<a1>1</a1>"},
               {"rec", "<id>3</id><shade><s4/></shade>"}}),
       [](const ::Holder& v) {
         EXPECT_EQ("<p1/>", text(v.pick.u.unknown_));
         EXPECT_EQ("<s4/>", text(v.rec.shade.unknown));
         EXPECT_EQ("<a1>1</a1>", text(v.alt.u.unknown_));
       },
       ERR_NAME_NOT_FOUND, "p1"},
  };
  static_assert(sizeof(::Imp_Holder) == sizeof(::Holder), "the same C types");
  for (const auto& c : holders) {
    SCOPED_TRACE(c.name);
    keeps<ext::Holder>(c.doc, c.check);
    keeps<imp::Holder>(c.doc, [&](const ::Imp_Holder& v) {
      // The same layout: the checks of the marked module's type hold.
      ::Holder same;
      std::memcpy(static_cast<void*>(&same), &v, sizeof same);
      c.check(same);
    });
    refuses<cl::Holder>(c.doc, c.closedStatus, c.closedElement);
  }

  // Named items without their item elements.
  decodeEach<ext::Holder>(holder({{"named", "<purple/><s><blue/></s>"}, {"pickItems", "<newer/><p><newer>2</newer></p>"}}),
                          [](const ::Holder& v) {
                            ASSERT_EQ(2u, v.named.n);
                            EXPECT_EQ("<purple/>", text(v.named.elem[0].unknown));
                            EXPECT_EQ(Shade_blue, v.named.elem[1].value);
                            ASSERT_EQ(2u, v.pickItems.n);
                            EXPECT_EQ("<newer/>", text(v.pickItems.elem[0].u.unknown_));
                            EXPECT_EQ("<newer>2</newer>", text(v.pickItems.elem[1].u.unknown_));
                          });

  // The document element itself.
  keeps<ext::Pick>("<Pick>" + deep + "</Pick>", [&](const ::Pick& v) {
    EXPECT_EQ(Pick_unknown_, v.t);
    EXPECT_EQ(deep, text(v.u.unknown_));
  });
  keeps<imp::Pick>("<Pick><newer/></Pick>", [](const ::Imp_Pick& v) { EXPECT_EQ("<newer/>", text(v.u.unknown_)); });
  refuses<cl::Pick>("<Pick><newer/></Pick>", ERR_NAME_NOT_FOUND, "newer");
  keeps<ext::Shade>("<Shade><purple/></Shade>", [](const ::Shade& v) {
    EXPECT_EQ(Shade_unknown_, v.value);
    EXPECT_EQ("<purple/>", text(v.unknown));
  });
  keeps<imp::Shade>("<Shade><purple/></Shade>", [](const ::Imp_Shade& v) { EXPECT_EQ("<purple/>", text(v.unknown)); });
  refuses<cl::Shade>("<Shade><purple/></Shade>", ERR_BAD_VALUE, "Shade");
  keeps<ext::Shade>("<Shade><blue/></Shade>", [](const ::Shade& v) {
    EXPECT_EQ(Shade_blue, v.value);
    EXPECT_EQ(0u, v.unknown.octetCount);
    EXPECT_EQ(nullptr, v.unknown.data);
  });
  // The copies that COMPONENTS OF makes of inline types are extensible as
  // their originals are.
  const std::string reply = "<Reply><code><later/></code><detail><newer>1</newer></detail></Reply>";
  const auto replyCheck = [](const auto& v) {
    EXPECT_EQ(static_cast<int>(Reply_code_unknown_), static_cast<int>(v.code.value));
    EXPECT_EQ("<later/>", text(v.code.unknown));
    EXPECT_EQ(static_cast<int>(Reply_detail_unknown_), v.detail.t);
    EXPECT_EQ("<newer>1</newer>", text(v.detail.u.unknown_));
  };
  keeps<ext::Reply>(reply, replyCheck);
  keeps<imp::Reply>(reply, replyCheck);
  refuses<cl::Reply>(reply, ERR_BAD_VALUE, "code");
  refuses<cl::Reply>("<Reply><code><ok/></code><detail><newer>1</newer></detail></Reply>", ERR_NAME_NOT_FOUND,
                     "newer");
  decodeEach<imp::Reply>("<Reply><u/><code><ok/></code><v>1</v><extra><true/></extra></Reply>",
                         [](const ::Imp_Reply& v) {
                           EXPECT_EQ(Imp_Reply_code_ok, v.code.value);
                           EXPECT_FALSE(v.m.detailPresent);
                           EXPECT_TRUE(v.m.extraPresent);
                         });
  refuses<cl::Reply>("<Reply><u/><code><ok/></code></Reply>", ERR_NAME_NOT_FOUND, "u");
  const std::string sub = "<Reply><code><ok/></code><sub><u><k>2</k></u><k>1</k><v/></sub></Reply>";
  decodeEach<ext::Reply>(sub, [](const ::Reply& v) { EXPECT_EQ(1, v.sub.k); });
  decodeEach<imp::Reply>(sub, [](const ::Imp_Reply& v) { EXPECT_EQ(1, v.sub.k); });
  refuses<cl::Reply>(sub, ERR_NAME_NOT_FOUND, "u");

  // One alternative only, known or not.
  refuses<ext::Pick>("<Pick><num>1</num><newer/></Pick>", ERR_UNEXPECTED_ELEMENT, "newer");
  refuses<ext::Pick>("<Pick><newer/><num>1</num></Pick>", ERR_UNEXPECTED_ELEMENT, "num");
  refuses<ext::Pick>("<Pick><newer/><newer/></Pick>", ERR_UNEXPECTED_ELEMENT, "newer");
}

// In BASIC-XER an unknown alternative stands on its own line, as a known one
// does, and the captured text is written back as it was read, its white space
// included.
TEST(Extensible, BasicLayout) {
  const std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Holder>\n"
      "   <pick>\n"
      "      <newer>\n"
      "         <x>1</x>\n"
      "      </newer>\n"
      "   </pick>\n"
      "   <shade><purple/></shade>\n"
      "   <picks>\n"
      "      <newer>1</newer>\n"
      "      <num>2</num>\n"
      "   </picks>\n"
      "   <shades><red/><purple/></shades>\n"
      "   <named></named>\n"
      "   <pickItems></pickItems>\n"
      "   <mode><on/></mode>\n"
      "   <alt>\n"
      "      <x><true/></x>\n"
      "   </alt>\n"
      "   <rec>\n"
      "      <id>3</id>\n"
      "      <shade><blue/></shade>\n"
      "   </rec>\n"
      "</Holder>";
  decodeEach<ext::Holder>(doc, [&](const ::Holder& got) {
    std::string again;
    ASSERT_EQ(0, encode<ext::Holder>(got, false, again));
    EXPECT_EQ(doc, again);
  });
}

// A value that says unknown but holds no element is refused before
// anything of it is written.
TEST(Extensible, EmptyUnknownRefused) {
  ::Pick pick{};
  pick.t = Pick_unknown_;
  ::Shade shade{};
  shade.value = Shade_unknown_;
  for (bool canonical : {false, true}) {
    SCOPED_TRACE(canonical ? "canonical" : "basic");
    ASN1XEREncodeBuffer enc(static_cast<uint8_t>(canonical ? 1 : 0));
    ASN1CTXT* c = enc.getCtxtPtr();
    EXPECT_EQ(ERR_BAD_VALUE, xerEnc_Pick(c, &pick, nullptr));
    EXPECT_EQ(0, enc.getMsgLen());
    EXPECT_EQ(ERR_BAD_VALUE, xerEnc_Shade(c, &shade, nullptr));
    EXPECT_EQ(0, enc.getMsgLen());
    // Text of no length with a pointer is empty all the same.
    pick.u.unknown_.data = reinterpret_cast<const unsigned char*>("<x/>");
    shade.unknown.data = pick.u.unknown_.data;
    EXPECT_EQ(ERR_BAD_VALUE, xerEnc_Pick(c, &pick, nullptr));
    EXPECT_EQ(ERR_BAD_VALUE, xerEnc_Shade(c, &shade, nullptr));
    EXPECT_EQ(0, enc.getMsgLen());
    pick.u.unknown_.data = nullptr;
    shade.unknown.data = nullptr;
  }
  // In a component, and as a list's item.
  ::Holder h{};
  h.pick.t = Pick_num;
  h.shade.value = Shade_unknown_;
  std::string doc;
  EXPECT_EQ(ERR_BAD_VALUE, encode<ext::Holder>(h, true, doc));
  h.shade.value = Shade_red;
  ::Shade items[1] = {};
  items[0].value = Shade_unknown_;
  h.shades.n = 1;
  h.shades.elem = items;
  EXPECT_EQ(ERR_BAD_VALUE, encode<ext::Holder>(h, false, doc));
}

// Unknown values compare equal when their elements are the same bytes, and
// print as quoted text.
TEST(Extensible, EqualityAndPrint) {
  const auto pick = [](const char* xml) {
    ::Pick v{};
    v.t = Pick_unknown_;
    v.u.unknown_.octetCount = static_cast<uint32_t>(std::strlen(xml));
    v.u.unknown_.data = reinterpret_cast<const unsigned char*>(xml);
    return v;
  };
  const auto shade = [](int value, const char* xml) {
    ::Shade v{};
    v.value = static_cast<Shade_Value>(value);
    v.unknown.octetCount = static_cast<uint32_t>(std::strlen(xml));
    v.unknown.data = reinterpret_cast<const unsigned char*>(xml);
    return v;
  };
  const std::string a1 = "<n>1</n>", a2 = a1;  // the same bytes elsewhere
  ::Pick p1 = pick(a1.c_str()), p2 = pick(a2.c_str()), p3 = pick("<n>2</n>"), known{};
  known.t = Pick_num;
  known.u.num = 1;
  EXPECT_TRUE(xerEqual_Pick(&p1, &p2));
  EXPECT_FALSE(xerEqual_Pick(&p1, &p3));
  EXPECT_FALSE(xerEqual_Pick(&p1, &known));
  ::Shade s1 = shade(Shade_unknown_, "<purple/>"), s2 = shade(Shade_unknown_, "<purple/>"),
          s3 = shade(Shade_unknown_, "<teal/>");
  EXPECT_TRUE(xerEqual_Shade(&s1, &s2));
  EXPECT_FALSE(xerEqual_Shade(&s1, &s3));
  // A known value's unknown element is no part of it.
  ::Shade k1 = shade(Shade_red, ""), k2 = shade(Shade_red, "<stale/>");
  EXPECT_TRUE(xerEqual_Shade(&k1, &k2));
  EXPECT_FALSE(xerEqual_Shade(&k1, &s1));

  EXPECT_EQ("Pick {\n  unknown \"<n>1</n>\"\n}\n", dump<ext::Pick>(p1));
  EXPECT_EQ("Shade \"<purple/>\"\n", dump<ext::Shade>(s1));
  EXPECT_EQ("Shade red\n", dump<ext::Shade>(k1));
}

// A CHOICE item of a list in the value-list form whose alternative is an
// open type ends with that alternative, and the next item is read as the
// list's.
TEST(Extensible, OpenTypeAlternativeOfAValueListItem) {
  decodeEach<ext::Opens>("<Opens><any><x>1</x></any><num>3</num><any>t</any></Opens>", [](const ::Opens& v) {
    ASSERT_EQ(3u, v.n);
    EXPECT_EQ(Wrapped_any, v.elem[0].t);
    EXPECT_EQ("<x>1</x>", text(v.elem[0].u.any));
    EXPECT_EQ(Wrapped_num, v.elem[1].t);
    EXPECT_EQ(3, v.elem[1].u.num);
    EXPECT_EQ("t", text(v.elem[2].u.any));
  });
}

}  // namespace
