// xer-personnel: the personnel record of X.693 Annex A through the code
// that xerrt-gen generates for examples/generated/PersonnelRecord.asn1.
//
//   xer-personnel
//       encodes the Annex A value in BASIC-XER and CANONICAL-XER, prints both,
//       decodes both back through the libxml2 reader and says whether the
//       values equal the original and the canonical text the Annex A text
//   xer-personnel encode [--canonical] [--count N] [--progress|--no-progress] [-o FILE|-]
//       writes N records (default 1) as one PersonnelRecords document; a
//       regular FILE is replaced only once the document is complete
//   xer-personnel decode [--reader libxml2|expat|builtin] [--max-text BYTES]
//                        [--progress|--no-progress] [FILE|-]
//       decodes a PersonnelRecord or PersonnelRecords document and prints it
//   xer-personnel [COMMAND] --help, xer-personnel --version
//
// Exit status 0 on success, 1 for bad input or a failed write (one message
// on standard error), 2 for a usage error.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "OSXMLBuiltinReader.hpp"
#include "OSXMLExpatReader.hpp"
#include "OSXMLLibxml2Reader.hpp"
#include "PersonnelRecordModule.h"
#include "PersonnelRecordModuleDec.hpp"
#include "asn1XerCDecode.hpp"
#include "asn1xer.hpp"
#include "samples.h"

namespace {

const char kProg[] = "xer-personnel";

// The CANONICAL-XER encoding of the Annex A value, as X.693 gives it.
const char kAnnexACanonical[] =
    "<PersonnelRecord><name><givenName>John</givenName><initial>P</initial>"
    "<familyName>Smith</familyName></name><number>51</number><title>Director</title>"
    "<dateOfHire>19710917</dateOfHire><nameOfSpouse><givenName>Mary</givenName>"
    "<initial>T</initial><familyName>Smith</familyName></nameOfSpouse><children>"
    "<ChildInformation><name><givenName>Ralph</givenName><initial>T</initial>"
    "<familyName>Smith</familyName></name><dateOfBirth>19571111</dateOfBirth>"
    "</ChildInformation><ChildInformation><name><givenName>Susan</givenName>"
    "<initial>B</initial><familyName>Jones</familyName></name>"
    "<dateOfBirth>19590717</dateOfBirth></ChildInformation></children></PersonnelRecord>";

#define XER_STR2(x) #x
#define XER_STR(x) XER_STR2(x)
const char kVersion[] = XER_STR(XERRT_VERSION_MAJOR) "." XER_STR(XERRT_VERSION_MINOR) "." XER_STR(
    XERRT_VERSION_PATCH);

const char kEncodeUsage[] =
    "       %s encode [--canonical] [--count N] [--progress|--no-progress] [-o FILE|-]\n"
    "         write N records (default 1) as one PersonnelRecords document to FILE\n"
    "         or to standard output (-, the default); --canonical selects CANONICAL-XER.\n"
    "         A regular FILE (or a new one) is written as a temporary file beside it\n"
    "         and replaced only once the document is complete\n";
const char kDecodeUsage[] =
    "       %s decode [--reader libxml2|expat|builtin] [--max-text BYTES]\n"
    "                 [--progress|--no-progress] [FILE|-]\n"
    "         decode a PersonnelRecord or PersonnelRecords document from FILE or\n"
    "         standard input (-, the default) and print it; --reader picks the XML\n"
    "         reader (builtin, the library's own and the default; libxml2; expat);\n"
    "         --max-text refuses an element whose text is longer than BYTES\n";
const char kCommonUsage[] =
    "       %s [encode|decode] --help, %s --version\n"
    "Progress (records, bytes and rate) goes to standard error when it is a terminal,\n"
    "except for a decoder whose input is a pipe; --progress and --no-progress decide.\n";

enum class Command { ALL, ENCODE, DECODE };

void usage(FILE* out, Command which = Command::ALL) {
  fputs("usage: ", out);
  if (which == Command::ALL) {
    fprintf(out,
            "%s\n"
            "         encode the X.693 Annex A record in BASIC-XER and CANONICAL-XER, decode\n"
            "         both back and compare them with the original\n",
            kProg);
  }
  if (which != Command::DECODE) {
    // The first line of a subcommand's own usage follows "usage: ".
    fprintf(out, which == Command::ALL ? kEncodeUsage : kEncodeUsage + 7, kProg);
  }
  if (which != Command::ENCODE) fprintf(out, which == Command::ALL ? kDecodeUsage : kDecodeUsage + 7, kProg);
  fprintf(out, kCommonUsage, kProg, kProg);
}

// Prints the context's recorded trace, each line indented; nothing when no
// failure is recorded.
void printTrace(const ASN1CTXT* pctxt) {
  char trace[2048];
  rtErrFormatTrace(pctxt, trace, sizeof trace);
  const char* line = trace;
  while (*line != '\0') {
    const char* end = strchr(line, '\n');
    const size_t len = end != nullptr ? static_cast<size_t>(end - line) : strlen(line);
    fprintf(stderr, "  %.*s\n", static_cast<int>(len), line);
    line += len;
    if (*line == '\n') ++line;
  }
}

// Standard output must have taken everything printed on it.
bool stdoutFlushed() {
  if (fflush(stdout) == 0 && !ferror(stdout)) return true;
  fprintf(stderr, "%s: writing standard output failed: %s\n", kProg, strerror(errno));
  return false;
}

// Whether progress is shown: by default when standard error is a terminal
// (AUTO); --progress and --no-progress decide.
enum class ProgressMode { AUTO, ON, OFF };

// Records, bytes and the rate, on standard error about twice a second: on a
// terminal one line overwritten with \r, elsewhere one line each time.
class Progress {
 public:
  // bytes(arg) tells the bytes done so far; it is called only to show them.
  Progress(const char* verb, bool on, uint64_t (*bytes)(const void*), const void* arg)
      : mVerb(verb), mOn(on), mTty(isatty(2) != 0), mBytes(bytes), mArg(arg) {
    mStart = mLast = now();
  }
  ~Progress() { finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void tick(uint64_t done) {
    mDone = done;
    // The clock is read once every 1024 records only.
    if (!mOn || (done & 1023) != 0) return;
    const double t = now();
    if (t - mLast < 0.5) return;
    mLast = t;
    show(t);
  }
  // Shows the final figures once progress has been shown on a terminal (a
  // short run shows nothing there), always elsewhere; on a terminal it ends
  // the line, so that what follows starts on a line of its own.
  void finish() {
    if (!mOn || mFinished || (mTty && !mShown)) return;
    mFinished = true;
    show(now());
    if (mTty) fputc('\n', stderr);
  }

 private:
  static double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }

