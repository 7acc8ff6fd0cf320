#ifndef ASN1STATUS_H
#define ASN1STATUS_H

/* Status codes. Every function that can fail returns 0 for success or one of
   these negative codes. Codes above -100 are those of the XER layer; codes
   from -100 downward belong to the base run-time layer. */

#define ERR_NAME_NOT_FOUND   (-3)   /* a word names no entry of the caller's table */
#define ERR_BAD_OBJID        (-4)   /* invalid object identifier */
#define ERR_NO_MEMORY        (-12)  /* the heap or allocator gave no memory */
#define ERR_BAD_HEX          (-14)  /* a character that is not a hexadecimal digit */
#define ERR_BAD_BINARY       (-15)  /* a character other than 0, 1 or allowed white space */
#define ERR_BAD_REAL         (-16)  /* text that is not a valid real value */
#define ERR_STRING_OVERFLOW  (-17)  /* decoded value does not fit the caller's buffer */
#define ERR_BAD_VALUE        (-18)  /* not a valid value of its type */
#define ERR_BAD_PARAM        (-30)  /* invalid argument */
#define ERR_TOO_BIG          (-33)  /* a value or size too large: an integer for its width, a count or length for its field, a big integer beyond the conversion limit */
#define ERR_BAD_CHAR         (-34)  /* a character that does not belong in integer text */
#define ERR_BAD_STATE        (-35)  /* not valid now: a document ended with an element open, a parse started inside a parse */
#define ERR_BAD_BASE64       (-43)  /* invalid base64 text */
#define ERR_NOT_SUPPORTED    (-99)  /* operation not available for this kind of buffer */

/* Base run-time layer. */
#define ERR_BUF_OVERFLOW     (-100) /* output does not fit the caller's fixed buffer; nothing was written */
#define ERR_BAD_UTF8         (-101) /* invalid UTF-8: bad lead or continuation byte, overlong form,
                                       surrogate, value above U+10FFFF or a truncated sequence; from
                                       the 8-bit string encoders also U+FFFE or U+FFFF */
#define ERR_WRITE_FAILED     (-102) /* the output device refused a write or a flush */
#define ERR_OPEN_FAILED      (-103) /* a file could not be opened */
#define ERR_BAD_MODE         (-104) /* a stream mode other than the ones supported */
#define ERR_READ_FAILED      (-105) /* the input device failed */
#define ERR_BAD_CHAR_VALUE   (-106) /* a value that is no Unicode scalar value, or U+FFFE or U+FFFF
                                       where XML must carry it */
#define ERR_NO_STREAM        (-107) /* the operation needs a stream attached to the context */
#define ERR_XML_PARSE        (-108) /* the XML reader stopped at malformed input */
#define ERR_XML_DTD          (-109) /* a document type declaration or an external entity, which the readers refuse */
#define ERR_BAD_DATETIME     (-110) /* an impossible date or time (a 13th month, Feb 30, hour 25) */
#define ERR_MISSING_ELEMENT  (-111) /* a mandatory component of a constructed value is missing */
#define ERR_UNEXPECTED_ELEMENT (-112) /* an element or text where none belongs: a component out of order or repeated */
#define ERR_CONSTRAINT       (-113) /* a value outside the constraints of its type */
#define ERR_XML_ENCODING     (-114) /* an XML declaration names an encoding other than UTF-8 */

#endif /* ASN1STATUS_H */
