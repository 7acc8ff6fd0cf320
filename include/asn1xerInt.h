#ifndef ASN1XERINT_H
#define ASN1XERINT_H

/* Integer and big integer codecs. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* ASN1XERINT_H */
