#include <cstring>

#include "xerLeafWriter.h"

#define XER_UNIT XER_UNIT_OF("xerEncEmptyElement")

using xer::kTagBuf;
using xer::putText;

namespace {

/* "<name attributes/>" straight into the message buffer when it fits the
   room left; false, nothing written, when it does not. */
inline bool putInPlace(ASN1CTXT* pctxt, const char* name, size_t nameLen, const char* attributes) {
  const size_t attrLen = attributes != nullptr ? std::strlen(attributes) : 0;
  unsigned char* p =
      xer::reserve(pctxt, 3 + nameLen + (attributes != nullptr ? 1 + attrLen : 0));
  if (p == nullptr) return false;
  *p++ = '<';
  p = xer::putBytes(p, name, nameLen);
  if (attributes != nullptr) {
    *p++ = ' ';
    p = xer::putBytes(p, attributes, attrLen);
  }
  *p++ = '/';
  *p++ = '>';
  xer::commit(pctxt, p);
  return true;
}

int putStaged(ASN1CTXT* pctxt, const char* elemName, const char* attributes) {
  unsigned char buf[kTagBuf] = {};  // cleared: g++ takes limit for a read of it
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

}  // namespace

/* A complete element, as a start and an end tag are: WRITER_END_TAG, so that
   a document of it alone ends. A caller writing it inline, as the content
   of an element whose end tag follows on the same line, says so itself. */
int xerEncEmptyElement(ASN1CTXT* pctxt, const char* elemName, const char* attributes) {
  pctxt->writerState = WRITER_END_TAG;
  /* A null name is written as an empty one: "</>". */
  if (elemName == nullptr) elemName = "";
  if (putInPlace(pctxt, elemName, std::strlen(elemName), attributes)) return 0;
  return putStaged(pctxt, elemName, attributes);
}

/* Failures are recorded by putStaged, under this unit as for the twin. */
int xerEncEmptyElementN(ASN1CTXT* pctxt, const ASN1XERName* elemName) {
  pctxt->writerState = WRITER_END_TAG;
  if (elemName == nullptr) return xerEncEmptyElement(pctxt, nullptr, nullptr);
  if (putInPlace(pctxt, elemName->name, elemName->len, nullptr)) return 0;
  return putStaged(pctxt, elemName->name, nullptr);
}
