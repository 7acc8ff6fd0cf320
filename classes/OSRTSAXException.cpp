/*
 * Holds an error's status, source line and private heap copies of its message and file name. The
 * createSAXException functions build one with new, and release() ends its life. Each object owns
 * its two strings, made by OSXMLString::transcode with new[], so copying duplicates them and the
 * destructor frees them.
 */
#include "asn1sax.hpp"
#include "asn1xmlstr.hpp"

// The text is copied even here, since the destructor applies delete[] to message and must not meet
// a literal.
OSRTSAXExceptionImpl::OSRTSAXExceptionImpl()
    : message(OSXMLString::transcode(OSXMLString::zeroLenString())),
      status(0),
      srcFileName(nullptr),
      srcLineNum(0) {}

OSRTSAXExceptionImpl::OSRTSAXExceptionImpl(const char* msg)
    : message(OSXMLString::transcode(msg)), status(0), srcFileName(nullptr), srcLineNum(0) {}

OSRTSAXExceptionImpl::OSRTSAXExceptionImpl(const char* msg, int32_t stat, const char* fileName,
                                           int32_t lineNum)
    : message(OSXMLString::transcode(msg)),
      status(stat),
      srcFileName(nullptr),
      srcLineNum(lineNum) {
  // If this second allocation throws, the destructor won't run for the half-built object, so
  // message has to be freed here.
  try {
    srcFileName = OSXMLString::transcode(fileName);
  } catch (...) {
    delete[] message;
    throw;
  }
}

// getMessage() returns null for an exception built this way.
OSRTSAXExceptionImpl::OSRTSAXExceptionImpl(int32_t stat, const char* fileName, int32_t lineNum)
    : message(nullptr),
      status(stat),
      srcFileName(OSXMLString::transcode(fileName)),
      srcLineNum(lineNum) {}

// Null strings stay null, because transcode returns null for null.
OSRTSAXExceptionImpl::OSRTSAXExceptionImpl(const OSRTSAXExceptionImpl& other)
    : OSRTSAXExceptionImpl(other.message, other.status, other.srcFileName, other.srcLineNum) {}

OSRTSAXExceptionImpl& OSRTSAXExceptionImpl::operator=(const OSRTSAXExceptionImpl& other) {
  if (this == &other) return *this;
  // Both copies are made before the old strings go, so a failed allocation
  // leaves this exception as it was.
  char* msg = OSXMLString::transcode(other.message);
  char* file;
  try {
    file = OSXMLString::transcode(other.srcFileName);
  } catch (...) {
    delete[] msg;
    throw;
  }
  delete[] message;
  delete[] srcFileName;
  message = msg;
  srcFileName = file;
  status = other.status;
  srcLineNum = other.srcLineNum;
  return *this;
}

OSRTSAXExceptionImpl::~OSRTSAXExceptionImpl() {
  delete[] message;
  delete[] srcFileName;
}

const char* OSRTSAXExceptionImpl::getMessage() { return message; }

int32_t OSRTSAXExceptionImpl::getStatus() { return status; }

const char* OSRTSAXExceptionImpl::getSrcFileName() { return srcFileName; }

int32_t OSRTSAXExceptionImpl::getSrcLineNum() { return srcLineNum; }

// Valid only for objects made with plain new; the pointer is dead afterwards.
void OSRTSAXExceptionImpl::release() { delete this; }

OSRTSAXException* createSAXException() { return new OSRTSAXExceptionImpl(); }

OSRTSAXException* createSAXException(const char* message, int32_t status, const char* srcFileName,
                                     int32_t srcLineNum) {
  return new OSRTSAXExceptionImpl(message, status, srcFileName, srcLineNum);
}
