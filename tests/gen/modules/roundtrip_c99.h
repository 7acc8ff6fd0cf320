/* The check of the C99 programs over the generated code of one module: a
   value written as CANONICAL-XER through the C interface alone and compared
   byte for byte, then decoded through both readers and compared as a
   value. */
#ifndef XERRT_TESTS_ROUNDTRIP_C99_H
#define XERRT_TESTS_ROUNDTRIP_C99_H

#include <stdio.h>
#include <string.h>

#include "asn1xer.h"

static int failures = 0;

static void expect(int ok, const char* what)
{
  if (!ok) {
    fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

typedef int (*Encoder)(ASN1CTXT* pctxt, const void* pvalue);
typedef int (*Decoder)(ASN1CTXT* pctxt, const char* reader, const unsigned char* data, size_t length,
                       void* pvalue);
typedef int (*Equal)(const void* a, const void* b);

/* out is a value of the same type, size bytes, decoded into. */
static void roundTrip(Encoder enc, Decoder dec, Equal eq, const void* pvalue, void* out, size_t size,
                      const char* want, const char* what)
{
  static const char* const readers[] = {"libxml2", "expat", "builtin"};
  ASN1CTXT ctx, dctx;
  int stat;
  size_t len = strlen(want), i;
  expect(rtInitContext(&ctx, NULL) == 0, "rtInitContext");
  expect(xerSetEncBufPtr(&ctx, NULL, 0, 1) == 0, "xerSetEncBufPtr canonical");
  stat = enc(&ctx, pvalue);
  if (stat == 0) stat = xerEncEndDocument(&ctx);
  expect(stat == 0, what);
  if (stat == 0) {
    const unsigned char* msg = xerGetMsgPtr(&ctx);
    int same = xerGetMsgLen(&ctx) == (int32_t)len && memcmp(msg, want, len) == 0;
    if (!same) fprintf(stderr, "got %.*s\n", (int)xerGetMsgLen(&ctx), (const char*)msg);
    expect(same, what);
    for (i = 0; i < 2; ++i) {
      expect(rtInitContext(&dctx, NULL) == 0, "rtInitContext");
      memset(out, 0, size);
      stat = dec(&dctx, readers[i], msg, (size_t)xerGetMsgLen(&ctx), out);
      if (stat != 0) fprintf(stderr, "%s: %s at %s\n", what, rtErrStatusName(stat), xerGetErrorPath(&dctx));
      expect(stat == 0 && eq(pvalue, out), readers[i]);
      rtFreeContext(&dctx);
    }
  }
  rtFreeContext(&ctx);
}

/* The adapters from a type's functions to the shapes above. */
#define ROUNDTRIP_ADAPTERS(T)                                                                          \
  static int enc_##T(ASN1CTXT* pctxt, const void* pvalue) { return xerEnc_##T(pctxt, (const T*)pvalue, NULL); } \
  static int dec_##T(ASN1CTXT* pctxt, const char* reader, const unsigned char* data, size_t length,     \
                     void* pvalue)                                                                     \
  {                                                                                                    \
    return xerDecodeWith_##T(pctxt, reader, data, length, (T*)pvalue);                                 \
  }                                                                                                    \
  static int eq_##T(const void* a, const void* b) { return xerEqual_##T((const T*)a, (const T*)b); }

#endif
