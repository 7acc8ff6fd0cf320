#ifndef XERRT_READERTESTUTIL_H
#define XERRT_READERTESTUTIL_H

// Shared by the reader tests: the three readers as a type list, a handler that
// logs the events, a stream that hands out its bytes in chunks of a chosen
// size, and file helpers.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "OSXMLBuiltinReader.hpp"
#include "OSXMLExpatReader.hpp"
#include "OSXMLLibxml2Reader.hpp"
#include "asn1rtcpp.hpp"
#include "asn1status.h"

using ReaderTypes = ::testing::Types<OSXMLLibxml2Reader, OSXMLExpatReader, OSXMLBuiltinReader>;

// Writes each event as a line: "+name a=v", "=text", "-name". A start tag
// named `throwOn` throws instead, as a failing handler does.
class EventLog : public OSXMLContentHandler {
 public:
  std::string text;
  const char* throwOn = nullptr;
  void startElement(const char*, const char*, const char* qName, const char* const* attrs) override {
    if (throwOn != nullptr && std::strcmp(qName, throwOn) == 0) throw std::runtime_error(throwOn);
    text += std::string("+") + qName;
    for (; attrs != nullptr && attrs[0] != nullptr; attrs += 2)
      text += std::string(" ") + attrs[0] + "=" + attrs[1];
    text += '\n';
  }
  void characters(const char* chars, uint32_t length) override {
    text += "=" + std::string(chars, length) + '\n';
  }
  void endElement(const char*, const char*, const char* qName) override {
    text += std::string("-") + qName + '\n';
  }
};

struct ReaderNames {
  template <class T>
  static std::string GetName(int) {
    return std::is_same<T, OSXMLLibxml2Reader>::value ? "libxml2"
           : std::is_same<T, OSXMLExpatReader>::value ? "expat"
                                                       : "builtin";
  }
};

// Whether the reader reads UTF-8 only, and the status with which it refuses
// a declaration of an encoding it does not read (for the readers over a
// parser library, one that their parser does not know).
template <class R>
constexpr bool readsUtf8Only() {
  return std::is_same<R, OSXMLBuiltinReader>::value;
}
template <class R>
int otherEncodingStatus() {
  return readsUtf8Only<R>() ? ERR_XML_ENCODING : ERR_XML_PARSE;
}

// Gives out a string in chunks of at most `chunk` bytes. After failAfter
// bytes (when not negative) a read fails with failStatus, or throws
// std::runtime_error when failStatus is 0.
class ChunkStream : public OSCInputStream {
 public:
  ChunkStream(std::string data, size_t chunk) : mData(std::move(data)), mChunk(chunk) {}
  long read(unsigned char* buffer, size_t size) override {
    ++reads;
    if (failAfter >= 0 && mPos >= static_cast<size_t>(failAfter)) {
      if (failStatus == 0) throw std::runtime_error("stream broke");
      return failStatus;
    }
    size_t n = mData.size() - mPos;
    if (n > mChunk) n = mChunk;
    if (n > size) n = size;
    if (failAfter >= 0 && mPos + n > static_cast<size_t>(failAfter)) n = failAfter - mPos;
    std::memcpy(buffer, mData.data() + mPos, n);
    mPos += n;
    return static_cast<long>(n);
  }
  int close() override { return 0; }

  long failAfter = -1;
  long failStatus = 0;
  long reads = 0;

 private:
  std::string mData;
  size_t mChunk;
  size_t mPos = 0;
};

// A file in the test's scratch directory holding text; removed at the end.
// The name carries the process id: ctest runs the cases of both readers in
// parallel processes.
class TempFile {
 public:
  TempFile(const std::string& name, const std::string& text)
      : mPath(::testing::TempDir() + "xerrt_" + std::to_string(::getpid()) + "_" + name) {
    FILE* f = std::fopen(mPath.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot write " + mPath);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  ~TempFile() { std::remove(mPath.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const char* path() const { return mPath.c_str(); }

 private:
  std::string mPath;
};

inline const unsigned char* bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

#endif  // XERRT_READERTESTUTIL_H
