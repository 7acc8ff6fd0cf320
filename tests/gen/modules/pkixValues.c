/* Values of the PKIX modules of realistic size and content. */
#include "pkixValues.h"

#include <stdio.h>
#include <string.h>

/* Builds certificates, CRLs and general names as C structures, in memory taken from the caller's
   context heap. The public functions zero the value they are given, then fill it through small
   helpers that make object identifiers, captured XML, extension DER and repeatable key and
   signature octets. Strings and octets are stored as pointers and not copied, so what they point
   at is either a literal, a static table or a heap block. Nothing is released here on failure: TRY
   hands the first non-zero status up, and blocks already taken stay with the heap. */
#define TRY(expr)                        \
  do {                                   \
    int stat_ = (expr);                  \
    if (stat_ != 0) return stat_;        \
  } while (0)

/* Asks for at least one byte, so NULL means "no memory" to the callers even when the array is
   empty, as with the entries of a CRL of 0 revoked certificates. */
static void* take(ASN1CTXT* pctxt, size_t n)
{
  return rtMemHeapAllocZ(&pctxt->memHeap, n == 0 ? 1 : n);
}

/* Copies the arcs into the structure, so the caller's array may be temporary. The memset leaves
   the arcs past count at zero. No bound is checked: count must fit the arcs array of ASN1OBJID. */
static ASN1OBJID oid(const uint32_t* arcs, uint32_t count)
{
  ASN1OBJID o;
  uint32_t i;
  memset(&o, 0, sizeof o);
  o.arcCount = count;
  for (i = 0; i < count; ++i) o.arcs[i] = arcs[i];
  return o;
}

/* Variadic so that the commas of the arc list reach the compound literal intact. The list is
   written out twice, but the second use is only inside sizeof and is not evaluated. OID(2, 5, 4,
   3) yields 16 / 4 = 4 arcs. */
#define OID(...) oid((const uint32_t[]){__VA_ARGS__}, sizeof((const uint32_t[]){__VA_ARGS__}) / sizeof(uint32_t))

/* Wraps XML text as an open type value. Only the pointer is kept and the terminating NUL is not
   counted, so text has to outlive the value; the callers pass string literals. */
static ASN1TOpenType xml(const char* text)
{
  ASN1TOpenType o;
  o.octetCount = (uint32_t)strlen(text);
  o.data = (const unsigned char*)text;
  return o;
}

/* Keeps the pointer without copying. This is why the octet tables passed here are static or come
   from the heap: an automatic array would be gone once the builder returns. */
static ASN1DynOctStr octets(const unsigned char* data, uint32_t count)
{
  ASN1DynOctStr o;
  o.octetCount = count;
  o.data = data;
  return o;
}

/* count octets from a fixed pseudo-random sequence of the seed, so that
   keys and signatures look like keys and signatures but never change. */
static unsigned char* noise(ASN1CTXT* pctxt, uint32_t seed, uint32_t count)
{
  unsigned char* p = (unsigned char*)take(pctxt, count);
  /* The state of a xorshift generator. It must not be 0, since shifts and XORs would then give 0
     for ever; the + 1 makes seed 0 start at 1. Unsigned arithmetic wraps, so the sequence is the
     same on each platform. */
  uint32_t x = seed * 2654435761u + 1u, i;
  if (p == NULL) return NULL;
  for (i = 0; i < count; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    p[i] = (unsigned char)(x >> 24);
  }
  return p;
}

/* sha256WithRSAEncryption with its NULL parameters. */
static AlgorithmIdentifier sha256WithRSA(void)
{
  AlgorithmIdentifier a;
  memset(&a, 0, sizeof a);
  a.algorithm = OID(1, 2, 840, 113549, 1, 1, 11);
  a.m.parametersPresent = 1;
  a.parameters = xml("<NULL/>");
  return a;
}

/* The two sizes belong together: 256 octets are 2048 bits with no unused ones. A failed allocation
   shows up as the NULL data pointer. */
static int signature(ASN1CTXT* pctxt, uint32_t seed, ASN1DynBitStr* sig)
{
  sig->data = noise(pctxt, seed, 256);
  sig->bitCount = 2048;
  return sig->data == NULL ? ERR_NO_MEMORY : 0;
}

