#ifndef XERINTINTERNAL_H
#define XERINTINTERNAL_H

/* Private to the integer units: the encoder and decoder bodies that the
   fixed widths share, inline so each width compiles to straight code. */

#include <charconv>
#include <limits>
#include <type_traits>

#include "xerDecText.h"
#include "xerLeafWriter.h"

namespace xer {

/* The element of a fixed-width integer: in one write when it fits (see
   putLeafElement), else start tag, the digits in one write, end tag. The
   digits are those of "%d", "%u" and their 64-bit forms. */
template <typename T>
inline int encInteger(ASN1CTXT* pctxt, T value, const char* elemName) {
  if (elemName == nullptr) elemName = "INTEGER";
  const bool tags = elemName[0] != '\0';
  char digits[24];  // sign and up to 20 digits
  const size_t len =
      static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  if (tags && putLeafElement(pctxt, elemName, std::strlen(elemName), digits, len)) return 0;
  int stat;
  if (tags) {
    stat = xerEncStartElement(pctxt, elemName, nullptr);
    if (stat != 0) return stat;
  }
  pctxt->writerState = WRITER_CONTENT;
  stat = rtWriteBytes(pctxt, digits, len);
  if (stat != 0) return stat;
  if (tags) {
    stat = xerEncEndElement(pctxt, elemName);
    if (stat != 0) return stat;
  }
  return 0;
}

/* Reads the integer text at the message position into *pvalue: white space,
   a "-" when T is signed, digits, white space. Overflow is tested digit by
   digit, so a value too big is ERR_TOO_BIG whatever follows it. Text with
   no digits is ERR_BAD_VALUE unless a stray character comes first, which
   is ERR_BAD_CHAR. *pvalue is 0 on failure. */
template <typename T>
inline int decInteger(ASN1CTXT* pctxt, T* pvalue) {
  using U = std::make_unsigned_t<T>;
  constexpr bool kSigned = std::is_signed<T>::value;
  constexpr U kMax = static_cast<U>(std::numeric_limits<T>::max());
  *pvalue = 0;
  if (pctxt->msgBuffer.data == nullptr) return ERR_BAD_VALUE;
  const DecodeText t = decodeText(pctxt);
  const char* p = skipSpace(t.begin, t.end);
  const char* const end = t.end;
  bool negative = false;
  if (kSigned && p != end && *p == '-') {
    negative = true;
    ++p;
  }
  // The magnitude after "-" may be one more than the largest value.
  const U limit = negative ? static_cast<U>(kMax + 1) : kMax;
  const U limit10 = limit / 10;
  const unsigned limitDigit = static_cast<unsigned>(limit % 10);
  const char* const digits = p;
  U mag = 0;
  for (unsigned d; p != end && (d = static_cast<unsigned>(*p) - '0') <= 9; ++p) {
    if (mag > limit10 || (mag == limit10 && d > limitDigit))
      return ERR_TOO_BIG;
    mag = static_cast<U>(mag * 10 + d);
  }
  const bool none = p == digits;
  if (skipSpace(p, end) != end) return ERR_BAD_CHAR;
  if (none) return ERR_BAD_VALUE;
  // Negated in the unsigned type: the most negative value has no positive twin.
  const U bits = negative ? static_cast<U>(U{0} - mag) : mag;
  T value;
  std::memcpy(&value, &bits, sizeof value);
  *pvalue = value;
  return 0;
}

/* Stores a value of a 32-bit decoder in a narrow integer; false, the output
   unchanged, when it is out of range. */
template <typename N, typename T32>
inline bool narrowTo(T32 v, N* pvalue) {
  // In range exactly when the value survives the narrowing.
  if (static_cast<T32>(static_cast<N>(v)) != v) return false;
  *pvalue = static_cast<N>(v);
  return true;
}

/* The length of text up to end when it is a decimal big integer (an
   optional "-" and at least one digit), else 0. */
inline size_t decimalLength(const char* text, const char* end) {
  const char* p = text;
  if (p != end && *p == '-') ++p;
  const char* const digits = p;
  while (p != end && OS_ISDIGIT(*p)) ++p;
  return p == end && p != digits ? static_cast<size_t>(end - text) : 0;
}

}  // namespace xer

#endif /* XERINTINTERNAL_H */
