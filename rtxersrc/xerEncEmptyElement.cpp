#include "xerLeafWriter.h"

#define XER_UNIT XER_UNIT_OF("xerEncEmptyElement")

using xer::kTagBuf;
using xer::putText;

/* A complete element, as a start and an end tag are: WRITER_END_TAG, so that
   a document of it alone ends. A caller writing it inline, as the content
   of an element whose end tag follows on the same line, says so itself. */
int xerEncEmptyElement(ASN1CTXT* pctxt, const char* elemName, const char* attributes) {
  pctxt->writerState = WRITER_END_TAG;
  /* A null name is written as an empty one: "</>". */
  if (elemName == nullptr) elemName = "";
  unsigned char buf[kTagBuf];
  const unsigned char* const limit = buf + kTagBuf - 2;  /* keeps room for the "/>" */
  buf[0] = '<';
  unsigned char* p = putText(buf + 1, limit, elemName);
  if (p != nullptr && attributes != nullptr) {
    if (p == limit) {
      p = nullptr;
    } else {
      *p++ = ' ';
      p = putText(p, limit, attributes);
    }
  }
  int stat;
  if (p != nullptr) {
    *p++ = '/';
    *p++ = '>';
    stat = rtWriteBytes(pctxt, buf, static_cast<size_t>(p - buf));
  } else {
    stat = xerCopyPrefixedText(pctxt, "<", elemName);
    if (stat == 0 && attributes != nullptr) stat = xerCopyPrefixedText(pctxt, " ", attributes);
    if (stat == 0) stat = rtWriteBytes(pctxt, "/>", 2);
  }
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
