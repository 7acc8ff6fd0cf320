/* The benchmarks' calls into asn1c's generated code; see peerShim.h. */
#include "peerShim.h"

#include <string.h>

#include "AllTypes.h"
#include "PersonnelRecords.h"

/* Any value but PEER_ALL_TYPES selects PersonnelRecords, so a value must be freed and encoded
   under the type it was decoded with. */
static asn_TYPE_descriptor_t* descriptor(int type) {
  return type == PEER_ALL_TYPES ? &asn_DEF_AllTypes : &asn_DEF_PersonnelRecords;
}

void* peerDecode(int type, const char* data, size_t length) {
  asn_TYPE_descriptor_t* td = descriptor(type);
  void* value = NULL;
  asn_dec_rval_t dr = xer_decode(NULL, td, &value, data, length);
  if (dr.code != RC_OK) {
    /* A failed decode can leave a partly built structure behind, which the caller never sees and
       so could not free. */
    ASN_STRUCT_FREE(*td, value);
    return NULL;
  }
  return value;
}

void peerFree(int type, void* value) {
  asn_TYPE_descriptor_t* td = descriptor(type);
  if (value != NULL) ASN_STRUCT_FREE(*td, value);
}

/* A fixed output buffer: the callback refuses what does not fit. */
typedef struct Out {
  char* data;
  size_t len, cap;
} Out;

static int append(const void* data, size_t n, void* app) {
  Out* o = (Out*)app;
  /* len never passes cap, so this subtraction cannot wrap as len + n could. With cap 10 and len 8,
     a piece of 3 bytes is refused whole. */
  if (n > o->cap - o->len) return -1;
  memcpy(o->data + o->len, data, n);
  o->len += n;
  return 0;
}

long peerEncode(int type, void* value, int canonical, char* buf, size_t capacity) {
  Out o;
  asn_enc_rval_t er;
  o.data = buf;
  o.len = 0;
  o.cap = capacity;
  er = xer_encode(descriptor(type), value, canonical ? XER_F_CANONICAL : XER_F_BASIC, append, &o);
  return er.encoded < 0 ? -1 : (long)o.len;
}
