#ifndef ASN1RTCPP_HPP
#define ASN1RTCPP_HPP

// Class bases of the base run-time layer: contexts and their counted owner,
// message buffers, streams, control classes and exceptions.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <exception>

#include "asn1rt.h"

// ---------------------------------------------------------------------------
// Exceptions. The classes turn a failing status into one of these, thrown by
// value; what() is the status's description.

class XER_API ASN1RTLException : public std::exception {
 public:
  explicit ASN1RTLException(int status) : mStatus(status) {}
  ~ASN1RTLException() override;
  int getStatus() const { return mStatus; }
  const char* what() const noexcept override;

 protected:
  int mStatus;
};

// A failure of a message buffer or of a handler's buffer operations.
class XER_API RTLError : public ASN1RTLException {
 public:
  explicit RTLError(int status) : ASN1RTLException(status) {}
  ~RTLError() override;
};

// A failure of a stream: opening its device or writing to it. sysErrno is
// the errno of the system call that failed (EPIPE, EAGAIN for a send timeout
// that ran out), 0 when none is known; what() then adds the system's text.
class XER_API OSCStreamException : public ASN1RTLException {
 public:
  explicit OSCStreamException(int status, int sysErrno = 0);
  ~OSCStreamException() override;
  int getSysErrno() const { return mSysErrno; }
  const char* what() const noexcept override;

 private:
  int mSysErrno;
  char mText[128];  // "write to the output stream failed: Broken pipe"
};

// ---------------------------------------------------------------------------
// Contexts

class ASN1CtxtPtr;

// Owns one context record, initialised at construction and released at
// destruction. Made with new and shared through ASN1CtxtPtr, which deletes
// it when the last pointer lets go. Not copyable.
class XER_API ASN1Context {
 public:
  // initArg is that of rtInitContext: null or a const OSRTAllocator*.
  explicit ASN1Context(void* initArg = nullptr);
  virtual ~ASN1Context();
  ASN1Context(const ASN1Context&) = delete;
  ASN1Context& operator=(const ASN1Context&) = delete;

  ASN1CTXT* GetPtr() { return &mCtxt; }
  const ASN1CTXT* GetPtr() const { return &mCtxt; }
  // The status recorded last, 0 when none.
  int getStatus() const { return mCtxt.errorInfo.status; }
  // The number of counted pointers that hold this context.
  unsigned getRefCount() const { return mRefCount; }

 private:
  friend class ASN1CtxtPtr;
  ASN1CTXT mCtxt;
  unsigned mRefCount;
};

// A counted pointer to an ASN1Context: copies share the context, and the
// last one to go deletes it. Null is a valid value. The count is not
// atomic: the shares of one context serve one thread at a time.
class XER_API ASN1CtxtPtr {
 public:
  ASN1CtxtPtr() : mp(nullptr) {}
  // Takes a share of pctxt (made with new), which may be null.
  ASN1CtxtPtr(ASN1Context* pctxt) : mp(pctxt) { acquire(); }  // NOLINT: converting on purpose
  ASN1CtxtPtr(const ASN1CtxtPtr& other) : mp(other.mp) { acquire(); }
  ~ASN1CtxtPtr() { releaseShare(); }
  ASN1CtxtPtr& operator=(const ASN1CtxtPtr& other) { return reset(other.mp); }
  ASN1CtxtPtr& operator=(ASN1Context* pctxt) { return reset(pctxt); }

  ASN1Context* get() const { return mp; }
  ASN1Context* operator->() const { return mp; }
  ASN1Context& operator*() const { return *mp; }
  operator ASN1Context*() const { return mp; }  // NOLINT: converting on purpose

 private:
  void acquire() {
    if (mp != nullptr) ++mp->mRefCount;
  }
  void releaseShare();
  // The new share is taken before the old one goes, so assigning a pointer
  // to itself (or to another holder of the same context) keeps it alive.
  ASN1CtxtPtr& reset(ASN1Context* pctxt);

