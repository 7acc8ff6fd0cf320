#ifndef ASN1XER_H
#define ASN1XER_H

/* XER run-time: the document writer, the decoding text helpers and the
   character-string codecs, over the context record of asn1rt.h. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------ */
/* Document and element framing                                             */

/* Installs an output buffer: the caller's memory of size bytes, or, given
   null, the context's growable buffer with that initial size (0: default).
   Stores a NUL at its first byte (when it has one), sets WRITER_INITIAL and,
   when canonical is non-zero, FLAG_CANONICAL; a false value does not clear
   the flag. Fails with the status of rtInitContextBuffer. */
XER_API int xerSetEncBufPtr(ASN1CTXT* pctxt, unsigned char* bufaddr, uint32_t bufsiz,
                            uint8_t canonical);

/* Resets the writer state and indentLevel and writes the XML declaration,
   without a line break after it. */
XER_API int xerEncStartDocument(ASN1CTXT* pctxt);

/* Writes a start tag on a new line indented by indentLevel (no line break
   or indentation when canonical), with " attributes" when attributes is not
   null. A null or empty name writes nothing. */
XER_API int xerEncStartElement(ASN1CTXT* pctxt, const char* elemName, const char* attributes);

/* Writes an end tag; on a new indented line only when an element was
   completed last (WRITER_END_TAG). A null or empty name writes nothing. */
XER_API int xerEncEndElement(ASN1CTXT* pctxt, const char* elemName);

/* Writes <name attributes/> where it stands, without a line break, and
   leaves WRITER_END_TAG, as an end tag does: a document of it alone ends.
   A null name is written as an empty one. */
XER_API int xerEncEmptyElement(ASN1CTXT* pctxt, const char* elemName, const char* attributes);

/* A line break and 3 spaces per indentLevel; nothing when canonical. */
XER_API int xerEncIndent(ASN1CTXT* pctxt);

/* A line break, canonical or not. */
XER_API int xerEncNewLine(ASN1CTXT* pctxt);

/* Writes the text unchanged; null or empty writes nothing. Returns the
   status of rtWriteBytes unrecorded. */
XER_API int xerCopyText(ASN1CTXT* pctxt, const char* text);

/* Ends the document. With a stream attached it flushes the stream,
   whatever the state. Otherwise the writer must stand after a completed
   element at level 0 (else ERR_BAD_STATE); a NUL is written after the
   message and not counted in its length. */
XER_API int xerEncEndDocument(ASN1CTXT* pctxt);

/* The first byte of the message, and its length in bytes (the NUL written
   by xerEncEndDocument is not counted). */
XER_API unsigned char* xerGetMsgPtr(ASN1CTXT* pctxt);
XER_API int32_t xerGetMsgLen(ASN1CTXT* pctxt);

/* ------------------------------------------------------------------------ */
/* Decoding text helpers                                                    */

/* One entry of the table searched by xerGetSeqElemIdx. */
typedef struct ASN1SeqElemEntry {
  const char* name;     /* element name; may be null */
  uint8_t skipOnMatch;  /* the search may pass over this entry when its name matches */
} ASN1SeqElemEntry;

/* Installs the caller's text as the message to decode. bufsiz is the text's
   length; no decoder reads past it or needs a NUL after it (a NUL within it
   ends the text). Sets WRITER_INITIAL. */
XER_API int xerSetDecBufPtr(ASN1CTXT* pctxt, const unsigned char* bufaddr, uint32_t bufsiz);

/* NUL-terminates the data collected in a memory buffer and installs it as the
   message of the buffer's owning context, with msgBuffer.size the text's
   length. The NUL is not counted in usedCount, so a second call installs the
   same text and more data may still be appended. Returns the status of rtMemBufPreAllocate
   unrecorded; the context is then unchanged. */
XER_API int xerFinalizeMemBuf(ASN1MemBuf* pMemBuf);

/* Bytes before the NUL; 0 for null. */
XER_API int32_t xerTextLength(const char* text);

/* True when both texts are present and equal byte for byte. */
XER_API uint8_t xerCmpText(const char* text1, const char* text2);

/* A NUL-terminated copy of text in the context's heap; null for a null text
   or when the heap is exhausted (nothing is recorded). */
XER_API char* xerTextToCStr(ASN1CTXT* pctxt, const char* text);

/* Searches the table from startIdx while the index is below count: an entry
   whose name (or the searched name) is null, or differs from the searched
   name, ends the search with its index; an equal name ends it with -1 unless
   the entry may be passed over. -1 when the table is exhausted. */
XER_API int32_t xerGetSeqElemIdx(const char* elemName, const ASN1SeqElemEntry* tab,
                                 int32_t count, int32_t startIdx);

/* ------------------------------------------------------------------------ */
/* Character data and character strings                                     */

