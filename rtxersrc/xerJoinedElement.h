#ifndef XERJOINEDELEMENT_H
#define XERJOINEDELEMENT_H

/* Private to the value encoders that write short elements: the whole element
   as one write. */

#include "xerInternal.h"

/* Writes an element whose content is the len bytes of text (or, when
   emptyElement, <text/>) as one write: the indentation and start tag as
   xerEncStartElement writes them, the content, and the end tag, leaving
   WRITER_END_TAG; returns 1. Returns 0 and writes nothing when the name is
   null or empty or the element, indentation included, does not fit
   xer::kTagBuf: the caller then writes it in pieces. A failed write has
   written nothing; it is recorded as a failure of the start tag's line break
   (xerEncNewLine, xerEncIndent, xerEncStartElement; only the last when
   canonical) and returned for the caller to record again; the writer state
   is then unchanged. */
int xerEncJoinedElement(ASN1CTXT* pctxt, const char* elemName, const char* attributes,
                        const char* text, size_t len, bool emptyElement);

namespace xer {

/* A value's element: joined as above when it can be, else the start tag,
   WRITER_CONTENT, the content through writeContent() and the end tag.
   text and len are the content as the joined write gives it. Failures are
   recorded under unit. */
template <typename WriteContent>
int encValueElement(ASN1CTXT* pctxt, const char* elemName, const char* attributes,
                    const char* text, size_t len, bool emptyElement, WriteContent writeContent,
                    const char* unit) {
  int stat = xerEncJoinedElement(pctxt, elemName, attributes, text, len, emptyElement);
  if (stat > 0) return 0;
  if (stat < 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  stat = xerEncStartElement(pctxt, elemName, attributes);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  pctxt->writerState = WRITER_CONTENT;
  stat = writeContent();
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  stat = xerEncEndElement(pctxt, elemName);
  if (stat != 0) return XER_FAIL_UNIT(pctxt, stat, unit);
  return 0;
}

}  // namespace xer

#endif /* XERJOINEDELEMENT_H */
