/*
 * Lets C++ callers write XER to a stream one element or value at a time. Each encode method passes
 * its arguments and the stream's context to the matching xerEnc function, and check turns a status
 * other than zero into an OSCStreamException, so callers catch instead of testing results. The
 * file and socket classes add only constructors that attach the context to their device. The
 * methods here do not match start calls with end calls; that order is up to the caller.
 */
#include <cerrno>

#include "asn1XerStream.hpp"

namespace {

// A failed write carries the errno its device left.
void check(ASN1CTXT* pctxt, int stat) {
  // Only ERR_WRITE_FAILED takes the errno kept for the stream; any other failure carries 0, since
  // no device error belongs to it.
  if (stat != 0) throw OSCStreamException(stat, stat == ERR_WRITE_FAILED ? rtStreamErrno(pctxt) : 0);
}

}  // namespace

ASN1XEROutputStream::ASN1XEROutputStream() {}

ASN1XEROutputStream::~ASN1XEROutputStream() {}

// Belongs before the first element, with encodeEndDocument after the last.
void ASN1XEROutputStream::encodeStartDocument() {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncStartDocument(c));
}

void ASN1XEROutputStream::encodeEndDocument() {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncEndDocument(c));
}

// Each call needs a later encodeEndElement with the same name, and nested elements have to end in
// reverse order, or the XML is not well formed.
void ASN1XEROutputStream::encodeStartElement(const char* elemName, const char* attributes) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncStartElement(c, elemName, attributes));
}

void ASN1XEROutputStream::encodeEndElement(const char* elemName) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncEndElement(c, elemName));
}

void ASN1XEROutputStream::encodeEmptyElement(const char* elemName, const char* attributes) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncEmptyElement(c, elemName, attributes));
}

void ASN1XEROutputStream::encodeInt(int32_t value, const char* elemName) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncInt(c, value, elemName));
}

void ASN1XEROutputStream::encodeInt64(int64_t value, const char* elemName) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncInt64(c, value, elemName));
}

void ASN1XEROutputStream::encodeUInt(uint32_t value, const char* elemName) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncUInt(c, value, elemName));
}

void ASN1XEROutputStream::encodeUInt64(uint64_t value, const char* elemName) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncUInt64(c, value, elemName));
}

// The number comes as text, so it may be larger than the 64-bit overloads can hold.
void ASN1XEROutputStream::encodeBigInt(const char* value, const char* elemName) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncBigInt(c, value, elemName));
}

void ASN1XEROutputStream::encodeBool(uint8_t value, const char* elemName) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncBool(c, value, elemName));
}

void ASN1XEROutputStream::encodeNull(const char* elemName) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncNull(c, elemName));
}

void ASN1XEROutputStream::encodeReal(double value, const char* elemName) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncReal(c, value, elemName));
}

void ASN1XEROutputStream::encodeOctStr(const unsigned char* data, uint32_t nocts,
                                       const char* elemName) {
  ASN1CTXT* c = getCtxtPtr();
  // The C function takes the count before the data, the reverse of this method's order.
  check(c, xerEncOctStr(c, nocts, data, elemName));
}

void ASN1XEROutputStream::encodeOctStr(const ASN1DynOctStr& value, const char* elemName) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncOctStr(c, value.octetCount, value.data, elemName));
}

// The length is in bits, not octets: 12 bits take two octets, and four bits of the second are not
// part of the value.
void ASN1XEROutputStream::encodeBitStr(const unsigned char* data, uint32_t nbits,
                                       const char* elemName, ASN1StrType strType) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncBitStr(c, nbits, data, elemName, strType));
}

void ASN1XEROutputStream::encodeBitStr(const ASN1DynBitStr& value, const char* elemName,
                                       ASN1StrType strType) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncBitStr(c, value.bitCount, value.data, elemName, strType));
}

void ASN1XEROutputStream::encodeObjId(const ASN1OBJID& value, const char* elemName) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncObjId(c, &value, elemName));
}

void ASN1XEROutputStream::encodeObjId64(const ASN1OID64& value, const char* elemName) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncObjId64(c, &value, elemName));
}

// Takes the same struct as encodeObjId, so the type does not show which kind a value is; the
// caller decides by choosing the method.
void ASN1XEROutputStream::encodeRelativeOID(const ASN1OBJID& value, const char* elemName) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncRelativeOID(c, &value, elemName));
}

void ASN1XEROutputStream::encodeCharStr(const char* value, const char* elemName) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncAscCharStr(c, value, elemName));
}

void ASN1XEROutputStream::encodeBMPStr(const Asn116BitCharString& value, const char* elemName) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncBMPStr(c, &value, elemName));
}

void ASN1XEROutputStream::encodeUnivStr(const Asn132BitCharString& value, const char* elemName) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, xerEncUnivStr(c, &value, elemName));
}

// The object writes itself back through this stream by way of EncodeTo. A failure can arrive as an
// exception from a nested encode call or as the returned status, which check turns into the same
// kind of exception.
void ASN1XEROutputStream::encodeObj(ASN1CType& object) { check(getCtxtPtr(), object.EncodeTo(*this)); }

// Returns the stream so that calls can be chained. If one object throws, those after it in the
// chain are not encoded, while those before it have already been.
ASN1XEROutputStream& ASN1XEROutputStream::operator<<(ASN1CType& object) {
  encodeObj(object);
  return *this;
}

ASN1XERFileOutputStream::ASN1XERFileOutputStream(const char* fileName) {
  // A name that cannot be opened carries open's errno.
  ASN1CTXT* c = getCtxtPtr();
  // Cleared first, so that an open that fails without setting errno reports 0 and not a value left
  // from some earlier call.
  errno = 0;
  const int stat = rtStreamFileOpen(c, fileName, OSRTSTRMF_OUTPUT);
  // Handled here and not by check, which attaches an errno to write failures only. errno is read
  // before any other call could change it.
  if (stat != 0) throw OSCStreamException(stat, stat == ERR_OPEN_FAILED ? errno : 0);
}

// The file is already open when it comes in, so there is no errno from an open to report and check
// is enough.
ASN1XERFileOutputStream::ASN1XERFileOutputStream(FILE* file) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, rtStreamFileAttach(c, file, OSRTSTRMF_OUTPUT));
}

ASN1XERFileOutputStream::~ASN1XERFileOutputStream() {}

// The descriptor is kept in mSocket and also given to the context. If attaching fails, the
// constructor throws and this class's destructor does not run.
ASN1XERSocketOutputStream::ASN1XERSocketOutputStream(int socketFd) : mSocket(socketFd), mFlags(0) {
  ASN1CTXT* c = getCtxtPtr();
  check(c, rtStreamSocketAttach(c, socketFd, OSRTSTRMF_OUTPUT));
}

ASN1XERSocketOutputStream::~ASN1XERSocketOutputStream() {}
