/*
 * Decodes a boolean by comparing the context's text, trimmed, with four accepted words: true and 1
 * store 1, false and 0 store 0. On failure the output is left untouched.
 */
#include "xerDecText.h"

#define XER_UNIT XER_UNIT_OF("xmlDecBool")

namespace {

struct Word {
  const char* text;
  uint8_t value;
};

constexpr Word kWords[] = {{"true", 1}, {"1", 1}, {"false", 0}, {"0", 0}};

}  // namespace

int xmlDecBool(ASN1CTXT* pctxt, uint8_t* pvalue) {
  if (pctxt->msgBuffer.data == nullptr) return XER_FAIL(pctxt, ERR_BAD_VALUE);
  const xer::DecodeText t = xer::trimmed(xer::decodeText(pctxt));
  for (const Word& w : kWords) {
    if (xer::isWordText(t.begin, t.end, w.text)) {
      *pvalue = w.value;
      return 0;
    }
  }
  return XER_FAIL(pctxt, ERR_BAD_VALUE);
}
