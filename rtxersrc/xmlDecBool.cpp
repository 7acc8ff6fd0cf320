#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xmlDecBool")

namespace {

struct Word {
  const char* text;
  uint8_t value;
};

/* They differ in their first letters, so at most one can match. */
constexpr Word kWords[] = {{"true", 1}, {"1", 1}, {"false", 0}, {"0", 0}};

}  // namespace

int xmlDecBool(ASN1CTXT* pctxt, uint8_t* pvalue) {
  const char* text = reinterpret_cast<const char*>(pctxt->msgBuffer.data);
  if (text == nullptr) return XER_FAIL(pctxt, ERR_BAD_VALUE);
  for (text += pctxt->msgBuffer.index; OS_ISSPACE(*text); ++text) {}
  for (const Word& w : kWords) {
    if (*text != w.text[0]) continue;
    /* The text's NUL differs from every letter, so a short text is never
       overrun. */
    const char* p = text;
    const char* q = w.text;
    for (; *q != '\0' && *p == *q; ++p, ++q) {}
    if (*q != '\0') break;
    while (OS_ISSPACE(*p)) ++p;
    if (*p != '\0') break;
    *pvalue = w.value;
    return 0;
  }
  return XER_FAIL(pctxt, ERR_BAD_VALUE);
}
