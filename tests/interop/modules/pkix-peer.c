/* xer-peer over the code asn1c generates for the PKIX modules:
     pkix-peer TYPE IN BASIC_OUT CANONICAL_OUT */
#define XER_PEER_TYPES_GIVEN
#include "Certificate.h"
#include "CertificateList.h"
#include "Extensions.h"
#include "GeneralNames.h"

static const struct {
  const char* name;
  asn_TYPE_descriptor_t* td;
} types[] = {
    {"Certificate", &asn_DEF_Certificate},
    {"CertificateList", &asn_DEF_CertificateList},
    {"Extensions", &asn_DEF_Extensions},
    {"GeneralNames", &asn_DEF_GeneralNames},
};

#include "../xer-peer.c"
