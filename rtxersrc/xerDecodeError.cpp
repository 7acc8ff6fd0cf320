// The record of the last failed decode through the generated C entry
// points: kept inline in the context, so that no heap holds it.
#include <string.h>

#include "asn1xer.h"

const char* xerGetErrorPath(const ASN1CTXT* pctxt) {
  return pctxt != nullptr ? pctxt->decodeError.path : nullptr;
}

int xerGetErrorPosition(const ASN1CTXT* pctxt, int32_t* line, int32_t* column) {
  const int32_t l = pctxt != nullptr ? pctxt->decodeError.line : 0;
  const int32_t c = pctxt != nullptr ? pctxt->decodeError.column : 0;
  if (line != nullptr) *line = l;
  if (column != nullptr) *column = c;
  return l > 0 ? 1 : 0;
}

void xerSetDecodeError(ASN1CTXT* pctxt, const char* path, int32_t line, int32_t column) {
  if (pctxt == nullptr) return;
  ASN1DecodeErrInfo& e = pctxt->decodeError;
  e.line = line > 0 ? line : 0;
  e.column = line > 0 && column > 0 ? column : 0;
  const size_t len = path != nullptr ? strlen(path) : 0;
  if (len < sizeof e.path) {
    memcpy(e.path, path != nullptr ? path : "", len + 1);
  } else {
    static const char kCut[] = "...";
    const size_t keep = sizeof e.path - sizeof kCut;
    memcpy(e.path, path, keep);
    memcpy(e.path + keep, kCut, sizeof kCut);
  }
}