  void show(double t) {
    mShown = true;
    const double mb = static_cast<double>(mBytes(mArg)) / 1e6;
    const double secs = t - mStart > 1e-6 ? t - mStart : 1e-6;
    // Padded, so that a shorter rate leaves nothing of the longer one.
    fprintf(stderr, "%s%s: %llu record%s, %.1f MB %s, %.1f MB/s%s", mTty ? "\r" : "", kProg,
            static_cast<unsigned long long>(mDone), mDone == 1 ? "" : "s", mb, mVerb, mb / secs,
            mTty ? "    " : "\n");
  }

  const char* mVerb;
  bool mOn;
  bool mTty;
  uint64_t (*mBytes)(const void*);
  const void* mArg;
  uint64_t mDone = 0;
  bool mShown = false;
  bool mFinished = false;
  double mStart = 0;
  double mLast = 0;
};

bool progressOn(ProgressMode mode, bool quietByDefault) {
  if (mode != ProgressMode::AUTO) return mode == ProgressMode::ON;
  return !quietByDefault && isatty(2) != 0;
}

// ---------------------------------------------------------------------------
// No arguments: the Annex A value both ways

// Encodes the Annex A value into out; BASIC-XER with the XML declaration, or
// CANONICAL-XER without it.
bool encodeAnnexA(bool canonical, std::string& out) {
  ASN1XEREncodeBuffer buf(canonical ? 1 : 0);
  ASN1CTXT* c = buf.getCtxtPtr();
  int stat = canonical ? 0 : xerEncStartDocument(c);
  if (stat == 0) stat = xerEnc_PersonnelRecord(c, &personnelAnnexA, nullptr);
  if (stat == 0) stat = xerEncEndDocument(c);
  if (stat != 0) {
    fprintf(stderr, "%s: encoding in %s failed: %s\n", kProg,
            canonical ? "CANONICAL-XER" : "BASIC-XER", rtErrStatusName(stat));
    printTrace(c);
    return false;
  }
  out.assign(reinterpret_cast<const char*>(xerGetMsgPtr(c)), static_cast<size_t>(xerGetMsgLen(c)));
  return true;
}

// Decodes text through libxml2, prints the value when asked to, and tells
// whether it equals the original. False when decoding fails.
bool decodeAnnexA(const char* label, const std::string& text, bool print, bool& equal) {
  ASN1XERDecodeBuffer buf(reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<uint32_t>(text.size()));
  PersonnelRecord value{};
  PersonnelRecordSAXHandler handler(buf, &value);
  handler.init(0);
  OSXMLLibxml2Reader reader(&handler);
  int stat;
  try {
    stat = buf.decodeXML(&reader);
  } catch (OSRTSAXException& e) {
    stat = e.getStatus();
  }
  if (stat != 0) {
    int32_t line = 0, column = 0;
    const char* msg = reader.getParseError(&line, &column);
    fprintf(stderr, "%s: decoding the %s text failed at %d:%d: %s: %s\n", kProg, label,
            static_cast<int>(line), static_cast<int>(column), rtErrStatusName(stat),
            msg != nullptr ? msg : rtErrStatusText(stat));
    printTrace(buf.getCtxtPtr());
    return false;
  }
  if (print) {
    printf("Decoded from %s through libxml2:\n", label);
    xerPrint_PersonnelRecord(stdout, &value);
  }
  equal = xerEqual_PersonnelRecord(&value, &personnelAnnexA) != 0;
  return true;
}

int runDemo() {
  std::string basic, canonical;
  if (!encodeAnnexA(false, basic) || !encodeAnnexA(true, canonical)) return 1;
  printf("BASIC-XER (%zu bytes):\n%s\n\n", basic.size(), basic.c_str());
  printf("CANONICAL-XER (%zu bytes):\n%s\n\n", canonical.size(), canonical.c_str());

  bool basicEqual = false, canonicalEqual = false;
  if (!decodeAnnexA("BASIC-XER", basic, true, basicEqual)) return 1;
  if (!decodeAnnexA("CANONICAL-XER", canonical, false, canonicalEqual)) return 1;
  printf("\nValue decoded from BASIC-XER: %s to the original\n",
         basicEqual ? "equal" : "NOT equal");
  printf("Value decoded from CANONICAL-XER: %s to the original\n",
         canonicalEqual ? "equal" : "NOT equal");
  const bool textEqual = canonical == kAnnexACanonical;
  printf("CANONICAL-XER text: %s to the X.693 Annex A text (%zu bytes)\n",
         textEqual ? "equal" : "NOT equal", sizeof kAnnexACanonical - 1);
  if (!stdoutFlushed()) return 1;
  return basicEqual && canonicalEqual && textEqual ? 0 : 1;
}

// ---------------------------------------------------------------------------
// encode

// The temporary file that an encode writes, removed by the handler of the
// signals that end the process; gTempSet is 0 while there is none.
char gTempPath[PATH_MAX + 16];
volatile sig_atomic_t gTempSet = 0;

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

// Async-signal-safe: removes the temporary file, then ends the process by
// the same signal with its default action (SA_RESETHAND restored it; the
// signal is delivered again once the handler returns).
extern "C" void onEndingSignal(int sig) {
  const int saved = errno;
  if (gTempSet) unlink(gTempPath);
  raise(sig);
  errno = saved;
}

// Handles the ending signals, except those that the process ignores: an
// ignored SIGXFSZ or SIGPIPE makes the write fail instead, which removes
// the temporary file on the ordinary path.
void catchEndingSignals() {
  for (int sig : kEndingSignals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = onEndingSignal;
    sigemptyset(&sa.sa_mask);
    for (int other : kEndingSignals) sigaddset(&sa.sa_mask, other);
    sa.sa_flags = SA_RESETHAND;
    sigaction(sig, &sa, nullptr);
  }
}

// Blocks the ending signals for the life of the object, so that the
// temporary file and its record come into being together.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEndingSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &mOld);
  }
  ~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &mOld, nullptr); }
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t mOld;
};

