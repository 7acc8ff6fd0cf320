#ifndef ASN1RTREAL_H
#define ASN1RTREAL_H

/* Special real values: the infinities, NaN and minus zero. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* ASN1RTREAL_H */
