// Real decoders, XER and plain XML. A failure leaves the output as it was;
// every number the XER decoder reads, the plain-XML one reads to the same
// bits; each decoded value written by its encoder (canonical or not, chosen
// by the first byte) reads back bit for bit, any NaN as a NaN.

#include "fuzzutil.h"

namespace {

using fz::Bytes;
using fz::Ctxt;

uint64_t bitsOf(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

bool sameReal(double a, double b) {
  if (rtIsNaN(a) || rtIsNaN(b)) return rtIsNaN(a) && rtIsNaN(b);
  return bitsOf(a) == bitsOf(b);
}

// A marker that no decode produces by chance: a NaN with a payload.
double marker() {
  const uint64_t u = 0x7FF4000000C0FFEEull;
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

int decode(int (*dec)(ASN1CTXT*, double*), const Bytes& text, double* pvalue) {
  Ctxt c;
  fz::install(c.get(), text);
  *pvalue = marker();
  const int stat = dec(c.get(), pvalue);
  if (stat != 0) {
    FZ_CHECK(stat == ERR_BAD_REAL);
    FZ_CHECK(bitsOf(*pvalue) == bitsOf(marker()));
  }
  return stat;
}

void roundTrip(int (*enc)(ASN1CTXT*, double, const char*), int (*dec)(ASN1CTXT*, double*),
               double value, bool canonical) {
  const std::string written =
      fz::encode(canonical, [&](ASN1CTXT* e) { return enc(e, value, ""); });
  // A special value is written as an empty element, of which a reader
  // hands the decoder the name.
  std::string text = written;
  if (text.size() > 3 && text.front() == '<' && text.compare(text.size() - 2, 2, "/>") == 0)
    text = text.substr(1, text.size() - 3);
  double again;
  FZ_CHECK(decode(dec, Bytes(text), &again) == 0);
  FZ_CHECK(sameReal(again, value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t opt = fz::takeByte(data, size);
  const bool canonical = (opt & 1) != 0;
  const Bytes text(data, size, true);

  double xer;
  const int xerStat = decode(xerDecReal, text, &xer);
  double xml;
  const int xmlStat = decode(xmlDecReal, text, &xml);
  // Numbers share one grammar; only the names of the special values differ.
  if (xerStat == 0 && !rtIsNaN(xer) && !rtIsPlusInfinity(xer) && !rtIsMinusInfinity(xer)) {
    FZ_CHECK(xmlStat == 0);
    FZ_CHECK(sameReal(xml, xer));
  }
  // A finite plain-XML value without a leading "+" is one the XER decoder
  // reads too.
  const char* first = text.chars();
  while (OS_ISSPACE(*first)) ++first;
  if (xmlStat == 0 && *first != '+' && !rtIsNaN(xml) && !rtIsPlusInfinity(xml) &&
      !rtIsMinusInfinity(xml)) {
    FZ_CHECK(xerStat == 0);
    FZ_CHECK(sameReal(xer, xml));
  }
  if (xerStat == 0) roundTrip(xerEncReal, xerDecReal, xer, canonical);
  if (xmlStat == 0) roundTrip(xmlEncReal, xmlDecReal, xml, canonical);
  return 0;
}
