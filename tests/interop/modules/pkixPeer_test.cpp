// PKIX1Explicit88 and PKIX1Implicit88 on both sides: our code generated
// from the modules as printed, asn1c's from the copies edited for it (see
// their heads), in the program pkix-peer. Certificates, CRLs, extensions
// and general names: asn1c reads our documents and writes its own, which
// we read back as the value we wrote (see peerTable.h).
//
// asn1c holds ANY as the octets of its BER encoding, written as hex, and we
// write no BER: the ANY values here (attribute values, algorithm
// parameters, other names) are hex text in the form asn1c writes it, so
// that both sides keep them exactly. Serial numbers stay within asn1c's
// long.

#include "PKIX1Explicit88Dec.hpp"
#include "PKIX1Implicit88Dec.hpp"
#include "peerTable.h"

namespace {

using peertable::Expected;
using peertable::list;
using peertable::Row;
using peertable::row;
using peertable::Store;

// Each line defines a struct k_<type> for the row templates. The string is what observe passes to
// runPeer as the type, so it has to be a name from the table in pkix-peer.c.
XER_PEER_CODEC(Certificate, "Certificate")
XER_PEER_CODEC(CertificateList, "CertificateList")
XER_PEER_CODEC(Extensions, "Extensions")
XER_PEER_CODEC(GeneralNames, "GeneralNames")

ASN1OBJID oid(std::initializer_list<uint32_t> arcs) {
  // Zero initialisation matters here: arcCount starts at 0 and serves as the write index, so {2,
  // 5, 4, 6} ends with arcCount 4.
  ASN1OBJID o{};
  for (uint32_t a : arcs) o.arcs[o.arcCount++] = a;
  return o;
}

// The count comes from the string's size, so a value holding a zero octet has to arrive as a
// std::string built with its length. The octets are copied into st, which must outlive the result.
ASN1DynOctStr octets(Store& st, const std::string& bytes) {
  return ASN1DynOctStr{static_cast<uint32_t>(bytes.size()), st.octets(bytes)};
}

// The count is in bits, not octets, and the string has to hold enough octets for it: 9 bits take
// two.
ASN1DynBitStr bits(Store& st, const std::string& bytes, uint32_t count) {
  return ASN1DynBitStr{count, st.octets(bytes)};
}

// An ANY: its text as we keep and write it.
ASN1TOpenType any(Store& st, const std::string& text) {
  // The length is that of the hex text, spaces included, not of the encoding it describes: "05 00"
  // counts 5.
  return ASN1TOpenType{static_cast<uint32_t>(text.size()), st.octets(text)};
}

const ASN1OBJID kCountry = oid({2, 5, 4, 6}), kOrganization = oid({2, 5, 4, 10}),
                kCommonName = oid({2, 5, 4, 3}), kSha256Rsa = oid({1, 2, 840, 113549, 1, 1, 11}),
                kRsa = oid({1, 2, 840, 113549, 1, 1, 1});

// A Name of one attribute a RelativeDistinguishedName: type and ANY text.
Name name(Store& st, std::vector<std::pair<ASN1OBJID, std::string>> attributes) {
  // Three attributes give three RDNs in the order given, each a list of one. The local vectors may
  // go away afterwards because list moves the items into st.
  std::vector<RelativeDistinguishedName> rdns;
  for (const auto& a : attributes) {
    AttributeTypeAndValue atv{};
    atv.type = a.first;
    atv.value = any(st, a.second);
    rdns.push_back(list<RelativeDistinguishedName>(st, {atv}));
  }
  Name n{};
  n.t = Name_rdnSequence;
  n.u.rdnSequence = list<RDNSequence>(st, std::move(rdns));
  return n;
}

// The longest value here is 15 octets (tag, length and 13 characters), within the 16 that asn1c
// keeps on one line, so rows using this name don't show the line-break difference.
Name issuerName(Store& st) {
  // PrintableString "DE", UTF8String "Beispiel GmbH", UTF8String "Beispiel CA".
  return name(st, {{kCountry, "13 02 44 45"},
                   {kOrganization, "0C 0D 42 65 69 73 70 69 65 6C 20 47 6D 62 48"},
                   {kCommonName, "0C 0B 42 65 69 73 70 69 65 6C 20 43 41"}});
}

// A null parameters pointer leaves the optional component absent, which is how the minimal values
// stay free of ANY. Otherwise the text goes in as hex, with its presence bit set alongside.
AlgorithmIdentifier algorithm(Store& st, const ASN1OBJID& id, const char* parameters) {
  AlgorithmIdentifier a{};
  a.algorithm = id;
  if (parameters != nullptr) {
    a.m.parametersPresent = 1;
    a.parameters = any(st, parameters);
  }
  return a;
}

// This takes no Store: the pointer is assigned as it is, and the callers pass string literals,
// which last as long as the program. The year has two digits in this form.
Time utcTime(const char* t) {
  Time v{};
  v.t = Time_utcTime;
  v.u.utcTime = t;
  return v;
}

// The counterpart with a four-digit year, which may also carry a fraction of a second. The minimal
// values use it because asn1c writes no UTCTime in CANONICAL.
Time generalTime(const char* t) {
  Time v{};
  v.t = Time_generalTime;
  v.u.generalTime = t;
  return v;
}

// critical has three states: negative leaves the component absent, 0 writes it out as false, and 1
// as true. Absent and false mean the same in ASN.1, but the presence bit tells them apart here.
Extension extension(Store& st, const ASN1OBJID& id, int critical, const std::string& value) {
  Extension e{};
  e.extnID = id;
  if (critical >= 0) {
    e.m.criticalPresent = 1;
    e.critical = static_cast<uint8_t>(critical);
  }
  // extnValue is an OCTET STRING, so it takes the raw octets of the encoding, not hex text as an
  // ANY does.
  e.extnValue = octets(st, value);
  return e;
}

// basicConstraints critical, keyUsage with critical given as its default,
// subjectKeyIdentifier with critical absent.
Extensions someExtensions(Store& st) {
  // The three entries go through the three states of critical. The last one, with it absent,
  // accounts for the CANONICAL difference listed for the Extensions row: we write the default and
  // asn1c leaves it out.
  return list<Extensions>(
      st, {extension(st, oid({2, 5, 29, 19}), 1, std::string("\x30\x03\x01\x01\xFF", 5)),
           extension(st, oid({2, 5, 29, 15}), 0, std::string("\x03\x02\x01\x86", 4)),
           extension(st, oid({2, 5, 29, 14}), -1,
                     std::string("\x04\x08\x01\x23\x45\x67\x89\xAB\xCD\xEF", 10))});
}

// A certificate of every TBSCertificate component, or (minimal) of the
// mandatory ones only, without ANY and without UTCTime: the form asn1c
// writes in CANONICAL too.
Certificate certificate(Store& st, bool minimal) {
  // Everything starts zeroed, so a component is absent until its presence bit is set below. t
  // refers into c, so what is set through it is part of the result.
  Certificate c{};
  TBSCertificate& t = c.tbsCertificate;
  if (!minimal) {
    t.m.versionPresent = 1;
    // Versions count from zero, so 2 is v3; leaving it out, as the minimal form does, means v1.
    t.version = "2";
  }
  // The two ends of a signed 64-bit integer, -2^63 and 2^63 - 1, given as decimal text.
  t.serialNumber = minimal ? "-9223372036854775808" : "9223372036854775807";
  t.signature = algorithm(st, kSha256Rsa, minimal ? nullptr : "05 00");
  if (minimal) {
    // Only the alternative is chosen, so both names are sequences of no RDNs. Their empty content
    // is what makes the CANONICAL bytes differ in the minimal row.
    t.issuer.t = Name_rdnSequence;
    t.subject.t = Name_rdnSequence;
    t.validity.notBefore = generalTime("20240229123456Z");
    t.validity.notAfter = generalTime("20491231235959.5Z");
  } else {
    t.issuer = issuerName(st);
    t.subject = name(st, {{kCountry, "13 02 44 45"},
                          // UTF8String "Jürgen Mü": asn1c writes 16 octets of an ANY
                          // on one line, more on several (a row of its own).
                          {kCommonName, "0C 0B 4A C3 BC 72 67 65 6E 20 4D C3 BC"}});
    t.validity.notBefore = utcTime("240229123456Z");
    t.validity.notAfter = generalTime("20491231235959Z");
  }
  t.subjectPublicKeyInfo.algorithm = algorithm(st, kRsa, minimal ? nullptr : "05 00");
  // The explicit length 12 is needed because the octets include zeros, at which a plain literal
  // would end. 12 octets make 96 bits.
  t.subjectPublicKeyInfo.subjectPublicKey =
      bits(st, std::string("\x30\x0A\x02\x03\x01\x00\x01\x02\x03\x01\x00\x01", 12), 96);
  if (!minimal) {
    t.m.issuerUniqueIDPresent = 1;
    // Nine bits: all of A5 and the top bit of 80. The seven unused bits are zero.
    t.issuerUniqueID = bits(st, "\xA5\x80", 9);
    t.m.subjectUniqueIDPresent = 1;
    // A single zero bit. Without the length 1 the string would be empty and the bit would have no
    // octet behind it.
    t.subjectUniqueID = bits(st, std::string("\x00", 1), 1);
    t.m.extensionsPresent = 1;
    t.extensions = someExtensions(st);
  }
  c.signatureAlgorithm = algorithm(st, kSha256Rsa, minimal ? nullptr : "05 00");
  // 47 bits in six octets, so just the lowest bit of the last octet is unused, and it is zero.
  c.signature = bits(st, "\x5A\xC3\x0F\xF0\x01\x80", 47);
  return c;
}

TBSCertList_revokedCertificates_elem revoked(Store& st, const char* serial, Time when,
                                             bool withExtensions) {
  TBSCertList_revokedCertificates_elem r{};
  r.userCertificate = serial;
  r.revocationDate = when;
  if (withExtensions) {
    r.m.crlEntryExtensionsPresent = 1;
    // reasonCode keyCompromise
    r.crlEntryExtensions =
        list<Extensions>(st, {extension(st, oid({2, 5, 29, 21}), -1, std::string("\x0A\x01\x01", 3))});
  }
  return r;
}

CertificateList crl(Store& st, bool minimal) {
  CertificateList c{};
  TBSCertList& t = c.tbsCertList;
  t.signature = algorithm(st, kSha256Rsa, minimal ? nullptr : "05 00");
  if (minimal) {
    // As in the minimal certificate, an issuer without RDNs gives the empty content that the table
    // lists for this row.
    t.issuer.t = Name_rdnSequence;
    t.thisUpdate = generalTime("20250101000000Z");
  } else {
    t.m.versionPresent = 1;
    t.version = "1";
    t.issuer = issuerName(st);
    t.thisUpdate = utcTime("250101000000Z");
    t.m.nextUpdatePresent = 1;
    t.nextUpdate = generalTime("20250201000000Z");
    t.m.revokedCertificatesPresent = 1;
    // The two entries differ in the form of the date and in having extensions, so both cases of
    // each occur in one list. The second serial is 2^62.
    t.revokedCertificates = list<TBSCertList_revokedCertificates>(
        st, {revoked(st, "1", utcTime("241231235959Z"), false),
             revoked(st, "4611686018427387904", generalTime("20241231235959Z"), true)});
    t.m.crlExtensionsPresent = 1;
    // cRLNumber 17
    t.crlExtensions = list<Extensions>(st, {extension(st, oid({2, 5, 29, 20}), 0, "\x02\x01\x11")});
  }
  c.signatureAlgorithm = algorithm(st, kSha256Rsa, minimal ? nullptr : "05 00");
  c.signature = bits(st, "\xFF\xEE", 16);
  return c;
}

// t has to be one of the three alternatives tested below; with another one the union would stay
// zeroed.
GeneralName text(int t, const char* s) {
  GeneralName g{};
  g.t = t;
  // rfc822Name, dNSName and uniformResourceIdentifier share the member's type.
  if (t == GeneralName_rfc822Name) g.u.rfc822Name = s;
  if (t == GeneralName_dNSName) g.u.dNSName = s;
  if (t == GeneralName_uniformResourceIdentifier) g.u.uniformResourceIdentifier = s;
  return g;
}

DirectoryString utf8(const char* s) {
  DirectoryString d{};
  d.t = DirectoryString_utf8String;
  d.u.utf8String = s;
  return d;
}

// Every alternative but otherName and directoryName, whose values hold ANY.
std::vector<GeneralName> namesWithoutAny(Store& st) {
  // everyName inserts into this list by position, so adding or moving one of the first three
  // entries means adjusting the index there.
  std::vector<GeneralName> g;
  g.push_back(text(GeneralName_rfc822Name, "ca@example.com"));
  g.push_back(text(GeneralName_dNSName, "www.example.com"));
  GeneralName x400{};
  x400.t = GeneralName_x400Address;
  BuiltInStandardAttributes& b = x400.u.x400Address.built_in_standard_attributes;
  b.m.country_namePresent = 1;
  b.country_name.t = CountryName_iso_3166_alpha2_code;
  b.country_name.u.iso_3166_alpha2_code = "DE";
  b.m.organization_namePresent = 1;
  b.organization_name = "Beispiel";
  b.m.personal_namePresent = 1;
  b.personal_name.surname = "Muller";
  b.personal_name.m.given_namePresent = 1;
  b.personal_name.given_name = "Jurgen";
  x400.u.x400Address.m.built_in_domain_defined_attributesPresent = 1;
  x400.u.x400Address.built_in_domain_defined_attributes =
      list<BuiltInDomainDefinedAttributes>(st, {BuiltInDomainDefinedAttribute{"ab", "cd (e)"}});
  g.push_back(x400);
  GeneralName edi{};
  edi.t = GeneralName_ediPartyName;
  edi.u.ediPartyName.m.nameAssignerPresent = 1;
  // The text mixes characters of one, two and three octets in UTF-8.
  edi.u.ediPartyName.nameAssigner = utf8("Zuweiser \xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC");
  edi.u.ediPartyName.partyName.t = DirectoryString_bmpString;
  // charCount counts 16-bit units and has to match the array: A, é and the euro sign make 3.
  edi.u.ediPartyName.partyName.u.bmpString.charCount = 3;
  edi.u.ediPartyName.partyName.u.bmpString.data = st.array<uint16_t>({0x41, 0xE9, 0x20AC});
  g.push_back(edi);
  GeneralName edi2{};
  edi2.t = GeneralName_ediPartyName;
  edi2.u.ediPartyName.partyName.t = DirectoryString_universalString;
  // The second character, U+1F600, lies above FFFF and so needs the 32-bit form. nameAssigner
  // stays absent in this one, unlike in the entry before.
  edi2.u.ediPartyName.partyName.u.universalString.charCount = 2;
  edi2.u.ediPartyName.partyName.u.universalString.data = st.array<uint32_t>({0x7A, 0x1F600});
  g.push_back(edi2);
  // The &, < and > in the text have to be escaped in XML, so this row also tests that on both
  // sides.
  g.push_back(text(GeneralName_uniformResourceIdentifier, "https://example.com/a?b=c&d=<e>"));
  GeneralName ip{};
  ip.t = GeneralName_iPAddress;
  // The third octet is zero, so without the length 4 the string would end after two octets.
  ip.u.iPAddress = octets(st, std::string("\xC0\xA8\x00\x01", 4));
  g.push_back(ip);
  GeneralName id{};
  id.t = GeneralName_registeredID;
  // The last arc is the largest value a uint32_t holds.
  id.u.registeredID = oid({1, 3, 6, 1, 4, 1, 4294967295u});
  g.push_back(id);
  return g;
}

GeneralNames everyName(Store& st) {
  std::vector<GeneralName> g = namesWithoutAny(st);
  GeneralName other{};
  other.t = GeneralName_otherName;
  other.u.otherName.type_id = oid({1, 3, 6, 1, 4, 1, 311, 20, 2, 3});
  // UTF8String "a@b"
  other.u.otherName.value = any(st, "0C 03 61 40 62");
  g.insert(g.begin(), other);
  GeneralName dir{};
  dir.t = GeneralName_directoryName;
  dir.u.directoryName = issuerName(st);
  // With otherName now in front, index 4 comes after x400Address and before the first
  // ediPartyName, which is where directoryName stands in the CHOICE.
  g.insert(g.begin() + 4, dir);
  return list<GeneralNames>(st, std::move(g));
}

// The table is built at the first call and kept, so the reference stays valid. The lambdas make
// their values only when a row is observed, in the Store of that check.
const std::vector<Row>& rows() {
  static const std::vector<Row> r = {
      row<k_Certificate>("Certificate v3, every component",
                         [](Store& st) { return certificate(st, false); }),
      row<k_Certificate>("Certificate v1, the mandatory components",
                         [](Store& st) { return certificate(st, true); }),
      row<k_Certificate>("Certificate v1 valid in UTCTime",
                         [](Store& st) {
                           // Starting from the minimal certificate, which asn1c can write in
                           // CANONICAL, and changing one time shows that UTCTime alone makes it
                           // fail.
                           Certificate c = certificate(st, true);
                           c.tbsCertificate.validity.notBefore = utcTime("240229123456Z");
                           return c;
                         }),
      row<k_Certificate>("Certificate, an attribute value of more than 16 octets",
                         [](Store& st) {
                           // The new value has 17 octets, tag and length plus 15, just one over
                           // what asn1c writes on a line.
                           Certificate c = certificate(st, true);
                           // UTF8String "Jürgen Müller"
                           c.tbsCertificate.subject = name(
                               st, {{kCommonName,
                                     "0C 0F 4A C3 BC 72 67 65 6E 20 4D C3 BC 6C 6C 65 72"}});
                           return c;
                         }),
      row<k_CertificateList>("CertificateList, every component",
                             [](Store& st) { return crl(st, false); }),
      row<k_CertificateList>("CertificateList, the mandatory components",
                             [](Store& st) { return crl(st, true); }),
      row<k_Extensions>("Extensions", [](Store& st) { return someExtensions(st); }),
      row<k_GeneralNames>("GeneralNames of every alternative",
                          [](Store& st) { return everyName(st); }),
      row<k_GeneralNames>("GeneralNames without ANY",
                          [](Store& st) { return list<GeneralNames>(st, namesWithoutAny(st)); }),
  };
  return r;
}

// asn1c 0.9.28's departures, one a line.
const char* const kEmptyContent = "asn1c writes empty content as <x></x>, not <x/>, in CANONICAL";
// These texts are only shown when a listed difference is no longer seen; check compares the row
// and the difference, not the reason.
const char* const kAbsentDefault =
    "asn1c leaves an absent DEFAULT out of CANONICAL; we write the default value";
const char* const kAnyCanonical = "asn1c fails to write any ANY in CANONICAL";
// Rows are matched by their exact name, and a row may have several entries. "GeneralNames without
// ANY" has none, so any difference there fails.
const Expected kExpected[] = {
    {"Certificate v3, every component", peertable::kCannotWriteCanonical, kAnyCanonical},
    {"Certificate v1, the mandatory components", peertable::kCanonicalBytes, kEmptyContent},
    {"Certificate v1 valid in UTCTime", peertable::kCannotWriteCanonical,
     "asn1c fails to write any UTCTime in CANONICAL"},
    {"Certificate, an attribute value of more than 16 octets", peertable::kReadsBasicOther,
     "asn1c writes the hex of an ANY of more than 16 octets on several lines, indented to its "
     "depth; we keep an open type's text as it is written"},
    {"Certificate, an attribute value of more than 16 octets", peertable::kCannotWriteCanonical,
     kAnyCanonical},
    {"CertificateList, every component", peertable::kCannotWriteCanonical, kAnyCanonical},
    {"CertificateList, the mandatory components", peertable::kCanonicalBytes, kEmptyContent},
    {"Extensions", peertable::kCanonicalBytes, kAbsentDefault},
    {"GeneralNames of every alternative", peertable::kCannotWriteCanonical, kAnyCanonical},
};

// The row names become test names with each character other than a letter or digit turned into an
// underscore, so they must still differ after that.
XER_PEER_SUITE(PkixPeer, rows, kExpected);

}  // namespace
