#include <cstring>

#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xerDecDynUTF8Str")

/* The bytes are copied as they are, without checking the UTF-8: up to the
   NUL, and never more than msgBuffer.size of them. */
extern "C" int xerDecDynUTF8Str(ASN1CTXT* pctxt, const char** ppvalue) {
  if (ppvalue == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  const size_t limit = pctxt->msgBuffer.size;
  char* out = static_cast<char*>(rtMemHeapAlloc(&pctxt->memHeap, limit + 1));
  if (out == nullptr) return XER_FAIL(pctxt, ERR_NO_MEMORY);
  size_t len = 0;
  if (pctxt->msgBuffer.data != nullptr) {
    const char* text =
        reinterpret_cast<const char*>(pctxt->msgBuffer.data + pctxt->msgBuffer.index);
    const void* nul = std::memchr(text, '\0', limit);
    len = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : limit;
    std::memcpy(out, text, len);
  }
  out[len] = '\0';
  *ppvalue = out;
  return 0;
}
