/* Types and encoders of PersonnelRecordModule (PersonnelRecord.asn1), in the
 * form a generator emits: one C struct per type, one XER encoder per type.
 * The SAX decode handlers are in PersonnelRecordDec.hpp. */
#ifndef PERSONNELRECORD_H
#define PERSONNELRECORD_H

#include <stdint.h>
#include <stdio.h>

#include "asn1xer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Date ::= [APPLICATION 3] IMPLICIT VisibleString -- YYYYMMDD */
typedef const char* Date;

/* EmployeeNumber ::= [APPLICATION 2] IMPLICIT INTEGER */
typedef int32_t EmployeeNumber;

/* Name ::= [APPLICATION 1] IMPLICIT SEQUENCE */
typedef struct Name {
  const char* givenName;
  const char* initial;
  const char* familyName;
} Name;

/* ChildInformation ::= SET */
typedef struct ChildInformation {
  Name name;
  Date dateOfBirth;
} ChildInformation;

/* children [3] IMPLICIT SEQUENCE OF ChildInformation DEFAULT {} */
typedef struct PersonnelRecord_children {
  uint32_t n;
  ChildInformation* elem;
} PersonnelRecord_children;

/* PersonnelRecord ::= [APPLICATION 0] IMPLICIT SET */
typedef struct PersonnelRecord {
  Name name;
  const char* title;
  EmployeeNumber number;
  Date dateOfHire;
  Name nameOfSpouse;
  PersonnelRecord_children children; /* DEFAULT {}: n == 0 */
} PersonnelRecord;

/* PersonnelRecords ::= SEQUENCE OF PersonnelRecord */
typedef struct PersonnelRecords {
  uint32_t n;
  PersonnelRecord* elem;
} PersonnelRecords;

/* Encoders. Each writes the value as one element named elemName, or by the
 * type's own name when elemName is NULL, at the context's indentLevel, which
 * it leaves as it found it. CANONICAL-XER (FLAG_CANONICAL) puts the
 * components of a SET in tag order and leaves out a DEFAULT component that
 * holds its default value. 0 or the first failing status. */
int xerEnc_Name(ASN1CTXT* pctxt, const Name* pvalue, const char* elemName);
int xerEnc_ChildInformation(ASN1CTXT* pctxt, const ChildInformation* pvalue,
                            const char* elemName);
int xerEnc_PersonnelRecord(ASN1CTXT* pctxt, const PersonnelRecord* pvalue,
                           const char* elemName);
int xerEnc_PersonnelRecords(ASN1CTXT* pctxt, const PersonnelRecords* pvalue,
                            const char* elemName);

/* Value helpers: equality (strings by content, NULL equal only to NULL),
 * and a readable multi-line dump. */
int equal_Name(const Name* a, const Name* b);
int equal_ChildInformation(const ChildInformation* a, const ChildInformation* b);
int equal_PersonnelRecord(const PersonnelRecord* a, const PersonnelRecord* b);
int equal_PersonnelRecords(const PersonnelRecords* a, const PersonnelRecords* b);
void print_PersonnelRecord(FILE* out, const PersonnelRecord* pvalue);

/* The value of X.693 Annex A: John P Smith, number 51, with two children. */
extern const PersonnelRecord personnelAnnexA;

#ifdef __cplusplus
}
#endif

#endif /* PERSONNELRECORD_H */