  ASN1Context* mp;
};

// ---------------------------------------------------------------------------
// Message buffers

// The face of every message buffer and stream: its context and its message.
class XER_API ASN1MessageBufferIF {
 public:
  // Kinds of buffer; the values below 4 belong to other encoding rules.
  enum Type { XER_ENCODE_BUFFER = 4, XER_DECODE_BUFFER = 5 };

  ASN1MessageBufferIF() {}
  ASN1MessageBufferIF(const ASN1MessageBufferIF&) {}
  ASN1MessageBufferIF& operator=(const ASN1MessageBufferIF&) { return *this; }
  virtual ~ASN1MessageBufferIF();

  virtual ASN1CtxtPtr getContext() = 0;
  virtual ASN1CTXT* getCtxtPtr() = 0;
  // A copy of the message made with new[] (the caller deletes it with
  // delete[]), or null; null here.
  virtual unsigned char* getMsgCopy();
  // The first byte of the message, or null; null here.
  virtual unsigned char* getMsgPtr();
  // Prepares the buffer for the next message; nothing here.
  virtual void init();
  // Point the context at text to decode: NUL-terminated 8-bit text,
  // 16-bit text, or the data collected in a memory buffer. A status;
  // ERR_NOT_SUPPORTED here.
  virtual int initBuffer(const char* text);
  virtual int initBuffer(const uint16_t* text);
  virtual int initBuffer(ASN1MemBuf& memBuf);
  // True when the buffer is of the given kind.
  virtual uint8_t isA(Type bufferType) = 0;

  // The status recorded last on the context, 0 when none.
  int getStatus() { return getCtxtPtr()->errorInfo.status; }
};

// A message buffer over a context of its own (or one it shares): copies and
// assignment share the context.
class XER_API ASN1MessageBuffer : public ASN1MessageBufferIF {
 public:
  typedef ::RTLError RTLError;

  ASN1MessageBuffer(const ASN1MessageBuffer& other) = default;
  ASN1MessageBuffer& operator=(const ASN1MessageBuffer& other) = default;
  ~ASN1MessageBuffer() override;

  ASN1CtxtPtr getContext() override { return mpContext; }
  ASN1CTXT* getCtxtPtr() override { return mpContext->GetPtr(); }
  // A copy of the msgBuffer.index bytes written so far, followed by a NUL
  // that is not counted; null when nothing is written.
  unsigned char* getMsgCopy() override;
  unsigned char* getMsgPtr() override { return getCtxtPtr()->msgBuffer.data; }
  // 8-bit text: the context's message covers the text, msgBuffer.size its
  // length without the NUL (null text: the empty text).
  int initBuffer(const char* text) override;
  int initBuffer(const uint16_t* text) override;
  // The context's message covers the bytes from startIndex to usedCount;
  // nothing is added to them.
  int initBuffer(ASN1MemBuf& memBuf) override;

 protected:
  // A new context of its own; std::bad_alloc when there is no memory.
  explicit ASN1MessageBuffer(Type bufferType);

  ASN1CtxtPtr mpContext;
  Type mBufferType;
};

// ---------------------------------------------------------------------------
// Control classes

// Base of the classes that pair a value with a message buffer. Encode and
// Decode work on the buffer given at construction, EncodeTo and DecodeFrom
// on the buffer given; a class that does not override them answers
// ERR_NOT_SUPPORTED. The buffer's context is kept alive by the object.
class XER_API ASN1CType {
 public:
  ASN1CType(const ASN1CType& other) = default;
  ASN1CType& operator=(const ASN1CType& other) = default;
  virtual ~ASN1CType();

  // EncodeTo or DecodeFrom on the construction buffer; ERR_BAD_PARAM when
  // the object was made without one.
  virtual int Encode();
  virtual int Decode();
  virtual int EncodeTo(ASN1MessageBufferIF& msgBuf);
  virtual int DecodeFrom(ASN1MessageBufferIF& msgBuf);

