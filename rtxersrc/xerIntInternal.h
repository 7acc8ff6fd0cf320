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

/* The element of a fixed-width integer: straight into the message buffer
   when it fits the room left with digits to spare (the digits are written
   in place), else in one write when it fits (see putLeafElement), else
   start tag, the digits in one write, end tag. The digits are those of
   "%d", "%u" and their 64-bit forms. A name of length 0 writes the digits
   alone. */
template <typename T>
inline int encInteger(ASN1CTXT* pctxt, T value, const Name& name) {
  constexpr size_t kDigits = 24;  // sign and up to 20 digits
  const bool tags = name.len != 0;
  if (tags) {
    // Of the reserved bytes, all but the digits after the first are stored.
    const size_t stored = indentSize(pctxt) + 2 * name.len + 6;
    unsigned char* p = reserve(pctxt, stored + kDigits - 1);
    if (p != nullptr) {
      p = putStart(putLineStart(pctxt, p, stored), name);
      char* const d = reinterpret_cast<char*>(p);
      p = reinterpret_cast<unsigned char*>(std::to_chars(d, d + kDigits, value).ptr);
      commit(pctxt, putEnd(p, name));
      pctxt->writerState = WRITER_END_TAG;
      return 0;
    }
  }
  char digits[kDigits];
  const size_t len =
      static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  if (tags && putLeafElement(pctxt, name, opaque(digits), len)) return 0;
  int stat;
  if (tags) {
    stat = xerEncStartElement(pctxt, name.s, nullptr);
    if (stat != 0) return stat;
  }
  pctxt->writerState = WRITER_CONTENT;
  stat = rtWriteBytes(pctxt, digits, len);
  if (stat != 0) return stat;
  if (tags) {
    stat = xerEncEndElement(pctxt, name.s);
    if (stat != 0) return stat;
  }
  return 0;
}

/* The same for a name that may be null, which is "INTEGER". */
template <typename T>
inline int encInteger(ASN1CTXT* pctxt, T value, const char* elemName) {
  return encInteger(pctxt, value, nameOf(elemName != nullptr ? elemName : "INTEGER"));
}

/* The same for a record that may be null. */
template <typename T>
inline int encInteger(ASN1CTXT* pctxt, T value, const ASN1XERName* elemName) {
  if (elemName == nullptr) return encInteger(pctxt, value, static_cast<const char*>(nullptr));
  return encInteger(pctxt, value, nameOf(elemName));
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
