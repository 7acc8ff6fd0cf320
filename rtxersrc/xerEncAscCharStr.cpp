#include <cstring>

#include "xerCharText.h"
#include "xerLeafWriter.h"

#define XER_UNIT XER_UNIT_OF("xerEncAscCharStr")

namespace {

/* The element of the len bytes of value, strict UTF-8 without U+FFFE and
   U+FFFF: "<name/>" for an empty one in CANONICAL-XER, else the whole
   element in one write when it is short, or in pieces. */
inline int encUtf8Text(ASN1CTXT* pctxt, const char* value, size_t len, const xer::Name& name) {
  int stat;
  if (len == 0 && (stat = xer::encCanonicalEmpty(pctxt, name)) != 0)
    return stat > 0 ? 0 : XER_FAIL(pctxt, stat);
  // A short value: the whole element in one write.
  if (name.len != 0 && xer::putTextElement(pctxt, name, value, len)) return 0;
  stat = xerEncStartElement(pctxt, name.s, nullptr);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  pctxt->writerState = WRITER_CONTENT;
  // The text writer takes a 32-bit length; a longer string goes in parts.
  const size_t kMaxPart = 0x40000000;
  while (len != 0) {
    const size_t part = len < kMaxPart ? len : kMaxPart;
    stat = xerPutCharStr(pctxt, value, static_cast<int32_t>(part));
    if (stat != 0) return XER_FAIL(pctxt, stat);
    value += part;
    len -= part;
  }
  stat = xerEncEndElement(pctxt, name.s);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

/* The value is UTF-8 and is written as it is, escaped. Text that is not
   strict UTF-8 or holds U+FFFE or U+FFFF, which XML cannot carry, is
   ERR_BAD_UTF8 before anything is written. A null value is written as an
   empty string; an empty one is "<name/>" in CANONICAL-XER. */
inline int encAscCharStr(ASN1CTXT* pctxt, const char* value, const xer::Name& name) {
  size_t len = value != nullptr ? std::strlen(value) : 0;
  /* The usual value, ASCII text with nothing to escape: one scan that
     looks for bytes to escape and bytes from 0x80 alike, and the whole
     element straight into the message buffer. */
  if (len != 0 && name.len != 0 && xer::isPlainText(pctxt, value, len, true) &&
      xer::putLeafElement(pctxt, name, value, len))
    return 0;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(value);
  if (len != 0 && !xer::isUtf8Text(bytes, bytes + len, true)) return XER_FAIL(pctxt, ERR_BAD_UTF8);
  return encUtf8Text(pctxt, value, len, name);
}

/* As encAscCharStr, the value first checked against the alphabet's classes
   in the same scan that measures it and finds what needs an escape: a byte
   of class XER_CHAR_OUT is ERR_CONSTRAINT through xerCheckFailed, which
   gives the error path "/name", before anything is written. Bytes from
   0x80 that the alphabet allows are then checked as UTF-8. */
inline int encAlphabetStr(ASN1CTXT* pctxt, const char* value, const unsigned char* alphabet,
                          const xer::Name& name) {
  // The NUL must stop the scan.
  if (alphabet == nullptr || (alphabet[0] & XER_CHAR_OUT) == 0) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  if (value == nullptr) return encUtf8Text(pctxt, nullptr, 0, name);
  const unsigned char* const s = reinterpret_cast<const unsigned char*>(value);
  const unsigned char* p = s;
  unsigned seen = 0;
  for (;;) {
    /* The plain bytes, four a round, each read only once the one before it
       passed (the NUL does not). */
    for (;; p += 4) {
      if (alphabet[p[0]] != 0) break;
      if (alphabet[p[1]] != 0) {
        p += 1;
        break;
      }
      if (alphabet[p[2]] != 0) {
        p += 2;
        break;
      }
      if (alphabet[p[3]] != 0) {
        p += 3;
        break;
      }
    }
    if (*p == 0) break;
    const unsigned cls = alphabet[*p++];
    if ((cls & XER_CHAR_OUT) != 0) return xerCheckFailed(pctxt, name.s);
    seen |= cls;
  }
  const size_t len = static_cast<size_t>(p - s);
  if ((pctxt->optionFlags & FLAG_CANONICAL) != 0) seen &= ~static_cast<unsigned>(XER_CHAR_CR);
  if (seen == 0 && len != 0 && name.len != 0 && xer::putLeafElement(pctxt, name, value, len)) return 0;
  if ((seen & XER_CHAR_HIGH) != 0 && !xer::isUtf8Text(s, p, true)) return XER_FAIL(pctxt, ERR_BAD_UTF8);
  return encUtf8Text(pctxt, value, len, name);
}

}  // namespace

extern "C" int xerEncAscCharStr(ASN1CTXT* pctxt, const char* value, const char* elemName) {
  if (elemName == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  return encAscCharStr(pctxt, value, xer::nameOf(elemName));
}

extern "C" int xerEncAscCharStrN(ASN1CTXT* pctxt, const char* value, const ASN1XERName* elemName) {
  if (elemName == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  return encAscCharStr(pctxt, value, xer::nameOf(elemName));
}

extern "C" int xerEncAlphabetStr(ASN1CTXT* pctxt, const char* value, const unsigned char* alphabet,
                                 const char* elemName) {
  if (elemName == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  return encAlphabetStr(pctxt, value, alphabet, xer::nameOf(elemName));
}

extern "C" int xerEncAlphabetStrN(ASN1CTXT* pctxt, const char* value, const unsigned char* alphabet,
                                  const ASN1XERName* elemName) {
  if (elemName == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  return encAlphabetStr(pctxt, value, alphabet, xer::nameOf(elemName));
}
