#include "asn1XerSaxHandler.hpp"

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
