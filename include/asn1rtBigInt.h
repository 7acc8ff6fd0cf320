#ifndef ASN1RTBIGINT_H
#define ASN1RTBIGINT_H

/* Big integers of any size: text in radix 2, 8, 10 or 16. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Converting between radix 10 and radix 2, 8 or 16 takes time that grows
   with the square of the number's length, so a number of more decimal digits
   than this is refused with ERR_TOO_BIG where it would be converted: read in
   radix 10, or written in radix 10 after being read in another radix. Radix
   2, 8 and 16 among themselves have no limit. */
#define RT_BIGINT_MAX_DEC_DIGITS 20000

/* A big integer: sign and magnitude. The magnitude is kept in storage that
   a caller may lend (set mag and allocated after rtBigIntInit); when that is
   too small, rtBigIntSetStr takes storage from the context's heap instead,
   which rtBigIntFree gives back. The other fields are the record's own. */
typedef struct ASN1BigInt {
  unsigned char* mag;    /* magnitude storage, lent or taken from the heap */
  uint32_t allocated;    /* bytes of storage at mag */
  uint32_t numLimbs;     /* 64-bit words of the magnitude in use; 0 for zero */
  uint32_t decDigits;    /* decimal digits of the magnitude; 0 when more than
                            RT_BIGINT_MAX_DEC_DIGITS and not counted */
  uint8_t sign;          /* 1 for a negative value; zero is never negative */
  uint8_t dynamic;       /* mag was taken from the heap */
} ASN1BigInt;

/* Sets up an empty record holding 0, with no storage. ERR_BAD_PARAM for a
   null record. */
XER_API int rtBigIntInit(ASN1BigInt* pInt);

/* Reads digits of radix 2, 8, 10 or 16 (letters in either case), after an
   optional "-", into the record. Fails with ERR_BAD_VALUE for an empty text,
   a lone "-" or a digit outside the radix, ERR_BAD_PARAM for another radix,
   ERR_TOO_BIG for decimal text of more than RT_BIGINT_MAX_DEC_DIGITS
   digits after its leading zeros, and ERR_NO_MEMORY; the record then
   holds 0. */
XER_API int rtBigIntSetStr(ASN1CTXT* pctxt, ASN1BigInt* pInt, const char* value, int radix);

/* The number of characters rtBigIntToString writes for the radix, "-"
   included and the NUL not; ERR_BAD_PARAM for a radix other than 2, 8, 10
   and 16, ERR_TOO_BIG for radix 10 when the value has more than
   RT_BIGINT_MAX_DEC_DIGITS decimal digits. */
XER_API int rtBigIntDigitsNum(const ASN1BigInt* pInt, int radix);

/* Writes the value in the radix, with a NUL: "-" and then the magnitude for
   a negative value, without leading zeros, upper-case letters in radix 16.
   ERR_BUF_OVERFLOW when bufSize is too small (nothing is written),
   ERR_BAD_PARAM for another radix, ERR_TOO_BIG as rtBigIntDigitsNum, ERR_NO_MEMORY for the scratch memory a
   long decimal conversion takes. */
XER_API int rtBigIntToString(ASN1CTXT* pctxt, const ASN1BigInt* pInt, int radix, char* str,
                             size_t bufSize);

/* Gives back the storage the record took from the heap; the record then
   holds 0 and keeps storage lent to it. */
XER_API void rtBigIntFree(ASN1CTXT* pctxt, ASN1BigInt* pInt);

#ifdef __cplusplus
}
#endif

#endif /* ASN1RTBIGINT_H */
