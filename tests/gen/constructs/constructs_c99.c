/* A C99 program over the generated C: values built with designated
   initializers, written as CANONICAL-XER through the C interface alone and
   compared byte for byte, and compared as values. Exits non-zero on the
   first mismatch. */
#include <stdio.h>
#include <string.h>

#include "Constructs.h"

static int failures = 0;

/* A failure is counted and the run goes on, so a single run reports all mismatches. main turns the
   count into the exit status at its end. */
static void expect(int ok, const char* what)
{
  if (!ok) {
    fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

/* Writes one value with enc as a CANONICAL-XER document and compares it. */
typedef int (*Encoder)(ASN1CTXT* pctxt, const void* pvalue);

/* Each call sets up a context and a buffer of its own and frees the context at the end. The
   document is ended only if the value was written, and the bytes are compared only if both steps
   succeeded. The length is compared first, so memcmp stays within the message. */
static void expectCanonical(Encoder enc, const void* pvalue, const char* want, const char* what)
{
  ASN1CTXT ctx;
  int stat;
  size_t len = strlen(want);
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
  }
  rtFreeContext(&ctx);
}

/* These adapters give the typed encoders the common Encoder signature. Casting the encoders'
   function pointers instead would be undefined behaviour, because they take other pointer types. */
static int encTree(ASN1CTXT* pctxt, const void* pvalue) { return xerEnc_Tree(pctxt, (const Tree*)pvalue, NULL); }
static int encExpr(ASN1CTXT* pctxt, const void* pvalue) { return xerEnc_Expr(pctxt, (const Expr*)pvalue, NULL); }
static int encOuter(ASN1CTXT* pctxt, const void* pvalue) { return xerEnc_Outer(pctxt, (const Outer*)pvalue, NULL); }
static int encColour(ASN1CTXT* pctxt, const void* pvalue) { return xerEnc_Colour(pctxt, (const Colour*)pvalue, NULL); }
static int encKeywords(ASN1CTXT* pctxt, const void* pvalue)
{
  return xerEnc_Keywords(pctxt, (const Keywords*)pvalue, NULL);
}

int main(void)
{
  static const unsigned char octets[] = {0x0A, 0xFF};
  Tree leaves[2] = {{.label = "a"}, {.label = "b"}};
  Tree root = {.label = "r", .children = {.n = 2, .elem = leaves}};
  /* A shallow copy: other has its own count but shares the leaves with root. Lowering the count
     later therefore changes other alone. */
  Tree other = root;
  Expr inner = {.t = Expr_value, .u.value = 3};
  /* The items are given in the opposite of the expected order. In the output <expr><not> comes
     before <expr><value>, because the items are sorted by their text. */
  Expr items[2] = {{.t = Expr_value, .u.value = 1}, {.t = Expr_not, .u.not_ = &inner}};
  Expr expr = {.t = Expr_and_2, .u.and_ = {.n = 2, .elem = items}};
  Keywords kw = {.m.m_Present = 1, .int_ = 4, .struct_ = 0, .for_each = {2, octets}, .m_ = 0};
  /* Extensible types: an unknown alternative and an unknown identifier, kept as their elements. */
  Outer newer = {.t = Outer_unknown_, .u.unknown_ = {16, (const unsigned char*)"<newer>1</newer>"}};
  /* The count must match the text exactly, as it is not found from a terminating null: "<purple/>"
     has nine characters, and the sixteen above cover "<newer>1</newer>". */
  Colour purple = {.value = Colour_unknown_, .unknown = {9, (const unsigned char*)"<purple/>"}};

  expectCanonical(encTree, &root,
                  "<Tree><label>r</label><children><Tree><label>a</label><children/></Tree>"
                  "<Tree><label>b</label><children/></Tree></children></Tree>",
                  "Tree");
  expectCanonical(encExpr, &expr,
                  "<Expr><and><expr><not><value>3</value></not></expr><expr><value>1</value></expr></and></Expr>",
                  "Expr, SET OF sorted");
  expectCanonical(encKeywords, &kw,
                  "<Keywords><int>4</int><struct><false/></struct><for-each>0AFF</for-each><m>0</m><class/></Keywords>",
                  "Keywords");

  expectCanonical(encOuter, &newer, "<Outer><newer>1</newer></Outer>", "Outer, unknown alternative");
  expectCanonical(encColour, &purple, "<Colour><purple/></Colour>", "Colour, unknown identifier");

  expect(xerEqual_Tree(&root, &other) == 1, "equal trees");
  other.children.n = 1;
  expect(xerEqual_Tree(&root, &other) == 0, "trees of other sizes");
  return failures == 0 ? 0 : 1;
}