void forgetTemp() {
  gTempSet = 0;
  gTempPath[0] = '\0';
}

// Where an encode writes -o FILE. A regular file, or one that does not
// exist yet, is written as a temporary file beside it (beside the target
// of a symbolic link), which takes FILE's place only once the document is
// complete; anything else (a device, a FIFO, /dev/stdout) is written
// directly.
struct OutputFile {
  std::string path;     // the file finally written
  bool viaTemp = false;
  bool existed = false;
  mode_t mode = 0;      // that FILE has or would get
  uid_t owner = 0;      // FILE's owner and group, when it existed
  gid_t group = 0;
  int openErrno = 0;    // why the temporary file cannot be made, else 0
};

// Gives the complete temporary file FILE's owner (where that is allowed:
// only root may give a file away) and mode, given last so that a mode
// without write permission does not stop the writing.
void takeOverAttributes(const OutputFile& out) {
  if (out.existed && chown(gTempPath, out.owner, out.group) != 0) {
    // Left as the creator's.
  }
  chmod(gTempPath, out.mode);
}

OutputFile prepareOutput(const char* name) {
  OutputFile out;
  out.path = name;
  struct stat st {};
  if (lstat(name, &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      char real[PATH_MAX];
      if (stat(name, &st) != 0 || !S_ISREG(st.st_mode) || realpath(name, real) == nullptr) return out;
      out.path = real;
    } else if (!S_ISREG(st.st_mode)) {
      return out;
    }
    // A file that may not be written is not replaced either.
    if (access(out.path.c_str(), W_OK) != 0) {
      out.openErrno = errno;
      return out;
    }
    out.existed = true;
    out.mode = st.st_mode & 07777;
    out.owner = st.st_uid;
    out.group = st.st_gid;
  } else if (errno == ENOENT) {
    const mode_t mask = umask(0);
    umask(mask);
    out.mode = 0666 & ~mask;
  } else {
    return out;  // opening it says why
  }
  const size_t slash = out.path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : out.path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? out.path : out.path.substr(slash + 1);
  const std::string pattern = (slash == std::string::npos ? std::string() : dir) + "." + base + ".XXXXXX";
  if (pattern.size() >= sizeof gTempPath) {
    out.openErrno = ENAMETOOLONG;
  } else {
    EndingSignalsBlocked blocked;
    memcpy(gTempPath, pattern.c_str(), pattern.size() + 1);
    const int fd = mkstemp(gTempPath);
    if (fd >= 0) {
      gTempSet = 1;
      // Writable by its owner whatever the umask, as it is opened again by name.
      fchmod(fd, S_IRUSR | S_IWUSR);
      close(fd);
      out.viaTemp = true;
      return out;
    }
    out.openErrno = errno;
    forgetTemp();
  }
  // A directory that takes no new file: an existing FILE is written in place.
  if (out.existed) {
    out.openErrno = 0;
    out.path = name;
  }
  return out;
}

