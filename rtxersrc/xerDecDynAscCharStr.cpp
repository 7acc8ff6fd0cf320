#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xerDecDynAscCharStr")

/* Each character is stored as its low 8 bits, so U+20AC becomes 0xAC. The
   output pointer is set only on success. */
extern "C" int xerDecDynAscCharStr(ASN1CTXT* pctxt, const char** ppvalue) {
  if (ppvalue == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  const unsigned char* text =
      pctxt->msgBuffer.data != nullptr ? pctxt->msgBuffer.data + pctxt->msgBuffer.index : nullptr;
  const int32_t n = rtUTF8Len(text);
  if (n < 0) return XER_FAIL(pctxt, n);
  char* out = static_cast<char*>(rtMemHeapAlloc(&pctxt->memHeap, static_cast<size_t>(n) + 1));
  if (out == nullptr) return XER_FAIL(pctxt, ERR_NO_MEMORY);
  for (int32_t i = 0; i < n; ++i) {
    size_t used = 0x7FFFFFFF;  // the text is NUL-terminated; the decoder stops there
    const int32_t ch = rtUTF8DecodeChar(pctxt, text, &used);
    if (ch < 0) {
      rtMemHeapFreePtr(&pctxt->memHeap, out);
      return XER_FAIL(pctxt, ch);
    }
    out[i] = static_cast<char>(ch & 0xFF);
    text += used;
  }
  out[n] = '\0';
  *ppvalue = out;
  return 0;
}
