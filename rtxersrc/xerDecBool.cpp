#include <cstring>

#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xerDecBool")

namespace {

/* Whether the text is the word, followed by nothing but white space.
   strncmp stops at the text's NUL, so a short text is never overrun. */
bool isWord(const char* text, const char* word, size_t len) {
  if (std::strncmp(text, word, len) != 0) return false;
  for (text += len; OS_ISSPACE(*text); ++text) {}
  return *text == '\0';
}

}  // namespace

int xerDecBool(ASN1CTXT* pctxt, uint8_t* pvalue) {
  const char* text = reinterpret_cast<const char*>(pctxt->msgBuffer.data);
  if (text == nullptr) return XER_FAIL(pctxt, ERR_BAD_VALUE);
  for (text += pctxt->msgBuffer.index; OS_ISSPACE(*text); ++text) {}
  if (isWord(text, "true", 4)) {
    *pvalue = 1;
  } else if (isWord(text, "false", 5)) {
    *pvalue = 0;
  } else {
    return XER_FAIL(pctxt, ERR_BAD_VALUE);
  }
  return 0;
}