/* Gives each attribute its own RelativeDistinguishedName: rdns[i] is a set of one that points at
   atvs[i]. The idAt and values arrays are read only during the call, but the texts that values
   points at are kept. With count 0 the result is an empty rdnSequence. */
int pkixName(ASN1CTXT* pctxt, const uint32_t* idAt, const char* const* values, uint32_t count, Name* name)
{
  RelativeDistinguishedName* rdns = (RelativeDistinguishedName*)take(pctxt, count * sizeof *rdns);
  AttributeTypeAndValue* atvs = (AttributeTypeAndValue*)take(pctxt, count * sizeof *atvs);
  uint32_t i;
  if (rdns == NULL || atvs == NULL) return ERR_NO_MEMORY;
  for (i = 0; i < count; ++i) {
    atvs[i].type = OID(2, 5, 4, idAt[i]);
    atvs[i].value = xml(values[i]);
    rdns[i].n = 1;
    rdns[i].elem = &atvs[i];
  }
  memset(name, 0, sizeof *name);
  name->t = Name_rdnSequence;
  name->u.rdnSequence.n = count;
  name->u.rdnSequence.elem = rdns;
  return 0;
}

/* Used for both the certificate and the CRL, so the two name the same issuer. The tables run in
   parallel: the element in values[i] has to be the one for arc types[i], and the 3 below is their
   common length. */
static int issuerName(ASN1CTXT* pctxt, Name* name)
{
  static const uint32_t types[] = {6, 10, 3};
  static const char* const values[] = {
      "<X520countryName>DE</X520countryName>",
      "<X520OrganizationName><utf8String>Beispiel Vertrauensdienste GmbH</utf8String></X520OrganizationName>",
      "<X520CommonName><printableString>Example Issuing CA 1</printableString></X520CommonName>"};
  return pkixName(pctxt, types, values, 3, name);
}

/* An extension: critical < 0 leaves the DEFAULT out. */
static void extension(Extension* e, ASN1OBJID id, int critical, const unsigned char* der, uint32_t length)
{
  memset(e, 0, sizeof *e);
  e->extnID = id;
  /* Three states result: -1 leaves the field absent, 0 writes it as present and FALSE, 1 as
     present and TRUE. */
  if (critical >= 0) {
    e->m.criticalPresent = 1;
    e->critical = (uint8_t)critical;
  }
  e->extnValue = octets(der, length);
}

/* DER of a SEQUENCE OF [2] IA5String dNSName and one [7] iPAddress. */
static int subjectAltNameDer(ASN1CTXT* pctxt, const char* const* dns, uint32_t count, ASN1DynOctStr* out)
{
  static const unsigned char ip[] = {0x87, 0x04, 192, 0, 2, 10};
  uint32_t body = sizeof ip, i, at = 2;
  unsigned char* p;
  /* Each name costs a tag octet, a length octet and its text. For the certificate's three names
     that is 17 + 13 + 18 = 48, plus 6 for the address, so body is 54 and the block 56 octets. */
  for (i = 0; i < count; ++i) body += 2 + (uint32_t)strlen(dns[i]);
  /* A single length octet can express at most 127 in DER; longer bodies would need the long form,
     which is not written here. The same bound keeps each name's own length within one octet. */
  if (body > 127) return ERR_BAD_VALUE;
  p = (unsigned char*)take(pctxt, body + 2);
  if (p == NULL) return ERR_NO_MEMORY;
  p[0] = 0x30;
  p[1] = (unsigned char)body;
  for (i = 0; i < count; ++i) {
    size_t len = strlen(dns[i]);
    p[at++] = 0x82;
    p[at++] = (unsigned char)len;
    memcpy(p + at, dns[i], len);
    at += (uint32_t)len;
  }
  memcpy(p + at, ip, sizeof ip);
  *out = octets(p, body + 2);
  return 0;
}

/* DER of a 20-octet key identifier, as an OCTET STRING (subject's) or in
   an AuthorityKeyIdentifier's [0] keyIdentifier. */
