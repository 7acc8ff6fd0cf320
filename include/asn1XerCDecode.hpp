#ifndef ASN1XERCDECODE_HPP
#define ASN1XERCDECODE_HPP

// What the C decode entry points that xerrt-gen writes (<M>CDec.cpp) run
// on: a message buffer over the caller's context, so that the value's
// memory comes from that context's heap; a content handler that keeps the
// path of open elements for xerGetErrorPath; and one call that picks the
// reader by name, parses memory, a file or a FILE*, and turns every
// exception into its status.
//
// The readers over libxml2 and libexpat are compiled in unless
// XERRT_NO_LIBXML2 or XERRT_NO_EXPAT is defined; a reader left out is
// refused by name with ERR_NOT_SUPPORTED. The library's own reader
// ("builtin") is always there.

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "asn1XerSaxValueHandler.hpp"
#include "OSXMLBuiltinReader.hpp"
#include "asn1xer.h"
#ifndef XERRT_NO_LIBXML2
#include "OSXMLLibxml2Reader.hpp"
#endif
#ifndef XERRT_NO_EXPAT
#include "OSXMLExpatReader.hpp"
#endif

namespace xerrt_cdec {

// The caller's context as a decode buffer. Decoded leaves point the
// context's message at their text; the caller's message is put back at
// the end.
class CtxtBuffer : public ASN1MessageBufferIF {
 public:
  explicit CtxtBuffer(ASN1CTXT* pctxt) : mCtxt(pctxt), mSaved(pctxt->msgBuffer) {}
  ~CtxtBuffer() override { mCtxt->msgBuffer = mSaved; }
  CtxtBuffer(const CtxtBuffer&) = delete;
  CtxtBuffer& operator=(const CtxtBuffer&) = delete;

  ASN1CtxtPtr getContext() override { return ASN1CtxtPtr(); }
  ASN1CTXT* getCtxtPtr() override { return mCtxt; }
  int initBuffer(const char* text) override {
    static const char kEmpty[1] = "";
    if (text == nullptr) text = kEmpty;
    const size_t n = strlen(text);
    if (n > UINT32_MAX) return ERR_TOO_BIG;  // the message's size is 32 bits
    return point(reinterpret_cast<unsigned char*>(const_cast<char*>(text)), n);
  }
  int initBuffer(ASN1MemBuf& memBuf) override {
    if (memBuf.buffer == nullptr) return initBuffer(static_cast<const char*>(nullptr));
    const uint32_t n = memBuf.usedCount - memBuf.startIndex;
    const uint32_t limit = rtCtxtGetMaxTextSize(mCtxt);
    if (limit != 0 && n > limit) return ERR_TOO_BIG;
    return point(memBuf.buffer + memBuf.startIndex, n);
  }
  uint8_t isA(Type bufferType) override { return bufferType == XER_DECODE_BUFFER; }

 private:
  // The message set directly: rtInitContextBuffer refuses a context with a
  // stream attached, and the caller's output stream has no part here.
  int point(unsigned char* p, uint32_t n) {
    ASN1BUFFER& b = mCtxt->msgBuffer;
    b.data = p;
    b.index = 0;
    b.size = n;
    b.bitOffset = 0;
    b.isDynamic = 0;
    return 0;
  }

  ASN1CTXT* mCtxt;
  ASN1BUFFER mSaved;
};

// The open elements of a document, as a path: /Doc/Item[2]/name. An
// element below the document element whose name has an upper-case initial
// (a list item named by its type) is numbered among its siblings, and so
// is an element that comes again right after itself.
class ElementPath {
 public:
  void push(const char* qName) {
    const size_t len = strlen(qName);
    // The frame one level below the parent still holds the parent's last
    // child until the next child is pushed over it: a run of siblings of
    // the same name is counted by comparing with it, without a copy.
    const bool reused = mFrames.size() > mDepth;
    const bool same = reused && mFrames[mDepth].name.compare(0, std::string::npos, qName, len) == 0;
    uint64_t index = 1;
    if (mDepth > 0) {
      uint64_t& run = mFrames[mDepth - 1].lastChildRun;
      run = run > 0 && same ? run + 1 : 1;
      index = run;
    }
    // Frames are reused: records repeat their structure, so most frames
    // hold the name already and nothing is allocated.
    if (!reused) mFrames.emplace_back();
    Frame& f = mFrames[mDepth++];
    if (!same) f.name.assign(qName, len);
    f.index = index;
    f.lastChildRun = 0;
  }
  void pop() {
    if (mDepth > 0) --mDepth;
  }

