/*
 * Reads bytes from a file or from memory; read returns the count, 0 at the end, or an error
 * status. OSCFileInputStream works on a FILE or a descriptor and closes only a descriptor it
 * opened itself. OSCMemoryInputStream copies from its block and moves mPos forward.
 */
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "asn1rtcpp.hpp"

namespace {

// A single read returns at most this much, so the count fits a long and
// read(2) is never asked for more than it may give.
constexpr size_t kMaxRead = static_cast<size_t>(SSIZE_MAX) < static_cast<size_t>(LONG_MAX)
                                ? static_cast<size_t>(SSIZE_MAX)
                                : static_cast<size_t>(LONG_MAX);

}  // namespace

OSCFileInputStream::OSCFileInputStream(const char* fileName)
    : mFile(nullptr), mFd(-1), mOwned(true) {
  if (fileName != nullptr) {
    do {
      mFd = ::open(fileName, O_RDONLY | O_CLOEXEC);
    } while (mFd < 0 && errno == EINTR);
  }
  // A null name leaves mFd at -1 and so ends here as well.
  if (mFd < 0) throw OSCStreamException(ERR_OPEN_FAILED);
}

OSCFileInputStream::OSCFileInputStream(FILE* file) : mFile(file), mFd(-1), mOwned(false) {
  if (file == nullptr) throw OSCStreamException(ERR_OPEN_FAILED);
}

OSCFileInputStream::OSCFileInputStream(int fd) : mFile(nullptr), mFd(fd), mOwned(false) {
  if (fd < 0) throw OSCStreamException(ERR_OPEN_FAILED);
}

OSCFileInputStream::~OSCFileInputStream() { close(); }

long OSCFileInputStream::read(unsigned char* buffer, size_t size) {
  if (buffer == nullptr && size != 0) return ERR_BAD_PARAM;
  if (size > kMaxRead) size = kMaxRead;
  if (mFile != nullptr) {
    for (;;) {
      const size_t n = std::fread(buffer, 1, size, mFile);
      // Bytes already obtained are handed over before any error is looked at. Only an empty read
      // is sorted into end of file, failure or interruption.
      if (n > 0 || size == 0) return static_cast<long>(n);
      if (!std::ferror(mFile)) return 0;
      if (errno != EINTR) return ERR_READ_FAILED;
      // The error flag stays set until cleared; without this, an end of file on the retry would be
      // taken for an error.
      std::clearerr(mFile);
    }
  }
  if (mFd < 0) return ERR_READ_FAILED;
  for (;;) {
    const ssize_t n = ::read(mFd, buffer, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) return ERR_READ_FAILED;
  }
}

int OSCFileInputStream::close() {
  int stat = 0;
  // An interrupted close is not repeated: on Linux the descriptor is already released, and a
  // second close could hit one opened since by another thread.
  if (mOwned && mFd >= 0 && ::close(mFd) != 0 && errno != EINTR) stat = ERR_READ_FAILED;
  // A borrowed FILE or descriptor stays open; the stream only lets go of it.
  mFile = nullptr;
  // With -1 here a second close, such as the one from the destructor, does nothing.
  mFd = -1;
  return stat;
}

OSCMemoryInputStream::~OSCMemoryInputStream() {}

long OSCMemoryInputStream::read(unsigned char* buffer, size_t size) {
  if (buffer == nullptr && size != 0) return ERR_BAD_PARAM;
  size_t n = mSize - mPos;
  if (n > size) n = size;
  if (n > kMaxRead) n = kMaxRead;
  if (n != 0) std::memcpy(buffer, mData + mPos, n);
  mPos += n;
  return static_cast<long>(n);
}

int OSCMemoryInputStream::close() {
  // Leaves no bytes to read, so later reads find the end.
  mPos = mSize;
  return 0;
}
