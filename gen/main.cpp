// xerrt-gen: reads ASN.1 modules and writes, for each, its C types, XER
// encoders, value helpers and SAX decode handlers.
//
// A run writes all of its files or none: each output goes to a temporary
// file in the output directory, and only once every one of them is written
// are they renamed over their names. A file whose text is what it holds
// already is left alone, so that its time stamp does not cause rebuilds.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "ast.hpp"

namespace {

const char kUsage[] = "usage: xerrt-gen [-o DIR] [--prefix P] [--converter] FILE.asn1...\n";

const char kHelp[] =
    "Writes, for every ASN.1 module of the files, the C declarations (M.h), the XER\n"
    "encoders (MEnc.c), the equality and print functions (MUtil.c) and the C++ SAX\n"
    "decode handlers (MDec.hpp, MDec.cpp), where M is the module name with '-' made '_'.\n"
    "Imports are resolved among the modules of the files given.\n"
    "\n"
    "  -o DIR         write the files into DIR (default: the current directory),\n"
    "                 which is created when missing\n"
    "  --prefix P     prepend P to every exported C name (a C identifier)\n"
    "  --converter    write also xerrtConverter.cpp, the main of a program that\n"
    "                 checks a document of any type of the modules and writes it\n"
    "                 again in BASIC-XER or CANONICAL-XER\n"
    "  --help         print this text and exit\n"
    "  --version      print the version and exit\n"
    "  --             what follows is a file, even when it starts with '-'\n"
    "\n"
    "Errors and warnings are written as FILE:LINE:COL: error: TEXT (or warning:).\n"
    "Exit status: 0 when the files were written, 1 for errors in the modules or a\n"
    "failure to read or write a file (nothing of the run is written then), 2 for a\n"
    "usage error. A file whose text has not changed is not rewritten.\n";

int usageError(const char* what, const char* arg) {
  fprintf(stderr, "xerrt-gen: %s%s\n%s", what, arg, kUsage);
  return 2;
}

bool isCIdentifier(const std::string& s) {
  if (s.empty()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// Creates dir and its missing parents; false with errno set on failure.
bool makeDirectories(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !makeDirectories(dir.substr(0, slash))) {
    return false;
  }
  return mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST;
}

// Reads the whole file; 0, or the errno of the failure (EISDIR for a
// directory, which open accepts).
int readFile(const std::string& path, std::string& text) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buf[65536];
  int err = 0;
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return err;
}

// True when path holds exactly text.
bool holds(const std::string& path, const std::string& text) {
  std::string have;
  return readFile(path, have) == 0 && have == text;
}

// The temporary files being written, for the signal handler to remove:
// set before the first is created, cleared once all are renamed.
const char* const* volatile gTemporaries = nullptr;
volatile sig_atomic_t gTemporaryCount = 0;

extern "C" void removeTemporaries(int sig) {
  for (sig_atomic_t i = 0; i < gTemporaryCount; ++i) unlink(gTemporaries[i]);
  signal(sig, SIG_DFL);
  raise(sig);
}

// Writes text to the new file tmp; false after reporting a failure under
// the name of path, the file it stands for.
bool writeFile(const std::string& tmp, const std::string& path, const std::string& text) {
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) {
    // Left by a process of the same number, which is gone.
    unlink(tmp.c_str());
    fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  if (fd < 0) {
    fprintf(stderr, "%s: error: cannot create a file there: %s\n", path.c_str(), strerror(errno));
    return false;
  }
  const char* p = text.data();
  size_t left = text.size();
  int err = 0;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    fprintf(stderr, "%s: error: cannot write it: %s\n", path.c_str(), strerror(err));
    return false;
  }
  return true;
}

// Writes the files whose text changed, each first to a temporary file
// beside it; renames them all once every one is written. On a failure, or
// a signal that ends the program, the temporary files are removed.
bool writeOutputs(const std::string& outDir, const std::vector<xgen::OutputFile>& out) {
  struct Plan {
    const xgen::OutputFile* file;
    std::string path, tmp;
  };
  std::vector<Plan> plan;
  const std::string pid = std::to_string(getpid());
  for (const auto& o : out) {
    std::string path = outDir + "/" + o.name;
    if (holds(path, o.text)) continue;
    plan.push_back({&o, path, outDir + "/." + o.name + "." + pid + ".tmp"});
  }
  std::vector<const char*> names;
  for (const auto& p : plan) names.push_back(p.tmp.c_str());
  gTemporaries = names.data();
  gTemporaryCount = static_cast<sig_atomic_t>(names.size());
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    if (signal(sig, removeTemporaries) == SIG_IGN) signal(sig, SIG_IGN);
  }
  bool ok = true;
  for (const auto& p : plan) {
    if (!(ok = writeFile(p.tmp, p.path, p.file->text))) break;
  }
  for (const auto& p : plan) {
    if (ok && rename(p.tmp.c_str(), p.path.c_str()) != 0) {
      fprintf(stderr, "%s: error: cannot write it: %s\n", p.path.c_str(), strerror(errno));
      ok = false;
    }
    if (!ok) unlink(p.tmp.c_str());
  }
  gTemporaryCount = 0;
  return ok;
}

}  // namespace

