#include <cstring>

#include "xerInternal.h"

/* Records nothing: callers record the failure under their own unit. */
int xerCopyText(ASN1CTXT* pctxt, const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  return rtWriteBytes(pctxt, text, std::strlen(text));
}
