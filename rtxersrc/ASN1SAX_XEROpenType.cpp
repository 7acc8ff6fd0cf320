#include <csetjmp>
#include <cstring>

#include "xerCapture.h"

#define XER_UNIT XER_UNIT_OF("ASN1SAX_XEROpenType")

namespace {

/* The capture buffer's first size; it grows in the parent's heap. */
constexpr uint32_t kCaptureSize = 1024;

/* The ASN1XERState values the handler moves through. */
constexpr int32_t kStateStarted = 1;
constexpr int32_t kStateData = 2;
constexpr int32_t kStateComplete = 3;

/* The callbacks cannot return a status: the parse is left for the point the
   parent's caller armed. */
[[noreturn]] void leave(ASN1SAXOpenTypeHandler* h, int stat) {
  std::longjmp(h->parentCtxt->jmpBuf, stat);
}

/* A write after the record was last set may have moved the buffer from
   `before`: a record pointing there follows it, keeping its count, so it
   never points at freed memory. */
void followBuffer(ASN1SAXOpenTypeHandler* h, const unsigned char* before) {
  if (before != nullptr && h->openType->data == before)
    h->openType->data = h->captureCtxt.msgBuffer.data;
}

}  // namespace

extern "C" {

void asn1Sax_XEROpenType_init(ASN1CTXT* pctxt, ASN1SAXOpenTypeHandler* pHandler,
                              ASN1TOpenType* pOpenType) {
  pHandler->openType = nullptr;
  int stat = rtInitContext(&pHandler->captureCtxt, pctxt->initArg);
  if (stat != 0) std::longjmp(pctxt->jmpBuf, XER_FAIL(pctxt, stat));
  rtCtxtSetMsgMemHeap(&pHandler->captureCtxt, pctxt);
  /* A failure here is recorded on the capture context only. The buffer is
     still marked growable, so the first write tries again and, when memory
     is still short, fails with ERR_NO_MEMORY reported on the parent. */
  if (xerSetEncBufPtr(&pHandler->captureCtxt, nullptr, kCaptureSize, 1) != 0)
    pHandler->captureCtxt.msgBuffer.isDynamic = 1;
  pHandler->parentCtxt = pctxt;
  pHandler->openType = pOpenType;
  pHandler->startElement = asn1Sax_XEROpenType_startElement;
  pHandler->endElement = asn1Sax_XEROpenType_endElement;
  pHandler->characters = asn1Sax_XEROpenType_characters;
}

void asn1Sax_XEROpenType_startElement(void* pHandler, const char* name, const char** attrs) {
  auto* h = static_cast<ASN1SAXOpenTypeHandler*>(pHandler);
  ASN1CTXT* const cc = &h->captureCtxt;
  h->state = kStateStarted;
  cc->writerState = WRITER_START_TAG;
  if (h->level == h->startLevel) xerCaptureDropBlank(cc, 0);
  const unsigned char* const before = cc->msgBuffer.data;
  const int stat = xerCaptureStartTag(cc, name, attrs);
  followBuffer(h, before);
  if (stat != 0) leave(h, XER_FAIL(h->parentCtxt, stat));
  ++h->level;
}

void asn1Sax_XEROpenType_characters(void* pHandler, const char* chars, int length) {
  auto* h = static_cast<ASN1SAXOpenTypeHandler*>(pHandler);
  if (chars != nullptr && length > 0) {
    const unsigned char* const before = h->captureCtxt.msgBuffer.data;
    const int stat = xerCaptureCharData(&h->captureCtxt, chars, static_cast<size_t>(length));
    followBuffer(h, before);
    if (stat != 0) leave(h, XER_FAIL(h->parentCtxt, stat));
  }
  /* White space around the content may be dropped yet: it is no data. */
  if (h->level != h->startLevel || !xerCaptureIsBlank(chars, length > 0 ? static_cast<size_t>(length) : 0))
    h->state = kStateData;
}

void asn1Sax_XEROpenType_endElement(void* pHandler, const char* name) {
  auto* h = static_cast<ASN1SAXOpenTypeHandler*>(pHandler);
  ASN1CTXT* const cc = &h->captureCtxt;
  cc->writerState = WRITER_START_TAG;
  if (h->level == h->startLevel) {
    /* The open-type element's own end: the capture is complete, whatever
       the content, text after the last element included. */
    xerCaptureDropBlank(cc, 1);
    h->openType->data = cc->msgBuffer.data;
    h->openType->octetCount = cc->msgBuffer.index;
    h->state = kStateComplete;
    return;
  }
  int stat = xerCaptureEmptyElement(cc, name);
  if (stat == 0) stat = xerCaptureEndTag(cc, name);
  if (stat < 0) leave(h, XER_FAIL(h->parentCtxt, stat));
  /* The buffer may still move as capture goes on; the record is rewritten
     at every end event. */
  h->openType->data = cc->msgBuffer.data;
  h->openType->octetCount = cc->msgBuffer.index;
  if (--h->level == 0) h->state = kStateComplete;
}

void asn1Sax_XEROpenType_free(ASN1CTXT* pctxt, ASN1SAXOpenTypeHandler* pHandler) {
  (void)pctxt;
  if (pHandler->openType == nullptr) return;
  /* Detached, the text is forgotten by the capture context and stays in the
     parent's heap. */
  pHandler->captureCtxt.msgBuffer.data = nullptr;
  pHandler->captureCtxt.msgBuffer.size = 0;
  rtFreeContext(&pHandler->captureCtxt);
}

}  // extern "C"
