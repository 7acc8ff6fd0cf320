#ifndef XERRT_INTEROPUTIL_H
#define XERRT_INTEROPUTIL_H

// Shared by the interop tests: runs the asn1c peer (xer-peer, path in
// XER_PEER) on a document, encodes values with our generated encoders,
// decodes documents with our handlers through either reader, and checks one
// case-table row against what it says of the peer.

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "OSXMLBuiltinReader.hpp"
#include "OSXMLExpatReader.hpp"
#include "OSXMLLibxml2Reader.hpp"
#include "asn1xer.hpp"

extern char** environ;

namespace interop {

// What the peer did with one document. Exit codes are those of xer-peer.c.
struct PeerRun {
  enum { OK = 0, DECODE_FAILED = 3, BASIC_FAILED = 4, CANONICAL_FAILED = 5, BOTH_FAILED = 6 };
  int exitCode = -1;  // -1: it did not exit normally
  bool hasBasic = false, hasCanonical = false;
  std::string basic, canonical;  // its encodings, where they succeeded
  std::string err;               // what it wrote on standard error
};

inline bool readFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  out = s.str();
  return true;
}

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

// The files of one peer run, in a scratch directory of this process (ctest
// runs the cases in parallel processes), removed at exit.
class Scratch {
 public:
  Scratch() : mDir(::testing::TempDir() + "xerrt_interop_XXXXXX") {
    if (mkdtemp(&mDir[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
  }
  ~Scratch() {
    for (const char* f : kFiles) std::remove(path(f).c_str());
    rmdir(mDir.c_str());
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string path(const char* file) const { return mDir + "/" + file; }

  static constexpr const char* kFiles[] = {"in.xml", "basic.xml", "canonical.xml", "stderr.txt"};

 private:
  std::string mDir;
};

inline const Scratch& scratch() {
  static const Scratch s;
  return s;
}

// Runs xer-peer TYPE on doc and collects what it wrote.
inline PeerRun runPeer(const char* type, const std::string& doc) {
  const Scratch& dir = scratch();
  const std::string in = dir.path("in.xml"), basic = dir.path("basic.xml"),
                    canonical = dir.path("canonical.xml"), err = dir.path("stderr.txt");
  writeFile(in, doc);
  std::string peer = XER_PEER;
  char* argv[] = {&peer[0],
                  const_cast<char*>(type),
                  const_cast<char*>(in.c_str()),
                  const_cast<char*>(basic.c_str()),
                  const_cast<char*>(canonical.c_str()),
                  nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot run " + peer + ": " + std::strerror(rc));
  // A peer that hangs is killed, so that the test fails instead of stalling
  // the run; a document takes it milliseconds.
  const int kTimeoutSeconds = 120;
  const time_t deadline = time(nullptr) + kTimeoutSeconds;
  int status = 0;
  for (;;) {
    const pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (time(nullptr) > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      throw std::runtime_error("the peer hung on a " + std::string(type) +
                               " document: killed after " + std::to_string(kTimeoutSeconds) +
                               " s");
    }
    const timespec pause{0, 1000000};  // 1 ms
    nanosleep(&pause, nullptr);
  }
  PeerRun r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.hasBasic = readFile(basic, r.basic);
  r.hasCanonical = readFile(canonical, r.canonical);
  readFile(err, r.err);
  return r;
}

// Our encoding of a value as a whole document: BASIC-XER with the XML
// declaration, CANONICAL-XER without. Throws when an encoder fails.
template <class Value>
std::string encode(int (*enc)(ASN1CTXT*, const Value*, const char*), const Value& v,
                   bool canonical) {
  ASN1XEREncodeBuffer buf(canonical ? 1 : 0);
  ASN1CTXT* c = buf.getCtxtPtr();
  int stat = canonical ? 0 : xerEncStartDocument(c);
  if (stat == 0) stat = enc(c, &v, nullptr);
  if (stat == 0) stat = xerEncEndDocument(c);
  if (stat != 0) throw std::runtime_error("our encoder failed: " + std::to_string(stat));
  return std::string(reinterpret_cast<const char*>(buf.getMsgPtr()),
                     static_cast<size_t>(buf.getMsgLen()));
}

// Storage for the arrays of the values of a case table; never shrinks, so
// the pointers stay valid for the whole run.
template <class T>
T* keep(std::vector<T> v) {
  static std::deque<std::vector<T>> store;
  store.push_back(std::move(v));
  return store.back().data();
}

enum ReaderKind { LIBXML2, EXPAT, BUILTIN };
constexpr ReaderKind kEveryReader[] = {LIBXML2, EXPAT, BUILTIN};
inline const char* readerName(ReaderKind k) {
  return k == LIBXML2 ? "libxml2" : k == EXPAT ? "expat" : "builtin";
}

// A document decoded by our handler; the value's strings live in the
// buffer's heap, so the object must outlive every use of the value.
template <class Value, class Handler>
class Decoded {
 public:
  Decoded(const std::string& doc, ReaderKind kind) : mDoc(doc) {
    mBuf.reset(new ASN1XERDecodeBuffer(reinterpret_cast<const unsigned char*>(mDoc.data()),
                                       static_cast<uint32_t>(mDoc.size())));
    Handler handler(*mBuf, &value);
    handler.init(0);
    std::unique_ptr<OSXMLReader> reader;
    if (kind == LIBXML2) {
      reader.reset(new OSXMLLibxml2Reader(&handler));
    } else if (kind == EXPAT) {
      reader.reset(new OSXMLExpatReader(&handler));
    } else {
      reader.reset(new OSXMLBuiltinReader(&handler));
    }
    try {
      status = mBuf->decodeXML(reader.get());
      if (status != 0) {
        int32_t line = 0, column = 0;
        const char* msg = reader->getParseError(&line, &column);
        error = std::string(msg ? msg : "?") + " at " + std::to_string(line) + ":" +
                std::to_string(column);
      }
    } catch (OSRTSAXExceptionImpl& e) {
      status = e.getStatus();
      error = std::string("handler: status ") + std::to_string(status) + " at " +
              (e.getSrcFileName() ? e.getSrcFileName() : "?") + ":" +
              std::to_string(e.getSrcLineNum());
    }
  }
  Decoded(const Decoded&) = delete;
  Decoded& operator=(const Decoded&) = delete;

  Value value{};
  int status = -1;
  std::string error;

 private:
  std::string mDoc;
  std::unique_ptr<ASN1XERDecodeBuffer> mBuf;
};

// The text that print(FILE*, value) writes, for failure messages.
template <class Value>
std::string printed(int (*print)(FILE*, const Value*), const Value& v) {
  char* text = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&text, &len);
  if (f == nullptr) return "?";
  print(f, &v);
  std::fclose(f);
  std::string s(text, len);
  std::free(text);
  return s;
}

// Start tags directly followed by their end tags, <a></a>, written as the
// empty-element tags <a/>.
inline std::string collapseEmptyElements(const std::string& doc) {
  static const std::regex pair("<([A-Za-z_][-A-Za-z0-9_.]*)></\\1>");
  return std::regex_replace(doc, pair, "<$1/>");
}

// What our decoder makes of one of the peer's encodings.
enum Back {
  SAME,       // the value we encoded
  DIFFERS,    // a different value: the row names the one field that differs
  UNREADABLE  // no XML reader takes it (not well-formed), or our handler refuses it
};

// The peer's CANONICAL-XER bytes against ours.
enum Canon {
  EQUAL,            // byte for byte
  EQUAL_BUT_EMPTY,  // equal once every <a></a> of both is written <a/>: the
                    // peer writes every empty element as a start and an end
                    // tag; we write NULL, empty octets and bits and (in
                    // CANONICAL-XER) empty character strings as <a/>
  EQUAL_BUT_DEFAULT,  // equal, up to empty elements, once the DEFAULT
                      // component that our CANONICAL-XER writes with its
                      // default value (the codec's defaultElement) is taken
                      // out of ours: the peer leaves it out
  UNEQUAL
};

// What a row says the peer does with one of our encodings (BASIC or
// CANONICAL) of its value.
struct Expect {
  bool decodes;        // the peer reads our document
  bool basicOk;        // then writes its BASIC-XER encoding
  bool canonicalOk;    // and its CANONICAL-XER encoding
  Back basicBack;      // our decoder on its BASIC-XER
  Back canonicalBack;  // our decoder on its CANONICAL-XER
  Canon canon;         // its CANONICAL-XER against ours
};

// The peer agrees in everything, byte for byte.
constexpr Expect kAgrees{true, true, true, SAME, SAME, EQUAL};
// The same, but for the peer's empty elements.
constexpr Expect kAgreesButEmpty{true, true, true, SAME, SAME, EQUAL_BUT_EMPTY};
// The same, but for a DEFAULT component the peer leaves out.
constexpr Expect kAgreesButDefault{true, true, true, SAME, SAME, EQUAL_BUT_DEFAULT};
// The peer refuses our document.
constexpr Expect kRefused{false, false, false, SAME, SAME, EQUAL};

inline bool operator==(const Expect& a, const Expect& b) {
  return a.decodes == b.decodes && a.basicOk == b.basicOk && a.canonicalOk == b.canonicalOk &&
         a.basicBack == b.basicBack && a.canonicalBack == b.canonicalBack && a.canon == b.canon;
}

inline std::ostream& operator<<(std::ostream& os, const Expect& e) {
  static const char* const back[] = {"SAME", "DIFFERS", "UNREADABLE"};
  static const char* const canon[] = {"EQUAL", "EQUAL_BUT_EMPTY", "EQUAL_BUT_DEFAULT", "UNEQUAL"};
  return os << "{decodes " << e.decodes << ", basicOk " << e.basicOk << ", canonicalOk "
            << e.canonicalOk << ", basicBack " << back[e.basicBack] << ", canonicalBack "
            << back[e.canonicalBack] << ", canon " << canon[e.canon] << "}";
}

// The operations of one top-level type, for checkRow.
template <class V, class H>
struct Codec {
  using Value = V;
  using Handler = H;
  const char* type;  // its name, for the peer
  int (*enc)(ASN1CTXT*, const V*, const char*);
  int (*equal)(const V*, const V*);
  int (*print)(FILE*, const V*);
  // Copies the named field of from into to (shallow); false for no such
  // field.
  bool (*copyField)(const char* field, const V& from, V& to);
  // The element that our CANONICAL-XER writes for a DEFAULT component
  // holding its default value (<children/>), which the peer leaves out;
  // null when the type has none.
  const char* defaultElement;
};

// The text with every occurrence of element taken out.
inline std::string withoutElement(std::string doc, const std::string& element) {
  for (size_t at = doc.find(element); at != std::string::npos; at = doc.find(element, at))
    doc.erase(at, element.size());
  return doc;
}

// Our decoder on one encoding of the peer, through each reader, which
// must agree. For DIFFERS, the value must equal ours once field is copied
// from ours. Why a reader failed goes to log.
template <class C>
Back readBack(const C& codec, const typename C::Value& want, const std::string& doc,
              const char* field, std::string& log) {
  Back seen[3];
  for (ReaderKind kind : kEveryReader) {
    SCOPED_TRACE(readerName(kind));
    Decoded<typename C::Value, typename C::Handler> got(doc, kind);
    Back& b = seen[kind];
    if (got.status != 0) {
      b = UNREADABLE;
      log += std::string(readerName(kind)) + ": " + got.error + "\n";
    } else if (codec.equal(&want, &got.value)) {
      b = SAME;
    } else {
      b = DIFFERS;
      if (field == nullptr) {
        ADD_FAILURE() << "a value differs and the row names no field: want\n"
                      << printed(codec.print, want) << "got\n"
                      << printed(codec.print, got.value);
        continue;
      }
      typename C::Value patched = got.value;
      if (!codec.copyField(field, want, patched)) {
        ADD_FAILURE() << "no field " << field;
      } else if (!codec.equal(&want, &patched)) {
        ADD_FAILURE() << "more than " << field << " differs: want\n"
                      << printed(codec.print, want) << "got\n"
                      << printed(codec.print, got.value);
      }
    }
  }
  EXPECT_EQ(seen[LIBXML2], seen[EXPAT]) << "libxml2 and expat disagree";
  EXPECT_EQ(seen[LIBXML2], seen[BUILTIN]) << "libxml2 and builtin disagree";
  return seen[LIBXML2];
}

// What happens to our encoding of v (CANONICAL-XER when canonical) at the
// peer and back, in the terms of a row; the documents and messages go to
// log.
template <class C>
Expect observe(const C& codec, const typename C::Value& v, bool canonical, const char* field,
               std::string& log) {
  const std::string ourCanonical = encode(codec.enc, v, true);
  const std::string ours = canonical ? ourCanonical : encode(codec.enc, v, false);
  const PeerRun peer = runPeer(codec.type, ours);
  log = "our document:\n" + ours + "\npeer: exit " + std::to_string(peer.exitCode) + " " +
        peer.err + "\n";
  SCOPED_TRACE(log);
  Expect e = kRefused;
  switch (peer.exitCode) {
    case PeerRun::DECODE_FAILED:
      return e;
    case PeerRun::OK:
      e.basicOk = e.canonicalOk = true;
      break;
    case PeerRun::BASIC_FAILED:
      e.canonicalOk = true;
      break;
    case PeerRun::CANONICAL_FAILED:
      e.basicOk = true;
      break;
    case PeerRun::BOTH_FAILED:
      break;
    default:
      ADD_FAILURE() << "the peer failed to run or was ended by a signal (exit "
                    << peer.exitCode << ")";
      return e;
  }
  e.decodes = true;
  EXPECT_EQ(e.basicOk, peer.hasBasic);
  EXPECT_EQ(e.canonicalOk, peer.hasCanonical);
  if (peer.hasBasic) {
    log += "its BASIC-XER:\n" + peer.basic + "\n";
    SCOPED_TRACE("its BASIC-XER:\n" + peer.basic);
    e.basicBack = readBack(codec, v, peer.basic, field, log);
  }
  if (peer.hasCanonical) {
    log += "its CANONICAL-XER:\n" + peer.canonical + "\nour CANONICAL-XER:\n" + ourCanonical + "\n";
    SCOPED_TRACE("its CANONICAL-XER:\n" + peer.canonical);
    e.canonicalBack = readBack(codec, v, peer.canonical, field, log);
    const std::string peerCollapsed = collapseEmptyElements(peer.canonical);
    e.canon = peer.canonical == ourCanonical ? EQUAL
              : peerCollapsed == collapseEmptyElements(ourCanonical) ? EQUAL_BUT_EMPTY
              : codec.defaultElement != nullptr &&
                      peerCollapsed == collapseEmptyElements(
                                           withoutElement(ourCanonical, codec.defaultElement))
                  ? EQUAL_BUT_DEFAULT
                  : UNEQUAL;
  }
  return e;
}

// One row: our BASIC-XER and our CANONICAL-XER encoding of v, each given to
// the peer, and what comes back, against expect, or against fromCanonical
// for our CANONICAL-XER where it is given: the one outcome that depends on
// which of our forms the peer read is that of a DEFAULT component holding
// its default value, which our CANONICAL-XER writes and our BASIC-XER need
// not. Outcomes that do not apply (after a refusal or a failed encoding)
// are compared as kRefused has them.
template <class C>
void checkRow(const C& codec, const typename C::Value& v, const Expect& expect, const char* field,
              const Expect* fromCanonical = nullptr) {
  for (bool canonical : {false, true}) {
    SCOPED_TRACE(canonical ? "from our CANONICAL-XER" : "from our BASIC-XER");
    Expect want = canonical && fromCanonical != nullptr ? *fromCanonical : expect;
    if (!want.decodes) want = kRefused;
    if (!want.basicOk) want.basicBack = SAME;
    if (!want.canonicalOk) want.canonicalBack = SAME, want.canon = EQUAL;
    std::string log;
    const Expect seen = observe(codec, v, canonical, field, log);
    EXPECT_EQ(want, seen) << log;
  }
}

}  // namespace interop

#endif  // XERRT_INTEROPUTIL_H
