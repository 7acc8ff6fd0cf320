/* A C99 program that encodes and decodes through the generated C entry
   points alone: a value written and read back through each reader, from
   memory, a named file and a FILE*; documents refused with their status,
   the element path and the reader's line; a missing file; a list's items
   through the callback from each source. Exits non-zero
   on the first mismatch's end. Built with CAPI_CORE_ONLY over code compiled
   with neither reader library, it runs the builtin reader alone and checks
   that the other names, and the plain forms, are ERR_NOT_SUPPORTED. */
#include <stdio.h>
#include <string.h>

#include "Constructs.h"

static int failures = 0;

static void expect(int ok, const char* what)
{
  if (!ok) {
    fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

#ifdef CAPI_CORE_ONLY
static const char* const readers[] = {"builtin"};
/* The plain forms read through libxml2, which is not there. */
#define DECODE_TREE(c, d, n, v) xerDecodeWith_Tree((c), "builtin", (d), (n), (v))
#define DECODE_FILE_TREE(c, f, v) xerDecodeFileWith_Tree((c), "builtin", (f), (v))
/* Files of its own: the two builds run side by side in one directory. */
#define FILE_PREFIX "capi_core_c99_"
#else
static const char* const readers[] = {NULL, "libxml2", "expat", "builtin"};
#define DECODE_TREE(c, d, n, v) xerDecode_Tree((c), (d), (n), (v))
#define DECODE_FILE_TREE(c, f, v) xerDecodeFile_Tree((c), (f), (v))
#define FILE_PREFIX "capi_c99_"
#endif
#define READER_NAME(r) ((r) != NULL ? (r) : "default")

/* A failure the entry points must report. */
struct BadCase {
  const char* doc;
  int status;
  const char* path;
  int32_t line; /* 0: none expected */
};

static const struct BadCase badCases[] = {
  /* An unknown component in the second item of a list. */
  {"<Tree><label>r</label><children>\n<Tree><label>a</label><children/></Tree>\n"
   "<Tree><label>b</label><bogus/></Tree></children></Tree>",
   ERR_NAME_NOT_FOUND, "/Tree/children/Tree[2]/bogus", 3},
  /* A mandatory component missing: the path is the element it ends. */
  {"<Tree>\n<children/>\n</Tree>", ERR_MISSING_ELEMENT, "/Tree", 3},
  /* The wrong document element. */
  {"<Expr/>", ERR_NAME_NOT_FOUND, "/Expr", 1},
  /* Malformed XML: the reader's position, no element at fault. */
  {"<Tree><label>r</label>\n<children></Tree>", ERR_XML_PARSE, NULL, 2},
};

/* What the item callback sees: the items expected, how many came, and the
   context whose heap it frees after each; stopAt (from 1) ends the decode. */
struct Items {
  const Outer* want;
  size_t count;
  size_t seen;
  size_t stopAt;
  int mismatch;
  ASN1CTXT* ctx;
};

static int onOuter(void* arg, const Outer* item)
{
  struct Items* it = (struct Items*)arg;
  if (it->seen >= it->count || !xerEqual_Outer(&it->want[it->seen], item)) it->mismatch = 1;
  ++it->seen;
  rtMemHeapFreeAll(&it->ctx->memHeap);
  return it->seen == it->stopAt ? -7 : 0;
}

/* A Choices document through the item callback in one of its three forms:
   0 from memory, 1 a file by name, 2 a FILE*. */
static int decodeItems(int form, ASN1CTXT* dec, const char* reader, const unsigned char* doc, size_t len,
                       struct Items* it)
{
  static const char fileName[] = FILE_PREFIX "items.xml";
  FILE* f;
  int stat;
  if (form == 0) return xerDecodeItems_Choices(dec, reader, doc, len, onOuter, it);
  f = form == 1 ? fopen(fileName, "wb") : tmpfile();
  if (f == NULL) return -1000;
  if (fwrite(doc, 1, len, f) != len) {
    fclose(f);
    return -1001;
  }
  if (form == 1) {
    if (fclose(f) != 0) return -1002;
    stat = xerDecodeFileItems_Choices(dec, reader, fileName, onOuter, it);
    remove(fileName);
    return stat;
  }
  rewind(f);
  stat = xerDecodeStreamItems_Choices(dec, reader, f, onOuter, it);
  fclose(f);
  return stat;
}

/* Each item of a Choices document through the callback, which frees the
   heap after each, in each form and through each reader: all items, a stop
   asked for by the callback, and a failure in the second item, reported
   with that item's path after the first was handed on. */
static void testItems(ASN1CTXT* dec)
{
  static const unsigned char octets[] = {0x01, 0x02};
  static const char badDoc[] = "<Choices><inner><num>-12</num></inner>\n"
                               "<inner><num>1x</num></inner></Choices>";
  static const char* const formNames[] = {"memory", "file", "FILE*"};
  Outer want[3];
  Choices list;
  ASN1CTXT enc;
  const unsigned char* doc;
  size_t len = 0;
  size_t r;
  int form, stat;
  memset(want, 0, sizeof want);
  want[0].t = Outer_inner;
  want[0].u.inner.t = Inner_num;
  want[0].u.inner.u.num = -12;
  want[1].t = Outer_deep_2;
  want[1].u.deep.t = Outer_deep_b;
  want[1].u.deep.u.b.octetCount = 2;
  want[1].u.deep.u.b.data = octets;
  want[2].t = Outer_inner;
  want[2].u.inner.t = Inner_text;
  want[2].u.inner.u.text = "t";
  list.n = 3;
  list.elem = want;
  expect(rtInitContext(&enc, NULL) == 0, "items: set up");
  stat = xerSetEncBufPtr(&enc, NULL, 0, 0);
  if (stat == 0) stat = xerEncStartDocument(&enc);
  if (stat == 0) stat = xerEnc_Choices(&enc, &list, NULL);
  if (stat == 0) stat = xerEncEndDocument(&enc);
  expect(stat == 0, "items: encode");
  doc = xerGetMsgPtr(&enc);
  if (stat == 0) len = (size_t)xerGetMsgLen(&enc);
  for (r = 0; r < sizeof readers / sizeof readers[0]; ++r) {
    for (form = 0; form < 3; ++form) {
      struct Items all = {want, 3, 0, 0, 0, NULL};
      struct Items two = {want, 3, 0, 2, 0, NULL};
      struct Items bad = {want, 1, 0, 0, 0, NULL};
      int32_t line = -1, column = -1;
      int ok;
      all.ctx = two.ctx = bad.ctx = dec;
      stat = decodeItems(form, dec, readers[r], doc, len, &all);
      ok = stat == 0 && all.seen == 3 && !all.mismatch;
      stat = decodeItems(form, dec, readers[r], doc, len, &two);
      ok = ok && stat == -7 && two.seen == 2 && !two.mismatch;
      stat = decodeItems(form, dec, readers[r], (const unsigned char*)badDoc, strlen(badDoc), &bad);
      xerGetErrorPosition(dec, &line, &column);
      ok = ok && stat == ERR_BAD_CHAR && bad.seen == 1 && !bad.mismatch && line == 2 &&
           strcmp(xerGetErrorPath(dec), "/Choices/inner[2]/num") == 0;
      if (!ok) {
        fprintf(stderr, "items, %s, %s: status %d path \"%s\" at %d; seen %u %u %u\n", READER_NAME(readers[r]),
                formNames[form], stat, xerGetErrorPath(dec), (int)line, (unsigned)all.seen, (unsigned)two.seen,
                (unsigned)bad.seen);
        expect(0, "items");
      }
    }
  }
  expect(xerDecodeStreamItems_Choices(dec, NULL, stdin, NULL, NULL) == ERR_BAD_PARAM, "items: null callback");
  expect(xerDecodeItems_Choices(dec, NULL, doc, len, NULL, NULL) == ERR_BAD_PARAM, "items: null callback");
  expect(xerDecodeFileItems_Choices(dec, NULL, NULL, onOuter, NULL) == ERR_BAD_PARAM, "items: null file name");
  expect(xerDecodeItems_Choices(NULL, NULL, doc, len, onOuter, NULL) == ERR_BAD_PARAM, "items: null context");
  rtFreeContext(&enc);
}

int main(void)
{
  Tree leaves[2] = {{.label = "a"}, {.label = "b"}};
  Tree root = {.label = "r", .children = {.n = 2, .elem = leaves}};
  ASN1CTXT enc, dec;
  const unsigned char* doc;
  size_t len;
  size_t i, r;
  int stat;
  Tree got;
  int32_t line = -1, column = -1;
  FILE* f;
  static const char fileName[] = FILE_PREFIX "tree.xml";

  expect(rtInitContext(&enc, NULL) == 0 && rtInitContext(&dec, NULL) == 0, "rtInitContext");
  stat = xerSetEncBufPtr(&enc, NULL, 0, 0);
  if (stat == 0) stat = xerEncStartDocument(&enc);
  if (stat == 0) stat = xerEnc_Tree(&enc, &root, NULL);
  if (stat == 0) stat = xerEncEndDocument(&enc);
  expect(stat == 0, "encode Tree");
  doc = xerGetMsgPtr(&enc);
  len = (size_t)xerGetMsgLen(&enc);

  /* From memory through each reader, into another context's heap. */
  for (r = 0; r < sizeof readers / sizeof readers[0]; ++r) {
    memset(&got, 0, sizeof got);
    stat = xerDecodeWith_Tree(&dec, readers[r], doc, len, &got);
    if (stat != 0) fprintf(stderr, "%s: status %d at %s\n", READER_NAME(readers[r]), stat, xerGetErrorPath(&dec));
    expect(stat == 0 && xerEqual_Tree(&root, &got), "memory round trip");
    expect(strcmp(xerGetErrorPath(&dec), "") == 0 && xerGetErrorPosition(&dec, &line, &column) == 0,
           "no failure recorded after success");
  }
  /* Decoding in the context that holds the encoded document leaves its
     message as it was. */
  memset(&got, 0, sizeof got);
  stat = DECODE_TREE(&enc, doc, len, &got);
  expect(stat == 0 && xerEqual_Tree(&root, &got), "decode in the encoding context");
  expect(xerGetMsgPtr(&enc) == doc && (size_t)xerGetMsgLen(&enc) == len, "message kept");

  /* A named file and a FILE*. */
  f = fopen(fileName, "wb");
  expect(f != NULL && fwrite(doc, 1, len, f) == len && fclose(f) == 0, "write the file");
  for (r = 0; r < sizeof readers / sizeof readers[0]; ++r) {
    memset(&got, 0, sizeof got);
    stat = xerDecodeFileWith_Tree(&dec, readers[r], fileName, &got);
    expect(stat == 0 && xerEqual_Tree(&root, &got), "file round trip");
    f = fopen(fileName, "rb");
    memset(&got, 0, sizeof got);
    stat = f != NULL ? xerDecodeStreamWith_Tree(&dec, readers[r], f, &got) : -1;
    expect(stat == 0 && xerEqual_Tree(&root, &got), "FILE* round trip");
    if (f != NULL) fclose(f);
  }
  remove(fileName);
  stat = DECODE_FILE_TREE(&dec, "no-such-dir/none.xml", &got);
  expect(stat == ERR_OPEN_FAILED, "missing file: ERR_OPEN_FAILED");
  expect(strcmp(xerGetErrorPath(&dec), "") == 0, "missing file: no path");

  /* Refused documents, through each reader. */
  for (i = 0; i < sizeof badCases / sizeof badCases[0]; ++i) {
    const struct BadCase* c = &badCases[i];
    for (r = 0; r < sizeof readers / sizeof readers[0]; ++r) {
      memset(&got, 0, sizeof got);
      stat = xerDecodeWith_Tree(&dec, readers[r], (const unsigned char*)c->doc, strlen(c->doc), &got);
      line = column = -1;
      xerGetErrorPosition(&dec, &line, &column);
      if (stat != c->status || (c->path != NULL && strcmp(xerGetErrorPath(&dec), c->path) != 0) ||
          line != c->line || (c->line > 0 && column <= 0)) {
        fprintf(stderr, "case %u, %s: status %d path \"%s\" at %d:%d\n", (unsigned)i,
                READER_NAME(readers[r]), stat, xerGetErrorPath(&dec), (int)line, (int)column);
        expect(0, "refused document");
      }
    }
  }
  testItems(&dec);

  /* Arguments the entry points refuse. */
  expect(xerDecodeWith_Tree(&dec, "sax", doc, len, &got) == ERR_BAD_PARAM, "unknown reader");
  expect(xerDecode_Tree(&dec, NULL, 3, &got) == ERR_BAD_PARAM, "null data");
  expect(xerDecodeStream_Tree(&dec, NULL, &got) == ERR_BAD_PARAM, "null FILE*");
  expect(xerDecode_Tree(NULL, doc, len, &got) == ERR_BAD_PARAM, "null context");
  expect(xerGetErrorPath(NULL) == NULL, "null context has no path");
#ifdef CAPI_CORE_ONLY
  {
    static const char* const absent[] = {NULL, "libxml2", "expat"};
    for (r = 0; r < sizeof absent / sizeof absent[0]; ++r)
      expect(xerDecodeWith_Tree(&dec, absent[r], doc, len, &got) == ERR_NOT_SUPPORTED, "a reader compiled out");
    expect(xerDecode_Tree(&dec, doc, len, &got) == ERR_NOT_SUPPORTED, "the plain form without libxml2");
  }
#endif

  rtFreeContext(&dec);
  rtFreeContext(&enc);
  return failures == 0 ? 0 : 1;
}
