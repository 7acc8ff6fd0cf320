#ifndef ASN1XERNAME_H
#define ASN1XERNAME_H

/* Element names of known length: a record that generated code builds at
   compile time for each element name, and the writers and value encoders
   that take it. Each writes the bytes, leaves the state and fails with the
   statuses of its twin that takes a NUL-terminated name (xerEncIntN as
   xerEncInt, and so on), without measuring the name. */

#include "asn1rt.h"
#include "asn1rtBits.h"
#include "asn1xerObjId.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An element name, its length and its two tags, "<name></name>": the start
   tag is the first len + 2 bytes of tags, the end tag the len + 3 after it.
   XER_NAME("name") builds one from a string literal, in C99 as in C++:
     static const ASN1XERName kTitle = XER_NAME("title");
   A record made at run time may have null tags: the writers then make them
   from the name. */
typedef struct ASN1XERName {
  const char* name; /* NUL-terminated */
  const char* tags; /* or null */
  size_t len;       /* bytes of name without its NUL */
} ASN1XERName;

#define XER_NAME(literal) {literal, "<" literal "></" literal ">", sizeof(literal) - 1}

/* The writer of asn1xer.h with the name as a record; a null record or a
   name of length 0 writes nothing, as a null or empty name does. Start tags
   have no attributes. */
XER_API int xerEncStartElementN(ASN1CTXT* pctxt, const ASN1XERName* elemName);
XER_API int xerEncEndElementN(ASN1CTXT* pctxt, const ASN1XERName* elemName);

/* <name/> where it stands, as xerEncEmptyElement without attributes; a null
   record writes "</>". */
XER_API int xerEncEmptyElementN(ASN1CTXT* pctxt, const ASN1XERName* elemName);

/* The value encoders, a null record standing for a null name: the type's
   default name, or ERR_BAD_PARAM where the twin requires a name. */
XER_API int xerEncIntN(ASN1CTXT* pctxt, int32_t value, const ASN1XERName* elemName);
XER_API int xerEncUIntN(ASN1CTXT* pctxt, uint32_t value, const ASN1XERName* elemName);
XER_API int xerEncInt64N(ASN1CTXT* pctxt, int64_t value, const ASN1XERName* elemName);
XER_API int xerEncUInt64N(ASN1CTXT* pctxt, uint64_t value, const ASN1XERName* elemName);
XER_API int xerEncBoolN(ASN1CTXT* pctxt, uint8_t value, const ASN1XERName* elemName);
XER_API int xerEncNullN(ASN1CTXT* pctxt, const ASN1XERName* elemName);
XER_API int xerEncNamedValueN(ASN1CTXT* pctxt, const char* valueName, const ASN1XERName* elemName);
XER_API int xerEncRealN(ASN1CTXT* pctxt, double value, const ASN1XERName* elemName);
XER_API int xerEncAscCharStrN(ASN1CTXT* pctxt, const char* value, const ASN1XERName* elemName);
XER_API int xerEncBigIntN(ASN1CTXT* pctxt, const char* pvalue, const ASN1XERName* elemName);
XER_API int xerEncOctStrN(ASN1CTXT* pctxt, uint32_t nocts, const unsigned char* data,
                          const ASN1XERName* elemName);
XER_API int xerEncBitStrN(ASN1CTXT* pctxt, uint32_t nbits, const unsigned char* data,
                          const ASN1XERName* elemName, ASN1StrType strType);
XER_API int xerEncObjIdN(ASN1CTXT* pctxt, const ASN1OBJID* pvalue, const ASN1XERName* elemName);
XER_API int xerEncRelativeOIDN(ASN1CTXT* pctxt, const ASN1OBJID* pvalue, const ASN1XERName* elemName);
XER_API int xerEncBMPStrN(ASN1CTXT* pctxt, const Asn116BitCharString* pvalue, const ASN1XERName* elemName);
XER_API int xerEncUnivStrN(ASN1CTXT* pctxt, const Asn132BitCharString* pvalue, const ASN1XERName* elemName);

/* xerEncOpenType with the name as a record; a null record writes the text
   as a complete element of its own, as a null name does. */
XER_API int xerEncOpenTypeN(ASN1CTXT* pctxt, uint32_t length, const unsigned char* data,
                            const ASN1XERName* elemName);

#ifdef __cplusplus
}
#endif

#endif /* ASN1XERNAME_H */
