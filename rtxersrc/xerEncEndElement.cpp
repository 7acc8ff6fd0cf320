#include <cstring>

#include "xerLeafWriter.h"

#define XER_UNIT XER_UNIT_OF("xerEncEndElement")

namespace {

using xer::kJoinLevels;
using xer::kTagBuf;
using xer::putBytes;
using xer::putIndent;

/* "</name>" at p, or null when it does not end before limit. */
unsigned char* putEndTag(unsigned char* p, const unsigned char* limit, const char* name) {
  const size_t nameLen = std::strlen(name);
  if (3 + nameLen > static_cast<size_t>(limit - p)) return nullptr;
  *p++ = '<';
  *p++ = '/';
  p = putBytes(p, name, nameLen);
  *p++ = '>';
  return p;
}

/* Only an element whose content ended with a child element closes on a
   line of its own. */
inline bool onOwnLine(const ASN1CTXT* pctxt) {
  return pctxt->writerState == WRITER_END_TAG && (pctxt->optionFlags & FLAG_CANONICAL) == 0;
}

/* The tag, on a line of its own when it goes there, straight into the
   message buffer when it fits the room left; false, nothing written, when
   it does not. */
inline bool putInPlace(ASN1CTXT* pctxt, const xer::Name& name) {
  const bool indent = onOwnLine(pctxt);
  const size_t total = (indent ? 1 + 3 * static_cast<size_t>(pctxt->indentLevel) : 0) + 3 + name.len;
  unsigned char* p = xer::reserve(pctxt, total);
  if (p == nullptr) return false;
  if (indent) p = xer::putIndentIn(p, pctxt->indentLevel, total);
  xer::commit(pctxt, xer::putEnd(p, name));
  pctxt->writerState = WRITER_END_TAG;
  return true;
}

/* The tag through a local buffer, or in pieces when it is too long for it. */
int putStaged(ASN1CTXT* pctxt, const char* elemName) {
  const bool indent = onOwnLine(pctxt);
  const unsigned level = pctxt->indentLevel;
  const bool joined = indent && level <= kJoinLevels;
  int stat;

  if (indent && !joined) {
    stat = xerEncIndent(pctxt);
    if (stat != 0) return XER_FAIL(pctxt, stat);
  }
  pctxt->writerState = WRITER_END_TAG;
  unsigned char buf[kTagBuf];
  unsigned char* end = putEndTag(joined ? putIndent(buf, level) : buf, buf + kTagBuf, elemName);
  if (end != nullptr) {
    stat = rtWriteBytes(pctxt, buf, static_cast<size_t>(end - buf));
    if (stat != 0) {
      /* Nothing of a joined write went out: the line break failed first. */
      if (joined) xerEncIndentFailed(pctxt, stat);
      return XER_FAIL(pctxt, stat);
    }
    return 0;
  }

  /* Too long for the buffer: indentation, then the tag in pieces. */
  if (joined) {
    stat = xerEncIndent(pctxt);
    if (stat != 0) return XER_FAIL(pctxt, stat);
  }
  stat = xerCopyPrefixedText(pctxt, "</", elemName);
  if (stat == 0) stat = rtWriteBytes(pctxt, ">", 1);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

}  // namespace

int xerEncEndElement(ASN1CTXT* pctxt, const char* elemName) {
  if (elemName == nullptr || elemName[0] == '\0') return 0;
  if (putInPlace(pctxt, xer::nameOf(elemName))) return 0;
  return putStaged(pctxt, elemName);
}

/* Failures are recorded by putStaged, under this unit as for the twin. */
int xerEncEndElementN(ASN1CTXT* pctxt, const ASN1XERName* elemName) {
  if (elemName == nullptr || elemName->len == 0) return 0;
  if (putInPlace(pctxt, xer::nameOf(elemName))) return 0;
  return putStaged(pctxt, elemName->name);
}
