#ifndef ASN1RT_H
#define ASN1RT_H

/* Base run-time layer: the context record, error recording, the memory heap,
   growable memory buffers, byte output and output streams, UTF-8 and the
   character-class table. */

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include "asn1rtdefs.h"
#include "asn1status.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------ */
/* Option flags and writer states                                           */

#define FLAG_OPEN_TYPE  0x80   /* set by setOpenType; read by generated code only */
#define FLAG_CANONICAL  0x200  /* CANONICAL-XER: no line breaks, no indentation */

#define WRITER_INITIAL    0  /* nothing written since the buffer or document began */
#define WRITER_START_TAG  1  /* a start tag, or a value written as an empty-element tag, was written last */
#define WRITER_CONTENT    2  /* an element's character content is being written */
#define WRITER_END_TAG    3  /* an element was completed last: an end tag or an empty-element tag */

/* ------------------------------------------------------------------------ */
/* Allocation                                                               */

/* Every byte of memory a context uses comes through one of these. Pass one as
   the initArg of rtInitContext to control a context's memory (a test can make
   its n-th allocation fail); null selects malloc, realloc and free. */
typedef struct OSRTAllocator {
  void* (*alloc)(void* arg, size_t nbytes);
  void* (*realloc)(void* arg, void* ptr, size_t nbytes);
  void  (*free)(void* arg, void* ptr);
  void* arg;
} OSRTAllocator;

/* The heap of a context. Its fields are the heap's own; use the rtMemHeap
   functions on the context's memHeap field. */
typedef struct OSRTMemHeap {
  const OSRTAllocator* alloc;
  void* blocks;          /* chain of bump blocks, newest first */
  unsigned char* free;   /* next free byte of the newest block */
  unsigned char* end;    /* end of the newest block */
  void* lastSmall;       /* last small allocation, which can be given back */
  void* large;           /* chain of allocations too large for a block */
} OSRTMemHeap;

/* ------------------------------------------------------------------------ */
/* Context record                                                           */

/* The message buffer: output of an encoding, or the text being decoded. */
typedef struct ASN1BUFFER {
  unsigned char* data;   /* first byte of the output memory or of the text */
  uint32_t index;        /* encoding: bytes written; decoding: offset of the text */
  uint32_t size;         /* encoding: capacity; decoding: text length without its NUL */
  int16_t bitOffset;
  uint8_t isDynamic;     /* the memory is the context's growable buffer */
} ASN1BUFFER;

typedef struct ASN1ErrLocn {
  const char* module;    /* source unit, "..\..\rtxersrc\xerEncInt" */
  int32_t lineno;        /* site within the unit */
} ASN1ErrLocn;

#define ASN_K_MAXERRSTK 8

/* Error information. status holds the last recorded status; stack holds the
   sites that recorded it, innermost first. */
typedef struct ASN1ErrInfo {
  int32_t status;
  uint8_t stkx;          /* sites recorded in stack */
  uint8_t lost;          /* sites not kept because the stack was full */
  ASN1ErrLocn stack[ASN_K_MAXERRSTK];
} ASN1ErrInfo;

struct OSRTStream;

/* Where the last decode through a generated C entry point failed: the
   element path (cut to fit, ending in "...") and the reader's position,
   0 when it gave none. Kept in the context, apart from its heap, so that
   freeing the heap leaves it. */
#define ASN_K_MAXERRPATH 256
typedef struct ASN1DecodeErrInfo {
  int32_t line;
  int32_t column;
  char path[ASN_K_MAXERRPATH];
} ASN1DecodeErrInfo;

