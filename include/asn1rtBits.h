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

/* The digit form in which a bit string is written. */
typedef enum ASN1StrType {
  ASN1STRTYPE_HEX = 0,
  ASN1STRTYPE_BINARY = 1
} ASN1StrType;

#ifdef __cplusplus
}
#endif

#endif /* ASN1RTBITS_H */
