#include <cstring>

#include "xerInternal.h"

extern "C" int xerDecOpenType(ASN1CTXT* pctxt, ASN1TOpenType* pvalue) {
  const unsigned char* text =
      pctxt->msgBuffer.data != nullptr ? pctxt->msgBuffer.data + pctxt->msgBuffer.index : nullptr;
  const size_t len = text != nullptr ? std::strlen(reinterpret_cast<const char*>(text)) : 0;
  pvalue->octetCount = static_cast<uint32_t>(len);
  auto* copy = static_cast<unsigned char*>(rtMemHeapAlloc(&pctxt->memHeap, len));
  pvalue->data = copy;
  /* Returned unrecorded, leaving octetCount set: the generated decoder that
     called records it under its own unit. */
  if (copy == nullptr) return ERR_NO_MEMORY;
  if (len != 0) std::memcpy(copy, text, len);
  return 0;
}
