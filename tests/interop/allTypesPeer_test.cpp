// AllTypes between our generated code and the asn1c peer, for edge
// values of every field: the peer reads our BASIC-XER and CANONICAL-XER and
// writes both forms again, we read those back, and our CANONICAL-XER bytes
// are compared with the peer's. Where the peer falls short of the standard,
// or where no conforming XML reader can carry a value, the row says so.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "AllTypesModuleDec.hpp"
#include "interopUtil.h"
#include "samples.h"

using namespace interop;

namespace {

bool copyField(const char* field, const AllTypes& from, AllTypes& to) {
  const std::string f = field;
  if (f == "int32") {
    to.int32 = from.int32;
  } else if (f == "int64") {
    to.int64 = from.int64;
  } else if (f == "bigInt") {
    to.bigInt = from.bigInt;
  } else if (f == "flag") {
    to.flag = from.flag;
  } else if (f == "colour") {
    to.colour = from.colour;
  } else if (f == "real") {
    to.real = from.real;
  } else if (f == "octets") {
    to.octets = from.octets;
  } else if (f == "bits") {
    to.bits = from.bits;
  } else if (f == "oid") {
    to.oid = from.oid;
  } else if (f == "relOid") {
    to.relOid = from.relOid;
  } else if (f == "utf8") {
    to.utf8 = from.utf8;
  } else if (f == "bmp") {
    to.bmp = from.bmp;
  } else if (f == "univ") {
    to.univ = from.univ;
  } else if (f == "genTime") {
    to.genTime = from.genTime;
  } else if (f == "utcTime") {
    to.utcTime = from.utcTime;
    to.m.utcTimePresent = from.m.utcTimePresent;
  } else if (f == "open") {
    to.open = from.open;
    to.m.openPresent = from.m.openPresent;
  } else if (f == "optInt") {
    to.optInt = from.optInt;
    to.m.optIntPresent = from.m.optIntPresent;
  } else if (f == "list") {
    to.list = from.list;
  } else {
    return false;
  }
  return true;
}

const Codec<AllTypes, AllTypesSAXHandler> kAllTypes{"AllTypes", xerEnc_AllTypes, xerEqual_AllTypes,
                                                    xerPrint_AllTypes, copyField, nullptr};

const unsigned char* bytes(std::vector<unsigned char> v) { return keep(std::move(v)); }

Asn116BitCharString bmp(std::vector<uint16_t> v) {
  return {static_cast<uint32_t>(v.size()), v.empty() ? nullptr : keep(std::move(v))};
}

Asn132BitCharString univ(std::vector<uint32_t> v) {
  return {static_cast<uint32_t>(v.size()), v.empty() ? nullptr : keep(std::move(v))};
}

const char* text(std::string s) {
  return keep(std::vector<char>(s.c_str(), s.c_str() + s.size() + 1));
}

// The starting point of the rows: the sample, with what the peer cannot
// carry in any row taken out (its big integer beyond 64 bits, its UTCTime
// and its open type) and a real of few digits, so that each row shows one
// thing.
AllTypes base() {
  AllTypes v = allTypesSample;
  v.bigInt = "-1234567890123456789";
  v.real = -2.5;
  v.m.utcTimePresent = 0;
  v.m.openPresent = 0;
  return v;
}

AllTypes with(const std::function<void(AllTypes&)>& change) {
  AllTypes v = base();
  change(v);
  return v;
}

// Outcomes beyond kAgreesButEmpty, which is agreement for this type: its
// NULL field is <null/> in ours and <null></null> in the peer's.

// The value comes back, but our CANONICAL-XER REAL has more digits: ours
// carries 21 significant digits (trailing zeros dropped), the peer's 16.
constexpr Expect kRealDigits{true, true, true, SAME, SAME, UNEQUAL};
// Lost in the peer's BASIC-XER (fixed point, 15 decimals), kept by its 16
// digits in CANONICAL-XER.
constexpr Expect kRealLostInBasic{true, true, true, DIFFERS, SAME, UNEQUAL};
// Lost in both of the peer's forms: the value needs 17 digits.
constexpr Expect kRealLost{true, true, true, DIFFERS, DIFFERS, UNEQUAL};
// The peer writes characters raw that XML cannot carry so: no reader takes
// its documents.
constexpr Expect kPeerNotWellFormed{true, true, true, UNREADABLE, UNREADABLE, UNEQUAL};
// A carriage return: the peer writes it raw in both forms (so do we in
// CANONICAL-XER, which has no character references), and every conforming
// XML reader turns a raw CR into LF.
constexpr Expect kCarriageReturn{true, true, true, DIFFERS, DIFFERS, EQUAL_BUT_EMPTY};

struct Row {
  const char* name;
  AllTypes value;
  Expect expect;       // for both of our forms
  const char* reason;  // why the peer falls short, where it does
  const char* field;   // the one field that differs on the way back (DIFFERS)
};

Row agrees(const char* name, const AllTypes& v) { return {name, v, kAgreesButEmpty, "", nullptr}; }

Row fallsShort(const char* name, const AllTypes& v, Expect e, const char* reason,
               const char* field = nullptr) {
  return {name, v, e, reason, field};
}

TEST(AllTypesPeer, Values) {
  const char* const bigIntReason = "the peer's INTEGER decoder refuses a value beyond its long";
  const char* const arc39Reason =
      "the peer refuses a second arc of 39 under arc 0 or 1 (0..39 are valid there)";
  const char* const digitsReason =
      "REAL digits: ours has 21 significant digits (trailing zeros dropped), the peer's 16; the "
      "same double comes back";

  std::string controls;  // every C0 control but NUL, TAB, LF and CR
  for (char ch = 1; ch < 32; ++ch)
    if (ch != '\t' && ch != '\n' && ch != '\r') controls += ch;
  std::vector<uint16_t> bmpControls;  // the same, and NUL
  for (uint16_t ch = 0; ch < 32; ++ch)
    if (ch != '\t' && ch != '\n' && ch != '\r') bmpControls.push_back(ch);
  std::vector<int32_t> longList;
  for (int32_t k = -500; k < 500; ++k) longList.push_back(k * 4099);
  std::vector<unsigned char> allOctets;
  for (int k = 0; k < 256; ++k) allOctets.push_back(static_cast<unsigned char>(k));
  ASN1OBJID longOid{ASN1_MAX_ARCS, {1, 3}};
  for (uint32_t k = 2; k < ASN1_MAX_ARCS; ++k) longOid.arcs[k] = k * 33554393u;
  ASN1OBJID longRelOid{ASN1_MAX_ARCS, {}};
  for (uint32_t k = 0; k < ASN1_MAX_ARCS; ++k) longRelOid.arcs[k] = UINT32_MAX - k;

  const Row rows[] = {
      fallsShort("the sample as it is", allTypesSample, kRefused,
                 "it holds a big integer beyond 64 bits and an open type"),
      agrees("base", base()),

      // Integers.
      agrees("int32 min", with([](AllTypes& v) { v.int32 = INT32_MIN; })),
      agrees("int32 max", with([](AllTypes& v) { v.int32 = INT32_MAX; })),
      agrees("int32 zero", with([](AllTypes& v) { v.int32 = 0; })),
      agrees("int64 min", with([](AllTypes& v) { v.int64 = INT64_MIN; })),
      agrees("int64 max", with([](AllTypes& v) { v.int64 = INT64_MAX; })),
      agrees("bigInt zero", with([](AllTypes& v) { v.bigInt = "0"; })),
      agrees("bigInt INT64_MAX", with([](AllTypes& v) { v.bigInt = "9223372036854775807"; })),
      agrees("bigInt INT64_MIN", with([](AllTypes& v) { v.bigInt = "-9223372036854775808"; })),
      fallsShort("bigInt INT64_MAX + 1",
                 with([](AllTypes& v) { v.bigInt = "9223372036854775808"; }), kRefused,
                 bigIntReason),
      fallsShort("bigInt INT64_MIN - 1",
                 with([](AllTypes& v) { v.bigInt = "-9223372036854775809"; }), kRefused,
                 bigIntReason),
      fallsShort("bigInt 40 digits",
                 with([](AllTypes& v) { v.bigInt = "1234567890123456789012345678901234567890"; }),
                 kRefused, bigIntReason),
      agrees("optInt absent", with([](AllTypes& v) { v.m.optIntPresent = 0; })),
      agrees("optInt min", with([](AllTypes& v) { v.optInt = INT32_MIN; })),

      // BOOLEAN and ENUMERATED.
      agrees("flag false", with([](AllTypes& v) { v.flag = 0; })),
      agrees("colour red", with([](AllTypes& v) { v.colour = Colour_red; })),
      agrees("colour blue", with([](AllTypes& v) { v.colour = Colour_blue; })),

      // REAL.
      agrees("real 0", with([](AllTypes& v) { v.real = 0; })),
      agrees("real -0", with([](AllTypes& v) { v.real = -0.0; })),
      agrees("real +inf", with([](AllTypes& v) { v.real = HUGE_VAL; })),
      agrees("real -inf", with([](AllTypes& v) { v.real = -HUGE_VAL; })),
      agrees("real NaN", with([](AllTypes& v) { v.real = std::nan(""); })),
      agrees("real 1.5", with([](AllTypes& v) { v.real = 1.5; })),
      agrees("real 1024", with([](AllTypes& v) { v.real = 1024; })),
      fallsShort("real 0.1", with([](AllTypes& v) { v.real = 0.1; }), kRealDigits,
                 "REAL digits: ours 1.00000000000000005551E-1, the peer's 1.0E-1, the same double"),
      fallsShort("real -1.5e-7 (the sample's)", with([](AllTypes& v) { v.real = -1.5e-7; }),
                 kRealDigits, digitsReason),
      fallsShort("real 1e300", with([](AllTypes& v) { v.real = 1e300; }), kRealDigits,
                 digitsReason),
      fallsShort("real 1/3", with([](AllTypes& v) { v.real = 1.0 / 3; }), kRealLostInBasic,
                 "REAL precision: the peer's 15 decimals in BASIC-XER lose it, its 16 digits in "
                 "CANONICAL-XER keep it",
                 "real"),
      fallsShort("real 0.1 + 0.2", with([](AllTypes& v) { v.real = 0.1 + 0.2; }), kRealLost,
                 "REAL precision: a double needing 17 digits, which the peer never writes", "real"),
      fallsShort("real DBL_MAX", with([](AllTypes& v) { v.real = DBL_MAX; }),
                 {true, true, true, SAME, UNREADABLE, UNEQUAL},
                 "REAL precision: the peer's BASIC-XER writes all 309 digits and keeps it; its 16 "
                 "digits in CANONICAL-XER round it up to 1.797693134862316E308, beyond the range "
                 "of a double, which our decoder refuses"),
      fallsShort("real smallest subnormal",
                 with([](AllTypes& v) { v.real = 4.9406564584124654e-324; }), kRealLostInBasic,
                 "REAL precision: 15 decimals of fixed point make it 0", "real"),

      // OCTET STRING and BIT STRING.
      agrees("octets empty", with([](AllTypes& v) {
               v.octets = {0, nullptr};
             })),
      agrees("octets every byte", with([&](AllTypes& v) {
               v.octets = {256, bytes(allOctets)};
             })),
      agrees("bits empty", with([](AllTypes& v) {
               v.bits = {0, nullptr};
             })),
      agrees("bits 1", with([](AllTypes& v) {
               v.bits = {1, bytes({0x80})};
             })),
      agrees("bits 8", with([](AllTypes& v) {
               v.bits = {8, bytes({0x5A})};
             })),
      agrees("bits 100", with([](AllTypes& v) {
               v.bits = {100, bytes(std::vector<unsigned char>(13, 0xC3))};
             })),

      // OBJECT IDENTIFIER and RELATIVE-OID.
      agrees("oid 0.38", with([](AllTypes& v) {
               v.oid = {2, {0, 38}};
             })),
      fallsShort("oid 0.39", with([](AllTypes& v) {
                   v.oid = {2, {0, 39}};
                 }),
                 kRefused, arc39Reason),
      fallsShort("oid 1.39.5", with([](AllTypes& v) {
                   v.oid = {3, {1, 39, 5}};
                 }),
                 kRefused, arc39Reason),
      agrees("oid 2.999", with([](AllTypes& v) {
               v.oid = {2, {2, 999}};
             })),
      agrees("oid arc UINT32_MAX", with([](AllTypes& v) {
               v.oid = {3, {1, 2, UINT32_MAX}};
             })),
      agrees("oid 128 arcs", with([&](AllTypes& v) { v.oid = longOid; })),
      agrees("relOid one arc", with([](AllTypes& v) {
               v.relOid = {1, {0}};
             })),
      agrees("relOid 128 arcs", with([&](AllTypes& v) { v.relOid = longRelOid; })),

      // UTF8String.
      agrees("utf8 empty", with([](AllTypes& v) { v.utf8 = ""; })),
      agrees("utf8 markup and quotes", with([](AllTypes& v) { v.utf8 = "a&b<c>d\"e'f]]>g"; })),
      agrees("utf8 controls", with([&](AllTypes& v) { v.utf8 = text(controls); })),
      agrees("utf8 TAB", with([](AllTypes& v) { v.utf8 = "a\tb"; })),
      agrees("utf8 LF", with([](AllTypes& v) { v.utf8 = "a\nb"; })),
      fallsShort("utf8 CR", with([](AllTypes& v) { v.utf8 = "a\rb"; }), kCarriageReturn,
                 "a CR: the peer writes it raw in BASIC-XER too (it could write &#13;); no "
                 "conforming reader carries a raw CR, and CANONICAL-XER has no other way",
                 "utf8"),
      agrees("utf8 DEL and non-ASCII",
             with([](AllTypes& v) { v.utf8 = "\x7F\xC3\xA9\xF0\x9F\x98\x80"; })),
      agrees("utf8 spaces", with([](AllTypes& v) { v.utf8 = "  two  spaces  "; })),

      // BMPString and UniversalString.
      agrees("bmp empty", with([](AllTypes& v) { v.bmp = bmp({}); })),
      fallsShort("bmp markup", with([](AllTypes& v) {
                   v.bmp = bmp({'<', '&', '>', '"', '\''});
                 }),
                 kPeerNotWellFormed,
                 "BMPString escaping: the peer writes < & > raw, not &lt; &amp; &gt;"),
      fallsShort("bmp controls", with([&](AllTypes& v) { v.bmp = bmp(bmpControls); }),
                 kPeerNotWellFormed,
                 "BMPString escaping: the peer writes control characters raw (a NUL byte among "
                 "them), not as escape elements"),
      agrees("bmp TAB LF", with([](AllTypes& v) {
               v.bmp = bmp({'a', '\t', 'b', '\n', 'c'});
             })),
      fallsShort("bmp CR", with([](AllTypes& v) {
                   v.bmp = bmp({'a', '\r', 'b'});
                 }),
                 kCarriageReturn, "a CR, written raw: it reads back as LF", "bmp"),
      agrees("bmp top of the plane", with([](AllTypes& v) {
               v.bmp = bmp({0x3A9, 0xFFFD, 0xE000});
             })),
      agrees("univ empty", with([](AllTypes& v) { v.univ = univ({}); })),
      fallsShort("univ markup", with([](AllTypes& v) {
                   v.univ = univ({'<', '&', '>', 0x1F600});
                 }),
                 kPeerNotWellFormed, "UniversalString escaping: the peer writes < & > raw"),
      fallsShort("univ controls", with([](AllTypes& v) {
                   v.univ = univ({1, 'x', 0x1F});
                 }),
                 kPeerNotWellFormed,
                 "UniversalString escaping: the peer writes control characters raw"),
      agrees("univ top", with([](AllTypes& v) {
               v.univ = univ({0x10FFFF, 0x10000, 0x7F});
             })),

      // Times, OPTIONAL fields, the open type, SEQUENCE OF.
      agrees("genTime local", with([](AllTypes& v) { v.genTime = "20240229123456"; })),
      fallsShort("utcTime present", with([](AllTypes& v) { v.m.utcTimePresent = 1; }),
                 {true, true, false, SAME, SAME, EQUAL},
                 "CANONICAL UTCTime: the peer's encoder fails on every UTCTime; its BASIC-XER is "
                 "fine"),
      fallsShort("open present", with([](AllTypes& v) { v.m.openPresent = 1; }), kRefused,
                 "the peer reads an open type as hex digits, not as the XML of a value"),
      agrees("list empty", with([](AllTypes& v) {
               v.list = {0, nullptr};
             })),
      agrees("list of one", with([](AllTypes& v) {
               v.list = {1, keep(std::vector<int32_t>{INT32_MIN})};
             })),
      agrees("list of 1000", with([&](AllTypes& v) {
               v.list = {1000, keep(longList)};
             })),
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!(row.expect == kAgreesButEmpty)) {
      EXPECT_STRNE("", row.reason) << "a row where the peer falls short says why";
    }
    checkRow(kAllTypes, row.value, row.expect, row.field);
  }
}

}  // namespace
