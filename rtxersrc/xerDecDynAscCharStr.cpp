#include <string.h>

#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xerDecDynAscCharStr")

namespace {

/* Text with a byte from 0x80 up: decoded as UTF-8, a character at a time. */
[[gnu::noinline]] int decodeUTF8Text(ASN1CTXT* pctxt, const unsigned char* text,
                                     const char** ppvalue) {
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

}  // namespace

/* Each character is stored as its low 8 bits, so U+20AC becomes 0xAC. The
   output pointer is set only on success. */
extern "C" int xerDecDynAscCharStr(ASN1CTXT* pctxt, const char** ppvalue) {
  if (ppvalue == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  const unsigned char* text =
      pctxt->msgBuffer.data != nullptr ? pctxt->msgBuffer.data + pctxt->msgBuffer.index : nullptr;
  if (text == nullptr) return decodeUTF8Text(pctxt, text, ppvalue);
  /* Text of ASCII bytes alone, the usual case, is its own value: one scan
     to the NUL and a copy. */
  const unsigned char* p = text;
  while (static_cast<unsigned char>(*p - 1) < 0x7F) ++p;
  if (*p != 0) return decodeUTF8Text(pctxt, text, ppvalue);
  const size_t len = static_cast<size_t>(p - text);
  char* out = static_cast<char*>(rtMemHeapAlloc(&pctxt->memHeap, len + 1));
  if (out == nullptr) return XER_FAIL(pctxt, ERR_NO_MEMORY);
  memcpy(out, text, len + 1);
  *ppvalue = out;
  return 0;
}
