#include "xerLeafWriter.h"

#define XER_UNIT XER_UNIT_OF("xerEncIndent")

namespace {

/* A line break followed by the spaces of the deepest level (3 x 255), so that
   any indentation goes out as one write. */
struct IndentText {
  char bytes[1 + 3 * 255];
  constexpr IndentText() : bytes() {
    bytes[0] = '\n';
    for (size_t i = 1; i < sizeof bytes; ++i) bytes[i] = ' ';
  }
};

constexpr IndentText kIndent{};

}  // namespace

int xerEncIndent(ASN1CTXT* pctxt) {
  if ((pctxt->optionFlags & FLAG_CANONICAL) != 0) return 0;
  int stat = rtWriteBytes(pctxt, kIndent.bytes, 1 + 3 * static_cast<size_t>(pctxt->indentLevel));
  if (stat != 0) return xerEncIndentFailed(pctxt, stat);
  return 0;
}

/* The write is all or nothing and the line break is its first byte, so the
   failure is the line break's. */
int xerEncIndentFailed(ASN1CTXT* pctxt, int stat) {
  xerEncNewLineFailed(pctxt, stat);
  return XER_FAIL(pctxt, stat);
}
