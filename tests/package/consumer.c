/* A C program built against an installed xerrt: writes the Msg document
   indented into the context's growable buffer and canonical into a buffer
   of its own, and prints both, one per line. */
#include <stdio.h>

#include "asn1xer.h"

static int writeMsg(ASN1CTXT* ctx, int withDeclaration)
{
  int stat = 0;
  if (withDeclaration) stat = xerEncStartDocument(ctx);
  if (stat == 0) stat = xerEncStartElement(ctx, "Msg", NULL);
  ctx->indentLevel = 1;
  if (stat == 0) stat = xerEncAscCharStr(ctx, "5", "a");
  ctx->indentLevel = 0;
  if (stat == 0) stat = xerEncEndElement(ctx, "Msg");
  if (stat == 0) stat = xerEncEndDocument(ctx);
  return stat;
}

static int fail(ASN1CTXT* ctx)
{
  char trace[512];
  rtErrFormatTrace(ctx, trace, sizeof trace);
  fprintf(stderr, "%s", trace);
  rtFreeContext(ctx);
  return 1;
}

int main(void)
{
  ASN1CTXT ctx;
  unsigned char fixed[64];

  if (rtInitContext(&ctx, NULL) != 0) return 1;
  if (xerSetEncBufPtr(&ctx, NULL, 0, 0) != 0 || writeMsg(&ctx, 1) != 0) return fail(&ctx);
  printf("%s\n", (const char*)xerGetMsgPtr(&ctx));
  rtFreeContext(&ctx);

  if (rtInitContext(&ctx, NULL) != 0) return 1;
  if (xerSetEncBufPtr(&ctx, fixed, sizeof fixed, 1) != 0 || writeMsg(&ctx, 0) != 0) return fail(&ctx);
  printf("%.*s\n", (int)xerGetMsgLen(&ctx), (const char*)xerGetMsgPtr(&ctx));
  rtFreeContext(&ctx);
  return 0;
}
