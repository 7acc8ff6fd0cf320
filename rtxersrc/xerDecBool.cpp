#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xerDecBool")

namespace {

/* Whether the text is the word, followed by nothing but white space. The
   text's NUL differs from every letter of the word, so a short text is never
   overrun. */
bool isWord(const char* text, const char* word) {
  for (; *word != '\0'; ++word, ++text)
    if (*text != *word) return false;
  while (OS_ISSPACE(*text)) ++text;
  return *text == '\0';
}

}  // namespace

int xerDecBool(ASN1CTXT* pctxt, uint8_t* pvalue) {
  const char* text = reinterpret_cast<const char*>(pctxt->msgBuffer.data);
  if (text == nullptr) return XER_FAIL(pctxt, ERR_BAD_VALUE);
  for (text += pctxt->msgBuffer.index; OS_ISSPACE(*text); ++text) {}
  if (isWord(text, "true")) {
    *pvalue = 1;
  } else if (isWord(text, "false")) {
    *pvalue = 0;
  } else {
    return XER_FAIL(pctxt, ERR_BAD_VALUE);
  }
  return 0;
}
