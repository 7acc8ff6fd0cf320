#ifndef XERDECTEXT_H
#define XERDECTEXT_H

/* Private to the decoders: the text they read. Never installed. */

#include <cstring>

#include "xerInternal.h"

namespace xer {

/* The decode text: from msgBuffer.data + index up to a NUL, and never past
   msgBuffer.size bytes from data, so no decoder reads beyond the size or
   needs a NUL after the text. */
struct DecodeText {
  const char* begin;
  const char* end;
  size_t size() const { return static_cast<size_t>(end - begin); }
};

inline DecodeText decodeText(const ASN1CTXT* pctxt) {
  const ASN1BUFFER& b = pctxt->msgBuffer;
  if (b.data == nullptr || b.index >= b.size) return {"", ""};
  const char* p = reinterpret_cast<const char*>(b.data + b.index);
  const size_t limit = b.size - b.index;
  const void* nul = std::memchr(p, 0, limit);
  return {p, nul != nullptr ? static_cast<const char*>(nul) : p + limit};
}

inline const char* skipSpace(const char* p, const char* end) {
  while (p != end && OS_ISSPACE(*p)) ++p;
  return p;
}

/* The text without the white space at either end. */
inline DecodeText trimmed(DecodeText t) {
  t.begin = skipSpace(t.begin, t.end);
  while (t.end != t.begin && OS_ISSPACE(t.end[-1])) --t.end;
  return t;
}

/* True when [p, end) is exactly the NUL-terminated word. */
inline bool isWordText(const char* p, const char* end, const char* word) {
  const size_t n = std::strlen(word);
  return static_cast<size_t>(end - p) == n && std::memcmp(p, word, n) == 0;
}

}  // namespace xer

#endif /* XERDECTEXT_H */
