#ifndef ASN1XERCONVERTER_HPP
#define ASN1XERCONVERTER_HPP

// The converter program that `xerrt-gen --converter` writes for a run's
// modules: the generated file gives a table of the types (every type
// assignment may be the document's) and main calls xerrt_conv::main on it.
// Here is the rest: the command line, reading the document through the
// type's handler (which checks it, constraints included), writing it again
// in BASIC-XER or CANONICAL-XER, and the one-line report of a failure.
//
//   NAME [-p PDU] [-c | -b] [--check] [--reader libxml2|expat|builtin] [-o FILE] [FILE|-]
//
// A type whose value holds a SEQUENCE OF or SET OF (directly, or through
// SEQUENCE components and CHOICE alternatives) is converted as it is read
// when the generated table says so (StreamJob): each item of the list is
// written once complete and its memory released (a mark of the decode
// context's heap), so that a list of any length converts in the memory of
// one item. The components before the list are written when its first
// item comes, the rest when the value ends; a CANONICAL SET OF, whose items
// must be sorted, is kept whole.
//
// Exit status: 0 when the document was valid (and written), 1 when it was
// not or a file could not be read or written (one line on standard error:
// FILE:LINE:COLUMN: STATUS at PATH: text), 2 for a usage error.

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <string>

#include "asn1XerCDecode.hpp"
#include "asn1xer.h"

namespace xerrt_conv {

// Where the document goes: the output context (a stream), the form, and
// whether anything has been written yet. With --check nothing is written.
class Writer {
 public:
  Writer(ASN1CTXT* out, bool canonical) : mOut(out), mCanonical(canonical) {}
  ASN1CTXT* context() const { return mOut; }
  bool writes() const { return mOut != nullptr; }
  // The XML declaration (BASIC only), before the first element.
  int begin() {
    if (mOut == nullptr || mBegun) return 0;
    mBegun = true;
    mOut->writerState = WRITER_INITIAL;
    mOut->indentLevel = 0;
    return mCanonical ? 0 : xerEncStartDocument(mOut);
  }
  // After the document element: a line break ends BASIC text (CANONICAL
  // text has none), and the stream is flushed.
  int end() {
    if (mOut == nullptr) return 0;
    int stat = begin();
    if (stat == 0 && !mCanonical) stat = xerEncNewLine(mOut);
    if (stat == 0) stat = xerEncEndDocument(mOut);
    return stat;
  }
  bool canonical() const { return mCanonical; }

 private:
  ASN1CTXT* mOut;
  bool mCanonical;
  bool mBegun = false;
};

// One document's conversion: the handler that reads it, and what is left
// to write once it has been read.
class Job {
 public:
  virtual ~Job() = default;
  virtual ASN1XERSAXValueHandler& handler() = 0;
  // Writes the value (what the reading has not written of it already),
  // without the declaration and the end (Writer::begin and end).
  virtual int finish(Writer& w) = 0;
};

// The whole value is read, then written by its encoder.
template <class V, class H, int (*Enc)(ASN1CTXT*, const V*, const char*)>
class ValueJob : public Job {
 public:
  ValueJob(ASN1MessageBufferIF& buf, Writer&, const char*) : mValue(), mHandler(buf, &mValue) {}
  ASN1XERSAXValueHandler& handler() override { return mHandler; }
  int finish(Writer& w) override {
    if (!w.writes()) return 0;
    int stat = w.begin();
    return stat != 0 ? stat : Enc(w.context(), &mValue, nullptr);
  }

 private:
  V mValue;
  H mHandler;
};

// A value written as it is read: a SEQUENCE or CHOICE with a list below
// it (through components and alternatives), or the list. Each level of the
// value knows its parent and its place there; nothing is written until a
// list's first item comes, when every enclosing level writes its start tag
// and the components before the one on the way down (in SEQUENCE order,
// which the decoder enforces), its presence bits taken from what was seen.
// At its end a level that was started writes the rest and its end tag; one
// that was not is left to its parent's encoder, whole.
class Level {
 public:
  Level(Writer& w, ASN1XERSAXDecodeHandler* handler) : mWriter(w), mHandler(handler) {}
  virtual ~Level() = default;
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

