#ifndef ASN1RTTIME_H
#define ASN1RTTIME_H

/* Time values: GeneralizedTime, UTCTime and XML dateTime text. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* ASN1RTTIME_H */
