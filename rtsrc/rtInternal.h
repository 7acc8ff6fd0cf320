#ifndef RTINTERNAL_H
#define RTINTERNAL_H

/* Private to the base layer. */

#include "asn1rt.h"

#define RT_UNIT_OF(name) "..\\..\\rtsrc\\" name
#define RT_FAIL(pctxt, stat) \
  ((pctxt) ? rtErrSetData(&(pctxt)->errorInfo, (stat), RT_UNIT, __LINE__) : (stat))

/* The allocator of a context (never null). */
const OSRTAllocator* rtCtxtAllocator(const ASN1CTXT* pctxt);

/* A stream attached to a context. Its staging buffer is the context's
   message buffer while attached. */
struct OSRTStream {
  const OSRTStreamOps* ops;
  void* handle;
  unsigned char* buf;    /* staging buffer, bufsize bytes */
  size_t bufsize;
  int mode;
  int status;            /* first failure of the device, kept so later writes fail too */
  int sysErrno;          /* errno the device left at that failure, 0 when none */
  uint64_t delivered;    /* bytes the device has taken */
};

/* Releases every block and chunk of a heap (rtFreeContext). */
void rtMemHeapRelease(OSRTMemHeap* h);

/* Writes to the attached stream: the slow path of rtWriteBytes. */
int rtStreamWrite(ASN1CTXT* pctxt, const void* data, size_t nbytes);

/* Grows the growable message buffer to at least nbytes. ERR_NO_MEMORY. */
int rtCtxtGrowOwnedBuf(ASN1CTXT* pctxt, size_t nbytes);

#endif /* RTINTERNAL_H */
