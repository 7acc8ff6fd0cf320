#include <cstring>

#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xmlDecBool")

namespace {

struct Word {
  const char* text;
  size_t len;
  uint8_t value;
};

constexpr Word kWords[] = {{"true", 4, 1}, {"1", 1, 1}, {"false", 5, 0}, {"0", 1, 0}};

}  // namespace

int xmlDecBool(ASN1CTXT* pctxt, uint8_t* pvalue) {
  const char* text = reinterpret_cast<const char*>(pctxt->msgBuffer.data);
  if (text == nullptr) return XER_FAIL(pctxt, ERR_BAD_VALUE);
  for (text += pctxt->msgBuffer.index; OS_ISSPACE(*text); ++text) {}
  for (const Word& w : kWords) {
    /* strncmp stops at the text's NUL, so a short text is never overrun. */
    if (std::strncmp(text, w.text, w.len) != 0) continue;
    const char* rest = text + w.len;
    while (OS_ISSPACE(*rest)) ++rest;
    if (*rest != '\0') break;  /* the words differ in their first letter */
    *pvalue = w.value;
    return 0;
  }
  return XER_FAIL(pctxt, ERR_BAD_VALUE);
}
