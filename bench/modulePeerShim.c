/* One PDU of asn1c's generated code behind the functions of
   modulePeerShim.h: compiled with PEER_PDU (the type, e.g. Certificate)
   and PEER_NAME (the prefix, pkix or ldap) defined. */
#include "modulePeerShim.h"

#include <string.h>

#define PEER_STR2(x) #x
#define PEER_STR(x) PEER_STR2(x)
#define PEER_CAT2(a, b) a##b
#define PEER_CAT(a, b) PEER_CAT2(a, b)
#include PEER_STR(PEER_PDU.h)

#define PEER_TD (&PEER_CAT(asn_DEF_, PEER_PDU))
#define PEER_FN(f) PEER_CAT(PEER_NAME, f)

void* PEER_FN(PeerDecode)(const char* data, size_t length) {
  void* value = NULL;
  asn_dec_rval_t dr = xer_decode(NULL, PEER_TD, &value, data, length);
  if (dr.code != RC_OK) {
    ASN_STRUCT_FREE(*PEER_TD, value);
    return NULL;
  }
  return value;
}

void PEER_FN(PeerFree)(void* value) {
  if (value != NULL) ASN_STRUCT_FREE(*PEER_TD, value);
}

/* A fixed output buffer: the callback refuses what does not fit. */
typedef struct Out {
  char* data;
  size_t len, cap;
} Out;

static int append(const void* data, size_t n, void* app) {
  Out* o = (Out*)app;
  if (n > o->cap - o->len) return -1;
  memcpy(o->data + o->len, data, n);
  o->len += n;
  return 0;
}

long PEER_FN(PeerEncode)(void* value, int canonical, char* buf, size_t capacity) {
  Out o;
  asn_enc_rval_t er;
  o.data = buf;
  o.len = 0;
  o.cap = capacity;
  er = xer_encode(PEER_TD, value, canonical ? XER_F_CANONICAL : XER_F_BASIC, append, &o);
  return er.encoded < 0 ? -1 : (long)o.len;
}

long PEER_FN(PeerDerSize)(void* value) {
  asn_enc_rval_t er = der_encode(PEER_TD, value, NULL, NULL);
  return er.encoded < 0 ? -1 : (long)er.encoded;
}