typedef struct ASN1CTXT {
  void* memHeap;             /* handle of the heap; pass &memHeap to rtMemHeap functions */
  ASN1BUFFER msgBuffer;
  struct OSRTStream* stream; /* attached output stream, or null */
  ASN1ErrInfo errorInfo;
  uint16_t optionFlags;
  uint8_t indentLevel;       /* kept by the caller of the writer */
  uint8_t writerState;
  void* initArg;             /* the OSRTAllocator given to rtInitContext, or null */
  jmp_buf jmpBuf;            /* armed by the caller of a parse that captures open types */

  /* Base layer state; not for callers. */
  OSRTMemHeap heap;          /* memHeap points here */
  void** msgMemHeap;         /* heap of the growable message buffer, or null for the allocator */
  unsigned char* ownedBuf;   /* the growable message buffer, kept for reuse */
  uint32_t ownedSize;
  uint32_t maxTextSize;      /* rtCtxtSetMaxTextSize; 0: no limit */
  ASN1DecodeErrInfo decodeError; /* xerGetErrorPath, xerGetErrorPosition */
} ASN1CTXT;

/* ------------------------------------------------------------------------ */
/* Context                                                                  */

/* Initialises a context. initArg is null or a const OSRTAllocator* that serves
   every allocation of the context. Always succeeds for a non-null context;
   fails with ERR_BAD_PARAM for a null one. */
XER_API int rtInitContext(ASN1CTXT* pctxt, void* initArg);

/* Releases everything the context holds: heap, growable message buffer and
   stream (which is flushed, and closed when the context opened it). The
   context may be initialised again afterwards. */
XER_API void rtFreeContext(ASN1CTXT* pctxt);

/* Installs a message buffer with index 0. Given memory, the buffer is that
   memory of the given size, fixed. Given null, it is the context's growable
   buffer with at least size bytes (a default when 0), valid at once; it
   fails with ERR_NO_MEMORY. */
XER_API int rtInitContextBuffer(ASN1CTXT* pctxt, unsigned char* bufaddr, uint32_t bufsiz);

XER_API void rtCtxtSetFlag(ASN1CTXT* pctxt, uint16_t mask);
XER_API void rtCtxtClearFlag(ASN1CTXT* pctxt, uint16_t mask);
XER_API int  rtCtxtTestFlag(const ASN1CTXT* pctxt, uint16_t mask);

/* Makes the context take the memory of its growable message buffer from the
   heap of srcctxt, so that a message outlives the context; srcctxt must
   outlive every use of that message. */
XER_API void rtCtxtSetMsgMemHeap(ASN1CTXT* pctxt, ASN1CTXT* srcctxt);

/* Limits the bytes that one memory buffer owned by the context holds: the
   text of one element while a handler collects it. Text past the limit is
   refused with ERR_TOO_BIG before it is copied; 0, the default, sets no
   limit. A buffer never grows past the limit and one byte for the NUL that
   ends the text. */
XER_API void rtCtxtSetMaxTextSize(ASN1CTXT* pctxt, uint32_t nbytes);
XER_API uint32_t rtCtxtGetMaxTextSize(const ASN1CTXT* pctxt);

/* ------------------------------------------------------------------------ */
/* Errors                                                                   */

/* Records a failure: the status, and the unit and site that report it.
   A status other than the one recorded last starts a new trace; the same
   status adds the site to the trace. Returns stat. */
XER_API int rtErrSetData(ASN1ErrInfo* pErrInfo, int stat, const char* module, int lineno);

/* Forgets the recorded failure: status 0, empty trace. */
XER_API void rtErrReset(ASN1CTXT* pctxt);

/* The name of a status code ("ERR_BAD_VALUE"), or null for an unknown one. */
XER_API const char* rtErrStatusName(int stat);

/* A short description of a status code; "unknown status" for an unknown one. */
XER_API const char* rtErrStatusText(int stat);

/* Formats the recorded failure as text: one line with the status, its name
   and description, then one line per recorded site, innermost first. Writes
   at most bufsize bytes, NUL included, and returns the length of the whole
   text (as snprintf does). With no failure recorded the text is empty. */
XER_API size_t rtErrFormatTrace(const ASN1CTXT* pctxt, char* buf, size_t bufsize);

/* ------------------------------------------------------------------------ */
/* Memory heap                                                              */

