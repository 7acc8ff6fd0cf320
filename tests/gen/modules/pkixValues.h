/* Values of the PKIX modules of realistic size and content, for the tests,
   the converter's tests and the benchmarks. Every pointer of a value built
   points into the context's heap or at constant data: the value lives until
   that heap is freed. Each function returns 0, or ERR_NO_MEMORY when the
   heap gives no memory (the value is then incomplete). Valid C99 and C++. */
#ifndef XERRT_TESTS_PKIXVALUES_H
#define XERRT_TESTS_PKIXVALUES_H

#include "PKIX1Explicit88.h"
#include "PKIX1Implicit88.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A version 3 end-entity certificate of about 1 KB in DER: a 20-octet
   serial number, RSA 2048 key and sha256WithRSAEncryption signature, issuer
   and subject names with non-ASCII text, validity from UTCTime to
   GeneralizedTime, and six extensions (basicConstraints and keyUsage
   critical, extKeyUsage, subjectAltName, subjectKeyIdentifier,
   authorityKeyIdentifier). Each extnValue holds the extension's DER. */
int pkixCertificate(ASN1CTXT* pctxt, Certificate* cert);

/* A version 2 CRL with `revoked` entries (none: revokedCertificates
   absent), each as pkixRevokedCertificate gives it, and a cRLNumber
   extension. */
int pkixCertificateList(ASN1CTXT* pctxt, uint32_t revoked, CertificateList* crl);

/* Entry `index` of a CRL: a serial number that grows with index (beyond 64
   bits), a UTCTime revocation date, and a reasonCode extension on every
   other entry. For writing a large CRL item by item. */
int pkixRevokedCertificate(ASN1CTXT* pctxt, uint32_t index, TBSCertList_revokedCertificates_elem* entry);

/* A GeneralName of the alternative given (GeneralName_otherName to
   GeneralName_registeredID). */
int pkixGeneralName(ASN1CTXT* pctxt, int alternative, GeneralName* name);

/* A name of the attributes given as pairs of an attribute type's arcs
   (id-at: 2.5.4.n, n given) and the captured XML of its value, one
   attribute per relative distinguished name. */
int pkixName(ASN1CTXT* pctxt, const uint32_t* idAt, const char* const* values, uint32_t count, Name* name);

#ifdef __cplusplus
}
#endif

#endif
