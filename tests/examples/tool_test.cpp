// The xer-personnel tool run as a program: standard input, output and error
// redirected to files of a temporary directory (or a pipe between two runs),
// the exit status and the messages checked.
#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "OSXMLLibxml2Reader.hpp"
#include "PersonnelRecordModule.h"
#include "PersonnelRecordModuleDec.hpp"
#include "asn1xer.hpp"
#include "samples.h"

extern char** environ;

namespace {

#ifdef XER_PERSONNEL
const char* const kTool = XER_PERSONNEL;
#else
const char* const kTool = nullptr;
#endif

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Replaces every "@DIR" in text.
std::string expand(std::string text, const std::string& dir) {
  for (size_t at; (at = text.find("@DIR")) != std::string::npos;) text.replace(at, 4, dir);
  return text;
}

std::vector<std::string> expandAll(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<std::string> r;
  for (const std::string& a : args) r.push_back(expand(a, dir));
  return r;
}

std::string regexQuote(const std::string& s) {
  static const std::string special = "\\^$.|?*+()[]{}";
  std::string r;
  for (char ch : s) {
    if (special.find(ch) != std::string::npos) r += '\\';
    r += ch;
  }
  return r;
}

size_t occurrences(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// What xerPrint_PersonnelRecord writes for the value.
std::string printed(const PersonnelRecord& value) {
  char* data = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&data, &size);
  if (f == nullptr) return std::string();
  xerPrint_PersonnelRecord(f, &value);
  fclose(f);
  std::string s(data, size);
  free(data);
  return s;
}

// The records the tool writes: the Annex A value numbered 51, 52, ...
PersonnelRecord recordAt(uint32_t i) {
  PersonnelRecord r = personnelAnnexA;
  r.number = static_cast<EmployeeNumber>(51 + i);
  return r;
}

// A document of count records encoded with the library.
std::string recordsDocument(uint32_t count, bool canonical) {
  ASN1XEREncodeBuffer buf(canonical ? 1 : 0);
  ASN1CTXT* c = buf.getCtxtPtr();
  int stat = xerEncStartElement(c, "PersonnelRecords", nullptr);
  c->indentLevel = 1;
  for (uint32_t i = 0; stat == 0 && i < count; ++i) {
    PersonnelRecord r = recordAt(i);
    stat = xerEnc_PersonnelRecord(c, &r, nullptr);
  }
  c->indentLevel = 0;
  if (stat == 0) stat = xerEncEndElement(c, "PersonnelRecords");
  if (stat == 0) stat = xerEncEndDocument(c);
  EXPECT_EQ(0, stat);
  return std::string(reinterpret_cast<const char*>(xerGetMsgPtr(c)),
                     static_cast<size_t>(xerGetMsgLen(c)));
}

// The Annex A value alone, CANONICAL-XER, encoded with the library.
std::string recordDocument() {
  ASN1XEREncodeBuffer buf(1);
  ASN1CTXT* c = buf.getCtxtPtr();
  int stat = xerEnc_PersonnelRecord(c, &personnelAnnexA, nullptr);
  if (stat == 0) stat = xerEncEndDocument(c);
  EXPECT_EQ(0, stat);
  return std::string(reinterpret_cast<const char*>(xerGetMsgPtr(c)),
                     static_cast<size_t>(xerGetMsgLen(c)));
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(std::string::npos, at) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Decodes a PersonnelRecords document with the library and checks that it
// holds exactly the records the tool writes.
void expectRecords(const std::string& doc, uint32_t count) {
  ASN1XERDecodeBuffer buf(reinterpret_cast<const unsigned char*>(doc.data()),
                          static_cast<uint32_t>(doc.size()));
  PersonnelRecords value{};
  PersonnelRecordsSAXHandler handler(buf, &value);
  handler.init(0);
  OSXMLLibxml2Reader reader(&handler);
  ASSERT_EQ(0, buf.decodeXML(&reader));
  ASSERT_EQ(count, value.n);
  for (uint32_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    PersonnelRecord expected = recordAt(i);
    EXPECT_TRUE(xerEqual_PersonnelRecord(&expected, &value.elem[i]));
  }
}

// A temporary directory, removed with its files.
class TempDir {
 public:
  TempDir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/xer-personnel-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) != nullptr) mPath = name.data();
  }
  ~TempDir() {
    if (mPath.empty()) return;
    if (DIR* d = opendir(mPath.c_str())) {
      while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
          unlink((mPath + "/" + e->d_name).c_str());
      }
      closedir(d);
    }
    rmdir(mPath.c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return mPath; }
  std::string file(const char* name) const { return mPath + "/" + name; }

 private:
  std::string mPath;
};

// How the tool is started beyond its descriptors.
struct Launch {
  bool closeIn = false;   // standard input closed (as `<&-`)
  bool closeOut = false;  // standard output closed (as `>&-`)
  bool ignorePipe = false;             // SIGPIPE ignored, as some parents leave it
  rlim_t fileSize = RLIM_INFINITY;     // RLIMIT_FSIZE; when set, SIGXFSZ is ignored
                                       // so that a write past it fails with EFBIG,
  bool xfszDefault = false;            // unless this keeps its default action
  int errFd = -1;                      // standard error, when not the run's own file
  int umaskBits = -1;                  // the umask, when set
  uid_t user = 0;                      // run as this user (root only), when not 0
};

// In the child: fd becomes descriptor to, or to is closed when fd < 0.
void moveTo(int fd, int to) {
  if (fd < 0) {
    close(to);
  } else if (fd == to) {
    fcntl(to, F_SETFD, 0);  // keep it open across exec
  } else {
    dup2(fd, to);
  }
}