/* Takes nbytes from the heap, aligned for any type; null when memory runs
   out. A request of 0 bytes gives a valid, distinct pointer. */
XER_API void* rtMemHeapAlloc(void** ppvMemHeap, size_t nbytes);

/* The same, with the memory set to zero. */
XER_API void* rtMemHeapAllocZ(void** ppvMemHeap, size_t nbytes);

/* Resizes memory taken from the heap, keeping its contents; null ptr acts as
   rtMemHeapAlloc. Null when memory runs out; ptr is then still valid. */
XER_API void* rtMemHeapRealloc(void** ppvMemHeap, void* ptr, size_t nbytes);

/* Gives memory back to the heap where it cheaply can (the last small
   allocation, or a large one); otherwise it stays until the heap is freed.
   Null is ignored. */
XER_API void rtMemHeapFreePtr(void** ppvMemHeap, void* ptr);

/* Releases every allocation of the heap at once while keeping the context
   usable; a handler streaming a long document calls it after each record.
   One block is kept for reuse. */
XER_API void rtMemHeapFreeAll(void** ppvMemHeap);

/* A mark of the heap where it stands, or null when memory runs out:
   rtMemHeapFreeToMark then releases every allocation made after it and
   keeps those made before, so that a handler may free one item of a list
   while the value around it stays. The mark stays valid for further
   releases; it is memory of the heap itself, freed by rtMemHeapFreePtr or
   with the rest by rtMemHeapFreeAll (after which it must not be used).
   A small allocation made before the mark that grows after it moves to
   memory after the mark, released with it. */
XER_API void* rtMemHeapMark(void** ppvMemHeap);
XER_API void rtMemHeapFreeToMark(void** ppvMemHeap, void* mark);

/* ------------------------------------------------------------------------ */
/* Memory buffers                                                           */

/* A growable byte buffer; its memory comes from the owner context's
   allocator, not from its heap, so rtMemHeapFreeAll leaves it intact. */
typedef struct ASN1MemBuf {
  ASN1CTXT* ownerCtxt;     /* receives error records; supplies the allocator */
  unsigned char* buffer;
  uint32_t bufsize;        /* capacity of buffer */
  uint32_t segsize;        /* least growth step */
  uint32_t startIndex;     /* first byte of the data */
  uint32_t usedCount;      /* end of the data, counted from buffer */
  int16_t bitOffset;       /* bits used in the last octet, 0 when whole */
  uint8_t isDynamic;       /* buffer was allocated here and is freed here */
  uint32_t callerState;    /* free for the caller */
} ASN1MemBuf;

/* Initialises an empty buffer owned by pctxt; segsize 0 selects a default. */
XER_API void rtMemBufInit(ASN1CTXT* pctxt, ASN1MemBuf* pMemBuf, uint32_t segsize);

/* Releases the buffer's memory and empties it. */
XER_API void rtMemBufFree(ASN1MemBuf* pMemBuf);

/* Empties the buffer, keeping its memory. */
XER_API void rtMemBufReset(ASN1MemBuf* pMemBuf);

/* Makes room for nbytes more at usedCount. ERR_NO_MEMORY; ERR_TOO_BIG when
   the data would pass the owner's limit (rtCtxtSetMaxTextSize) by more than
   one byte, the room of a NUL. */
XER_API int rtMemBufPreAllocate(ASN1MemBuf* pMemBuf, uint32_t nbytes);

/* Appends nbytes at usedCount. ERR_NO_MEMORY; ERR_TOO_BIG, with nothing
   appended, when the data would pass the owner's limit. */
XER_API int rtMemBufAppend(ASN1MemBuf* pMemBuf, const void* pdata, uint32_t nbytes);

/* Appends nbytes bytes of the given value (a NUL after collected text).
   ERR_NO_MEMORY; ERR_TOO_BIG as rtMemBufPreAllocate. */
XER_API int rtMemBufSet(ASN1MemBuf* pMemBuf, int value, uint32_t nbytes);

