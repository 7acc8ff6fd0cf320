#ifndef ASN1XEROBJID_H
#define ASN1XEROBJID_H

/* Object identifier and relative object identifier codecs. */

#include "asn1rt.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ASN1_MAX_ARCS 128

/* Object identifier (or relative identifier) with 32-bit arcs. */
typedef struct ASN1OBJID {
  uint32_t arcCount;
  uint32_t arcs[ASN1_MAX_ARCS];
} ASN1OBJID;

/* Object identifier with 64-bit arcs. */
typedef struct ASN1OID64 {
  uint32_t arcCount;
  uint64_t arcs[ASN1_MAX_ARCS];
} ASN1OID64;

/* Writes an OBJECT IDENTIFIER as dotted decimal (1.2.840.113549). A null
   name selects "OBJECT_IDENTIFIER"; an empty name writes the text alone.
   ERR_BAD_OBJID, with nothing written, for a null record, fewer than 2 or
   more than 128 arcs, a first arc above 2, or a second arc above 39 under a
   first arc of 0 or 1. */
XER_API int xerEncObjId(ASN1CTXT* pctxt, const ASN1OBJID* pvalue, const char* elemName);
XER_API int xerEncObjId64(ASN1CTXT* pctxt, const ASN1OID64* pvalue, const char* elemName);

/* Writes a RELATIVE-OID as dotted decimal; any arcs, none included (the
   element is then empty). A null name selects "RELATIVE_OID". ERR_BAD_OBJID
   for a null record or more than 128 arcs. */
XER_API int xerEncRelativeOID(ASN1CTXT* pctxt, const ASN1OBJID* pvalue, const char* elemName);

/* Reads dotted decimal text at msgBuffer.data + index into the record. White
   space may stand before and after the value, nowhere inside; leading zeros
   are accepted. ERR_BAD_OBJID for empty text, a character out of place, an
   arc too wide for the record, more than 128 arcs, or (object identifiers)
   a breach of the first-arc rules of the encoders; the record then holds
   the arcs read so far. A relative identifier may have one arc. */
XER_API int xerDecObjId(ASN1CTXT* pctxt, ASN1OBJID* pvalue);
XER_API int xerDecObjId64(ASN1CTXT* pctxt, ASN1OID64* pvalue);
XER_API int xerDecRelativeOID(ASN1CTXT* pctxt, ASN1OBJID* pvalue);

#ifdef __cplusplus
}
#endif

#endif /* ASN1XEROBJID_H */
