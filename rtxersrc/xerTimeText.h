#ifndef XERTIMETEXT_H
#define XERTIMETEXT_H

/* Private to the GeneralizedTime and UTCTime units: the dateTime text of
   their elements. Never installed. */

#include <cstring>

#include "xerInternal.h"

namespace xer {

/* A GeneralizedTime or UTCTime string, read by parse, as a dateTime element
   through xerEncAscCharStr; failures returned unrecorded. */
inline int encTimeElement(ASN1CTXT* pctxt, const char* value, const char* elemName,
                          int (*parse)(ASN1CTXT*, const char*, ASN1DateTime*)) {
  ASN1DateTime dt;
  int stat = parse(pctxt, value, &dt);
  if (stat != 0) return stat;
  char buf[46];  // 45 characters and the NUL: the longest dateTime of a GeneralizedTime
  char* text = buf;
  stat = rtMakeXmlDateTime(pctxt, &dt, &text, sizeof buf);
  if (stat != 0) return stat;
  return xerEncAscCharStr(pctxt, text, elemName);
}

/* The dateTime text of the message read and made again by make into a
   string from the heap, which *ppvalue then receives; failures returned
   unrecorded, *ppvalue unchanged. */
inline int decTimeText(ASN1CTXT* pctxt, const char** ppvalue,
                       int (*make)(ASN1CTXT*, const ASN1DateTime*, char**, size_t)) {
  if (ppvalue == nullptr) return ERR_BAD_PARAM;
  /* The parser wants a NUL-terminated text: at most msgBuffer.size bytes, up
     to a NUL, are copied, on the stack when short (every valid text is). */
  const ASN1BUFFER& b = pctxt->msgBuffer;
  const char* text = b.data != nullptr ? reinterpret_cast<const char*>(b.data + b.index) : nullptr;
  const size_t limit = b.data != nullptr && b.index < b.size ? b.size - b.index : 0;
  const void* nul = limit != 0 ? std::memchr(text, 0, limit) : nullptr;
  const size_t len = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : limit;
  char local[128];
  char* copy = len < sizeof local ? local : static_cast<char*>(rtMemHeapAlloc(&pctxt->memHeap, len + 1));
  if (copy == nullptr) return ERR_NO_MEMORY;
  if (len != 0) std::memcpy(copy, text, len);
  copy[len] = '\0';
  ASN1DateTime dt;
  int stat = rtParseXmlDateTime(pctxt, text != nullptr ? copy : nullptr, &dt);
  if (copy != local) rtMemHeapFreePtr(&pctxt->memHeap, copy);
  if (stat != 0) return stat;
  char* value = nullptr;
  stat = make(pctxt, &dt, &value, 0);
  if (stat != 0) return stat;
  *ppvalue = value;
  return 0;
}

}  // namespace xer

#endif /* XERTIMETEXT_H */