static int keyIdDer(ASN1CTXT* pctxt, uint32_t seed, int authority, ASN1DynOctStr* out)
{
  /* Octets before the identifier: tag and length once, or twice when the identifier is nested. In
     the nested case the outer length is 22, the inner header of 2 plus the 20 identifier octets. */
  uint32_t head = authority ? 4 : 2;
  unsigned char* p = (unsigned char*)take(pctxt, head + 20);
  const unsigned char* id = noise(pctxt, seed, 20);
  if (p == NULL || id == NULL) return ERR_NO_MEMORY;
  if (authority) {
    p[0] = 0x30;
    p[1] = 22;
    p[2] = 0x80;
    p[3] = 20;
  } else {
    p[0] = 0x04;
    p[1] = 20;
  }
  memcpy(p + head, id, 20);
  *out = octets(p, head + 20);
  return 0;
}

int pkixCertificate(ASN1CTXT* pctxt, Certificate* cert)
{
  static const unsigned char basicConstraints[] = {0x30, 0x00};
  static const unsigned char keyUsage[] = {0x03, 0x02, 0x05, 0xA0};
  static const unsigned char extKeyUsage[] = {0x30, 0x14, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x05, 0x05, 0x07,
                                              0x03, 0x01, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x05, 0x05, 0x07,
                                              0x03, 0x02};
  static const char* const altNames[] = {"www.example.org", "example.org", "mail.example.org"};
  /* Parallel to subjectValues, entry by entry; a new attribute needs a line in both tables and a
     higher count in the pkixName call. */
  static const uint32_t subjectTypes[] = {6, 8, 7, 10, 11, 3};
  /* The values are UTF-8 given as hex escapes. One literal is split after \x9F because the
     following letter e is a hex digit and would otherwise be taken into the escape. */
  static const char* const subjectValues[] = {
      "<X520countryName>DE</X520countryName>",
      "<X520StateOrProvinceName><utf8String>Bayern</utf8String></X520StateOrProvinceName>",
      "<X520LocalityName><utf8String>M\xC3\xBCnchen</utf8String></X520LocalityName>",
      "<X520OrganizationName><utf8String>Beispiel Stra\xC3\x9F" "e AG</utf8String></X520OrganizationName>",
      "<X520OrganizationalUnitName><printableString>Web Services</printableString>"
      "</X520OrganizationalUnitName>",
      "<X520CommonName><utf8String>www.example.org</utf8String></X520CommonName>"};
  TBSCertificate* tbs = &cert->tbsCertificate;
  SubjectPublicKeyInfo* spki = &tbs->subjectPublicKeyInfo;
  Extension* ext = (Extension*)take(pctxt, 6 * sizeof *ext);
  unsigned char* key = noise(pctxt, 7, 270);
  ASN1DynOctStr der;

  if (ext == NULL || key == NULL) return ERR_NO_MEMORY;
  /* Must come before any field is set. The pointers tbs and spki lead into cert, so they stay
     valid across the clearing. */
  memset(cert, 0, sizeof *cert);
  tbs->m.versionPresent = 1;
  tbs->version = Version_v3;
  tbs->serialNumber = "620690391426826346702329385327839917934562413113";
  tbs->signature = sha256WithRSA();
  TRY(issuerName(pctxt, &tbs->issuer));
  /* Validity uses both alternatives of Time on purpose: by the X.509 profile a UTCTime stands for
     years up to 2049, so the end in 2051 takes a GeneralizedTime. */
  tbs->validity.notBefore.t = Time_utcTime;
  tbs->validity.notBefore.u.utcTime = "260301083000Z";
  tbs->validity.notAfter.t = Time_generalTime;
  tbs->validity.notAfter.u.generalTime = "20510301083000Z";
  TRY(pkixName(pctxt, subjectTypes, subjectValues, 6, &tbs->subject));

  /* RSAPublicKey: a 2048-bit modulus and the exponent 65537. */
  memcpy(key, (const unsigned char[]){0x30, 0x82, 0x01, 0x0A, 0x02, 0x82, 0x01, 0x01, 0x00}, 9);
  /* Sets the modulus's top bit, whatever the noise gave. The number is then a full 2048 bits long,
     and the 0x00 octet before it is needed, as DER would otherwise read the INTEGER as negative. */
  key[9] |= 0x80;
  /* The layout fills the 270 octets exactly: 9 of header, 256 of modulus at 9 to 264, 5 of
     exponent at 265 to 269. The outer length 0x010A is 266, the 270 less its own 4 header octets. */
  memcpy(key + 265, (const unsigned char[]){0x02, 0x03, 0x01, 0x00, 0x01}, 5);
  spki->algorithm.algorithm = OID(1, 2, 840, 113549, 1, 1, 1);
  spki->algorithm.m.parametersPresent = 1;
  spki->algorithm.parameters = xml("<NULL/>");
  spki->subjectPublicKey.bitCount = 270 * 8;
  spki->subjectPublicKey.data = key;

  extension(&ext[0], OID(2, 5, 29, 19), 1, basicConstraints, sizeof basicConstraints);
  extension(&ext[1], OID(2, 5, 29, 15), 1, keyUsage, sizeof keyUsage);
  extension(&ext[2], OID(2, 5, 29, 37), -1, extKeyUsage, sizeof extKeyUsage);
  /* der is reused for each computed extension. That works because extension() copies its pointer
     and count, and each call allocates a new block. */
  TRY(subjectAltNameDer(pctxt, altNames, 3, &der));
  extension(&ext[3], OID(2, 5, 29, 17), -1, der.data, der.octetCount);
  TRY(keyIdDer(pctxt, 11, 0, &der));
  extension(&ext[4], OID(2, 5, 29, 14), -1, der.data, der.octetCount);
  /* Seed 12 is also used by pkixCertificateList, so certificate and CRL carry the same authority
     key identifier; change both together. */
  TRY(keyIdDer(pctxt, 12, 1, &der));
  extension(&ext[5], OID(2, 5, 29, 35), -1, der.data, der.octetCount);
  tbs->m.extensionsPresent = 1;
  tbs->extensions.n = 6;
  tbs->extensions.elem = ext;

  cert->signatureAlgorithm = sha256WithRSA();
  return signature(pctxt, 13, &cert->signature);
}

