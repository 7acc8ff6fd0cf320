#include "xerLeafWriter.h"

#define XER_UNIT XER_UNIT_OF("xerEncNull")

using xer::kJoinLevels;
using xer::kTagBuf;
using xer::putIndent;
using xer::putText;

int xerEncNull(ASN1CTXT* pctxt, const char* elemName) {
  if (elemName == nullptr) elemName = "NULL";
  /* An empty name writes no tags, and a NULL value has no text: nothing is
     written, as for any value encoded without its element. */
  if (elemName[0] == '\0') {
    pctxt->writerState = WRITER_CONTENT;
    return 0;
  }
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
