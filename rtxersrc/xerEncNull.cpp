#include "xerLeafWriter.h"

#define XER_UNIT XER_UNIT_OF("xerEncNull")

using xer::kJoinLevels;
using xer::kTagBuf;
using xer::putIndent;
using xer::putText;

namespace {

/* The element through a local buffer, or in pieces when it is too long or
   too deeply indented for it. */
int putStaged(ASN1CTXT* pctxt, const char* elemName) {
  int stat;
  const bool indent = (pctxt->optionFlags & FLAG_CANONICAL) == 0;
  if (!indent || pctxt->indentLevel <= kJoinLevels) {
    /* The line break, the indentation and the element in one write. */
    unsigned char buf[kTagBuf];
    unsigned char* p = indent ? putIndent(buf, pctxt->indentLevel) : buf;
    *p++ = '<';
    p = putText(p, buf + kTagBuf - 2, elemName);
    if (p != nullptr) {
      *p++ = '/';
      *p++ = '>';
      stat = rtWriteBytes(pctxt, buf, static_cast<size_t>(p - buf));
      if (stat != 0) {
        /* All or nothing: the line break failed first. */
        if (indent) xerEncIndentFailed(pctxt, stat);
        return XER_FAIL(pctxt, stat);
      }
      pctxt->writerState = WRITER_END_TAG;
      return 0;
    }
  }
  stat = xerEncIndent(pctxt);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  stat = xerEncEmptyElement(pctxt, elemName, nullptr);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  /* A complete element: the enclosing end tag goes on a line of its own. */
  pctxt->writerState = WRITER_END_TAG;
  return 0;
}

/* An empty name writes no tags, and a NULL value has no text: nothing is
   written, as for any value encoded without its element. */
inline int encNull(ASN1CTXT* pctxt, const xer::Name& name) {
  if (name.len == 0) {
    pctxt->writerState = WRITER_CONTENT;
    return 0;
  }
  if (xer::putEmptyElement(pctxt, name, (pctxt->optionFlags & FLAG_CANONICAL) == 0)) return 0;
  return putStaged(pctxt, name.s);
}

}  // namespace

int xerEncNull(ASN1CTXT* pctxt, const char* elemName) {
  return encNull(pctxt, xer::nameOf(elemName != nullptr ? elemName : "NULL"));
}

/* Failures are recorded by putStaged, under this unit as for the twin. */
int xerEncNullN(ASN1CTXT* pctxt, const ASN1XERName* elemName) {
  if (elemName == nullptr) return xerEncNull(pctxt, nullptr);
  return encNull(pctxt, xer::nameOf(elemName));
}
