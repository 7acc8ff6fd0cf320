#ifndef ASN1XEROBJID_H
#define ASN1XEROBJID_H

/* Object identifier and relative object identifier codecs. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ASN1_MAX_ARCS 128

/* Object identifier (or relative identifier) with 32-bit arcs. */
typedef struct ASN1OBJID {
  uint32_t arcCount;
  uint32_t arcs[ASN1_MAX_ARCS];
} ASN1OBJID;

/* Object identifier with 64-bit arcs. */
typedef struct ASN1OID64 {
  uint32_t arcCount;
  uint64_t arcs[ASN1_MAX_ARCS];
} ASN1OID64;

#ifdef __cplusplus
}
#endif

#endif /* ASN1XEROBJID_H */