  std::string path() const {
    std::string p;
    for (size_t i = 0; i < mDepth; ++i) {
      const Frame& f = mFrames[i];
      p += '/';
      p += f.name;
      if (i > 0 && (f.index > 1 || (f.name[0] >= 'A' && f.name[0] <= 'Z'))) {
        p += '[';
        p += std::to_string(f.index);
        p += ']';
      }
    }
    return p;
  }

 private:
  struct Frame {
    std::string name;
    uint64_t index = 1;       // among the siblings of the same name before it
    uint64_t lastChildRun = 0;  // children in a row of the last child's name
  };
  std::vector<Frame> mFrames;
  size_t mDepth = 0;  // open elements: the first mDepth frames
};

// Hands every event to the type's handler and keeps the path of the open
// elements.
class PathHandler : public ASN1XERSAXDecodeHandler {
 public:
  explicit PathHandler(ASN1XERSAXDecodeHandler& inner) : mInner(inner) {}

  void startElement(const char* uri, const char* localName, const char* qName,
                    const char* const* attrs) override {
    mPath.push(qName);
    mInner.startElement(uri, localName, qName, attrs);
    followBlankText();
  }
  void characters(const char* chars, uint32_t length) override { mInner.characters(chars, length); }
  void charactersBeforeEnd(const char* chars, uint32_t length) override {
    mInner.charactersBeforeEnd(chars, length);
  }
  void endElement(const char* uri, const char* localName, const char* qName) override {
    mInner.endElement(uri, localName, qName);
    followBlankText();
    // Popped once the handler has taken the end: a failure there names it.
    mPath.pop();
  }

  std::string path() const { return mPath.path(); }

 private:
  // The reader asks this handler whether to drop blank text: it drops
  // where the type's handler would, which moves the answer as elements
  // open and close.
  void followBlankText() { mDropsBlankText = mInner.dropsBlankText(); }

  ASN1XERSAXDecodeHandler& mInner;
  ElementPath mPath;
};

// The most a reader takes from memory in one call (its length is 32 bits).
constexpr size_t kMaxBlock = UINT32_MAX;

// The document to read: memory, a file by name, or a FILE*.
struct Source {
  const unsigned char* data = nullptr;
  size_t length = 0;
  size_t maxBlock = kMaxBlock;  // longer memory is read as consecutive chunks
  const char* fileName = nullptr;
  FILE* file = nullptr;
  bool valid = false;  // what the kind needs is there
};
// Memory; maxBlock (1 to kMaxBlock) is the longest block handed to the
// reader whole, made smaller only to test the chunked path.
inline Source memorySource(const unsigned char* data, size_t length, size_t maxBlock = kMaxBlock) {
  Source s;
  s.data = data;
  s.length = length;
  s.maxBlock = maxBlock == 0 ? 1 : maxBlock < kMaxBlock ? maxBlock : kMaxBlock;
  s.valid = data != nullptr || length == 0;
  return s;
}
inline Source fileSource(const char* fileName) {
  Source s;
  s.fileName = fileName;
  s.valid = fileName != nullptr;
  return s;
}
inline Source streamSource(FILE* file) {
  Source s;
  s.file = file;
  s.valid = file != nullptr;
  return s;
}

// Memory served to a reader's reads in consecutive chunks of at most
// maxChunk bytes each, in order, none skipped or cut short of the end.
class ChunkedMemoryStream : public OSCInputStream {
 public:
  ChunkedMemoryStream(const unsigned char* data, size_t length, size_t maxChunk)
      : mData(data), mLeft(data != nullptr ? length : 0), mMaxChunk(maxChunk != 0 ? maxChunk : 1) {}

