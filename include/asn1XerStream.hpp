#ifndef ASN1XERSTREAM_HPP
#define ASN1XERSTREAM_HPP

// XER written straight to a file or a socket. Each encoding operation calls
// the free encoder of the same name on the stream's context and throws an
// OSCStreamException with its status when it fails; what was written before
// the failure stays written, and the failure is recorded on the context.
// Output is staged: flush() or close() (or the end of the document) sends
// what is left and reports a failure; one found only when the last copy of
// a stream is destroyed is lost. A failed write throws ERR_WRITE_FAILED with
// the system's errno (getSysErrno) where the device gave one. After close()
// every write on the stream or a copy of it throws ERR_NO_STREAM.

#include <stdint.h>
#include <stdio.h>

#include "asn1rtcpp.hpp"
#include "asn1xer.h"

class XER_API ASN1XEROutputStream : public ASN1Stream {
 public:
  ASN1XEROutputStream(const ASN1XEROutputStream& other) = default;
  ASN1XEROutputStream& operator=(const ASN1XEROutputStream& other) = default;
  ~ASN1XEROutputStream() override;

  // The XML declaration, and the end of the document (which flushes).
  void encodeStartDocument();
  void encodeEndDocument();

  void encodeStartElement(const char* elemName, const char* attributes);
  void encodeEndElement(const char* elemName);
  void encodeEmptyElement(const char* elemName, const char* attributes);

  void encodeInt(int32_t value, const char* elemName);
  void encodeInt64(int64_t value, const char* elemName);
  void encodeUInt(uint32_t value, const char* elemName);
  void encodeUInt64(uint64_t value, const char* elemName);
  void encodeBigInt(const char* value, const char* elemName);
  void encodeBool(uint8_t value, const char* elemName);
  void encodeNull(const char* elemName);
  void encodeReal(double value, const char* elemName);
  void encodeOctStr(const unsigned char* data, uint32_t nocts, const char* elemName);
  void encodeOctStr(const ASN1DynOctStr& value, const char* elemName);
  void encodeBitStr(const unsigned char* data, uint32_t nbits, const char* elemName,
                    ASN1StrType strType);
  void encodeBitStr(const ASN1DynBitStr& value, const char* elemName, ASN1StrType strType);
  void encodeObjId(const ASN1OBJID& value, const char* elemName);
  void encodeObjId64(const ASN1OID64& value, const char* elemName);
  void encodeRelativeOID(const ASN1OBJID& value, const char* elemName);
  void encodeCharStr(const char* value, const char* elemName);
  void encodeBMPStr(const Asn116BitCharString& value, const char* elemName);
  void encodeUnivStr(const Asn132BitCharString& value, const char* elemName);

  // The object's EncodeTo on this stream; a failing status is thrown.
  void encodeObj(ASN1CType& object);
  ASN1XEROutputStream& operator<<(ASN1CType& object);

 protected:
  ASN1XEROutputStream();
};

// Writes to a file: one opened here by name (created or emptied, closed
// when the stream is released), or an open FILE, flushed but left open.
// OSCStreamException from the constructors when the file cannot be used
// (ERR_OPEN_FAILED with open's errno).
class XER_API ASN1XERFileOutputStream : public ASN1XEROutputStream {
 public:
  explicit ASN1XERFileOutputStream(const char* fileName);
  explicit ASN1XERFileOutputStream(FILE* file);
  ASN1XERFileOutputStream(const ASN1XERFileOutputStream& other) = default;
  ASN1XERFileOutputStream& operator=(const ASN1XERFileOutputStream& other) = default;
  ~ASN1XERFileOutputStream() override;
};

// Writes to a connected socket, which stays the caller's (it is never closed
// here). A peer that has gone away gives OSCStreamException(ERR_WRITE_FAILED,
// EPIPE or ECONNRESET), never SIGPIPE. A send timeout set on the socket
// (SO_SNDTIMEO) bounds the wait for a peer that stops reading: when it runs
// out the write throws ERR_WRITE_FAILED with EAGAIN; without one a
// non-blocking socket is waited on without limit. OSCStreamException
// (ERR_BAD_PARAM) from the constructor for a descriptor that is no socket.
class XER_API ASN1XERSocketOutputStream : public ASN1XEROutputStream {
 public:
  explicit ASN1XERSocketOutputStream(int socketFd);
  ASN1XERSocketOutputStream(const ASN1XERSocketOutputStream& other) = default;
  ASN1XERSocketOutputStream& operator=(const ASN1XERSocketOutputStream& other) = default;
  ~ASN1XERSocketOutputStream() override;

  int getSocket() const { return mSocket; }

 protected:
  int32_t mSocket;  // the descriptor written to
  int32_t mFlags;   // reserved for the connection; 0
};

#endif  // ASN1XERSTREAM_HPP
