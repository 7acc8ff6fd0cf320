#include "asn1XerStream.hpp"

namespace {

void check(int stat) {
  if (stat != 0) throw OSCStreamException(stat);
}

}  // namespace

ASN1XEROutputStream::ASN1XEROutputStream() {}

ASN1XEROutputStream::~ASN1XEROutputStream() {}

void ASN1XEROutputStream::encodeStartDocument() { check(xerEncStartDocument(getCtxtPtr())); }

void ASN1XEROutputStream::encodeEndDocument() { check(xerEncEndDocument(getCtxtPtr())); }

void ASN1XEROutputStream::encodeStartElement(const char* elemName, const char* attributes) {
  check(xerEncStartElement(getCtxtPtr(), elemName, attributes));
}

void ASN1XEROutputStream::encodeEndElement(const char* elemName) {
  check(xerEncEndElement(getCtxtPtr(), elemName));
}

void ASN1XEROutputStream::encodeEmptyElement(const char* elemName, const char* attributes) {
  check(xerEncEmptyElement(getCtxtPtr(), elemName, attributes));
}

void ASN1XEROutputStream::encodeInt(int32_t value, const char* elemName) {
  check(xerEncInt(getCtxtPtr(), value, elemName));
}

void ASN1XEROutputStream::encodeInt64(int64_t value, const char* elemName) {
  check(xerEncInt64(getCtxtPtr(), value, elemName));
}

void ASN1XEROutputStream::encodeUInt(uint32_t value, const char* elemName) {
  check(xerEncUInt(getCtxtPtr(), value, elemName));
}

void ASN1XEROutputStream::encodeUInt64(uint64_t value, const char* elemName) {
  check(xerEncUInt64(getCtxtPtr(), value, elemName));
}

void ASN1XEROutputStream::encodeBigInt(const char* value, const char* elemName) {
  check(xerEncBigInt(getCtxtPtr(), value, elemName));
}

void ASN1XEROutputStream::encodeBool(uint8_t value, const char* elemName) {
  check(xerEncBool(getCtxtPtr(), value, elemName));
}

void ASN1XEROutputStream::encodeNull(const char* elemName) { check(xerEncNull(getCtxtPtr(), elemName)); }

void ASN1XEROutputStream::encodeReal(double value, const char* elemName) {
  check(xerEncReal(getCtxtPtr(), value, elemName));
}

void ASN1XEROutputStream::encodeOctStr(const unsigned char* data, uint32_t nocts,
                                       const char* elemName) {
  check(xerEncOctStr(getCtxtPtr(), nocts, data, elemName));
}

void ASN1XEROutputStream::encodeOctStr(const ASN1DynOctStr& value, const char* elemName) {
  check(xerEncOctStr(getCtxtPtr(), value.octetCount, value.data, elemName));
}

void ASN1XEROutputStream::encodeBitStr(const unsigned char* data, uint32_t nbits,
                                       const char* elemName, ASN1StrType strType) {
  check(xerEncBitStr(getCtxtPtr(), nbits, data, elemName, strType));
}

void ASN1XEROutputStream::encodeBitStr(const ASN1DynBitStr& value, const char* elemName,
                                       ASN1StrType strType) {
  check(xerEncBitStr(getCtxtPtr(), value.bitCount, value.data, elemName, strType));
}

void ASN1XEROutputStream::encodeObjId(const ASN1OBJID& value, const char* elemName) {
  check(xerEncObjId(getCtxtPtr(), &value, elemName));
}

void ASN1XEROutputStream::encodeObjId64(const ASN1OID64& value, const char* elemName) {
  check(xerEncObjId64(getCtxtPtr(), &value, elemName));
}

void ASN1XEROutputStream::encodeRelativeOID(const ASN1OBJID& value, const char* elemName) {
  check(xerEncRelativeOID(getCtxtPtr(), &value, elemName));
}

void ASN1XEROutputStream::encodeCharStr(const char* value, const char* elemName) {
  check(xerEncAscCharStr(getCtxtPtr(), value, elemName));
}

void ASN1XEROutputStream::encodeBMPStr(const Asn116BitCharString& value, const char* elemName) {
  check(xerEncBMPStr(getCtxtPtr(), &value, elemName));
}

void ASN1XEROutputStream::encodeUnivStr(const Asn132BitCharString& value, const char* elemName) {
  check(xerEncUnivStr(getCtxtPtr(), &value, elemName));
}

void ASN1XEROutputStream::encodeObj(ASN1CType& object) { check(object.EncodeTo(*this)); }

ASN1XEROutputStream& ASN1XEROutputStream::operator<<(ASN1CType& object) {
  encodeObj(object);
  return *this;
}

ASN1XERFileOutputStream::ASN1XERFileOutputStream(const char* fileName) {
  check(rtStreamFileOpen(getCtxtPtr(), fileName, OSRTSTRMF_OUTPUT));
}

ASN1XERFileOutputStream::ASN1XERFileOutputStream(FILE* file) {
  check(rtStreamFileAttach(getCtxtPtr(), file, OSRTSTRMF_OUTPUT));
}

ASN1XERFileOutputStream::~ASN1XERFileOutputStream() {}

ASN1XERSocketOutputStream::ASN1XERSocketOutputStream(int socketFd) : mSocket(socketFd), mFlags(0) {
  check(rtStreamSocketAttach(getCtxtPtr(), socketFd, OSRTSTRMF_OUTPUT));
}

ASN1XERSocketOutputStream::~ASN1XERSocketOutputStream() {}
