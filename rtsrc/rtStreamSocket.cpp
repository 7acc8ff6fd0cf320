#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>

#include "rtInternal.h"

#define RT_UNIT RT_UNIT_OF("rtStreamSocket")

namespace {

/* The same staging as a file stream: one send per 32 KiB of output. */
constexpr size_t kSocketStaging = 32 * 1024;

int sockFd(void* handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }

/* The send timeout set on the socket in milliseconds, -1 when none is set. */
int sendTimeoutMs(int fd) {
  timeval tv{};
  socklen_t len = sizeof tv;
  if (::getsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, &len) != 0) return -1;
  if (tv.tv_sec == 0 && tv.tv_usec == 0) return -1;
  const int64_t ms = static_cast<int64_t>(tv.tv_sec) * 1000 + (tv.tv_usec + 999) / 1000;
  return ms > INT32_MAX ? INT32_MAX : static_cast<int>(ms);
}

int64_t nowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

/* Waits until a non-blocking socket takes more, for at most the send
   timeout counted from the last progress (deadline, -1: none). 0 when it
   may take more; ERR_WRITE_FAILED with errno EAGAIN when the time ran out. */
int waitForRoom(int fd, int64_t deadline) {
  for (;;) {
    int wait = -1;
    if (deadline >= 0) {
      const int64_t left = deadline - nowMs();
      if (left <= 0) {
        errno = EAGAIN;
        return ERR_WRITE_FAILED;
      }
      wait = left > INT32_MAX ? INT32_MAX : static_cast<int>(left);
    }
    pollfd p = {fd, POLLOUT, 0};
    const int n = ::poll(&p, 1, wait);
    if (n > 0) return 0;  // writable, or an error that the next send reports
    if (n < 0 && errno != EINTR) return ERR_WRITE_FAILED;
  }
}

/* Sends everything, however the kernel splits it: short sends go on from
   where they stopped and interrupted ones are retried. EAGAIN on a blocking
   socket means its send timeout ran out and ends the write; a non-blocking
   one is waited on for at most that timeout. The timeout counts from the
   first stall since the last progress, so that interruptions do not renew
   it. The failure leaves its cause in errno. */
int sockWrite(void* handle, const unsigned char* data, size_t nbytes) {
  const int fd = sockFd(handle);
#ifdef MSG_NOSIGNAL
  const int flags = MSG_NOSIGNAL;
#else
  const int flags = 0;  // SO_NOSIGPIPE was set when the socket was attached
#endif
  int64_t deadline = -2;  // -2: no stall since the last progress; -1: no timeout
  while (nbytes > 0) {
    const ssize_t n = ::send(fd, data, nbytes, flags);
    if (n >= 0) {
      data += n;
      nbytes -= static_cast<size_t>(n);
      deadline = -2;
      continue;
    }
    const int err = errno;
    if (err != EINTR && err != EAGAIN && err != EWOULDBLOCK) return ERR_WRITE_FAILED;  // EPIPE and the like
    if (deadline == -2) {
      const int timeout = sendTimeoutMs(fd);
      deadline = timeout < 0 ? -1 : nowMs() + timeout;
    }
    if (err == EINTR) {
      if (deadline >= 0 && nowMs() >= deadline) {
        errno = EAGAIN;
        return ERR_WRITE_FAILED;
      }
      continue;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || (fl & O_NONBLOCK) == 0) {
      errno = EAGAIN;
      return ERR_WRITE_FAILED;
    }
    if (waitForRoom(fd, deadline) != 0) return ERR_WRITE_FAILED;
  }
  return 0;
}

/* No flush (send buffers nothing of ours) and no close: the socket is the
   caller's. */
const OSRTStreamOps kSocketOps = {sockWrite, nullptr, nullptr};

}  // namespace

extern "C" int rtStreamSocketAttach(ASN1CTXT* pctxt, int socketFd, int mode) {
  if (pctxt == nullptr) return ERR_BAD_PARAM;
  struct stat st;
  if (socketFd < 0 || ::fstat(socketFd, &st) != 0 || !S_ISSOCK(st.st_mode))
    return RT_FAIL(pctxt, ERR_BAD_PARAM);
#if !defined(MSG_NOSIGNAL) && defined(SO_NOSIGPIPE)
  int one = 1;
  ::setsockopt(socketFd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
  int stat = rtStreamAttach(pctxt, &kSocketOps, reinterpret_cast<void*>(static_cast<intptr_t>(socketFd)),
                            kSocketStaging, mode);
  return stat != 0 ? RT_FAIL(pctxt, stat) : 0;
}