struct EncodeOptions {
  bool canonical = false;
  uint64_t count = 1;
  const char* outFile = nullptr;  // null: standard output
  ProgressMode progress = ProgressMode::AUTO;
};

uint64_t bytesWritten(const void* ctxt) { return rtStreamBytesWritten(static_cast<const ASN1CTXT*>(ctxt)); }

int runEncode(const EncodeOptions& o) {
  const char* target = o.outFile != nullptr ? o.outFile : "standard output";
  OutputFile file;
  if (o.outFile != nullptr) {
    catchEndingSignals();
    file = prepareOutput(o.outFile);
    if (file.openErrno != 0) {
      fprintf(stderr, "%s: cannot open %s: %s\n", kProg, target, strerror(file.openErrno));
      return 1;
    }
  }
  std::unique_ptr<ASN1XERFileOutputStream> os;
  try {
    if (file.viaTemp) {
      os.reset(new ASN1XERFileOutputStream(gTempPath));
    } else if (o.outFile != nullptr) {
      os.reset(new ASN1XERFileOutputStream(o.outFile));
    } else {
      os.reset(new ASN1XERFileOutputStream(stdout));
    }
  } catch (const OSCStreamException& e) {
    fprintf(stderr, "%s: cannot open %s: %s\n", kProg, target,
            e.getSysErrno() != 0 ? strerror(e.getSysErrno()) : rtErrStatusText(e.getStatus()));
    if (file.viaTemp) unlink(gTempPath);
    forgetTemp();
    return 1;
  }

  ASN1CTXT* c = os->getCtxtPtr();
  if (o.canonical) rtCtxtSetFlag(c, FLAG_CANONICAL);
  PersonnelRecord record = personnelAnnexA;
  Progress progress("written", progressOn(o.progress, false), bytesWritten, c);
  int stat = 0;
  int err = 0;
  try {
    if (!o.canonical) os->encodeStartDocument();
    stat = xerEncStartElement(c, "PersonnelRecords", nullptr);
    c->indentLevel = 1;
    for (uint64_t i = 0; stat == 0 && i < o.count; ++i) {
      // Records differ by their number, which stays a positive 32-bit value.
      record.number = static_cast<EmployeeNumber>(51 + i % 2000000000u);
      stat = xerEnc_PersonnelRecord(c, &record, nullptr);
      progress.tick(i + 1);
    }
    c->indentLevel = 0;
    if (stat == 0) stat = xerEncEndElement(c, "PersonnelRecords");
    // A line break ends the indented document; canonical text has none.
    if (stat == 0 && !o.canonical) stat = xerEncNewLine(c);
    if (stat == 0) os->encodeEndDocument();  // flushes
  } catch (const OSCStreamException& e) {
    stat = e.getStatus();
    err = e.getSysErrno();
  }
  if (stat == ERR_WRITE_FAILED && err == 0) err = rtStreamErrno(c);
  progress.finish();
  // Closing writes out what is left; its failure is a failed write as well.
  errno = 0;
  const int closeStat = os->close();
  if (stat == 0 && closeStat != 0) {
    stat = closeStat;
    err = errno;
  }
  if (stat == 0 && o.outFile == nullptr && (fflush(stdout) != 0 || ferror(stdout))) {
    stat = ERR_WRITE_FAILED;
    err = errno;
  }
  // The complete document takes FILE's place.
  if (stat == 0 && file.viaTemp) takeOverAttributes(file);
  if (stat == 0 && file.viaTemp && rename(gTempPath, file.path.c_str()) != 0) {
    stat = ERR_WRITE_FAILED;
    err = errno;
  }
  if (stat != 0) {
    if (file.viaTemp) unlink(gTempPath);
    forgetTemp();
    const char* kept = !file.viaTemp ? "" : file.existed ? "; the file is left as it was" : "; no file is made";
    fprintf(stderr, "%s: writing %s failed: %s (%s)%s\n", kProg, target,
            stat == ERR_WRITE_FAILED && err != 0 ? strerror(err) : rtErrStatusText(stat),
            rtErrStatusName(stat), kept);
    return 1;
  }
  forgetTemp();
  return 0;
}

