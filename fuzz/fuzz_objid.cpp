// Object identifier decoders: 32-bit and 64-bit arcs and relative
// identifiers. The 64-bit decoder reads every identifier the 32-bit one
// reads, to the same arcs; each decoded record, written again, reads back
// as itself.

#include "fuzzutil.h"

namespace {

using fz::Bytes;
using fz::Ctxt;

template <class Rec>
int decode(int (*dec)(ASN1CTXT*, Rec*), const Bytes& text, Rec* prec) {
  Ctxt c;
  fz::install(c.get(), text);
  std::memset(prec, 0xA5, sizeof *prec);
  const int stat = dec(c.get(), prec);
  if (stat != 0) FZ_CHECK(stat == ERR_BAD_OBJID);
  FZ_CHECK(prec->arcCount <= ASN1_MAX_ARCS);
  return stat;
}

template <class Rec>
bool sameArcs(const Rec& a, const Rec& b) {
  if (a.arcCount != b.arcCount) return false;
  for (uint32_t i = 0; i < a.arcCount; ++i)
    if (a.arcs[i] != b.arcs[i]) return false;
  return true;
}

template <class Rec>
void roundTrip(int (*enc)(ASN1CTXT*, const Rec*, const char*), int (*dec)(ASN1CTXT*, Rec*),
               const Rec& rec) {
  const std::string written = fz::encode(false, [&](ASN1CTXT* e) { return enc(e, &rec, ""); });
  auto again = std::make_unique<Rec>();
  FZ_CHECK(decode(dec, Bytes(written), again.get()) == 0);
  FZ_CHECK(sameArcs(*again, rec));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes text(data, size, true);

  auto oid = std::make_unique<ASN1OBJID>();
  const int oidStat = decode(xerDecObjId, text, oid.get());
  auto oid64 = std::make_unique<ASN1OID64>();
  const int oid64Stat = decode(xerDecObjId64, text, oid64.get());
  auto rel = std::make_unique<ASN1OBJID>();
  const int relStat = decode(xerDecRelativeOID, text, rel.get());

  if (oidStat == 0) {
    FZ_CHECK(oid64Stat == 0);
    FZ_CHECK(oid64->arcCount == oid->arcCount);
    for (uint32_t i = 0; i < oid->arcCount; ++i) FZ_CHECK(oid64->arcs[i] == oid->arcs[i]);
    // Every object identifier is also a relative one.
    FZ_CHECK(relStat == 0);
    FZ_CHECK(sameArcs(*rel, *oid));
    roundTrip(xerEncObjId, xerDecObjId, *oid);
  }
  if (oid64Stat == 0) roundTrip(xerEncObjId64, xerDecObjId64, *oid64);
  if (relStat == 0) roundTrip(xerEncRelativeOID, xerDecRelativeOID, *rel);
  return 0;
}
