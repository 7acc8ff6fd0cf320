#include <cstring>

#include "rtInternal.h"

#define RT_UNIT RT_UNIT_OF("rtMemBuf")

namespace {

constexpr uint32_t kDefaultSegSize = 1024;

/* Grows the buffer so that nbytes more fit at usedCount: to at least double
   its size, and at least one segment. Under the owner's text limit the data
   may reach the limit, plus one byte (the NUL after the text) where slack
   is 1, and the buffer never grows past that: a handler that copies into
   spare room itself cannot pass the limit by more than the byte that the
   installation of the text then refuses. */
int reserve(ASN1MemBuf* m, uint32_t nbytes, uint32_t slack) {
  ASN1CTXT* pctxt = m->ownerCtxt;
  const uint64_t limit = pctxt != nullptr ? pctxt->maxTextSize : 0;
  uint64_t cap = UINT32_MAX;
  if (limit != 0) {
    const uint64_t held = m->usedCount - m->startIndex;
    if (held + nbytes > limit + slack) return RT_FAIL(pctxt, ERR_TOO_BIG);
    cap = m->startIndex + limit + 1;
  }
  if (m->bufsize - m->usedCount >= nbytes && m->buffer != nullptr) return 0;
  const uint64_t need = static_cast<uint64_t>(m->usedCount) + nbytes;
  uint64_t size = static_cast<uint64_t>(m->bufsize) * 2;
  if (size < need) size = need;
  if (size < m->segsize) size = m->segsize;
  if (size > cap) size = cap < need ? need : cap;
  if (size > UINT32_MAX) size = need;
  if (size > UINT32_MAX || pctxt == nullptr) return RT_FAIL(pctxt, ERR_NO_MEMORY);
  const OSRTAllocator* a = rtCtxtAllocator(pctxt);
  unsigned char* p;
  if (m->isDynamic) {
    p = static_cast<unsigned char*>(a->realloc(a->arg, m->buffer, size));
  } else {
    p = static_cast<unsigned char*>(a->alloc(a->arg, size));
    if (p != nullptr && m->usedCount != 0) std::memcpy(p, m->buffer, m->usedCount);
  }
  if (p == nullptr) return RT_FAIL(pctxt, ERR_NO_MEMORY);
  m->buffer = p;
  m->bufsize = static_cast<uint32_t>(size);
  m->isDynamic = 1;
  return 0;
}

}  // namespace

extern "C" {

void rtMemBufInit(ASN1CTXT* pctxt, ASN1MemBuf* pMemBuf, uint32_t segsize) {
  std::memset(pMemBuf, 0, sizeof(*pMemBuf));
  pMemBuf->ownerCtxt = pctxt;
  pMemBuf->segsize = segsize ? segsize : kDefaultSegSize;
}

void rtMemBufFree(ASN1MemBuf* pMemBuf) {
  if (pMemBuf->isDynamic && pMemBuf->buffer != nullptr && pMemBuf->ownerCtxt != nullptr) {
    const OSRTAllocator* a = rtCtxtAllocator(pMemBuf->ownerCtxt);
    a->free(a->arg, pMemBuf->buffer);
  }
  pMemBuf->buffer = nullptr;
  pMemBuf->bufsize = 0;
  pMemBuf->isDynamic = 0;
  rtMemBufReset(pMemBuf);
}

void rtMemBufReset(ASN1MemBuf* pMemBuf) {
  pMemBuf->startIndex = 0;
  pMemBuf->usedCount = 0;
  pMemBuf->bitOffset = 0;
}

int rtMemBufPreAllocate(ASN1MemBuf* pMemBuf, uint32_t nbytes) { return reserve(pMemBuf, nbytes, 1); }

int rtMemBufAppend(ASN1MemBuf* pMemBuf, const void* pdata, uint32_t nbytes) {
  if (nbytes == 0) return 0;
  int stat = reserve(pMemBuf, nbytes, 0);
  if (stat != 0) return stat;
  std::memcpy(pMemBuf->buffer + pMemBuf->usedCount, pdata, nbytes);
  pMemBuf->usedCount += nbytes;
  return 0;
}

int rtMemBufSet(ASN1MemBuf* pMemBuf, int value, uint32_t nbytes) {
  if (nbytes == 0) return 0;
  int stat = reserve(pMemBuf, nbytes, 1);
  if (stat != 0) return stat;
  std::memset(pMemBuf->buffer + pMemBuf->usedCount, value, nbytes);
  pMemBuf->usedCount += nbytes;
  return 0;
}

int rtMemBufCut(ASN1MemBuf* pMemBuf, uint32_t fromOffset, uint32_t nbytes) {
  const uint32_t len = pMemBuf->usedCount - pMemBuf->startIndex;
  if (fromOffset >= len || nbytes == 0) return 0;
  if (nbytes > len - fromOffset) nbytes = len - fromOffset;
  unsigned char* at = pMemBuf->buffer + pMemBuf->startIndex + fromOffset;
  std::memmove(at, at + nbytes, len - fromOffset - nbytes);
  pMemBuf->usedCount -= nbytes;
  return 0;
}

}  // extern "C"
