#include "xerInternal.h"

/* Raw text, such as captured XML, written as it is. The status of the write
   is returned unrecorded: the caller records it under its own unit. */
extern "C" int xerEncXmlCharData(ASN1CTXT* pctxt, const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return 0;
  return rtWriteBytes(pctxt, text, static_cast<size_t>(length));
}