static int run(int argc, char** argv) {
  std::string outDir = ".";
  std::string prefix;
  std::vector<std::string> files;
  bool optionsEnd = false;
  bool converter = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (optionsEnd || a[0] != '-') {
      files.push_back(a);
    } else if (strcmp(a, "--") == 0) {
      optionsEnd = true;
    } else if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
      fputs(kUsage, stdout);
      fputs(kHelp, stdout);
      return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
    } else if (strcmp(a, "--version") == 0) {
      printf("xerrt-gen %s\n", XERRTGEN_VERSION);
      return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
    } else if (strcmp(a, "--converter") == 0) {
      converter = true;
    } else if (strcmp(a, "-o") == 0 || strcmp(a, "--prefix") == 0) {
      if (i + 1 >= argc) return usageError("missing argument of ", a);
      (a[1] == 'o' ? outDir : prefix) = argv[++i];
      if (a[1] == 'o' && outDir.empty()) return usageError("empty directory after ", a);
    } else {
      return usageError("unknown option ", a);
    }
  }
  if (files.empty()) return usageError("no module file given", "");
  if (!prefix.empty() && !isCIdentifier(prefix)) {
    return usageError("the prefix must be a C identifier: ", prefix.c_str());
  }

  // Every file is read and parsed, so that a run reports the errors of all.
  bool failed = false;
  xgen::Diagnostics diags;
  std::vector<std::unique_ptr<xgen::Module>> modules;
  for (const auto& f : files) {
    std::string text;
    int err = readFile(f, text);
    if (err != 0) {
      fprintf(stderr, "%s: error: cannot read it: %s\n", f.c_str(), strerror(err));
      failed = true;
      continue;
    }
    size_t before = modules.size();
    xgen::parseModules(f, text, diags, modules);
    for (size_t i = before; i < modules.size(); ++i) {
      if (modules[i]->file.empty()) modules[i]->file = f;
    }
  }
  // A module defined twice would be written twice; the checker sees one.
  std::map<std::string, const xgen::Module*> byName;
  for (const auto& m : modules) {
    if (m->name.empty()) continue;  // a header the parser could not read
    auto seen = byName.emplace(m->name, m.get());
    if (!seen.second) {
      const xgen::Loc& first = seen.first->second->loc;
      diags.error(m->loc, "module " + m->name + " is defined twice (first at " + first.file + ":" +
                              std::to_string(first.line) + ":" + std::to_string(first.col) + ")");
    }
  }
  // The checker needs every module whole: it runs once all of them read
  // without a syntax error.
  if (!failed && !diags.hasErrors()) xgen::checkModules(modules, diags);
  diags.print(stderr);
  if (failed || diags.hasErrors()) return 1;

  xgen::assignNames(modules, prefix);
  xgen::EmitOptions opts;
  opts.prefix = prefix;
  opts.toolVersion = XERRTGEN_VERSION;
  opts.converter = converter;
  std::vector<xgen::OutputFile> out;
  for (const auto& m : modules) {
    xgen::emitHeader(*m, opts, out);
    xgen::emitEncoders(*m, opts, out);
    xgen::emitUtil(*m, opts, out);
    xgen::emitDecoders(*m, opts, out);
    xgen::emitCApi(*m, opts, out);
  }
  if (converter) xgen::emitConverter(modules, opts, out);

  if (!makeDirectories(outDir)) {
    fprintf(stderr, "%s: error: cannot create the output directory: %s\n", outDir.c_str(),
            strerror(errno));
    return 1;
  }
  return writeOutputs(outDir, out) ? 0 : 1;
}

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    fprintf(stderr, "xerrt-gen: error: %s\n", e.what());
    return 1;
  }
}
