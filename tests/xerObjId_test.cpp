// Object identifiers and relative object identifiers.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

using Arcs = std::vector<uint64_t>;

constexpr uint64_t kMax32 = UINT32_MAX;
constexpr uint64_t kMax64 = UINT64_MAX;

// The dotted text of arcs, built independently of the library.
std::string dotted(const Arcs& arcs) {
  std::string s;
  for (size_t i = 0; i < arcs.size(); ++i) s += (i != 0 ? "." : "") + std::to_string(arcs[i]);
  return s;
}

// 1.2.3... with n arcs.
Arcs counting(size_t n) {
  Arcs a;
  for (size_t i = 1; i <= n; ++i) a.push_back(i);
  return a;
}

// The records, filled from arcs; arcCount may claim more arcs than given.
ASN1OBJID oid32(const Arcs& arcs, uint32_t count) {
  ASN1OBJID r{};
  r.arcCount = count;
  for (size_t i = 0; i < arcs.size() && i < ASN1_MAX_ARCS; ++i)
    r.arcs[i] = static_cast<uint32_t>(arcs[i]);
  return r;
}
ASN1OID64 oid64(const Arcs& arcs, uint32_t count) {
  ASN1OID64 r{};
  r.arcCount = count;
  for (size_t i = 0; i < arcs.size() && i < ASN1_MAX_ARCS; ++i) r.arcs[i] = arcs[i];
  return r;
}

template <typename Rec>
Arcs arcsOf(const Rec& r) {
  Arcs a;
  for (uint32_t i = 0; i < r.arcCount && i < ASN1_MAX_ARCS; ++i) a.push_back(r.arcs[i]);
  return a;
}

enum Enc { kObjId, kObjId64, kRelative };
const char* const kEncUnit[] = {"xerEncObjId", "xerEncObjId64", "xerEncRelativeOID"};

struct ObjId : Ctxt {
  // Encodes arcs with one encoder; arcs wider than 32 bits are truncated for
  // the 32-bit records, so rows only give such arcs to the 64-bit encoder.
  int enc(Enc e, const Arcs& arcs, uint32_t count, const char* name) {
    if (e == kObjId64) {
      const ASN1OID64 r = oid64(arcs, count);
      return xerEncObjId64(&c, &r, name);
    }
    const ASN1OBJID r = oid32(arcs, count);
    return e == kObjId ? xerEncObjId(&c, &r, name) : xerEncRelativeOID(&c, &r, name);
  }
  int enc(Enc e, const Arcs& arcs, const char* name) {
    return enc(e, arcs, static_cast<uint32_t>(arcs.size()), name);
  }
};

TEST_F(ObjId, EncodersWriteDottedDecimal) {
  const struct {
    Enc e;
    Arcs arcs;
    const char* name;
    std::string expect;
  } cases[] = {
      {kObjId, {1, 2, 840, 113549}, nullptr,
       "\n   <OBJECT_IDENTIFIER>1.2.840.113549</OBJECT_IDENTIFIER>"},
      {kObjId64, {1, 2, 840, 113549}, nullptr,
       "\n   <OBJECT_IDENTIFIER>1.2.840.113549</OBJECT_IDENTIFIER>"},
      {kRelative, {840, 113549}, nullptr, "\n   <RELATIVE_OID>840.113549</RELATIVE_OID>"},
      {kObjId, {2, 999, 1}, "id", "\n   <id>2.999.1</id>"},
      {kObjId, {0, 39}, "", "0.39"},
      {kObjId, {1, 0, 0}, "", "1.0.0"},
      {kObjId, {2, kMax32, kMax32}, "", "2.4294967295.4294967295"},
      {kObjId64, {2, kMax64, 0, kMax32 + 1}, "", "2.18446744073709551615.0.4294967296"},
      {kObjId64, {0, 0}, "", "0.0"},
      {kRelative, {5}, "r", "\n   <r>5</r>"},
      {kRelative, {}, nullptr, "\n   <RELATIVE_OID></RELATIVE_OID>"},
      {kRelative, {}, "", ""},
      {kRelative, {3, 99, kMax32}, "", "3.99.4294967295"},  // no first-arc rules
      {kObjId, counting(128), "", dotted(counting(128))},
      {kObjId64, counting(128), "", dotted(counting(128))},
      {kRelative, counting(128), "", dotted(counting(128))},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(kEncUnit[k.e] + (" " + dotted(k.arcs)));
    ASSERT_EQ(0, encInit());
    c.indentLevel = 1;
    EXPECT_EQ(0, enc(k.e, k.arcs, k.name));
    EXPECT_EQ(k.expect, out());
    EXPECT_EQ(k.name != nullptr && k.name[0] == '\0' ? WRITER_CONTENT : WRITER_END_TAG,
              c.writerState);
  }
}

