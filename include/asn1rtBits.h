#ifndef ASN1RTBITS_H
#define ASN1RTBITS_H

/* Octet and bit string records, bit access and the tokenizer of white-space separated words. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A counted octet string; decoders take data from the context's heap. */
typedef struct ASN1DynOctStr {
  uint32_t octetCount;
  const unsigned char* data;
} ASN1DynOctStr;

/* A counted bit string: bit 0 is the most significant bit of data[0]. */
typedef struct ASN1DynBitStr {
  uint32_t bitCount;
  const unsigned char* data;
} ASN1DynBitStr;

/* The digit form in which a bit string is written. Encoders refuse other
   values; in C++ the type is int-sized with every int value valid, so a
   caller's bad value is refused rather than undefined. */
#ifdef __cplusplus
typedef enum ASN1StrType : int {
#else
typedef enum ASN1StrType {
#endif
  ASN1STRTYPE_HEX = 0,
  ASN1STRTYPE_BINARY = 1
} ASN1StrType;

/* Bit n of a bit string is bit 7 - (n mod 8) of octet n / 8. */

/* Nonzero when bit bitIndex of the numbits bits at pBits is set; 0 for a bit
   at or beyond numbits. */
XER_API int rtTestBit(const unsigned char* pBits, uint32_t numbits, uint32_t bitIndex);

/* Sets bit bitIndex and returns its previous value (0 or 1). A bit at or
   beyond numbits leaves the octets untouched: ERR_STRING_OVERFLOW. */
XER_API int rtSetBit(unsigned char* pBits, uint32_t numbits, uint32_t bitIndex);

/* State of the tokenizer; owned by the caller. pos is the first byte not yet
   consumed: after the last token it marks where unconsumed text begins. */
typedef struct OSRTTokCtxt {
  char* pos;
  char* end;
  unsigned char delimSet[32];  /* one bit per byte value */
} OSRTTokCtxt;

/* Starts splitting the length bytes of text at the delimiters, which are the
   first delimCount bytes of delimiters (a NUL among them counts too), and
   returns the first token, or null. A token is returned only when a
   delimiter ends it within the text: that delimiter is overwritten with a
   NUL and consumed. Text after the last delimiter stays unconsumed, so a
   caller can join it with more text; ending the text with a NUL delimiter
   takes the final token. */
XER_API const char* rtTokGetFirst(OSRTTokCtxt* pTokCtxt, char* text, size_t length,
                                  const char* delimiters, size_t delimCount);

/* The next token, as rtTokGetFirst gives it, or null when none is complete. */
XER_API const char* rtTokGetNext(OSRTTokCtxt* pTokCtxt);

#ifdef __cplusplus
}
#endif

#endif /* ASN1RTBITS_H */
