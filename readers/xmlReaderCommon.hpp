#ifndef XMLREADERCOMMON_HPP
#define XMLREADERCOMMON_HPP

// What both readers share: the three document sources behind one read
// operation, and the record of a parse's outcome. Internal: inline, since
// each reader library compiles it on its own.

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <exception>
#include <string>
#include <utility>

#include "asn1XerSaxHandler.hpp"
#include "asn1rtcpp.hpp"
#include "asn1sax.hpp"
#include "asn1status.h"

namespace xerrt_reader {

// Size of each read from a file or a stream.
constexpr size_t kChunkSize = 64 * 1024;

// A memory block, an open file or a caller's stream, read in pieces.
class XmlSource {
 public:
  struct Memory {
    const unsigned char* data;
    uint32_t length;
  };
  explicit XmlSource(Memory block) : mData(block.data), mLeft(block.data != nullptr ? block.length : 0) {}
  explicit XmlSource(FILE* file) : mFile(file) {}
  explicit XmlSource(OSCInputStream& stream) : mStream(&stream) {}
  XmlSource(const XmlSource&) = delete;
  XmlSource& operator=(const XmlSource&) = delete;
  ~XmlSource() {
    if (mFile != nullptr) fclose(mFile);
  }

  // A memory block: every read fills its buffer unless the block ends, and
  // none fails or throws.
  bool inMemory() const { return mFile == nullptr && mStream == nullptr; }

  // A memory block: the whole of what is left of it, taken at once; false
  // for the other sources.
  bool takeBlock(const unsigned char** block, size_t* length) {
    if (!inMemory()) return false;
    *block = mData;
    *length = mLeft;
    mData += mLeft;
    mLeft = 0;
    return true;
  }

  // Up to size bytes into buffer: the count, 0 at the end, or a negative
  // status. A stream may throw.
  long read(unsigned char* buffer, size_t size) {
    if (mStream != nullptr) {
      long n = mStream->read(buffer, size);
      return n <= static_cast<long>(size) ? n : ERR_READ_FAILED;
    }
    if (mFile != nullptr) {
      size_t n = fread(buffer, 1, size, mFile);
      if (n == 0 && ferror(mFile)) return ERR_READ_FAILED;
      return static_cast<long>(n);
    }
    size_t n = mLeft < size ? mLeft : size;
    if (n != 0) memcpy(buffer, mData, n);
    mData += n;
    mLeft -= n;
    return static_cast<long>(n);
  }

 private:
  const unsigned char* mData = nullptr;
  size_t mLeft = 0;
  FILE* mFile = nullptr;
  OSCInputStream* mStream = nullptr;
};

// Opens fileName for reading unbuffered (the readers read large chunks of
// their own); null when it cannot be opened.
inline FILE* openDocument(const char* fileName) {
  if (fileName == nullptr) return nullptr;
  FILE* f = fopen(fileName, "rb");
  if (f != nullptr) setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

// A parser's message as one line: each run of white space holding a line
// end, or of spaces, becomes one space, and none is left at either end.
inline void oneLine(std::string& text) {
  std::string::size_type o = 0;
  bool space = false;
  for (char c : text) {
    if (c == '\n' || c == '\r' || c == ' ' || c == '\t') {
      space = true;
      continue;
    }
    if (space && o != 0) text[o++] = ' ';
    space = false;
    text[o++] = c;
  }
  text.resize(o);
}

// Whether the handler drops the text: white space alone where the open
// element has element-only content.
inline bool dropped(const OSXMLContentHandler* h, const char* text, size_t len) {
  return h->dropsBlankText() && ASN1XERSAXDecodeHandler::isBlankText(text, static_cast<uint32_t>(len));
}

// The outcome of the current parse. A failure met inside a parser callback
// (a handler's exception, a refused DOCTYPE, a failing stream) is kept here
// while the parser is stopped and acted on once it has returned.
struct ParseState {
  OSXMLContentHandler* handler = nullptr;
  OSXMLErrorHandler* errorHandler = nullptr;
  bool busy = false;           // a parse is under way
  std::exception_ptr pending;  // rethrown once the parser has returned
  int status = 0;              // our own failure status, 0 when none
  bool failed = false;         // message, line and column are set
  std::string message;
  int32_t line = 0;
  int32_t column = 0;

  void begin() {
    pending = nullptr;
    status = 0;
    failed = false;
    message.clear();
    line = column = 0;
  }

  // Records the first failure only: the parser's complaints after a stop
  // are consequences of it. Never throws, as it runs inside the parser's
  // callbacks; without memory for the message the status still stands.
  void fail(int stat, const char* text, int32_t atLine, int32_t atColumn,
            const char* detail = nullptr) noexcept {
    if (failed) return;
    failed = true;
    status = stat;
    line = atLine;
    column = atColumn;
    try {
      message = text != nullptr ? text : "";
      if (detail != nullptr) message += detail;
      oneLine(message);
    } catch (...) {
      message.clear();
    }
  }

  // A read from the source that returned the negative status n.
  void failRead(long n, int32_t atLine, int32_t atColumn) noexcept {
    fail(static_cast<int>(n), "reading the document failed: ", atLine, atColumn,
         rtErrStatusText(static_cast<int>(n)));
  }

  // An exception from the content handler or from the input stream.
  void failThrow(std::exception_ptr e, const char* text, int32_t atLine, int32_t atColumn) noexcept {
    if (!pending) pending = e;
    fail(0, text, atLine, atColumn);
  }

  // The result of parse once the parser has returned: rethrows a pending
  // exception, tells the error handler of a failure, and returns the status.
  int finish() {
    if (pending) {
      std::exception_ptr e = pending;
      pending = nullptr;
      std::rethrow_exception(e);
    }
    if (!failed) return 0;
    if (errorHandler != nullptr) errorHandler->fatalError(message.c_str(), line, column);
    return status;
  }

  const char* error(int32_t* outLine, int32_t* outColumn) const {
    if (!failed) return nullptr;
    if (outLine != nullptr) *outLine = line;
    if (outColumn != nullptr) *outColumn = column;
    return message.c_str();
  }
};

inline const char* const kNoFile = "the file cannot be opened";

// Runs one parse, run(XmlSource&), over source with st marked busy. A parse
// that the reader's own handler asks for meanwhile is refused with
// ERR_BAD_STATE and leaves the running one and its outcome alone: starting
// over would pull the parser and the source away from under the callback
// that asked.
template <class Source, class Run>
int parseGuarded(ParseState& st, Source&& source, Run run) {
  if (st.busy) return ERR_BAD_STATE;
  struct Busy {
    bool& flag;
    explicit Busy(bool& f) : flag(f) { flag = true; }
    ~Busy() { flag = false; }
  } busy(st.busy);
  XmlSource src(std::forward<Source>(source));
  return run(src);
}

// Parses the named file with run(XmlSource&), or fails with ERR_OPEN_FAILED.
template <class Run>
int parseFile(ParseState& st, const char* fileName, Run run) {
  if (st.busy) return ERR_BAD_STATE;
  FILE* f = openDocument(fileName);
  if (f == nullptr) {
    st.begin();
    st.fail(ERR_OPEN_FAILED, kNoFile, 0, 0);
    return st.finish();
  }
  return parseGuarded(st, f, run);
}

inline const char* const kDoctypeRefused =
    "document type declarations are not accepted (no DTD or external entity is loaded)";
inline const char* const kHandlerThrew = "stopped by an exception from the content handler";
inline const char* const kStreamThrew = "stopped by an exception from the input stream";

}  // namespace xerrt_reader

#endif  // XMLREADERCOMMON_HPP