/* Removes nbytes starting fromOffset bytes after startIndex; what follows
   moves down. A range beyond the data is cut at its end. Returns 0. */
XER_API int rtMemBufCut(ASN1MemBuf* pMemBuf, uint32_t fromOffset, uint32_t nbytes);

/* ------------------------------------------------------------------------ */
/* Output                                                                   */

/* Slow path of rtWriteBytes: grows a growable buffer, refuses what does not
   fit a fixed one, or passes the bytes to the attached stream. */
XER_API int rtWriteBytesSlow(ASN1CTXT* pctxt, const void* data, size_t nbytes);

/* Appends nbytes to the message buffer at msgBuffer.index, or to the stream.
   A growable buffer grows as needed (ERR_NO_MEMORY). Into a fixed buffer the
   write is all or nothing: one that does not fit writes nothing and fails
   with ERR_BUF_OVERFLOW. A stream failure gives ERR_WRITE_FAILED. With
   neither buffer nor stream (after rtStreamClose, or before any was set)
   every write fails with ERR_NO_STREAM. */
XER_INLINE int rtWriteBytes(ASN1CTXT* pctxt, const void* data, size_t nbytes)
{
  ASN1BUFFER* b = &pctxt->msgBuffer;
  if (nbytes <= (size_t)(b->size - b->index)) {
    if (nbytes != 0) memcpy(b->data + b->index, data, nbytes);
    b->index += (uint32_t)nbytes;
    return 0;
  }
  return rtWriteBytesSlow(pctxt, data, nbytes);
}

/* ------------------------------------------------------------------------ */
/* Output streams                                                           */

#define OSRTSTRMF_INPUT   1
#define OSRTSTRMF_OUTPUT  2

/* A device behind a stream. write is given every staged run of bytes; flush
   (may be null) pushes the device's own buffering out; close (may be null) is
   called when the context releases the stream. Each returns 0 or a negative
   status. */
typedef struct OSRTStreamOps {
  int (*write)(void* handle, const unsigned char* data, size_t nbytes);
  int (*flush)(void* handle);
  int (*close)(void* handle);
} OSRTStreamOps;

/* Attaches an output device to the context; bytes are staged in a buffer of
   bufsize bytes (0: every rtWriteBytes reaches the device as one write).
   A stream already attached is closed first. ERR_BAD_MODE for a mode other
   than OSRTSTRMF_OUTPUT, ERR_NO_MEMORY. */
XER_API int rtStreamAttach(ASN1CTXT* pctxt, const OSRTStreamOps* ops, void* handle,
                           size_t bufsize, int mode);

/* Opens (creates or empties) the named file for output and attaches it; the
   context closes it when the stream is released. ERR_OPEN_FAILED. */
XER_API int rtStreamFileOpen(ASN1CTXT* pctxt, const char* pFilename, int mode);

/* Attaches an open file for output; it is flushed but not closed when the
   stream is released. */
XER_API int rtStreamFileAttach(ASN1CTXT* pctxt, FILE* pFile, int mode);

/* Attaches a connected socket for output; bytes are sent with send(2). A
   send timeout (SO_SNDTIMEO) bounds the wait for a peer that stops reading:
   a blocking socket ends the write when send gives EAGAIN, a non-blocking
   one waits for room at most that long (without limit when none is set).
   Either end, and a peer that has gone away, gives ERR_WRITE_FAILED
   (rtStreamErrno tells why), never SIGPIPE, whatever the process's SIGPIPE
   disposition. The socket stays the caller's: it is not closed when the
   stream is released. ERR_BAD_PARAM for a descriptor that is no socket. */
XER_API int rtStreamSocketAttach(ASN1CTXT* pctxt, int socketFd, int mode);

/* Writes out everything staged and flushes the device. ERR_NO_STREAM when
   no stream is attached, ERR_WRITE_FAILED. */
XER_API int rtStreamBufFlush(ASN1CTXT* pctxt);