int pkixRevokedCertificate(ASN1CTXT* pctxt, uint32_t index, TBSCertList_revokedCertificates_elem* entry)
{
  static const unsigned char keyCompromise[] = {0x0A, 0x01, 0x01};
  /* 40 octets hold the 22 fixed digits, ten for the index and the NUL, 33 in all. A 32-bit index
     has at most ten digits, and the zero padding keeps the serial numbers growing with it. */
  char* serial = (char*)take(pctxt, 40);
  char* date = (char*)take(pctxt, 16);
  if (serial == NULL || date == NULL) return ERR_NO_MEMORY;
  memset(entry, 0, sizeof *entry);
  /* 2^128 and a little more: 22 digits, then the index in ten. */
  snprintf(serial, 40, "3402823669209384634633%010u", (unsigned)index);
  /* Treats index as a count of seconds from the first of the month. Index 90061 is one day, one
     hour, one minute and one second, which gives 261102010101Z. The day wraps after 28, so the
     date stays a real one and starts over at index 2419200. */
  snprintf(date, 16, "2611%02u%02u%02u%02uZ", (unsigned)(1 + index / 86400 % 28), (unsigned)(index / 3600 % 24),
           (unsigned)(index / 60 % 60), (unsigned)(index % 60));
  entry->userCertificate = serial;
  entry->revocationDate.t = Time_utcTime;
  entry->revocationDate.u.utcTime = date;
  /* Even indexes get the extension, so entry 0 has one and entry 1 has none. Tests that edit an
     entry's extensions depend on this. */
  if (index % 2 == 0) {
    Extension* reason = (Extension*)take(pctxt, sizeof *reason);
    if (reason == NULL) return ERR_NO_MEMORY;
    extension(reason, OID(2, 5, 29, 21), -1, keyCompromise, sizeof keyCompromise);
    entry->m.crlEntryExtensionsPresent = 1;
    entry->crlEntryExtensions.n = 1;
    entry->crlEntryExtensions.elem = reason;
  }
  return 0;
}

