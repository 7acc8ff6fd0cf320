#ifndef XEROBJIDARCS_H
#define XEROBJIDARCS_H

/* Private to the object identifier codecs: the dotted-decimal writer and
   parser that both arc widths and both kinds of identifier share. */

#include <charconv>
#include <limits>

#include "xerLeafWriter.h"

/* Reads the dotted decimal text at msgBuffer.data + index into arcs, which
   has room for ASN1_MAX_ARCS, and sets *pcount to the arcs stored, also on
   failure. Records ERR_BAD_OBJID under xerDecObjIdArcs. */
int xerDecObjIdArcs(ASN1CTXT* pctxt, uint32_t* arcs, uint32_t* pcount);
int xerDecObjIdArcs(ASN1CTXT* pctxt, uint64_t* arcs, uint32_t* pcount);

namespace xer {

/* The first-arc rules of an object identifier: at least two arcs, the first
   0, 1 or 2, and the second at most 39 under 0 and 1. */
template <typename Arc>
bool objIdArcsValid(const Arc* arcs, uint32_t count) {
  return count >= 2 && arcs[0] <= 2 && (arcs[0] == 2 || arcs[1] <= 39);
}

/* Room for the dotted text of the widest identifier with arcs of type Arc:
   every arc at its most digits, with a dot, and a NUL. */
template <typename Arc>
constexpr size_t kObjIdTextSize = ASN1_MAX_ARCS * (std::numeric_limits<Arc>::digits10 + 2) + 1;

/* Formats count arcs (at most ASN1_MAX_ARCS) as dotted decimal at buf, which
   has kObjIdTextSize<Arc> bytes, NUL-terminated; returns the length. */
template <typename Arc>
size_t objIdText(char* buf, const Arc* arcs, uint32_t count) {
  char* const end = buf + kObjIdTextSize<Arc>;
  char* p = buf;
  for (uint32_t i = 0; i < count; ++i) {
    if (i != 0) *p++ = '.';
    p = std::to_chars(p, end, arcs[i]).ptr;
  }
  *p = '\0';
  return static_cast<size_t>(p - buf);
}

/* Writes an identifier's element: straight into the message buffer, the
   dotted text formatted in place, when it fits the room left with every arc
   at its most digits; else in one write when it is short, else the start
   tag, the dotted text in one write, and the end tag. Failures are returned
   unrecorded. */
template <typename Arc>
int encObjIdElement(ASN1CTXT* pctxt, const Arc* arcs, uint32_t count, const Name& name) {
  constexpr size_t kArcSize = std::numeric_limits<Arc>::digits10 + 2;  // digits and a dot
  if (name.len != 0) {
    const size_t tags = indentSize(pctxt) + 2 * name.len + 5;
    unsigned char* p = reserve(pctxt, tags + count * kArcSize);
    if (p != nullptr) {
      char* d = reinterpret_cast<char*>(putStart(putLineStart(pctxt, p, tags), name));
      for (uint32_t i = 0; i < count; ++i) {
        if (i != 0) *d++ = '.';
        d = std::to_chars(d, d + kArcSize, arcs[i]).ptr;
      }
      commit(pctxt, putEnd(reinterpret_cast<unsigned char*>(d), name));
      pctxt->writerState = WRITER_END_TAG;
      return 0;
    }
  }
  char text[kObjIdTextSize<Arc>];
  const size_t len = objIdText(text, arcs, count);
  return encValueElement(pctxt, name, nullptr, text, len, false,
                         [&] { return rtWriteBytes(pctxt, text, len); });
}

/* An identifier record's element,
   refused with ERR_BAD_OBJID before anything is written when the record is
   null or its arcs are too many or break the first-arc rules. Failures are
   returned unrecorded. */
template <typename Rec>
int encObjIdRecord(ASN1CTXT* pctxt, const Rec* pvalue, const Name& name) {
  if (pvalue == nullptr || pvalue->arcCount > ASN1_MAX_ARCS ||
      !objIdArcsValid(pvalue->arcs, pvalue->arcCount))
    return ERR_BAD_OBJID;
  return encObjIdElement(pctxt, pvalue->arcs, pvalue->arcCount, name);
}

/* Reads an identifier record: the failure of xerDecObjIdArcs, recorded
   there, or ERR_BAD_OBJID for arcs that break the first-arc rules, which
   stay stored. The status is returned for the caller to record. */
template <typename Rec>
int decObjIdRecord(ASN1CTXT* pctxt, Rec* pvalue) {
  const int stat = xerDecObjIdArcs(pctxt, pvalue->arcs, &pvalue->arcCount);
  if (stat != 0) return stat;
  return objIdArcsValid(pvalue->arcs, pvalue->arcCount) ? 0 : ERR_BAD_OBJID;
}

}  // namespace xer

#endif /* XEROBJIDARCS_H */
