#include <cstring>

#include "xerInternal.h"

namespace {
constexpr size_t kJoinBuf = 128;  /* prefix and name up to this size go out as one write */
}

/* Records nothing: callers record the failure under their own unit. */
int xerCopyPrefixedText(ASN1CTXT* pctxt, const char* prefix, const char* name) {
  if (prefix == nullptr) return 0;
  const size_t prefixLen = std::strlen(prefix);
  const size_t nameLen = name != nullptr ? std::strlen(name) : 0;
  if (prefixLen + nameLen <= kJoinBuf) {
    unsigned char buf[kJoinBuf];
    std::memcpy(buf, prefix, prefixLen);
    if (nameLen != 0) std::memcpy(buf + prefixLen, name, nameLen);
    return rtWriteBytes(pctxt, buf, prefixLen + nameLen);
  }
  int stat = rtWriteBytes(pctxt, prefix, prefixLen);
  if (stat != 0) return stat;
  return rtWriteBytes(pctxt, name, nameLen);
}
