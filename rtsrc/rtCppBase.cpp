/*
 * Puts a C++ layer over the C runtime: exceptions that carry a status, a context shared by
 * counting, message buffers, and the bases of control classes and streams. Each message buffer or
 * stream here creates its own ASN1Context, while a control class takes the context of the buffer
 * it is built on, so both work on the same ASN1CTXT. Encode and Decode hand the stored buffer to
 * EncodeTo and DecodeFrom, whose versions here only return ERR_NOT_SUPPORTED.
 */
#include <cstdio>
#include <cstring>
#include <new>

#include "asn1rtcpp.hpp"

// Exceptions

ASN1RTLException::~ASN1RTLException() {}

const char* ASN1RTLException::what() const noexcept { return rtErrStatusText(mStatus); }

RTLError::~RTLError() {}

OSCStreamException::OSCStreamException(int status, int sysErrno)
    : ASN1RTLException(status), mSysErrno(sysErrno), mText() {
  // The text is built only when there is an errno to add. Otherwise mText stays empty and what()
  // falls back to the plain status text.
  if (sysErrno != 0)
    std::snprintf(mText, sizeof mText, "%s: %s", rtErrStatusText(status), std::strerror(sysErrno));
}

OSCStreamException::~OSCStreamException() {}

const char* OSCStreamException::what() const noexcept {
  return mText[0] != '\0' ? mText : ASN1RTLException::what();
}

// Contexts

ASN1Context::ASN1Context(void* initArg) : mRefCount(0) {
  // Cannot fail for a context that exists.
  rtInitContext(&mCtxt, initArg);
}

ASN1Context::~ASN1Context() { rtFreeContext(&mCtxt); }

void ASN1CtxtPtr::releaseShare() {
  // The count lives in the context itself, so whichever pointer drops the last share deletes it.
  if (mp != nullptr && --mp->mRefCount == 0) delete mp;
  mp = nullptr;
}

ASN1CtxtPtr& ASN1CtxtPtr::reset(ASN1Context* pctxt) {
  // The new share is taken before the old one is dropped. Resetting to the context already held,
  // with a count of 1, goes 1, 2, 1; the other order would reach 0 and delete it.
  if (pctxt != nullptr) ++pctxt->mRefCount;
  releaseShare();
  mp = pctxt;
  return *this;
}

// Message buffers

ASN1MessageBufferIF::~ASN1MessageBufferIF() {}

unsigned char* ASN1MessageBufferIF::getMsgCopy() { return nullptr; }

unsigned char* ASN1MessageBufferIF::getMsgPtr() { return nullptr; }

void ASN1MessageBufferIF::init() {}

int ASN1MessageBufferIF::initBuffer(const char*) { return ERR_NOT_SUPPORTED; }

int ASN1MessageBufferIF::initBuffer(const uint16_t*) { return ERR_NOT_SUPPORTED; }

int ASN1MessageBufferIF::initBuffer(ASN1MemBuf&) { return ERR_NOT_SUPPORTED; }

ASN1MessageBuffer::ASN1MessageBuffer(Type bufferType)
    : mpContext(new ASN1Context()), mBufferType(bufferType) {}

ASN1MessageBuffer::~ASN1MessageBuffer() {}

unsigned char* ASN1MessageBuffer::getMsgCopy() {
  const ASN1BUFFER& b = getCtxtPtr()->msgBuffer;
  if (b.data == nullptr || b.index == 0) return nullptr;
  // The extra byte holds a closing zero that index does not count: a 5-byte message gives a 6-byte
  // array. The caller owns the array and must release it with delete[].
  unsigned char* copy = new unsigned char[b.index + 1];
  std::memcpy(copy, b.data, b.index);
  copy[b.index] = 0;
  return copy;
}

int ASN1MessageBuffer::initBuffer(const char* text) {
  // Null memory would make rtInitContextBuffer install a growable buffer of
  // unset bytes; null text is the empty text instead. Decoders only read.
  static const char kEmpty[1] = "";
  if (text == nullptr) text = kEmpty;
  unsigned char* p = reinterpret_cast<unsigned char*>(const_cast<char*>(text));
  return rtInitContextBuffer(getCtxtPtr(), p, static_cast<uint32_t>(std::strlen(text)));
}

int ASN1MessageBuffer::initBuffer(const uint16_t*) { return ERR_NOT_SUPPORTED; }

int ASN1MessageBuffer::initBuffer(ASN1MemBuf& memBuf) {
  if (memBuf.buffer == nullptr) return initBuffer(static_cast<const char*>(nullptr));
  // Only the bytes between startIndex and usedCount are used: 4 and 10 give 6 bytes starting at
  // offset 4. They are not copied here.
  return rtInitContextBuffer(getCtxtPtr(), memBuf.buffer + memBuf.startIndex,
                             memBuf.usedCount - memBuf.startIndex);
}

// Control classes

ASN1CType::ASN1CType(ASN1MessageBufferIF& msgBuf)
    : mpMsgBuf(&msgBuf), mpContext(msgBuf.getContext()) {}

ASN1CType::~ASN1CType() {}

int ASN1CType::Encode() { return mpMsgBuf != nullptr ? EncodeTo(*mpMsgBuf) : ERR_BAD_PARAM; }

int ASN1CType::Decode() { return mpMsgBuf != nullptr ? DecodeFrom(*mpMsgBuf) : ERR_BAD_PARAM; }

int ASN1CType::EncodeTo(ASN1MessageBufferIF&) { return ERR_NOT_SUPPORTED; }

int ASN1CType::DecodeFrom(ASN1MessageBufferIF&) { return ERR_NOT_SUPPORTED; }

ASN1CTXT* ASN1CType::getCtxtPtr() const {
  return mpContext.get() != nullptr ? mpContext->GetPtr() : nullptr;
}

// Streams

ASN1Stream::ASN1Stream() : mpContext(new ASN1Context()) {}

ASN1Stream::~ASN1Stream() {}

int ASN1Stream::close() { return rtStreamClose(getCtxtPtr()); }

int ASN1Stream::flush() { return rtStreamBufFlush(getCtxtPtr()); }

uint8_t ASN1Stream::isA(Type) { return 0; }
