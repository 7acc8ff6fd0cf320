#ifndef ASN1XERREAL_H
#define ASN1XERREAL_H

/* Real codecs. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes a REAL element in XER: finite values in scientific form, with up to
   twenty fraction digits (1.024E+3; with FLAG_CANONICAL 1.024E3), the zeros
   as 0 and -0, and <PLUS-INFINITY/>, <MINUS-INFINITY/> or
   <NOT-A-NUMBER/> as content. A null name selects "REAL"; an empty name
   writes the value text alone. Fails with the writer's status. */
XER_API int xerEncReal(ASN1CTXT* pctxt, double value, const char* elemName);

/* Writes a REAL element in plain XML: scientific form with a sign on the
   exponent only when it is negative (1.024E3, 5.0E-1), 0, -0, INF, -INF and
   NaN. Names as for xerEncReal. Fails with the writer's status. */
XER_API int xmlEncReal(ASN1CTXT* pctxt, double value, const char* elemName);

/* Reads an XER real from the text at msgBuffer.data + index: an optional
   "-", digits with an optional "." and fraction (".5" and "5." included),
   an optional exponent with an optional sign, or one of PLUS-INFINITY,
   MINUS-INFINITY and NOT-A-NUMBER; white space may stand around it. The
   value is correctly rounded; "-0" is minus zero; a magnitude too small for
   a double gives a zero of its sign. Fails with ERR_BAD_REAL (a magnitude
   too large included), leaving *pvalue as it was. */
XER_API int xerDecReal(ASN1CTXT* pctxt, double* pvalue);

/* Reads a plain-XML real: as xerDecReal, but a leading "+" is allowed and
   the special values are INF, -INF, +INF and NaN (with any sign). Fails
   with ERR_BAD_REAL, leaving *pvalue as it was. */
XER_API int xmlDecReal(ASN1CTXT* pctxt, double* pvalue);

#ifdef __cplusplus
}
#endif

#endif /* ASN1XERREAL_H */
