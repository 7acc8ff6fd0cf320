#include "xerStrValue.h"

#define XER_UNIT XER_UNIT_OF("xmlDecNamedBitStr")

namespace {

enum Form : uint32_t { kUnknown = 0, kDigits = 1, kNames = 2 };

/* Space, carriage return, line feed, tab and the NUL that ends the text on
   the final call. */
constexpr char kDelims[] = " \r\n\t";

const ASN1NamedBitEntry* lookUp(const ASN1NamedBitEntry* tab, const char* name) {
  if (tab == nullptr) return nullptr;
  for (; tab->name != nullptr; ++tab)
    if (std::strcmp(tab->name, name) == 0) return tab;
  return nullptr;
}

/* Sets the bits of the complete identifiers buffered in the memory buffer
   and removes them from it; an identifier that no delimiter ends yet stays. */
int setNamedBits(ASN1MemBuf* pMemBuf, unsigned char* pvalue, uint32_t bufsize, uint32_t* pnbits,
                 const ASN1NamedBitEntry* tab) {
  ASN1CTXT* pctxt = pMemBuf->ownerCtxt;
  char* const text = reinterpret_cast<char*>(pMemBuf->buffer + pMemBuf->startIndex);
  const size_t length = pMemBuf->usedCount - pMemBuf->startIndex;
  const uint64_t capacity = static_cast<uint64_t>(bufsize) * 8;
  const uint32_t numbits = capacity > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(capacity);
  int stat = 0;
  OSRTTokCtxt tok;
  for (const char* name = rtTokGetFirst(&tok, text, length, kDelims, sizeof kDelims);
       name != nullptr; name = rtTokGetNext(&tok)) {
    const ASN1NamedBitEntry* e = lookUp(tab, name);
    if (e == nullptr) {
      stat = XER_FAIL(pctxt, ERR_NAME_NOT_FOUND);
      break;
    }
    if (rtSetBit(pvalue, numbits, e->bitNumber) < 0) {
      stat = XER_FAIL(pctxt, ERR_STRING_OVERFLOW);
      break;
    }
    if (*pnbits < e->bitNumber + 1) *pnbits = e->bitNumber + 1;
  }
  rtMemBufCut(pMemBuf, 0, static_cast<uint32_t>(tok.pos - text));
  return stat;
}

}  // namespace

int xmlDecNamedBitStr(ASN1MemBuf* pMemBuf, unsigned char* pvalue, uint32_t bufsize,
                      uint32_t* pnbits, const ASN1NamedBitEntry* namedBits, const char* chars,
                      int32_t count) {
  ASN1CTXT* pctxt = pMemBuf->ownerCtxt;
  if (pctxt == nullptr) return ERR_BAD_PARAM;  /* no context to record in */
  if (count < 0) count = 0;
  if (pMemBuf->callerState == kUnknown) {
    *pnbits = 0;
    if (bufsize != 0) std::memset(pvalue, 0, bufsize);
    if (chars == nullptr) return 0;
    /* White space alone does not choose the form: readers deliver a leading
       line break as a chunk of its own. */
    while (count > 0 && OS_ISSPACE(*chars)) {
      ++chars;
      --count;
    }
    if (count == 0) return 0;
    pMemBuf->callerState = (*chars == '0' || *chars == '1') ? kDigits : kNames;
  }

  int stat;
  if (pMemBuf->callerState == kDigits) {
    if (chars != nullptr) {
      stat = xerDecBitStrMemBuf(pMemBuf, chars, count, 0);
    } else {
      /* The collected octets become the owner's message for the copy. */
      const int16_t lastBits = pMemBuf->bitOffset;
      stat = xerFinalizeMemBuf(pMemBuf);
      if (stat == 0) {
        stat = xerDecCopyBitStr(pctxt, pvalue, pnbits,
                                bufsize > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bufsize),
                                lastBits);
      }
    }
    if (stat != 0) return XER_FAIL(pctxt, stat);
    return 0;
  }

  /* Identifiers: the final call ends the buffered text with a NUL, which
     delimits the last one. */
  stat = chars != nullptr ? rtMemBufAppend(pMemBuf, chars, static_cast<uint32_t>(count))
                          : rtMemBufSet(pMemBuf, 0, 1);
  if (stat == 0) stat = setNamedBits(pMemBuf, pvalue, bufsize, pnbits, namedBits);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}
