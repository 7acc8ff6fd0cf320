#ifndef ASN1XERBITSTR_H
#define ASN1XERBITSTR_H

/* Bit string codecs: binary and hexadecimal digits, named bits. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* ASN1XERBITSTR_H */