// Starts the tool with the arguments on the three descriptors; -1 when it
// cannot be started.
pid_t start(const std::vector<std::string>& args, int in, int out, int err,
            const Launch& launch = Launch()) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(kTool));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: only async-signal-safe calls until exec.
  moveTo(launch.closeIn ? -1 : in, 0);
  moveTo(launch.closeOut ? -1 : out, 1);
  moveTo(launch.errFd >= 0 ? launch.errFd : err, 2);
  signal(SIGPIPE, launch.ignorePipe ? SIG_IGN : SIG_DFL);
  if (launch.fileSize != RLIM_INFINITY) {
    signal(SIGXFSZ, launch.xfszDefault ? SIG_DFL : SIG_IGN);
    const rlimit lim{launch.fileSize, launch.fileSize};
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  if (launch.umaskBits >= 0) umask(static_cast<mode_t>(launch.umaskBits));
  if (launch.user != 0 && (setgid(launch.user) != 0 || setuid(launch.user) != 0)) _exit(126);
  execve(kTool, argv.data(), environ);
  _exit(127);
}

// The exit status, or 128 + the signal that ended the tool (a crash). A run
// that hangs is killed (-2), so that the test fails instead of stalling.
int finish(pid_t pid) {
  const int kTimeoutSeconds = 120;
  const time_t deadline = time(nullptr) + kTimeoutSeconds;
  int ws = 0;
  for (;;) {
    const pid_t w = waitpid(pid, &ws, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) return -1;
    if (time(nullptr) > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &ws, 0);
      ADD_FAILURE() << "the tool hung: killed after " << kTimeoutSeconds << " s";
      return -2;
    }
    const timespec pause{0, 1000000};  // 1 ms
    nanosleep(&pause, nullptr);
  }
  if (WIFEXITED(ws)) return WEXITSTATUS(ws);
  return WIFSIGNALED(ws) ? 128 + WTERMSIG(ws) : -1;
}

struct ToolRun {
  int status = -1;
  std::string out;  // empty when standard output went elsewhere
  std::string err;
};

// Runs the tool once: standard input from inPath, standard output to outPath
// (a file of the directory when empty), standard error to a file.
ToolRun runTool(const TempDir& dir, const std::vector<std::string>& args,
                const std::string& inPath = "/dev/null", std::string outPath = "",
                const Launch& launch = Launch()) {
  ToolRun r;
  const bool ownOut = outPath.empty();
  if (ownOut) outPath = dir.file("stdout");
  const std::string errPath = dir.file("stderr");
  const int in = open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (in >= 0 && out >= 0 && err >= 0) {
    const pid_t pid = start(args, in, out, err, launch);
    if (pid > 0) r.status = finish(pid);
  }
  if (in >= 0) close(in);
  if (out >= 0) close(out);
  if (err >= 0) close(err);
  if (ownOut) r.out = readFile(outPath);
  r.err = readFile(errPath);
  return r;
}

// The tool writing into a pipe whose reader takes the first keep bytes (in
// out) and then closes it, as `| head -c 10` does.
ToolRun runIntoClosingPipe(const TempDir& dir, const std::vector<std::string>& args, size_t keep,
                           const Launch& launch, const std::string& inPath = "/dev/null") {
  ToolRun r;
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return r;
  const std::string errPath = dir.file("stderr");
  const int in = open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_t pid = -1;
  if (in >= 0 && err >= 0) pid = start(args, in, p[1], err, launch);
  close(p[1]);
  std::vector<char> head(keep);
  size_t got = 0;
  while (pid > 0 && got < keep) {
    const ssize_t n = read(p[0], head.data() + got, keep - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  r.out.assign(head.data(), got);
  close(p[0]);
  if (pid > 0) r.status = finish(pid);
  if (in >= 0) close(in);
  if (err >= 0) close(err);
  r.err = readFile(errPath);
  return r;
}

// A failed run: the status, nothing on standard output, and one message on
// standard error matching pattern (a regular expression; "@DIR" stands for
// the quoted temporary directory), printable, its further lines an indented
// trace.
void expectOneMessage(const TempDir& dir, const ToolRun& r, int status,
                      const std::string& pattern) {
  EXPECT_EQ(status, r.status) << r.err;
  EXPECT_EQ("", r.out);
  EXPECT_EQ(1u, occurrences(r.err, "xer-personnel:")) << r.err;
  const auto printable = [](unsigned char ch) { return ch == '\n' || (ch >= ' ' && ch <= '~'); };
  EXPECT_TRUE(std::all_of(r.err.begin(), r.err.end(), printable)) << r.err;
  if (status == 1) {
    std::istringstream lines(r.err);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) EXPECT_EQ(0u, line.rfind("  ", 0)) << r.err;
  }
  const std::regex re(expand(pattern, regexQuote(dir.path())));
  EXPECT_TRUE(std::regex_search(r.err, re)) << r.err;
}

// `encode ARGS | decode ARGS`: both statuses, the decoder's output and both
// standard errors.
struct PipeRun {
  int encodeStatus = -1;
  int decodeStatus = -1;
  std::string out;
  std::string err;
};

PipeRun runPipe(const TempDir& dir, const std::vector<std::string>& encodeArgs,
                const std::vector<std::string>& decodeArgs) {
  PipeRun r;
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return r;
  const std::string outPath = dir.file("stdout"), errPath = dir.file("stderr");
  const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_APPEND, 0600);
  pid_t enc = -1, dec = -1;
  if (devNull >= 0 && out >= 0 && err >= 0) {
    enc = start(encodeArgs, devNull, p[1], err);
    dec = start(decodeArgs, p[0], out, err);
  }
  // The decoder sees the end of its input only once no writer is left.
  close(p[0]);
  close(p[1]);
  if (enc > 0) r.encodeStatus = finish(enc);
  if (dec > 0) r.decodeStatus = finish(dec);
  if (devNull >= 0) close(devNull);
  if (out >= 0) close(out);
  if (err >= 0) close(err);
  r.out = readFile(outPath);
  r.err = readFile(errPath);
  return r;
}

class Tool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kTool == nullptr) GTEST_SKIP() << "the xer-personnel tool is not built";
    ASSERT_FALSE(dir.path().empty()) << strerror(errno);
  }
  TempDir dir;
};

