#ifndef ASN1XERTIME_H
#define ASN1XERTIME_H

/* GeneralizedTime and UTCTime codecs. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* ASN1XERTIME_H */
