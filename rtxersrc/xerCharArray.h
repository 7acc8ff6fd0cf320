#ifndef XERCHARARRAY_H
#define XERCHARARRAY_H

/* Private to the BMPString and UniversalString units: the encoder and
   decoder bodies that the 16-bit and 32-bit characters share. Never
   installed. */

#include "xerCharText.h"
#include "xerLeafWriter.h"

namespace xer {

/* The element of a BMPString or UniversalString: each character as escaped
   UTF-8 through xerEncChar; failures returned unrecorded. A character XML
   cannot carry (isXmlChar) is ERR_BAD_CHAR_VALUE before anything is
   written. A short string is made in a local buffer and written as one
   element (putTextElement); an empty one is "<name/>" in CANONICAL-XER. */
template <typename Ch>
int encCharArray(ASN1CTXT* pctxt, uint32_t count, const Ch* data, const Name& name) {
  if (count != 0 && data == nullptr) return ERR_BAD_PARAM;
  /* A short string is checked as it is converted; any other before. */
  const bool joinable = name.len != 0 && count != 0 && count <= kTagBuf / kMaxUtf8;
  if (!joinable && !allXmlChars(data, count)) return ERR_BAD_CHAR_VALUE;
  int stat;
  if (count == 0 && (stat = encCanonicalEmpty(pctxt, name)) != 0) return stat > 0 ? 0 : stat;
  if (joinable) {
    unsigned char text[kTagBuf];
    unsigned char* p = text;
    bool xml = true;
    for (uint32_t i = 0; i < count; ++i) {
      xml &= isXmlChar(data[i]);
      p = putUtf8(p, data[i]);  // at most 4 bytes, whatever the value
    }
    if (!xml) return ERR_BAD_CHAR_VALUE;
    if (putTextElement(pctxt, name, reinterpret_cast<const char*>(text),
                       static_cast<size_t>(p - text)))
      return 0;
  }
  stat = encStartTag(pctxt, name);
  if (stat != 0) return stat;
  pctxt->writerState = WRITER_CONTENT;
  for (uint32_t i = 0; i < count; ++i) {
    stat = xerEncChar(pctxt, data[i]);
    if (stat != 0) return stat;
  }
  return encEndTag(pctxt, name);
}

/* Decodes the message text into characters of type Ch taken from the heap;
   failures returned unrecorded. A null allocation for an empty text fails
   only when nullEmptyFails. The count and data are set once the memory is
   there; a decoding failure keeps what was stored. */
template <typename Ch>
int decCharArray(ASN1CTXT* pctxt, uint32_t* pcount, Ch** pdata, bool nullEmptyFails) {
  const CharText t = charText(pctxt);
  /* Counted first: the text is checked whole before the heap is asked. */
  size_t n = 0;
  for (const unsigned char* p = t.begin; p != t.end; ++n) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    size_t used = static_cast<size_t>(t.end - p);
    if (rtUTF8DecodeChar(nullptr, p, &used) < 0) return ERR_BAD_UTF8;
    p += used;
  }
  auto* data = static_cast<Ch*>(rtMemHeapAlloc(&pctxt->memHeap, n * sizeof(Ch)));
  if (data == nullptr && (n != 0 || nullEmptyFails)) return ERR_NO_MEMORY;
  *pcount = static_cast<uint32_t>(n);
  *pdata = data;
  const unsigned char* p = t.begin;
  for (size_t i = 0; i < n; ++i) {
    size_t used = static_cast<size_t>(t.end - p);
    const int32_t ch = rtUTF8DecodeChar(nullptr, p, &used);
    // A 16-bit array holds the Basic Multilingual Plane only; cutting a wider
    // character to its low bits would make it another character.
    if (sizeof(Ch) < 4 && ch > 0xFFFF) return ERR_BAD_VALUE;
    data[i] = static_cast<Ch>(ch);
    p += used;
  }
  return 0;
}

}  // namespace xer

#endif /* XERCHARARRAY_H */
