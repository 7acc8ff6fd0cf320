#ifndef ASN1XERCHECK_H
#define ASN1XERCHECK_H

/* Constraint checks for the code xerrt-gen writes: whether a value lies
   within what its type permits (ranges, sizes, permitted alphabets), and
   the error path of an encoder's refusal. The checks record nothing. */

#include <stddef.h>

#include "asn1rt.h"
#include "asn1xerName.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Whether every byte of the NUL-terminated text is allowed by table: 256
   entries indexed by the unsigned byte, non-zero where allowed, entry 0
   zero. *count (when count is not null) receives the length in bytes,
   which is the count of characters when the table allows no byte above
   0x7F; it is only set when the text passes. Null text: 1 and 0. */
XER_API int xerCheckAsciiChars(const char* text, const unsigned char* table, size_t* count);

/* The alphabet of an 8-bit string as xerEncAlphabetStr takes it: 256
   classes, one per byte (indexed by the unsigned byte), each XER_CHAR_OUT
   for a byte the alphabet refuses or XER_CHAR_IN(byte) for one it allows.
   The NUL, which ends the text, must be XER_CHAR_OUT. */
#define XER_CHAR_OUT 1u  /* refused */
#define XER_CHAR_ESC 2u  /* allowed, written as an escape */
#define XER_CHAR_CR 4u   /* allowed, escaped in BASIC-XER only (carriage return) */
#define XER_CHAR_HIGH 8u /* allowed, from 0x80: part of a UTF-8 sequence */
#define XER_CHAR_IN(b)                                                                       \
  ((b) == 0 ? XER_CHAR_OUT                                                                   \
   : (b) == 13 ? XER_CHAR_CR                                                                 \
   : ((b) < 32 && (b) != 9 && (b) != 10) || (b) == 38 || (b) == 60 || (b) == 62 ? XER_CHAR_ESC \
   : (b) >= 128 ? XER_CHAR_HIGH                                                              \
                : 0u)

/* xerEncAscCharStr (and xerEncAscCharStrN) of a value checked against an
   alphabet in the same scan that measures it and finds what needs an
   escape: a byte the alphabet refuses fails as xerCheckFailed(pctxt, the
   name) fails, ERR_CONSTRAINT with the error path "/name", before
   anything is written. A null value passes and is written as an empty
   string; an alphabet whose NUL is not XER_CHAR_OUT is ERR_BAD_PARAM. */
XER_API int xerEncAlphabetStr(ASN1CTXT* pctxt, const char* value, const unsigned char* alphabet,
                              const char* elemName);
XER_API int xerEncAlphabetStrN(ASN1CTXT* pctxt, const char* value, const unsigned char* alphabet,
                               const ASN1XERName* elemName);

/* Whether every character of the NUL-terminated UTF-8 text lies in one of
   the n inclusive ranges of code points ranges[2i]..ranges[2i+1] (n = 0:
   any character). *count (when not null) receives the number of
   characters. Checked against ranges, a byte that starts no well-formed
   sequence is a character of its own byte value; counted alone (n = 0),
   every byte but a continuation byte starts one. Null text: 1 and 0. */
XER_API int xerCheckUTF8Chars(const char* text, const uint32_t* ranges, uint32_t n,
                              size_t* count);

/* Whether every character of the string lies in one of the n ranges, as
   above. A null string, or a null data pointer with characters, passes:
   its codec refuses it. */
XER_API int xerCheckBMPChars(const Asn116BitCharString* s, const uint32_t* ranges, uint32_t n);
XER_API int xerCheckUnivChars(const Asn132BitCharString* s, const uint32_t* ranges, uint32_t n);

/* Whether the integer text lies in one of the n inclusive ranges
   bounds[2i]..bounds[2i+1], each a decimal text ("-" for a negative one)
   or null for an open side. The text is read as xerEncBigInt reads it:
   decimal after an optional "-" (leading white space and zeros allowed),
   or "0x", "0b", "0o" and digits; pctxt's heap serves the conversion of
   the prefixed forms. Text that is no integer, or a conversion that fails,
   passes: the value's codec refuses it. */
XER_API int xerCheckBigInt(ASN1CTXT* pctxt, const char* text, const char* const* bounds,
                           uint32_t n);

/* An encoder's refusal of a value: records ERR_CONSTRAINT, sets the error
   path (xerGetErrorPath) to "/elemName" ("" for a null or empty name) with
   no position, and returns ERR_CONSTRAINT. */
XER_API int xerCheckFailed(ASN1CTXT* pctxt, const char* elemName);

/* On the way out of an encoder whose content failed with stat: when stat
   is ERR_CONSTRAINT, the first element of the error path gets the item
   number (from 1; 0 for none) as decode paths number it (always for a name
   with an upper-case initial, else from 2), and "/elemName" is put before
   the path (nothing for a null or empty name); a path longer than the
   context holds keeps its beginning and ends in "...". Returns stat. */
XER_API int xerCheckPath(ASN1CTXT* pctxt, int stat, const char* elemName, uint64_t item);

#ifdef __cplusplus
}
#endif

#endif /* ASN1XERCHECK_H */
