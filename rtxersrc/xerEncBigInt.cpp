#include <cstring>

#include "xerBigIntText.h"
#include "xerIntInternal.h"

#define XER_UNIT XER_UNIT_OF("xerEncBigInt")

namespace {

/* Writes decimal text without its leading zeros. A "-" goes out first and
   the digits are checked after it: ERR_BAD_VALUE (unrecorded) for anything
   but digits. A zero written canonically has no "-". */
int putDecimal(ASN1CTXT* pctxt, const char* value) {
  const bool negative = value[0] == '-';
  const char* p = value + negative;
  const char* end = p;
  bool zero = true;
  for (; OS_ISDIGIT(*end); ++end) zero = zero && *end == '0';
  const bool valid = *end == '\0' && end != p;
  const bool minus = negative && !(valid && zero && (pctxt->optionFlags & FLAG_CANONICAL) != 0);
  while (*p == '0' && p + 1 < end) ++p;
  // With no zero dropped, the sign and the digits go out in one piece.
  if (valid && minus && p == value + 1) return rtWriteBytes(pctxt, value, static_cast<size_t>(end - value));
  if (minus) {
    const int stat = rtWriteBytes(pctxt, "-", 1);
    if (stat != 0) return stat;
  }
  if (!valid) return ERR_BAD_VALUE;
  return rtWriteBytes(pctxt, p, static_cast<size_t>(end - p));
}


/* The text putDecimal writes when it is one piece of valid decimal text,
   with its length; null otherwise. */
const char* decimalPiece(const ASN1CTXT* pctxt, const char* value, size_t* plen) {
  const bool negative = value[0] == '-';
  const char* p = value + negative;
  const char* end = p;
  bool zero = true;
  for (; OS_ISDIGIT(*end); ++end) zero = zero && *end == '0';
  if (*end != '\0' || end == p) return nullptr;
  const bool minus = negative && !(zero && (pctxt->optionFlags & FLAG_CANONICAL) != 0);
  while (*p == '0' && p + 1 < end) ++p;
  if (minus && p != value + 1) return nullptr;
  if (minus) p = value;
  *plen = static_cast<size_t>(end - p);
  return p;
}

int enc(ASN1CTXT* pctxt, const char* pvalue, const xer::Name& name) {
  /* The usual value, decimal text: the whole element straight into the
     message buffer when it fits. */
  if (pvalue != nullptr && name.len != 0 && xer::bigIntRadix(pvalue) == 10) {
    size_t len;
    const char* text = decimalPiece(pctxt, pvalue, &len);
    if (text != nullptr && xer::putLeafElement(pctxt, name, text, len)) return 0;
  }
  int stat = xer::encStartTag(pctxt, name);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  pctxt->writerState = WRITER_CONTENT;
  if (pvalue == nullptr) return XER_FAIL(pctxt, ERR_BAD_VALUE);
  const int radix = xer::bigIntRadix(pvalue);
  stat = radix == 10 ? putDecimal(pctxt, pvalue)
                     : xer::withDecimalText(pctxt, pvalue + 2, radix, [pctxt](const char* text, size_t n) {
                         return rtWriteBytes(pctxt, text, n);
                       });
  if (stat != 0) return XER_FAIL(pctxt, stat);
  stat = xer::encEndTag(pctxt, name);
  if (stat != 0) return XER_FAIL(pctxt, stat);
  return 0;
}

}  // namespace

extern "C" int xerEncBigInt(ASN1CTXT* pctxt, const char* pvalue, const char* elemName) {
  return enc(pctxt, pvalue, elemName != nullptr ? xer::nameOf(elemName) : xer::literalName("INTEGER"));
}

extern "C" int xerEncBigIntN(ASN1CTXT* pctxt, const char* pvalue, const ASN1XERName* elemName) {
  return enc(pctxt, pvalue, xer::nameOr(elemName, xer::literalName("INTEGER")));
}
