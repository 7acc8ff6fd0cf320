/*
 * Turns Base64 text into octets, four characters to three octets. The decoded size is worked out
 * from the count and the padding and compared with the room before anything is written. Full
 * groups are then decoded in a loop, and a padded last group is handled apart.
 */
#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xerDecBase64StrValue")

namespace {

// Has its high bit set, which no sextet from 0 to 63 has, so one test of the ORed values finds a
// bad character in a group.
constexpr unsigned char kBad = 0xFF;

/* The sextet of every alphabet character; kBad for the rest, "=" and white
   space included. */
struct Base64Table {
  unsigned char v[256];
  constexpr Base64Table() : v() {
    for (unsigned i = 0; i < 256; ++i) v[i] = kBad;
    for (unsigned i = 0; i < 26; ++i) {
      v['A' + i] = static_cast<unsigned char>(i);
      v['a' + i] = static_cast<unsigned char>(26 + i);
    }
    for (unsigned i = 0; i < 10; ++i) v['0' + i] = static_cast<unsigned char>(52 + i);
    v[0x2B] = 62;  /* + */
    v[0x2F] = 63;  /* / */
  }
};

constexpr Base64Table kSextet{};

inline unsigned sextet(char c) { return kSextet.v[static_cast<unsigned char>(c)]; }

/* Padding characters at the end of the n characters at text: 0, 1 or 2. */
uint32_t padOf(const char* text, uint32_t n) {
  // Callers pass a multiple of four, so a count other than 0 makes text[n - 2] readable.
  if (n == 0 || text[n - 1] != '=') return 0;
  return text[n - 2] == '=' ? 2 : 1;
}

}  // namespace

int xerBase64DecodedSize(ASN1CTXT* pctxt, int32_t nchars, int32_t* psize) {
  if (nchars < 0 || nchars % 4 != 0) return XER_FAIL(pctxt, ERR_BAD_BASE64);
  const uint32_t n = static_cast<uint32_t>(nchars);
  const xer::DecodeText t = xer::decodeText(pctxt);
  // Must come before padOf, which reads the last of the n characters.
  if (t.size() < n) return XER_FAIL(pctxt, ERR_BAD_BASE64);
  *psize = static_cast<int32_t>(3 * (n / 4) - padOf(t.begin, n));
  return 0;
}

int xerDecBase64StrValue(ASN1CTXT* pctxt, unsigned char* pvalue, int32_t nchars, int32_t* pnocts,
                         int32_t bufsize) {
  int32_t size = 0;
  int stat = xerBase64DecodedSize(pctxt, nchars, &size);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  if (static_cast<uint32_t>(size) > xer::octetsOf(bufsize)) return XER_FAIL(pctxt, ERR_BAD_BASE64);
  const char* in = xer::decodeText(pctxt).begin;
  const uint32_t n = static_cast<uint32_t>(nchars);
  const uint32_t pad = padOf(in, n);
  // A padded group is left out here, so "=" inside the loop is a bad character.
  const uint32_t full = n / 4 - (pad != 0 ? 1 : 0);
  unsigned char* out = pvalue;
  for (uint32_t g = 0; g < full; ++g, in += 4, out += 3) {
    const unsigned w = sextet(in[0]), x = sextet(in[1]), y = sextet(in[2]), z = sextet(in[3]);
    if (((w | x | y | z) & 0x80) != 0) return XER_FAIL(pctxt, ERR_BAD_BASE64);
    out[0] = static_cast<unsigned char>((w << 2) | (x >> 4));
    out[1] = static_cast<unsigned char>((x << 4) | (y >> 2));
    out[2] = static_cast<unsigned char>((y << 6) | z);
  }
  // For "TWE=" the sextets are 19, 22 and 4, which give the octets 77 and 97; with two padding
  // characters just the first octet is written.
  if (pad != 0) {
    /* Bits left over in the last sextet are ignored. */
    const unsigned w = sextet(in[0]), x = sextet(in[1]);
    if (((w | x) & 0x80) != 0) return XER_FAIL(pctxt, ERR_BAD_BASE64);
    *out++ = static_cast<unsigned char>((w << 2) | (x >> 4));
    if (pad == 1) {
      const unsigned y = sextet(in[2]);
      if (y == kBad) return XER_FAIL(pctxt, ERR_BAD_BASE64);
      *out++ = static_cast<unsigned char>((x << 4) | (y >> 2));
    }
  }
  // Set on success only, although a failure may leave octets already stored in pvalue.
  if (pnocts != nullptr) *pnocts = static_cast<int32_t>(out - pvalue);
  return 0;
}
