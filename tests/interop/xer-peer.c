/* The peer: a small program over the C code that asn1c generates for
   PersonnelRecord.asn1 and AllTypes.asn1, run by the interop tests.

     xer-peer TYPE IN BASIC_OUT CANONICAL_OUT

   decodes the XER document IN as TYPE (PersonnelRecord, PersonnelRecords or
   AllTypes) with the peer's decoder and writes its BASIC-XER and
   CANONICAL-XER encodings of the value. An encoding that fails leaves its
   file absent; the other one is still written. Exit status: 0, or one of
   the PEER_EXIT_ codes below, each with a line on standard error. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* A program over other modules defines XER_PEER_TYPES_GIVEN, its own
   headers and types[] table, then includes this file. */
#ifndef XER_PEER_TYPES_GIVEN
#include "AllTypes.h"
#include "PersonnelRecord.h"
#include "PersonnelRecords.h"
#endif

enum {
  PEER_EXIT_USAGE = 1,
  PEER_EXIT_IO = 2,        /* a file cannot be read or written */
  PEER_EXIT_DECODE = 3,    /* the peer refuses the document */
  PEER_EXIT_BASIC = 4,     /* BASIC-XER encoding failed (CANONICAL did not) */
  PEER_EXIT_CANONICAL = 5, /* CANONICAL-XER encoding failed (BASIC did not) */
  PEER_EXIT_BOTH = 6       /* both encodings failed */
};

#ifndef XER_PEER_TYPES_GIVEN
static const struct {
  const char* name;
  asn_TYPE_descriptor_t* td;
} types[] = {
    {"PersonnelRecord", &asn_DEF_PersonnelRecord},
    {"PersonnelRecords", &asn_DEF_PersonnelRecords},
    {"AllTypes", &asn_DEF_AllTypes},
};
#endif

static asn_TYPE_descriptor_t* typeNamed(const char* name) {
  size_t k;
  for (k = 0; k < sizeof types / sizeof types[0]; ++k)
    if (strcmp(types[k].name, name) == 0) return types[k].td;
  return NULL;
}

/* A growing byte buffer: the whole input, or one encoding. */
typedef struct Bytes {
  char* data;
  size_t len, cap;
} Bytes;

static int append(const void* data, size_t n, void* app) {
  Bytes* b = (Bytes*)app;
  if (b->len + n > b->cap) {
    size_t cap = b->cap ? b->cap : 4096;
    char* p;
    while (cap < b->len + n) cap *= 2;
    p = (char*)realloc(b->data, cap);
    if (p == NULL) return -1;
    b->data = p;
    b->cap = cap;
  }
  memcpy(b->data + b->len, data, n);
  b->len += n;
  return 0;
}

static int readFile(const char* path, Bytes* b) {
  char chunk[65536];
  size_t n;
  FILE* f = fopen(path, "rb");
  if (f == NULL) return -1;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) {
    if (append(chunk, n, b) != 0) {
      fclose(f);
      return -1;
    }
  }
  n = ferror(f);
  fclose(f);
  return n ? -1 : 0;
}

static int writeFile(const char* path, const Bytes* b) {
  FILE* f = fopen(path, "wb");
  int ok;
  if (f == NULL) return -1;
  ok = fwrite(b->data, 1, b->len, f) == b->len;
  return fclose(f) == 0 && ok ? 0 : -1;
}

/* Encodes value with flags into out; 0, or -1 when the encoder fails. */
static int encode(asn_TYPE_descriptor_t* td, void* value, enum xer_encoder_flags_e flags,
                  Bytes* out) {
  asn_enc_rval_t er;
  out->len = 0;
  er = xer_encode(td, value, flags, append, out);
  if (er.encoded < 0) {
    fprintf(stderr, "xer-peer: %s encoding failed at %s\n",
            flags == XER_F_CANONICAL ? "CANONICAL-XER" : "BASIC-XER",
            er.failed_type ? er.failed_type->name : "?");
    return -1;
  }
  return 0;
}

/* The conversion: decode, then both encodings. */
static int convert(asn_TYPE_descriptor_t* td, const char* in, const char* basicOut,
                   const char* canonicalOut) {
  Bytes doc = {0}, basic = {0}, canonical = {0};
  void* value = NULL;
  asn_dec_rval_t dr;
  int basicFailed, canonicalFailed, status = 0;

  remove(basicOut);
  remove(canonicalOut);
  if (readFile(in, &doc) != 0) {
    fprintf(stderr, "xer-peer: cannot read %s: %s\n", in, strerror(errno));
    return PEER_EXIT_IO;
  }
  dr = xer_decode(NULL, td, &value, doc.data, doc.len);
  if (dr.code != RC_OK) {
    fprintf(stderr, "xer-peer: %s refuses the document (code %d) after %zu of %zu bytes\n",
            td->name, (int)dr.code, dr.consumed, doc.len);
    ASN_STRUCT_FREE(*td, value);
    free(doc.data);
    return PEER_EXIT_DECODE;
  }
  basicFailed = encode(td, value, XER_F_BASIC, &basic) != 0;
  canonicalFailed = encode(td, value, XER_F_CANONICAL, &canonical) != 0;
  if ((!basicFailed && writeFile(basicOut, &basic) != 0) ||
      (!canonicalFailed && writeFile(canonicalOut, &canonical) != 0)) {
    fprintf(stderr, "xer-peer: cannot write the output: %s\n", strerror(errno));
    status = PEER_EXIT_IO;
  } else if (basicFailed || canonicalFailed) {
    status = basicFailed && canonicalFailed ? PEER_EXIT_BOTH
             : basicFailed                  ? PEER_EXIT_BASIC
                                            : PEER_EXIT_CANONICAL;
  }
  ASN_STRUCT_FREE(*td, value);
  free(doc.data);
  free(basic.data);
  free(canonical.data);
  return status;
}

int main(int argc, char** argv) {
  asn_TYPE_descriptor_t* td = argc > 1 ? typeNamed(argv[1]) : NULL;
  if (argc == 5 && td != NULL) return convert(td, argv[2], argv[3], argv[4]);
  fprintf(stderr,
          "usage: xer-peer TYPE IN BASIC_OUT CANONICAL_OUT\n"
          "  TYPE: one of its types, such as %s\n", types[0].name);
  return PEER_EXIT_USAGE;
}
