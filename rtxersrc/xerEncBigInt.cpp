#include <cstring>

#include "xerIntInternal.h"

#define XER_UNIT XER_UNIT_OF("xerEncBigInt")

namespace {

/* Scratch of a conversion from radix 2, 8 or 16: the magnitude storage lent
   to the record, and the decimal text; longer numbers go to the heap. */
constexpr size_t kMagBytes = 512;
constexpr size_t kTextBytes = 1000;

int prefixRadix(const char* value) {
  if (value[0] != '0') return 10;
  switch (value[1]) {
    case 'x': return 16;
    case 'b': return 2;
    case 'o': return 8;
    default: return 10;
  }
}

/* Writes the decimal text of digits in radix. Failures are unrecorded
   beyond what the big integer operations record. */
int putConverted(ASN1CTXT* pctxt, const char* digits, int radix) {
  alignas(8) unsigned char mag[kMagBytes];
  ASN1BigInt big;
  rtBigIntInit(&big);
  big.mag = mag;
  big.allocated = sizeof mag;
  int stat = rtBigIntSetStr(pctxt, &big, digits, radix);
  if (stat == 0) {
    // ERR_TOO_BIG for a value beyond the conversion limit.
    const int count = rtBigIntDigitsNum(&big, 10);
    if (count < 0) {
      rtBigIntFree(pctxt, &big);
      return count;
    }
    const size_t n = static_cast<size_t>(count);
    char local[kTextBytes];
    char* text = n + 1 <= sizeof local ? local : static_cast<char*>(rtMemHeapAlloc(&pctxt->memHeap, n + 1));
    if (text == nullptr) {
      stat = ERR_NO_MEMORY;
    } else {
      stat = rtBigIntToString(pctxt, &big, 10, text, n + 1);
      if (stat == 0) stat = rtWriteBytes(pctxt, text, n);
      if (text != local) rtMemHeapFreePtr(&pctxt->memHeap, text);
    }
  }
  rtBigIntFree(pctxt, &big);
  return stat;
}

/* Writes decimal text without its leading zeros. A "-" goes out first and
   the digits are checked after it: ERR_BAD_VALUE (unrecorded) for anything
   but digits. A zero written canonically has no "-". */
int putDecimal(ASN1CTXT* pctxt, const char* value) {
  const bool negative = value[0] == '-';
  const char* p = value + negative;
  const char* end = p;
  bool zero = true;
  for (; OS_ISDIGIT(*end); ++end) zero = zero && *end == '0';
  const bool valid = *end == '\0' && end != p;
  const bool minus = negative && !(valid && zero && (pctxt->optionFlags & FLAG_CANONICAL) != 0);
  while (*p == '0' && p + 1 < end) ++p;
  // With no zero dropped, the sign and the digits go out in one piece.
  if (valid && minus && p == value + 1) return rtWriteBytes(pctxt, value, static_cast<size_t>(end - value));
  if (minus) {
    const int stat = rtWriteBytes(pctxt, "-", 1);
    if (stat != 0) return stat;
  }
  if (!valid) return ERR_BAD_VALUE;
  return rtWriteBytes(pctxt, p, static_cast<size_t>(end - p));
}

}  // namespace

extern "C" int xerEncBigInt(ASN1CTXT* pctxt, const char* pvalue, const char* elemName) {
  if (elemName == nullptr) elemName = "INTEGER";
  int stat = xerEncStartElement(pctxt, elemName, nullptr);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  pctxt->writerState = WRITER_CONTENT;
  if (pvalue == nullptr) return XER_FAIL(pctxt, ERR_BAD_VALUE);
  const int radix = prefixRadix(pvalue);
  stat = radix == 10 ? putDecimal(pctxt, pvalue) : putConverted(pctxt, pvalue + 2, radix);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  stat = xerEncEndElement(pctxt, elemName);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