int pkixCertificateList(ASN1CTXT* pctxt, uint32_t revoked, CertificateList* crl)
{
  static const unsigned char crlNumber[] = {0x02, 0x02, 0x10, 0x2A};
  TBSCertList* tbs = &crl->tbsCertList;
  Extension* ext = (Extension*)take(pctxt, 2 * sizeof *ext);
  TBSCertList_revokedCertificates_elem* entries =
      (TBSCertList_revokedCertificates_elem*)take(pctxt, revoked * sizeof *entries);
  ASN1DynOctStr der;
  uint32_t i;

  if (ext == NULL || entries == NULL) return ERR_NO_MEMORY;
  memset(crl, 0, sizeof *crl);
  tbs->m.versionPresent = 1;
  tbs->version = Version_v2;
  tbs->signature = sha256WithRSA();
  TRY(issuerName(pctxt, &tbs->issuer));
  tbs->thisUpdate.t = Time_utcTime;
  tbs->thisUpdate.u.utcTime = "261201000000Z";
  tbs->m.nextUpdatePresent = 1;
  tbs->nextUpdate.t = Time_generalTime;
  tbs->nextUpdate.u.generalTime = "20261208000000Z";
  /* A failure at any entry ends the whole build through TRY's return, leaving crl only partly
     filled. */
  for (i = 0; i < revoked; ++i) TRY(pkixRevokedCertificate(pctxt, i, &entries[i]));
  /* With no entries the presence flag stays 0, so the list is absent instead of present and empty. */
  if (revoked > 0) {
    tbs->m.revokedCertificatesPresent = 1;
    tbs->revokedCertificates.n = revoked;
    tbs->revokedCertificates.elem = entries;
  }
  extension(&ext[0], OID(2, 5, 29, 20), -1, crlNumber, sizeof crlNumber);
  TRY(keyIdDer(pctxt, 12, 1, &der));
  extension(&ext[1], OID(2, 5, 29, 35), -1, der.data, der.octetCount);
  tbs->m.crlExtensionsPresent = 1;
  tbs->crlExtensions.n = 2;
  tbs->crlExtensions.elem = ext;

  crl->signatureAlgorithm = sha256WithRSA();
  return signature(pctxt, 14, &crl->signature);
}

static int orAddress(ASN1CTXT* pctxt, ORAddress* a)
{
  /* Points into a, which is cleared below before anything is written through s. Each OPTIONAL
     field needs its Present flag set along with its value. */
  BuiltInStandardAttributes* s = &a->built_in_standard_attributes;
  OrganizationalUnitName* units = (OrganizationalUnitName*)take(pctxt, 2 * sizeof *units);
  BuiltInDomainDefinedAttribute* dda = (BuiltInDomainDefinedAttribute*)take(pctxt, sizeof *dda);
  ExtensionAttribute* ea = (ExtensionAttribute*)take(pctxt, sizeof *ea);
  if (units == NULL || dda == NULL || ea == NULL) return ERR_NO_MEMORY;
  memset(a, 0, sizeof *a);
  s->m.country_namePresent = 1;
  s->country_name.t = CountryName_iso_3166_alpha2_code;
  s->country_name.u.iso_3166_alpha2_code = "DE";
  s->m.administration_domain_namePresent = 1;
  s->administration_domain_name.t = AdministrationDomainName_numeric;
  s->administration_domain_name.u.numeric = "12345";
  s->m.network_addressPresent = 1;
  s->network_address = "4989123456";
  s->m.terminal_identifierPresent = 1;
  s->terminal_identifier = "T-1 (Lab)";
  s->m.private_domain_namePresent = 1;
  s->private_domain_name.t = PrivateDomainName_printable;
  s->private_domain_name.u.printable = "Example";
  s->m.organization_namePresent = 1;
  /* ConstraintsRefused in pkix_test.cpp looks for this text, and for the country code DE, in the
     encoded document; a change here has to be made there too. */
  s->organization_name = "Example Org.";
  s->m.numeric_user_identifierPresent = 1;
  s->numeric_user_identifier = "4711";
  s->m.personal_namePresent = 1;
  s->personal_name.surname = "Mueller";
  s->personal_name.m.given_namePresent = 1;
  s->personal_name.given_name = "Joerg";
  s->personal_name.m.initialsPresent = 1;
  s->personal_name.initials = "J";
  s->personal_name.m.generation_qualifierPresent = 1;
  s->personal_name.generation_qualifier = "Jr";
  units[0] = "Research";
  units[1] = "Cryptography";
  s->m.organizational_unit_namesPresent = 1;
  s->organizational_unit_names.n = 2;
  s->organizational_unit_names.elem = units;
  dda->type = "dept";
  dda->value = "R+D, 2nd floor";
  a->m.built_in_domain_defined_attributesPresent = 1;
  a->built_in_domain_defined_attributes.n = 1;
  a->built_in_domain_defined_attributes.elem = dda;
  /* The number and the element name in the value below go together: the type tells what the open
     value holds. */
  ea->extension_attribute_type = 1; /* common-name */
  ea->extension_attribute_value = xml("<CommonName>J Mueller</CommonName>");
  a->m.extension_attributesPresent = 1;
  a->extension_attributes.n = 1;
  a->extension_attributes.elem = ea;
  return 0;
}