// ---------------------------------------------------------------------------
// decode

// A record copied out of the context's heap into storage of its own.
class OwnedRecord {
 public:
  OwnedRecord() = default;
  OwnedRecord(const OwnedRecord&) = delete;
  OwnedRecord& operator=(const OwnedRecord&) = delete;

  void assign(const PersonnelRecord& r) {
    mStrings.clear();
    mValue = r;
    own(mValue.name);
    own(mValue.nameOfSpouse);
    mValue.title = keep(r.title);
    mValue.dateOfHire = keep(r.dateOfHire);
    mChildren.assign(r.children.elem, r.children.elem + r.children.n);
    for (ChildInformation& ch : mChildren) {
      own(ch.name);
      ch.dateOfBirth = keep(ch.dateOfBirth);
    }
    mValue.children.elem = mChildren.empty() ? nullptr : mChildren.data();
  }
  const PersonnelRecord& value() const { return mValue; }

 private:
  // A deque never moves its elements as it grows, so each c_str() stays valid.
  const char* keep(const char* s) {
    if (s == nullptr) return nullptr;
    mStrings.emplace_back(s);
    return mStrings.back().c_str();
  }
  void own(Name& n) {
    n.givenName = keep(n.givenName);
    n.initial = keep(n.initial);
    n.familyName = keep(n.familyName);
  }

  std::deque<std::string> mStrings;
  std::vector<ChildInformation> mChildren;
  PersonnelRecord mValue{};
};

// Decodes <PersonnelRecords> keeping only the first record: the heap of the
// context is freed after each record, so memory stays flat however many
// records the document holds.
class FirstRecordHandler : public PersonnelRecordsSAXHandler {
 public:
  FirstRecordHandler(ASN1MessageBufferIF& msgBuf, Progress& progress)
      : PersonnelRecordsSAXHandler(msgBuf, &mUnused), mBuf(msgBuf), mProgress(progress) {}

  bool haveFirst() const { return mDone != 0; }
  const PersonnelRecord& first() const { return mFirst.value(); }

 protected:
  void itemDecoded(PersonnelRecord& record) override {
    if (mDone == 0) mFirst.assign(record);
    rtMemHeapFreeAll(&mBuf.getCtxtPtr()->memHeap);
    mProgress.tick(++mDone);
  }

 private:
  ASN1MessageBufferIF& mBuf;
  PersonnelRecords mUnused{};  // never appended to: itemDecoded keeps nothing there
  OwnedRecord mFirst;
  Progress& mProgress;
  uint64_t mDone = 0;
};

// Counts the bytes read, to tell an empty input from a malformed one.
class CountingStream : public OSCInputStream {
 public:
  explicit CountingStream(OSCFileInputStream* in) : mIn(in) {}
  long read(unsigned char* buffer, size_t size) override {
    errno = 0;
    const long n = mIn->read(buffer, size);
    if (n > 0) mBytes += static_cast<uint64_t>(n);
    if (n < 0 && mReadErrno == 0) mReadErrno = errno;
    return n;
  }
  int close() override { return mIn->close(); }
  uint64_t bytes() const { return mBytes; }
  // errno of the first failed read; 0 when none failed or it set none.
  int readErrno() const { return mReadErrno; }

 private:
  std::unique_ptr<OSCFileInputStream> mIn;
  uint64_t mBytes = 0;
  int mReadErrno = 0;
};

uint64_t bytesRead(const void* in) { return static_cast<const CountingStream*>(in)->bytes(); }

// The content handler given to the reader: picks the handler of the type that
// the document element names, forwards every event to it, and keeps the path
// of open elements for messages.
class DocumentHandler : public ASN1XERSAXDecodeHandler {
 public:
  enum Kind { NONE, RECORD, RECORDS };

  DocumentHandler(ASN1XERDecodeBuffer& buf, Progress& progress) : mBuf(buf), mProgress(progress) {}

  void startElement(const char* uri, const char* localName, const char* qName,
                    const char* const* attrs) override {
    mPath.push(qName);
    if (mInner == nullptr) pick(qName);
    mInner->startElement(uri, localName, qName, attrs);
  }
  void characters(const char* chars, uint32_t length) override {
    if (mInner != nullptr) mInner->characters(chars, length);
  }
  void endElement(const char* uri, const char* localName, const char* qName) override {
    if (mInner != nullptr) mInner->endElement(uri, localName, qName);
    // Popped only once the inner handler has taken the end: a failure there
    // still names the element.
    mPath.pop();
  }

