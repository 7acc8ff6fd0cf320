#include <cstring>

#include "xerCharText.h"
#include "xerLeafWriter.h"

#define XER_UNIT XER_UNIT_OF("xerEncAscCharStr")

namespace {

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

}  // namespace

extern "C" int xerEncAscCharStr(ASN1CTXT* pctxt, const char* value, const char* elemName) {
  if (elemName == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  return encAscCharStr(pctxt, value, xer::nameOf(elemName));
}

extern "C" int xerEncAscCharStrN(ASN1CTXT* pctxt, const char* value, const ASN1XERName* elemName) {
  if (elemName == nullptr) return XER_FAIL(pctxt, ERR_BAD_PARAM);
  return encAscCharStr(pctxt, value, xer::nameOf(elemName));
}
