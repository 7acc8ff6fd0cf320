/* Reads a PeerValues document written by our encoders (enc.cpp) with the
   peer's XER decoder and compares each field with values.h, one line a
   field. Exits 1 when the peer cannot read the document, 3 when a field
   differs. Built by build-peer.sh against the code asn1c generates and run
   by peer-reads-ours.sh. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "PeerValues.h"
#include "values.h"

static int mismatches;

static void report(const char* field, int ok) {
  printf("  %-14s %s\n", field, ok ? "ok" : "DIFFERS");
  if (!ok) ++mismatches;
}

static int sameInt(const INTEGER_t* i, long want) {
  long v;
  return asn_INTEGER2long(i, &v) == 0 && v == want;
}

static int sameReal(const REAL_t* r, double want) {
  double v;
  if (asn_REAL2double(r, &v) != 0) return 0;
  if (isnan(want)) return isnan(v);
  return memcmp(&v, &want, sizeof v) == 0;
}

static int sameOctets(const OCTET_STRING_t* s, const void* want, size_t n) {
  return (size_t)s->size == n && (n == 0 || memcmp(s->buf, want, n) == 0);
}

static int sameBits(const BIT_STRING_t* s, const unsigned char* want, uint32_t nbits) {
  size_t n = (nbits + 7) / 8;
  return sameOctets((const OCTET_STRING_t*)s, want, n) && (size_t)s->bits_unused == n * 8 - nbits;
}

static int sameArcs(const OBJECT_IDENTIFIER_t* o, int relative, const void* want, unsigned size,
                    unsigned count) {
  uint64_t arcs[16];
  int n = relative ? RELATIVE_OID_get_arcs((const RELATIVE_OID_t*)o, arcs, sizeof arcs[0], 16)
                   : OBJECT_IDENTIFIER_get_arcs(o, arcs, sizeof arcs[0], 16);
  if (n != (int)count) return 0;
  for (unsigned i = 0; i < count; ++i) {
    uint64_t w = size == 8 ? ((const uint64_t*)want)[i] : ((const uint32_t*)want)[i];
    if (arcs[i] != w) return 0;
  }
  return 1;
}

static int sameText(const OCTET_STRING_t* s, const char* want) {
  return sameOctets(s, want, strlen(want));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: check FILE\n");
    return 2;
  }
  FILE* f = fopen(argv[1], "rb");
  if (!f) {
    perror(argv[1]);
    return 2;
  }
  static char doc[1 << 16];
  size_t len = fread(doc, 1, sizeof doc, f);
  fclose(f);

  PeerValues_t* v = NULL;
  asn_dec_rval_t rv = xer_decode(NULL, &asn_DEF_PeerValues, (void**)&v, doc, len);
  if (rv.code != RC_OK) {
    size_t at = rv.consumed < len ? rv.consumed : len;
    printf("  the peer refuses the document (code %d) after %zu of %zu bytes, at: %.40s\n",
           (int)rv.code, at, len, doc + at);
    ASN_STRUCT_FREE(asn_DEF_PeerValues, v);
    return 1;
  }
  unsigned long u;
  report("intSmall", sameInt(&v->intSmall, (long)peerIntSmall));
  report("intNeg", sameInt(&v->intNeg, (long)peerIntNeg));
  report("intMin64", sameInt(&v->intMin64, (long)peerIntMin64));
  report("intMax64", sameInt(&v->intMax64, (long)peerIntMax64));
  if (v->uintMax64)
    report("uintMax64", asn_INTEGER2ulong(v->uintMax64, &u) == 0 && u == peerUIntMax64);
  else
    printf("  %-14s left out\n", "uintMax64");
  report("boolTrue", !v->boolTrue == !peerBoolTrue);
  report("boolFalse", !v->boolFalse == !peerBoolFalse);
  report("colour", sameInt(&v->colour, peerColour));
  report("realTenth", sameReal(&v->realTenth, peerRealTenth));
  report("real1024", sameReal(&v->real1024, peerReal1024));
  report("realNegZero", sameReal(&v->realNegZero, -0.0));
  report("realZero", sameReal(&v->realZero, 0.0));
  report("realHuge", sameReal(&v->realHuge, peerRealHuge));
  report("realThird", sameReal(&v->realThird, peerRealThird));
  report("realNear", sameReal(&v->realNear, peerRealNear));
  report("realTiny", sameReal(&v->realTiny, peerRealTiny));
  report("realPlusInf", sameReal(&v->realPlusInf, INFINITY));
  report("realMinusInf", sameReal(&v->realMinusInf, -INFINITY));
  report("realNaN", sameReal(&v->realNaN, NAN));
  report("octets", sameOctets(&v->octets, peerOctets, sizeof peerOctets));
  report("octetsLong", sameOctets(&v->octetsLong, peerOctetsLong, sizeof peerOctetsLong));
  report("octetsEmpty", sameOctets(&v->octetsEmpty, "", 0));
  report("bits", sameBits(&v->bits, peerBits, peerBitsCount));
  report("bitsLong", sameBits(&v->bitsLong, peerBitsLong, peerBitsLongCount));
  report("oid", sameArcs(&v->oid, 0, peerOid, sizeof peerOid[0],
                         sizeof peerOid / sizeof peerOid[0]));
  report("oidWide", sameArcs(&v->oidWide, 0, peerOidWide, sizeof peerOidWide[0],
                             sizeof peerOidWide / sizeof peerOidWide[0]));
  report("relOid", sameArcs(&v->relOid, 1, peerRelOid, sizeof peerRelOid[0],
                            sizeof peerRelOid / sizeof peerRelOid[0]));
  report("utf8", sameText(&v->utf8, peerUtf8));
  report("ia5", sameText(&v->ia5, peerIa5));
  report("genTime", sameText(&v->genTime, peerGenTime));
  report("genTimeOffset", sameText(&v->genTimeOffset, peerGenTimeOffset));
  if (v->utcTime)
    report("utcTime", sameText(v->utcTime, peerUtcTime));
  else
    printf("  %-14s left out\n", "utcTime");
  ASN_STRUCT_FREE(asn_DEF_PeerValues, v);
  return mismatches ? 3 : 0;
}
