/* XER encoder of AllTypesModule (AllTypes.asn1), as a generator emits it:
 * one free-function call per field, in the order of the SEQUENCE. */
#include "AllTypes.h"

/* A failure is recorded again under this unit, so the trace shows the
 * generated encoder above the value encoder that failed. */
#define ALLTYPES_UNIT "AllTypesEnc"
/* Expects locals stat and line and a label failed in the function that uses it. __LINE__ expands
   to the line where the macro is used, so line tells which field's call failed. The do/while makes
   it one statement, usable in an unbraced if. */
#define ALLTYPES_CHECK(call) \
  do {                       \
    stat = (call);           \
    if (stat != 0) {         \
      line = __LINE__;       \
      goto failed;           \
    }                        \
  } while (0)

/* Indexed by the Colour value, so the names must stand in the order of the enumerators. */
static const char* const Colour_names[] = {"red", "green", "blue"};

int xerEnc_AllTypes(ASN1CTXT* pctxt, const AllTypes* pvalue, const char* elemName)
{
  /* Kept for the failure path, which can be reached one or two levels deep and can't know how many
     decrements are due. */
  const uint8_t level = pctxt->indentLevel;
  int stat;
  int line;
  uint32_t i;

  if (elemName == 0) elemName = "AllTypes";
  /* The cast lets one test catch both ends: -1 becomes a huge unsigned number and is refused just
     as 3 is. It comes before the start tag, so a bad colour writes nothing, and it guards the
     index into Colour_names below. */
  if ((unsigned)pvalue->colour > (unsigned)Colour_blue) {
    stat = ERR_BAD_VALUE;
    line = __LINE__;
    goto failed;
  }

  ALLTYPES_CHECK(xerEncStartElement(pctxt, elemName, 0));
  pctxt->indentLevel++;

  ALLTYPES_CHECK(xerEncInt(pctxt, pvalue->int32, "int32"));
  ALLTYPES_CHECK(xerEncInt64(pctxt, pvalue->int64, "int64"));
  ALLTYPES_CHECK(xerEncBigInt(pctxt, pvalue->bigInt, "bigInt"));
  ALLTYPES_CHECK(xerEncBool(pctxt, pvalue->flag, "flag"));
  ALLTYPES_CHECK(xerEncNull(pctxt, "null"));
  ALLTYPES_CHECK(xerEncNamedValue(pctxt, Colour_names[pvalue->colour], "colour", 0));
  ALLTYPES_CHECK(xerEncReal(pctxt, pvalue->real, "real"));
  ALLTYPES_CHECK(xerEncOctStr(pctxt, pvalue->octets.octetCount, pvalue->octets.data, "octets"));
  ALLTYPES_CHECK(xerEncBitStr(pctxt, pvalue->bits.bitCount, pvalue->bits.data, "bits",
                              ASN1STRTYPE_BINARY));
  ALLTYPES_CHECK(xerEncObjId(pctxt, &pvalue->oid, "oid"));
  ALLTYPES_CHECK(xerEncRelativeOID(pctxt, &pvalue->relOid, "relOid"));
  ALLTYPES_CHECK(xerEncAscCharStr(pctxt, pvalue->utf8, "utf8"));
  ALLTYPES_CHECK(xerEncBMPStr(pctxt, &pvalue->bmp, "bmp"));
  ALLTYPES_CHECK(xerEncUnivStr(pctxt, &pvalue->univ, "univ"));
  ALLTYPES_CHECK(xerEncAscCharStr(pctxt, pvalue->genTime, "genTime"));
  if (pvalue->m.utcTimePresent) {
    ALLTYPES_CHECK(xerEncAscCharStr(pctxt, pvalue->utcTime, "utcTime"));
  }
  if (pvalue->m.openPresent) {
    /* The captured text is the value's element; "open" wraps it on one line. */
    ALLTYPES_CHECK(xerEncOpenType(pctxt, pvalue->open.octetCount, pvalue->open.data, "open"));
  }
  if (pvalue->m.optIntPresent) {
    ALLTYPES_CHECK(xerEncInt(pctxt, pvalue->optInt, "optInt"));
  }

  /* A count without an array is refused before the list element opens. An empty list may have a
     null elem, as the loop then never reads it, and still gets its start and end tags. */
  if (pvalue->list.n != 0 && pvalue->list.elem == 0) {
    stat = ERR_BAD_PARAM;
    line = __LINE__;
    goto failed;
  }
  ALLTYPES_CHECK(xerEncStartElement(pctxt, "list", 0));
  pctxt->indentLevel++;
  for (i = 0; i < pvalue->list.n; i++) {
    ALLTYPES_CHECK(xerEncInt(pctxt, pvalue->list.elem[i], "INTEGER"));
  }
  pctxt->indentLevel--;
  ALLTYPES_CHECK(xerEncEndElement(pctxt, "list"));

  pctxt->indentLevel--;
  ALLTYPES_CHECK(xerEncEndElement(pctxt, elemName));
  return 0;

/* Reached only by goto. Tags already written are not taken back; only the indent level is
   restored, so the caller's own nesting stays right after a failure. */
failed:
  pctxt->indentLevel = level;
  return rtErrSetData(&pctxt->errorInfo, stat, ALLTYPES_UNIT, line);
}