  Kind kind() const { return mKind; }
  const PersonnelRecord& record() const { return mRecord; }
  const FirstRecordHandler& records() const { return *mRecords; }
  // The element the handlers' last failure is about; "" when none.
  const char* errorElement() const {
    if (mRecordHandler) return mRecordHandler->getErrorElement();
    if (mRecords) return mRecords->getErrorElement();
    return "";
  }

  // The open elements: /PersonnelRecords/PersonnelRecord[3]/number (a
  // record numbered among its siblings, as is a component that comes again
  // right after itself: title[2]).
  std::string path() const { return mPath.path(); }

 private:
  void pick(const char* qName) {
    if (strcmp(qName, "PersonnelRecord") == 0) {
      mKind = RECORD;
      mRecordHandler.reset(new PersonnelRecordSAXHandler(mBuf, &mRecord));
      mInner = mRecordHandler.get();
    } else if (strcmp(qName, "PersonnelRecords") == 0) {
      mKind = RECORDS;
      mRecords.reset(new FirstRecordHandler(mBuf, mProgress));
      mInner = mRecords.get();
    } else {
      setErrorInfo(ERR_NAME_NOT_FOUND, __FILE__, __LINE__);
      throw OSRTSAXExceptionImpl(
          "unknown document element, expected PersonnelRecord or PersonnelRecords",
          ERR_NAME_NOT_FOUND, __FILE__, __LINE__);
    }
    mInner->init(0);
  }

  ASN1XERDecodeBuffer& mBuf;
  Progress& mProgress;
  Kind mKind = NONE;
  PersonnelRecord mRecord{};
  std::unique_ptr<PersonnelRecordSAXHandler> mRecordHandler;
  std::unique_ptr<FirstRecordHandler> mRecords;
  ASN1XERSAXDecodeHandler* mInner = nullptr;
  xerrt_cdec::ElementPath mPath;
};

// What a status means, with the element the failure is about (elem, "" when
// the handlers named none).
std::string describe(int stat, const std::string& elem) {
  const std::string text = rtErrStatusText(stat);
  if (elem.empty()) return text;
  switch (stat) {
    case ERR_NAME_NOT_FOUND: return "unknown element " + elem;
    case ERR_MISSING_ELEMENT: return "mandatory component " + elem + " is missing";
    // The element ends the path already.
    case ERR_UNEXPECTED_ELEMENT: return "out of order or repeated, or text between components";
    default: return text;
  }
}

enum class ReaderKind { LIBXML2, EXPAT, BUILTIN };

struct DecodeOptions {
  ReaderKind reader = ReaderKind::BUILTIN;
  const char* inFile = nullptr;  // null: standard input
  uint32_t maxText = 0;          // the decode buffer's text limit; 0: none
  ProgressMode progress = ProgressMode::AUTO;
};

