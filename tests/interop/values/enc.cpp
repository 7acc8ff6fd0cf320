// Writes the values of values.h as a PeerValues document with our encoders,
// BASIC into basic.xml and CANONICAL into canonical.xml of the directory
// given as the only argument, and the same without uintMax64 into
// basic-nouint.xml and canonical-nouint.xml, for peer-check.c to read with
// the peer's decoder (peer-reads-ours.sh).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "asn1xer.h"
#include "values.h"

namespace {

int fail(const char* what, int stat) {
  std::fprintf(stderr, "enc: %s failed with %d\n", what, stat);
  return stat;
}

#define PUT(call)                        \
  do {                                   \
    int stat_ = (call);                  \
    if (stat_ != 0) return fail(#call, stat_); \
  } while (0)

template <typename Oid, typename Arc, size_t N>
Oid makeOid(const Arc (&arcs)[N]) {
  Oid o{};
  o.arcCount = static_cast<uint32_t>(N);
  for (size_t i = 0; i < N; ++i) o.arcs[i] = arcs[i];
  return o;
}

int writeValues(ASN1CTXT* c, bool withUInt) {
  PUT(xerEncStartElement(c, "PeerValues", nullptr));
  ++c->indentLevel;
  PUT(xerEncInt64(c, peerIntSmall, "intSmall"));
  PUT(xerEncInt64(c, peerIntNeg, "intNeg"));
  PUT(xerEncInt64(c, peerIntMin64, "intMin64"));
  PUT(xerEncInt64(c, peerIntMax64, "intMax64"));
  if (withUInt) PUT(xerEncUInt64(c, peerUIntMax64, "uintMax64"));
  PUT(xerEncBool(c, peerBoolTrue, "boolTrue"));
  PUT(xerEncBool(c, peerBoolFalse, "boolFalse"));
  PUT(xerEncNull(c, "null"));
  PUT(xerEncNamedValue(c, peerColourNames[peerColour], "colour", nullptr));
  PUT(xerEncReal(c, peerRealTenth, "realTenth"));
  PUT(xerEncReal(c, peerReal1024, "real1024"));
  PUT(xerEncReal(c, -0.0, "realNegZero"));
  PUT(xerEncReal(c, 0.0, "realZero"));
  PUT(xerEncReal(c, peerRealHuge, "realHuge"));
  PUT(xerEncReal(c, peerRealThird, "realThird"));
  PUT(xerEncReal(c, peerRealNear, "realNear"));
  PUT(xerEncReal(c, peerRealTiny, "realTiny"));
  PUT(xerEncReal(c, HUGE_VAL, "realPlusInf"));
  PUT(xerEncReal(c, -HUGE_VAL, "realMinusInf"));
  PUT(xerEncReal(c, std::nan(""), "realNaN"));
  PUT(xerEncOctStr(c, sizeof peerOctets, peerOctets, "octets"));
  PUT(xerEncOctStr(c, sizeof peerOctetsLong, peerOctetsLong, "octetsLong"));
  PUT(xerEncOctStr(c, 0, nullptr, "octetsEmpty"));
  PUT(xerEncBitStr(c, peerBitsCount, peerBits, "bits", ASN1STRTYPE_BINARY));
  PUT(xerEncBitStr(c, peerBitsLongCount, peerBitsLong, "bitsLong", ASN1STRTYPE_BINARY));
  ASN1OBJID oid = makeOid<ASN1OBJID>(peerOid);
  PUT(xerEncObjId(c, &oid, "oid"));
  ASN1OID64 wide = makeOid<ASN1OID64>(peerOidWide);
  PUT(xerEncObjId64(c, &wide, "oidWide"));
  ASN1OBJID rel = makeOid<ASN1OBJID>(peerRelOid);
  PUT(xerEncRelativeOID(c, &rel, "relOid"));
  PUT(xerEncAscCharStr(c, peerUtf8, "utf8"));
  PUT(xerEncAscCharStr(c, peerIa5, "ia5"));
  PUT(xerEncAscCharStr(c, peerGenTime, "genTime"));
  PUT(xerEncAscCharStr(c, peerGenTimeOffset, "genTimeOffset"));
  PUT(xerEncAscCharStr(c, peerUtcTime, "utcTime"));
  --c->indentLevel;
  PUT(xerEncEndElement(c, "PeerValues"));
  PUT(xerEncEndDocument(c));
  return 0;
}

int writeDoc(const char* dir, const char* file, bool canonical, bool withUInt) {
  ASN1CTXT c{};
  if (rtInitContext(&c, nullptr) != 0) return fail("rtInitContext", -1);
  int stat = xerSetEncBufPtr(&c, nullptr, 0, canonical ? 1 : 0);
  if (stat == 0) stat = writeValues(&c, withUInt);
  if (stat == 0) {
    char path[4096];
    std::snprintf(path, sizeof path, "%s/%s", dir, file);
    std::FILE* f = std::fopen(path, "wb");
    size_t n = static_cast<size_t>(xerGetMsgLen(&c));
    if (!f || std::fwrite(xerGetMsgPtr(&c), 1, n, f) != n || std::fclose(f) != 0) {
      std::perror(path);
      stat = -1;
    }
  }
  rtFreeContext(&c);
  return stat;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: enc OUTDIR\n");
    return 2;
  }
  // The field beyond the peer's long comes in one pair of documents and
  // not in the other, so that the rest can be read even if it is refused.
  for (bool withUInt : {true, false}) {
    const char* basic = withUInt ? "basic.xml" : "basic-nouint.xml";
    const char* canonical = withUInt ? "canonical.xml" : "canonical-nouint.xml";
    if (writeDoc(argv[1], basic, false, withUInt) != 0) return 1;
    if (writeDoc(argv[1], canonical, true, withUInt) != 0) return 1;
  }
  return 0;
}
