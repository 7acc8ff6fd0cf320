/* Types and encoders of AllTypesModule (AllTypes.asn1), in the form a
 * generator emits: one C struct per type, one XER encoder per type. The SAX
 * decode handler is in AllTypesDec.hpp. */
#ifndef ALLTYPES_H
#define ALLTYPES_H

#include <stdint.h>
#include <stdio.h>

#include "asn1xer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Colour ::= ENUMERATED { red, green, blue } */
typedef enum Colour { Colour_red = 0, Colour_green = 1, Colour_blue = 2 } Colour;

/* list SEQUENCE OF INTEGER */
typedef struct AllTypes_list {
  uint32_t n;
  int32_t* elem;
} AllTypes_list;

/* AllTypes ::= SEQUENCE */
typedef struct AllTypes {
  struct {
    unsigned utcTimePresent : 1;
    unsigned openPresent : 1;
    unsigned optIntPresent : 1;
  } m;
  int32_t int32;
  int64_t int64;
  const char* bigInt; /* decimal text of any size, "-" before a negative one */
  uint8_t flag;
  Colour colour;
  double real;
  ASN1DynOctStr octets;
  ASN1DynBitStr bits;
  ASN1OBJID oid;
  ASN1OBJID relOid;
  const char* utf8;
  Asn116BitCharString bmp;
  Asn132BitCharString univ;
  const char* genTime;  /* the GeneralizedTime string, e.g. 20240229123456.789Z */
  const char* utcTime;  /* OPTIONAL; the UTCTime string, e.g. 991231235959Z */
  ASN1TOpenType open;   /* OPTIONAL; the XML of the value, as captured */
  int32_t optInt;       /* OPTIONAL */
  AllTypes_list list;
} AllTypes;

/* Writes the value as one element named elemName, or AllTypes when NULL, at
 * the context's indentLevel, which it leaves as it found it. 0 or the first
 * failing status. */
int xerEnc_AllTypes(ASN1CTXT* pctxt, const AllTypes* pvalue, const char* elemName);

/* Equality as values of the ASN.1 types: reals bit for bit except that every
 * NaN equals every NaN, big integers as numbers, bit strings by their bits,
 * absent OPTIONAL fields regardless of their content. */
int equal_AllTypes(const AllTypes* a, const AllTypes* b);
void print_AllTypes(FILE* out, const AllTypes* pvalue);

/* A value with every field present and none empty, for examples and as the
 * starting point of test values. */
extern const AllTypes allTypesSample;

#ifdef __cplusplus
}
#endif

#endif /* ALLTYPES_H */
