#include <cstdio>
#include <cstring>

#include "xerInternal.h"

int xerCheckPath(ASN1CTXT* pctxt, int stat, const char* elemName, uint64_t item) {
  if (stat != ERR_CONSTRAINT || pctxt == nullptr) return stat;
  const char* old = pctxt->decodeError.path;
  const size_t oldLen = strnlen(old, sizeof pctxt->decodeError.path);
  /* The new path: "/elemName", then the old one's first element, its
     number, and the rest. One byte more than the record holds tells the
     cut. */
  char path[ASN_K_MAXERRPATH + 1];
  size_t used = 0;
  const auto put = [&](const char* s, size_t n) {
    if (n > sizeof path - 1 - used) n = sizeof path - 1 - used;
    memcpy(path + used, s, n);
    used += n;
  };
  if (elemName != nullptr && elemName[0] != '\0') {
    put("/", 1);
    put(elemName, strlen(elemName));
  }
  size_t first = oldLen;  // the end of the old path's first element
  if (oldLen > 0) {
    const char* slash = static_cast<const char*>(memchr(old + 1, '/', oldLen - 1));
    if (slash != nullptr) first = static_cast<size_t>(slash - old);
  }
  put(old, first);
  if (item != 0 && oldLen > 1 && (item > 1 || (old[1] >= 'A' && old[1] <= 'Z'))) {
    char number[24];
    const int k = snprintf(number, sizeof number, "[%llu]", static_cast<unsigned long long>(item));
    if (k > 0) put(number, static_cast<size_t>(k));
  }
  put(old + first, oldLen - first);
  path[used] = '\0';
  xerSetDecodeError(pctxt, path, 0, 0);
  return stat;
}