TEST_F(ObjId, EncodersRefuseBadRecordsBeforeWriting) {
  const struct {
    Enc e;
    Arcs arcs;
    uint32_t count;
  } cases[] = {
      {kObjId, {}, 0},          {kObjId, {1}, 1},          {kObjId64, {2}, 1},
      {kObjId, {1, 40}, 2},     {kObjId, {0, 40}, 2},      {kObjId, {3, 1}, 2},
      {kObjId, {kMax32, 1}, 2}, {kObjId64, {1, 40}, 2},    {kObjId64, {3, 0}, 2},
      // Compared at full width: truncated to 32 bits these would pass.
      {kObjId64, {1, kMax32 + 1 + 39}, 2}, {kObjId64, {kMax32 + 1, 1}, 2},
      {kObjId, counting(128), 129}, {kObjId64, counting(128), 129},
      {kRelative, counting(128), 129}, {kRelative, {1}, UINT32_MAX},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(kEncUnit[k.e] + (" " + dotted(k.arcs)) + " count " + std::to_string(k.count));
    ASSERT_EQ(0, encInit());
    rtErrReset(&c);
    EXPECT_EQ(ERR_BAD_OBJID, enc(k.e, k.arcs, k.count, "x"));
    EXPECT_EQ("", out());
    EXPECT_EQ(ERR_BAD_OBJID, c.errorInfo.status);
    EXPECT_EQ(unit(kEncUnit[k.e]), outerUnit(c));
  }
  for (auto* f : {xerEncObjId, xerEncRelativeOID}) {
    ASSERT_EQ(0, encInit());
    EXPECT_EQ(ERR_BAD_OBJID, f(&c, nullptr, "x"));
    EXPECT_EQ("", out());
  }
  ASSERT_EQ(0, encInit());
  EXPECT_EQ(ERR_BAD_OBJID, xerEncObjId64(&c, nullptr, "x"));
  EXPECT_EQ("", out());
}

// A short element goes out as one write; a long one in pieces, the dotted
// text in one of them.
TEST_F(ObjId, EncodersWriteFewPieces) {
  for (const Arcs& arcs : {Arcs{1, 2}, Arcs{1, 3, 6, 1, 4, 1, 311}, counting(128)}) {
    for (Enc e : {kObjId, kObjId64, kRelative}) {
      SCOPED_TRACE(kEncUnit[e] + (" " + dotted(arcs)));
      RecordingStream rs;
      ASSERT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, 0, OSRTSTRMF_OUTPUT));
      StreamGuard guard{&c};
      ASSERT_EQ(0, enc(e, arcs, "a"));
      const std::string whole = "\n<a>" + dotted(arcs) + "</a>";
      EXPECT_EQ(whole, rs.all());
      if (whole.size() < 100) {
        EXPECT_EQ(std::vector<std::string>{whole}, rs.writes);
      } else {
        EXPECT_EQ(3u, rs.writes.size());
        EXPECT_EQ(1, std::count(rs.writes.begin(), rs.writes.end(), dotted(arcs)));
      }
    }
  }
}

// Identifiers of every length around the size of an element that still goes
// out as one write; ASan guards the staging buffer.
TEST_F(ObjId, ElementsAroundTheJoinLimit) {
  for (unsigned level : {0u, 40u}) {
    for (size_t n = 2; n <= 128; ++n) {
      Arcs arcs = counting(n);
      arcs[0] = 2;
      SCOPED_TRACE("level " + std::to_string(level) + ", " + dotted(arcs));
      const std::string line = "\n" + std::string(3 * level, ' ');
      ASSERT_EQ(0, encInit());
      c.indentLevel = static_cast<uint8_t>(level);
      for (Enc e : {kObjId, kObjId64, kRelative}) ASSERT_EQ(0, enc(e, arcs, "oid"));
      const std::string elem = line + "<oid>" + dotted(arcs) + "</oid>";
      EXPECT_EQ(elem + elem + elem, out());
    }
  }
}

