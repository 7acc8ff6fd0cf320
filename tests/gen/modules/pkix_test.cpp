// The code xerrt-gen writes for the X.509 certificate and CRL modules
// (PKIX1Explicit88 and PKIX1Implicit88): certificates, CRLs, extensions
// and general names round-trip through both readers in BASIC-XER and
// CANONICAL-XER, over every alternative, OPTIONAL and DEFAULT of them;
// values outside the constraints of their types are refused on decode and
// on encode with the element path.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "PKIX1Explicit88Dec.hpp"
#include "PKIX1Implicit88Dec.hpp"
#include "moduleTest.hpp"
#include "pkixValues.h"

namespace {

namespace k {
// Drives the generated codecs with certificates, CRLs, extensions and names. The round-trip tests
// build a realistic value with the functions of pkixValues.h, let a table row alter it, and hand
// it to roundTrip. The refusal test goes through violations, which spoils a valid value and its
// encoded text in the same way and expects the same status and element path from decoder and
// encoder. Each row has its own ValueHeap, which must outlive the value since the value points
// into it.
XER_CODEC(Certificate)
XER_CODEC(CertificateList)
XER_CODEC(Extensions)
XER_CODEC(GeneralNames)
XER_CODEC(X520countryName)
XER_CODEC(X520name)
}  // namespace k

using modtest::ValueHeap;
using modtest::roundTrip;

// Here n counts items of T, not octets. The memory belongs to the context's heap and goes with it,
// so no test frees it.
template <class T>
T* take(ASN1CTXT* c, size_t n) {
  return static_cast<T*>(rtMemHeapAllocZ(&c->memHeap, n * sizeof(T)));
}

// A bit string of count bits, each octet's bits from pattern; the unused
// bits of the last octet are set, which no encoder or comparison may look at.
ASN1DynBitStr bits(ASN1CTXT* c, uint32_t count, unsigned char pattern) {
  const uint32_t n = (count + 7) / 8;
  auto* p = take<unsigned char>(c, n);
  std::memset(p, pattern, n);
  // Fills the unused low bits with ones. For 13 bits of pattern 0xA5 there are 2 octets, the mask
  // is 0xFF >> 5 = 0x07, and the last octet becomes 0xA7. A count divisible by 8 skips this, which
  // also keeps count 0 from indexing p[-1].
  if (count % 8 != 0) p[n - 1] |= static_cast<unsigned char>(0xFF >> (count % 8));
  ASN1DynBitStr b{};
  b.bitCount = count;
  b.data = p;
  return b;
}

// Arcs are appended while arcCount grows from the zero of the initializer. The list has to fit the
// arcs array; nothing checks it.
ASN1OBJID oid(std::initializer_list<uint32_t> arcs) {
  ASN1OBJID o{};
  for (uint32_t a : arcs) o.arcs[o.arcCount++] = a;
  return o;
}

// Keeps the pointer, not a copy, so it is meant for string literals, which live as long as the
// program.
ASN1TOpenType xml(const char* text) {
  ASN1TOpenType o{};
  o.octetCount = static_cast<uint32_t>(std::strlen(text));
  o.data = reinterpret_cast<const unsigned char*>(text);
  return o;
}

// Each entry is one 16-bit unit, counted in charCount as it is stored, so count and data cannot
// disagree.
Asn116BitCharString bmp(ASN1CTXT* c, std::initializer_list<uint16_t> chars) {
  Asn116BitCharString s{};
  s.data = take<uint16_t>(c, chars.size());
  for (uint16_t ch : chars) s.data[s.charCount++] = ch;
  return s;
}

// Like bmp but with 32-bit characters, which lets a test give code points above 0xFFFF directly.
Asn132BitCharString univ(ASN1CTXT* c, std::initializer_list<uint32_t> chars) {
  Asn132BitCharString s{};
  s.data = take<uint32_t>(c, chars.size());
  for (uint32_t ch : chars) s.data[s.charCount++] = ch;
  return s;
}

// A case: a name and a change made to the realistic value of the type.
template <class T>
struct Case {
  // Shown in the trace of a failure. In GeneralNamesRoundTrips it also has a function: its
  // beginning decides which base value the row starts from.
  const char* name;
  // Runs after the realistic value is built and before it is encoded. It may write into the
  // value's arrays, because each row builds a fresh one; new arrays should come from the context
  // passed in.
  std::function<void(ASN1CTXT*, T&)> change;
};

TEST(Pkix, CertificateRoundTrips) {
  // Integers are held as decimal strings, so rows can pass both ends of 64-bit arithmetic:
  // 18446744073709551616 is one above the unsigned range, -9223372036854775809 one below the
  // signed range.
  const std::vector<Case<Certificate>> cases = {
      {"realistic, version v3, six extensions", [](ASN1CTXT*, Certificate&) {}},
      {"version absent (DEFAULT v1)", [](ASN1CTXT*, Certificate& v) { v.tbsCertificate.m.versionPresent = 0; }},
      {"version v1 given (equal to the DEFAULT)",
       [](ASN1CTXT*, Certificate& v) { v.tbsCertificate.version = "0"; }},
      {"version v2", [](ASN1CTXT*, Certificate& v) { v.tbsCertificate.version = "1"; }},
      {"serial number 2^64", [](ASN1CTXT*, Certificate& v) { v.tbsCertificate.serialNumber = "18446744073709551616"; }},
      {"serial number below -2^63",
       [](ASN1CTXT*, Certificate& v) { v.tbsCertificate.serialNumber = "-9223372036854775809"; }},
      {"serial number 0", [](ASN1CTXT*, Certificate& v) { v.tbsCertificate.serialNumber = "0"; }},
      {"both unique identifiers, with unused bits",
       [](ASN1CTXT* c, Certificate& v) {
         // Both identifiers are absent in the realistic value, so the flags have to be set as
         // well. 13 bits leave three unused bits in the second octet, and 1 bit leaves seven in
         // its only one.
         v.tbsCertificate.m.issuerUniqueIDPresent = 1;
         v.tbsCertificate.issuerUniqueID = bits(c, 13, 0xA5);
         v.tbsCertificate.m.subjectUniqueIDPresent = 1;
         v.tbsCertificate.subjectUniqueID = bits(c, 1, 0x80);
       }},
      {"empty unique identifier", [](ASN1CTXT* c, Certificate& v) {
         // Present but of zero bits, which has to stay distinct from an absent identifier after
         // decoding.
         v.tbsCertificate.m.subjectUniqueIDPresent = 1;
         v.tbsCertificate.subjectUniqueID = bits(c, 0, 0);
       }},
      {"extensions absent", [](ASN1CTXT*, Certificate& v) { v.tbsCertificate.m.extensionsPresent = 0; }},
      {"validity GeneralizedTime to UTCTime",
       [](ASN1CTXT*, Certificate& v) {
         // The mirror image of the realistic value's choices. The tag t and the member of u have
         // to be changed together, since t tells the codec which member to read.
         v.tbsCertificate.validity.notBefore.t = Time_generalTime;
         v.tbsCertificate.validity.notBefore.u.generalTime = "19991231235959Z";
         v.tbsCertificate.validity.notAfter.t = Time_utcTime;
         v.tbsCertificate.validity.notAfter.u.utcTime = "491231235959Z";
       }},
      {"ECDSA: algorithm parameters absent and given as an OID, key of unused bits",
       [](ASN1CTXT* c, Certificate& v) {
         v.signatureAlgorithm.algorithm = oid({1, 2, 840, 10045, 4, 3, 2});
         // Cleared before the copy in the next line, so that the inner and outer algorithm
         // identifiers both lose their parameters.
         v.signatureAlgorithm.m.parametersPresent = 0;
         v.tbsCertificate.signature = v.signatureAlgorithm;
         SubjectPublicKeyInfo& k = v.tbsCertificate.subjectPublicKeyInfo;
         k.algorithm.algorithm = oid({1, 2, 840, 10045, 2, 1});
         // Needs no flag of its own: pkixCertificate already marked the key algorithm's parameters
         // as present.
         k.algorithm.parameters = xml("<OBJECT_IDENTIFIER>1.2.840.10045.3.1.7</OBJECT_IDENTIFIER>");
         // 65 octets less 3 bits is 517 bits, so the last octet has three unused bits; the
         // signature's 567 bits leave one.
         k.subjectPublicKey = bits(c, 65 * 8 - 3, 0x5A);
         v.signature = bits(c, 567, 0x3C);
       }},
      {"empty subject, multi-valued issuer RDN",
       [](ASN1CTXT* c, Certificate& v) {
         // An empty sequence of names, with the alternative still chosen. The elem pointer stays
         // but no item of it counts.
         v.tbsCertificate.subject.u.rdnSequence.n = 0;
         // Index 2 is the last of the three attributes issuerName writes, the common name.
         RelativeDistinguishedName& rdn = v.tbsCertificate.issuer.u.rdnSequence.elem[2];
         auto* atv = take<AttributeTypeAndValue>(c, 2);
         // The old attribute is copied into the new array before rdn.elem is redirected to it, so
         // the set keeps its common name and gains a second member.
         atv[0] = rdn.elem[0];
         atv[1].type = oid({2, 5, 4, 5});
         atv[1].value = xml("<X520SerialNumber>0042</X520SerialNumber>");
         rdn.n = 2;
         rdn.elem = atv;
       }},
      {"empty signature", [](ASN1CTXT* c, Certificate& v) { v.signature = bits(c, 0, 0); }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Declared inside the loop, and before the value, so each row starts with an empty heap and
    // its memory is gone before the next.
    ValueHeap heap;
    Certificate v;
    ASSERT_EQ(0, pkixCertificate(heap.ctx(), &v));
    row.change(heap.ctx(), v);
    roundTrip<k::Certificate>(v);
  }
}

TEST(Pkix, CertificateListRoundTrips) {
  struct Row {
    const char* name;
    // The number of entries is passed to the builder, since it fixes the array's size; change can
    // then only edit entries that exist.
    uint32_t revoked;
    std::function<void(ASN1CTXT*, CertificateList&)> change;
  };
  const std::vector<Row> cases = {
      {"realistic, three entries", 3, [](ASN1CTXT*, CertificateList&) {}},
      {"a hundred entries", 100, [](ASN1CTXT*, CertificateList&) {}},
      {"every OPTIONAL absent", 0,
       [](ASN1CTXT*, CertificateList& v) {
         // Passing 0 entries already leaves revokedCertificates absent. The flags cleared here
         // take away the other optional parts, with the algorithm parameters in both places.
         v.tbsCertList.m.versionPresent = 0;
         v.tbsCertList.m.nextUpdatePresent = 0;
         v.tbsCertList.m.crlExtensionsPresent = 0;
         v.tbsCertList.signature.m.parametersPresent = 0;
         v.signatureAlgorithm.m.parametersPresent = 0;
       }},
      {"thisUpdate GeneralizedTime, nextUpdate UTCTime, entry dates of both", 2,
       [](ASN1CTXT*, CertificateList& v) {
         v.tbsCertList.thisUpdate.t = Time_generalTime;
         v.tbsCertList.thisUpdate.u.generalTime = "20501231235959Z";
         v.tbsCertList.nextUpdate.t = Time_utcTime;
         v.tbsCertList.nextUpdate.u.utcTime = "510107000000Z";
         // Entry 1 exists because this row asks for two. Entry 0 keeps its UTCTime, so one list
         // holds both forms.
         Time& t = v.tbsCertList.revokedCertificates.elem[1].revocationDate;
         t.t = Time_generalTime;
         t.u.generalTime = "20260101120000Z";
       }},
      {"entry extensions of both criticalities, signature of unused bits", 2,
       [](ASN1CTXT* c, CertificateList& v) {
         // Entry 0 is used because only even entries are built with an extension; entry 1 would
         // have no element to copy.
         Extensions& e = v.tbsCertList.revokedCertificates.elem[0].crlEntryExtensions;
         auto* two = take<Extension>(c, 2);
         two[0] = e.elem[0];
         two[0].m.criticalPresent = 1;
         two[0].critical = 1;
         // Copies the extension once more, so that its value octets are kept and only the
         // identifier and criticality differ. One item is critical TRUE, the other is explicitly
         // FALSE.
         two[1] = e.elem[0];
         two[1].extnID = oid({2, 5, 29, 24}); /* invalidityDate */
         two[1].m.criticalPresent = 1;
         two[1].critical = 0;
         e.n = 2;
         e.elem = two;
         // 2041 bits are 255 full octets and a single bit, so seven bits of the last octet are
         // unused.
         v.signature = bits(c, 2041, 0xC3);
       }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ValueHeap heap;
    CertificateList v;
    ASSERT_EQ(0, pkixCertificateList(heap.ctx(), row.revoked, &v));
    row.change(heap.ctx(), v);
    roundTrip<k::CertificateList>(v);
  }
}

TEST(Pkix, ExtensionsRoundTrips) {
  const std::vector<Case<Extensions>> cases = {
      {"the certificate's six", [](ASN1CTXT*, Extensions&) {}},
      {"one, critical given FALSE (equal to the DEFAULT)",
       [](ASN1CTXT*, Extensions& v) {
         // Cuts the list to its first item, basicConstraints, which the builder marked critical.
         // The flag stays set, so FALSE is given and not left out.
         v.n = 1;
         v.elem[0].critical = 0;
       }},
      {"one, critical absent, empty value",
       [](ASN1CTXT*, Extensions& v) {
         v.n = 1;
         v.elem[0].m.criticalPresent = 0;
         // Only the count is cleared; a codec that looked at the pointer instead would still find
         // the old octets.
         v.elem[0].extnValue.octetCount = 0;
       }},
      {"private arcs beyond 2^31", [](ASN1CTXT*, Extensions& v) {
         // 4294967295 is the largest arc a uint32_t can hold. It replaces the identifier of the
         // last of the six extensions.
         v.elem[5].extnID = oid({2, 25, 4294967295u, 0});
       }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ValueHeap heap;
    Certificate cert;
    ASSERT_EQ(0, pkixCertificate(heap.ctx(), &cert));
    // Copies only the count and the pointer, so a change through v.elem also alters cert. That
    // does no harm to other rows, as each builds its own certificate.
    Extensions v = cert.tbsCertificate.extensions;
    row.change(heap.ctx(), v);
    roundTrip<k::Extensions>(v);
  }
}

// Every alternative of GeneralName alone and all in one list, and the
// alternatives, OPTIONALs and string types below them.
TEST(Pkix, GeneralNamesRoundTrips) {
  // Walks the alternatives by number, which relies on their constants being consecutive from
  // GeneralName_otherName to GeneralName_registeredID.
  for (int alt = GeneralName_otherName; alt <= GeneralName_registeredID; ++alt) {
    SCOPED_TRACE(alt);
    ValueHeap heap;
    GeneralName name;
    ASSERT_EQ(0, pkixGeneralName(heap.ctx(), alt, &name));
    // One name on the stack serves as an array of one; the initializer gives the count first, then
    // the pointer.
    GeneralNames v{1, &name};
    roundTrip<k::GeneralNames>(v);
  }
  {
    SCOPED_TRACE("all nine");
    ValueHeap heap;
    // The last constant doubles as the array's size and the list's count. That holds because the
    // alternatives are numbered from 1, so alternative alt goes to slot alt - 1.
    GeneralName names[GeneralName_registeredID];
    for (int alt = GeneralName_otherName; alt <= GeneralName_registeredID; ++alt)
      ASSERT_EQ(0, pkixGeneralName(heap.ctx(), alt, &names[alt - 1]));
    GeneralNames v{GeneralName_registeredID, names};
    roundTrip<k::GeneralNames>(v);
  }

  const std::vector<Case<GeneralName>> cases = {
      {"x400Address: the other alternatives of its CHOICEs",
       [](ASN1CTXT*, GeneralName& v) {
         // The realistic address uses the other alternative of each of these three. The values
         // also probe edges: an empty printable name, and a numeric name with a space in it.
         BuiltInStandardAttributes& s = v.u.x400Address.built_in_standard_attributes;
         s.country_name.t = CountryName_x121_dcc_code;
         s.country_name.u.x121_dcc_code = "262";
         s.administration_domain_name.t = AdministrationDomainName_printable;
         s.administration_domain_name.u.printable = "";
         s.private_domain_name.t = PrivateDomainName_numeric;
         s.private_domain_name.u.numeric = "0 1";
       }},
      {"x400Address: every OPTIONAL absent",
       [](ASN1CTXT*, GeneralName& v) {
         // Clears the presence flags in one go instead of naming each. The values behind them
         // remain, so this also shows that the codec goes by the flags.
         std::memset(&v.u.x400Address.built_in_standard_attributes.m, 0,
                     sizeof v.u.x400Address.built_in_standard_attributes.m);
         std::memset(&v.u.x400Address.m, 0, sizeof v.u.x400Address.m);
       }},
      {"x400Address: personal name of its surname alone",
       [](ASN1CTXT*, GeneralName& v) {
         // The surname has no presence flag, so it is what remains of the personal name.
         std::memset(&v.u.x400Address.built_in_standard_attributes.personal_name.m, 0,
                     sizeof v.u.x400Address.built_in_standard_attributes.personal_name.m);
       }},
      {"ediPartyName: no nameAssigner, printableString of its whole alphabet",
       [](ASN1CTXT*, GeneralName& v) {
         v.t = GeneralName_ediPartyName;
         // The builder marks nameAssigner as present, so only rows that want it absent touch this
         // flag.
         v.u.ediPartyName.m.nameAssignerPresent = 0;
         v.u.ediPartyName.partyName.t = DirectoryString_printableString;
         v.u.ediPartyName.partyName.u.printableString =
             "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 '()+,-./:=?";
       }},
      {"ediPartyName: universalString beyond the BMP, teletexString",
       [](ASN1CTXT* c, GeneralName& v) {
         v.t = GeneralName_ediPartyName;
         v.u.ediPartyName.nameAssigner.t = DirectoryString_teletexString;
         // The ampersand and angle brackets are markup in XML, so the text survives only if the
         // writer escapes them and the reader undoes it.
         v.u.ediPartyName.nameAssigner.u.teletexString = "EDI & Co. <Hamburg>";
         v.u.ediPartyName.partyName.t = DirectoryString_universalString;
         // Ranges from one octet of UTF-8 to four: Z, then characters of two and three octets,
         // then three beyond 0xFFFF.
         v.u.ediPartyName.partyName.u.universalString = univ(c, {'Z', 0xFC, 0x4E2D, 0x1F600, 0x10348, 0x10FFFD});
       }},
      {"ediPartyName: bmpString of markup characters, utf8String assigner",
       [](ASN1CTXT* c, GeneralName& v) {
         v.t = GeneralName_ediPartyName;
         v.u.ediPartyName.nameAssigner.t = DirectoryString_utf8String;
         v.u.ediPartyName.nameAssigner.u.utf8String = "<&>\"' \xE2\x82\xAC";
         v.u.ediPartyName.partyName.t = DirectoryString_bmpString;
         // 0xFFFD is the highest 16-bit code XML 1.0 allows in a document; 0xFFFE and 0xFFFF are
         // excluded.
         v.u.ediPartyName.partyName.u.bmpString = bmp(c, {'<', '&', 0xE9, 0x20AC, 0xFFFD});
       }},
      {"otherName of nested markup",
       [](ASN1CTXT*, GeneralName& v) {
         // This row starts from an ediPartyName, so the tag and both members of otherName are
         // replaced.
         v.t = GeneralName_otherName;
         v.u.otherName.type_id = oid({1, 3, 6, 1, 5, 5, 7, 8, 4});
         v.u.otherName.value =
             xml("<HardwareModuleName><hwType>1.3.6.1.4.1.1</hwType><hwSerialNum>0A0B</hwSerialNum>"
                 "</HardwareModuleName>");
       }},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    ValueHeap heap;
    GeneralName name;
    ASSERT_EQ(0, pkixGeneralName(heap.ctx(), GeneralName_x400Address, &name));
    // The row's name picks the base value: names that begin with the 11 characters x400Address
    // keep the address, others get an ediPartyName written over it. A new row must be named
    // accordingly, or its change will edit the wrong alternative.
    if (std::strncmp(row.name, "x400Address", 11) != 0) {
      ASSERT_EQ(0, pkixGeneralName(heap.ctx(), GeneralName_ediPartyName, &name));
    }
    row.change(heap.ctx(), name);
    GeneralNames v{1, &name};
    roundTrip<k::GeneralNames>(v);
  }
}

// A value outside the constraints of its type: made from a valid value by
// change, and its document from the valid value's by edit; each refused
// with ERR_CONSTRAINT at path, on decode through both readers and on
// encode, BASIC and CANONICAL.
template <class T>
struct Violation {
  const char* name;
  // Gets a shallow copy of the valid value. It may replace members and pointers, but must not
  // write through a pointer, because the arrays are still shared with the valid value.
  std::function<void(ASN1CTXT*, T&)> change;
  // Makes the same fault in the text that change makes in the value; both are checked against the
  // one path below.
  std::function<std::string(const std::string&)> edit;
  std::string path;
};

// doc with the text from its first `open` to its last `close` (both kept
// out) replaced by `with`.
std::string between(const std::string& doc, const std::string& open, const std::string& close,
                    const std::string& with) {
  // With open and close the same and found once, from equals to and just that text is replaced:
  // between(d, "DE", "DE", "DEU") turns DE into DEU. If the text occurred twice, all that lies
  // between would go too, so the search text has to be unique in the document.
  const size_t from = doc.find(open), to = doc.rfind(close);
  // A search that fails yields a text that is no XML document and names what was not found, so a
  // stale edit shows itself in the failure output.
  if (from == std::string::npos || to == std::string::npos || to < from) return "(no " + open + ")";
  return doc.substr(0, from) + with + doc.substr(to + close.size());
}

template <class K>
void violations(const std::function<void(ASN1CTXT*, typename K::C&)>& build,
                const std::vector<Violation<typename K::C>>& rows) {
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ValueHeap heap;
    typename K::C v{};
    build(heap.ctx(), v);
    // A copy of the structure alone. Since v is encoded only after change has run, a change that
    // wrote into a shared array would spoil the valid document as well.
    typename K::C bad = v;
    row.change(heap.ctx(), bad);
    for (bool canonical : {false, true}) {
      SCOPED_TRACE(canonical ? "canonical" : "basic");
      std::string doc, path;
      // Proves that the base value is valid in this rule set, so that a later refusal comes from
      // the row's fault and not from the base.
      ASSERT_EQ(0, modtest::encode<K>(v, canonical, doc));
      modtest::refused<K>(row.edit(doc), ERR_CONSTRAINT, row.path);
      // Reuses doc as the output, which is possible because the edited text was made from it in
      // the line before. The path is collected from the encoder and compared with the one the
      // decoder was held to.
      EXPECT_EQ(ERR_CONSTRAINT, modtest::encode<K>(bad, canonical, doc, &path));
      EXPECT_EQ(row.path, path);
    }
  }
}

// n copies of the UTF-8 text of one character.
std::string times(size_t n, const std::string& ch) {
  // Repeats a whole string, not a char, because the characters used take two or three octets in
  // UTF-8.
  std::string s;
  for (size_t i = 0; i < n; ++i) s += ch;
  return s;
}

// The upper bound ub-name, in characters. It is used for both sides of the limit: this many are
// accepted, one more is refused.
constexpr size_t ubName = 32768;

TEST(Pkix, ConstraintsRefused) {
  using Cn = X520countryName;
  // The type is a plain string pointer, so each change just points it elsewhere. Size is tested on
  // both sides of the required two characters, and the alphabet separately with the right length.
  violations<k::X520countryName>(
      [](ASN1CTXT*, Cn& v) { v = "DE"; },
      {
          {"three characters", [](ASN1CTXT*, Cn& v) { v = "DEU"; },
           [](const std::string& d) { return between(d, "DE", "DE", "DEU"); }, "/X520countryName"},
          {"one character", [](ASN1CTXT*, Cn& v) { v = "D"; },
           [](const std::string& d) { return between(d, "DE", "DE", "D"); }, "/X520countryName"},
          {"'@', outside PrintableString's alphabet", [](ASN1CTXT*, Cn& v) { v = "D@"; },
           [](const std::string& d) { return between(d, "DE", "DE", "D@"); }, "/X520countryName"},
      });

  // Strings of ub-name characters of two octets each: the bound counts
  // characters, not octets.
  static const std::string longest = times(ubName, "\xC3\xA9");
  // 32769 characters in 65537 octets. Both strings are static so that the pointers from c_str()
  // stay valid and the lambdas can use them without a capture.
  static const std::string tooLong = longest + "a";
  violations<k::X520name>(
      [](ASN1CTXT*, X520name& v) {
        v.t = X520name_utf8String;
        v.u.utf8String = longest.c_str();
      },
      {
          {"utf8String one past ub-name", [](ASN1CTXT*, X520name& v) { v.u.utf8String = tooLong.c_str(); },
           [](const std::string& d) { return between(d, "</utf8String>", "</utf8String>", "a</utf8String>"); },
           "/X520name/utf8String"},
          {"empty utf8String", [](ASN1CTXT*, X520name& v) { v.u.utf8String = ""; },
           [](const std::string& d) { return between(d, "<utf8String>", "</utf8String>", "<utf8String/>"); },
           "/X520name/utf8String"},
          {"printableString holding '@'",
           [](ASN1CTXT*, X520name& v) {
             // The value moves to another alternative, so the edit replaces the entire utf8String
             // element, tags included, and the expected path ends in the new one.
             v.t = X520name_printableString;
             v.u.printableString = "user@example.org";
           },
           [](const std::string& d) {
             return between(d, "<utf8String>", "</utf8String>", "<printableString>user@example.org</printableString>");
           },
           "/X520name/printableString"},
          {"bmpString one past ub-name",
           [](ASN1CTXT* c, X520name& v) {
             v.t = X520name_bmpString;
             v.u.bmpString.charCount = ubName + 1;
             v.u.bmpString.data = take<uint16_t>(c, ubName + 1);
             // The loop includes ubName itself and so writes 32769 characters, the count set
             // above.
             for (size_t i = 0; i <= ubName; ++i) v.u.bmpString.data[i] = 0x4E2D;
           },
           [](const std::string& d) {
             return between(d, "<utf8String>", "</utf8String>",
                            "<bmpString>" + times(ubName + 1, "\xE4\xB8\xAD") + "</bmpString>");
           },
           "/X520name/bmpString"},
      });

  violations<k::Extensions>(
      [](ASN1CTXT* c, Extensions& v) {
        // cert is local to the lambda, but the array that extensions points at is in the heap of
        // c, so v stays usable after it returns.
        Certificate cert;
        ASSERT_EQ(0, pkixCertificate(c, &cert));
        v = cert.tbsCertificate.extensions;
      },
      {
          {"empty Extensions", [](ASN1CTXT*, Extensions& v) { v.n = 0; },
           [](const std::string& d) { return between(d, "<Extensions>", "</Extensions>", "<Extensions/>"); },
           "/Extensions"},
      });

  // The same fault as in the block before, one level down: the field stays marked as present while
  // its count is 0. The expected path shows that both directions report the enclosing elements
  // too.
  violations<k::Certificate>(
      [](ASN1CTXT* c, Certificate& v) { ASSERT_EQ(0, pkixCertificate(c, &v)); },
      {
          {"empty extensions of a certificate", [](ASN1CTXT*, Certificate& v) { v.tbsCertificate.extensions.n = 0; },
           [](const std::string& d) { return between(d, "<extensions>", "</extensions>", "<extensions/>"); },
           "/Certificate/tbsCertificate/extensions"},
      });

  violations<k::GeneralNames>(
      [](ASN1CTXT* c, GeneralNames& v) {
        // The two names are of different alternatives, so neither element carries a number in the
        // expected paths.
        auto* names = take<GeneralName>(c, 2);
        ASSERT_EQ(0, pkixGeneralName(c, GeneralName_x400Address, &names[0]));
        ASSERT_EQ(0, pkixGeneralName(c, GeneralName_ediPartyName, &names[1]));
        v.n = 2;
        v.elem = names;
      },
      {
          {"a country name of three letters in an O/R address",
           [](ASN1CTXT* c, GeneralNames& v) {
             // The array is copied first and the copy edited, as v.elem is still the valid value's
             // array. The nested structures are held by value, so replacing a string pointer in
             // the copy leaves the original alone.
             auto* names = take<GeneralName>(c, 2);
             std::memcpy(names, v.elem, 2 * sizeof *names);
             names[0].u.x400Address.built_in_standard_attributes.country_name.u.iso_3166_alpha2_code = "DEU";
             v.elem = names;
           },
           [](const std::string& d) { return between(d, "DE</", "DE</", "DEU</"); },
           "/GeneralNames/x400Address/built-in-standard-attributes/country-name/iso-3166-alpha2-code"},
          {"'@' in an O/R address's organization name",
           [](ASN1CTXT* c, GeneralNames& v) {
             auto* names = take<GeneralName>(c, 2);
             std::memcpy(names, v.elem, 2 * sizeof *names);
             names[0].u.x400Address.built_in_standard_attributes.organization_name = "Ex@mple Org.";
             v.elem = names;
           },
           [](const std::string& d) { return between(d, ">Example Org.<", ">Example Org.<", ">Ex@mple Org.<"); },
           "/GeneralNames/x400Address/built-in-standard-attributes/organization-name"},
      });

  violations<k::GeneralNames>(
      [](ASN1CTXT* c, GeneralNames& v) {
        auto* name = take<GeneralName>(c, 1);
        ASSERT_EQ(0, pkixGeneralName(c, GeneralName_ediPartyName, name));
        // The builder gives a utf8String, where '@' would be allowed. Switching to printableString
        // brings in the restricted alphabet that the row then breaks.
        name->u.ediPartyName.partyName.t = DirectoryString_printableString;
        name->u.ediPartyName.partyName.u.printableString = "Party Name";
        v.n = 1;
        v.elem = name;
      },
      {
          {"a party name holding '@'",
           [](ASN1CTXT* c, GeneralNames& v) {
             auto* name = take<GeneralName>(c, 1);
             *name = v.elem[0];
             name->u.ediPartyName.partyName.u.printableString = "Party@Name";
             v.elem = name;
           },
           [](const std::string& d) { return between(d, ">Party Name<", ">Party Name<", ">Party@Name<"); },
           "/GeneralNames/ediPartyName/partyName/printableString"},
      });

  // Items without an element of their own are numbered in the path as the
  // decoder numbers elements: within a run of the same alternative.
  static const char* const parties[] = {"Party One", "Party Two", nullptr, "Party Four"};
  violations<k::GeneralNames>(
      [](ASN1CTXT* c, GeneralNames& v) {
        auto* names = take<GeneralName>(c, 4);
        for (int i = 0; i < 4; ++i) {
          ASSERT_EQ(0, pkixGeneralName(c, parties[i] ? GeneralName_ediPartyName : GeneralName_dNSName, &names[i]));
          // The DNS name is left as built; only the party names need a text that the edits can
          // find, and each has its own.
          if (!parties[i]) continue;
          names[i].u.ediPartyName.partyName.t = DirectoryString_printableString;
          names[i].u.ediPartyName.partyName.u.printableString = parties[i];
        }
        v.n = 4;
        v.elem = names;
      },
      {
          {"'@' in the second of two party names in a row",
           [](ASN1CTXT* c, GeneralNames& v) {
             auto* names = take<GeneralName>(c, 4);
             std::memcpy(names, v.elem, 4 * sizeof *names);
             // Index 1 in the array is the second element of its run, and paths count from 1,
             // hence ediPartyName[2].
             names[1].u.ediPartyName.partyName.u.printableString = "Party@Two";
             v.elem = names;
           },
           [](const std::string& d) { return between(d, ">Party Two<", ">Party Two<", ">Party@Two<"); },
           "/GeneralNames/ediPartyName[2]/partyName/printableString"},
          {"'@' in a party name after a DNS name",
           [](ASN1CTXT* c, GeneralNames& v) {
             auto* names = take<GeneralName>(c, 4);
             std::memcpy(names, v.elem, 4 * sizeof *names);
             // Although it is the third party name in the list, it is alone in its run after the
             // DNS name, so the path has no number.
             names[3].u.ediPartyName.partyName.u.printableString = "Party@Four";
             v.elem = names;
           },
           [](const std::string& d) { return between(d, ">Party Four<", ">Party Four<", ">Party@Four<"); },
           "/GeneralNames/ediPartyName/partyName/printableString"},
      });
}

// The largest values within the bounds are valid; and a version that no
// named number names (Version ::= INTEGER { v1(0), v2(1), v3(2) }) is a
// version all the same.
TEST(Pkix, ValuesAtTheBoundsValid) {
  // Exactly ub-name characters, the string that ConstraintsRefused makes too long by adding one
  // more.
  static const std::string longest = times(ubName, "\xC3\xA9");
  X520name name{};
  name.t = X520name_utf8String;
  name.u.utf8String = longest.c_str();
  roundTrip<k::X520name>(name);
  // Neither this nor the name above needs a heap, as they point at a literal and a static string.
  X520countryName country = "DE";
  roundTrip<k::X520countryName>(country);
  // 2 is the last named number, 3 the first without a name, and the 30-digit one goes far past 64
  // bits.
  for (const char* version : {"2", "3", "123456789012345678901234567890"}) {
    SCOPED_TRACE(version);
    ValueHeap heap;
    Certificate v;
    ASSERT_EQ(0, pkixCertificate(heap.ctx(), &v));
    v.tbsCertificate.version = version;
    roundTrip<k::Certificate>(v);
  }
}

}  // namespace
