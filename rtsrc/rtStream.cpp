/*
 * Sends the output of a context to a device through a table of write, flush and close calls,
 * staging it in the message buffer of the context. rtStreamAttach sets this up, and the two file
 * functions call it with the table for a descriptor or for a FILE. Writing, flushing and closing
 * all start with drain, which passes on the staged bytes and so keeps the output in order. The
 * first device failure is kept in the stream, and drain returns it from then on.
 */
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "rtInternal.h"

#define RT_UNIT RT_UNIT_OF("rtStream")

namespace {

constexpr size_t kDefaultStaging = 32 * 1024;

/* A file the context opened itself: written with write(2), so that a failing
   device (a full disk) is seen at the write, not at a later flush. */
int fdWrite(void* handle, const unsigned char* data, size_t nbytes) {
  // The handle is the descriptor number itself stored in a pointer, not the address of one.
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(handle));
  while (nbytes > 0) {
    ssize_t n = ::write(fd, data, nbytes);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ERR_WRITE_FAILED;
    }
    // write(2) may take only part of the data: if it takes 60 of 100 bytes, the next turn offers
    // the remaining 40.
    data += n;
    nbytes -= static_cast<size_t>(n);
  }
  return 0;
}

int fdClose(void* handle) {
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(handle));
  // A close can report a write error that the system had put off, so its result counts as a write
  // failure.
  return ::close(fd) == 0 ? 0 : ERR_WRITE_FAILED;
}

const OSRTStreamOps kFdOps = {fdWrite, nullptr, fdClose};

/* A caller's FILE: written through stdio and flushed, never closed. */
int fileWrite(void* handle, const unsigned char* data, size_t nbytes) {
  FILE* f = static_cast<FILE*>(handle);
  return std::fwrite(data, 1, nbytes, f) == nbytes ? 0 : ERR_WRITE_FAILED;
}

int fileFlush(void* handle) { return std::fflush(static_cast<FILE*>(handle)) == 0 ? 0 : ERR_WRITE_FAILED; }

const OSRTStreamOps kFileOps = {fileWrite, fileFlush, fileFlush};

/* A failed device takes no more bytes: the staging buffer is closed so that
   every later write reaches the slow path and fails with the same status.
   sysErrno is what the device left in errno, which was cleared before it
   was called: a device that sets none leaves 0. */
int fail(ASN1CTXT* pctxt, int stat, int sysErrno) {
  pctxt->stream->status = stat;
  pctxt->stream->sysErrno = sysErrno;
  // This also drops the staged bytes; they are not offered to the device again.
  pctxt->msgBuffer.index = 0;
  pctxt->msgBuffer.size = 0;
  return stat;
}

int deviceWrite(ASN1CTXT* pctxt, const unsigned char* data, size_t nbytes) {
  OSRTStream* s = pctxt->stream;
  errno = 0;
  const int stat = s->ops->write(s->handle, data, nbytes);
  if (stat != 0) return fail(pctxt, stat, errno);
  // Counted only when the whole write succeeded, so bytes taken before a failure partway are not
  // included.
  s->delivered += nbytes;
  return 0;
}

/* Passes the staged bytes to the device. */
int drain(ASN1CTXT* pctxt) {
  OSRTStream* s = pctxt->stream;
  if (s->status != 0) return s->status;
  ASN1BUFFER& b = pctxt->msgBuffer;
  if (b.index == 0) return 0;
  int stat = deviceWrite(pctxt, b.data, b.index);
  if (stat != 0) return stat;
  b.index = 0;
  return 0;
}

int deviceFlush(ASN1CTXT* pctxt) {
  OSRTStream* s = pctxt->stream;
  if (s->ops->flush == nullptr) return 0;
  errno = 0;
  const int stat = s->ops->flush(s->handle);
  return stat != 0 ? fail(pctxt, stat, errno) : 0;
}

}  // namespace

int rtStreamWrite(ASN1CTXT* pctxt, const void* data, size_t nbytes) {
  OSRTStream* s = pctxt->stream;
  int stat = drain(pctxt);
  if (stat != 0) return RT_FAIL(pctxt, stat);
  // With 32 KiB of staging, a write of 40000 bytes goes straight to the device without a copy,
  // while 100 bytes are staged from offset 0, which drain has just freed. A bufsize of 0 always
  // takes this branch, so the null buffer is never copied into.
  if (nbytes >= s->bufsize) {
    stat = deviceWrite(pctxt, static_cast<const unsigned char*>(data), nbytes);
    return stat != 0 ? RT_FAIL(pctxt, stat) : 0;
  }
  std::memcpy(pctxt->msgBuffer.data, data, nbytes);
  pctxt->msgBuffer.index = static_cast<uint32_t>(nbytes);
  return 0;
}

