// The cases of the module benchmarks; see modulesCases.hpp. The LDAP code
// is generated with the prefix Ldap_: both modules define AttributeValue
// and Attribute, and both are linked into one program here.
#include "modulesCases.hpp"

#include <libxml/xmlversion.h>
#include <expat.h>

#include <cstring>
#include <deque>
#include <functional>

#include "Lightweight_Directory_Access_Protocol_V3Dec.hpp"
#include "OSXMLBuiltinReader.hpp"
#include "OSXMLExpatReader.hpp"
#include "OSXMLLibxml2Reader.hpp"
#include "PKIX1Explicit88Dec.hpp"
#include "PKIX1Implicit88Dec.hpp"
#include "asn1xer.hpp"
#include "modulePeerShim.h"

namespace modbench {

namespace {

// What the values point into, kept for the whole run.
std::deque<std::string>& strings() {
  // A deque leaves its elements where they are on push_back. A vector would move the strings when
  // it grows, and the pointers already handed out into them would dangle.
  static std::deque<std::string> s;
  return s;
}
// The pointer leads into the stored copy, so s may be a temporary. No length is returned: callers
// take it from the string they passed, which lets contents with zero bytes through.
const unsigned char* keep(const std::string& s) {
  strings().push_back(s);
  return reinterpret_cast<const unsigned char*>(strings().back().data());
}
template <class T>
T* keepArray(std::vector<T> items) {
  // There is one store for each T. shared_ptr<void> hides the element type but keeps the right
  // deleter, and the vector is not changed after this, so the address of its array stays valid for
  // the run.
  static std::deque<std::shared_ptr<void>> store;
  auto p = std::make_shared<std::vector<T>>(std::move(items));
  store.push_back(p);
  return p->data();
}
template <class L, class T>
L listOf(std::vector<T> items) {
  L l{};
  // The count must be read before the next line moves items away; afterwards the vector would be
  // empty.
  l.n = static_cast<uint32_t>(items.size());
  l.elem = keepArray(std::move(items));
  return l;
}

// Deterministic bytes that look like key material.
std::string noise(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    // A linear congruential step that wraps modulo 2^32. The byte is taken from bits 23 to 30,
    // because the low bits of such a generator repeat after short periods. The same n and seed
    // give the same bytes, so document lengths stay the same from run to run.
    seed = seed * 1103515245u + 12345u;
    s[i] = static_cast<char>(seed >> 23);
  }
  return s;
}

// ---------------------------------------------------------------------------
// The certificate: an ECDSA P-256 server certificate with the extensions a
// public CA writes (key usage, extended key usage, basic constraints, key
// identifiers, authority information access, subject alternative names,
// policies, signed certificate timestamps): 1,019 octets of DER.

ASN1OBJID oid(std::initializer_list<uint32_t> arcs) {
  ASN1OBJID o{};
  // The braces above set arcCount to 0, so the arcs fill the array from its start. The list must
  // fit the arcs array, as nothing here limits it.
  for (uint32_t a : arcs) o.arcs[o.arcCount++] = a;
  return o;
}

// An ANY holding a string of the universal tag, as the hex asn1c writes:
// octets spaced, upper case, on one line (at most 16 octets).
ASN1TOpenType anyString(unsigned tag, const char* text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string ber;
  ber += static_cast<char>(tag);
  // The length is a single byte, which is right only for texts below 128 bytes. Tag 0x13 with "US"
  // gives the bytes 13 02 55 53, written as "13 02 55 53", 11 characters.
  ber += static_cast<char>(std::strlen(text));
  ber += text;
  std::string hex;
  // The loop variable has to be unsigned: the 0xC3 in the city name would be negative as a signed
  // char, and c >> 4 would index in front of digits.
  for (unsigned char c : ber) {
    if (!hex.empty()) hex += ' ';
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return ASN1TOpenType{static_cast<uint32_t>(hex.size()), keep(hex)};
}

// Puts each attribute into a relative distinguished name of its own, in the order given, so four
// attributes become a sequence of four one-element sets.
Name nameOf(std::vector<std::pair<ASN1OBJID, ASN1TOpenType>> attributes) {
  std::vector<RelativeDistinguishedName> rdns;
  for (const auto& a : attributes) {
    AttributeTypeAndValue atv{a.first, a.second};
    rdns.push_back(listOf<RelativeDistinguishedName>(std::vector<AttributeTypeAndValue>{atv}));
  }
  Name n{};
  n.t = Name_rdnSequence;
  n.u.rdnSequence = listOf<RDNSequence>(std::move(rdns));
  return n;
}

Extension extension(const ASN1OBJID& id, bool critical, const std::string& der) {
  Extension e{};
  e.extnID = id;
  // The flag is a presence bit plus a value, and both must be set together. When critical is false
  // the field is left absent, as DER demands for a value equal to its default.
  if (critical) {
    e.m.criticalPresent = 1;
    e.critical = 1;
  }
  e.extnValue = ASN1DynOctStr{static_cast<uint32_t>(der.size()), keep(der)};
  return e;
}

// Prefixes the content with its tag and the shortest DER length: 12 bytes give 0C, 240 give 81 F0
// and 300 give 82 01 2C. Content must stay below 65,536 bytes, the limit of the two-byte form.
std::string der(unsigned char tag, const std::string& content) {
  std::string s(1, static_cast<char>(tag));
  if (content.size() < 128) {
    s += static_cast<char>(content.size());
  } else if (content.size() < 256) {
    s += '\x81';
    s += static_cast<char>(content.size());
  } else {
    s += '\x82';
    s += static_cast<char>(content.size() >> 8);
    s += static_cast<char>(content.size() & 255);
  }
  return s + content;
}

const std::vector<Certificate>& certificates() {
  // Runs once, on the first call. Later calls return the same vector, so the values and what they
  // point to can be compared against throughout the run.
  static const std::vector<Certificate> all = [] {
    const ASN1OBJID ecdsaSha256 = oid({1, 2, 840, 10045, 4, 3, 2});
    Certificate c{};
    TBSCertificate& t = c.tbsCertificate;
    t.m.versionPresent = 1;
    // X.509 counts versions from 0, so 2 stands for version 3, the one that allows extensions. The
    // field holds the integer as text.
    t.version = "2";
    t.signature.algorithm = ecdsaSha256;
    t.issuer = nameOf({{oid({2, 5, 4, 6}), anyString(0x13, "US")},
                       {oid({2, 5, 4, 10}), anyString(0x0C, "Example Trust")},
                       {oid({2, 5, 4, 11}), anyString(0x0C, "Issuing CAs")},
                       {oid({2, 5, 4, 3}), anyString(0x0C, "Example E7")}});
    t.validity.notBefore.t = Time_utcTime;
    t.validity.notBefore.u.utcTime = "250301083015Z";
    t.validity.notAfter.t = Time_utcTime;
    t.validity.notAfter.u.utcTime = "250530083014Z";
    t.subject = nameOf({{oid({2, 5, 4, 6}), anyString(0x13, "DE")},
                        {oid({2, 5, 4, 8}), anyString(0x0C, "Bayern")},
                        {oid({2, 5, 4, 7}), anyString(0x0C, "M\xC3\xBCnchen")},
                        {oid({2, 5, 4, 10}), anyString(0x0C, "Beispiel AG")},
                        {oid({2, 5, 4, 3}), anyString(0x0C, "shop.example")}});
    SubjectPublicKeyInfo& k = t.subjectPublicKeyInfo;
    k.algorithm.algorithm = oid({1, 2, 840, 10045, 2, 1});
    k.algorithm.m.parametersPresent = 1;
    static const char prime256v1[] = "06 08 2A 86 48 CE 3D 03 01 07";
    // sizeof counts the terminating NUL, hence the minus 1: ten octets of two digits with nine
    // spaces make 29 characters.
    k.algorithm.parameters = ASN1TOpenType{sizeof prime256v1 - 1, keep(prime256v1)};
    const std::string point = "\x04" + noise(64, 1);
    // The length of a bit string is in bits: 520 for the leading octet and the 64 octets of noise.
    k.subjectPublicKey = ASN1DynBitStr{8 * 65, keep(point)};
    const std::string keyId = noise(20, 2), caKeyId = noise(20, 3);
    // The calls of der nest from the inside out, and an outer call takes its length from the
    // finished bytes of the inner ones. A changed name or identifier therefore corrects the
    // enclosing lengths by itself, but it also alters the size of the document.
    std::vector<Extension> ext = {
        extension(oid({2, 5, 29, 15}), true, der(0x03, "\x07\x80")),
        extension(oid({2, 5, 29, 37}), false,
                  der(0x30, der(0x06, "\x2B\x06\x01\x05\x05\x07\x03\x01") +
                                der(0x06, "\x2B\x06\x01\x05\x05\x07\x03\x02"))),
        extension(oid({2, 5, 29, 19}), true, der(0x30, "")),
        extension(oid({2, 5, 29, 14}), false, der(0x04, keyId)),
        extension(oid({2, 5, 29, 35}), false, der(0x30, der(0x80, caKeyId))),
        extension(oid({1, 3, 6, 1, 5, 5, 7, 1, 1}), false,
                  der(0x30, der(0x30, der(0x06, "\x2B\x06\x01\x05\x05\x07\x30\x01") +
                                          der(0x86, "http://ocsp.e7.example.net")) +
                                der(0x30, der(0x06, "\x2B\x06\x01\x05\x05\x07\x30\x02") +
                                              der(0x86, "http://e7.i.example.net/e7.der")))),
        extension(oid({2, 5, 29, 17}), false,
                  der(0x30, der(0x82, "shop.example") + der(0x82, "www.shop.example") +
                                der(0x82, "api.shop.example") + der(0x82, "cdn.shop.example"))),
        extension(oid({2, 5, 29, 32}), false,
                  der(0x30, der(0x30, der(0x06, std::string("\x67\x81\x0C\x01\x02\x01", 6))))),
        // Two signed certificate timestamps.
        extension(oid({1, 3, 6, 1, 4, 1, 11129, 2, 4, 2}), false,
                  der(0x04, der(0x04, noise(2 + 2 * 119, 4)))),
    };
    t.m.extensionsPresent = 1;
    t.extensions = listOf<Extensions>(std::move(ext));
    c.signatureAlgorithm.algorithm = ecdsaSha256;
    const std::string sig = der(0x30, der(0x02, "\x00" + noise(32, 5)) + der(0x02, noise(32, 6)));
    c.signature = ASN1DynBitStr{static_cast<uint32_t>(8 * sig.size()), keep(sig)};

    // The values differ in their serial numbers (within asn1c's long).
    std::vector<Certificate> v;
    // The copies are shallow: they share the names, extensions and signature that c points to, and
    // only the serial number gets storage of its own.
    for (uint32_t i = 0; i < kValues; ++i) {
      Certificate x = c;
      // Even the largest uint32_t index would add only about 3.4e13, so the serials all have 19
      // digits and stay below the 64-bit signed limit. Documents thus differ in content but not in
      // length.
      strings().push_back(std::to_string(4123456789012345678ULL + 7919ULL * i));
      x.tbsCertificate.serialNumber = strings().back().c_str();
      v.push_back(x);
    }
    return v;
  }();
  return all;
}

// ---------------------------------------------------------------------------
// The LDAP message: a search result entry of ten attributes, as a
// directory returns a person's entry. The values of each SET OF are in
// the order of their encodings.

Ldap_LDAPString ldapString(const std::string& s) {
  return Ldap_LDAPString{static_cast<uint32_t>(s.size()), keep(s)};
}

Ldap_PartialAttribute attribute(const char* type, std::vector<std::string> vals) {
  Ldap_PartialAttribute a{};
  a.type = ldapString(type);
  std::vector<Ldap_AttributeValue> v;
  for (const std::string& s : vals) v.push_back(ldapString(s));
  a.vals = listOf<Ldap_PartialAttribute_vals>(std::move(v));
  return a;
}

const std::vector<Ldap_LDAPMessage>& messages() {
  static const std::vector<Ldap_LDAPMessage> all = [] {
    Ldap_LDAPMessage m{};
    m.protocolOp.t = Ldap_LDAPMessage_protocolOp_searchResEntry;
    Ldap_SearchResultEntry& e = m.protocolOp.u.searchResEntry;
    e.objectName = ldapString("uid=jmueller,ou=People,dc=example,dc=com");
    // Values added here must keep the order within their attribute. "Juergen Mueller" comes before
    // the spelling with the umlaut because the byte of u, 0x75, is below 0xC3.
    e.attributes = listOf<Ldap_PartialAttributeList>(std::vector<Ldap_PartialAttribute>{
        attribute("objectClass", {"inetOrgPerson", "organizationalPerson", "person", "top"}),
        attribute("uid", {"jmueller"}),
        attribute("cn", {"Juergen Mueller", "J\xC3\xBCrgen M\xC3\xBCller"}),
        attribute("sn", {"M\xC3\xBCller"}),
        attribute("givenName", {"J\xC3\xBCrgen"}),
        attribute("mail", {"j.mueller@example.com"}),
        attribute("telephoneNumber", {"+49 89 1234567"}),
        attribute("title", {"Senior Engineer"}),
        attribute("departmentNumber", {"4711"}),
        attribute("employeeNumber", {"100234"}),
    });
    std::vector<Ldap_LDAPMessage> v;
    for (uint32_t i = 0; i < kValues; ++i) {
      // The one message m is changed and copied again for each entry, so the copies share the
      // attribute lists and differ in the ID alone, which starts at 2.
      m.messageID = static_cast<int32_t>(2 + i);
      v.push_back(m);
    }
    return v;
  }();
  return all;
}

// ---------------------------------------------------------------------------
// The two modules behind one interface.

struct CertOps {
  using Value = Certificate;
  using Handler = CertificateSAXHandler;
  // Everything the case templates need from a module is a type or a static function here, so a
  // template takes the module as its Ops argument and the calls are bound at compile time. A
  // further module needs the same set of names.
  static const std::vector<Value>& values() { return certificates(); }
  static int enc(ASN1CTXT* c, const Value* v) { return xerEnc_Certificate(c, v, nullptr); }
  static int equal(const Value* a, const Value* b) { return xerEqual_Certificate(a, b); }
  static void* peerDecode(const char* d, size_t n) { return pkixPeerDecode(d, n); }
  static void peerFree(void* v) { pkixPeerFree(v); }
  static long peerEncode(void* v, int canonical, char* buf, size_t cap) {
    return pkixPeerEncode(v, canonical, buf, cap);
  }
};

struct LdapOps {
  using Value = Ldap_LDAPMessage;
  using Handler = Ldap_LDAPMessageSAXHandler;
  static const std::vector<Value>& values() { return messages(); }
  static int enc(ASN1CTXT* c, const Value* v) { return xerEnc_Ldap_LDAPMessage(c, v, nullptr); }
  static int equal(const Value* a, const Value* b) { return xerEqual_Ldap_LDAPMessage(a, b); }
  static void* peerDecode(const char* d, size_t n) { return ldapPeerDecode(d, n); }
  static void peerFree(void* v) { ldapPeerFree(v); }
  static long peerEncode(void* v, int canonical, char* buf, size_t cap) {
    return ldapPeerEncode(v, canonical, buf, cap);
  }
};

// Room past the documents of a pass.
constexpr size_t kSlack = 1 << 16;

std::string statusName(int stat) {
  const char* name = rtErrStatusName(stat);
  // Statuses without a name still give a usable message, with the number in it.
  return name != nullptr ? name : "status " + std::to_string(stat);
}

// Writes each value as a document, one after the other, into buf: the
// bytes used, or 0 with error set. BASIC documents start with the XML
// declaration, CANONICAL ones have none.
template <class Ops>
size_t writeOurs(ASN1CTXT* c, std::vector<unsigned char>& buf, bool canonical,
                 std::vector<size_t>* offsets, std::string& error) {
  size_t used = 0;
  for (const auto& v : Ops::values()) {
    // The start is noted before encoding, and the end of the last document is added after the
    // loop. Two documents of 100 and 120 bytes give 0, 100, 220, one entry more than there are
    // documents.
    if (offsets != nullptr) offsets->push_back(used);
    // The encoder gets the unused rest of buf as its whole buffer, so documents end up back to
    // back without copying, and xerGetMsgLen below counts just the current one.
    int stat = xerSetEncBufPtr(c, buf.data() + used, static_cast<uint32_t>(buf.size() - used),
                               canonical);
    // Each step runs only while the status is 0, so the first failure is the one reported.
    if (stat == 0 && !canonical) stat = xerEncStartDocument(c);
    if (stat == 0) stat = Ops::enc(c, &v);
    if (stat == 0) stat = xerEncEndDocument(c);
    if (stat != 0) {
      error = "encoding failed: " + statusName(stat);
      return 0;
    }
    used += static_cast<size_t>(xerGetMsgLen(c));
  }
  if (offsets != nullptr) offsets->push_back(used);
  return used;
}

// Our documents of every value, one after the other.
struct Documents {
  std::string text;
  std::vector<size_t> offsets;  // each start, and the end of the last
  const char* data(size_t i) const { return text.data() + offsets[i]; }
  // Valid for i below the number of documents, because the entry after i must exist.
  size_t size(size_t i) const { return offsets[i + 1] - offsets[i]; }
  std::string error;
};

template <class Ops>
const Documents& documents(bool canonical) {
  // These statics exist once per Ops, and canonical serves as index 0 or 1. The elements stay in
  // place for the whole run, so cases may hold references to them.
  static Documents d[2];
  static bool made[2] = {false, false};
  if (!made[canonical]) {
    // Set before the encoding, so a failure is not tried again: later callers get the same entry
    // with its error.
    made[canonical] = true;
    ASN1CTXT c;
    rtInitContext(&c, nullptr);
    // Allows 16 KiB on average for a document plus the slack. The space is temporary, as the bytes
    // used are copied into text below.
    std::vector<unsigned char> buf(Ops::values().size() * 16384 + kSlack);
    const size_t n = writeOurs<Ops>(&c, buf, canonical, &d[canonical].offsets, d[canonical].error);
    d[canonical].text.assign(reinterpret_cast<const char*>(buf.data()), n);
    rtFreeContext(&c);
  }
  return d[canonical];
}

class EncodeOurs : public Case {
 public:
  // The module is hidden in the write function, so this class need not be a template. The price is
  // one indirect call per pass, not per value.
  EncodeOurs(std::function<size_t(ASN1CTXT*, std::vector<unsigned char>&, std::string&)> write,
             const Documents& doc, size_t values)
      : mWrite(std::move(write)) {
    records = values;
    bytes = doc.text.size();
    error = doc.error;
    // Sized here from the known length of the documents, so that no pass has to allocate the
    // output buffer.
    mBuf.resize(doc.text.size() + kSlack);
    rtInitContext(&mCtxt, nullptr);
  }
  ~EncodeOurs() override { rtFreeContext(&mCtxt); }
  bool pass() override {
    const size_t n = mWrite(&mCtxt, mBuf, error);
    // The length serves as a cheap check in the timed pass; the content is not compared. A failed
    // write returns 0 and has set error, which the next line then leaves alone.
    if (n == bytes) return true;
    if (error.empty()) error = "the length written changed";
    return false;
  }

 private:
  std::function<size_t(ASN1CTXT*, std::vector<unsigned char>&, std::string&)> mWrite;
  ASN1CTXT mCtxt;
  std::vector<unsigned char> mBuf;
};

template <class Ops>
Case* encodeOurs(bool canonical) {
  return new EncodeOurs(
      [canonical](ASN1CTXT* c, std::vector<unsigned char>& buf, std::string& error) {
        // The null pointer skips the recording of offsets, which the timed pass has no use for.
        return writeOurs<Ops>(c, buf, canonical, nullptr, error);
      },
      documents<Ops>(canonical), Ops::values().size());
}

struct ReaderDeleter {
  // Readers are given up through release() and not by delete, so a plain unique_ptr would not do.
  void operator()(OSXMLReader* r) const { r->release(); }
};

// Our decoder over one reader, a document at a time, the heap freed
// before each.
template <class Ops>
class DecodeOurs : public Case {
 public:
  DecodeOurs(bool canonical, const std::string& reader)
      : mCanonical(canonical),
        mDoc(documents<Ops>(canonical)),
        mBuf(reinterpret_cast<const unsigned char*>(mDoc.text.data()),
             static_cast<uint32_t>(mDoc.text.size())),
        mHandler(mBuf, &mValue) {
    // Any name other than these two selects libxml2.
    if (reader == "expat") mReader.reset(new OSXMLExpatReader(&mHandler));
    else if (reader == "builtin") mReader.reset(new OSXMLBuiltinReader(&mHandler));
    else mReader.reset(new OSXMLLibxml2Reader(&mHandler));
    records = Ops::values().size();
    bytes = mDoc.text.size();
    error = mDoc.error;
    if (!error.empty()) return;
    // The first pass is made here with checking on, so each decoded value is compared before
    // anything is measured. A mismatch ends in error. Timed passes then skip the comparison.
    mChecking = true;
    pass();
    mChecking = false;
  }

  bool pass() override {
    ASN1CTXT* c = mBuf.getCtxtPtr();
    for (size_t i = 0; i < records; ++i) {
      // The value of the previous document is given up here, so whatever looks at mValue has to do
      // so before the next round, as the check at the end of this loop does.
      rtMemHeapFreeAll(&c->memHeap);
      // Clears what the previous document left behind, because the status read after parsing must
      // belong to this one.
      rtErrReset(c);
      mHandler.init(0);
      int stat;
      try {
        // The reader is handed the slice of one document. Of mBuf, which spans the whole text, the
        // loop uses the context.
        stat = mReader->parse(reinterpret_cast<const unsigned char*>(mDoc.data(i)),
                              static_cast<uint32_t>(mDoc.size(i)));
        // A parse that returns 0 may still have left an error in the context, so both are
        // consulted.
        if (stat == 0) stat = c->errorInfo.status;
      } catch (OSRTSAXException& e) {
        // An exception counts as a failure even if it carries status 0, which would otherwise pass
        // for success.
        stat = e.getStatus() != 0 ? e.getStatus() : ERR_BAD_STATE;
      }
      if (stat != 0) {
        error = "decoding document " + std::to_string(i) + " failed: " + statusName(stat);
        return false;
      }
      if (mChecking && !decodedIsEncoded(i)) {
        error = "value " + std::to_string(i) + " decoded differs from the one encoded";
        return false;
      }
    }
    return true;
  }

 private:
  // The value of a BASIC document is the one encoded; that of a CANONICAL
  // one writes the document again (CANONICAL-XER writes the hex of an
  // ANY without the spaces the values hold).
  bool decodedIsEncoded(size_t i) {
    if (!mCanonical) return Ops::equal(&mValue, &Ops::values()[i]);
    // A second context keeps the encoding apart from the decoder's context, whose state the
    // surrounding loop still uses.
    ASN1CTXT c;
    rtInitContext(&c, nullptr);
    // The slack lets a text somewhat longer than the document be written in full and show up as a
    // difference in length.
    std::vector<unsigned char> buf(mDoc.size(i) + kSlack);
    int stat = xerSetEncBufPtr(&c, buf.data(), static_cast<uint32_t>(buf.size()), 1);
    if (stat == 0) stat = Ops::enc(&c, &mValue);
    if (stat == 0) stat = xerEncEndDocument(&c);
    // The lengths are compared first, so memcmp looks only at bytes that both texts have.
    const bool same = stat == 0 && static_cast<size_t>(xerGetMsgLen(&c)) == mDoc.size(i) &&
                      std::memcmp(buf.data(), mDoc.data(i), mDoc.size(i)) == 0;
    rtFreeContext(&c);
    return same;
  }

  bool mCanonical;
  const Documents& mDoc;
  ASN1XERDecodeBuffer mBuf;
  typename Ops::Value mValue{};
  typename Ops::Handler mHandler;
  // Members are built in the order declared: mBuf reads mDoc, and mHandler takes mBuf and the
  // address of mValue. The reader holds a pointer to mHandler, so it stands after it and is
  // released before it.
  std::unique_ptr<OSXMLReader, ReaderDeleter> mReader;
  bool mChecking = false;
};

// Whether asn1c's value of each of our BASIC documents is ours: asn1c
// writes it in BASIC and our decoder reads that back as the value encoded.
// The values are kept in keep, or freed when it is null. Empty when they
// all are, else what differs.
template <class Ops>
std::string peerValues(std::vector<void*>* keep) {
  // Works from the BASIC documents whichever form the case measures.
  const Documents& doc = documents<Ops>(false);
  if (!doc.error.empty()) return doc.error;
  std::vector<char> buf(1 << 20);
  for (size_t i = 0; i < Ops::values().size(); ++i) {
    void* v = Ops::peerDecode(doc.data(i), doc.size(i));
    if (v == nullptr) return "asn1c refuses document " + std::to_string(i);
    const long n = Ops::peerEncode(v, 0, buf.data(), buf.size());
    // The value is handed over or freed before the result of the encoding is tested, so the error
    // returns below don't leak it. With keep given, the caller frees the values even when a text
    // is returned.
    if (keep != nullptr) keep->push_back(v);
    else Ops::peerFree(v);
    if (n < 0) return "asn1c cannot write value " + std::to_string(i);
    ASN1XERDecodeBuffer in(reinterpret_cast<const unsigned char*>(buf.data()),
                           static_cast<uint32_t>(n));
    typename Ops::Value got{};
    typename Ops::Handler handler(in, &got);
    handler.init(0);
    OSXMLLibxml2Reader reader(&handler);
    int stat;
    try {
      stat = in.decodeXML(&reader);
    } catch (OSRTSAXException& e) {
      stat = e.getStatus() != 0 ? e.getStatus() : ERR_BAD_STATE;
    }
    if (stat != 0) return "we cannot read asn1c's text of value " + std::to_string(i);
    if (!Ops::equal(&got, &Ops::values()[i]))
      return "asn1c's value of document " + std::to_string(i) + " differs from the one encoded";
  }
  return "";
}

template <class Ops>
class EncodePeer : public Case {
 public:
  explicit EncodePeer(bool canonical) : mCanonical(canonical) {
    records = Ops::values().size();
    // mValues may be partly filled when this fails; the destructor frees whatever is in it.
    error = peerValues<Ops>(&mValues);
    // asn1c writes no declaration and indents by 4: twice ours is room.
    mBuf.resize(2 * documents<Ops>(false).text.size() + kSlack);
    if (!error.empty()) return;
    // An untimed first write sets the length that later passes are held to.
    const long n = write();
    if (n < 0) error = "asn1c's encoder fails";
    else bytes = static_cast<uint64_t>(n);
  }
  ~EncodePeer() override {
    for (void* v : mValues) Ops::peerFree(v);
  }
  bool pass() override {
    // A failed write gives -1, which can't equal the stored length, so it is reported as a change
    // too.
    if (write() == static_cast<long>(bytes)) return true;
    error = "asn1c's encoding changed";
    return false;
  }

 private:
  long write() {
    size_t used = 0;
    for (void* v : mValues) {
      // Values are written back to back, each into what is left of mBuf. The callback in the shim
      // refuses text that does not fit, and that arrives here as a negative length.
      const long n = Ops::peerEncode(v, mCanonical, mBuf.data() + used, mBuf.size() - used);
      if (n < 0) return -1;
      used += static_cast<size_t>(n);
    }
    return static_cast<long>(used);
  }
  bool mCanonical;
  std::vector<void*> mValues;
  std::vector<char> mBuf;
};

template <class Ops>
class DecodePeer : public Case {
 public:
  explicit DecodePeer(bool canonical) : mDoc(documents<Ops>(canonical)) {
    records = Ops::values().size();
    bytes = mDoc.text.size();
    // The null pointer has the values freed at once, since this case decodes its own in each pass.
    error = peerValues<Ops>(nullptr);
    // Tries the documents of the chosen form once, because the check above covers BASIC alone. A
    // refusal is then known before any timing.
    if (error.empty()) pass();
  }
  bool pass() override {
    for (size_t i = 0; i < records; ++i) {
      void* v = Ops::peerDecode(mDoc.data(i), mDoc.size(i));
      if (v == nullptr) {
        error = "asn1c refuses document " + std::to_string(i);
        return false;
      }
      // Freeing is part of the measured pass, so the figure covers building and releasing the
      // value.
      Ops::peerFree(v);
    }
    return true;
  }

 private:
  const Documents& mDoc;
};

// Pairs a name with a function that builds the case, so listing the names costs no encoding or
// decoding.
struct Maker {
  std::string name;
  std::function<Case*()> make;
};

template <class Ops>
void addCases(std::vector<Maker>& m, const std::string& type, bool peerCanonical) {
  // Names read type/operation/form/codec, such as cert/decode/basic/expat. A form has six cases,
  // or five where asn1c's CANONICAL encoder is left out, which makes 11 for cert and 12 for ldap.
  for (bool canonical : {false, true}) {
    const std::string form = canonical ? "canonical" : "basic";
    m.push_back({type + "/encode/" + form + "/ours", [=] { return encodeOurs<Ops>(canonical); }});
    if (!canonical || peerCanonical)
      m.push_back({type + "/encode/" + form + "/asn1c", [=] { return new EncodePeer<Ops>(canonical); }});
    // reader is a std::string copied into the closure. The closure runs long after this loop
    // variable is gone, so capturing by reference would not do.
    for (const std::string reader : {"libxml2", "expat", "builtin"})
      m.push_back({type + "/decode/" + form + "/" + reader,
                   [=] { return new DecodeOurs<Ops>(canonical, reader); }});
    m.push_back({type + "/decode/" + form + "/asn1c", [=] { return new DecodePeer<Ops>(canonical); }});
  }
}

std::vector<Maker> makers() {
  std::vector<Maker> m;
  addCases<CertOps>(m, "cert", false);
  addCases<LdapOps>(m, "ldap", true);
  return m;
}

}  // namespace

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  for (const Maker& m : makers()) names.push_back(m.name);
  return names;
}

