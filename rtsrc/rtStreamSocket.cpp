#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "rtInternal.h"

#define RT_UNIT RT_UNIT_OF("rtStreamSocket")

namespace {

/* The same staging as a file stream: one send per 32 KiB of output. */
constexpr size_t kSocketStaging = 32 * 1024;

int sockFd(void* handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }

/* Sends everything, however the kernel splits it: short sends go on from
   where they stopped, interrupted ones are retried, and a non-blocking
   socket is waited on until it takes more. */
int sockWrite(void* handle, const unsigned char* data, size_t nbytes) {
  const int fd = sockFd(handle);
#ifdef MSG_NOSIGNAL
  const int flags = MSG_NOSIGNAL;
#else
  const int flags = 0;  // SO_NOSIGPIPE was set when the socket was attached
#endif
  while (nbytes > 0) {
    const ssize_t n = ::send(fd, data, nbytes, flags);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd p = {fd, POLLOUT, 0};
        if (::poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
      }
      return ERR_WRITE_FAILED;  // EPIPE, ECONNRESET and the like
    }
    data += n;
    nbytes -= static_cast<size_t>(n);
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
