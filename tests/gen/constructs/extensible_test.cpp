// The code xerrt-gen writes for extensible types (Extensible.asn1, and the
// same types in ExtensibleImplied.asn1, extensible by EXTENSIBILITY IMPLIED,
// and in ExtensibleClosed.asn1, not extensible): unknown elements of a
// SEQUENCE or SET are skipped with their subtrees, and the types that are not
// extensible refuse the same documents.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ExtensibleDec.hpp"
#include "Extensible_ClosedDec.hpp"
#include "Extensible_ImpliedDec.hpp"
#include "readers/readerTestUtil.h"

namespace {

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
XER_CODECS(Rec)
XER_CODECS(Bag)
#undef XER_CODECS
#undef XER_CODEC

enum class Rd { libxml2, expat };
const char* rdName(Rd rd) { return rd == Rd::expat ? "expat" : "libxml2"; }

// The printed value, for failure messages.
template <class K>
std::string dump(const typename K::C& v) {
  char* text = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&text, &size);
  if (f == nullptr) return "(no dump)";
  const int stat = K::print(f, &v);
  std::fclose(f);
  std::string s(text, size);
  std::free(text);
  if (stat != 0) s += "(print failed)";
  return s;
}

// The document of v in BASIC-XER (with the declaration) or CANONICAL-XER.
template <class K>
int encode(const typename K::C& v, bool canonical, std::string& doc) {
  ASN1XEREncodeBuffer enc(static_cast<uint8_t>(canonical ? 1 : 0));
  ASN1CTXT* c = enc.getCtxtPtr();
  int stat = canonical ? 0 : xerEncStartDocument(c);
  if (stat == 0) stat = K::enc(c, &v, nullptr);
  if (stat == 0) stat = xerEncEndDocument(c);
  if (stat == 0) doc.assign(reinterpret_cast<const char*>(enc.getMsgPtr()), enc.getMsgLen());
  return stat;
}

// A document in memory, or handed out one byte a read, so that every event
// comes in the smallest pieces.
std::unique_ptr<ASN1XERDecodeBuffer> source(const std::string& doc, bool oneByte) {
  if (oneByte) return std::make_unique<ASN1XERDecodeBuffer>(*new ChunkStream(doc, 1));
  return std::make_unique<ASN1XERDecodeBuffer>(bytes(doc), static_cast<uint32_t>(doc.size()));
}

// Decodes doc into *out with a new handler over buf: the status, thrown or
// returned, and the handler's error element.
template <class K>
int decode(ASN1XERDecodeBuffer& buf, Rd rd, typename K::C* out, std::string* element) {
  typename K::Handler handler(buf, out);
  handler.init(0);
  int status;
  try {
    if (rd == Rd::expat) {
      OSXMLExpatReader reader(&handler);
      status = buf.decodeXML(&reader);
    } else {
      OSXMLLibxml2Reader reader(&handler);
      status = buf.decodeXML(&reader);
    }
  } catch (OSRTSAXExceptionImpl& e) {
    status = e.getStatus();
  }
  if (element != nullptr) *element = handler.getErrorElement();
  return status;
}

// Decodes doc through both readers, from memory and one byte a read, and
// hands each value to check while its memory lives.
template <class K, class F>
void decodeEach(const std::string& doc, F check) {
  for (Rd rd : {Rd::libxml2, Rd::expat}) {
    for (bool oneByte : {false, true}) {
      SCOPED_TRACE(std::string(rdName(rd)) + (oneByte ? ", one byte a read" : ", memory"));
      auto buf = source(doc, oneByte);
      typename K::C got{};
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
  for (Rd rd : {Rd::libxml2, Rd::expat}) {
    SCOPED_TRACE(rdName(rd));
    auto buf = source(doc, false);
    typename K::C got{};
    std::string elem;
    EXPECT_EQ(status, decode<K>(*buf, rd, &got, &elem)) << doc;
    EXPECT_EQ(element, elem) << doc;
  }
}

// The value of Rec that the documents below hold, in each module.
template <class C>
C rec() {
  C v{};
  v.id = 3;
  v.m.namePresent = 1;
  v.name = "n";
  v.shade = static_cast<decltype(v.shade)>(1);  // blue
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

}  // namespace
