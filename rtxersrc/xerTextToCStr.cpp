#include <cstring>

#include "xerInternal.h"

/* An exhausted heap gives null and records nothing: callers report it as
   they see fit. */
char* xerTextToCStr(ASN1CTXT* pctxt, const char* text) {
  if (pctxt == nullptr || text == nullptr) return nullptr;
  const size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(rtMemHeapAlloc(&pctxt->memHeap, n));
  if (copy != nullptr) std::memcpy(copy, text, n);
  return copy;
}