// Without arguments: both encodings, the decoded value, "equal", exit 0.
TEST_F(Tool, DemoPrintsAnnexATextAndEqual) {
  const ToolRun r = runTool(dir, {});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ("", r.err);
  // The encoder's tests pin its CANONICAL-XER to the Annex A text; the demo
  // prints that text and checks it too.
  EXPECT_NE(std::string::npos, r.out.find("\n" + recordDocument() + "\n")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("CANONICAL-XER text: equal to the X.693 Annex A text"))
      << r.out;
  EXPECT_NE(std::string::npos, r.out.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find(printed(personnelAnnexA))) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("equal"));
  EXPECT_EQ(std::string::npos, r.out.find("NOT equal")) << r.out;
}

// encode then decode: the document holds the records the tool writes
// (checked by decoding it here), and decode prints their count and the
// first one, through a file named by -o or through a pipe from standard
// output to standard input.
TEST_F(Tool, EncodeDecodeRoundTrips) {
  const struct {
    const char* name;
    bool canonical;
    uint32_t count;
    const char* reader;
    bool pipe;
  } cases[] = {
      {"one, BASIC, file, libxml2", false, 1, "libxml2", false},
      {"three, CANONICAL, file, expat", true, 3, "expat", false},
      {"none, BASIC, file, expat", false, 0, "expat", false},
      {"none, CANONICAL, pipe, libxml2", true, 0, "libxml2", true},
      {"1000, CANONICAL, pipe, libxml2", true, 1000, "libxml2", true},
      {"1000, BASIC, pipe, expat", false, 1000, "expat", true},
      {"1000, BASIC, file, libxml2", false, 1000, "libxml2", false},
      {"one, CANONICAL, file, builtin", true, 1, "builtin", false},
      {"none, BASIC, pipe, builtin", false, 0, "builtin", true},
      {"1000, BASIC, pipe, builtin", false, 1000, "builtin", true},
      {"1000, CANONICAL, file, builtin", true, 1000, "builtin", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<std::string> enc = {"encode", "--count", std::to_string(k.count)};
    if (k.canonical) enc.push_back("--canonical");
    const std::vector<std::string> decBase = {"decode", "--reader", k.reader};
    std::string out, err;
    if (k.pipe) {
      std::vector<std::string> dec = decBase;
      dec.push_back("-");
      const PipeRun r = runPipe(dir, enc, dec);
      EXPECT_EQ(0, r.encodeStatus);
      EXPECT_EQ(0, r.decodeStatus);
      out = r.out;
      err = r.err;
    } else {
      const std::string file = dir.file("records.xml");
      enc.push_back("-o");
      enc.push_back(file);
      const ToolRun e = runTool(dir, enc);
      EXPECT_EQ(0, e.status) << e.err;
      EXPECT_EQ("", e.out);
      EXPECT_EQ("", e.err);
      const std::string doc = readFile(file);
      EXPECT_EQ(!k.canonical, doc.compare(0, 5, "<?xml") == 0);
      if (k.canonical) {
        EXPECT_EQ(std::string::npos, doc.find('\n'));
      }
      expectRecords(doc, k.count);
      std::vector<std::string> dec = decBase;
      dec.push_back(file);
      const ToolRun d = runTool(dir, dec);
      EXPECT_EQ(0, d.status) << d.err;
      out = d.out;
      err = d.err;
    }
    // No progress when standard error is no terminal.
    EXPECT_EQ("", err);
    // One record is "1 record".
    EXPECT_EQ(0u, out.find("PersonnelRecords: " + std::to_string(k.count) +
                           (k.count == 1 ? " record\n" : " records\n")))
        << out;
    const PersonnelRecord first = recordAt(0);
    EXPECT_EQ(k.count > 0, out.find(printed(first)) != std::string::npos) << out;
  }
}

// `-o -` is standard output, as the default is: the same bytes as -o FILE.
TEST_F(Tool, EncodeDashIsStandardOutput) {
  const std::string file = dir.file("records.xml");
  for (const bool canonical : {false, true}) {
    SCOPED_TRACE(canonical ? "CANONICAL-XER" : "BASIC-XER");
    std::vector<std::string> args = {"encode", "--count", "2"};
    if (canonical) args.push_back("--canonical");
    std::vector<std::string> toFile = args, toDash = args;
    toFile.insert(toFile.end(), {"-o", file});
    toDash.insert(toDash.end(), {"-o", "-"});
    const ToolRun f = runTool(dir, toFile);
    const ToolRun d = runTool(dir, toDash);
    const ToolRun plain = runTool(dir, args);
    EXPECT_EQ(0, f.status) << f.err;
    EXPECT_EQ(0, d.status) << d.err;
    EXPECT_EQ("", d.err);
    EXPECT_EQ(readFile(file), d.out);
    EXPECT_EQ(plain.out, d.out);
    expectRecords(d.out, 2);
  }
  // The tool runs in the test's working directory.
  const bool dashFile = access("-", F_OK) == 0;
  EXPECT_FALSE(dashFile) << "-o - wrote a file named -";
  if (dashFile) unlink("-");
}

// Without --reader the tool reads through builtin, which takes UTF-8 alone:
// a document declared in ISO-8859-1 is refused, and read by libxml2 and
// expat when they are named.
TEST_F(Tool, ReadsThroughBuiltinByDefault) {
  const std::string file = dir.file("latin1.xml");
  writeFile(file, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + recordDocument());
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"the default", {"decode", file}, 1},
      {"builtin", {"decode", "--reader", "builtin", file}, 1},
      {"libxml2", {"decode", "--reader", "libxml2", file}, 0},
      {"expat", {"decode", "--reader", "expat", file}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun r = runTool(dir, c.args);
    if (c.status == 0) {
      EXPECT_EQ(0, r.status) << r.err;
      EXPECT_EQ(printed(personnelAnnexA), r.out);
    } else {
      expectOneMessage(dir, r, 1, "^xer-personnel: @DIR/latin1\\.xml:1:[0-9]+: encoding refused: \\S");
    }
  }
}

