// Octet string decoders, hexadecimal and base64. The fixed-buffer decoders
// (buffer size from the first byte) agree with the heap ones; the plain-XML
// hexadecimal decoders read what the XER ones read where the text has no
// white space; each decoded value, written again, reads back as itself.

#include "fuzzutil.h"

namespace {

using fz::Bytes;
using fz::Ctxt;

struct Octets {
  int stat;
  std::string value;
};

Octets dynDecode(int (*dec)(ASN1CTXT*, ASN1DynOctStr*), const Bytes& text) {
  Ctxt c;
  fz::install(c.get(), text);
  ASN1DynOctStr v{0, nullptr};
  Octets r{dec(c.get(), &v), std::string()};
  if (r.stat == 0) {
    FZ_CHECK(v.octetCount == 0 || v.data != nullptr);
    r.value.assign(reinterpret_cast<const char*>(v.data), v.octetCount);
  }
  return r;
}

// Decoders into a caller's buffer of exactly bufsize octets on the heap.
template <class Count>
Octets fixedDecode(int (*dec)(ASN1CTXT*, unsigned char*, Count*, int32_t), const Bytes& text,
                   int32_t bufsize) {
  Ctxt c;
  fz::install(c.get(), text);
  std::unique_ptr<unsigned char[]> buf(new unsigned char[bufsize == 0 ? 1 : bufsize]);
  Count n = 0;
  Octets r{dec(c.get(), buf.get(), &n, bufsize), std::string()};
  if (r.stat == 0) {
    FZ_CHECK(n >= 0 && static_cast<int64_t>(n) <= bufsize);
    r.value.assign(reinterpret_cast<const char*>(buf.get()), static_cast<size_t>(n));
  }
  return r;
}

// A fixed buffer decode against the heap decode of the same text; overflow
// is the fixed decoder's failure when the value does not fit (a bad
// character after the end of the room may be found first or not).
void checkFixed(const Octets& fixed, const Octets& dyn, int32_t bufsize, int overflow) {
  if (dyn.stat != 0) {
    FZ_CHECK(fixed.stat == dyn.stat || fixed.stat == overflow);
  } else if (dyn.value.size() > static_cast<size_t>(bufsize)) {
    FZ_CHECK(fixed.stat == overflow);
  } else {
    FZ_CHECK(fixed.stat == 0);
    FZ_CHECK(fixed.value == dyn.value);
  }
}

void roundTrip(int (*enc)(ASN1CTXT*, uint32_t, const unsigned char*, const char*),
               int (*dec)(ASN1CTXT*, ASN1DynOctStr*), const std::string& value) {
  const std::string written = fz::encode(false, [&](ASN1CTXT* e) {
    return enc(e, static_cast<uint32_t>(value.size()),
               reinterpret_cast<const unsigned char*>(value.data()), "");
  });
  const Octets again = dynDecode(dec, Bytes(written));
  FZ_CHECK(again.stat == 0);
  FZ_CHECK(again.value == value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t bufsize = fz::takeByte(data, size) & 0x3F;
  const Bytes text(data, size, true);

  const Octets xerHex = dynDecode(xerDecDynOctStr, text);
  const Octets xmlHex = dynDecode(xmlDecDynOctStr, text);
  checkFixed(fixedDecode(xerDecOctStr, text, bufsize), xerHex, bufsize, ERR_STRING_OVERFLOW);
  checkFixed(fixedDecode(xmlDecOctStr, text, bufsize), xmlHex, bufsize, ERR_STRING_OVERFLOW);
  if (xmlHex.stat == 0) {
    FZ_CHECK(xerHex.stat == 0);
    FZ_CHECK(xerHex.value == xmlHex.value);
  }
  if (!fz::hasWhiteSpace(text)) {
    FZ_CHECK(xmlHex.stat == xerHex.stat);
  }
  if (xerHex.stat != 0) FZ_CHECK(xerHex.stat == ERR_BAD_HEX);
  if (xerHex.stat == 0) roundTrip(xerEncOctStr, xerDecDynOctStr, xerHex.value);

  const Octets b64 = dynDecode(xerDecDynBase64Str, text);
  checkFixed(fixedDecode(xerDecBase64Str, text, bufsize), b64, bufsize, ERR_BAD_BASE64);
  if (b64.stat != 0) FZ_CHECK(b64.stat == ERR_BAD_BASE64);
  if (b64.stat == 0) roundTrip(xerEncBase64Str, xerDecDynBase64Str, b64.value);
  return 0;
}
