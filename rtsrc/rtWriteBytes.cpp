#include <cstring>

#include "rtInternal.h"

#define RT_UNIT RT_UNIT_OF("rtWriteBytes")

namespace {
constexpr size_t kMinGrowth = 1024;
}

extern "C" int rtWriteBytesSlow(ASN1CTXT* pctxt, const void* data, size_t nbytes) {
  if (pctxt->stream != nullptr) return rtStreamWrite(pctxt, data, nbytes);
  ASN1BUFFER& b = pctxt->msgBuffer;
  // Neither memory nor a stream: the stream was closed, or none was set.
  if (b.data == nullptr && !b.isDynamic) return RT_FAIL(pctxt, ERR_NO_STREAM);
  if (!b.isDynamic) return RT_FAIL(pctxt, ERR_BUF_OVERFLOW);
  if (b.data == nullptr) b.index = 0;
  // Amortised doubling keeps the cost per byte constant.
  const size_t need = static_cast<size_t>(b.index) + nbytes;
  if (need < nbytes || need > UINT32_MAX) return RT_FAIL(pctxt, ERR_NO_MEMORY);
  size_t want = static_cast<size_t>(b.size) * 2;
  if (want < need) want = need;
  if (want < kMinGrowth) want = kMinGrowth;
  if (want > UINT32_MAX) want = UINT32_MAX;
  const bool detached = b.data != pctxt->ownedBuf;
  int stat = rtCtxtGrowOwnedBuf(pctxt, want);
  if (stat != 0) return RT_FAIL(pctxt, stat);
  // A detached message was taken over by its owner: start afresh, keeping its bytes.
  if (detached && b.data != nullptr && b.index != 0) std::memcpy(pctxt->ownedBuf, b.data, b.index);
  b.data = pctxt->ownedBuf;
  b.size = pctxt->ownedSize;
  std::memcpy(b.data + b.index, data, nbytes);
  b.index += static_cast<uint32_t>(nbytes);
  return 0;
}
