#include "xerLeafWriter.h"

#define XER_UNIT XER_UNIT_OF("xerEncOpenType")

namespace {

/* The text is captured XML and goes out as it is, in one write; a null
   name writes it as a complete element of its own. */
int enc(ASN1CTXT* pctxt, uint32_t length, const unsigned char* data, const xer::Name* name) {
  if (data == nullptr && length != 0) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  int stat;
  if (name == nullptr) {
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
  stat = xer::encStartTag(pctxt, *name);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  stat = rtWriteBytes(pctxt, data, length);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  stat = xer::encEndTag(pctxt, *name);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

}  // namespace

extern "C" int xerEncOpenType(ASN1CTXT* pctxt, uint32_t length, const unsigned char* data,
                              const char* elemName) {
  if (elemName == nullptr) return enc(pctxt, length, data, nullptr);
  const xer::Name name = xer::nameOf(elemName);
  return enc(pctxt, length, data, &name);
}

extern "C" int xerEncOpenTypeN(ASN1CTXT* pctxt, uint32_t length, const unsigned char* data,
                               const ASN1XERName* elemName) {
  if (elemName == nullptr) return enc(pctxt, length, data, nullptr);
  const xer::Name name = xer::nameOf(elemName);
  return enc(pctxt, length, data, &name);
}