  long read(unsigned char* buffer, size_t size) override {
    if (buffer == nullptr && size != 0) return ERR_BAD_PARAM;
    size_t n = mLeft < size ? mLeft : size;
    if (n > mMaxChunk) n = mMaxChunk;
    if (n > static_cast<size_t>(LONG_MAX)) n = static_cast<size_t>(LONG_MAX);
    if (n != 0) memcpy(buffer, mData, n);
    mData += n;
    mLeft -= n;
    return static_cast<long>(n);
  }
  int close() override {
    mLeft = 0;
    return 0;
  }

 private:
  const unsigned char* mData;
  size_t mLeft;
  size_t mMaxChunk;
};

// The reader named (null or "builtin": the library's own; "libxml2";
// "expat") over handler, into reader: 0, ERR_BAD_PARAM for a name
// that is none of them, ERR_NOT_SUPPORTED for a reader compiled out.
// Throws std::bad_alloc.
inline int newReader(const char* readerName, OSXMLContentHandler* handler, OSXMLReader*& reader) {
  reader = nullptr;
  if (readerName == nullptr || strcmp(readerName, "builtin") == 0) {
    reader = new OSXMLBuiltinReader(handler);
  } else if (strcmp(readerName, "libxml2") == 0) {
#ifndef XERRT_NO_LIBXML2
    reader = new OSXMLLibxml2Reader(handler);
#endif
  } else if (strcmp(readerName, "expat") == 0) {
#ifndef XERRT_NO_EXPAT
    reader = new OSXMLExpatReader(handler);
#endif
  } else {
    return ERR_BAD_PARAM;
  }
  return reader != nullptr ? 0 : ERR_NOT_SUPPORTED;
}

// Parses src with the reader named (as newReader takes it),
// events to handler (already initialised, over buf): 0 or the status.
// The failure's path and position are recorded on the context.
inline int run(CtxtBuffer& buf, ASN1XERSAXValueHandler& handler, const Source& src,
               const char* readerName) {
  ASN1CTXT* pctxt = buf.getCtxtPtr();
  xerSetDecodeError(pctxt, nullptr, 0, 0);
  rtErrReset(pctxt);
  PathHandler events(handler);
  OSXMLReader* reader = nullptr;
  int stat = 0;
  try {
    stat = newReader(readerName, &events, reader);
    if (stat != 0) return rtErrSetData(&pctxt->errorInfo, stat, "xerCDecode", __LINE__);
  } catch (const std::bad_alloc&) {
    return rtErrSetData(&pctxt->errorInfo, ERR_NO_MEMORY, "xerCDecode", __LINE__);
  }
  bool threw = false;
  try {
    if (src.fileName != nullptr) {
      OSCFileInputStream in(src.fileName);
      stat = reader->parse(in);
    } else if (src.file != nullptr) {
      OSCFileInputStream in(src.file);
      stat = reader->parse(in);
    } else if (src.length > src.maxBlock) {
      // More than a reader takes in one call: read as a stream of chunks.
      ChunkedMemoryStream in(src.data, src.length, src.maxBlock);
      stat = reader->parse(in);
    } else {
      stat = reader->parse(src.data, static_cast<uint32_t>(src.length));
    }
    if (stat < 0) stat = rtErrSetData(&pctxt->errorInfo, stat, "xerCDecode", __LINE__);
    else stat = pctxt->errorInfo.status;
  } catch (OSRTSAXException& e) {
    threw = true;
    stat = e.getStatus() != 0 ? e.getStatus() : ERR_BAD_STATE;
  } catch (const ASN1RTLException& e) {
    threw = true;
    stat = e.getStatus() != 0 ? e.getStatus() : ERR_BAD_STATE;
  } catch (const std::bad_alloc&) {
    threw = true;
    stat = ERR_NO_MEMORY;
  } catch (...) {
    threw = true;
    stat = ERR_BAD_STATE;
  }
  if (stat != 0) {
    int32_t line = 0, column = 0;
    reader->getParseError(&line, &column);
    std::string path;
    try {
      path = events.path();
    } catch (const std::bad_alloc&) {
    }
    xerSetDecodeError(pctxt, path.c_str(), line, column);
    if (threw && pctxt->errorInfo.status == 0)
      rtErrSetData(&pctxt->errorInfo, stat, "xerCDecode", __LINE__);
  }
  reader->release();
  return stat;
}

// A handler H, made with (buf, args...), reads the document; its memory
// comes from pctxt's heap. ERR_BAD_PARAM, not recorded, for a null
// context; recorded for a source without what it needs.
template <class H, class... Args>
int decodeWith(ASN1CTXT* pctxt, const Source& src, const char* readerName, Args... args) {
  if (pctxt == nullptr) return ERR_BAD_PARAM;
  if (!src.valid) {
    xerSetDecodeError(pctxt, nullptr, 0, 0);
    return rtErrSetData(&pctxt->errorInfo, ERR_BAD_PARAM, "xerCDecode", __LINE__);
  }
  try {
    CtxtBuffer buf(pctxt);
    H handler(buf, args...);
    handler.init(0);
    return run(buf, handler, src, readerName);
  } catch (const std::bad_alloc&) {
    return rtErrSetData(&pctxt->errorInfo, ERR_NO_MEMORY, "xerCDecode", __LINE__);
  } catch (...) {
    return rtErrSetData(&pctxt->errorInfo, ERR_BAD_STATE, "xerCDecode", __LINE__);
  }
}

// A list type's handler Base whose items, each once complete, go to onItem
// instead of into a value; a non-zero return stops the parse with it.
template <class Base, class Item>
class ItemsHandler : public Base {
 public:
  using OnItem = int (*)(void* arg, const Item* item);
  ItemsHandler(ASN1MessageBufferIF& msgBuf, OnItem onItem, void* arg)
      : Base(msgBuf, nullptr), mOnItem(onItem), mArg(arg) {}

