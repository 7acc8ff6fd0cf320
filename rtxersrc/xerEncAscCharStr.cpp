#include <cstring>

#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xerEncAscCharStr")

/* A null value is written as an empty string. */
extern "C" int xerEncAscCharStr(ASN1CTXT* pctxt, const char* value, const char* elemName) {
  if (elemName == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  size_t len = value != nullptr ? std::strlen(value) : 0;
  // A short value: the whole element in one write.
  if (elemName[0] != '\0' && xer::putTextElement(pctxt, elemName, value, len)) return 0;
  int stat = xerEncStartElement(pctxt, elemName, nullptr);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  pctxt->writerState = WRITER_CONTENT;
  // The text writer takes a 32-bit length; a longer string goes in parts.
  const size_t kMaxPart = 0x40000000;
  while (len != 0) {
    const size_t part = len < kMaxPart ? len : kMaxPart;
    stat = xerPutCharStr(pctxt, value, static_cast<int32_t>(part));
    if (stat != 0) return XER_FAIL(pctxt, stat);
    value += part;
    len -= part;
  }
  stat = xerEncEndElement(pctxt, elemName);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
