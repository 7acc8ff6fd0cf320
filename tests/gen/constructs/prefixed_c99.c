/* The module generated with a prefix on every exported C name, linked into
   one program with the module generated without one: a name left without
   the prefix is defined twice and the link fails. The XML names stay the
   module's own. Exits non-zero on a mismatch. */
#include <stdio.h>
#include <string.h>

#include "Constructs.h" /* the prefixed one */

/* Functions of the code generated without the prefix, declared here so that
   its header, which declares the same type names, is not needed. */
extern int xerEnc_Tree();
extern int xerEqual_Defaults();
extern int xerEnc_Version();
extern int xerEqual_Base_Record();

int main(void)
{
  static const char want[] = "<Tree><label>x</label><children/></Tree>";
  int (*const unprefixed[])() = {xerEnc_Tree, xerEqual_Defaults, xerEnc_Version, xerEqual_Base_Record};
  Pfx_Tree tree = {.label = "x"};
  Pfx_Expr expr = {.t = Pfx_Expr_value, .u.value = 1};
  Pfx_Colour colour = {.value = Pfx_Colour_green};
  Pfx_Colour_Value unknown = Pfx_Colour_unknown_;
  Pfx_Outer outer = {.t = Pfx_Outer_unknown_, .u.unknown_ = {6, (const unsigned char*)"<new/>"}};
  ASN1CTXT ctx;
  int ok = 1, stat;

  if (rtInitContext(&ctx, NULL) != 0 || xerSetEncBufPtr(&ctx, NULL, 0, 1) != 0) return 1;
  stat = xerEnc_Pfx_Tree(&ctx, &tree, NULL);
  if (stat == 0) stat = xerEncEndDocument(&ctx);
  if (stat != 0 || xerGetMsgLen(&ctx) != (int32_t)strlen(want) || memcmp(xerGetMsgPtr(&ctx), want, strlen(want)) != 0) {
    fprintf(stderr, "FAILED: the prefixed Tree written as %d: %.*s\n", stat, (int)xerGetMsgLen(&ctx),
            (const char*)xerGetMsgPtr(&ctx));
    ok = 0;
  }
  rtFreeContext(&ctx);
  if (xerEqual_Pfx_Expr(&expr, &expr) != 1 || colour.value != 5 || unknown != 6 || colour.unknown.data != NULL) ok = 0;
  if (xerEqual_Pfx_Outer(&outer, &outer) != 1 || outer.t != 4) ok = 0;
  return ok && unprefixed[0] != unprefixed[1] ? 0 : 1;
}