// Into a fixed buffer too short, every encoder fails with the write's status
// recorded under its unit, and what it wrote is a prefix of the element:
// nothing of a short one, which goes out as one write.
TEST_F(ObjId, EncodersRecordShortBuffers) {
  for (const Arcs& arcs : {Arcs{1, 3, 6, 1, 4, 1}, counting(128)}) {
    const std::string whole = "\n<a>" + dotted(arcs) + "</a>";
    for (Enc e : {kObjId, kObjId64, kRelative}) {
      for (size_t size = 0; size <= whole.size(); ++size) {
        SCOPED_TRACE(kEncUnit[e] + (", buffer of " + std::to_string(size)) + " for " + whole);
        std::vector<unsigned char> buf(size + 1);
        ASSERT_EQ(0, xerSetEncBufPtr(&c, buf.data(), static_cast<uint32_t>(size), 0));
        rtErrReset(&c);
        const int stat = enc(e, arcs, "a");
        const std::string got = out();
        EXPECT_EQ(whole.substr(0, got.size()), got);
        if (size == whole.size()) {
          EXPECT_EQ(0, stat);
          EXPECT_EQ(whole, got);
          continue;
        }
        EXPECT_EQ(ERR_BUF_OVERFLOW, stat);
        EXPECT_EQ(unit(kEncUnit[e]), outerUnit(c));
        if (arcs.size() < 10) {
          EXPECT_EQ("", got);
          // As if the start tag's line break had failed.
          EXPECT_EQ((std::vector<std::string>{unit("xerEncNewLine"), unit("xerEncIndent"),
                                              unit("xerEncStartElement"), unit(kEncUnit[e])}),
                    xerTrace(c));
        }
      }
    }
  }
}

struct DecResult {
  int stat;
  size_t stored;  // arcs in the record afterwards, also on failure
};

struct DecCase {
  std::string text;
  Arcs arcs;  // what the widest successful reading gives; failures store a prefix
  DecResult d32, d64, rel;
};

