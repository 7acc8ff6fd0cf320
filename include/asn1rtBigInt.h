#ifndef ASN1RTBIGINT_H
#define ASN1RTBIGINT_H

/* Big integers of any size: text in radix 2, 8, 10 or 16. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* ASN1RTBIGINT_H */
