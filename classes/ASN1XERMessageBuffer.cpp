/*
 * Implements the message buffers that hold XER text on its way out of an encoder or into a parser,
 * each working through the run-time context behind getCtxtPtr(). An encode buffer sets up its
 * memory in the constructor, where a failing status becomes an RTLError, and can later write the
 * finished text to a file. A decode buffer only notes its source, which is a file name, a block of
 * memory or a stream; decodeXML hands that source to the reader. Copies of a stream buffer share
 * the stream through a counted StreamShare, and the last one to go deletes it.
 */
#include <cstdio>

#include "asn1XerMsgBuf.hpp"

#define DECBUF_UNIT "..\\..\\classes\\ASN1XERDecodeBuffer"

namespace {

// Throws on positive statuses as well as negative ones. Called from a constructor, it means that
// the buffer never comes to exist.
void check(int stat) {
  if (stat != 0) throw RTLError(stat);
}

// A negative size is refused before the cast, which would turn -1 into 4294967295; zero passes.
uint32_t checkedSize(int32_t size) {
  check(size < 0 ? ERR_BAD_PARAM : 0);
  return static_cast<uint32_t>(size);
}

}  // namespace

// Common base

ASN1XERMessageBuffer::ASN1XERMessageBuffer(Type bufferType) : ASN1MessageBuffer(bufferType) {}

ASN1XERMessageBuffer::~ASN1XERMessageBuffer() {}

void ASN1XERMessageBuffer::setOpenType() { rtCtxtSetFlag(getCtxtPtr(), FLAG_OPEN_TYPE); }

// Encode buffer

ASN1XEREncodeBuffer::ASN1XEREncodeBuffer() : ASN1XERMessageBuffer(XER_ENCODE_BUFFER) {
  check(xerSetEncBufPtr(getCtxtPtr(), nullptr, 0, 0));
}

ASN1XEREncodeBuffer::ASN1XEREncodeBuffer(uint8_t canonical) : ASN1XERMessageBuffer(XER_ENCODE_BUFFER) {
  check(xerSetEncBufPtr(getCtxtPtr(), nullptr, 0, canonical));
}

ASN1XEREncodeBuffer::ASN1XEREncodeBuffer(uint8_t canonical, ASN1CTXT* pctxt, int32_t initBufSize)
    : ASN1XERMessageBuffer(XER_ENCODE_BUFFER) {
  const uint32_t size = checkedSize(initBufSize);
  check(pctxt == nullptr ? ERR_BAD_PARAM : 0);
  // The heap is chosen before the buffer is set up, so that the first allocation already comes
  // from the heap of pctxt. The text then lives no longer than that heap.
  rtCtxtSetMsgMemHeap(getCtxtPtr(), pctxt);
  check(xerSetEncBufPtr(getCtxtPtr(), nullptr, size, canonical));
}

ASN1XEREncodeBuffer::ASN1XEREncodeBuffer(unsigned char* pMsgBuf, int32_t msgBufLen)
    : ASN1XERMessageBuffer(XER_ENCODE_BUFFER) {
  // The caller's memory is used in place, so it has to outlive the encoding.
  check(xerSetEncBufPtr(getCtxtPtr(), pMsgBuf, checkedSize(msgBufLen), 0));
}

ASN1XEREncodeBuffer::ASN1XEREncodeBuffer(unsigned char* pMsgBuf, int32_t msgBufLen,
                                         uint8_t canonical, uint8_t openType)
    : ASN1XERMessageBuffer(XER_ENCODE_BUFFER) {
  check(xerSetEncBufPtr(getCtxtPtr(), pMsgBuf, checkedSize(msgBufLen), canonical));
  if (openType) setOpenType();
}

ASN1XEREncodeBuffer::~ASN1XEREncodeBuffer() {}

// Only the write position goes back to the start: memory and flags stay, and the next encoding
// overwrites the old text.
void ASN1XEREncodeBuffer::init() { getCtxtPtr()->msgBuffer.index = 0; }

uint8_t ASN1XEREncodeBuffer::isA(Type bufferType) { return bufferType == XER_ENCODE_BUFFER; }

void ASN1XEREncodeBuffer::setCanonical() { rtCtxtSetFlag(getCtxtPtr(), FLAG_CANONICAL); }

// Returns the number of bytes written, which is 0 for a null file or an empty message. The file
// stays open for the caller.
int32_t ASN1XEREncodeBuffer::write(FILE* fp) {
  const int len = getMsgLen();
  if (fp == nullptr || len <= 0) return 0;
  return static_cast<int32_t>(std::fwrite(getMsgPtr(), 1, static_cast<size_t>(len), fp));
}

// Returns -1 when the name is null or cannot be opened. Opening with "wb" empties an existing file
// even if there is no text to write.
int32_t ASN1XEREncodeBuffer::write(const char* fileName) {
  FILE* fp = fileName != nullptr ? std::fopen(fileName, "wb") : nullptr;
  if (fp == nullptr) return -1;
  const int32_t n = write(fp);
  std::fclose(fp);
  return n;
}

// Decode buffer

// Copies of a stream-kind buffer share one of these; the last to go deletes
// the stream.
struct ASN1XERDecodeBuffer::StreamShare {
  OSCInputStream* stream;
  // The number of buffers that hold this share, starting at 1 for the one that made it.
  unsigned count;
};

