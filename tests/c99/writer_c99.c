/* Built as strict C99 (-std=c99 -pedantic-errors -Werror), so a C++ construct
   or a compiler extension in a public header breaks the build. Drives the
   writer from C and checks the bytes it produces and the error record of a
   failing call. Exits non-zero on the first mismatch. */
#include <stdio.h>
#include <string.h>

#include "asn1xer.h"

static const char indented[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Msg>\n   <a>5</a>\n</Msg>";
static const char canonical[] = "<Msg><a>5</a></Msg>";

static int failures = 0;

static void expect(int ok, const char* what)
{
  if (!ok) {
    fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

/* Names of known length, as generated code declares them. */
static const ASN1XERName msgName = XER_NAME("Msg");
static const ASN1XERName aName = XER_NAME("a");

/* The Msg document: element Msg holding the element a with the text 5; the
   names given as records when withRecords. */
static int writeMsg(ASN1CTXT* ctx, int withDeclaration, int withRecords)
{
  int stat = 0;
  if (withDeclaration) stat = xerEncStartDocument(ctx);
  if (stat == 0)
    stat = withRecords ? xerEncStartElementN(ctx, &msgName) : xerEncStartElement(ctx, "Msg", NULL);
  ctx->indentLevel = 1;
  if (stat == 0) stat = withRecords ? xerEncAscCharStrN(ctx, "5", &aName) : xerEncAscCharStr(ctx, "5", "a");
  ctx->indentLevel = 0;
  if (stat == 0) stat = withRecords ? xerEncEndElementN(ctx, &msgName) : xerEncEndElement(ctx, "Msg");
  if (stat == 0) stat = xerEncEndDocument(ctx);
  return stat;
}

/* The whole message equals text, and the NUL that ends it is not counted. */
static void expectMessage(ASN1CTXT* ctx, const char* text, const char* what)
{
  size_t len = strlen(text);
  const unsigned char* msg = xerGetMsgPtr(ctx);
  expect(xerGetMsgLen(ctx) == (int32_t)len, what);
  expect(msg != NULL && memcmp(msg, text, len) == 0, what);
  expect(msg != NULL && msg[len] == '\0', what);
}

int main(void)
{
  ASN1CTXT ctx;
  unsigned char fixed[sizeof canonical];
  char trace[512];

  /* Indented, with the XML declaration, into the context's growable buffer. */
  expect(rtInitContext(&ctx, NULL) == 0, "rtInitContext");
  expect(xerSetEncBufPtr(&ctx, NULL, 0, 0) == 0, "xerSetEncBufPtr growable");
  expect(writeMsg(&ctx, 1, 0) == 0, "indented document written");
  expectMessage(&ctx, indented, "indented document");
  rtFreeContext(&ctx);

  /* The same with the names as records. */
  expect(msgName.len == 3 && strcmp(msgName.tags, "<Msg></Msg>") == 0, "XER_NAME");
  expect(rtInitContext(&ctx, NULL) == 0, "rtInitContext");
  expect(xerSetEncBufPtr(&ctx, NULL, 0, 0) == 0, "xerSetEncBufPtr growable");
  expect(writeMsg(&ctx, 1, 1) == 0, "indented document written with records");
  expectMessage(&ctx, indented, "indented document with records");
  rtFreeContext(&ctx);

  /* Canonical into a caller buffer that holds the document and its NUL exactly. */
  expect(rtInitContext(&ctx, NULL) == 0, "rtInitContext");
  expect(xerSetEncBufPtr(&ctx, fixed, sizeof fixed, 1) == 0, "xerSetEncBufPtr fixed");
  expect(rtCtxtTestFlag(&ctx, FLAG_CANONICAL) != 0, "canonical flag set");
  expect(writeMsg(&ctx, 0, 1) == 0, "canonical document written");
  expectMessage(&ctx, canonical, "canonical document");
  expect(xerGetMsgPtr(&ctx) == fixed, "message is in the caller's buffer");
  rtFreeContext(&ctx);

  /* One byte short: the document fits but its NUL does not. The failure is
     recorded where it happened and readable from C. */
  expect(rtInitContext(&ctx, NULL) == 0, "rtInitContext");
  expect(xerSetEncBufPtr(&ctx, fixed, sizeof fixed - 1, 1) == 0, "xerSetEncBufPtr short");
  expect(writeMsg(&ctx, 0, 0) == ERR_BUF_OVERFLOW, "short buffer gives ERR_BUF_OVERFLOW");
  expect(ctx.errorInfo.status == ERR_BUF_OVERFLOW, "status recorded");
  expect(rtErrFormatTrace(&ctx, trace, sizeof trace) < sizeof trace, "trace fits");
  expect(strstr(trace, "ERR_BUF_OVERFLOW") != NULL, "trace names the status");
  expect(strstr(trace, "xerEncEndDocument") != NULL, "trace names xerEncEndDocument");
  rtFreeContext(&ctx);

  if (failures == 0) printf("C99 writer checks passed\n");
  return failures == 0 ? 0 : 1;
}
