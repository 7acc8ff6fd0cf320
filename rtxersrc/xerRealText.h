#ifndef XERREALTEXT_H
#define XERREALTEXT_H

/* Private to the real codecs: the scientific text of a double, and the
   scanner that both decoders share. Never installed. */

#include "xerLeafWriter.h"

#ifdef __cplusplus
#include "xerDecText.h"
#endif

#ifdef __cplusplus
#include <cmath>
#include <cstring>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes that xerRealToText may write: a sign, one digit, the point, twenty
   fraction digits, "E", the exponent's sign and up to three digits. */
#define XER_REAL_TEXT_SIZE 32

/* Writes the scientific form of a finite, non-zero value at buf (at least
   XER_REAL_TEXT_SIZE bytes, not NUL-terminated) and returns its length: the
   digits of "%1.20E" without trailing fraction zeros (one kept after the
   point), "E", the exponent without leading zeros. The exponent carries "+"
   or "-" when plusSign is non-zero, else only "-" for a negative one. */
size_t xerRealToText(double value, int plusSign, char* buf);

/* Reads an unsigned decimal number at text (digits with an optional "." and
   fraction, at least one digit in all, then an optional exponent with an
   optional sign), followed by nothing but white space up to textEnd. The
   value is correctly rounded and negated when negative is non-zero; one too
   small for a double is a zero of that sign. Returns 0, or ERR_BAD_REAL
   unrecorded for bad text or a magnitude too large; *pvalue is then
   unchanged. */
int xerScanReal(const char* text, const char* textEnd, int negative, double* pvalue);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace xer {

/* True when the text from p holds word, then nothing but white space. */
inline bool isRealWord(const char* p, const DecodeText& t, const char* word) {
  return isWordText(p, trimmed({p, t.end}).end, word);
}

/* The text to decode, at most msgBuffer.size bytes up to a NUL; *pp is set
   past its leading white space. A message buffer with no memory reads as
   empty text. */
inline DecodeText realDecText(const ASN1CTXT* pctxt, const char** pp) {
  const DecodeText t = decodeText(pctxt);
  *pp = skipSpace(t.begin, t.end);
  return t;
}

/* The texts of the zeros and the special values in one syntax. */
struct RealWords {
  const char* plusZero;
  const char* minusZero;
  const char* plusInfinity;
  const char* minusInfinity;
  const char* nan;
};

/* Writes a real as an element (a null name is "REAL"): the start tag, the
   value's text and the end tag, in one write when they fit; failures
   returned unrecorded. */
inline int encReal(ASN1CTXT* pctxt, double value, const Name& name, int plusSign,
                   const RealWords& words) {
  char buf[XER_REAL_TEXT_SIZE];
  const char* text = buf;
  size_t len;
  if (std::isfinite(value) && value != 0.0) {
    len = xerRealToText(value, plusSign, buf);
  } else {
    if (value == 0.0) text = rtIsMinusZero(value) ? words.minusZero : words.plusZero;
    else if (rtIsPlusInfinity(value)) text = words.plusInfinity;
    else if (rtIsMinusInfinity(value)) text = words.minusInfinity;
    else text = words.nan;
    len = std::strlen(text);
  }
  text = opaque(text);
  return encValueElement(pctxt, name, nullptr, text, len, false,
                         [&] { return rtWriteBytes(pctxt, text, len); });
}

/* The same for a name that may be null, which is "REAL". */
inline int encReal(ASN1CTXT* pctxt, double value, const char* elemName, int plusSign,
                   const RealWords& words) {
  return encReal(pctxt, value, nameOf(elemName != nullptr ? elemName : "REAL"), plusSign, words);
}

}  // namespace xer
#endif /* __cplusplus */

#endif /* XERREALTEXT_H */
