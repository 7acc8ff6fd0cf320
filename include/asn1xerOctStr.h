#ifndef ASN1XEROCTSTR_H
#define ASN1XEROCTSTR_H

/* Octet string codecs: hexadecimal and base64. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes an OCTET STRING element, its value in upper-case hexadecimal; a
   null name selects "OCTET_STRING", an empty one writes the digits alone.
   Zero octets give an empty-element tag on a new line. ERR_BAD_PARAM for
   null octets with a count above 0. */
XER_API int xerEncOctStr(ASN1CTXT* pctxt, uint32_t nocts, const unsigned char* data,
                         const char* elemName);

/* The same, its value in base64 (RFC 4648, with padding, no line breaks). */
XER_API int xerEncBase64Str(ASN1CTXT* pctxt, uint32_t nocts, const unsigned char* data,
                            const char* elemName);

/* Reads hexadecimal text into the caller's buffer of bufsize octets and sets
   *pnocts; white space is skipped. An odd number of digits is read
   right-aligned (ABC gives 0A BC). ERR_BAD_HEX, ERR_STRING_OVERFLOW,
   ERR_TOO_BIG for 2^30 digits or more (their bits do not fit 32). */
XER_API int xerDecOctStr(ASN1CTXT* pctxt, unsigned char* pvalue, uint32_t* pnocts,
                         int32_t bufsize);

/* As xerDecOctStr, but white space is refused with ERR_BAD_HEX. */
XER_API int xmlDecOctStr(ASN1CTXT* pctxt, unsigned char* pvalue, uint32_t* pnocts,
                         int32_t bufsize);

/* Read hexadecimal text into memory from the context's heap, sized exactly;
   the xer form skips white space, the xml form refuses it. ERR_BAD_HEX,
   ERR_NO_MEMORY, ERR_TOO_BIG for a text longer than INT32_MAX. */
XER_API int xerDecDynOctStr(ASN1CTXT* pctxt, ASN1DynOctStr* pvalue);
XER_API int xmlDecDynOctStr(ASN1CTXT* pctxt, ASN1DynOctStr* pvalue);

/* Appends the hexadecimal digits of one chunk of text (count bytes, no NUL
   needed) to the memory buffer, packed left-aligned across chunks: a
   pending half octet is kept in bitOffset (4). With skipWhitespace clear,
   white space is refused. Nothing changes when the chunk holds a bad
   character. Failures are recorded in the buffer's owner. ERR_BAD_HEX,
   ERR_NO_MEMORY, ERR_TOO_BIG when usedCount would pass 32 bits. */
XER_API int xerDecOctStrMemBuf(ASN1MemBuf* pMemBuf, const char* chars, int32_t count,
                               uint8_t skipWhitespace);

/* Copies the msgBuffer.size octets at msgBuffer.data (collected by
   xerDecOctStrMemBuf and installed by xerFinalizeMemBuf) into the caller's
   buffer. With shift nonzero the octets move right by one nibble, which
   turns an odd digit count collected left-aligned into the right-aligned
   value (AB C0 gives 0A BC). ERR_STRING_OVERFLOW. */
XER_API int xerDecCopyOctStr(ASN1CTXT* pctxt, unsigned char* pvalue, uint32_t* pnocts,
                             int32_t bufsize, int32_t shift);

/* The same into memory from the context's heap. ERR_NO_MEMORY, ERR_TOO_BIG
   for more than INT32_MAX octets. */
XER_API int xerDecCopyDynOctStr(ASN1CTXT* pctxt, ASN1DynOctStr* pvalue, int32_t shift);

/* Reads base64 text into the caller's buffer and sets *pnocts. No white
   space is allowed. ERR_BAD_BASE64, also when the value does not fit;
   ERR_TOO_BIG for a text longer than INT32_MAX. */
XER_API int xerDecBase64Str(ASN1CTXT* pctxt, unsigned char* pvalue, int32_t* pnocts,
                            int32_t bufsize);

/* The same into memory from the context's heap. ERR_BAD_BASE64,
   ERR_NO_MEMORY, ERR_TOO_BIG. */
XER_API int xerDecDynBase64Str(ASN1CTXT* pctxt, ASN1DynOctStr* pvalue);

#ifdef __cplusplus
}
#endif

#endif /* ASN1XEROCTSTR_H */
