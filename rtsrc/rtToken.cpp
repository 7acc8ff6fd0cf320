/*
 * Splits a text in place into tokens: rtTokGetFirst stores the delimiter set and bounds in the
 * context, and rtTokGetNext resumes from the stored position.
 */
#include "rtInternal.h"

namespace {

// Bit c % 8 of byte c / 8 stands for c: ',' (44) is bit 4 of byte 5.
bool isDelim(const OSRTTokCtxt* t, unsigned char c) { return (t->delimSet[c / 8] >> (c % 8)) & 1; }

}  // namespace

const char* rtTokGetFirst(OSRTTokCtxt* pTokCtxt, char* text, size_t length, const char* delimiters,
                          size_t delimCount) {
  memset(pTokCtxt->delimSet, 0, sizeof pTokCtxt->delimSet);
  for (size_t i = 0; i < delimCount; ++i) {
    const unsigned char c = static_cast<unsigned char>(delimiters[i]);
    pTokCtxt->delimSet[c / 8] = static_cast<unsigned char>(pTokCtxt->delimSet[c / 8] | (1u << (c % 8)));
  }
  pTokCtxt->pos = text;
  // Null text leaves pos equal to end, so the scan returns null without a read.
  pTokCtxt->end = text != nullptr ? text + length : nullptr;
  return rtTokGetNext(pTokCtxt);
}

// Leading delimiters are skipped, so adjacent ones yield no empty token.
const char* rtTokGetNext(OSRTTokCtxt* pTokCtxt) {
  char* p = pTokCtxt->pos;
  char* const end = pTokCtxt->end;
  while (p != end && isDelim(pTokCtxt, static_cast<unsigned char>(*p))) ++p;
  char* const start = p;
  while (p != end && !isDelim(pTokCtxt, static_cast<unsigned char>(*p))) ++p;
  if (p == end) {
    /* No delimiter ends this token (or there is none): it stays unconsumed. */
    pTokCtxt->pos = start;
    return nullptr;
  }
  *p = '\0';
  pTokCtxt->pos = p + 1;
  return start;
}
