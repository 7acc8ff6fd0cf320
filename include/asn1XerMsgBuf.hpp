#ifndef ASN1XERMSGBUF_HPP
#define ASN1XERMSGBUF_HPP

// XER message buffers: an encode buffer whose context receives the text the
// encoders write, and a decode buffer that hands a document (a file, a
// memory block or an input stream) to an XML reader.

#include <stdint.h>
#include <stdio.h>

#include "asn1rtcpp.hpp"
#include "asn1sax.hpp"
#include "asn1xer.h"

// Common base of the XER buffers; copies share the context.
class XER_API ASN1XERMessageBuffer : public ASN1MessageBuffer {
 public:
  ASN1XERMessageBuffer(const ASN1XERMessageBuffer& other) = default;
  ASN1XERMessageBuffer& operator=(const ASN1XERMessageBuffer& other) = default;
  ~ASN1XERMessageBuffer() override;

  // Sets FLAG_OPEN_TYPE on the context (read by generated code only).
  void setOpenType();

 protected:
  explicit ASN1XERMessageBuffer(Type bufferType);
};

// The constructors throw RTLError with the status when the message buffer
// cannot be set up (ERR_NO_MEMORY; ERR_BAD_PARAM for a negative size or a
// null context).
class XER_API ASN1XEREncodeBuffer : public ASN1XERMessageBuffer {
 public:
  // A growable buffer of the default size.
  ASN1XEREncodeBuffer();
  // The same, canonical (FLAG_CANONICAL) when canonical is non-zero.
  explicit ASN1XEREncodeBuffer(uint8_t canonical);
  // A growable buffer of initBufSize bytes whose memory comes from the heap
  // of pctxt, so that the message outlives this buffer (not pctxt).
  ASN1XEREncodeBuffer(uint8_t canonical, ASN1CTXT* pctxt, int32_t initBufSize);
  // The caller's memory of msgBufLen bytes, fixed: output that does not fit
  // fails with ERR_BUF_OVERFLOW.
  ASN1XEREncodeBuffer(unsigned char* pMsgBuf, int32_t msgBufLen);
  ASN1XEREncodeBuffer(unsigned char* pMsgBuf, int32_t msgBufLen, uint8_t canonical,
                      uint8_t openType);
  ASN1XEREncodeBuffer(const ASN1XEREncodeBuffer& other) = default;
  ASN1XEREncodeBuffer& operator=(const ASN1XEREncodeBuffer& other) = default;
  ~ASN1XEREncodeBuffer() override;

  // Bytes encoded so far (xerGetMsgLen).
  int getMsgLen() { return xerGetMsgLen(getCtxtPtr()); }
  // Starts the next message at the beginning of the same memory; writer
  // state, indentation and flags stay as they are.
  void init() override;
  uint8_t isA(Type bufferType) override;
  void setCanonical();

  // Writes exactly the message bytes with one fwrite and returns the count
  // written; the file is neither flushed nor closed.
  int32_t write(FILE* fp);
  // Creates or empties the named file, writes the message and closes it:
  // the count written, or -1 when the file cannot be opened.
  int32_t write(const char* fileName);
};

class XER_API ASN1XERDecodeBuffer : public ASN1XERMessageBuffer {
 public:
  enum SourceKind { SOURCE_FILE = 0, SOURCE_STREAM = 2, SOURCE_MEMORY = 3 };

  // A document in the named file; the name is borrowed.
  explicit ASN1XERDecodeBuffer(const char* xmlFile);
  // A document in memory, borrowed. Given a context (one shared through
  // counted pointers: made with new, or another buffer's getContext()), the
  // buffer decodes in it instead of a context of its own.
  ASN1XERDecodeBuffer(const unsigned char* msgbuf, uint32_t length, uint8_t openType = 0,
                      ASN1Context* pContext = nullptr);
  // A document read from a stream made with new, which the buffer owns from
  // here on: copies share it, and the last of them deletes it.
  explicit ASN1XERDecodeBuffer(OSCInputStream& inputStream, uint8_t openType = 0);
  ASN1XERDecodeBuffer(const ASN1XERDecodeBuffer& other);
  ASN1XERDecodeBuffer& operator=(const ASN1XERDecodeBuffer& other);
  ~ASN1XERDecodeBuffer() override;

  // Resets the context's error status and has the reader parse the source;
  // the handler was given to the reader beforehand. A failing parse is
  // recorded on the context and returned; otherwise the context's status:
  // 0, or that of a decoder that recorded a failure. An exception from a
  // handler passes through unchanged. A stream reads on from where it
  // stands. ERR_BAD_PARAM for a null reader.
  int decodeXML(OSXMLReader* pReader);

  // The largest text of one element, in bytes, that the handlers may
  // collect on this buffer's context (rtCtxtSetMaxTextSize): more is
  // refused with ERR_TOO_BIG, which the handler throws at that element.
  // 0, the default, sets no limit. Collected text is held twice while it
  // is decoded (as collected, in a buffer that grows by doubling, and as the
  // value decoded from it), so an element of N bytes takes two to three
  // times N at its end tag.
  void setMaxTextSize(uint32_t nbytes) { rtCtxtSetMaxTextSize(getCtxtPtr(), nbytes); }
  uint32_t getMaxTextSize() { return rtCtxtGetMaxTextSize(getCtxtPtr()); }

  // The file name for a file source, else null.
  const char* getXmlFileName() const { return sourceKind == SOURCE_FILE ? source.fileName : nullptr; }
  SourceKind getSourceKind() const { return sourceKind; }

  // NUL-terminated text as the message, msgBuffer.size its length without
  // the NUL (null: the empty text).
  int initBuffer(const char* text) override;
  // ERR_NOT_SUPPORTED, unrecorded: 16-bit text is not decoded here.
  int initBuffer(const uint16_t* text) override;
  // The collected text as the message; ERR_TOO_BIG, recorded, for text
  // longer than the limit of setMaxTextSize.
  int initBuffer(ASN1MemBuf& memBuf) override;
  uint8_t isA(Type bufferType) override;

  // Throws an OSRTSAXExceptionImpl with the three values; records nothing.
  [[noreturn]] virtual void throwSAXException(int32_t status, const char* file, int32_t line);

 protected:
  union Source {
    const char* fileName;
    const unsigned char* data;
    OSCInputStream* stream;
  };
  struct StreamShare;  // the owned stream and the count of buffers sharing it

  Source source;
  uint32_t sourceLength;  // memory sources only
  SourceKind sourceKind;
  StreamShare* streamShare;  // stream sources only

 private:
  void releaseStream();
};

#endif  // ASN1XERMSGBUF_HPP