std::vector<DecCase> decCases() {
  const int B = ERR_BAD_OBJID;
  std::vector<DecCase> cases = {
      {"1.2.3.4", {1, 2, 3, 4}, {0, 4}, {0, 4}, {0, 4}},
      {"  1.2.840.113549  ", {1, 2, 840, 113549}, {0, 4}, {0, 4}, {0, 4}},
      {"\n    1.3.6.1.4.1\n", {1, 3, 6, 1, 4, 1}, {0, 6}, {0, 6}, {0, 6}},  // a peer's layout
      {"\t2.999.1\r\n", {2, 999, 1}, {0, 3}, {0, 3}, {0, 3}},
      {"1.2\v\f", {1, 2}, {0, 2}, {0, 2}, {0, 2}},
      {"001.002.0030", {1, 2, 30}, {0, 3}, {0, 3}, {0, 3}},
      {"0.0", {0, 0}, {0, 2}, {0, 2}, {0, 2}},
      {"0.39", {0, 39}, {0, 2}, {0, 2}, {0, 2}},
      {"1.39.7", {1, 39, 7}, {0, 3}, {0, 3}, {0, 3}},
      {"2.40", {2, 40}, {0, 2}, {0, 2}, {0, 2}},
      // First-arc rules: the arcs stay stored; relative identifiers have none.
      {"0.40", {0, 40}, {B, 2}, {B, 2}, {0, 2}},
      {"1.40.1", {1, 40, 1}, {B, 3}, {B, 3}, {0, 3}},
      {"3.1", {3, 1}, {B, 2}, {B, 2}, {0, 2}},
      {"5", {5}, {B, 1}, {B, 1}, {0, 1}},
      {" 7 ", {7}, {B, 1}, {B, 1}, {0, 1}},
      // Empty, blank, or no digit first.
      {"", {}, {B, 0}, {B, 0}, {B, 0}},
      {" \t\n", {}, {B, 0}, {B, 0}, {B, 0}},
      {".1.2", {}, {B, 0}, {B, 0}, {B, 0}},
      {" .5", {}, {B, 0}, {B, 0}, {B, 0}},
      {"+1.2", {}, {B, 0}, {B, 0}, {B, 0}},
      {"-1.2", {}, {B, 0}, {B, 0}, {B, 0}},
      {"\xA0" "1.2", {}, {B, 0}, {B, 0}, {B, 0}},
      // Dots and white space out of place.
      {"1..2", {1}, {B, 0}, {B, 0}, {B, 0}},
      {"1.2.", {1, 2}, {B, 1}, {B, 1}, {B, 1}},
      {"1.2. ", {1, 2}, {B, 1}, {B, 1}, {B, 1}},
      {"1 .2", {1}, {B, 0}, {B, 0}, {B, 0}},
      {"1. 2", {1}, {B, 0}, {B, 0}, {B, 0}},
      {"1.2 3", {1, 2}, {B, 1}, {B, 1}, {B, 1}},
      {"1.2x", {1, 2}, {B, 1}, {B, 1}, {B, 1}},
      {"1.2\x85", {1, 2}, {B, 1}, {B, 1}, {B, 1}},
      {"1.-2", {1}, {B, 0}, {B, 0}, {B, 0}},
      {"1,2", {1}, {B, 0}, {B, 0}, {B, 0}},
      // Arc widths.
      {"1.2.4294967295", {1, 2, kMax32}, {0, 3}, {0, 3}, {0, 3}},
      {"1.2.4294967296", {1, 2, kMax32 + 1}, {B, 2}, {0, 3}, {B, 2}},
      {"1.2.42949672950", {1, 2, kMax32 * 10}, {B, 2}, {0, 3}, {B, 2}},
      {"2.18446744073709551615", {2, kMax64}, {B, 1}, {0, 2}, {B, 1}},
      {"2.000000000000000000000018446744073709551615.3", {2, kMax64, 3}, {B, 1}, {0, 3}, {B, 1}},
      {"2.18446744073709551616", {2}, {B, 1}, {B, 1}, {B, 1}},
      {"2.99999999999999999999", {2}, {B, 1}, {B, 1}, {B, 1}},
      {"4294967296.1", {kMax32 + 1, 1}, {B, 0}, {B, 2}, {B, 0}},
  };
  // The most arcs a record holds, and one more.
  cases.push_back({dotted(counting(128)), counting(128), {0, 128}, {0, 128}, {0, 128}});
  cases.push_back(
      {" " + dotted(counting(128)) + "\n", counting(128), {0, 128}, {0, 128}, {0, 128}});
  cases.push_back({dotted(counting(129)), counting(128), {B, 128}, {B, 128}, {B, 128}});
  cases.push_back({dotted(counting(128)) + ".", counting(127), {B, 127}, {B, 127}, {B, 127}});
  cases.push_back({dotted(counting(300)), counting(128), {B, 128}, {B, 128}, {B, 128}});
  return cases;
}

template <typename Rec>
void checkDecode(ObjId& f, const DecCase& k, const DecResult& want, int (*dec)(ASN1CTXT*, Rec*),
                 const char* decUnit) {
  SCOPED_TRACE(decUnit);
  ASSERT_EQ(0, f.setText(k.text));
  rtErrReset(&f.c);
  Rec r;
  r.arcCount = 99;  // the decoder starts from no arcs
  EXPECT_EQ(want.stat, dec(&f.c, &r));
  ASSERT_LE(want.stored, k.arcs.size());
  EXPECT_EQ(Arcs(k.arcs.begin(), k.arcs.begin() + static_cast<long>(want.stored)), arcsOf(r));
  EXPECT_EQ(want.stat, f.c.errorInfo.status);
  if (want.stat != 0) { EXPECT_EQ(unit(decUnit), outerUnit(f.c)); }
}

