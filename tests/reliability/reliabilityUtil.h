#ifndef XERRT_RELIABILITYUTIL_H
#define XERRT_RELIABILITYUTIL_H

// Shared by the bad-input and allocation-failure tests: element text in an
// exactly sized block, and every primitive decoder behind one signature, its
// result written out as text so that rows of a table can name it.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "asn1xer.h"

namespace rel {

// The text of one element in a heap block of its size plus the NUL, so that
// reading past the NUL trips AddressSanitizer.
class ExactText {
 public:
  explicit ExactText(const std::string& t) : mSize(t.size()), mData(new char[t.size() + 1]) {
    std::memcpy(mData.get(), t.data(), t.size());
    mData[t.size()] = '\0';
  }
  int install(ASN1CTXT* c) const {
    return xerSetDecBufPtr(c, reinterpret_cast<const unsigned char*>(mData.get()),
                           static_cast<uint32_t>(mSize));
  }
  const char* chars() const { return mData.get(); }
  int32_t size() const { return static_cast<int32_t>(mSize); }

 private:
  size_t mSize;
  std::unique_ptr<char[]> mData;
};

inline std::string hexOf(const unsigned char* p, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

inline std::string bitsOf(const unsigned char* p, uint32_t nbits) {
  std::string s;
  for (uint32_t i = 0; i < nbits; ++i) s += (p[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
  return s;
}

template <class OID>
std::string dotted(const OID& o) {
  std::string s;
  for (uint32_t i = 0; i < o.arcCount; ++i) s += (i ? "." : "") + std::to_string(o.arcs[i]);
  return s;
}

template <class T>
std::string codePoints(const T* p, uint32_t n) {
  std::string s;
  char b[12];
  for (uint32_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%s%X", i ? " " : "", static_cast<unsigned>(p[i]));
    s += b;
  }
  return s;
}

// A real as "%.17g" gives it: enough digits for every double, -0 keeps its
// sign, inf and nan by name.
inline std::string realText(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// The fixed buffers that the plain decoders fill.
constexpr int32_t kBufOctets = 64;

// The named bits of the bit-string decoders: last is the buffer's last
// bit, far lies beyond it.
inline const ASN1NamedBitEntry* namedBits() {
  static const ASN1NamedBitEntry table[] = {
      {"a", 0}, {"b", 3}, {"last", kBufOctets * 8 - 1}, {"far", kBufOctets * 8}, {nullptr, 0}};
  return table;
}

// One decoder. run reads the text that the context holds (the chunked ones
// take the same text as their one chunk) and, on success, writes the value
// into *value: integers in decimal, octets in upper-case hex, bits as
// binary digits, identifiers dotted, 16 and 32-bit strings as code points
// in hex, reals by realText, everything else as the bytes it returned.
struct Decoder {
  const char* name;
  int (*run)(ASN1CTXT* c, const ExactText& text, std::string* value);
};

template <class T, int (*F)(ASN1CTXT*, T*)>
int decInteger(ASN1CTXT* c, const ExactText&, std::string* value) {
  T v = 0;
  const int stat = F(c, &v);
  if (stat == 0) *value = std::to_string(v);
  return stat;
}

template <int Radix>
int decBigInt(ASN1CTXT* c, const ExactText&, std::string* value) {
  const char* v = nullptr;
  const int stat = xerDecBigInt(c, &v, Radix);
  if (stat == 0) *value = v;
  return stat;
}

template <int (*F)(ASN1CTXT*, uint8_t*)>
int decBool(ASN1CTXT* c, const ExactText&, std::string* value) {
  uint8_t v = 7;
  const int stat = F(c, &v);
  if (stat == 0) *value = std::to_string(v);
  return stat;
}

template <int (*F)(ASN1CTXT*, double*)>
int decReal(ASN1CTXT* c, const ExactText&, std::string* value) {
  double v = 0;
  const int stat = F(c, &v);
  if (stat == 0) *value = realText(v);
  return stat;
}

template <int (*F)(ASN1CTXT*, unsigned char*, uint32_t*, int32_t)>
int decOctets(ASN1CTXT* c, const ExactText&, std::string* value) {
  unsigned char buf[kBufOctets];
  uint32_t n = 0;
  const int stat = F(c, buf, &n, kBufOctets);
  if (stat == 0) *value = hexOf(buf, n);
  return stat;
}

template <int (*F)(ASN1CTXT*, ASN1DynOctStr*)>
int decDynOctets(ASN1CTXT* c, const ExactText&, std::string* value) {
  ASN1DynOctStr v{};
  const int stat = F(c, &v);
  if (stat == 0) *value = hexOf(v.data, v.octetCount);
  return stat;
}

inline int decBase64(ASN1CTXT* c, const ExactText&, std::string* value) {
  unsigned char buf[kBufOctets];
  int32_t n = 0;
  const int stat = xerDecBase64Str(c, buf, &n, kBufOctets);
  if (stat == 0) *value = hexOf(buf, static_cast<size_t>(n));
  return stat;
}

// The chunked hex decoder over the whole text as one chunk; the value is
// then copied out as a handler does, an odd digit count shifted right.
template <uint8_t Skip>
int decOctetsMemBuf(ASN1CTXT* c, const ExactText& text, std::string* value) {
  ASN1MemBuf m;
  rtMemBufInit(c, &m, 0);
  int stat = xerDecOctStrMemBuf(&m, text.chars(), text.size(), Skip);
  if (stat == 0) stat = xerFinalizeMemBuf(&m);
  if (stat == 0) {
    ASN1DynOctStr v{};
    stat = xerDecCopyDynOctStr(c, &v, m.bitOffset != 0);
    if (stat == 0) *value = hexOf(v.data, v.octetCount);
  }
  rtMemBufFree(&m);
  return stat;
}

inline int decBits(ASN1CTXT* c, const ExactText&, std::string* value) {
  unsigned char buf[kBufOctets];
  uint32_t n = 0;
  const int stat = xerDecBitStr(c, buf, &n, kBufOctets);
  if (stat == 0) *value = bitsOf(buf, n);
  return stat;
}

template <int (*F)(ASN1CTXT*, ASN1DynBitStr*)>
int decDynBits(ASN1CTXT* c, const ExactText&, std::string* value) {
  ASN1DynBitStr v{};
  const int stat = F(c, &v);
  if (stat == 0) *value = bitsOf(v.data, v.bitCount);
  return stat;
}

template <uint8_t Skip>
int decBitsMemBuf(ASN1CTXT* c, const ExactText& text, std::string* value) {
  ASN1MemBuf m;
  rtMemBufInit(c, &m, 0);
  int stat = xerDecBitStrMemBuf(&m, text.chars(), text.size(), Skip);
  const int16_t lastBits = m.bitOffset;
  if (stat == 0) stat = xerFinalizeMemBuf(&m);
  if (stat == 0) {
    ASN1DynBitStr v{};
    stat = xerDecCopyDynBitStr(c, &v, lastBits);
    if (stat == 0) *value = bitsOf(v.data, v.bitCount);
  }
  rtMemBufFree(&m);
  return stat;
}

inline int decNamedBits(ASN1CTXT* c, const ExactText& text, std::string* value) {
  ASN1MemBuf m;
  rtMemBufInit(c, &m, 0);
  m.callerState = 0;
  unsigned char buf[kBufOctets];
  uint32_t n = 0;
  int stat = xmlDecNamedBitStr(&m, buf, kBufOctets, &n, namedBits(), text.chars(), text.size());
  if (stat == 0) stat = xmlDecNamedBitStr(&m, buf, kBufOctets, &n, namedBits(), nullptr, 0);
  if (stat == 0) *value = bitsOf(buf, n);
  rtMemBufFree(&m);
  return stat;
}

template <class OID, int (*F)(ASN1CTXT*, OID*)>
int decOid(ASN1CTXT* c, const ExactText&, std::string* value) {
  OID v{};
  const int stat = F(c, &v);
  if (stat == 0) *value = dotted(v);
  return stat;
}

template <int (*F)(ASN1CTXT*, const char**)>
int decText(ASN1CTXT* c, const ExactText&, std::string* value) {
  const char* v = nullptr;
  const int stat = F(c, &v);
  if (stat == 0) *value = v;
  return stat;
}

inline int decBMP(ASN1CTXT* c, const ExactText&, std::string* value) {
  Asn116BitCharString v{};
  const int stat = xerDecBMPStr(c, &v);
  if (stat == 0) *value = codePoints(v.data, v.charCount);
  return stat;
}

inline int decUniv(ASN1CTXT* c, const ExactText&, std::string* value) {
  Asn132BitCharString v{};
  const int stat = xerDecUnivStr(c, &v);
  if (stat == 0) *value = codePoints(v.data, v.charCount);
  return stat;
}

inline int decOpenType(ASN1CTXT* c, const ExactText&, std::string* value) {
  ASN1TOpenType v{};
  const int stat = xerDecOpenType(c, &v);
  if (stat == 0) value->assign(reinterpret_cast<const char*>(v.data), v.octetCount);
  return stat;
}

// The decoders by family; the name is the unit that records their failures.
inline const Decoder kInt8{"xerDecInt8", decInteger<int8_t, xerDecInt8>};
inline const Decoder kInt16{"xerDecInt16", decInteger<int16_t, xerDecInt16>};
inline const Decoder kInt32{"xerDecInt", decInteger<int32_t, xerDecInt>};
inline const Decoder kInt64{"xerDecInt64", decInteger<int64_t, xerDecInt64>};
inline const Decoder kUInt8{"xerDecUInt8", decInteger<uint8_t, xerDecUInt8>};
inline const Decoder kUInt16{"xerDecUInt16", decInteger<uint16_t, xerDecUInt16>};
inline const Decoder kUInt32{"xerDecUInt", decInteger<uint32_t, xerDecUInt>};
inline const Decoder kUInt64{"xerDecUInt64", decInteger<uint64_t, xerDecUInt64>};
inline const Decoder kBigInt10{"xerDecBigInt radix 10", decBigInt<10>};
inline const Decoder kBigInt16{"xerDecBigInt radix 16", decBigInt<16>};
inline const Decoder kBigInt2{"xerDecBigInt radix 2", decBigInt<2>};

inline const Decoder kXerBool{"xerDecBool", decBool<xerDecBool>};
inline const Decoder kXmlBool{"xmlDecBool", decBool<xmlDecBool>};

inline const Decoder kXerReal{"xerDecReal", decReal<xerDecReal>};
inline const Decoder kXmlReal{"xmlDecReal", decReal<xmlDecReal>};

inline const Decoder kXerHex{"xerDecOctStr", decOctets<xerDecOctStr>};
inline const Decoder kXmlHex{"xmlDecOctStr", decOctets<xmlDecOctStr>};
inline const Decoder kXerDynHex{"xerDecDynOctStr", decDynOctets<xerDecDynOctStr>};
inline const Decoder kXmlDynHex{"xmlDecDynOctStr", decDynOctets<xmlDecDynOctStr>};
inline const Decoder kHexMemBuf{"xerDecOctStrMemBuf skipping", decOctetsMemBuf<1>};
inline const Decoder kHexMemBufStrict{"xerDecOctStrMemBuf strict", decOctetsMemBuf<0>};
inline const Decoder kBase64{"xerDecBase64Str", decBase64};
inline const Decoder kDynBase64{"xerDecDynBase64Str", decDynOctets<xerDecDynBase64Str>};

inline const Decoder kXerBits{"xerDecBitStr", decBits};
inline const Decoder kXerDynBits{"xerDecDynBitStr", decDynBits<xerDecDynBitStr>};
inline const Decoder kXmlDynBits{"xmlDecDynBitStr", decDynBits<xmlDecDynBitStr>};
inline const Decoder kBitsMemBuf{"xerDecBitStrMemBuf skipping", decBitsMemBuf<1>};
inline const Decoder kBitsMemBufStrict{"xerDecBitStrMemBuf strict", decBitsMemBuf<0>};
inline const Decoder kNamedBits{"xmlDecNamedBitStr", decNamedBits};

inline const Decoder kObjId{"xerDecObjId", decOid<ASN1OBJID, xerDecObjId>};
inline const Decoder kObjId64{"xerDecObjId64", decOid<ASN1OID64, xerDecObjId64>};
inline const Decoder kRelOid{"xerDecRelativeOID", decOid<ASN1OBJID, xerDecRelativeOID>};

inline const Decoder kAsc{"xerDecDynAscCharStr", decText<xerDecDynAscCharStr>};
inline const Decoder kUTF8{"xerDecDynUTF8Str", decText<xerDecDynUTF8Str>};
inline const Decoder kBMP{"xerDecBMPStr", decBMP};
inline const Decoder kUniv{"xerDecUnivStr", decUniv};

inline const Decoder kGenTime{"xmlDecGeneralizedTime", decText<xmlDecGeneralizedTime>};
inline const Decoder kUTCTime{"xmlDecUTCTime", decText<xmlDecUTCTime>};

inline const Decoder kOpenType{"xerDecOpenType", decOpenType};

// Runs one decoder on a fresh context over the text.
struct Outcome {
  int stat;
  std::string value;
  int recorded;  // errorInfo.status afterwards
};

inline Outcome decodeOnce(const Decoder& d, const std::string& text, OSRTAllocator* alloc = nullptr) {
  ASN1CTXT c{};
  Outcome o{-1, std::string(), 0};
  if (rtInitContext(&c, alloc) != 0) return o;
  ExactText t(text);
  o.stat = t.install(&c);
  if (o.stat == 0) o.stat = d.run(&c, t, &o.value);
  o.recorded = c.errorInfo.status;
  rtFreeContext(&c);
  return o;
}

}  // namespace rel

#endif  // XERRT_RELIABILITYUTIL_H
