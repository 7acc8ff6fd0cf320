#ifndef ASN1RTTIME_H
#define ASN1RTTIME_H

/* Time values: GeneralizedTime, UTCTime and XML dateTime text.

   The parse functions read a whole text into a broken-down date-time record
   (nothing may follow the value) and leave the record unchanged on failure.
   Malformed text fails with ERR_BAD_VALUE; well-formed text whose fields name
   no real time (month 13, Feb 30, Feb 29 of a common year, hour 24 or more,
   minute or second 60 or more, an offset beyond its limit) with
   ERR_BAD_DATETIME. Leap seconds are not represented: second 60 is refused.
   Dates are those of the proleptic Gregorian calendar; nothing depends on
   the locale or on a time zone database.

   The make functions write the text of a record. Given outSize 0 they take
   the string from the context's heap and set *ppOut to it; otherwise *ppOut
   points at a caller's buffer of outSize bytes, which must hold the text and
   its NUL (ERR_BUF_OVERFLOW, nothing written). A record whose fields name no
   real time fails with ERR_BAD_DATETIME; one the target form cannot express
   (a year outside its range, a fraction in a UTCTime), or with a fraction
   that is not digits or an unknown zone kind, with ERR_BAD_VALUE.
   ERR_BAD_PARAM for a null record or pointer, ERR_NO_MEMORY. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Digits of a fraction of a second that a record holds. */
#define ASN1_DT_FRAC_MAX 19

/* Zone of a time. */
#define ASN1_TZ_LOCAL   0  /* no zone given: local time, kept as such */
#define ASN1_TZ_UTC     1  /* "Z" */
#define ASN1_TZ_OFFSET  2  /* a differential from UTC, tzOffset */

/* A broken-down date and time. */
typedef struct ASN1DateTime {
  int32_t year;        /* astronomical year: 0 is 1 BC; GeneralizedTime 0 to 9999 */
  uint8_t month;       /* 1 to 12 */
  uint8_t day;         /* 1 to the length of the month */
  uint8_t hour;        /* 0 to 23 */
  uint8_t minute;      /* 0 to 59 */
  uint8_t second;      /* 0 to 59 */
  uint8_t tzKind;      /* ASN1_TZ_LOCAL, ASN1_TZ_UTC or ASN1_TZ_OFFSET */
  int16_t tzOffset;    /* minutes east of UTC with ASN1_TZ_OFFSET, -1439 to 1439 */
  char fraction[ASN1_DT_FRAC_MAX + 1]; /* decimal digits of the fraction of a second,
                                          no trailing zeros; empty for none */
} ASN1DateTime;

/* Reads a GeneralizedTime: YYYYMMDDhh[mm[ss]], then optionally a fraction of
   the last unit given after "." or ",", then "Z", "+hh", "-hh", "+hhmm",
   "-hhmm" or nothing (local time). A fraction of an hour or a minute is
   carried down into minutes, seconds and a fraction of a second. */
XER_API int rtParseGeneralizedTime(ASN1CTXT* pctxt, const char* value, ASN1DateTime* pvalue);

/* Reads a UTCTime: YYMMDDhhmm[ss] then "Z", "+hhmm" or "-hhmm". Years 50 to
   99 are 1950 to 1999, years 00 to 49 are 2000 to 2049. */
XER_API int rtParseUTCTime(ASN1CTXT* pctxt, const char* value, ASN1DateTime* pvalue);

/* Reads an XML Schema dateTime: [-]YYYY-MM-DDThh:mm:ss[.s+][Z|(+|-)hh:mm],
   with XML white space around it. The year has four digits or more (no
   leading zero then; at most nine). Offsets reach 14:00. 24:00:00 is the
   first instant of the next day. */
XER_API int rtParseXmlDateTime(ASN1CTXT* pctxt, const char* value, ASN1DateTime* pvalue);

/* Writes the GeneralizedTime normal form: YYYYMMDDhhmmss, the fraction after
   "." when there is one, then "Z", "+hhmm", "-hhmm" or nothing for local time. */
XER_API int rtMakeGeneralizedTime(ASN1CTXT* pctxt, const ASN1DateTime* pvalue, char** ppOut,
                                  size_t outSize);

/* Writes the UTCTime normal form: YYMMDDhhmmss then "Z", "+hhmm" or "-hhmm".
   The year must lie in 1950 to 2049; local time and fractions are refused
   with ERR_BAD_VALUE. */
XER_API int rtMakeUTCTime(ASN1CTXT* pctxt, const ASN1DateTime* pvalue, char** ppOut,
                          size_t outSize);

/* Writes the XML Schema dateTime form: YYYY-MM-DDThh:mm:ss, the fraction
   after "." when there is one, then "Z", "+hh:mm", "-hh:mm" or nothing for
   local time. An offset beyond 14:00 has no such form: ERR_BAD_VALUE. */
XER_API int rtMakeXmlDateTime(ASN1CTXT* pctxt, const ASN1DateTime* pvalue, char** ppOut,
                              size_t outSize);

#ifdef __cplusplus
}
#endif

#endif /* ASN1RTTIME_H */