TEST_F(ObjId, DecodersReadDottedDecimal) {
  for (const auto& k : decCases()) {
    SCOPED_TRACE("\"" + k.text + "\"");
    checkDecode<ASN1OBJID>(*this, k, k.d32, xerDecObjId, "xerDecObjId");
    checkDecode<ASN1OID64>(*this, k, k.d64, xerDecObjId64, "xerDecObjId64");
    checkDecode<ASN1OBJID>(*this, k, k.rel, xerDecRelativeOID, "xerDecRelativeOID");
  }
}

// A text malformed in itself is refused by the parser under its own unit and
// again by the decoder; the first-arc rules are the decoder's alone.
TEST_F(ObjId, DecodeFailuresTraceTheirSite) {
  const struct {
    const char* text;
    std::vector<std::string> units;
  } cases[] = {
      {"1..2", {unit("xerDecObjIdArcs"), unit("xerDecObjId")}},
      {"", {unit("xerDecObjIdArcs"), unit("xerDecObjId")}},
      {"3.1", {unit("xerDecObjId")}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    ASSERT_EQ(0, setText(k.text));
    rtErrReset(&c);
    ASN1OBJID r{};
    EXPECT_EQ(ERR_BAD_OBJID, xerDecObjId(&c, &r));
    EXPECT_EQ(k.units, trace(c));
  }
}

TEST_F(ObjId, DecodersStartAtTheIndex) {
  ASSERT_EQ(0, setText("9.9.1.2.3"));
  c.msgBuffer.index = 4;
  ASN1OBJID r{};
  ASSERT_EQ(0, xerDecObjId(&c, &r));
  EXPECT_EQ((Arcs{1, 2, 3}), arcsOf(r));
  EXPECT_EQ(4u, c.msgBuffer.index);
  c.msgBuffer.index = 8;
  ASSERT_EQ(0, xerDecRelativeOID(&c, &r));
  EXPECT_EQ((Arcs{3}), arcsOf(r));
}

// Arcs of every magnitude: a random bit length, then a random value of it.
uint64_t randomArc(std::mt19937_64& rng, unsigned maxBits) {
  const unsigned bits = static_cast<unsigned>(rng() % (maxBits + 1));
  if (bits == 0) return 0;
  const uint64_t v = rng() >> (64 - bits);
  return v | (uint64_t{1} << (bits - 1));
}

Arcs randomArcs(std::mt19937_64& rng, size_t n, unsigned maxBits, bool objId) {
  Arcs a;
  for (size_t i = 0; i < n; ++i) a.push_back(randomArc(rng, maxBits));
  if (objId) {
    a[0] %= 3;
    if (a[0] < 2) a[1] %= 40;
  }
  return a;
}

// Random identifiers through each encoder and its decoder, as the bare text
// and inside white space.
TEST_F(ObjId, RandomRoundTrips) {
  std::mt19937_64 rng(20261222);
  const struct {
    Enc e;
    size_t minArcs;
    unsigned maxBits;
  } kinds[] = {{kObjId, 2, 32}, {kObjId64, 2, 64}, {kRelative, 1, 32}};
  for (const auto& kind : kinds) {
    for (int i = 0; i < 3000; ++i) {
      const size_t n = kind.minArcs + rng() % (ASN1_MAX_ARCS - kind.minArcs + 1);
      const Arcs arcs = randomArcs(rng, n, kind.maxBits, kind.e != kRelative);
      SCOPED_TRACE(kEncUnit[kind.e] + (" " + dotted(arcs)));
      ASSERT_EQ(0, encInit());
      ASSERT_EQ(0, enc(kind.e, arcs, ""));
      const std::string text = out();
      ASSERT_EQ(dotted(arcs), text);
      for (const std::string& t : {text, "\n  " + text + " \n"}) {
        ASSERT_EQ(0, setText(t));
        if (kind.e == kObjId64) {
          ASN1OID64 r{};
          ASSERT_EQ(0, xerDecObjId64(&c, &r));
          ASSERT_EQ(arcs, arcsOf(r));
        } else {
          ASN1OBJID r{};
          ASSERT_EQ(0, kind.e == kObjId ? xerDecObjId(&c, &r) : xerDecRelativeOID(&c, &r));
          ASSERT_EQ(arcs, arcsOf(r));
        }
      }
    }
  }
}

}  // namespace
