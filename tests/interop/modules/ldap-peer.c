/* xer-peer over the code asn1c generates for the LDAP module:
     ldap-peer TYPE IN BASIC_OUT CANONICAL_OUT */
#define XER_PEER_TYPES_GIVEN
#include "LDAPMessage.h"

static const struct {
  const char* name;
  asn_TYPE_descriptor_t* td;
} types[] = {
    {"LDAPMessage", &asn_DEF_LDAPMessage},
};

#include "../xer-peer.c"
