#include "asn1CXerOpenType.hpp"

#include "xerCapture.h"

namespace {

/* The capture buffer's first size over a message buffer's heap. */
constexpr int32_t kCaptureSize = 1024;

/* An Asn1TObject begins with the fields of an ASN1TOpenType, the only ones
   filled here. */
ASN1TOpenType* asOpenType(Asn1TObject& object) { return reinterpret_cast<ASN1TOpenType*>(&object); }

/* A write after the record was last set may have moved the buffer from
   `before`: a record pointing there follows it, keeping its count, so it
   never points at freed memory. */
void followBuffer(ASN1TOpenType* ot, const unsigned char* before, const ASN1CTXT* cc) {
  if (before != nullptr && ot->data == before) ot->data = cc->msgBuffer.data;
}

/* The record describes all that was captured so far. */
void setRecord(ASN1TOpenType* ot, ASN1XEREncodeBuffer& buffer) {
  ot->data = buffer.getMsgPtr();
  ot->octetCount = static_cast<uint32_t>(buffer.getMsgLen());
}

}  // namespace

ASN1CXerOpenType::ASN1CXerOpenType(ASN1TOpenType& ot)
    : openType(&ot), encodeBuffer(static_cast<uint8_t>(1)), captureCtxt(encodeBuffer.getCtxtPtr()) {}

ASN1CXerOpenType::ASN1CXerOpenType(Asn1TObject& ot) : ASN1CXerOpenType(*asOpenType(ot)) {}

ASN1CXerOpenType::ASN1CXerOpenType(ASN1MessageBufferIF& msgBuf, ASN1TOpenType& ot)
    : ASN1CType(msgBuf),
      openType(&ot),
      encodeBuffer(static_cast<uint8_t>(1), msgBuf.getCtxtPtr(), kCaptureSize),
      captureCtxt(encodeBuffer.getCtxtPtr()) {}

ASN1CXerOpenType::ASN1CXerOpenType(ASN1MessageBufferIF& msgBuf, Asn1TObject& ot)
    : ASN1CXerOpenType(msgBuf, *asOpenType(ot)) {}

ASN1CXerOpenType::ASN1CXerOpenType(const ASN1CXerOpenType& other)
    : ASN1CType(other),
      ASN1XERSAXDecodeHandler(other),
      openType(other.openType),
      encodeBuffer(other.encodeBuffer),
      captureCtxt(other.captureCtxt) {}

/* Over a message buffer the text is in that buffer's heap: the last holder
   of the capture context detaches it, so the context forgets it and it
   stays with the record. A copy that goes first leaves it alone, or the
   capture still running in the other would start over. A buffer of the
   object's own is left to its context, which frees it: detached, it would
   never be freed. */
ASN1CXerOpenType::~ASN1CXerOpenType() {
  if (mpMsgBuf == nullptr) return;
  const ASN1CtxtPtr share = encodeBuffer.getContext();
  if (share->getRefCount() == 2) {  // encodeBuffer's share and this one
    captureCtxt->msgBuffer.data = nullptr;
    captureCtxt->msgBuffer.size = 0;
  }
}

void ASN1CXerOpenType::startElement(const char*, const char*, const char* qName,
                                    const char* const* attrs) {
  state = XER_STATE_STARTED;
  captureCtxt->writerState = WRITER_START_TAG;
  if (level == startLevel) xerCaptureDropBlank(captureCtxt, 0);
  const unsigned char* const before = captureCtxt->msgBuffer.data;
  const int stat = xerCaptureStartTag(captureCtxt, qName, attrs);
  followBuffer(openType, before, captureCtxt);
  if (stat != 0) throwSAXException(stat, nullptr, 0);
  ++level;
}

void ASN1CXerOpenType::characters(const char* chars, uint32_t length) {
  if (chars != nullptr && length != 0) {
    const unsigned char* const before = captureCtxt->msgBuffer.data;
    const int stat = xerCaptureCharData(captureCtxt, chars, length);
    followBuffer(openType, before, captureCtxt);
    if (stat != 0) throwSAXException(stat, nullptr, 0);
  }
  // White space around the content may be dropped yet: it is no data.
  if (level != startLevel || !isBlankText(chars, chars != nullptr ? length : 0))
    state = XER_STATE_DATA;
}

void ASN1CXerOpenType::endElement(const char*, const char*, const char* qName) {
  captureCtxt->writerState = WRITER_START_TAG;
  if (isComplete()) {
    // The open-type element's own end: the capture is complete, whatever
    // the content, text after the last element included.
    xerCaptureDropBlank(captureCtxt, 1);
    setRecord(openType, encodeBuffer);
    state = XER_STATE_COMPLETE;
    return;
  }
  if (!isEmptyElement(qName)) {
    const int stat = xerCaptureEndTag(captureCtxt, qName);
    if (stat != 0) throwSAXException(stat, nullptr, 0);
  }
  setRecord(openType, encodeBuffer);
  if (--level == startLevel) state = XER_STATE_COMPLETE;
}


uint8_t ASN1CXerOpenType::isEmptyElement(const char* qName) {
  const int closed = xerCaptureEmptyElement(captureCtxt, qName);
  if (closed < 0) throwSAXException(closed, nullptr, 0);
  return closed != 0 ? 1 : 0;
}