// A document of one PersonnelRecord prints the value and nothing else;
// its longest texts (8 bytes) are within --max-text 8.
TEST_F(Tool, DecodesSingleRecord) {
  const std::string file = dir.file("record.xml");
  writeFile(file, recordDocument());
  for (const char* reader : {"libxml2", "expat", "builtin"}) {
    SCOPED_TRACE(reader);
    const ToolRun r = runTool(dir, {"decode", "--reader", reader}, file);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_EQ(printed(personnelAnnexA), r.out);
  }
  for (const char* reader : {"libxml2", "expat", "builtin"}) {
    SCOPED_TRACE(std::string(reader) + ", --max-text 8");
    const ToolRun r = runTool(dir, {"decode", "--max-text", "8", "--reader", reader}, file);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    EXPECT_EQ(printed(personnelAnnexA), r.out);
  }
}

// Bad input and failed writes: one message on standard error naming what
// failed and where, exit 1, nothing on standard output; usage errors exit 2.
TEST_F(Tool, FailuresGiveOneMessage) {
  const std::string annexA = recordDocument();
  const std::string three = recordsDocument(3, true);
  const std::string noFile = regexQuote(strerror(ENOENT));
  const struct {
    const char* name;
    std::vector<std::string> args;  // "@DIR" is the temporary directory
    std::string input;              // written to @DIR/in.xml
    const char* stdoutPath;         // null: a file, which must stay empty
    int status;
    std::string pattern;            // a regular expression found in stderr; @DIR quoted
  } cases[] = {
      {"malformed XML, libxml2", {"decode", "--reader", "libxml2", "@DIR/in.xml"},
       "<PersonnelRecord>\n<name></nmae>\n</PersonnelRecord>\n", nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml:2:[0-9]+: malformed XML: \\S"},
      {"malformed XML, expat", {"decode", "--reader", "expat", "@DIR/in.xml"},
       "<PersonnelRecord>\n<name></nmae>\n</PersonnelRecord>\n", nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml:2:[0-9]+: malformed XML: \\S"},
      {"malformed XML, builtin", {"decode", "--reader", "builtin", "@DIR/in.xml"},
       "<PersonnelRecord>\n<name></nmae>\n</PersonnelRecord>\n", nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml:2:[0-9]+: malformed XML: \\S"},
      {"malformed XML on standard input", {"decode", "-"}, "<PersonnelRecord", nullptr, 1,
       "^xer-personnel: <stdin>:1:[0-9]+: malformed XML: \\S"},
      {"DOCTYPE, libxml2", {"decode", "--reader", "libxml2", "@DIR/in.xml"},
       "<!DOCTYPE PersonnelRecord [<!ENTITY e \"x\">]>\n<PersonnelRecord/>\n", nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml:1:[0-9]+: DOCTYPE refused"},
      {"DOCTYPE, builtin", {"decode", "--reader", "builtin", "@DIR/in.xml"},
       "<!DOCTYPE PersonnelRecord [<!ENTITY e \"x\">]>\n<PersonnelRecord/>\n", nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml:1:[0-9]+: DOCTYPE refused"},
      {"another encoding, builtin", {"decode", "--reader", "builtin", "@DIR/in.xml"},
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + annexA, nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml:1:[0-9]+: encoding refused: \\S"},
      {"bad number in the third record, libxml2", {"decode", "--reader", "libxml2", "@DIR/in.xml"},
       replaced(three, "<number>53</number>", "<number>5x3</number>"), nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml:1:[0-9]+: /PersonnelRecords/PersonnelRecord\\[3\\]/number: "
       "ERR_BAD_CHAR: [ -~]+\\n(.|\\n)*xerDecInt"},
      {"bad number in the third record, expat", {"decode", "--reader", "expat", "@DIR/in.xml"},
       replaced(three, "<number>53</number>", "<number>5x3</number>"), nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml:1:[0-9]+: /PersonnelRecords/PersonnelRecord\\[3\\]/number: "
       "ERR_BAD_CHAR: [ -~]+\\n(.|\\n)*xerDecInt"},
      {"bad number in the third record, builtin", {"decode", "--reader", "builtin", "@DIR/in.xml"},
       replaced(three, "<number>53</number>", "<number>5x3</number>"), nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml:1:[0-9]+: /PersonnelRecords/PersonnelRecord\\[3\\]/number: "
       "ERR_BAD_CHAR: [ -~]+\\n(.|\\n)*xerDecInt"},
      {"number beyond 32 bits", {"decode", "@DIR/in.xml"},
       replaced(annexA, "<number>51</number>", "<number>4294967347</number>"), nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml:1:[0-9]+: /PersonnelRecord/number: ERR_TOO_BIG: [ -~]+\\n"},
      {"unknown component", {"decode", "@DIR/in.xml"},
       replaced(annexA, "<title>Director</title>", "<nickname>Jack</nickname>"), nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml:1:[0-9]+: /PersonnelRecord/nickname: "
       "ERR_NAME_NOT_FOUND: unknown element nickname\\n"},
      {"unknown document element", {"decode", "@DIR/in.xml"},
       "<Employee><number>5</number></Employee>", nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml:1:[0-9]+: /Employee: ERR_NAME_NOT_FOUND: [ -~]+\\n"},
      {"missing component", {"decode", "@DIR/in.xml"},
       replaced(annexA, "<title>Director</title>", ""), nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml:1:[0-9]+: /PersonnelRecord: ERR_MISSING_ELEMENT: "
       "mandatory component title is missing\\n"},
      {"repeated component", {"decode", "@DIR/in.xml"},
       replaced(annexA, "<title>Director</title>", "<title>Director</title><title>X</title>"),
       nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml:1:[0-9]+: /PersonnelRecord/title\\[2\\]: "
       "ERR_UNEXPECTED_ELEMENT: out of order or repeated"},
      {"unknown escape element", {"decode", "@DIR/in.xml"},
       replaced(annexA, "<givenName>John</givenName>", "<givenName>Jo<zzz/>hn</givenName>"),
       nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml:1:[0-9]+: /PersonnelRecord/name/givenName/zzz: "
       "ERR_[A-Z_]+: "},
      {"missing component of the fifth record", {"decode", "@DIR/in.xml"},
       replaced(recordsDocument(6, false), "<number>55</number>", ""), nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml:[0-9]+:[0-9]+: /PersonnelRecords/PersonnelRecord\\[5\\]: "
       "ERR_MISSING_ELEMENT: mandatory component number is missing\\n"},
      {"text past --max-text, libxml2", {"decode", "--reader", "libxml2", "--max-text", "7", "@DIR/in.xml"},
       annexA, nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml:1:[0-9]+: /PersonnelRecord/title: ERR_TOO_BIG: the element's "
       "text is longer than 7 bytes \\(--max-text\\)\\n(.|\\n)*rtMemBuf"},
      {"text past --max-text, expat", {"decode", "--reader", "expat", "--max-text", "3", "@DIR/in.xml"},
       annexA, nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml:1:[0-9]+: /PersonnelRecord/name/givenName: ERR_TOO_BIG: the "
       "element's text is longer than 3 bytes"},
      {"text past --max-text, builtin", {"decode", "--reader", "builtin", "--max-text", "4", "@DIR/in.xml"},
       annexA, nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml:1:[0-9]+: /PersonnelRecord/name/familyName: ERR_TOO_BIG: the "
       "element's text is longer than 4 bytes"},
      {"empty file, builtin", {"decode", "--reader", "builtin", "@DIR/in.xml"}, "", nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml: empty input"},
      {"missing file", {"decode", "@DIR/missing.xml"}, "", nullptr, 1,
       "^xer-personnel: cannot open @DIR/missing\\.xml: " + noFile + "\\n$"},
      {"empty file, libxml2", {"decode", "--reader", "libxml2", "@DIR/in.xml"}, "", nullptr, 1,
       "^xer-personnel: @DIR/in\\.xml: empty input"},
      {"a directory as input", {"decode", "@DIR"}, "", nullptr, 1,
       "^xer-personnel: @DIR: reading failed: " + regexQuote(strerror(EISDIR)) + "\\n$"},
      {"a directory as output", {"encode", "-o", "@DIR"}, "", nullptr, 1,
       "^xer-personnel: cannot open @DIR: " + regexQuote(strerror(EISDIR)) + "\\n$"},
      {"empty standard input", {"decode"}, "", nullptr, 1, "^xer-personnel: <stdin>: empty input"},
      {"-o /dev/full", {"encode", "-o", "/dev/full"}, "", nullptr, 1,
       "^xer-personnel: writing /dev/full failed: "},
      {"-o /dev/full, past the staging buffer",
       {"encode", "--count", "1000", "-o", "/dev/full"}, "", nullptr, 1,
       "^xer-personnel: writing /dev/full failed: "},
      {"standard output on /dev/full", {"encode", "--canonical"}, "", "/dev/full", 1,
       "^xer-personnel: writing standard output failed: "},
      {"-o into a missing directory", {"encode", "-o", "@DIR/none/out.xml"}, "", nullptr, 1,
       "^xer-personnel: cannot open @DIR/none/out\\.xml: " + noFile + "\\n$"},
      {"unknown option", {"encode", "--bogus"}, "", nullptr, 2, "--bogus(.|\\n)*usage:"},
      {"bad --count", {"encode", "--count", "12x"}, "", nullptr, 2, "12x(.|\\n)*usage:"},
      {"negative --count", {"encode", "--count", "-1"}, "", nullptr, 2, "-1(.|\\n)*usage:"},
      {"signed --count", {"encode", "--count", "+5"}, "", nullptr, 2, "\\+5(.|\\n)*usage:"},
      {"empty --count", {"encode", "--count", ""}, "", nullptr, 2, "--count: \\n(.|\\n)*usage:"},
      {"--count of 2^64", {"encode", "--count", "18446744073709551616"}, "", nullptr, 2,
       "18446744073709551616(.|\\n)*usage:"},
      {"--count without a value", {"encode", "--count"}, "", nullptr, 2, "--count(.|\\n)*usage:"},
      {"unknown reader", {"decode", "--reader", "sax"}, "", nullptr, 2, "sax(.|\\n)*usage:"},
      {"--max-text 0", {"decode", "--max-text", "0"}, "", nullptr, 2, "--max-text: 0(.|\\n)*usage:"},
      {"--max-text past 32 bits", {"decode", "--max-text", "4294967296"}, "", nullptr, 2,
       "4294967296(.|\\n)*usage:"},
      {"two inputs", {"decode", "a.xml", "b.xml"}, "", nullptr, 2, "b\\.xml(.|\\n)*usage:"},
      {"unknown command", {"transcode"}, "", nullptr, 2, "transcode(.|\\n)*usage:"},
  };
  const std::string in = dir.file("in.xml");
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    writeFile(in, k.input);
    const std::vector<std::string> args = expandAll(k.args, dir.path());
    const ToolRun r = runTool(dir, args, in, k.stdoutPath != nullptr ? k.stdoutPath : "");
    expectOneMessage(dir, r, k.status, k.pattern);
  }
  // A failed write removes a partial file, but never a device.
  struct stat st {};
  ASSERT_EQ(0, stat("/dev/full", &st));
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Closed standard descriptors and a write past the file size limit: one
// message, exit 1, and no partial document left behind.
TEST_F(Tool, HostileEnvironmentGivesOneMessage) {
  const std::string badFd = regexQuote(strerror(EBADF));
  const std::string in = dir.file("in.xml");
  writeFile(in, recordDocument());
  Launch closedIn, closedOut, smallFiles;
  closedIn.closeIn = true;
  closedOut.closeOut = true;
  smallFiles.fileSize = 4096;
  const struct {
    const char* name;
    std::vector<std::string> args;
    Launch launch;
    std::string pattern;
  } cases[] = {
      {"demo, standard output closed", {}, closedOut,
       "^xer-personnel: writing standard output failed: " + badFd + "\\n$"},
      {"encode, standard output closed", {"encode", "--count", "3"}, closedOut,
       "^xer-personnel: writing standard output failed: " + badFd},
      {"decode, standard output closed", {"decode", "@DIR/in.xml"}, closedOut,
       "^xer-personnel: writing standard output failed: " + badFd + "\\n$"},
      {"decode, standard input closed", {"decode"}, closedIn,
       "^xer-personnel: <stdin>: reading failed: " + badFd + "\\n$"},
      {"-o past the file size limit", {"encode", "--count", "1000", "-o", "@DIR/out.xml"},
       smallFiles,
       "^xer-personnel: writing @DIR/out\\.xml failed: " + regexQuote(strerror(EFBIG)) +
           ".*; no file is made\\n$"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<std::string> args = expandAll(k.args, dir.path());
    const ToolRun r = runTool(dir, args, in, k.launch.closeOut ? "/dev/null" : "", k.launch);
    expectOneMessage(dir, r, 1, k.pattern);
    EXPECT_NE(0, access(dir.file("out.xml").c_str(), F_OK)) << "a partial document is left";
  }
}

// A reader that closes the pipe early (`| head -c 10`): the tool ends
// without hanging, by SIGPIPE and silently where that is left at its
// default, else with exit 1 and one message.
TEST_F(Tool, ClosedPipeEndsTheRun) {
  const std::string in = dir.file("in.xml");
  writeFile(in, recordsDocument(3, false));
  Launch ignored;
  ignored.ignorePipe = true;
  const std::string broken = regexQuote(strerror(EPIPE));
  const struct {
    const char* name;
    std::vector<std::string> args;
    size_t keep;
    Launch launch;
    int status;
    std::string pattern;  // of the one message; empty: none
  } cases[] = {
      {"encode, SIGPIPE default", {"encode", "--count", "1000000"}, 10, Launch(),
       128 + SIGPIPE, ""},
      {"encode, SIGPIPE ignored", {"encode", "--count", "1000000"}, 10, ignored, 1,
       "^xer-personnel: writing standard output failed: " + broken},
      {"decode, SIGPIPE ignored", {"decode", "@DIR/in.xml"}, 0, ignored, 1,
       "^xer-personnel: writing standard output failed: " + broken + "\\n$"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<std::string> args = expandAll(k.args, dir.path());
    ToolRun r = runIntoClosingPipe(dir, args, k.keep, k.launch, in);
    EXPECT_EQ(k.keep, r.out.size());
    if (k.keep > 0) {
      EXPECT_EQ(0u, r.out.rfind("<?xml", 0)) << r.out;
    }
    r.out.clear();
    if (k.pattern.empty()) {
      EXPECT_EQ(k.status, r.status);
      EXPECT_EQ("", r.err);
    } else {
      expectOneMessage(dir, r, k.status, k.pattern);
    }
  }
}

// A named pipe as the output of encode and the input of decode.
TEST_F(Tool, NamedPipeRoundTrips) {
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600)) << strerror(errno);
  const std::string outPath = dir.file("stdout"), errPath = dir.file("stderr");
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_TRUE(devNull >= 0 && out >= 0 && err >= 0);
  const pid_t enc = start({"encode", "--count", "500", "-o", fifo}, devNull, devNull, err);
  const pid_t dec = start({"decode", fifo}, devNull, out, err);
  const int encStatus = enc > 0 ? finish(enc) : -1;
  const int decStatus = dec > 0 ? finish(dec) : -1;
  close(devNull);
  close(out);
  close(err);
  EXPECT_EQ(0, encStatus);
  EXPECT_EQ(0, decStatus);
  EXPECT_EQ("", readFile(errPath));
  const std::string printedOut = readFile(outPath);
  EXPECT_EQ(0u, printedOut.find("PersonnelRecords: 500 records\n")) << printedOut;
  EXPECT_NE(std::string::npos, printedOut.find(printed(recordAt(0)))) << printedOut;
  // The FIFO is no regular file: a run over it never removes it.
  struct stat st {};
  ASSERT_EQ(0, stat(fifo.c_str(), &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// --help on the tool and on each command prints that usage on standard
// output, --version the version; both exit 0.
TEST_F(Tool, HelpAndVersion) {
  const std::string version = "xer-personnel (xerrt) " + std::to_string(XERRT_VERSION_MAJOR) + "." +
                              std::to_string(XERRT_VERSION_MINOR) + "." +
                              std::to_string(XERRT_VERSION_PATCH) + "\n";
  const struct {
    std::vector<std::string> args;
    std::string first;    // the output's first line begins so; empty: the version
    const char* absent;   // text of another command's usage, null: none
  } cases[] = {
      {{"--help"}, "usage: xer-personnel\n", nullptr},
      {{"-h"}, "usage: xer-personnel\n", nullptr},
      {{"encode", "--help"}, "usage: xer-personnel encode [", "decode ["},
      {{"encode", "--count", "3", "-h"}, "usage: xer-personnel encode [", "decode ["},
      {{"decode", "--help"}, "usage: xer-personnel decode [", "encode ["},
      {{"decode", "--reader", "expat", "--help"}, "usage: xer-personnel decode [", "encode ["},
      {{"--version"}, "", nullptr},
      {{"encode", "--version"}, "", nullptr},
      {{"decode", "--version"}, "", nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.args.back() + " after " + std::to_string(k.args.size() - 1) + " arguments");
    const ToolRun r = runTool(dir, k.args);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err);
    if (k.first.empty()) {
      EXPECT_EQ(version, r.out);
    } else {
      EXPECT_EQ(0u, r.out.find(k.first)) << r.out;
      EXPECT_NE(std::string::npos, r.out.find("--version")) << r.out;
    }
    if (k.absent != nullptr) {
      EXPECT_EQ(std::string::npos, r.out.find(k.absent)) << r.out;
    }
  }
  // A usage error in a command shows that command's usage.
  const ToolRun bad = runTool(dir, {"decode", "--bogus"});
  EXPECT_EQ(2, bad.status);
  EXPECT_NE(std::string::npos, bad.err.find("usage: xer-personnel decode [")) << bad.err;
  EXPECT_EQ(std::string::npos, bad.err.find("encode [")) << bad.err;
}

// --progress shows records, bytes and a rate on standard error; elsewhere
// than on a terminal that is one line each time, and the final figures
// once. --no-progress, and the default off a terminal, show nothing.
TEST_F(Tool, ProgressShowsRecordsBytesAndRate) {
  const std::string file = dir.file("records.xml");
  const ToolRun e = runTool(dir, {"encode", "--count", "1500", "--progress", "-o", file});
  EXPECT_EQ(0, e.status) << e.err;
  const size_t size = readFile(file).size();
  const std::string mb = [&] {
    char text[32];
    snprintf(text, sizeof text, "%.1f", static_cast<double>(size) / 1e6);
    return std::string(text);
  }();
  EXPECT_TRUE(std::regex_match(e.err, std::regex("xer-personnel: 1500 records, " + regexQuote(mb) +
                                                 " MB written, [0-9]+\\.[0-9] MB/s\n")))
      << e.err;
  for (const char* reader : {"libxml2", "expat", "builtin"}) {
    SCOPED_TRACE(reader);
    const ToolRun d = runTool(dir, {"decode", "--progress", "--reader", reader, file});
    EXPECT_EQ(0, d.status) << d.err;
    EXPECT_TRUE(std::regex_match(d.err, std::regex("xer-personnel: 1500 records, " + regexQuote(mb) +
                                                   " MB read, [0-9]+\\.[0-9] MB/s\n")))
        << d.err;
  }
  const ToolRun one = runTool(dir, {"encode", "--progress", "--count", "1"});
  EXPECT_NE(std::string::npos, one.err.find(": 1 record, ")) << one.err;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"encode", "--count", "1500", "--no-progress"},
        std::vector<std::string>{"decode", "--no-progress", file},
        std::vector<std::string>{"decode", "--progress", "--no-progress", file}}) {
    const ToolRun r = runTool(dir, args);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.err) << args.back();
  }
}

// A pseudo-terminal: the tool's standard error, read back by the test.
class Terminal {
 public:
  Terminal() {
    mMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (mMaster < 0 || grantpt(mMaster) != 0 || unlockpt(mMaster) != 0) return;
    const char* name = ptsname(mMaster);
    if (name != nullptr) mSlave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    fcntl(mMaster, F_SETFL, fcntl(mMaster, F_GETFL) | O_NONBLOCK);
  }
  ~Terminal() {
    if (mSlave >= 0) close(mSlave);
    if (mMaster >= 0) close(mMaster);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool ok() const { return mMaster >= 0 && mSlave >= 0; }
  int slave() const { return mSlave; }
  // Everything written to the terminal so far.
  std::string drain() {
    char buf[4096];
    ssize_t n;
    while ((n = read(mMaster, buf, sizeof buf)) > 0) mText.append(buf, static_cast<size_t>(n));
    return mText;
  }

 private:
  int mMaster = -1;
  int mSlave = -1;
  std::string mText;
};

// Feeds a decoder through a pipe for about a second, so that its progress
// would show, and returns what its standard error, a terminal, received.
std::string decodeFromSlowPipe(const TempDir& dir, const std::vector<std::string>& args, int* status) {
  *status = -1;
  Terminal tty;
  if (!tty.ok()) return "no terminal";
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return "no pipe";
  const int out = open(dir.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Launch launch;
  launch.errFd = tty.slave();
  const pid_t pid = start(args, p[0], out, -1, launch);
  close(p[0]);
  // A decoder that ends early must not end the test with SIGPIPE.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &old);
  std::string record = recordsDocument(100, true);
  const std::string head = "<PersonnelRecords>", end = "</PersonnelRecords>";
  record = record.substr(head.size(), record.size() - head.size() - end.size());
  bool ok = write(p[1], head.data(), head.size()) == static_cast<ssize_t>(head.size());
  for (int i = 0; ok && i < 100; ++i) {
    ok = write(p[1], record.data(), record.size()) == static_cast<ssize_t>(record.size());
    tty.drain();  // the terminal never fills up
    const timespec pause{0, 10000000};  // 10 ms
    nanosleep(&pause, nullptr);
  }
  if (ok) ok = write(p[1], end.data(), end.size()) == static_cast<ssize_t>(end.size());
  close(p[1]);
  sigaction(SIGPIPE, &old, nullptr);
  if (pid > 0) *status = finish(pid);
  if (out >= 0) close(out);
  return tty.drain();
}

// On a terminal, a decoder whose standard input is a pipe (the end of
// `encode | decode`, whose encoder shows its own progress there) stays
// quiet unless --progress asks for it.
TEST_F(Tool, DecoderReadingAPipeIsQuietOnATerminalUnlessAsked) {
  int status = -1;
  const std::string quiet = decodeFromSlowPipe(dir, {"decode", "-"}, &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("", quiet);
  EXPECT_EQ(0u, readFile(dir.file("stdout")).find("PersonnelRecords: 10000 records\n"));
  const std::string asked = decodeFromSlowPipe(dir, {"decode", "--progress", "-"}, &status);
  EXPECT_EQ(0, status);
  // Lines overwritten with \r, the last one ended.
  EXPECT_TRUE(std::regex_search(asked, std::regex("\rxer-personnel: [0-9]+ records, [0-9.]+ MB read, "
                                                  "[0-9.]+ MB/s")))
      << asked;
  EXPECT_NE(std::string::npos, asked.find("\rxer-personnel: 10000 records, ")) << asked;
}

// The names in a directory.
std::vector<std::string> listDir(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A complete document takes the place of -o FILE: an existing file keeps
// its mode, a new one gets the mode of a new file, a symbolic link stays a
// link to the replaced file, and no temporary file is left.
TEST_F(Tool, EncodeReplacesTheFileOnceTheDocumentIsComplete) {
  TempDir out;
  ASSERT_FALSE(out.path().empty());
  const std::string file = out.file("out.xml"), link = out.file("link.xml");
  const mode_t mask = umask(0);
  umask(mask);
  const std::string three = recordsDocument(3, true);
  // A new file.
  ToolRun r = runTool(dir, {"encode", "--canonical", "--count", "3", "-o", file});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(three, readFile(file));
  EXPECT_EQ(0666 & ~mask, modeOf(file));
  EXPECT_EQ(std::vector<std::string>{"out.xml"}, listDir(out.path()));
  // An existing one, of another mode.
  ASSERT_EQ(0, chmod(file.c_str(), 0604));
  r = runTool(dir, {"encode", "--canonical", "--count", "2", "-o", file});
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(recordsDocument(2, true), readFile(file));
  EXPECT_EQ(0604u, modeOf(file));
  // Through a symbolic link.
  ASSERT_EQ(0, symlink("out.xml", link.c_str()));
  r = runTool(dir, {"encode", "--canonical", "--count", "3", "-o", link});
  EXPECT_EQ(0, r.status) << r.err;
  struct stat st {};
  ASSERT_EQ(0, lstat(link.c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(three, readFile(file));
  EXPECT_EQ(0604u, modeOf(file));
  EXPECT_EQ((std::vector<std::string>{"link.xml", "out.xml"}), listDir(out.path()));
}

// Run as a user whom permissions bind: a new file is written whatever mode
// the umask gives it, and an existing file that may not be written is not
// replaced, though its directory may be written.
TEST_F(Tool, EncodeHonoursPermissions) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user";
  const uid_t nobody = 65534;
  TempDir out;
  ASSERT_FALSE(out.path().empty());
  ASSERT_EQ(0, chmod(out.path().c_str(), 0777));
  const std::string file = out.file("out.xml");
  Launch launch;
  launch.user = nobody;
  ToolRun r = runTool(dir, {"--version"}, "/dev/null", "", launch);
  ASSERT_NE(126, r.status) << "cannot run as user " << nobody;
  // 127: the tool or its libraries cannot be loaded, as when a directory
  // above the build tree is closed to other users (a checkout in a mktemp -d).
  if (r.status == 127) GTEST_SKIP() << "user " << nobody << " cannot load the tool from this build tree";
  ASSERT_EQ(0, r.status) << r.err;
  launch.umaskBits = 0277;
  r = runTool(dir, {"encode", "--canonical", "-o", file}, "/dev/null", "", launch);
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(recordsDocument(1, true), readFile(file));
  EXPECT_EQ(0400u, modeOf(file));
  r = runTool(dir, {"encode", "--canonical", "--count", "2", "-o", file}, "/dev/null", "", launch);
  expectOneMessage(dir, r, 1, "^xer-personnel: cannot open " + regexQuote(file) + ": " + regexQuote(strerror(EACCES)));
  EXPECT_EQ(recordsDocument(1, true), readFile(file));
  EXPECT_EQ(std::vector<std::string>{"out.xml"}, listDir(out.path()));
}

// A signal that ends the encoder while it writes leaves -o FILE as it was
// (absent when it did not exist) and no temporary file. The run is killed
// as soon as its output holds bytes; a file size limit ends it should the
// signal come too late.
TEST_F(Tool, SignalsLeaveTheOutputFileUntouched) {
  const struct {
    const char* name;
    int sig;
    rlim_t fileSize;  // the limit that makes SIGXFSZ come by itself; 0: sent
  } cases[] = {
      {"SIGINT", SIGINT, 0},   {"SIGTERM", SIGTERM, 0}, {"SIGPIPE", SIGPIPE, 0},
      {"SIGHUP", SIGHUP, 0},   {"SIGXFSZ sent", SIGXFSZ, 0},
      {"SIGXFSZ at the file size limit", SIGXFSZ, 40000},
  };
  for (const auto& k : cases) {
    for (bool existed : {true, false}) {
      SCOPED_TRACE(std::string(k.name) + (existed ? ", over an existing file" : ", a new file"));
      TempDir out;
      ASSERT_FALSE(out.path().empty());
      const std::string file = out.file("out.xml");
      if (existed) {
        writeFile(file, "old\n");
        ASSERT_EQ(0, chmod(file.c_str(), 0640));
      }
      Launch launch;
      launch.fileSize = k.fileSize != 0 ? k.fileSize : 256u << 20;
      launch.xfszDefault = true;
      const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
      const int err = open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ASSERT_TRUE(devNull >= 0 && err >= 0);
      const pid_t pid = start({"encode", "--count", "100000000", "-o", file}, devNull, devNull, err, launch);
      ASSERT_GT(pid, 0);
      if (k.fileSize == 0) {
        // Killed once any file of the directory holds bytes: the temporary
        // file, or FILE itself when written in place.
        bool writing = false;
        for (int ms = 0; !writing && ms < 20000; ++ms) {
          for (const std::string& name : listDir(out.path())) {
            struct stat st {};
            if (stat(out.file(name.c_str()).c_str(), &st) == 0 && st.st_size > (existed ? 4 : 0))
              writing = true;
          }
          if (!writing) {
            const timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
          }
        }
        EXPECT_TRUE(writing) << "the encoder wrote nothing";
        kill(pid, k.sig);
      }
      const int status = finish(pid);
      close(devNull);
      close(err);
      EXPECT_EQ(128 + k.sig, status) << readFile(dir.file("stderr"));
      if (existed) {
        EXPECT_EQ("old\n", readFile(file));
        EXPECT_EQ(0640u, modeOf(file));
        EXPECT_EQ(std::vector<std::string>{"out.xml"}, listDir(out.path()));
      } else {
        EXPECT_EQ(std::vector<std::string>{}, listDir(out.path()));
      }
    }
  }
}

}  // namespace