/* Flushes, closes and detaches the stream. The context is then left with no
   message buffer: every later write fails with ERR_NO_STREAM until a buffer
   (rtInitContextBuffer) or a stream is set. Returns the first failure; the
   stream is released whatever happens. No stream attached: 0. */
XER_API int rtStreamClose(ASN1CTXT* pctxt);

/* The errno that the attached stream's device left at its first failure
   (EPIPE for a peer gone, EAGAIN for a send timeout that ran out, EFBIG,
   ENOSPC); 0 when it has not failed, gave none, or no stream is attached. */
XER_API int rtStreamErrno(const ASN1CTXT* pctxt);

/* The bytes written to the attached stream so far, those still staged
   included; 0 when no stream is attached. */
XER_API uint64_t rtStreamBytesWritten(const ASN1CTXT* pctxt);

/* ------------------------------------------------------------------------ */
/* UTF-8                                                                    */

/* Number of characters in NUL-terminated UTF-8 text, or ERR_BAD_UTF8 when
   the text is not strict UTF-8 (RFC 3629). Null text has 0 characters. */
XER_API int32_t rtUTF8Len(const unsigned char* text);

/* Decodes one character from at most *psize bytes; sets *psize to the bytes
   used and returns the character, or records and returns ERR_BAD_UTF8 for
   anything RFC 3629 refuses (overlong forms, surrogates, values above
   U+10FFFF, bad or missing continuation bytes); *psize is then unchanged.
   pctxt may be null; null bytes or psize give ERR_BAD_PARAM. */
XER_API int32_t rtUTF8DecodeChar(ASN1CTXT* pctxt, const unsigned char* bytes, size_t* psize);

/* Bytes of the UTF-8 form of a character: 1 to 4, or 0 for a value that is
   no Unicode scalar value (a surrogate or above U+10FFFF). */
XER_API size_t rtUTF8CharSize(uint32_t ch);

/* Writes the UTF-8 form of ch into out, which has room bytes. Returns the
   bytes written, ERR_BAD_CHAR_VALUE for a surrogate or a value above
   U+10FFFF, or ERR_BUF_OVERFLOW when room is too small (or out is null);
   nothing is written on failure. */
XER_API int rtUTF8EncodeChar(uint32_t ch, unsigned char* out, size_t room);

/* ------------------------------------------------------------------------ */
/* Character classes                                                        */

#define CC_UPPER    0x01  /* A to Z */
#define CC_LOWER    0x02  /* a to z */
#define CC_DIGIT    0x04  /* 0 to 9 */
#define CC_SPACE    0x08  /* 0x09 to 0x0D and 0x20 */
#define CC_PUNCT    0x10  /* printable 0x21 to 0x7E that are neither letters nor digits */
#define CC_CONTROL  0x20  /* 0x00 to 0x1F and 0x7F */
#define CC_HEX      0x40  /* A to F and a to f */
#define CC_BLANK    0x80  /* 0x20 only */

/* Class masks indexed by the unsigned byte; bytes 0x80 to 0xFF are in no class. */
XER_API extern const unsigned char charClassTable[256];

#define OS_ISSPACE(c)  ((charClassTable[(unsigned char)(c)] & CC_SPACE) != 0)
#define OS_ISDIGIT(c)  ((charClassTable[(unsigned char)(c)] & CC_DIGIT) != 0)
#define OS_ISXDIGIT(c) ((charClassTable[(unsigned char)(c)] & (CC_DIGIT | CC_HEX)) != 0)

/* ------------------------------------------------------------------------ */
/* Character string records                                                 */

typedef struct Asn116BitCharString {
  uint32_t charCount;
  uint16_t* data;
} Asn116BitCharString;

typedef struct Asn132BitCharString {
  uint32_t charCount;
  uint32_t* data;
} Asn132BitCharString;

#ifdef __cplusplus
}
#endif

/* The base layer's value families. */
#include "asn1rtBigInt.h"
#include "asn1rtReal.h"
#include "asn1rtBits.h"
#include "asn1rtTime.h"

#endif /* ASN1RT_H */
