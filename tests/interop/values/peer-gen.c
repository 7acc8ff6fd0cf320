/* Fills a PeerValues record with the values of values.h and writes it with
   the peer's XER encoder, BASIC then CANONICAL, into basic.xml and
   canonical.xml of the directory given as the only argument. Built by
   build-peer.sh against the code that asn1c generates from Peer.asn1. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "PeerValues.h"
#include "values.h"

static void check(int rc, const char* what) {
  if (rc != 0) {
    fprintf(stderr, "gen: setting %s failed\n", what);
    exit(1);
  }
}

static void setOctets(OCTET_STRING_t* s, const void* data, size_t n, const char* what) {
  check(OCTET_STRING_fromBuf(s, (const char*)data, (int)n), what);
}

static void setBits(BIT_STRING_t* s, const unsigned char* data, uint32_t nbits, const char* what) {
  size_t n = (nbits + 7) / 8;
  s->buf = (uint8_t*)malloc(n ? n : 1);
  if (!s->buf) check(-1, what);
  memcpy(s->buf, data, n);
  s->size = (int)n;
  s->bits_unused = (int)(n * 8 - nbits);
}

static int collect(const void* data, size_t size, void* key) {
  return fwrite(data, 1, size, (FILE*)key) == size ? 0 : -1;
}

static void writeDoc(PeerValues_t* v, enum xer_encoder_flags_e flags, const char* dir,
                     const char* file) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", dir, file);
  FILE* f = fopen(path, "wb");
  if (!f) {
    perror(path);
    exit(1);
  }
  asn_enc_rval_t er = xer_encode(&asn_DEF_PeerValues, v, flags, collect, f);
  if (er.encoded < 0) {
    fprintf(stderr, "gen: xer_encode failed at %s\n",
            er.failed_type ? er.failed_type->name : "?");
    exit(1);
  }
  if (fclose(f) != 0) {
    perror(path);
    exit(1);
  }
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: gen OUTDIR\n");
    return 2;
  }
  PeerValues_t v;
  memset(&v, 0, sizeof v);

  check(asn_long2INTEGER(&v.intSmall, (long)peerIntSmall), "intSmall");
  check(asn_long2INTEGER(&v.intNeg, (long)peerIntNeg), "intNeg");
  check(asn_long2INTEGER(&v.intMin64, (long)peerIntMin64), "intMin64");
  check(asn_long2INTEGER(&v.intMax64, (long)peerIntMax64), "intMax64");
  INTEGER_t uintMax64;
  memset(&uintMax64, 0, sizeof uintMax64);
  check(asn_ulong2INTEGER(&uintMax64, (unsigned long)peerUIntMax64), "uintMax64");
  v.uintMax64 = &uintMax64;
  v.boolTrue = peerBoolTrue;
  v.boolFalse = peerBoolFalse;
  check(asn_long2INTEGER(&v.colour, peerColour), "colour");

  check(asn_double2REAL(&v.realTenth, peerRealTenth), "realTenth");
  check(asn_double2REAL(&v.real1024, peerReal1024), "real1024");
  check(asn_double2REAL(&v.realNegZero, -0.0), "realNegZero");
  check(asn_double2REAL(&v.realZero, 0.0), "realZero");
  check(asn_double2REAL(&v.realHuge, peerRealHuge), "realHuge");
  check(asn_double2REAL(&v.realThird, peerRealThird), "realThird");
  check(asn_double2REAL(&v.realNear, peerRealNear), "realNear");
  check(asn_double2REAL(&v.realTiny, peerRealTiny), "realTiny");
  check(asn_double2REAL(&v.realPlusInf, INFINITY), "realPlusInf");
  check(asn_double2REAL(&v.realMinusInf, -INFINITY), "realMinusInf");
  check(asn_double2REAL(&v.realNaN, NAN), "realNaN");

  setOctets(&v.octets, peerOctets, sizeof peerOctets, "octets");
  setOctets(&v.octetsLong, peerOctetsLong, sizeof peerOctetsLong, "octetsLong");
  setOctets(&v.octetsEmpty, "", 0, "octetsEmpty");
  setBits(&v.bits, peerBits, peerBitsCount, "bits");
  setBits(&v.bitsLong, peerBitsLong, peerBitsLongCount, "bitsLong");

  check(OBJECT_IDENTIFIER_set_arcs(&v.oid, peerOid, sizeof peerOid[0],
                                   sizeof peerOid / sizeof peerOid[0]), "oid");
  check(OBJECT_IDENTIFIER_set_arcs(&v.oidWide, peerOidWide, sizeof peerOidWide[0],
                                   sizeof peerOidWide / sizeof peerOidWide[0]), "oidWide");
  check(RELATIVE_OID_set_arcs(&v.relOid, (void*)peerRelOid, sizeof peerRelOid[0],
                              sizeof peerRelOid / sizeof peerRelOid[0]), "relOid");

  setOctets(&v.utf8, peerUtf8, strlen(peerUtf8), "utf8");
  setOctets(&v.ia5, peerIa5, strlen(peerIa5), "ia5");
  setOctets(&v.genTime, peerGenTime, strlen(peerGenTime), "genTime");
  setOctets(&v.genTimeOffset, peerGenTimeOffset, strlen(peerGenTimeOffset), "genTimeOffset");
  UTCTime_t utc;
  memset(&utc, 0, sizeof utc);
  setOctets(&utc, peerUtcTime, strlen(peerUtcTime), "utcTime");
  v.utcTime = &utc;

  writeDoc(&v, XER_F_BASIC, argv[1], "basic.xml");
  /* The peer's CANONICAL-XER encoder fails on every UTCTime value, so that
     document goes without one. */
  v.utcTime = NULL;
  writeDoc(&v, XER_F_CANONICAL, argv[1], "canonical.xml");
  ASN_STRUCT_FREE_CONTENTS_ONLY(asn_DEF_UTCTime, &utc);
  v.uintMax64 = NULL;
  ASN_STRUCT_FREE_CONTENTS_ONLY(asn_DEF_INTEGER, &uintMax64);
  ASN_STRUCT_FREE_CONTENTS_ONLY(asn_DEF_PeerValues, &v);
  return 0;
}
