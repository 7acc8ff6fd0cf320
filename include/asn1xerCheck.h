#ifndef ASN1XERCHECK_H
#define ASN1XERCHECK_H

/* Constraint checks for the code xerrt-gen writes: whether a value lies
   within what its type permits (ranges, sizes, permitted alphabets), and
   the error path of an encoder's refusal. The checks record nothing. */

#include <stddef.h>

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Whether every byte of the NUL-terminated text is allowed by table: 256
   entries indexed by the unsigned byte, non-zero where allowed, entry 0
   zero. *count (when count is not null) receives the length in bytes,
   which is the count of characters when the table allows no byte above
   0x7F; it is only set when the text passes. Null text: 1 and 0. */
XER_API int xerCheckAsciiChars(const char* text, const unsigned char* table, size_t* count);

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
