#ifndef ASN1XERTIME_H
#define ASN1XERTIME_H

/* GeneralizedTime and UTCTime codecs. In memory a time is its ASN.1 string;
   in the document it is an XML Schema dateTime. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes a GeneralizedTime string as a dateTime element. The name is
   required (ERR_BAD_PARAM when null; empty: the text alone, no tags). The
   status of rtParseGeneralizedTime or rtMakeXmlDateTime comes back before
   anything is written. */
XER_API int xmlEncGeneralizedTime(ASN1CTXT* pctxt, const char* value, const char* elemName);

/* The same for a UTCTime string, read with rtParseUTCTime. */
XER_API int xmlEncUTCTime(ASN1CTXT* pctxt, const char* value, const char* elemName);

/* Reads the dateTime text at msgBuffer.data + index (XML white space around
   it is allowed) and sets *ppvalue to its GeneralizedTime normal form, taken
   from the context's heap. Fails with the status of rtParseXmlDateTime or
   rtMakeGeneralizedTime; *ppvalue is then unchanged. */
XER_API int xmlDecGeneralizedTime(ASN1CTXT* pctxt, const char** ppvalue);

/* The same with the UTCTime normal form (rtMakeUTCTime): the year must lie
   in 1950 to 2049, and local times and fractions of a second are refused. */
XER_API int xmlDecUTCTime(ASN1CTXT* pctxt, const char** ppvalue);

#ifdef __cplusplus
}
#endif

#endif /* ASN1XERTIME_H */
