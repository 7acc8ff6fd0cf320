#ifndef ASN1XERREAL_H
#define ASN1XERREAL_H

/* Real codecs. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* ASN1XERREAL_H */
