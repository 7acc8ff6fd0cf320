#include "asn1XerSaxHandler.hpp"

#include "asn1xer.h"

namespace {

bool isXmlSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

ASN1XERSAXDecodeHandler::ASN1XERSAXDecodeHandler()
    : state(XER_STATE_INITIAL),
      auxValue(0),
      level(0),
      startLevel(0),
      typeName(nullptr),
      errorStatus(0),
      errorFile(nullptr),
      errorLine(0) {}

ASN1XERSAXDecodeHandler::~ASN1XERSAXDecodeHandler() {}

void ASN1XERSAXDecodeHandler::characters(const char*, uint32_t) {}

void ASN1XERSAXDecodeHandler::endElement(const char*, const char*, const char*) {}

void ASN1XERSAXDecodeHandler::startElement(const char*, const char*, const char*,
                                           const char* const*) {}

void ASN1XERSAXDecodeHandler::startDocument() {}

void ASN1XERSAXDecodeHandler::endDocument() {}

void ASN1XERSAXDecodeHandler::finalize() {}

void ASN1XERSAXDecodeHandler::init(int32_t lvl) {
  state = XER_STATE_INITIAL;
  level = lvl;
  startLevel = lvl;
}

void ASN1XERSAXDecodeHandler::throwSAXException(int32_t status, const char* file, int32_t line) {
  static_cast<OSXMLErrorInfo*>(this)->setErrorInfo(status, file, line);
  throw OSRTSAXExceptionImpl(status, file, line);
}

void ASN1XERSAXDecodeHandler::resetErrorInfo() { errorStatus = 0; }

void ASN1XERSAXDecodeHandler::setErrorInfo(int32_t status, const char* file, int32_t line) {
  errorStatus = status;
  errorFile = file;
  errorLine = line;
}

int32_t ASN1XERSAXDecodeHandler::getErrorInfo(int32_t* status, const char** file, int32_t* line) {
  if (errorStatus == 0) return 0;
  if (status != nullptr) *status = errorStatus;
  if (file != nullptr) *file = errorFile;
  if (line != nullptr) *line = errorLine;
  return 1;
}

ASN1CTXT* ASN1XERSAXDecodeHandler::finalizeMemBuf(ASN1MessageBufferIF* msgBuf, ASN1MemBuf& memBuf) {
  if (msgBuf == nullptr) throw RTLError(ERR_BAD_PARAM);
  ASN1CTXT* pctxt = msgBuf->getCtxtPtr();
  // Room for the NUL: usually there already, as text was collected.
  int stat = memBuf.buffer != nullptr && memBuf.bufsize != memBuf.usedCount
                 ? 0
                 : rtMemBufPreAllocate(&memBuf, 1);
  if (stat == 0) stat = msgBuf->initBuffer(memBuf);
  if (stat != 0) throw RTLError(stat);
  // The room made above is there, so the NUL goes in without moving the text;
  // as with xerFinalizeMemBuf it is not counted, so finalizing again adds nothing.
  memBuf.buffer[memBuf.usedCount] = 0;
  return pctxt;
}

int32_t ASN1XERSAXDecodeHandler::appendEscapeChar(ASN1MemBuf& text, const char* name,
                                                  bool nulAllowed) {
  const int ch = xerGetEscapeChar(name);
  if (ch < 0 || (ch == 0 && !nulAllowed)) return ERR_BAD_VALUE;
  const unsigned char c = static_cast<unsigned char>(ch);
  const int stat = rtMemBufAppend(&text, &c, 1);
  return stat != 0 ? stat : ch;
}

/* The element is kept in text as a NUL, its name and a NUL: no reader
   delivers U+0000 as character data, so the marks cannot be mistaken for
   text, and a second element finds them in front of it. */
int ASN1XERSAXDecodeHandler::valueElementStart(ASN1MemBuf& text, const char* name) {
  if (text.buffer != nullptr) {
    const unsigned char* const p = text.buffer + text.startIndex;
    for (uint32_t i = 0, n = text.usedCount - text.startIndex; i < n; ++i)
      if (!isXmlSpace(p[i])) return ERR_BAD_VALUE;
  }
  text.usedCount = text.startIndex;
  const size_t len = name != nullptr ? strlen(name) : 0;
  if (len == 0 || len > UINT32_MAX - 2) return ERR_BAD_VALUE;
  int stat = rtMemBufSet(&text, 0, 1);
  if (stat == 0) stat = rtMemBufAppend(&text, name, static_cast<uint32_t>(len));
  if (stat == 0) stat = rtMemBufSet(&text, 0, 1);
  return stat;
}

int ASN1XERSAXDecodeHandler::valueElementEnd(ASN1MemBuf& text, bool numberAllowed) {
  if (text.buffer == nullptr) return numberAllowed ? 0 : ERR_BAD_VALUE;  // nothing came
  unsigned char* const p = text.buffer + text.startIndex;
  const uint32_t n = text.usedCount - text.startIndex;
  if (n != 0 && p[0] == 0) {
    const unsigned char* const end = static_cast<const unsigned char*>(memchr(p + 1, 0, n - 1));
    if (end == nullptr) return ERR_BAD_VALUE;  // not marks that valueElementStart wrote
    const uint32_t len = static_cast<uint32_t>(end - (p + 1));
    for (const unsigned char* q = end + 1; q != p + n; ++q)
      if (!isXmlSpace(*q)) return ERR_BAD_VALUE;
    memmove(p, p + 1, len);
    text.usedCount = text.startIndex + len;
    return 0;
  }
  if (!numberAllowed) return ERR_BAD_VALUE;
  uint32_t i = 0;
  while (i < n && isXmlSpace(p[i])) ++i;
  // Text that begins with a letter is a word (INF, NaN, PLUS-INFINITY as
  // text), no BASIC-XER real; other text is the decoder's to read.
  if (i < n && (charClassTable[p[i]] & (CC_UPPER | CC_LOWER)) != 0) return ERR_BAD_VALUE;
  return 0;
}