  // The parent (null for the document's value), the value's index there
  // and its element name; stored, not copied.
  void attach(Level* parent, uint32_t index, const char* name) {
    mParent = parent;
    mIndex = index;
    mName = name;
  }
  bool started() const { return mStarted; }

  // Component k is about to be written as it is read: everything of this
  // value before it is written first.
  void childBegins(uint32_t k) {
    if (!mWriter.writes()) return;
    if (!mStarted) {
      if (mParent != nullptr) mParent->childBegins(mIndex);
      else check(mWriter.begin());
      notePresence(0, k);
      check(writePart(0, k, true, false));
      mStarted = true;
    } else if (mWritten < k) {
      notePresence(mWritten, k);
      check(writePart(mWritten, k, false, false));
    }
    mWritten = k + 1;
  }

 protected:
  Writer& writer() { return mWriter; }
  const char* name() const { return mName; }
  // A new value starts.
  void restartLevel() {
    mStarted = false;
    mWritten = 0;
  }
  // The value has ended (its presence bits set): the rest of a started one.
  void levelEnds() {
    if (mStarted && mWriter.writes()) check(writePart(mWritten, UINT32_MAX, false, true));
  }
  // Writes the start tag (open), components or items [from, to), the end
  // tag (close): the type's xerEncPart_T.
  virtual int writePart(uint32_t from, uint32_t to, bool open, bool close) = 0;
  // Sets the presence bits of components [from, to) that were seen.
  virtual void notePresence(uint32_t, uint32_t) {}
  // A failed write stops the reading with its status.
  void check(int stat) {
    if (stat != 0) mHandler->throwSAXException(stat, __FILE__, __LINE__);
  }

 private:
  Writer& mWriter;
  ASN1XERSAXDecodeHandler* mHandler;
  Level* mParent = nullptr;
  uint32_t mIndex = 0;
  const char* mName = nullptr;
  bool mStarted = false;
  uint32_t mWritten = 0;  // components before this one are written
};

// A list written item by item: each item, once decoded, is written and its
// memory released back to a mark of the heap taken when the list began, so
// that the list takes the memory of one item whatever its length. A SET OF
// in CANONICAL-XER is kept whole instead (its items are sorted), and so is
// an empty list (its parent writes it as its encoder does). With nothing
// to write (--check) items are released all the same.
class ListLevel : public Level {
 public:
  ListLevel(Writer& w, ASN1XERSAXDecodeHandler* handler, bool setOf)
      : Level(w, handler), mSetOf(setOf) {}

 protected:
  bool streaming() const { return mStreaming; }
  void beginList(ASN1CTXT* pctxt) {
    restartLevel();
    mHeapCtxt = pctxt;
    mStreaming = !(mSetOf && writer().writes() && writer().canonical());
    if (!mStreaming) return;
    if (mMark != nullptr) rtMemHeapFreePtr(&pctxt->memHeap, mMark);
    mMark = rtMemHeapMark(&pctxt->memHeap);
    if (mMark == nullptr) check(ERR_NO_MEMORY);
  }
  void itemArrives(void* item) {
    if (writer().writes()) {
      if (!started()) {
        childBegins(0);
      }
      check(writeItem(item));
    }
    rtMemHeapFreeToMark(&mHeapCtxt->memHeap, mMark);
  }
  // Writes one item: the type's xerEncPart_T over a list of that item.
  virtual int writeItem(void* item) = 0;

 private:
  bool mSetOf;
  bool mStreaming = false;
  ASN1CTXT* mHeapCtxt = nullptr;
  void* mMark = nullptr;
};

// A value that may be written as it is read: C is the type's conv_ class,
// which writes what it can while reading; what it has not is written here.
template <class V, class C, int (*Enc)(ASN1CTXT*, const V*, const char*)>
class StreamJob : public Job {
 public:
  StreamJob(ASN1MessageBufferIF& buf, Writer& w, const char* name) : mValue(), mConv(buf, &mValue, w) {
    mConv.attach(nullptr, 0, name);
  }
  ASN1XERSAXValueHandler& handler() override { return mConv; }
  int finish(Writer& w) override {
    if (!w.writes() || mConv.started()) return 0;
    int stat = w.begin();
    return stat != 0 ? stat : Enc(w.context(), &mValue, nullptr);
  }

