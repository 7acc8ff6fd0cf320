/*
 * Sets up and tears down a context and manages the growable message buffer it can own. ownedBuf
 * and ownedSize describe that buffer while msgBuffer.data points to it; its memory comes from
 * msgMemHeap when that is set, else from the context's allocator. rtInitContext has to run first,
 * as it zeroes the structure without releasing anything. rtInitContextBuffer then attaches a
 * caller's buffer or a growable one, and rtFreeContext gives back what the context still owns.
 */
#include <cstdlib>
#include <cstring>

#include "rtInternal.h"

#define RT_UNIT RT_UNIT_OF("rtContext")

namespace {

// A size of 0 is raised to 1, so that a null result can only mean failure.
void* sysAlloc(void*, size_t n) { return std::malloc(n ? n : 1); }
void* sysRealloc(void*, void* p, size_t n) { return std::realloc(p, n ? n : 1); }
void sysFree(void*, void* p) { std::free(p); }

const OSRTAllocator kSystemAllocator = {sysAlloc, sysRealloc, sysFree, nullptr};

constexpr uint32_t kDefaultMsgSize = 1024;

void freeOwnedBuf(ASN1CTXT* pctxt) {
  if (pctxt->ownedBuf == nullptr) return;
  if (pctxt->msgMemHeap != nullptr) rtMemHeapFreePtr(pctxt->msgMemHeap, pctxt->ownedBuf);
  else rtCtxtAllocator(pctxt)->free(rtCtxtAllocator(pctxt)->arg, pctxt->ownedBuf);
  pctxt->ownedBuf = nullptr;
  pctxt->ownedSize = 0;
}

/* The owner of a growable message may take it over by clearing data while
   isDynamic stays set; the context then forgets that memory. */
bool ownedBufDetached(const ASN1CTXT* pctxt) {
  // A caller's buffer has isDynamic clear and does not count as detached, so ownedBuf stays at
  // hand for later reuse.
  return pctxt->msgBuffer.isDynamic && pctxt->msgBuffer.data != pctxt->ownedBuf;
}

}  // namespace

const OSRTAllocator* rtCtxtAllocator(const ASN1CTXT* pctxt) {
  return pctxt->heap.alloc ? pctxt->heap.alloc : &kSystemAllocator;
}

int rtCtxtGrowOwnedBuf(ASN1CTXT* pctxt, size_t nbytes) {
  if (ownedBufDetached(pctxt)) {
    pctxt->ownedBuf = nullptr;
    pctxt->ownedSize = 0;
  }
  if (nbytes <= pctxt->ownedSize) return 0;
  if (nbytes > UINT32_MAX) return RT_FAIL(pctxt, ERR_NO_MEMORY);
  void* p;
  if (pctxt->msgMemHeap != nullptr) {
    p = rtMemHeapRealloc(pctxt->msgMemHeap, pctxt->ownedBuf, nbytes);
  } else {
    const OSRTAllocator* a = rtCtxtAllocator(pctxt);
    p = a->realloc(a->arg, pctxt->ownedBuf, nbytes);
  }
  if (p == nullptr) return RT_FAIL(pctxt, ERR_NO_MEMORY);
  pctxt->ownedBuf = static_cast<unsigned char*>(p);
  pctxt->ownedSize = static_cast<uint32_t>(nbytes);
  return 0;
}

extern "C" {

int rtInitContext(ASN1CTXT* pctxt, void* initArg) {
  if (pctxt == nullptr) return ERR_BAD_PARAM;
  std::memset(static_cast<void*>(pctxt), 0, sizeof(*pctxt));
  pctxt->initArg = initArg;
  // The allocator table is kept by pointer, so it must outlive the context.
  pctxt->heap.alloc = initArg ? static_cast<const OSRTAllocator*>(initArg) : &kSystemAllocator;
  // This points into the context itself: a bytewise copy of the structure would still use the
  // original's heap.
  pctxt->memHeap = &pctxt->heap;
  return 0;
}

void rtFreeContext(ASN1CTXT* pctxt) {
  // The memset at the end clears heap.alloc, so a second call returns here.
  if (pctxt == nullptr || pctxt->heap.alloc == nullptr) return;
  if (pctxt->stream != nullptr) rtStreamClose(pctxt);
  // Memory taken from another context's heap is that heap's to release.
  if (pctxt->msgMemHeap == nullptr && !ownedBufDetached(pctxt)) freeOwnedBuf(pctxt);
  rtMemHeapRelease(&pctxt->heap);
  std::memset(static_cast<void*>(pctxt), 0, sizeof(*pctxt));
}

int rtInitContextBuffer(ASN1CTXT* pctxt, unsigned char* bufaddr, uint32_t bufsiz) {
  if (pctxt == nullptr) return ERR_BAD_PARAM;
  if (pctxt->stream != nullptr) return RT_FAIL(pctxt, ERR_NOT_SUPPORTED);
  ASN1BUFFER& b = pctxt->msgBuffer;
  if (bufaddr != nullptr) {
    b.data = bufaddr;
    b.size = bufsiz;
    b.isDynamic = 0;
  } else {
    // The size may exceed the request: asking for 100 bytes after a default 1024 keeps the larger
    // block. Growing can move it, so data is set afresh below.
    int stat = rtCtxtGrowOwnedBuf(pctxt, bufsiz ? bufsiz : kDefaultMsgSize);
    if (stat != 0) return RT_FAIL(pctxt, stat);
    b.data = pctxt->ownedBuf;
    b.size = pctxt->ownedSize;
    b.isDynamic = 1;
  }
  b.index = 0;
  b.bitOffset = 0;
  return 0;
}

void rtCtxtSetFlag(ASN1CTXT* pctxt, uint16_t mask) { pctxt->optionFlags |= mask; }

void rtCtxtClearFlag(ASN1CTXT* pctxt, uint16_t mask) {
  pctxt->optionFlags = static_cast<uint16_t>(pctxt->optionFlags & ~mask);
}

int rtCtxtTestFlag(const ASN1CTXT* pctxt, uint16_t mask) { return (pctxt->optionFlags & mask) != 0; }

void rtCtxtSetMaxTextSize(ASN1CTXT* pctxt, uint32_t nbytes) {
  if (pctxt != nullptr) pctxt->maxTextSize = nbytes;
}

uint32_t rtCtxtGetMaxTextSize(const ASN1CTXT* pctxt) { return pctxt != nullptr ? pctxt->maxTextSize : 0; }

void rtCtxtSetMsgMemHeap(ASN1CTXT* pctxt, ASN1CTXT* srcctxt) {
  if (pctxt == nullptr || srcctxt == nullptr) return;
  // A growable buffer taken from the old source is given back first.
  if (!ownedBufDetached(pctxt)) {
    if (pctxt->msgBuffer.isDynamic) {
      pctxt->msgBuffer.data = nullptr;
      pctxt->msgBuffer.size = pctxt->msgBuffer.index = 0;
      pctxt->msgBuffer.isDynamic = 0;
    }
    freeOwnedBuf(pctxt);
  }
  pctxt->ownedBuf = nullptr;
  pctxt->ownedSize = 0;
  // The address of the field is stored, so srcctxt must outlive its use here.
  pctxt->msgMemHeap = &srcctxt->memHeap;
}

}  // extern "C"
