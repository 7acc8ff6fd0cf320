#ifndef ASN1XEROPENTYPE_H
#define ASN1XEROPENTYPE_H

/* Open types: values held as XML text, and the capture handler that collects them from SAX events. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An open-type value: XML text, not NUL-terminated. */
typedef struct ASN1TOpenType {
  uint32_t octetCount;
  const unsigned char* data;
} ASN1TOpenType;

/* An object of an information object class: begins like ASN1TOpenType;
   only the first two fields are filled here. */
typedef struct Asn1TObject {
  uint32_t octetCount;
  const unsigned char* data;
  void* decoded;
  int32_t index;
} Asn1TObject;

/* Writes an open type's text, unescaped and unchecked. A null name puts it
   on a new indented line as a complete element; a non-empty name wraps it in
   that element on one line; an empty name writes the text alone.
   ERR_BAD_PARAM for null text of non-zero length, the statuses of the writer. */
XER_API int xerEncOpenType(ASN1CTXT* pctxt, uint32_t length, const unsigned char* data,
                           const char* elemName);

/* Copies the message text (up to its NUL) into the heap as the open type's
   text, without a NUL. ERR_NO_MEMORY, unrecorded, leaves octetCount set and
   data null. An Asn1TObject is filled through a cast. */
XER_API int xerDecOpenType(ASN1CTXT* pctxt, ASN1TOpenType* pvalue);

/* ------------------------------------------------------------------------ */
/* Capture handler                                                          */

/* The callbacks take the handler record as their first argument; their
   types are those of libexpat's element and character handlers, so they can
   be installed there directly with the record as user data. attrs is a
   null-terminated array of name and value pointers, or null. */
typedef void (*ASN1SAXStartElementFunc)(void* pHandler, const char* name, const char** attrs);
typedef void (*ASN1SAXEndElementFunc)(void* pHandler, const char* name);
typedef void (*ASN1SAXCharactersFunc)(void* pHandler, const char* chars, int length);

/* Captures the SAX events of an open type's content as XML text in the
   parent context's heap. Clear the record before init: state, level and
   startLevel must start at 0. state moves through the ASN1XERState values
   1 (a start event), 2 (character data) and 3 (complete: level back at 0). */
typedef struct ASN1SAXOpenTypeHandler {
  ASN1SAXStartElementFunc startElement;
  ASN1SAXEndElementFunc endElement;
  ASN1SAXCharactersFunc characters;
  ASN1CTXT* parentCtxt;      /* receives error records; its heap holds the text */
  void* reserved;
  int32_t state;
  int32_t level;             /* captured elements now open */
  int32_t startLevel;        /* level at which nothing is open */
  ASN1TOpenType* openType;   /* the value filled; null until init has set up captureCtxt */
  ASN1CTXT captureCtxt;      /* the text is written into its message buffer */
} ASN1SAXOpenTypeHandler;

/* Sets up the capture into pOpenType: the record's callbacks and a capture
   context whose canonical message buffer grows in pctxt's heap. */
XER_API void asn1Sax_XEROpenType_init(ASN1CTXT* pctxt, ASN1SAXOpenTypeHandler* pHandler,
                                      ASN1TOpenType* pOpenType);

/* The events of the content, in document order. Start tags keep their
   attributes as name="value", character data and attribute values are
   escaped, and an element without content becomes an empty-element tag.
   The open type is updated at every captured end event. Pass the
   open-type element's own end too (an end event with nothing open): it
   completes the open type, text after the last element included, and sets
   state 3, whatever the content. White space alone directly inside the
   open-type element, before its first child and after its last, is
   dropped; text holding any other character is kept whole, and everything
   inside captured elements as delivered. A failure is
   recorded on the parent context and ends the parse with longjmp to its
   jmpBuf, the status as the value: call them from C frames only. */
XER_API void asn1Sax_XEROpenType_startElement(void* pHandler, const char* name,
                                              const char** attrs);
XER_API void asn1Sax_XEROpenType_characters(void* pHandler, const char* chars, int length);
XER_API void asn1Sax_XEROpenType_endElement(void* pHandler, const char* name);

/* Releases the capture context; the text stays in the parent's heap,
   referenced by the open type. pctxt is not used. Also after a jump. */
XER_API void asn1Sax_XEROpenType_free(ASN1CTXT* pctxt, ASN1SAXOpenTypeHandler* pHandler);

#ifdef __cplusplus
}
#endif

#endif /* ASN1XEROPENTYPE_H */