 private:
  V mValue;
  C mConv;
};

// A type the document element may name: its module, its name, and how to
// make the job that converts it.
struct Pdu {
  const char* module;
  const char* name;
  Job* (*make)(ASN1MessageBufferIF& buf, Writer& w, const char* name);
};

template <class J>
Job* makeJob(ASN1MessageBufferIF& buf, Writer& w, const char* name) {
  return new J(buf, w, name);
}

// The PDU named Type or Module.Type, or null.
inline const Pdu* findPdu(const Pdu* pdus, size_t count, const char* name) {
  for (size_t i = 0; i < count; ++i)
    if (strcmp(pdus[i].name, name) == 0) return &pdus[i];
  const char* dot = strrchr(name, '.');
  if (dot == nullptr) return nullptr;
  const size_t mlen = static_cast<size_t>(dot - name);
  for (size_t i = 0; i < count; ++i)
    if (strlen(pdus[i].module) == mlen && strncmp(pdus[i].module, name, mlen) == 0 &&
        strcmp(pdus[i].name, dot + 1) == 0)
      return &pdus[i];
  return nullptr;
}

// Receives the reader's events: the document element chooses the PDU
// (unless one was given), whose job is made then; every event goes on to
// its handler, and the path of open elements is kept for the report.
class Dispatch : public ASN1XERSAXDecodeHandler {
 public:
  Dispatch(ASN1MessageBufferIF& buf, Writer& w, const Pdu* pdus, size_t count, const Pdu* fixed)
      : mBuf(buf), mWriter(w), mPdus(pdus), mCount(count), mFixed(fixed) {}

  void startElement(const char* uri, const char* localName, const char* qName,
                    const char* const* attrs) override {
    mPath.push(qName);
    if (!mJob) {
      // An element name holds no dot: Module.Type is for -p only.
      const Pdu* pdu = mFixed != nullptr            ? mFixed
                       : strchr(qName, '.') != nullptr ? nullptr
                                                       : findPdu(mPdus, mCount, qName);
      if (pdu == nullptr) {
        rtErrSetData(&mBuf.getCtxtPtr()->errorInfo, ERR_NAME_NOT_FOUND, "xerConverter", __LINE__);
        throwSAXException(ERR_NAME_NOT_FOUND, __FILE__, __LINE__);
      }
      mJob.reset(pdu->make(mBuf, mWriter, pdu->name));
      mJob->handler().init(0);
    }
    mJob->handler().startElement(uri, localName, qName, attrs);
    followBlankText();
  }
  void characters(const char* chars, uint32_t length) override {
    if (mJob) mJob->handler().characters(chars, length);
  }
  void endElement(const char* uri, const char* localName, const char* qName) override {
    if (mJob) {
      mJob->handler().endElement(uri, localName, qName);
      followBlankText();
    }
    mPath.pop();
  }

  Job* job() const { return mJob.get(); }
  std::string path() const { return mPath.path(); }

 private:
  // Blank text is dropped where the job's handler would drop it.
  void followBlankText() { mDropsBlankText = mJob->handler().dropsBlankText(); }