// The file is not opened here, so a wrong name shows only in decodeXML.
ASN1XERDecodeBuffer::ASN1XERDecodeBuffer(const char* xmlFile)
    : ASN1XERMessageBuffer(XER_DECODE_BUFFER), sourceLength(0), sourceKind(SOURCE_FILE),
      streamShare(nullptr) {
  source.fileName = xmlFile;
}

ASN1XERDecodeBuffer::ASN1XERDecodeBuffer(const unsigned char* msgbuf, uint32_t length,
                                         uint8_t openType, ASN1Context* pContext)
    : ASN1XERMessageBuffer(XER_DECODE_BUFFER), sourceLength(length), sourceKind(SOURCE_MEMORY),
      streamShare(nullptr) {
  // The given context comes in before setOpenType, so that the flag is set in the context the
  // buffer will use. The bytes at msgbuf are not copied and must last until they are parsed.
  if (pContext != nullptr) mpContext = pContext;
  source.data = msgbuf;
  if (openType) setOpenType();
}

// The stream has to come from new, as the buffer takes it over. A constructor's handler rethrows
// when it ends, so the caller still gets the exception but must not delete the stream again.
ASN1XERDecodeBuffer::ASN1XERDecodeBuffer(OSCInputStream& inputStream, uint8_t openType) try
    : ASN1XERMessageBuffer(XER_DECODE_BUFFER), sourceLength(0), sourceKind(SOURCE_STREAM),
      streamShare(new StreamShare{&inputStream, 1}) {
  source.stream = &inputStream;
  if (openType) setOpenType();
} catch (...) {
  // The stream was handed over: it goes with the buffer that failed to be.
  delete &inputStream;
}

ASN1XERDecodeBuffer::ASN1XERDecodeBuffer(const ASN1XERDecodeBuffer& other)
    : ASN1XERMessageBuffer(other), source(other.source), sourceLength(other.sourceLength),
      sourceKind(other.sourceKind), streamShare(other.streamShare) {
  if (streamShare != nullptr) ++streamShare->count;
}

ASN1XERDecodeBuffer& ASN1XERDecodeBuffer::operator=(const ASN1XERDecodeBuffer& other) {
  // The new share is taken before the old one goes: assigning a buffer to
  // itself, or to a copy of itself, keeps the stream.
  StreamShare* incoming = other.streamShare;
  // Assigning a sole owner to itself takes the count from 1 to 2, and releaseStream brings it back
  // to 1, so nothing is deleted.
  if (incoming != nullptr) ++incoming->count;
  releaseStream();
  ASN1XERMessageBuffer::operator=(other);
  source = other.source;
  sourceLength = other.sourceLength;
  sourceKind = other.sourceKind;
  streamShare = incoming;
  return *this;
}

ASN1XERDecodeBuffer::~ASN1XERDecodeBuffer() { releaseStream(); }

void ASN1XERDecodeBuffer::releaseStream() {
  if (streamShare != nullptr && --streamShare->count == 0) {
    delete streamShare->stream;
    delete streamShare;
  }
  // Cleared so that a second call does nothing.
  streamShare = nullptr;
}

// Fails if the reader returns a negative status or if the context holds an error after the parse.
int ASN1XERDecodeBuffer::decodeXML(OSXMLReader* pReader) {
  ASN1CTXT* pctxt = getCtxtPtr();
  if (pReader == nullptr) return rtErrSetData(&pctxt->errorInfo, ERR_BAD_PARAM, DECBUF_UNIT, __LINE__);
  // A failure left from an earlier parse must not fail this one.
  rtErrReset(pctxt);
  int stat = 0;
  switch (sourceKind) {
    case SOURCE_FILE: stat = pReader->parse(source.fileName); break;
    case SOURCE_MEMORY: stat = pReader->parse(source.data, sourceLength); break;
    case SOURCE_STREAM: stat = pReader->parse(*source.stream); break;
  }
  if (stat < 0) return rtErrSetData(&pctxt->errorInfo, stat, DECBUF_UNIT, __LINE__);
  // An error that was recorded during the parse comes back from here even if the reader itself
  // returned 0.
  return pctxt->errorInfo.status;
}

int ASN1XERDecodeBuffer::initBuffer(const char* text) { return ASN1MessageBuffer::initBuffer(text); }

int ASN1XERDecodeBuffer::initBuffer(const uint16_t*) { return ERR_NOT_SUPPORTED; }

int ASN1XERDecodeBuffer::initBuffer(ASN1MemBuf& memBuf) {
  // A handler that copied into spare room itself may have passed the limit
  // by the byte the memory buffer keeps for the NUL.
  ASN1CTXT* pctxt = getCtxtPtr();
  // A limit of 0 means none. With a limit of 100 and startIndex 20, a usedCount of 120 is accepted
  // and 121 gives ERR_TOO_BIG.
  const uint32_t limit = rtCtxtGetMaxTextSize(pctxt);
  if (memBuf.buffer != nullptr && limit != 0 && memBuf.usedCount - memBuf.startIndex > limit)
    return rtErrSetData(&pctxt->errorInfo, ERR_TOO_BIG, DECBUF_UNIT, __LINE__);
  return ASN1MessageBuffer::initBuffer(memBuf);
}

uint8_t ASN1XERDecodeBuffer::isA(Type bufferType) { return bufferType == XER_DECODE_BUFFER; }

void ASN1XERDecodeBuffer::throwSAXException(int32_t status, const char* file, int32_t line) {
  throw OSRTSAXExceptionImpl(status, file, line);
}
