#include <cstring>

#include "xerInternal.h"

#define XER_UNIT XER_UNIT_OF("xerPutAttributes")

namespace {

constexpr size_t kStageSize = 128;

/* Bytes are gathered here and written in runs, so a start tag's attributes
   cost a few writes however many pieces they are made of. */
struct Stage {
  ASN1CTXT* pctxt;
  size_t used = 0;
  unsigned char buf[kStageSize];

  explicit Stage(ASN1CTXT* c) : pctxt(c) {}

  int flush() {
    const size_t n = used;
    used = 0;
    return n != 0 ? rtWriteBytes(pctxt, buf, n) : 0;
  }
  int put(const void* data, size_t n) {
    if (n > kStageSize - used) {
      int stat = flush();
      if (stat != 0) return stat;
      if (n >= kStageSize) return rtWriteBytes(pctxt, data, n);
    }
    std::memcpy(buf + used, data, n);
    used += n;
    return 0;
  }
  int put(const char* text) { return put(text, std::strlen(text)); }
  /* A piece shorter than the stage: staged, never written on its own. */
  int putPiece(const char* piece, size_t n) {
    if (n > kStageSize - used) {
      int stat = flush();
      if (stat != 0) return stat;
    }
    std::memcpy(buf + used, piece, n);
    used += n;
    return 0;
  }
};

/* What a byte of an attribute value is written as, or null for itself. A
   reader normalises tab, line feed and carriage return in a value to
   spaces, so they go out as character references. */
const char* attrEscape(unsigned char ch) {
  switch (ch) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '"': return "&quot;";
    case '\t': return "&#9;";
    case '\n': return "&#10;";
    case '\r': return "&#13;";
    default: return nullptr;
  }
}

int putValue(Stage& st, const char* value) {
  const char* run = value;
  for (const char* s = value;; ++s) {
    const char* esc = *s != '\0' ? attrEscape(static_cast<unsigned char>(*s)) : nullptr;
    if (*s != '\0' && esc == nullptr) continue;
    int stat = st.put(run, static_cast<size_t>(s - run));
    if (stat == 0 && esc != nullptr) stat = st.putPiece(esc, std::strlen(esc));
    if (stat != 0 || *s == '\0') return stat;
    run = s + 1;
  }
}

}  // namespace

extern "C" int xerPutAttributes(ASN1CTXT* pctxt, const char* const* attrs) {
  if (attrs == nullptr) return 0;
  Stage st(pctxt);
  for (; attrs[0] != nullptr; attrs += 2) {
    int stat = st.putPiece(" ", 1);
    if (stat == 0) stat = st.put(attrs[0]);
    if (stat == 0) stat = st.putPiece("=\"", 2);
    if (stat == 0 && attrs[1] != nullptr) stat = putValue(st, attrs[1]);
    if (stat == 0) stat = st.putPiece("\"", 1);
    if (stat != 0) return XER_FAIL(pctxt, stat);
  }
  const int stat = st.flush();
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