int pkixGeneralName(ASN1CTXT* pctxt, int alternative, GeneralName* name)
{
  static const unsigned char ipv6[] = {0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static const uint32_t cnType[] = {3};
  static const char* const cnValue[] = {
      "<X520CommonName><utf8String>J\xC3\xB6rg M\xC3\xBCller</utf8String></X520CommonName>"};
  memset(name, 0, sizeof *name);
  /* Set before the alternative is checked, so after ERR_BAD_VALUE the name still carries the
     unknown number and must not be used. */
  name->t = alternative;
  switch (alternative) {
    case GeneralName_otherName: /* a user principal name */
      name->u.otherName.type_id = OID(1, 3, 6, 1, 4, 1, 311, 20, 2, 3);
      name->u.otherName.value = xml("<UTF8String>j\xC3\xB6rg@example.org</UTF8String>");
      return 0;
    case GeneralName_rfc822Name:
      name->u.rfc822Name = "joerg.mueller@example.org";
      return 0;
    case GeneralName_dNSName:
      name->u.dNSName = "www.example.org";
      return 0;
    case GeneralName_x400Address:
      return orAddress(pctxt, &name->u.x400Address);
    case GeneralName_directoryName:
      return pkixName(pctxt, cnType, cnValue, 1, &name->u.directoryName);
    case GeneralName_ediPartyName: {
      static const uint16_t assigner[] = {'E', 'D', 'I', ' ', 0x0391, 0x03A9, ' ', 0x4E2D};
      EDIPartyName* e = &name->u.ediPartyName;
      e->m.nameAssignerPresent = 1;
      e->nameAssigner.t = DirectoryString_bmpString;
      e->nameAssigner.u.bmpString.charCount = sizeof assigner / sizeof assigner[0];
      /* The string's data pointer is to non-const characters, so the constant table is copied to
         the heap. sizeof assigner is in octets, 16 for the 8 characters counted above. */
      e->nameAssigner.u.bmpString.data = (uint16_t*)take(pctxt, sizeof assigner);
      if (e->nameAssigner.u.bmpString.data == NULL) return ERR_NO_MEMORY;
      memcpy(e->nameAssigner.u.bmpString.data, assigner, sizeof assigner);
      e->partyName.t = DirectoryString_utf8String;
      e->partyName.u.utf8String = "Stra\xC3\x9F" "e 1, \xE6\x9D\xB1\xE4\xBA\xAC";
      return 0;
    }
    case GeneralName_uniformResourceIdentifier:
      name->u.uniformResourceIdentifier = "http://crl.example.org/ca1.crl";
      return 0;
    case GeneralName_iPAddress:
      name->u.iPAddress = octets(ipv6, sizeof ipv6);
      return 0;
    case GeneralName_registeredID:
      name->u.registeredID = OID(1, 3, 6, 1, 4, 1, 99999, 1);
      return 0;
    default:
      return ERR_BAD_VALUE;
  }
}