  ASN1MessageBufferIF& mBuf;
  Writer& mWriter;
  const Pdu* mPdus;
  size_t mCount;
  const Pdu* mFixed;
  std::unique_ptr<Job> mJob;
  xerrt_cdec::ElementPath mPath;
};

struct Options {
  const char* pdu = nullptr;
  bool canonical = false;
  bool basic = false;
  bool check = false;
  const char* reader = "builtin";
  const char* output = nullptr;  // null or "-": standard output
  const char* input = nullptr;   // null or "-": standard input
};

inline const char* programName(const char* argv0) {
  const char* slash = argv0 != nullptr ? strrchr(argv0, '/') : nullptr;
  return slash != nullptr ? slash + 1 : (argv0 != nullptr && *argv0 != '\0' ? argv0 : "converter");
}

inline void usage(FILE* out, const char* prog) {
  fprintf(out, "usage: %s [-p PDU] [-c | -b] [--check] [--reader libxml2|expat|builtin] [-o FILE] [FILE|-]\n",
          prog);
}

inline void help(const char* prog, const Pdu* pdus, size_t count) {
  usage(stdout, prog);
  fputs(
      "Reads one XER document (FILE, or standard input for - or none), checks its value\n"
      "against its type, constraints included, and writes it again.\n"
      "\n"
      "  -p PDU         the document's type (Type or Module.Type); by default the type\n"
      "                 that the document element names\n"
      "  -b             write BASIC-XER (the default), with the XML declaration\n"
      "  -c             write CANONICAL-XER, the one text of the value\n"
      "  --check        write nothing: say whether the document is valid\n"
      "  --reader NAME  read through builtin (the library's own reader, the\n"
      "                 default), libxml2 or expat\n"
      "  -o FILE        write to FILE (replaced once the document is complete) instead\n"
      "                 of standard output (-)\n"
      "  --help         print this text and exit\n"
      "\n"
      "A failure is one line on standard error, FILE:LINE:COLUMN: STATUS at PATH: text,\n"
      "with the path of the element at fault; -o FILE is then left as it was, while\n"
      "standard output keeps what was written before (lists are written as they are\n"
      "read, in the memory of one item). Exit status: 0 for a valid document,\n"
      "1 for an invalid one or a file that could not be read or written, 2 for a usage\n"
      "error.\n"
      "\n"
      "Types:",
      stdout);
  for (size_t i = 0; i < count; ++i) {
    const bool twice = findPdu(pdus, count, pdus[i].name) != &pdus[i];
    printf("%s%s%s%s", i % 4 == 0 ? "\n  " : " ", twice ? pdus[i].module : "", twice ? "." : "",
           pdus[i].name);
  }
  fputs("\n", stdout);
}

// The output: standard output, a file written directly (a device, a FIFO),
// or a temporary file beside FILE that replaces it once complete.
class Output {
 public:
  ~Output() { discard(); }
  // False after reporting why FILE cannot be written.
  bool open(const char* prog, const char* name) {
    if (name == nullptr || strcmp(name, "-") == 0) {
      mFile = stdout;
      mShown = "standard output";
      return true;
    }
    mPath = name;
    mShown = name;
    struct stat st {};
    const bool exists = stat(name, &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
      mFile = fopen(name, "wb");
    } else {
      const size_t slash = mPath.rfind('/');
      mTemp = (slash == std::string::npos ? std::string() : mPath.substr(0, slash + 1)) + "." +
              (slash == std::string::npos ? mPath : mPath.substr(slash + 1)) + ".XXXXXX";
      const int fd = mkstemp(&mTemp[0]);
      if (fd < 0) {
        mTemp.clear();
      } else {
        mode_t mode = exists ? st.st_mode & 07777 : 0;
        if (!exists) {
          mode = umask(0);
          umask(mode);
          mode = 0666 & ~mode;
        }
        fchmod(fd, mode);
        mFile = fdopen(fd, "wb");
        if (mFile == nullptr) close(fd);
      }
    }
    if (mFile == nullptr) {
      fprintf(stderr, "%s: cannot write %s: %s\n", prog, name, strerror(errno));
      discard();
      return false;
    }
    return true;
  }
  FILE* file() const { return mFile; }
  const char* shown() const { return mShown.c_str(); }
  // Closes the file; the temporary one takes FILE's place. False after
  // reporting a failure.
  bool commit(const char* prog) {
    if (mFile == stdout) {
      mFile = nullptr;
      if (fflush(stdout) == 0 && !ferror(stdout)) return true;
      fprintf(stderr, "%s: cannot write standard output: %s\n", prog, strerror(errno));
      return false;
    }
    const int closed = fclose(mFile);
    mFile = nullptr;
    if (closed != 0 || (!mTemp.empty() && rename(mTemp.c_str(), mPath.c_str()) != 0)) {
      fprintf(stderr, "%s: cannot write %s: %s\n", prog, mShown.c_str(), strerror(errno));
      discard();
      return false;
    }
    mTemp.clear();
    return true;
  }
  // Drops what was written to a temporary file.
  void discard() {
    if (mFile != nullptr && mFile != stdout) fclose(mFile);
    mFile = nullptr;
    if (!mTemp.empty()) unlink(mTemp.c_str());
    mTemp.clear();
  }