extern "C" {

int rtStreamAttach(ASN1CTXT* pctxt, const OSRTStreamOps* ops, void* handle, size_t bufsize,
                   int mode) {
  if (pctxt == nullptr || ops == nullptr || ops->write == nullptr) return ERR_BAD_PARAM;
  if (mode != OSRTSTRMF_OUTPUT) return RT_FAIL(pctxt, ERR_BAD_MODE);
  if (bufsize > UINT32_MAX) return RT_FAIL(pctxt, ERR_BAD_PARAM);
  // The checks above leave an earlier stream attached. From here on it is flushed, closed and
  // freed, so running out of memory below leaves the context with no stream.
  if (pctxt->stream != nullptr) rtStreamClose(pctxt);
  const OSRTAllocator* a = rtCtxtAllocator(pctxt);
  auto* s = static_cast<OSRTStream*>(a->alloc(a->arg, sizeof(OSRTStream)));
  if (s == nullptr) return RT_FAIL(pctxt, ERR_NO_MEMORY);
  unsigned char* buf = nullptr;
  if (bufsize > 0) {
    buf = static_cast<unsigned char*>(a->alloc(a->arg, bufsize));
    if (buf == nullptr) {
      a->free(a->arg, s);
      return RT_FAIL(pctxt, ERR_NO_MEMORY);
    }
  }
  // The table is kept by pointer and must outlive the stream.
  s->ops = ops;
  s->handle = handle;
  s->buf = buf;
  s->bufsize = bufsize;
  s->mode = mode;
  s->status = 0;
  s->sysErrno = 0;
  s->delivered = 0;
  pctxt->stream = s;
  // The staging buffer is the message buffer: rtWriteBytes fills it inline.
  pctxt->msgBuffer.data = buf;
  pctxt->msgBuffer.index = 0;
  pctxt->msgBuffer.size = static_cast<uint32_t>(bufsize);
  pctxt->msgBuffer.bitOffset = 0;
  pctxt->msgBuffer.isDynamic = 0;
  return 0;
}

int rtStreamFileOpen(ASN1CTXT* pctxt, const char* pFilename, int mode) {
  if (pctxt == nullptr) return ERR_BAD_PARAM;
  if (pFilename == nullptr) return RT_FAIL(pctxt, ERR_BAD_PARAM);
  // Checked before the open, because O_TRUNC would already have emptied an existing file.
  if (mode != OSRTSTRMF_OUTPUT) return RT_FAIL(pctxt, ERR_BAD_MODE);
  int fd;
  do {
    fd = ::open(pFilename, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return RT_FAIL(pctxt, ERR_OPEN_FAILED);
  int stat = rtStreamAttach(pctxt, &kFdOps, reinterpret_cast<void*>(static_cast<intptr_t>(fd)),
                            kDefaultStaging, mode);
  // The stream takes over the descriptor only when attaching succeeds; on failure it must be
  // closed here or it would leak.
  if (stat != 0) {
    ::close(fd);
    return RT_FAIL(pctxt, stat);
  }
  return 0;
}

// Bytes wait in the staging buffer until it is drained. A caller who also writes to pFile directly
// must call rtStreamBufFlush first to keep the output in order.
int rtStreamFileAttach(ASN1CTXT* pctxt, FILE* pFile, int mode) {
  if (pctxt == nullptr) return ERR_BAD_PARAM;
  if (pFile == nullptr) return RT_FAIL(pctxt, ERR_BAD_PARAM);
  int stat = rtStreamAttach(pctxt, &kFileOps, pFile, kDefaultStaging, mode);
  return stat != 0 ? RT_FAIL(pctxt, stat) : 0;
}

int rtStreamBufFlush(ASN1CTXT* pctxt) {
  if (pctxt == nullptr) return ERR_BAD_PARAM;
  OSRTStream* s = pctxt->stream;
  if (s == nullptr) return RT_FAIL(pctxt, ERR_NO_STREAM);
  int stat = drain(pctxt);
  if (stat == 0) stat = deviceFlush(pctxt);
  return stat != 0 ? RT_FAIL(pctxt, stat) : 0;
}

int rtStreamClose(ASN1CTXT* pctxt) {
  if (pctxt == nullptr) return ERR_BAD_PARAM;
  OSRTStream* s = pctxt->stream;
  if (s == nullptr) return 0;
  int stat = drain(pctxt);
  if (stat == 0) stat = deviceFlush(pctxt);
  // The device is closed and the memory freed even after a failed drain or flush, and the earliest
  // failure is the one returned.
  if (s->ops->close != nullptr) {
    int cstat = s->ops->close(s->handle);
    if (stat == 0) stat = cstat;
  }
  const OSRTAllocator* a = rtCtxtAllocator(pctxt);
  if (s->buf != nullptr) a->free(a->arg, s->buf);
  a->free(a->arg, s);
  pctxt->stream = nullptr;
  // No buffer and no stream: rtWriteBytesSlow refuses every write.
  pctxt->msgBuffer.data = nullptr;
  pctxt->msgBuffer.index = 0;
  pctxt->msgBuffer.size = 0;
  pctxt->msgBuffer.isDynamic = 0;
  return stat != 0 ? RT_FAIL(pctxt, stat) : 0;
}

// Ask before rtStreamClose: closing frees the stream that holds the value, and the answer is then
// 0.
int rtStreamErrno(const ASN1CTXT* pctxt) {
  return pctxt != nullptr && pctxt->stream != nullptr ? pctxt->stream->sysErrno : 0;
}

uint64_t rtStreamBytesWritten(const ASN1CTXT* pctxt) {
  if (pctxt == nullptr || pctxt->stream == nullptr) return 0;
  // Staged bytes count as written: 32768 delivered and 100 staged give 32868.
  return pctxt->stream->delivered + pctxt->msgBuffer.index;
}

}  // extern "C"