// Builds only the case whose name matches and returns null for an unknown name. A case whose
// checks failed is still returned, with error set, so callers have to look at that before timing
// it.
std::unique_ptr<Case> makeCase(const std::string& name) {
  for (const Maker& m : makers())
    if (name == m.name) return std::unique_ptr<Case>(m.make());
  return nullptr;
}

size_t documentSize(bool ldap, bool canonical) {
  const Documents& d = ldap ? documents<LdapOps>(canonical) : documents<CertOps>(canonical);
  // size(0) reads the first two offsets, so with fewer than two the answer is 0.
  return d.offsets.size() > 1 ? d.size(0) : 0;
}

long derSize(bool ldap) {
  const Documents& d = ldap ? documents<LdapOps>(false) : documents<CertOps>(false);
  // Without a complete first document there is nothing to give asn1c, and the answer is -1, the
  // same as when it refuses the document or can't encode the value.
  if (d.offsets.size() < 2) return -1;
  void* v = ldap ? ldapPeerDecode(d.data(0), d.size(0)) : pkixPeerDecode(d.data(0), d.size(0));
  if (v == nullptr) return -1;
  const long n = ldap ? ldapPeerDerSize(v) : pkixPeerDerSize(v);
  // The value must go back to the module that decoded it, as the two shims are built with separate
  // copies of asn1c's run-time.
  if (ldap) ldapPeerFree(v);
  else pkixPeerFree(v);
  return n;
}

std::string versions() {
  std::string v;
#if defined(__clang__)
  // Clang is tested first because it defines __GNUC__ as well and would otherwise be listed as
  // g++.
  v = "clang " __clang_version__;
#elif defined(__GNUC__)
  v = "g++ " __VERSION__;
#endif
  // The libxml2 version comes from the header at compile time, whereas XML_ExpatVersion() asks the
  // library the program runs with.
  v += std::string(", libxml2 ") + LIBXML_DOTTED_VERSION + ", " + XML_ExpatVersion();
#ifdef XERRT_BENCH_ASN1C_VERSION
  v += ", " XERRT_BENCH_ASN1C_VERSION;
#endif
  return v;
}

}  // namespace modbench
