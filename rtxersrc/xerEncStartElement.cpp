#include <cstring>

#include "xerLeafWriter.h"

#define XER_UNIT XER_UNIT_OF("xerEncStartElement")

namespace {

using xer::kJoinLevels;
using xer::kTagBuf;
using xer::putIndent;
using xer::putBytes;

/* "<name attributes>" at p, or null when it does not end before limit. The
   lengths are measured first, so the copies go in a few moves each. */
unsigned char* putStartTag(unsigned char* p, const unsigned char* limit, const char* name,
                           const char* attrs) {
  const size_t nameLen = std::strlen(name);
  const size_t attrLen = attrs != nullptr ? std::strlen(attrs) : 0;
  if (2 + nameLen + (attrs != nullptr ? 1 + attrLen : 0) > static_cast<size_t>(limit - p))
    return nullptr;
  *p++ = '<';
  p = putBytes(p, name, nameLen);
  if (attrs != nullptr) {
    *p++ = ' ';
    p = putBytes(p, attrs, attrLen);
  }
  *p++ = '>';
  return p;
}

/* The line break, indentation and tag straight into the message buffer
   when they fit the room left; false, nothing written, when they do not. */
inline bool putInPlace(ASN1CTXT* pctxt, const xer::Name& name, const char* attributes) {
  const size_t attrLen = attributes != nullptr ? std::strlen(attributes) : 0;
  const size_t total = xer::indentSize(pctxt) + 2 + name.len + (attributes != nullptr ? 1 + attrLen : 0);
  unsigned char* p = xer::reserve(pctxt, total);
  if (p == nullptr) return false;
  p = xer::putLineStart(pctxt, p, total);
  if (attributes == nullptr) {
    p = xer::putStart(p, name);
  } else {
    *p++ = '<';
    p = putBytes(p, name.s, name.len);
    *p++ = ' ';
    p = putBytes(p, attributes, attrLen);
    *p++ = '>';
  }
  xer::commit(pctxt, p);
  pctxt->writerState = WRITER_START_TAG;
  return true;
}

/* The tag through a local buffer, or in pieces when it is too long for it. */
int putStaged(ASN1CTXT* pctxt, const char* elemName, const char* attributes) {
  const bool indent = (pctxt->optionFlags & FLAG_CANONICAL) == 0;
  const unsigned level = pctxt->indentLevel;
  const bool joined = indent && level <= kJoinLevels;
  int stat;

  if (indent && !joined) {
    stat = xerEncIndent(pctxt);
    if (stat != 0) return XER_FAIL(pctxt, stat);
  }
  if (!joined) pctxt->writerState = WRITER_START_TAG;
  unsigned char buf[kTagBuf];
  unsigned char* end = putStartTag(joined ? putIndent(buf, level) : buf, buf + kTagBuf, elemName,
                                   attributes);
  if (end != nullptr) {
    stat = rtWriteBytes(pctxt, buf, static_cast<size_t>(end - buf));
    /* Nothing of a joined write went out: the line break failed first, and
       the state stays as it was. */
    if (stat != 0) return xerEncStartTagFailed(pctxt, stat, joined);
    pctxt->writerState = WRITER_START_TAG;
    return 0;
  }

  /* Too long for the buffer: indentation, then the tag in pieces. */
  if (joined) {
    stat = xerEncIndent(pctxt);
    if (stat != 0) return XER_FAIL(pctxt, stat);
    pctxt->writerState = WRITER_START_TAG;
  }
  stat = xerCopyPrefixedText(pctxt, "<", elemName);
  if (stat == 0 && attributes != nullptr) stat = xerCopyPrefixedText(pctxt, " ", attributes);
  if (stat == 0) stat = rtWriteBytes(pctxt, ">", 1);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

}  // namespace

int xerEncStartElement(ASN1CTXT* pctxt, const char* elemName, const char* attributes) {
  if (elemName == nullptr || elemName[0] == '\0') return 0;
  if (putInPlace(pctxt, xer::nameOf(elemName), attributes)) return 0;
  return putStaged(pctxt, elemName, attributes);
}

/* Failures are recorded by putStaged, under this unit as for the twin. */
int xerEncStartElementN(ASN1CTXT* pctxt, const ASN1XERName* elemName) {
  if (elemName == nullptr || elemName->len == 0) return 0;
  if (putInPlace(pctxt, xer::nameOf(elemName), nullptr)) return 0;
  return putStaged(pctxt, elemName->name, nullptr);
}

int xerEncStartTagFailed(ASN1CTXT* pctxt, int stat, bool indented) {
  if (indented) xerEncIndentFailed(pctxt, stat);
  return XER_FAIL(pctxt, stat);
}
