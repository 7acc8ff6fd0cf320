/* C interfaces to the code asn1c generates for the PKIX modules and for the
   LDAP module, one PDU each (Certificate, LDAPMessage), for the module
   benchmarks. Each is built from modulePeerShim.c into an object of its
   own in which only these functions stay global: both sets of asn1c's
   code define the same run-time and the same type names (AttributeValue),
   so no other symbol of one may meet the other. */
#ifndef XERRT_BENCH_MODULEPEERSHIM_H
#define XERRT_BENCH_MODULEPEERSHIM_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Decodes one XER document with xer_decode: the value, to be given to
   ...PeerFree, or NULL when asn1c refuses the document. */
void* pkixPeerDecode(const char* data, size_t length);
void* ldapPeerDecode(const char* data, size_t length);

/* Frees a value of ...PeerDecode (ASN_STRUCT_FREE); NULL is ignored. */
void pkixPeerFree(void* value);
void ldapPeerFree(void* value);

/* Encodes the value with xer_encode, BASIC-XER or (canonical non-zero)
   CANONICAL-XER, into buf of capacity bytes: the length, or -1 when the
   encoder fails or the text does not fit. */
long pkixPeerEncode(void* value, int canonical, char* buf, size_t capacity);
long ldapPeerEncode(void* value, int canonical, char* buf, size_t capacity);

/* The length of the value's DER encoding (der_encode), or -1. */
long pkixPeerDerSize(void* value);
long ldapPeerDerSize(void* value);

#ifdef __cplusplus
}
#endif

#endif /* XERRT_BENCH_MODULEPEERSHIM_H */
