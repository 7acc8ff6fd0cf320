/* XER encoders of PersonnelRecordModule. Every failing status is recorded
 * once more under this unit, so the trace shows the type being written. */
#include "PersonnelRecord.h"

/* Writes the record types as nested XML elements. Each encoder opens its element, raises
   indentLevel for the contents, writes the components in order, lowers the level and closes the
   element. Control runs from the list through each record down to its names and children, with the
   one context carrying output, indentation and errors. The first nonzero status skips the
   remaining components, and each encoder it passes through hands it to ENC_FAIL on the way out. */
#define ENC_UNIT "PersonnelRecordEnc"
/* __LINE__ expands where the macro is used, so the trace entry points at the return that failed.
   The encoders return the value of this call, and their callers stop only when it is nonzero. */
#define ENC_FAIL(pctxt, stat) rtErrSetData(&(pctxt)->errorInfo, (stat), ENC_UNIT, __LINE__)

int xerEnc_Name(ASN1CTXT* pctxt, const Name* pvalue, const char* elemName)
{
  int stat;
  /* Start and end tags both use elemName, so the default is settled before either is written. A
     parent passes its component identifier instead, as with "nameOfSpouse". */
  if (elemName == NULL) elemName = "Name";

  stat = xerEncStartElement(pctxt, elemName, NULL);
  if (stat != 0) return ENC_FAIL(pctxt, stat);
  pctxt->indentLevel++;

  stat = xerEncAscCharStr(pctxt, pvalue->givenName, "givenName");
  /* Each step runs only while stat is 0, so the first failure is kept and nothing after it is
     written. */
  if (stat == 0) stat = xerEncAscCharStr(pctxt, pvalue->initial, "initial");
  if (stat == 0) stat = xerEncAscCharStr(pctxt, pvalue->familyName, "familyName");

  /* Lowered before stat is tested, so a failure also leaves the level as the caller had it, and
     the end tag gets the level of its start tag. */
  pctxt->indentLevel--;
  if (stat != 0) return ENC_FAIL(pctxt, stat);

  stat = xerEncEndElement(pctxt, elemName);
  if (stat != 0) return ENC_FAIL(pctxt, stat);
  return 0;
}

int xerEnc_ChildInformation(ASN1CTXT* pctxt, const ChildInformation* pvalue,
                            const char* elemName)
{
  int stat;
  if (elemName == NULL) elemName = "ChildInformation";

  stat = xerEncStartElement(pctxt, elemName, NULL);
  if (stat != 0) return ENC_FAIL(pctxt, stat);
  pctxt->indentLevel++;

  /* Declared order and tag order agree: name [APPLICATION 1], then
     dateOfBirth [0]. */
  stat = xerEnc_Name(pctxt, &pvalue->name, "name");
  if (stat == 0) stat = xerEncAscCharStr(pctxt, pvalue->dateOfBirth, "dateOfBirth");

  pctxt->indentLevel--;
  if (stat != 0) return ENC_FAIL(pctxt, stat);

  stat = xerEncEndElement(pctxt, elemName);
  if (stat != 0) return ENC_FAIL(pctxt, stat);
  return 0;
}

/* children [3] IMPLICIT SEQUENCE OF ChildInformation, written only when it
   is not empty (DEFAULT {}). */
static int xerEnc_PersonnelRecord_children(ASN1CTXT* pctxt,
                                           const PersonnelRecord_children* pvalue)
{
  int stat;
  uint32_t i;
  /* An empty list succeeds without output, and elem is not read, so it may be null here. */
  if (pvalue->n == 0) return 0;

  stat = xerEncStartElement(pctxt, "children", NULL);
  if (stat != 0) return ENC_FAIL(pctxt, stat);
  pctxt->indentLevel++;

  for (i = 0; i < pvalue->n && stat == 0; i++) {
    stat = xerEnc_ChildInformation(pctxt, &pvalue->elem[i], "ChildInformation");
  }

  pctxt->indentLevel--;
  if (stat != 0) return ENC_FAIL(pctxt, stat);

  stat = xerEncEndElement(pctxt, "children");
  if (stat != 0) return ENC_FAIL(pctxt, stat);
  return 0;
}

int xerEnc_PersonnelRecord(ASN1CTXT* pctxt, const PersonnelRecord* pvalue,
                           const char* elemName)
{
  int stat;
  if (elemName == NULL) elemName = "PersonnelRecord";

  stat = xerEncStartElement(pctxt, elemName, NULL);
  if (stat != 0) return ENC_FAIL(pctxt, stat);
  pctxt->indentLevel++;

  /* With number 51 and title "Director", canonical output is name, 51, Director; otherwise it is
     name, Director, 51. The last three components have the same order either way and are written
     once below. */
  if ((pctxt->optionFlags & FLAG_CANONICAL) != 0) {
    /* Tag order: name [APPLICATION 1], number [APPLICATION 2], then the
       context tags title [0], dateOfHire [1], nameOfSpouse [2], children [3]. */
    stat = xerEnc_Name(pctxt, &pvalue->name, "name");
    if (stat == 0) stat = xerEncInt(pctxt, pvalue->number, "number");
    if (stat == 0) stat = xerEncAscCharStr(pctxt, pvalue->title, "title");
  }
  else {
    stat = xerEnc_Name(pctxt, &pvalue->name, "name");
    if (stat == 0) stat = xerEncAscCharStr(pctxt, pvalue->title, "title");
    if (stat == 0) stat = xerEncInt(pctxt, pvalue->number, "number");
  }
  if (stat == 0) stat = xerEncAscCharStr(pctxt, pvalue->dateOfHire, "dateOfHire");
  if (stat == 0) stat = xerEnc_Name(pctxt, &pvalue->nameOfSpouse, "nameOfSpouse");
  if (stat == 0) stat = xerEnc_PersonnelRecord_children(pctxt, &pvalue->children);

  pctxt->indentLevel--;
  if (stat != 0) return ENC_FAIL(pctxt, stat);

  stat = xerEncEndElement(pctxt, elemName);
  if (stat != 0) return ENC_FAIL(pctxt, stat);
  return 0;
}

int xerEnc_PersonnelRecords(ASN1CTXT* pctxt, const PersonnelRecords* pvalue,
                            const char* elemName)
{
  int stat;
  uint32_t i;
  if (elemName == NULL) elemName = "PersonnelRecords";

  stat = xerEncStartElement(pctxt, elemName, NULL);
  if (stat != 0) return ENC_FAIL(pctxt, stat);
  pctxt->indentLevel++;

  /* Unlike children in a record, an empty list here still gets its start and end tags. */
  for (i = 0; i < pvalue->n && stat == 0; i++) {
    stat = xerEnc_PersonnelRecord(pctxt, &pvalue->elem[i], "PersonnelRecord");
  }

  pctxt->indentLevel--;
  if (stat != 0) return ENC_FAIL(pctxt, stat);

  stat = xerEncEndElement(pctxt, elemName);
  if (stat != 0) return ENC_FAIL(pctxt, stat);
  return 0;
}
