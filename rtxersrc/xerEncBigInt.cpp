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
    const size_t n = static_cast<size_t>(rtBigIntDigitsNum(&big, 10));  // radix 10 cannot fail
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

/* Writes decimal text without its leading zeros; ERR_BAD_VALUE (unrecorded)
   for anything but an optional "-" and digits. */
int putDecimal(ASN1CTXT* pctxt, const char* value) {
  const size_t len = xer::decimalLength(value, value + std::strlen(value));
  if (len == 0) return ERR_BAD_VALUE;
  const bool negative = value[0] == '-';
  const char* p = value + negative;
  const char* const end = value + len;
  while (*p == '0' && p + 1 != end) ++p;
  // With no zero dropped, the sign and the digits go out in one piece.
  if (negative && p == value + 1) p = value;
  else if (negative) {
    const int stat = rtWriteBytes(pctxt, "-", 1);
    if (stat != 0) return stat;
  }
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