  // The construction buffer's context, or null.
  ASN1CTXT* getCtxtPtr() const;

 protected:
  ASN1CType() : mpMsgBuf(nullptr) {}
  explicit ASN1CType(ASN1MessageBufferIF& msgBuf);

  ASN1MessageBufferIF* mpMsgBuf;
  ASN1CtxtPtr mpContext;
};

// ---------------------------------------------------------------------------
// Streams

// Base of streams.
class XER_API OSCStream {
 public:
  virtual ~OSCStream() {}
  virtual int close() = 0;
  virtual int flush() { return 0; }
};

// A source of bytes, read in chunks.
class XER_API OSCInputStream : public OSCStream {
 public:
  // Reads up to size bytes into buffer: the count read, 0 at the end of the
  // input, or a negative status.
  virtual long read(unsigned char* buffer, size_t size) = 0;
};

// An output stream over a context: the device is attached to the context,
// so every byte the encoders write on it goes to the device. Copies and
// assignment share the context and its device, which is released with the
// last of them (flushed, and closed when the context opened it).
class XER_API ASN1Stream : public OSCStream, public ASN1MessageBufferIF {
 public:
  ASN1Stream();
  ASN1Stream(const ASN1Stream& other) = default;
  ASN1Stream& operator=(const ASN1Stream& other) = default;
  ~ASN1Stream() override;

  // Flushes and detaches the device (rtStreamClose); 0 when none is
  // attached. Every later write on the context, from any copy, fails with
  // ERR_NO_STREAM until a buffer or a stream is set on it.
  int close() override;
  // Writes out what is staged and flushes the device (rtStreamBufFlush):
  // ERR_NO_STREAM, ERR_WRITE_FAILED.
  int flush() override;

  ASN1CtxtPtr getContext() override { return mpContext; }
  ASN1CTXT* getCtxtPtr() override { return mpContext->GetPtr(); }
  // A stream is no message buffer: false for every kind.
  uint8_t isA(Type bufferType) override;

 protected:
  ASN1CtxtPtr mpContext;
};

// Reads a file: by name (opened here, closed by close or destruction), or
// from an open FILE or file descriptor (standard input among them), which
// stay open. A descriptor returns what is there; a FILE, as stdio does,
// reads until the request is filled or the input ends. Read errors give
// ERR_READ_FAILED; interrupted reads are retried. Not copyable.
class XER_API OSCFileInputStream : public OSCInputStream {
 public:
  // OSCStreamException(ERR_OPEN_FAILED) when the file cannot be opened.
  explicit OSCFileInputStream(const char* fileName);
  explicit OSCFileInputStream(FILE* file);
  explicit OSCFileInputStream(int fd);
  ~OSCFileInputStream() override;
  OSCFileInputStream(const OSCFileInputStream&) = delete;
  OSCFileInputStream& operator=(const OSCFileInputStream&) = delete;

  long read(unsigned char* buffer, size_t size) override;
  // Closes a file opened by name; after close, read fails.
  int close() override;

 private:
  FILE* mFile;   // a caller's FILE, or null
  int mFd;       // the descriptor read when mFile is null; -1 once closed
  bool mOwned;   // mFd was opened here
};

// Reads a block of memory, borrowed: the caller keeps it alive as long as
// the stream.
class XER_API OSCMemoryInputStream : public OSCInputStream {
 public:
  OSCMemoryInputStream(const unsigned char* data, size_t size)
      : mData(data), mSize(data != nullptr ? size : 0), mPos(0) {}
  ~OSCMemoryInputStream() override;

  long read(unsigned char* buffer, size_t size) override;
  // Nothing to release; later reads find the end of the input.
  int close() override;

 private:
  const unsigned char* mData;
  size_t mSize;
  size_t mPos;
};

#endif  // ASN1RTCPP_HPP