/* Writes an 8-bit string element. The value is UTF-8, written unchanged
   but for escapes of markup and control characters; text that is not strict
   UTF-8 or holds U+FFFE or U+FFFF is ERR_BAD_UTF8, and nothing is written.
   Empty content is "<name/>" in CANONICAL-XER. The name is required
   (ERR_BAD_PARAM for null); an empty name writes the text alone. */
XER_API int xerEncAscCharStr(ASN1CTXT* pctxt, const char* value, const char* elemName);

/* Writes a BMPString or UniversalString element, each character as UTF-8.
   A null name selects "BMPString" or "UniversalString". A character XML
   cannot carry (a surrogate unit, U+FFFE, U+FFFF, a value above U+10FFFF)
   is ERR_BAD_CHAR_VALUE, and nothing is written. Empty content is
   "<name/>" in CANONICAL-XER. */
XER_API int xerEncBMPStr(ASN1CTXT* pctxt, const Asn116BitCharString* pvalue, const char* elemName);
XER_API int xerEncUnivStr(ASN1CTXT* pctxt, const Asn132BitCharString* pvalue, const char* elemName);

/* Writes a NUL-terminated string of 16-bit characters as an element, with
   the checks of xerEncBMPStr. The name is required (ERR_BAD_PARAM for
   null). */
XER_API int xerEncUniCharStr(ASN1CTXT* pctxt, const uint16_t* value, const char* elemName);

/* Writes count 16-bit characters as escaped UTF-8 character data, each unit
   by itself: a surrogate unit, U+FFFE or U+FFFF is ERR_BAD_CHAR_VALUE, and
   nothing is written. */
XER_API int xerEncUniCharData(ASN1CTXT* pctxt, const uint16_t* value, uint32_t count);

/* Writes length bytes of text unchanged, with no escaping; null text or a
   length of 0 or less writes nothing. Returns the status of rtWriteBytes
   unrecorded. */
XER_API int xerEncXmlCharData(ASN1CTXT* pctxt, const char* text, int32_t length);

/* The message text (up to its first NUL, at most msgBuffer.size bytes from
   the buffer's start; no NUL needed after it) as a NUL-terminated copy in
   the heap: its UTF-8 bytes unchanged. ERR_BAD_UTF8 for text that is not
   strict UTF-8, ERR_NO_MEMORY; the output pointer is set only on success.
   The two decoders behave alike. */
XER_API int xerDecDynAscCharStr(ASN1CTXT* pctxt, const char** ppvalue);

XER_API int xerDecDynUTF8Str(ASN1CTXT* pctxt, const char** ppvalue);

/* Decodes the message text (bounded as for xerDecDynAscCharStr) into 16-bit
   or 32-bit characters taken from the heap. ERR_BAD_UTF8, ERR_NO_MEMORY;
   ERR_BAD_VALUE from xerDecBMPStr for a character above U+FFFF, which 16
   bits cannot hold. */
XER_API int xerDecBMPStr(ASN1CTXT* pctxt, Asn116BitCharString* pvalue);
XER_API int xerDecUnivStr(ASN1CTXT* pctxt, Asn132BitCharString* pvalue);

/* The character that an escape element of a character string stands for:
   "nul" gives 0, "soh" 1, ... "is1" 31 (the control characters of X.680);
   -1 for any other name or null. Decode handlers use it to turn <soh/>
   back into its character. */
XER_API int xerGetEscapeChar(const char* elemName);

/* After a failed decode through a generated xerDecode... entry point: the
   path of the element at fault, "/PersonnelRecords/PersonnelRecord[3]/number"
   (a list's items and a repeated element numbered from 1), "" when the
   failure is outside any element or nothing failed; cut to
   ASN_K_MAXERRPATH - 1 bytes, ending in "..." when cut. Valid until the
   next decode in the context. Null for a null context. */
XER_API const char* xerGetErrorPath(const ASN1CTXT* pctxt);
/* The reader's line and column (from 1) of the last failed decode; 0 and
   0 when the reader gave none. Returns 1 when a position is known, else 0. */
XER_API int xerGetErrorPosition(const ASN1CTXT* pctxt, int32_t* line, int32_t* column);
/* Records a failure for the two above: the path (null: none) and the
   position. Called by the generated entry points. */
XER_API void xerSetDecodeError(ASN1CTXT* pctxt, const char* path, int32_t line, int32_t column);

#ifdef __cplusplus
}
#endif

/* The value codecs, one header a family. */
#include "asn1xerInt.h"
#include "asn1xerBool.h"
#include "asn1xerReal.h"
#include "asn1xerOctStr.h"
#include "asn1xerBitStr.h"
#include "asn1xerObjId.h"
#include "asn1xerTime.h"
#include "asn1xerOpenType.h"
#include "asn1xerCheck.h"
#include "asn1xerName.h"

#endif /* ASN1XER_H */
