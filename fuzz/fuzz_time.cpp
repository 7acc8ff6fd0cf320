// Time decoders: dateTime text read into the GeneralizedTime and UTCTime
// normal forms, and the GeneralizedTime and UTCTime parsers themselves.
// A decoded time is in its normal form: written again and read again it is
// the same text, and the UTCTime form, where there is one, names the same
// instant as the GeneralizedTime form.

#include "fuzzutil.h"

namespace {

using fz::Bytes;
using fz::Ctxt;

bool sameDateTime(const ASN1DateTime& a, const ASN1DateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second && a.tzKind == b.tzKind &&
         (a.tzKind != ASN1_TZ_OFFSET || a.tzOffset == b.tzOffset) &&
         std::strcmp(a.fraction, b.fraction) == 0;
}

bool knownStatus(int stat) { return stat == ERR_BAD_VALUE || stat == ERR_BAD_DATETIME; }

// A dateTime decoder; the normal form it gives is written with the encoder
// of its form and decoded again to the same text.
int checkDecoder(int (*dec)(ASN1CTXT*, const char**),
                 int (*enc)(ASN1CTXT*, const char*, const char*), const Bytes& text,
                 std::string* pnormal) {
  Ctxt c;
  fz::install(c.get(), text);
  const char* value = "unchanged";
  const int stat = dec(c.get(), &value);
  if (stat != 0) {
    FZ_CHECK(knownStatus(stat));
    FZ_CHECK(std::strcmp(value, "unchanged") == 0);
    return stat;
  }
  *pnormal = value;
  const std::string written = fz::encode(false, [&](ASN1CTXT* e) { return enc(e, value, ""); });
  Ctxt c2;
  const Bytes again(written);
  fz::install(c2.get(), again);
  const char* value2 = nullptr;
  FZ_CHECK(dec(c2.get(), &value2) == 0);
  FZ_CHECK(*pnormal == value2);
  return 0;
}

// A parser of the ASN.1 forms: the record it reads, made into the normal
// form and parsed again, is the same record, and the normal form is stable.
void checkParser(int (*parse)(ASN1CTXT*, const char*, ASN1DateTime*),
                 int (*make)(ASN1CTXT*, const ASN1DateTime*, char**, size_t), const Bytes& text) {
  Ctxt c;
  ASN1DateTime dt;
  std::memset(&dt, 0x5A, sizeof dt);
  const ASN1DateTime before = dt;
  const int stat = parse(c.get(), text.chars(), &dt);
  if (stat != 0) {
    FZ_CHECK(knownStatus(stat));
    FZ_CHECK(std::memcmp(&dt, &before, sizeof dt) == 0);
    return;
  }
  char* normal = nullptr;
  FZ_CHECK(make(c.get(), &dt, &normal, 0) == 0);
  ASN1DateTime dt2;
  FZ_CHECK(parse(c.get(), normal, &dt2) == 0);
  FZ_CHECK(sameDateTime(dt2, dt));
  char* normal2 = nullptr;
  FZ_CHECK(make(c.get(), &dt2, &normal2, 0) == 0);
  FZ_CHECK(std::strcmp(normal, normal2) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Bytes text(data, size, true);
  std::string gen, utc;
  const int genStat = checkDecoder(xmlDecGeneralizedTime, xmlEncGeneralizedTime, text, &gen);
  const int utcStat = checkDecoder(xmlDecUTCTime, xmlEncUTCTime, text, &utc);
  // Whatever has a UTCTime form has a GeneralizedTime form of the same
  // instant: the same text after the century, seconds and zone.
  if (utcStat == 0) {
    FZ_CHECK(genStat == 0);
    FZ_CHECK(gen.size() >= 2 && gen.substr(2) == utc);
  }
  checkParser(rtParseGeneralizedTime, rtMakeGeneralizedTime, text);
  checkParser(rtParseUTCTime, rtMakeUTCTime, text);
  return 0;
}
