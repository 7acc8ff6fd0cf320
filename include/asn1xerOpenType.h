#ifndef ASN1XEROPENTYPE_H
#define ASN1XEROPENTYPE_H

/* Open types: values held as XML text, and the capture handler that collects them from SAX events. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An open-type value: XML text, not NUL-terminated. */
typedef struct ASN1TOpenType {
  uint32_t octetCount;
  const unsigned char* data;
} ASN1TOpenType;

/* An object of an information object class: begins like ASN1TOpenType;
   only the first two fields are filled here. */
typedef struct Asn1TObject {
  uint32_t octetCount;
  const unsigned char* data;
  void* decoded;
  int32_t index;
} Asn1TObject;

#ifdef __cplusplus
}
#endif

#endif /* ASN1XEROPENTYPE_H */
