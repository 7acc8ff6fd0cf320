#include <cstring>

#include "xerLeafWriter.h"

using xer::kTagBuf;
using xer::putIndent;

namespace {

unsigned char* put(unsigned char* p, const char* bytes, size_t n) { return xer::putBytes(p, bytes, n); }

}  // namespace

int xerEncJoinedElement(ASN1CTXT* pctxt, const char* elemName, const char* attributes,
                        const char* text, size_t len, bool emptyElement) {
  if (elemName == nullptr || elemName[0] == '\0') return 0;
  const bool indent = (pctxt->optionFlags & FLAG_CANONICAL) == 0;
  const unsigned level = pctxt->indentLevel;

  /* Measured first: the name is copied twice, and the sum decides. putIndent
     may write up to 15 bytes beyond the indentation, which the margin keeps
     inside the buffer. */
  const size_t nameLen = std::strlen(elemName);
  const size_t attrLen = attributes != nullptr ? std::strlen(attributes) : 0;
  const size_t total = (indent ? 1 + 3 * level : 0) + 2 * nameLen + 5 +
                       (attributes != nullptr ? 1 + attrLen : 0) + len + (emptyElement ? 3 : 0);
  if (nameLen > kTagBuf || attrLen > kTagBuf || len > kTagBuf || total + 15 > kTagBuf) return 0;

  unsigned char buf[kTagBuf];
  unsigned char* p = indent ? putIndent(buf, level) : buf;
  *p++ = '<';
  p = put(p, elemName, nameLen);
  if (attributes != nullptr) {
    *p++ = ' ';
    p = put(p, attributes, attrLen);
  }
  *p++ = '>';
  if (emptyElement) *p++ = '<';
  if (len != 0) p = put(p, text, len);
  if (emptyElement) p = put(p, "/>", 2);
  p = put(p, "</", 2);
  p = put(p, elemName, nameLen);
  *p++ = '>';

  const int stat = rtWriteBytes(pctxt, buf, static_cast<size_t>(p - buf));
  /* The write is all or nothing, so the start tag's first byte failed. */
  if (stat != 0) return xerEncStartTagFailed(pctxt, stat, indent);
  pctxt->writerState = WRITER_END_TAG;
  return 1;
}
