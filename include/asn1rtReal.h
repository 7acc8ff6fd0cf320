#ifndef ASN1RTREAL_H
#define ASN1RTREAL_H

/* Special real values: the infinities, NaN and minus zero. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Plus infinity, minus infinity, a quiet NaN and minus zero, as doubles. */
XER_API double rtGetPlusInfinity(void);
XER_API double rtGetMinusInfinity(void);
XER_API double rtGetNaN(void);
XER_API double rtGetMinusZero(void);

/* Non-zero when the value is that special value. Every NaN, whatever its
   sign or payload, is a NaN; plus zero is not minus zero. */
XER_API uint8_t rtIsPlusInfinity(double value);
XER_API uint8_t rtIsMinusInfinity(double value);
XER_API uint8_t rtIsNaN(double value);
XER_API uint8_t rtIsMinusZero(double value);

#ifdef __cplusplus
}
#endif

#endif /* ASN1RTREAL_H */
