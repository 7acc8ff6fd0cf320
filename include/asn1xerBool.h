#ifndef ASN1XERBOOL_H
#define ASN1XERBOOL_H

/* Boolean, NULL, named value and enumeration codecs. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* ASN1XERBOOL_H */
