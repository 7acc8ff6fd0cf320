#ifndef ASN1XERBITSTR_H
#define ASN1XERBITSTR_H

/* Bit string codecs: binary and hexadecimal digits, named bits. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One named bit of a caller's table. */
typedef struct ASN1NamedBitEntry {
  const char* name;    /* the bit's identifier; null ends a table given without a count */
  uint32_t bitNumber;  /* 0 is the most significant bit of the first octet */
} ASN1NamedBitEntry;

/* Writes a BIT STRING element of nbits bits in binary digits, or with
   ASN1STRTYPE_HEX as the hexadecimal digits of its octets in an element
   marked form="hex". A null name selects "BIT_STRING". Zero bits give an
   empty-element tag on a new line. The hexadecimal form writes whole
   octets, unused bits included. ERR_BAD_PARAM for another type (after the start tag) or
   null octets with bits. */
XER_API int xerEncBitStr(ASN1CTXT* pctxt, uint32_t nbits, const unsigned char* data,
                         const char* elemName, ASN1StrType strType);

/* Writes the element in the plain-XML syntax: the names of the set bits that
   the table of nentries entries names, separated by spaces, or the digits
   of xerEncBitStr when it names none. Zero bits give a start tag directly
   followed by the end tag. */
XER_API int xmlEncBitStr(ASN1CTXT* pctxt, const ASN1NamedBitEntry* namedBits, uint32_t nentries,
                         uint32_t nbits, const unsigned char* data, const char* elemName,
                         ASN1StrType strType);

/* Reads binary digits into the caller's buffer of bufsize octets and sets
   *pnbits; white space is skipped. ERR_BAD_BINARY, ERR_STRING_OVERFLOW. */
XER_API int xerDecBitStr(ASN1CTXT* pctxt, unsigned char* pvalue, uint32_t* pnbits,
                         int32_t bufsize);

/* Read binary digits into memory from the context's heap, sized exactly; the
   xer form skips white space, the xml form refuses it. ERR_BAD_BINARY,
   ERR_NO_MEMORY, ERR_TOO_BIG for more bits than 32 bits count. */
XER_API int xerDecDynBitStr(ASN1CTXT* pctxt, ASN1DynBitStr* pvalue);
XER_API int xmlDecDynBitStr(ASN1CTXT* pctxt, ASN1DynBitStr* pvalue);

/* Appends the binary digits of one chunk of text (count bytes, no NUL
   needed) to the memory buffer, continuing a partly filled last octet;
   bitOffset holds the bits used in it (0 when whole). With skipWhitespace
   clear, white space is refused. Nothing changes when the chunk holds a
   bad character. Failures are recorded in the buffer's owner.
   ERR_BAD_BINARY, ERR_NO_MEMORY, ERR_TOO_BIG when usedCount would pass
   32 bits. */
XER_API int xerDecBitStrMemBuf(ASN1MemBuf* pMemBuf, const char* chars, int32_t count,
                               uint8_t skipWhitespace);

/* Copies the msgBuffer.size octets at msgBuffer.data (collected by
   xerDecBitStrMemBuf and installed by xerFinalizeMemBuf) into the caller's
   buffer; lastBits (the memory buffer's bitOffset, 0 meaning 8) is the
   number of bits used in the last octet. No octets give 0 bits.
   ERR_STRING_OVERFLOW, ERR_BAD_PARAM for lastBits outside 0 to 8,
   ERR_TOO_BIG when the bit count does not fit 32 bits. */
XER_API int xerDecCopyBitStr(ASN1CTXT* pctxt, unsigned char* pvalue, uint32_t* pnbits,
                             int32_t bufsize, int32_t lastBits);

/* The same into memory from the context's heap. ERR_NO_MEMORY, ERR_TOO_BIG
   as above (checked before any memory is taken). */
XER_API int xerDecCopyDynBitStr(ASN1CTXT* pctxt, ASN1DynBitStr* pvalue, int32_t lastBits);

/* Decodes a plain-XML bit string chunk by chunk: called for each chunk of
   the element's text, then once with null chars at the element's end. The
   caller sets callerState of the memory buffer to 0 before the first chunk;
   the first character that is not white space chooses binary digits or
   identifiers, which are looked up in namedBits (ended by a null name) and
   set in the bufsize octets at pvalue. An identifier not yet ended by white
   space waits for the next chunk. The final call of the digit form installs
   the collected octets as the owner's message itself (xerFinalizeMemBuf,
   which a caller may already have called). ERR_BAD_BINARY,
   ERR_NAME_NOT_FOUND, ERR_STRING_OVERFLOW (also for a named bit beyond the
   buffer), ERR_NO_MEMORY. */
XER_API int xmlDecNamedBitStr(ASN1MemBuf* pMemBuf, unsigned char* pvalue, uint32_t bufsize,
                              uint32_t* pnbits, const ASN1NamedBitEntry* namedBits,
                              const char* chars, int32_t count);

#ifdef __cplusplus
}
#endif

#endif /* ASN1XERBITSTR_H */