 protected:
  void itemDecoded(Item& item) override {
    const int stat = mOnItem(mArg, &item);
    if (stat != 0) this->throwSAXException(stat, __FILE__, __LINE__);
  }

 private:
  OnItem mOnItem;
  void* mArg;
};

// The whole of a generated item entry point: the list type's handler Base
// hands each item of the document to onItem (ERR_BAD_PARAM, recorded,
// when null).
template <class Base, class Item>
int decodeItems(ASN1CTXT* pctxt, const Source& src, const char* readerName,
                typename ItemsHandler<Base, Item>::OnItem onItem, void* arg) {
  if (pctxt != nullptr && onItem == nullptr) {
    xerSetDecodeError(pctxt, nullptr, 0, 0);
    return rtErrSetData(&pctxt->errorInfo, ERR_BAD_PARAM, "xerCDecode", __LINE__);
  }
  return decodeWith<ItemsHandler<Base, Item>>(pctxt, src, readerName, onItem, arg);
}

// The whole of a generated entry point: the type's handler H reads the
// document into value (ERR_BAD_PARAM, recorded, when null).
template <class H, class V>
int decode(ASN1CTXT* pctxt, const Source& src, const char* readerName, V* value) {
  if (pctxt != nullptr && value == nullptr) {
    xerSetDecodeError(pctxt, nullptr, 0, 0);
    return rtErrSetData(&pctxt->errorInfo, ERR_BAD_PARAM, "xerCDecode", __LINE__);
  }
  return decodeWith<H>(pctxt, src, readerName, value);
}

}  // namespace xerrt_cdec

#endif  // ASN1XERCDECODE_HPP
