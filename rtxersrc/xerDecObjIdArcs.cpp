#include <limits>

#include "xerDecText.h"
#include "xerObjIdArcs.h"

#define XER_UNIT XER_UNIT_OF("xerDecObjIdArcs")

namespace {

template <typename Arc>
int decArcs(ASN1CTXT* pctxt, Arc* arcs, uint32_t* pcount) {
  constexpr Arc kMax = std::numeric_limits<Arc>::max();
  *pcount = 0;
  if (pctxt->msgBuffer.data == nullptr) return XER_FAIL(pctxt, ERR_BAD_OBJID);
  const xer::DecodeText t = xer::decodeText(pctxt);
  const char* const end = t.end;
  const char* p = xer::skipSpace(t.begin, end);
  /* Empty text and a leading "." are no arc of 0. */
  if (p == end || !OS_ISDIGIT(*p)) return XER_FAIL(pctxt, ERR_BAD_OBJID);

  /* The count is kept here and stored at each exit: a uint32_t store could
     alias the 32-bit arcs and slow the loop. An arc is stored only once the
     character after it is known to be right. */
  uint32_t count = 0;
  for (;;) {
    Arc value = 0;
    do {
      const unsigned digit = static_cast<unsigned>(*p - '0');
      /* An arc wider than the record is refused, not wrapped. */
      if (value > kMax / 10 || (value == kMax / 10 && digit > kMax % 10)) {
        *pcount = count;
        return XER_FAIL(pctxt, ERR_BAD_OBJID);
      }
      value = static_cast<Arc>(value * 10 + digit);
      ++p;
    } while (p != end && OS_ISDIGIT(*p));

    if (p != end && *p == '.') {
      if (p + 1 == end || !OS_ISDIGIT(p[1])) {
        *pcount = count;
        return XER_FAIL(pctxt, ERR_BAD_OBJID);
      }
      arcs[count++] = value;
      /* 127 dots at most: another arc would not fit. */
      if (count == ASN1_MAX_ARCS) {
        *pcount = count;
        return XER_FAIL(pctxt, ERR_BAD_OBJID);
      }
      ++p;
      continue;
    }
    /* White space may only close the value. */
    if (xer::skipSpace(p, end) != end) {
      *pcount = count;
      return XER_FAIL(pctxt, ERR_BAD_OBJID);
    }
    arcs[count++] = value;
    *pcount = count;
    return 0;
  }
}

}  // namespace

int xerDecObjIdArcs(ASN1CTXT* pctxt, uint32_t* arcs, uint32_t* pcount) {
  return decArcs(pctxt, arcs, pcount);
}

int xerDecObjIdArcs(ASN1CTXT* pctxt, uint64_t* arcs, uint32_t* pcount) {
  return decArcs(pctxt, arcs, pcount);
}
