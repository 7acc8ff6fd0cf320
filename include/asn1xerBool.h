#ifndef ASN1XERBOOL_H
#define ASN1XERBOOL_H

/* Boolean, NULL, named value and enumeration codecs. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes a BOOLEAN element holding <true/> (any non-zero value) or <false/>.
   A null name selects "BOOLEAN"; an empty name writes the value alone. */
XER_API int xerEncBool(ASN1CTXT* pctxt, uint8_t value, const char* elemName);

/* Writes <true/> or <false/> alone and leaves WRITER_CONTENT. */
XER_API int xerEncBoolValue(ASN1CTXT* pctxt, uint8_t value);

/* Plain-XML twins of the two above: the element text is true or false. */
XER_API int xmlEncBool(ASN1CTXT* pctxt, uint8_t value, const char* elemName);
XER_API int xmlEncBoolValue(ASN1CTXT* pctxt, uint8_t value);

/* Writes a NULL value as an empty element on its own line, <NULL/> for a
   null name, and leaves WRITER_END_TAG. An empty name writes nothing and
   leaves WRITER_CONTENT. */
XER_API int xerEncNull(ASN1CTXT* pctxt, const char* elemName);

/* Writes <elemName attributes><valueName/></elemName>, the XER form of an
   ENUMERATED value and other values written by name. A null or empty element
   name writes the empty element of the value name alone; attributes may be
   null. */
XER_API int xerEncNamedValue(ASN1CTXT* pctxt, const char* valueName, const char* elemName,
                             const char* attributes);

/* Plain-XML twin: the value name is the element text. A null or empty value
   name writes no text. */
XER_API int xmlEncNamedValue(ASN1CTXT* pctxt, const char* valueName, const char* elemName,
                             const char* attributes);

/* Writes the identifier alone, unchanged, as element content; null or empty
   writes nothing. */
XER_API int xmlEncEnum(ASN1CTXT* pctxt, const char* identifier);

/* Reads the text at msgBuffer.data + index: true gives 1, false gives 0
   (the names of the empty elements of the XER form). White space around the
   word is skipped. Anything else fails with ERR_BAD_VALUE, and *pvalue is
   left as it was. */
XER_API int xerDecBool(ASN1CTXT* pctxt, uint8_t* pvalue);

/* Plain-XML twin: also takes 1 and 0. */
XER_API int xmlDecBool(ASN1CTXT* pctxt, uint8_t* pvalue);

#ifdef __cplusplus
}
#endif

#endif /* ASN1XERBOOL_H */
