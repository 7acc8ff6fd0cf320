#ifndef XERINTERNAL_H
#define XERINTERNAL_H

/* Private to the library: the failure macros and the internal routines that
   several units share. Never installed. */

#include "asn1xer.h"

/* Each unit defines XER_UNIT, its relative source path, before using this:
     #define XER_UNIT XER_UNIT_OF("xerEncInt")
   XER_FAIL records stat under the unit and the current line and returns it.
   A unit records only in its own file, so that the line is one of the
   unit's; the inline helpers of the private headers return their failures
   unrecorded for the calling unit to record. */
#define XER_FAIL(pctxt, stat) rtErrSetData(&(pctxt)->errorInfo, (stat), XER_UNIT, __LINE__)

#define XER_UNIT_OF(name) "..\\..\\rtxersrc\\" name

#ifdef __cplusplus
extern "C" {
#endif

/* Writes prefix and then name, each unchanged; a null prefix writes nothing
   at all. Returns the first failure of rtWriteBytes unrecorded. */
int xerCopyPrefixedText(ASN1CTXT* pctxt, const char* prefix, const char* name);

/* Writes length bytes through the escape table of character data, staged
   in 80-byte pieces. Records failures under xerPutCharStr. */
int xerPutCharStr(ASN1CTXT* pctxt, const char* text, int32_t length);

/* Writes one character as escaped UTF-8. Records failures under xerEncChar. */
int xerEncChar(ASN1CTXT* pctxt, uint32_t ch);

/* Writes ' name="value"' for each pair of a null-terminated array of name and
   value pointers (null: nothing), each value escaped for an attribute: &amp;
   &lt; &quot; and &#9; &#10; &#13;. Records failures under xerPutAttributes. */
int xerPutAttributes(ASN1CTXT* pctxt, const char* const* attrs);

#ifdef __cplusplus
}
#endif

#endif /* XERINTERNAL_H */
