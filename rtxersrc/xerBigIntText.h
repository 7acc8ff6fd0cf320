#ifndef XERBIGINTTEXT_H
#define XERBIGINTTEXT_H

/* Private to the big integer units: the text of an INTEGER held as a
   string, which is decimal or, after "0x", "0b" or "0o", in radix 16, 2 or
   8. Never installed. */

#include "xerInternal.h"

namespace xer {

/* The radix the prefix of value names: 10 without one. */
inline int bigIntRadix(const char* value) {
  if (value[0] != '0') return 10;
  switch (value[1]) {
    case 'x': return 16;
    case 'b': return 2;
    case 'o': return 8;
    default: return 10;
  }
}

/* Converts digits in radix to decimal text and hands it to use(text, n),
   NUL-terminated: use's status, or that of the failed conversion. The
   magnitude and the text sit in local scratch; longer numbers go to the
   heap. */
template <class Use>
int withDecimalText(ASN1CTXT* pctxt, const char* digits, int radix, Use use) {
  constexpr size_t kMagBytes = 512;
  constexpr size_t kTextBytes = 1000;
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
      stat = count;
    } else {
      const size_t n = static_cast<size_t>(count);
      char local[kTextBytes];
      char* text = n + 1 <= sizeof local ? local : static_cast<char*>(rtMemHeapAlloc(&pctxt->memHeap, n + 1));
      if (text == nullptr) {
        stat = ERR_NO_MEMORY;
      } else {
        stat = rtBigIntToString(pctxt, &big, 10, text, n + 1);
        if (stat == 0) stat = use(static_cast<const char*>(text), n);
        if (text != local) rtMemHeapFreePtr(&pctxt->memHeap, text);
      }
    }
  }
  rtBigIntFree(pctxt, &big);
  return stat;
}

}  // namespace xer

#endif
