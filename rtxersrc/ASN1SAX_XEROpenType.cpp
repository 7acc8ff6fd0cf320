#include <csetjmp>
#include <cstring>

#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("ASN1SAX_XEROpenType")

namespace {

/* The capture buffer's first size; it grows in the parent's heap. */
constexpr uint32_t kCaptureSize = 1024;

/* The ASN1XERState values the handler moves through. */
constexpr int32_t kStateStarted = 1;
constexpr int32_t kStateData = 2;
constexpr int32_t kStateComplete = 3;

/* prefix, name and ">" in one write when they fit a tag buffer. */
int putTag(ASN1CTXT* pctxt, const char* prefix, const char* name) {
  unsigned char buf[xer::kTagBuf];
  const unsigned char* const limit = buf + sizeof buf;
  unsigned char* p = xer::putText(buf, limit, prefix);
  if (p != nullptr && name != nullptr) p = xer::putText(p, limit, name);
  if (p != nullptr && p != limit) {
    *p++ = '>';
    return rtWriteBytes(pctxt, buf, static_cast<size_t>(p - buf));
  }
  int stat = xerCopyPrefixedText(pctxt, prefix, name);
  return stat != 0 ? stat : rtWriteBytes(pctxt, ">", 1);
}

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

/* ------------------------------------------------------------------------ */
/* The capture steps, shared with ASN1CXerOpenType. They record nothing of
   their own; what they call records on the capture context. */

int xerCaptureStartTag(ASN1CTXT* pctxt, const char* name, const char* const* attrs) {
  if (attrs == nullptr || attrs[0] == nullptr) return putTag(pctxt, "<", name);
  int stat = xerCopyPrefixedText(pctxt, "<", name);
  if (stat == 0) stat = xerPutAttributes(pctxt, attrs);
  if (stat == 0) stat = rtWriteBytes(pctxt, ">", 1);
  return stat;
}

/* Always the escaping of non-canonical character data, whatever the
   capture context's flags: a carriage return must stay "&#13;" to survive
   being read again. */
int xerCaptureCharData(ASN1CTXT* pctxt, const char* chars, size_t length) {
  const uint16_t flags = pctxt->optionFlags;
  pctxt->optionFlags = static_cast<uint16_t>(flags & ~FLAG_CANONICAL);
  /* The escaping writer takes a 32-bit length; longer text goes in parts. */
  const size_t kMaxPart = 0x40000000;
  int stat = 0;
  while (length != 0 && stat == 0) {
    const size_t part = length < kMaxPart ? length : kMaxPart;
    stat = xerPutCharStr(pctxt, chars, static_cast<int32_t>(part));
    chars += part;
    length -= part;
  }
  pctxt->optionFlags = flags;
  return stat;
}

/* Start tags are written whole, with their attributes quoted and escaped,
   and character data is escaped, so the last ">" ends the last tag and the
   "<" before it begins that tag. It is the start tag of name when it does
   not end in "/>" and its text up to the first space is name. */
int xerCaptureEmptyElement(ASN1CTXT* pctxt, const char* name) {
  ASN1BUFFER& b = pctxt->msgBuffer;
  if (name == nullptr || b.data == nullptr || b.index < 2) return 0;
  const unsigned char* const gt = b.data + b.index - 1;
  if (*gt != '>' || gt[-1] == '/') return 0;
  const unsigned char* lt = gt;
  while (lt != b.data && *--lt != '<') {
  }
  if (*lt != '<') return 0;
  const unsigned char* const tagName = lt + 1;
  const void* space = std::memchr(tagName, ' ', static_cast<size_t>(gt - tagName));
  const size_t len = static_cast<size_t>(
      (space != nullptr ? static_cast<const unsigned char*>(space) : gt) - tagName);
  if (len != std::strlen(name) || std::memcmp(tagName, name, len) != 0) return 0;
  --b.index;
  const int stat = rtWriteBytes(pctxt, "/>", 2);
  if (stat != 0) {
    ++b.index;  // the ">" is still there: a failed write leaves the buffer as it was
    return stat;
  }
  return 1;
}

int xerCaptureEndTag(ASN1CTXT* pctxt, const char* name) { return putTag(pctxt, "</", name); }

/* Character data is escaped, so scanning back from the end the first ">"
   ends the last tag, and a carriage return reads "&#13;". */
void xerCaptureDropBlank(ASN1CTXT* pctxt, int atEnd) {
  ASN1BUFFER& b = pctxt->msgBuffer;
  if (b.data == nullptr) return;
  size_t i = b.index;
  while (i != 0) {
    const unsigned char c = b.data[i - 1];
    if (c == ' ' || c == '\t' || c == '\n') {
      --i;
    } else if (c == ';' && i >= 5 && std::memcmp(b.data + i - 5, "&#13;", 5) == 0) {
      i -= 5;
    } else if (c == '>' && atEnd) {
      break;
    } else {
      return;
    }
  }
  b.index = static_cast<uint32_t>(i);
}

int xerCaptureIsBlank(const char* chars, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const char c = chars[i];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return 0;
  }
  return 1;
}

/* ------------------------------------------------------------------------ */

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