// A pipe, a FIFO or a socket: the input of a reader that is likely another
// tool's output, whose progress shows on the same terminal.
bool inputIsPipe(const char* inFile) {
  struct stat st {};
  const int r = inFile != nullptr ? stat(inFile, &st) : fstat(0, &st);
  return r == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

// Whether the trace's innermost site is the text limit of the memory buffer
// or of the decode buffer, not a decoder's ERR_TOO_BIG.
bool textLimitHit(const ASN1CTXT* pctxt) {
  const ASN1ErrInfo& e = pctxt->errorInfo;
  if (e.status != ERR_TOO_BIG || e.stkx == 0 || e.stack[0].module == nullptr) return false;
  return strstr(e.stack[0].module, "rtMemBuf") != nullptr ||
         strstr(e.stack[0].module, "ASN1XERDecodeBuffer") != nullptr;
}

OSXMLReader* newReader(ReaderKind kind, OSXMLContentHandler* handler) {
  switch (kind) {
    case ReaderKind::EXPAT: return new OSXMLExpatReader(handler);
    case ReaderKind::BUILTIN: return new OSXMLBuiltinReader(handler);
    case ReaderKind::LIBXML2: break;
  }
  return new OSXMLLibxml2Reader(handler);
}

int runDecode(const DecodeOptions& o) {
  const char* name = o.inFile != nullptr ? o.inFile : "<stdin>";
  CountingStream* in;
  errno = 0;
  try {
    in = new CountingStream(o.inFile != nullptr ? new OSCFileInputStream(o.inFile)
                                                : new OSCFileInputStream(0));
  } catch (const OSCStreamException& e) {
    const int err = errno;
    fprintf(stderr, "%s: cannot open %s: %s\n", kProg, name,
            err != 0 ? strerror(err) : rtErrStatusText(e.getStatus()));
    return 1;
  }
  ASN1XERDecodeBuffer buf(*in);  // owns the stream from here on
  buf.setMaxTextSize(o.maxText);
  Progress progress("read", progressOn(o.progress, inputIsPipe(o.inFile)), bytesRead, in);
  DocumentHandler handler(buf, progress);
  handler.init(0);
  std::unique_ptr<OSXMLReader, void (*)(OSXMLReader*)> reader(newReader(o.reader, &handler),
                                                              [](OSXMLReader* r) { r->release(); });

  int stat = 0;
  bool threw = false;
  std::string message;  // of the exception, when it has one
  std::string site;     // where a handler threw
  int32_t siteLine = 0;
  try {
    stat = buf.decodeXML(reader.get());
  } catch (OSRTSAXException& e) {
    // Copied: the exception's strings go with it.
    threw = true;
    stat = e.getStatus();
    if (e.getMessage() != nullptr) message = e.getMessage();
    if (e.getSrcFileName() != nullptr) site = e.getSrcFileName();
    siteLine = e.getSrcLineNum();
    if (stat == 0) stat = ERR_BAD_STATE;
  } catch (const ASN1RTLException& e) {
    threw = true;
    stat = e.getStatus();
  } catch (const std::bad_alloc&) {
    threw = true;
    stat = ERR_NO_MEMORY;
  }
  progress.finish();

  if (stat == 0 && handler.kind() == DocumentHandler::NONE) stat = ERR_MISSING_ELEMENT;
  if (stat != 0) {
    int32_t line = 0, column = 0;
    const char* readerMsg = reader->getParseError(&line, &column);
    std::string where = name;
    if (readerMsg != nullptr && line > 0) {
      where += ':' + std::to_string(line) + ':' + std::to_string(column);
    }
    if (threw) {
      // A value or a structure the handlers refused.
      const std::string elem = handler.errorElement();
      std::string text = !message.empty() && elem.empty() ? message : describe(stat, elem);
      if (textLimitHit(buf.getCtxtPtr())) {
        text = "the element's text is longer than " + std::to_string(o.maxText) + " bytes (--max-text)";
      }
      fprintf(stderr, "%s: %s: %s: %s: %s\n", kProg, where.c_str(), handler.path().c_str(),
              rtErrStatusName(stat) != nullptr ? rtErrStatusName(stat) : "unknown status", text.c_str());
      if (buf.getCtxtPtr()->errorInfo.status != 0) {
        printTrace(buf.getCtxtPtr());
      } else if (message.empty() && !site.empty()) {
        // No decoder failed: a handler found the structure wrong.
        const size_t slash = site.rfind('/');
        fprintf(stderr, "  detected at %s:%d\n",
                site.c_str() + (slash != std::string::npos ? slash + 1 : 0),
                static_cast<int>(siteLine));
      }
    } else if (stat == ERR_XML_PARSE && in->bytes() == 0) {
      fprintf(stderr, "%s: %s: empty input: no document element\n", kProg, name);
    } else if (stat == ERR_XML_PARSE) {
      fprintf(stderr, "%s: %s: malformed XML: %s\n", kProg, where.c_str(),
              readerMsg != nullptr ? readerMsg : rtErrStatusText(stat));
    } else if (stat == ERR_XML_DTD) {
      fprintf(stderr, "%s: %s: DOCTYPE refused: %s\n", kProg, where.c_str(),
              readerMsg != nullptr ? readerMsg : rtErrStatusText(stat));
    } else if (stat == ERR_XML_ENCODING) {
      fprintf(stderr, "%s: %s: encoding refused: %s\n", kProg, where.c_str(),
              readerMsg != nullptr ? readerMsg : rtErrStatusText(stat));
    } else if (stat == ERR_READ_FAILED && in->readErrno() != 0) {
      fprintf(stderr, "%s: %s: reading failed: %s\n", kProg, name, strerror(in->readErrno()));
    } else if (stat == ERR_READ_FAILED) {
      fprintf(stderr, "%s: %s: %s\n", kProg, name,
              readerMsg != nullptr ? readerMsg : rtErrStatusText(stat));
    } else if (stat == ERR_MISSING_ELEMENT && handler.kind() == DocumentHandler::NONE) {
      fprintf(stderr, "%s: %s: no document element\n", kProg, name);
    } else {
      fprintf(stderr, "%s: %s: decoding failed: %s: %s\n", kProg, where.c_str(),
              rtErrStatusName(stat) != nullptr ? rtErrStatusName(stat) : "unknown status",
              readerMsg != nullptr ? readerMsg : rtErrStatusText(stat));
      printTrace(buf.getCtxtPtr());
    }
    return 1;
  }

  // Only a complete decode prints anything.
  if (handler.kind() == DocumentHandler::RECORD) {
    xerPrint_PersonnelRecord(stdout, &handler.record());
  } else {
    const FirstRecordHandler& records = handler.records();
    printf("PersonnelRecords: %llu record%s\n", static_cast<unsigned long long>(records.itemCount()),
           records.itemCount() == 1 ? "" : "s");
    if (records.haveFirst()) {
      printf("First record:\n");
      xerPrint_PersonnelRecord(stdout, &records.first());
    }
  }
  return stdoutFlushed() ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Command line

bool parseCount(const char* text, uint64_t& count) {
  const char* end = text + strlen(text);
  if (text == end || *text < '0' || *text > '9') return false;
  auto r = std::from_chars(text, end, count);
  return r.ec == std::errc() && r.ptr == end;
}

int usageError(Command which, const char* fmt, const char* arg) {
  fprintf(stderr, "%s: ", kProg);
  fprintf(stderr, fmt, arg);
  fputc('\n', stderr);
  usage(stderr, which);
  return 2;
}

bool isHelp(const char* a) { return strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0; }

int printHelp(Command which) {
  usage(stdout, which);
  return stdoutFlushed() ? 0 : 1;
}

int printVersion() {
  printf("%s (xerrt) %s\n", kProg, kVersion);
  return stdoutFlushed() ? 0 : 1;
}

// --progress and --no-progress; false for any other argument.
bool parseProgress(const char* a, ProgressMode& mode) {
  if (strcmp(a, "--progress") == 0) {
    mode = ProgressMode::ON;
  } else if (strcmp(a, "--no-progress") == 0) {
    mode = ProgressMode::OFF;
  } else {
    return false;
  }
  return true;
}

int mainEncode(int argc, char** argv) {
  EncodeOptions o;
  for (int i = 2; i < argc; ++i) {
    const char* a = argv[i];
    if (isHelp(a)) return printHelp(Command::ENCODE);
    if (strcmp(a, "--version") == 0) return printVersion();
    if (strcmp(a, "--canonical") == 0) {
      o.canonical = true;
    } else if (parseProgress(a, o.progress)) {
    } else if (strcmp(a, "--count") == 0 || strcmp(a, "-o") == 0) {
      if (i + 1 >= argc) return usageError(Command::ENCODE, "%s needs a value", a);
      const char* v = argv[++i];
      if (a[1] == 'o') {
        o.outFile = strcmp(v, "-") == 0 ? nullptr : v;
      } else if (!parseCount(v, o.count)) {
        return usageError(Command::ENCODE, "bad --count: %s", v);
      }
    } else {
      return usageError(Command::ENCODE, "unknown argument to encode: %s", a);
    }
  }
  return runEncode(o);
}

int mainDecode(int argc, char** argv) {
  DecodeOptions o;
  bool haveInput = false;
  for (int i = 2; i < argc; ++i) {
    const char* a = argv[i];
    if (isHelp(a)) return printHelp(Command::DECODE);
    if (strcmp(a, "--version") == 0) return printVersion();
    if (parseProgress(a, o.progress)) continue;
    if (strcmp(a, "--reader") == 0 || strcmp(a, "--max-text") == 0) {
      if (i + 1 >= argc) return usageError(Command::DECODE, "%s needs a value", a);
      const char* v = argv[++i];
      uint64_t n = 0;
      if (a[2] == 'm') {
        if (!parseCount(v, n) || n == 0 || n > UINT32_MAX) {
          return usageError(Command::DECODE, "bad --max-text: %s (1 to 4294967295 bytes)", v);
        }
        o.maxText = static_cast<uint32_t>(n);
      } else if (strcmp(v, "libxml2") == 0) {
        o.reader = ReaderKind::LIBXML2;
      } else if (strcmp(v, "expat") == 0) {
        o.reader = ReaderKind::EXPAT;
      } else if (strcmp(v, "builtin") == 0) {
        o.reader = ReaderKind::BUILTIN;
      } else {
        return usageError(Command::DECODE, "unknown reader: %s (libxml2, expat or builtin)", v);
      }
    } else if (a[0] == '-' && a[1] != '\0') {
      return usageError(Command::DECODE, "unknown option to decode: %s", a);
    } else if (haveInput) {
      return usageError(Command::DECODE, "more than one input: %s", a);
    } else {
      haveInput = true;
      o.inFile = strcmp(a, "-") == 0 ? nullptr : a;
    }
  }
  return runDecode(o);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc < 2) return runDemo();
    const char* cmd = argv[1];
    if (strcmp(cmd, "encode") == 0) return mainEncode(argc, argv);
    if (strcmp(cmd, "decode") == 0) return mainDecode(argc, argv);
    if (isHelp(cmd)) return printHelp(Command::ALL);
    if (strcmp(cmd, "--version") == 0) return printVersion();
    return usageError(Command::ALL, "unknown command: %s", cmd);
  } catch (const ASN1RTLException& e) {
    fprintf(stderr, "%s: %s (%s)\n", kProg, e.what(), rtErrStatusName(e.getStatus()));
  } catch (const std::bad_alloc&) {
    fprintf(stderr, "%s: out of memory\n", kProg);
  }
  return 1;
}
