#ifndef ASN1XEROCTSTR_H
#define ASN1XEROCTSTR_H

/* Octet string codecs: hexadecimal and base64. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* ASN1XEROCTSTR_H */
