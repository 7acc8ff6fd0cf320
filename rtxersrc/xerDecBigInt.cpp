#include <cstring>

#include "xerDecText.h"
#include "xerIntInternal.h"

#define XER_UNIT XER_UNIT_OF("xerDecBigInt")

namespace {

/* Scratch of a conversion: the NUL-terminated copy of a decimal run that
   white space follows, and the magnitude storage lent to the record;
   longer numbers go to the heap. */
constexpr size_t kCopyBytes = 512;
constexpr size_t kMagBytes = 512;

const char* prefixOf(int radix) {
  switch (radix) {
    case 2: return "0b";
    case 8: return "0o";
    case 16: return "0x";
    default: return nullptr;
  }
}

/* The decimal text dec in radix, behind its prefix, in memory from the heap.
   Failures are unrecorded beyond what the big integer operations record. */
int convert(ASN1CTXT* pctxt, const char* dec, int radix, const char** ppvalue) {
  alignas(8) unsigned char mag[kMagBytes];
  ASN1BigInt big;
  rtBigIntInit(&big);
  big.mag = mag;
  big.allocated = sizeof mag;
  int stat = rtBigIntSetStr(pctxt, &big, dec, 10);
  if (stat == 0) {
    const size_t n = static_cast<size_t>(rtBigIntDigitsNum(&big, radix));  // the radix is valid
    auto* out = static_cast<char*>(rtMemHeapAlloc(&pctxt->memHeap, n + 3));
    if (out == nullptr) {
      stat = ERR_NO_MEMORY;
    } else {
      std::memcpy(out, prefixOf(radix), 2);
      stat = rtBigIntToString(pctxt, &big, radix, out + 2, n + 1);
      if (stat == 0) *ppvalue = out;
      else rtMemHeapFreePtr(&pctxt->memHeap, out);
    }
  }
  rtBigIntFree(pctxt, &big);
  return stat;
}

}  // namespace

extern "C" int xerDecBigInt(ASN1CTXT* pctxt, const char** ppvalue, int radix) {
  if (ppvalue == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  if (radix != 10 && prefixOf(radix) == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);

  // The number is the run between the white space before and after it.
  const xer::DecodeText t = xer::decodeText(pctxt);
  const char* const text = xer::skipSpace(t.begin, t.end);
  const char* end = text;
  while (end != t.end && !OS_ISSPACE(*end)) ++end;
  const size_t len = xer::decimalLength(text, end);
  if (len == 0 || xer::skipSpace(end, t.end) != t.end) return XER_FAIL(pctxt, ERR_BAD_VALUE);

  if (radix == 10) {
    auto* out = static_cast<char*>(rtMemHeapAlloc(&pctxt->memHeap, len + 1));
    if (out == nullptr) {
      *ppvalue = nullptr;
      return XER_FAIL(pctxt, ERR_NO_MEMORY);
    }
    std::memcpy(out, text, len);
    out[len] = '\0';
    *ppvalue = out;
    return 0;
  }

  // The run is converted from a NUL-terminated copy: the text itself need
  // not end in a NUL.
  char local[kCopyBytes];
  char* copy = len < sizeof local ? local : static_cast<char*>(rtMemHeapAlloc(&pctxt->memHeap, len + 1));
  if (copy == nullptr) {
    *ppvalue = nullptr;
    return XER_FAIL(pctxt, ERR_NO_MEMORY);
  }
  std::memcpy(copy, text, len);
  copy[len] = '\0';
  const char* value = nullptr;
  const int stat = convert(pctxt, copy, radix, &value);
  if (copy != local) rtMemHeapFreePtr(&pctxt->memHeap, copy);
  if (stat == ERR_NO_MEMORY) *ppvalue = nullptr;
  if (stat != 0) return XER_FAIL(pctxt, stat);
  *ppvalue = value;
  return 0;
}
