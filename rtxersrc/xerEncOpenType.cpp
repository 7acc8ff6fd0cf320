#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xerEncOpenType")

/* The text is captured XML and goes out as it is, in one write. */
extern "C" int xerEncOpenType(ASN1CTXT* pctxt, uint32_t length, const unsigned char* data,
                              const char* elemName) {
  if (data == nullptr && length != 0) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  int stat;
  if (elemName == nullptr) {
    /* A complete element of its own: its own line, and it counts as closed. */
    stat = xerEncIndent(pctxt);
    if (stat != 0) return XER_FAIL(pctxt, stat);
    pctxt->writerState = WRITER_START_TAG;
    stat = rtWriteBytes(pctxt, data, length);
    if (stat != 0) return XER_FAIL(pctxt, stat);
    pctxt->writerState = WRITER_END_TAG;
    return 0;
  }
  /* The state stays WRITER_START_TAG over the text, so the end tag follows
     on the same line. */
  stat = xerEncStartElement(pctxt, elemName, nullptr);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  stat = rtWriteBytes(pctxt, data, length);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  stat = xerEncEndElement(pctxt, elemName);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
