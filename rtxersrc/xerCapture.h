#ifndef XERCAPTURE_H
#define XERCAPTURE_H

/* Private to the open-type capture: the steps that the capture handler and
   ASN1CXerOpenType share. Never installed. */

#include "xerInternal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The steps of open-type capture; they return a status and record nothing
   of their own. The start tag "<name>", with xerPutAttributes between name
   and ">"; the character data escaped as non-canonical content whatever the
   flags; the empty-element check (1: the last tag was name's start tag and
   now ends in "/>"; 0: it was not; or a status); and the end tag "</name>",
   for an element that the check did not close. */
int xerCaptureStartTag(ASN1CTXT* pctxt, const char* name, const char* const* attrs);
int xerCaptureCharData(ASN1CTXT* pctxt, const char* chars, size_t length);
int xerCaptureEmptyElement(ASN1CTXT* pctxt, const char* name);
int xerCaptureEndTag(ASN1CTXT* pctxt, const char* name);
/* White space directly inside the open-type element, around its content:
   drops the text written since the last tag when it is white space only
   (a carriage return is there as "&#13;"), at the element's end (atEnd) or,
   before a child of the open-type element, only when no tag was written
   yet. A run holding any other character is left whole. */
void xerCaptureDropBlank(ASN1CTXT* pctxt, int atEnd);
/* Whether the characters are XML white space only (none counts). */
int xerCaptureIsBlank(const char* chars, size_t length);

#ifdef __cplusplus
}
#endif

#endif /* XERCAPTURE_H */
