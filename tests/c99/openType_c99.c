/* The open-type capture handler from plain C, where its non-local exit is
   sound: the callbacks called directly and installed in libexpat, with the
   n-th allocation of the parent context failing. Every run that jumps must
   leave the parent's status and trace set, the capture releasable and,
   after the parent is released, no allocation behind. Exits non-zero on
   the first mismatch. */
#include <expat.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "asn1xer.h"

static int failures = 0;

static void expect(int ok, const char* what, long failAt)
{
  if (!ok) {
    fprintf(stderr, "FAILED: %s (allocation %ld failing)\n", what, failAt);
    ++failures;
  }
}

/* An allocator whose n-th call fails (0: none), counting what is live. */
typedef struct FailingHeap {
  OSRTAllocator ops;
  long failAt;
  long calls;
  long live;
} FailingHeap;

static void* fhAlloc(void* arg, size_t n)
{
  FailingHeap* h = (FailingHeap*)arg;
  void* p;
  if (++h->calls == h->failAt) return NULL;
  p = malloc(n ? n : 1);
  if (p != NULL) ++h->live;
  return p;
}

static void* fhRealloc(void* arg, void* ptr, size_t n)
{
  FailingHeap* h = (FailingHeap*)arg;
  if (ptr == NULL) return fhAlloc(arg, n);
  if (++h->calls == h->failAt) return NULL;
  return realloc(ptr, n ? n : 1);
}

static void fhFree(void* arg, void* ptr)
{
  FailingHeap* h = (FailingHeap*)arg;
  if (ptr != NULL) {
    --h->live;
    free(ptr);
  }
}

static void fhInit(FailingHeap* h, long failAt)
{
  h->ops.alloc = fhAlloc;
  h->ops.realloc = fhRealloc;
  h->ops.free = fhFree;
  h->ops.arg = h;
  h->failAt = failAt;
  h->calls = 0;
  h->live = 0;
}

/* The content: an element with attributes, character data long enough to
   move the capture buffer twice, markup characters and an empty element. */
#define FILL 5000
static char fill[FILL + 1];
static char expectedText[FILL + 200];
static char document[FILL + 200];

static void makeTexts(void)
{
  memset(fill, 'f', FILL);
  fill[FILL] = '\0';
  sprintf(expectedText, "<v form=\"hex\" q=\"&quot;&#9;\">%s a &lt; b<e/></v>", fill);
  sprintf(document, "<v form='hex' q='\"&#9;'>%s a &lt; b<e></e></v>", fill);
}

static const char* hexAttrs[] = {"form", "hex", "q", "\"\t", NULL};

/* The events of the content through the record's callbacks. */
static void feedDirect(ASN1SAXOpenTypeHandler* h)
{
  h->startElement(h, "v", hexAttrs);
  h->characters(h, fill, FILL / 2);
  h->characters(h, fill + FILL / 2, FILL - FILL / 2);
  h->characters(h, " a < b", 6);
  h->startElement(h, "e", NULL);
  h->endElement(h, "e");
  h->endElement(h, "v");
}

/* Everything that the jump may leave behind lives outside the frame that
   calls setjmp, so nothing needs to be volatile. */
typedef struct Run {
  FailingHeap heap;
  ASN1CTXT parent;
  ASN1SAXOpenTypeHandler handler;
  ASN1TOpenType value;
  XML_Parser parser;
  int jumped;
} Run;

static int viaExpat = 0;

static void capture(Run* r)
{
  int stat;
  memset(&r->handler, 0, sizeof r->handler);
  r->parser = NULL;
  stat = setjmp(r->parent.jmpBuf);
  if (stat != 0) {
    r->jumped = stat;
    return;
  }
  asn1Sax_XEROpenType_init(&r->parent, &r->handler, &r->value);
  if (viaExpat) {
    r->parser = XML_ParserCreate(NULL);
    XML_SetUserData(r->parser, &r->handler);
    XML_SetElementHandler(r->parser, asn1Sax_XEROpenType_startElement,
                          asn1Sax_XEROpenType_endElement);
    XML_SetCharacterDataHandler(r->parser, asn1Sax_XEROpenType_characters);
    if (XML_Parse(r->parser, document, (int)strlen(document), 1) != XML_STATUS_OK) {
      fprintf(stderr, "expat: %s\n", XML_ErrorString(XML_GetErrorCode(r->parser)));
      ++failures;
    }
  } else {
    feedDirect(&r->handler);
  }
}

/* One capture with the n-th allocation failing. 1 when it jumped. */
static int runOnce(long failAt, long* calls)
{
  static Run r;
  char trace[1024];
  memset(&r, 0, sizeof r);
  fhInit(&r.heap, failAt);
  expect(rtInitContext(&r.parent, &r.heap.ops) == 0, "rtInitContext", failAt);
  capture(&r);
  if (r.parser != NULL) XML_ParserFree(r.parser);
  if (r.jumped != 0) {
    expect(r.jumped == ERR_NO_MEMORY, "the jump carries ERR_NO_MEMORY", failAt);
    expect(r.parent.errorInfo.status == r.jumped, "the status is recorded on the parent", failAt);
    rtErrFormatTrace(&r.parent, trace, sizeof trace);
    expect(strstr(trace, "ASN1SAX_XEROpenType") != NULL, "the trace names the capture unit",
           failAt);
  } else {
    expect(r.handler.state == 3 && r.handler.level == 0, "the capture is complete", failAt);
    expect(r.value.octetCount == strlen(expectedText) &&
               memcmp(r.value.data, expectedText, r.value.octetCount) == 0,
           "the captured text", failAt);
    expect(r.parent.errorInfo.status == 0, "nothing recorded", failAt);
  }
  asn1Sax_XEROpenType_free(&r.parent, &r.handler);
  if (r.jumped == 0) {
    /* The text is in the parent's heap and survives the capture context. */
    expect(memcmp(r.value.data, expectedText, r.value.octetCount) == 0, "the text after free",
           failAt);
  }
  *calls = r.heap.calls;
  rtFreeContext(&r.parent);
  expect(r.heap.live == 0, "nothing left allocated", failAt);
  return r.jumped != 0;
}

static void sweep(const char* how)
{
  long calls = 0, total = 0, n, jumps = 0;
  runOnce(0, &total);
  expect(total > 2, "the capture allocates more than once", 0);
  for (n = 1; n <= total; ++n) jumps += runOnce(n, &calls);
  /* The first allocation is the capture buffer of init; its failure is
     made good by the first write, so every later one is the one to jump. */
  expect(jumps == total - 1, "every failing allocation but init's ends the capture", total);
  printf("%s: %ld allocations, %ld jumps\n", how, total, jumps);
}

int main(void)
{
  makeTexts();
  viaExpat = 0;
  sweep("callbacks");
  viaExpat = 1;
  sweep("expat");
  if (failures == 0) printf("C99 open-type capture checks passed\n");
  return failures == 0 ? 0 : 1;
}