 private:
  FILE* mFile = nullptr;
  std::string mPath, mTemp, mShown;
};

// True for the name of a reader makeReader knows.
inline bool isReaderName(const char* name) {
  return strcmp(name, "libxml2") == 0 || strcmp(name, "expat") == 0 || strcmp(name, "builtin") == 0;
}

// The reader by name, over events; null for a name that is not one, or a
// reader compiled out (notSupported then set).
inline OSXMLReader* makeReader(const char* name, ASN1XERSAXDecodeHandler* events, bool& notSupported) {
  notSupported = false;
  if (strcmp(name, "libxml2") == 0) {
#ifndef XERRT_NO_LIBXML2
    return new OSXMLLibxml2Reader(events);
#endif
  } else if (strcmp(name, "expat") == 0) {
#ifndef XERRT_NO_EXPAT
    return new OSXMLExpatReader(events);
#endif
  } else if (strcmp(name, "builtin") == 0) {
    return new OSXMLBuiltinReader(events);
  } else {
    return nullptr;
  }
  notSupported = true;
  return nullptr;
}

// One line: where, the status's name and what it means.
inline void report(const char* shown, int32_t line, int32_t column, const std::string& path, int stat,
                   const char* text) {
  const char* name = rtErrStatusName(stat);
  std::string where = shown;
  if (line > 0) where += ":" + std::to_string(line) + ":" + std::to_string(column > 0 ? column : 1);
  fprintf(stderr, "%s: %s%s%s: %s\n", where.c_str(), name != nullptr ? name : "ERR_UNKNOWN",
          path.empty() ? "" : " at ", path.c_str(),
          text != nullptr && *text != '\0' ? text : rtErrStatusText(stat));
}

// Reads the document with its PDU's job and writes it; the exit status.
inline int convert(const char* prog, const Options& o, const Pdu* pdus, size_t count,
                   const Pdu* fixed) {
  const bool fromStdin = o.input == nullptr || strcmp(o.input, "-") == 0;
  const char* shown = fromStdin ? "<stdin>" : o.input;
  FILE* in = fromStdin ? stdin : fopen(o.input, "rb");
  if (in == nullptr) {
    fprintf(stderr, "%s: cannot read %s: %s\n", prog, o.input, strerror(errno));
    return 1;
  }
  struct Closer {
    FILE* f;
    ~Closer() {
      if (f != stdin) fclose(f);
    }
  } closer{in};

  Output output;
  ASN1CTXT out;
  rtInitContext(&out, nullptr);
  struct OutFree {
    ASN1CTXT* c;
    ~OutFree() { rtFreeContext(c); }
  } outFree{&out};
  if (!o.check) {
    if (!output.open(prog, o.output)) return 1;
    if (rtStreamFileAttach(&out, output.file(), OSRTSTRMF_OUTPUT) != 0) {
      fprintf(stderr, "%s: cannot write %s: out of memory\n", prog, output.shown());
      return 1;
    }
    if (o.canonical) rtCtxtSetFlag(&out, FLAG_CANONICAL);
  }
  Writer writer(o.check ? nullptr : &out, o.canonical);

  ASN1CTXT dec;
  rtInitContext(&dec, nullptr);
  struct DecFree {
    ASN1CTXT* c;
    ~DecFree() { rtFreeContext(c); }
  } decFree{&dec};

  int stat = 0;
  int32_t line = 0, column = 0;
  std::string path;
  const char* text = nullptr;
  std::string readerText;
  bool writing = false;
  try {
    xerrt_cdec::CtxtBuffer buf(&dec);
    Dispatch events(buf, writer, pdus, count, fixed);
    bool notSupported = false;
    OSXMLReader* reader = makeReader(o.reader, &events, notSupported);
    if (reader == nullptr) {
      fprintf(stderr, "%s: the reader %s is not part of this program\n", prog, o.reader);
      return 2;
    }
    struct Release {
      OSXMLReader* r;
      ~Release() { r->release(); }
    } release{reader};
    try {
      OSCFileInputStream stream(in);
      stat = reader->parse(stream);
      if (stat == 0 && dec.errorInfo.status != 0) stat = dec.errorInfo.status;
      if (stat == 0 && events.job() == nullptr) stat = ERR_MISSING_ELEMENT;
      if (stat != 0) {
        const char* msg = reader->getParseError(&line, &column);
        if (msg != nullptr) readerText = msg;
      }
    } catch (OSRTSAXException& e) {
      stat = e.getStatus() != 0 ? e.getStatus() : ERR_BAD_STATE;
      reader->getParseError(&line, &column);
    } catch (const ASN1RTLException& e) {
      stat = e.getStatus() != 0 ? e.getStatus() : ERR_BAD_STATE;
      reader->getParseError(&line, &column);
    }
    if (stat != 0) {
      path = events.path();
    } else {
      writing = true;
      stat = events.job()->finish(writer);
      if (stat == 0) stat = writer.end();
    }
  } catch (const std::bad_alloc&) {
    stat = ERR_NO_MEMORY;
  }
  // The stream lets go of the file before it is closed; what it holds is
  // written out first.
  const int streamErrno = o.check ? 0 : rtStreamErrno(&out);
  if (!o.check) {
    const int closed = rtStreamClose(&out);
    if (stat == 0 && closed != 0) {
      stat = closed;
      writing = true;
    }
  }
  if (stat != 0) {
    output.discard();
    if (stat == ERR_WRITE_FAILED || streamErrno != 0) {
      const int err = streamErrno;
      fprintf(stderr, "%s: cannot write %s: %s\n", prog, output.shown(),
              err != 0 ? strerror(err) : rtErrStatusText(stat));
      return 1;
    }
    if (writing) path = xerGetErrorPath(&out);
    while (!readerText.empty() && (readerText.back() == '\n' || readerText.back() == ' '))
      readerText.pop_back();
    if (!readerText.empty() && readerText.find('\n') == std::string::npos) text = readerText.c_str();
    report(shown, writing ? 0 : line, column, path, stat, text);
    return 1;
  }
  if (o.check) {
    printf("%s: valid\n", shown);
    return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
  }
  return output.commit(prog) ? 0 : 1;
}

// The whole program over the table of a run's types.
inline int main(int argc, char** argv, const Pdu* pdus, size_t count) {
  const char* prog = programName(argc > 0 ? argv[0] : nullptr);
  Options o;
  bool optionsEnd = false;
  const auto bad = [&](const char* what, const char* arg) {
    fprintf(stderr, "%s: %s%s\n", prog, what, arg);
    usage(stderr, prog);
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (optionsEnd || a[0] != '-' || strcmp(a, "-") == 0) {
      if (o.input != nullptr) return bad("more than one input file: ", a);
      o.input = a;
    } else if (strcmp(a, "--") == 0) {
      optionsEnd = true;
    } else if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
      help(prog, pdus, count);
      return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
    } else if (strcmp(a, "-c") == 0) {
      o.canonical = true;
    } else if (strcmp(a, "-b") == 0) {
      o.basic = true;
    } else if (strcmp(a, "--check") == 0) {
      o.check = true;
    } else if (strcmp(a, "-p") == 0 || strcmp(a, "-o") == 0 || strcmp(a, "--reader") == 0) {
      if (i + 1 >= argc) return bad("missing argument of ", a);
      const char* v = argv[++i];
      if (a[1] == 'p') o.pdu = v;
      else if (a[1] == 'o') o.output = v;
      else o.reader = v;
    } else {
      return bad("unknown option ", a);
    }
  }
  if (o.canonical && o.basic) return bad("-c and -b exclude each other", "");
  if (o.check && o.output != nullptr) return bad("--check writes nothing: no -o with it", "");
  if (!isReaderName(o.reader)) return bad("the reader is libxml2, expat or builtin, not ", o.reader);
  if (o.output != nullptr && *o.output == '\0') return bad("empty file name after -o", "");
  const Pdu* fixed = nullptr;
  if (o.pdu != nullptr) {
    fixed = findPdu(pdus, count, o.pdu);
    if (fixed == nullptr) return bad("no type of that name (see --help): ", o.pdu);
  }
  return convert(prog, o, pdus, count, fixed);
}

}  // namespace xerrt_conv

#endif  // ASN1XERCONVERTER_HPP
