/* Values of the LDAP module of realistic size and content, for the tests,
   the converter's tests and the benchmarks. Every pointer of a value built
   points into the context's heap or at constant data: the value lives until
   that heap is freed. Each function returns 0, ERR_NO_MEMORY when the heap
   gives no memory (the value is then incomplete), or ERR_BAD_VALUE for an
   alternative that is none. Valid C99 and C++. */
#ifndef XERRT_TESTS_LDAPVALUES_H
#define XERRT_TESTS_LDAPVALUES_H

#include "Lightweight_Directory_Access_Protocol_V3.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A searchResEntry message: an inetOrgPerson entry with ten attributes
   (objectClass of four values, cn, sn, givenName, mail of two, uid,
   telephoneNumber, description with non-ASCII UTF-8, memberOf of three,
   jpegPhoto of binary octets). */
int ldapSearchResultEntry(ASN1CTXT* pctxt, MessageID messageID, LDAPMessage* msg);

/* A message of the protocolOp alternative given
   (LDAPMessage_protocolOp_bindRequest to ..._intermediateResponse), with
   the OPTIONAL components of the operation present; the searchRequest's
   filter uses every alternative of Filter, the substrings filter every
   alternative of its items. searchResEntry is ldapSearchResultEntry's. */
int ldapMessage(ASN1CTXT* pctxt, int alternative, MessageID messageID, LDAPMessage* msg);

#ifdef __cplusplus
}
#endif

#endif
