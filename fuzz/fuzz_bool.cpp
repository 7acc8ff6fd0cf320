// Boolean decoders: the plain-XML one reads everything the XER one reads, as
// the same value; a failure leaves the output as it was; a value written in
// plain XML reads back as itself.

#include "fuzzutil.h"

namespace {

using fz::Bytes;
using fz::Ctxt;

int decode(int (*dec)(ASN1CTXT*, uint8_t*), const Bytes& text, uint8_t* pvalue) {
  Ctxt c;
  fz::install(c.get(), text);
  return dec(c.get(), pvalue);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t opt = fz::takeByte(data, size);
  const Bytes text(data, size, true);
  const uint8_t start = 0xA5;

  uint8_t xer = start;
  const int xerStat = decode(xerDecBool, text, &xer);
  uint8_t xml = start;
  const int xmlStat = decode(xmlDecBool, text, &xml);
  for (const auto& [stat, value] : {std::pair<int, uint8_t>{xerStat, xer}, {xmlStat, xml}}) {
    if (stat != 0) {
      FZ_CHECK(stat == ERR_BAD_VALUE);
      FZ_CHECK(value == start);
    } else {
      FZ_CHECK(value == 0 || value == 1);
    }
  }
  if (xerStat == 0) {
    FZ_CHECK(xmlStat == 0);
    FZ_CHECK(xml == xer);
  }
  if (xmlStat == 0) {
    const std::string written =
        fz::encode(opt & 1, [&](ASN1CTXT* e) { return xmlEncBool(e, xml, ""); });
    uint8_t again = start;
    FZ_CHECK(decode(xmlDecBool, Bytes(written), &again) == 0);
    FZ_CHECK(again == xml);
  }
  return 0;
}
