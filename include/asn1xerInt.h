#ifndef ASN1XERINT_H
#define ASN1XERINT_H

/* Integer and big integer codecs. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Write an integer element: the value in decimal, on the line of its start
   tag. A null name selects "INTEGER"; an empty name writes the digits
   alone. Fail with the status of the writer or of rtWriteBytes. */
XER_API int xerEncInt(ASN1CTXT* pctxt, int32_t value, const char* elemName);
XER_API int xerEncUInt(ASN1CTXT* pctxt, uint32_t value, const char* elemName);
XER_API int xerEncInt64(ASN1CTXT* pctxt, int64_t value, const char* elemName);
XER_API int xerEncUInt64(ASN1CTXT* pctxt, uint64_t value, const char* elemName);

/* Writes a big integer element from text: decimal digits after an optional
   "-" (leading zeros dropped, the "-" kept but for a zero under
   FLAG_CANONICAL), or "0x", "0b" or "0o" and digits of radix 16, 2 or 8,
   written in decimal. ERR_BAD_VALUE for an empty or null text or a stray
   character (the start tag and a leading "-" are written by then),
   ERR_TOO_BIG for a prefixed value of more than RT_BIGINT_MAX_DEC_DIGITS
   decimal digits, the statuses of the big integer operations,
   ERR_NO_MEMORY. */
XER_API int xerEncBigInt(ASN1CTXT* pctxt, const char* pvalue, const char* elemName);

/* Read an integer from the text at msgBuffer.data + index, with white space
   allowed before and after it; the unsigned ones take no sign. Fail with
   ERR_BAD_VALUE for text without digits (empty, blank, a lone "-"),
   ERR_BAD_CHAR for any other character that is no digit, ERR_TOO_BIG for a
   value beyond the width. The 32 and 64-bit ones store 0 on failure; the 8
   and 16-bit ones then leave their output as it was. */
XER_API int xerDecInt(ASN1CTXT* pctxt, int32_t* pvalue);
XER_API int xerDecInt8(ASN1CTXT* pctxt, int8_t* pvalue);
XER_API int xerDecInt16(ASN1CTXT* pctxt, int16_t* pvalue);
XER_API int xerDecInt64(ASN1CTXT* pctxt, int64_t* pvalue);
XER_API int xerDecUInt(ASN1CTXT* pctxt, uint32_t* pvalue);
XER_API int xerDecUInt8(ASN1CTXT* pctxt, uint8_t* pvalue);
XER_API int xerDecUInt16(ASN1CTXT* pctxt, uint16_t* pvalue);
XER_API int xerDecUInt64(ASN1CTXT* pctxt, uint64_t* pvalue);

/* Reads a decimal big integer, white space allowed around it, into a string
   taken from the heap: with radix 10 the digits as they stand (sign and
   leading zeros kept); with radix 2, 8 or 16 "0b", "0o" or "0x" and the
   digits in that radix. Reads at most msgBuffer.size bytes. ERR_BAD_VALUE
   for text that is not an optional "-" and digits, ERR_BAD_PARAM for
   another radix, ERR_TOO_BIG for radix 2, 8 or 16 and more than
   RT_BIGINT_MAX_DEC_DIGITS digits after the leading zeros (the output is
   then unchanged), ERR_NO_MEMORY (the output is then null). */
XER_API int xerDecBigInt(ASN1CTXT* pctxt, const char** ppvalue, int radix);

#ifdef __cplusplus
}
#endif

#endif /* ASN1XERINT_H */
