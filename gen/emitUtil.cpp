// <base>Util.c: equality (xerEqual_) and a readable dump (xerPrint_) of
// every named type.
#include <map>
#include <set>

#include "ctypes.hpp"
#include "emitText.hpp"

namespace xgen {

namespace {

// The static helpers a Util.c may need, in the order they are written; each
// lists the helpers it calls.
struct Helper {
  const char* name;
  std::vector<const char*> uses;
  const char* code;
};

const std::vector<Helper>& helpers() {
  static const std::vector<Helper> h = {
      {"xer_eq_text", {}, R"(/* Strings by content; a null string equals only a null one. */
static int xer_eq_text(const char* a, const char* b)
{
  if (a == NULL || b == NULL) return a == b;
  return strcmp(a, b) == 0;
}
)"},
      {"xer_eq_bigint", {}, R"(/* Decimal integer texts as numbers: white space around, the sign of a zero
   and leading zeros do not count. */
static void xer_bigint_digits(const char* text, const char** digits, size_t* len, int* negative)
{
  const char* end;
  *negative = 0;
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') text++;
  if (*text == '-') {
    *negative = 1;
    text++;
  }
  while (*text == '0') text++;
  end = text + strlen(text);
  while (end != text && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r')) end--;
  *digits = text;
  *len = (size_t)(end - text);
  if (*len == 0) *negative = 0;
}

static int xer_eq_bigint(const char* a, const char* b)
{
  const char* da;
  const char* db;
  size_t la, lb;
  int na, nb;
  if (a == NULL || b == NULL) return a == b;
  xer_bigint_digits(a, &da, &la, &na);
  xer_bigint_digits(b, &db, &lb, &nb);
  return na == nb && la == lb && memcmp(da, db, la) == 0;
}
)"},
      {"xer_eq_real", {}, R"(/* Reals bit for bit, except that every NaN equals every NaN. */
static int xer_eq_real(double a, double b)
{
  uint64_t ua, ub;
  if (isnan(a) || isnan(b)) return isnan(a) && isnan(b);
  memcpy(&ua, &a, sizeof ua);
  memcpy(&ub, &b, sizeof ub);
  return ua == ub;
}
)"},
      {"xer_eq_octets", {}, R"(static int xer_eq_octets(uint32_t na, const unsigned char* a, uint32_t nb, const unsigned char* b)
{
  if (na != nb) return 0;
  if (na == 0) return 1;
  if (a == NULL || b == NULL) return a == b;
  return memcmp(a, b, na) == 0;
}
)"},
      {"xer_eq_bits", {}, R"(/* Bit strings by count and bits; the unused bits of the last octet do not count. */
static int xer_eq_bits(const ASN1DynBitStr* a, const ASN1DynBitStr* b)
{
  uint32_t whole, rest;
  if (a->bitCount != b->bitCount) return 0;
  if (a->bitCount == 0) return 1;
  if (a->data == NULL || b->data == NULL) return a->data == b->data;
  whole = a->bitCount / 8;
  rest = a->bitCount % 8;
  if (whole != 0 && memcmp(a->data, b->data, whole) != 0) return 0;
  if (rest != 0) {
    unsigned mask = (0xFFu << (8 - rest)) & 0xFFu;
    if (((a->data[whole] ^ b->data[whole]) & mask) != 0) return 0;
  }
  return 1;
}
)"},
      {"xer_eq_oid", {}, R"(static int xer_eq_oid(const ASN1OBJID* a, const ASN1OBJID* b)
{
  uint32_t i;
  if (a->arcCount != b->arcCount) return 0;
  for (i = 0; i < a->arcCount && i < ASN1_MAX_ARCS; i++)
    if (a->arcs[i] != b->arcs[i]) return 0;
  return 1;
}
)"},
      {"xer_eq_bmp", {}, R"(static int xer_eq_bmp(const Asn116BitCharString* a, const Asn116BitCharString* b)
{
  if (a->charCount != b->charCount) return 0;
  if (a->charCount == 0) return 1;
  if (a->data == NULL || b->data == NULL) return a->data == b->data;
  return memcmp(a->data, b->data, a->charCount * sizeof a->data[0]) == 0;
}
)"},
      {"xer_eq_univ", {}, R"(static int xer_eq_univ(const Asn132BitCharString* a, const Asn132BitCharString* b)
{
  if (a->charCount != b->charCount) return 0;
  if (a->charCount == 0) return 1;
  if (a->data == NULL || b->data == NULL) return a->data == b->data;
  return memcmp(a->data, b->data, a->charCount * sizeof a->data[0]) == 0;
}
)"},
      {"xer_print_indent", {}, R"(static void xer_print_indent(FILE* out, int depth)
{
  int i;
  for (i = 0; i < depth; i++) fputs("  ", out);
}
)"},
      {"xer_print_byte", {}, R"(/* One byte of text: quotes and backslashes escaped, bytes outside printable
   ASCII as \xHH. */
static void xer_print_byte(FILE* out, unsigned char c)
{
  if (c == '"' || c == '\\') {
    fputc('\\', out);
    fputc(c, out);
  }
  else if (c < 0x20 || c >= 0x7F) {
    fprintf(out, "\\x%02X", (unsigned)c);
  }
  else {
    fputc(c, out);
  }
}
)"},
      {"xer_print_text", {"xer_print_byte"}, R"(/* A string in double quotes; a null string as null. */
static void xer_print_text(FILE* out, const char* text)
{
  const unsigned char* p;
  if (text == NULL) {
    fputs("null", out);
    return;
  }
  fputc('"', out);
  for (p = (const unsigned char*)text; *p != '\0'; p++) xer_print_byte(out, *p);
  fputc('"', out);
}
)"},
      {"xer_print_bytes", {"xer_print_byte"}, R"(static void xer_print_bytes(FILE* out, const unsigned char* data, uint32_t n)
{
  uint32_t i;
  fputc('"', out);
  for (i = 0; i < n && data != NULL; i++) xer_print_byte(out, data[i]);
  fputc('"', out);
}
)"},
      {"xer_print_char", {"xer_print_byte"}, R"(/* A character of a BMPString or UniversalString: its UTF-8 bytes, escaped as
   in other strings; a value UTF-8 cannot carry as \u{hex}. */
static void xer_print_char(FILE* out, uint32_t ch)
{
  unsigned char utf8[4];
  int i, n = rtUTF8EncodeChar(ch, utf8, sizeof utf8);
  if (n <= 0) {
    fprintf(out, "\\u{%lX}", (unsigned long)ch);
    return;
  }
  for (i = 0; i < n; i++) xer_print_byte(out, utf8[i]);
}
)"},
      {"xer_print_bmp", {"xer_print_char"}, R"(static void xer_print_bmp(FILE* out, const Asn116BitCharString* s)
{
  uint32_t i;
  fputc('"', out);
  for (i = 0; i < s->charCount && s->data != NULL; i++) xer_print_char(out, s->data[i]);
  fputc('"', out);
}
)"},
      {"xer_print_univ", {"xer_print_char"}, R"(static void xer_print_univ(FILE* out, const Asn132BitCharString* s)
{
  uint32_t i;
  fputc('"', out);
  for (i = 0; i < s->charCount && s->data != NULL; i++) xer_print_char(out, s->data[i]);
  fputc('"', out);
}
)"},
      {"xer_print_real", {}, R"(static void xer_print_real(FILE* out, double v)
{
  if (isnan(v)) fputs("NOT-A-NUMBER", out);
  else if (isinf(v)) fputs(v > 0 ? "PLUS-INFINITY" : "MINUS-INFINITY", out);
  else fprintf(out, "%.17g", v);
}
)"},
      {"xer_print_hex", {}, R"(static void xer_print_hex(FILE* out, uint32_t n, const unsigned char* data)
{
  uint32_t i;
  fputc('\'', out);
  for (i = 0; i < n && data != NULL; i++) fprintf(out, "%02X", (unsigned)data[i]);
  fputs("'H", out);
}
)"},
      {"xer_print_bits", {}, R"(static void xer_print_bits(FILE* out, const ASN1DynBitStr* b)
{
  uint32_t i;
  fputc('\'', out);
  for (i = 0; i < b->bitCount && b->data != NULL; i++)
    fputc((b->data[i / 8] & (0x80u >> (i % 8))) != 0 ? '1' : '0', out);
  fputs("'B", out);
}
)"},
      {"xer_print_oid", {}, R"(static void xer_print_oid(FILE* out, const ASN1OBJID* oid)
{
  uint32_t i;
  for (i = 0; i < oid->arcCount && i < ASN1_MAX_ARCS; i++)
    fprintf(out, i == 0 ? "%lu" : ".%lu", (unsigned long)oid->arcs[i]);
}
)"},
  };
  return h;
}

class UtilWriter {
 public:
  explicit UtilWriter(const Module& m) : mModule(m), mTypes(namedTypes(m)) {}

  std::string write(const EmitOptions& o) {
    // An inline ENUMERATED is compared and printed where it is used.
    std::vector<NamedType> all;
    all.swap(mTypes);
    for (const NamedType& n : all)
      if (n.assignment != nullptr || n.type->kind != Builtin::Enumerated) mTypes.push_back(n);
    CodeText body;
    for (const NamedType& n : mTypes) equality(body, n);
    for (const NamedType& n : mTypes) printer(body, n);
    // The printers of other modules' constructed types that these print
    // (a printer takes the depth and name its caller gives, so it is not
    // exported): static copies here.
    const size_t own = mTypes.size();
    std::set<const TypeAssignment*> seen;
    for (size_t i = 0; i < mTypes.size(); ++i) foreignPrinters(*mTypes[i].type, seen);
    for (size_t i = own; i < mTypes.size(); ++i) printer(body, mTypes[i], false);

    const std::string base = moduleFileBase(mModule);
    CodeText out;
    out.line("/* Generated by xerrt-gen " + o.toolVersion + ": equality and a readable dump of the");
    out.line(" * values of module " + mModule.name + ". */");
    out.line("#include <math.h>");
    out.line("#include <string.h>");
    out.line("");
    out.line("#include \"" + base + ".h\"");
    out.line("");
    for (size_t i = 0; i < mTypes.size(); ++i) {
      const NamedType& n = mTypes[i];
      const std::string& cn = n.type->cName;
      if (n.assignment == nullptr && i < own)
        out.line("static int xerEqual_" + cn + "(const " + cn + "* a, const " + cn + "* b);");
      out.line("static void xer_print_" + cn + "(FILE* out, int depth, const char* name, const " + cn +
               "* pvalue);");
    }
    out.line("");
    // Helpers that are used, and those they use.
    std::set<std::string> need = mUsed;
    for (bool grew = true; grew;) {
      grew = false;
      for (const Helper& h : helpers())
        if (need.count(h.name) != 0)
          for (const char* u : h.uses) grew |= need.insert(u).second;
    }
    for (const Helper& h : helpers())
      if (need.count(h.name) != 0) out.raw(h.code).line("");
    if (!mStatics.empty()) out.raw(mStatics).line("");
    out.raw(body.str());
    return out.str();
  }

 private:
  std::string use(const char* helper) {
    mUsed.insert(helper);
    return helper;
  }

  // A C expression, true when the values at ra and rb (lvalues of t's C
  // type) are equal.
  std::string equalExpr(const Type& t, const std::string& ra, const std::string& rb) {
    switch (cKindOf(t)) {
      case CKind::Bool: return "((" + ra + ") != 0) == ((" + rb + ") != 0)";
      case CKind::Null: return "1";
      case CKind::Enum:
        if (isExtensibleEnum(t)) return extensibleEnumEqual(t, ra, rb);
        return ra + " == " + rb;
      case CKind::Int32:
      case CKind::Int64:
      case CKind::UInt64: return ra + " == " + rb;
      case CKind::BigInt: return use("xer_eq_bigint") + "(" + ra + ", " + rb + ")";
      case CKind::Real: return use("xer_eq_real") + "(" + ra + ", " + rb + ")";
      case CKind::BitStr: return use("xer_eq_bits") + "(" + addressOf(ra) + ", " + addressOf(rb) + ")";
      case CKind::OctStr:
      case CKind::Open:
        return use("xer_eq_octets") + "(" + ra + ".octetCount, " + ra + ".data, " + rb +
               ".octetCount, " + rb + ".data)";
      case CKind::ObjId:
      case CKind::RelOid: return use("xer_eq_oid") + "(" + addressOf(ra) + ", " + addressOf(rb) + ")";
      case CKind::CStr:
      case CKind::UTCTime:
      case CKind::GenTime: return use("xer_eq_text") + "(" + ra + ", " + rb + ")";
      case CKind::BMPStr: return use("xer_eq_bmp") + "(" + addressOf(ra) + ", " + addressOf(rb) + ")";
      case CKind::UnivStr: return use("xer_eq_univ") + "(" + addressOf(ra) + ", " + addressOf(rb) + ")";
      case CKind::Struct:
      case CKind::Choice:
      case CKind::List:
        return "xerEqual_" + resolved(t).cName + "(" + addressOf(ra) + ", " + addressOf(rb) + ")";
    }
    return "1";
  }

  // Extensible ENUMERATED values: the same value, and for the unknown one
  // the same element, byte for byte.
  std::string extensibleEnumEqual(const Type& t, const std::string& ra, const std::string& rb) {
    return "(" + ra + ".value == " + rb + ".value && (" + ra + ".value != " + resolved(t).cUnknownName +
           " || " + use("xer_eq_octets") + "(" + ra + ".unknown.octetCount, " + ra + ".unknown.data, " + rb +
           ".unknown.octetCount, " + rb + ".unknown.data)))";
  }

  // An extensible CHOICE's unknown alternatives: the same element, byte for
  // byte.
  void unknownAlternativeEqual(CodeText& out, const Type& t) {
    out.line("  case " + t.cUnknownName + ":");
    out.line("    return " + use("xer_eq_octets") +
             "(a->u.unknown_.octetCount, a->u.unknown_.data, b->u.unknown_.octetCount, b->u.unknown_.data);");
  }

  // Statements that set dflt (declared here) to c's default value.
  void defaultLocal(CodeText& out, const Component& c) {
    out.line(cTypeOf(*c.type) + " dflt;");
    if (!isScalarKind(cKindOf(*c.type))) out.line("memset(&dflt, 0, sizeof dflt);");
    std::string stmts =
        cAssignValue(*c.type, *c.defaultValue, "dflt", "xer_dflt_" + std::to_string(++mTag), mStatics);
    out.lines(stmts);
  }

  void componentEqual(CodeText& out, const Component& c) {
    if (!c.type) return;
    const CKind k = cKindOf(*c.type);
    const std::string ma = "a->" + c.cName, mb = "b->" + c.cName;
    const std::string bitA = "a->m." + c.cName + "Present", bitB = "b->m." + c.cName + "Present";
    if (c.defaultValue && k == CKind::Null) return;  // NULL has one value
    if (c.defaultValue) {
      // By the effective value: a clear bit stands for the default.
      out.line("{");
      out.indent();
      const std::string ct = cTypeOf(*c.type);
      defaultLocal(out, c);
      if (c.indirect) {
        out.line(ct + " const* pa = " + bitA + " ? " + ma + " : &dflt;");
        out.line(ct + " const* pb = " + bitB + " ? " + mb + " : &dflt;");
        out.line("if (pa == NULL || pb == NULL) {");
        out.line("  if (pa != pb) return 0;");
        out.line("}");
        out.line("else if (!(" + equalExpr(*c.type, "(*pa)", "(*pb)") + ")) return 0;");
      } else {
        out.line(ct + " const* pa = " + bitA + " ? &" + ma + " : &dflt;");
        out.line(ct + " const* pb = " + bitB + " ? &" + mb + " : &dflt;");
        out.line("if (!(" + equalExpr(*c.type, "(*pa)", "(*pb)") + ")) return 0;");
      }
      out.dedent();
      out.line("}");
      return;
    }
    std::string guard;
    if (hasPresenceBit(c)) {
      out.line("if (" + bitA + " != " + bitB + ") return 0;");
      guard = bitA;
    }
    if (k == CKind::Null) return;
    if (c.indirect) {
      const std::string cond = guard.empty() ? "" : guard + " && ";
      out.line("if (" + cond + "(" + ma + " == NULL || " + mb + " == NULL)) {");
      out.line("  if (" + ma + " != " + mb + ") return 0;");
      out.line("}");
      out.line("else if (" + cond + "!(" + equalExpr(*c.type, "(*" + ma + ")", "(*" + mb + ")") +
               ")) return 0;");
      return;
    }
    out.line("if (" + (guard.empty() ? "" : guard + " && ") + "!(" + equalExpr(*c.type, ma, mb) +
             ")) return 0;");
  }

  // A SET OF is unordered: equal when each item is in both as often. Items
  // in the same order are matched first (the common case, linear); the rest
  // of both lists is then compared as multisets, each distinct item of a
  // counted in a and in b at its first occurrence: at most quadratic, and
  // no memory beyond the counters.
  void setOfEqual(CodeText& out, const Type& t) {
    const std::string same = equalExpr(*t.element, "a->elem[k]", "b->elem[k]");
    const std::string inA = equalExpr(*t.element, "a->elem[j]", "a->elem[i]");
    const std::string inB = equalExpr(*t.element, "b->elem[j]", "a->elem[i]");
    out.line("uint32_t i, j, k;");
    out.line("if (a->n != b->n) return 0;");
    out.line("if (a->n == 0) return 1;");
    out.line("if (a->elem == NULL || b->elem == NULL) return a->elem == b->elem;");
    out.line("for (k = 0; k < a->n && (" + same + "); k++) {");
    out.line("}");
    out.line("for (i = k; i < a->n; i++) {");
    out.line("  uint32_t na = 0, nb = 0;");
    out.line("  for (j = k; j < i && !(" + inA + "); j++) {");
    out.line("  }");
    out.line("  if (j < i) continue; /* counted at its first occurrence */");
    out.line("  for (j = i; j < a->n; j++) {");
    out.line("    if (" + inA + ") na++;");
    out.line("  }");
    out.line("  for (j = k; j < b->n; j++) {");
    out.line("    if (" + inB + ") nb++;");
    out.line("  }");
    out.line("  if (na != nb) return 0;");
    out.line("}");
    out.line("return 1;");
  }

  void equality(CodeText& out, const NamedType& n) {
    const Type& t = *n.type;
    const std::string& cn = t.cName;
    out.line(std::string(n.assignment != nullptr ? "" : "static ") + "int xerEqual_" + cn +
             "(const " + cn + "* a, const " + cn + "* b)");
    out.line("{");
    out.indent();
    switch (t.kind) {
      case Builtin::Sequence:
      case Builtin::Set:
        if (t.components.empty()) out.line("(void)a;\n  (void)b;");
        for (const Component& c : t.components) componentEqual(out, c);
        out.line("return 1;");
        break;
      case Builtin::Choice:
        out.line("if (a->t != b->t) return 0;");
        out.line("switch (a->t) {");
        for (const Component& c : t.components) {
          if (!c.type) continue;
          const std::string ma = "a->u." + c.cName, mb = "b->u." + c.cName;
          out.line("  case " + c.cAltName + ":");
          if (cKindOf(*c.type) == CKind::Null) {
            out.line("    return 1;");
          } else if (c.indirect) {
            out.line("    if (" + ma + " == NULL || " + mb + " == NULL) return " + ma + " == " + mb + ";");
            out.line("    return " + equalExpr(*c.type, "(*" + ma + ")", "(*" + mb + ")") + ";");
          } else {
            out.line("    return " + equalExpr(*c.type, ma, mb) + ";");
          }
        }
        if (t.extensible) unknownAlternativeEqual(out, t);
        out.line("  default:");
        out.line("    return 1;");
        out.line("}");
        break;
      case Builtin::SetOf:
        setOfEqual(out, t);
        break;
      case Builtin::SequenceOf:
        out.line("uint32_t i;");
        out.line("if (a->n != b->n) return 0;");
        out.line("if (a->n == 0) return 1;");
        out.line("if (a->elem == NULL || b->elem == NULL) return a->elem == b->elem;");
        out.line("for (i = 0; i < a->n; i++) {");
        out.line("  if (!(" + equalExpr(*t.element, "a->elem[i]", "b->elem[i]") + ")) return 0;");
        out.line("}");
        out.line("return 1;");
        break;
      case Builtin::Enumerated:
        out.line("return " + equalExpr(t, "(*a)", "(*b)") + ";");
        break;
      default:
        if (cKindOf(t) == CKind::Null) out.line("(void)a;\n  (void)b;");
        out.line("return " + equalExpr(t, "(*a)", "(*b)") + ";");
        break;
    }
    out.dedent();
    out.line("}");
    out.line("");
  }

  // Statements that write a leaf value's text (no name, no line break).
  void leafValue(CodeText& out, const Type& t, const std::string& ref) {
    switch (cKindOf(t)) {
      case CKind::Bool: out.line("fputs(" + ref + " ? \"TRUE\" : \"FALSE\", out);"); break;
      case CKind::Null: out.line("fputs(\"NULL\", out);"); break;
      case CKind::Int32: out.line("fprintf(out, \"%ld\", (long)" + ref + ");"); break;
      case CKind::Int64: out.line("fprintf(out, \"%lld\", (long long)" + ref + ");"); break;
      case CKind::UInt64: out.line("fprintf(out, \"%llu\", (unsigned long long)" + ref + ");"); break;
      case CKind::BigInt: out.line("fputs(" + ref + " != NULL ? " + ref + " : \"null\", out);"); break;
      case CKind::Enum: {
        const Type& r = resolved(t);
        const std::string value = r.extensible ? ref + ".value" : ref;
        out.line("switch (" + value + ") {");
        for (const NamedNumber& nn : r.named)
          out.line("  case " + nn.cName + ": fputs(" + cStringLiteral(nn.name) + ", out); break;");
        if (r.extensible) unknownEnumPrint(out, r, ref);
        out.line("  default: fprintf(out, \"(%d)\", (int)" + value + "); break;");
        out.line("}");
        break;
      }
      case CKind::Real: out.line(use("xer_print_real") + "(out, " + ref + ");"); break;
      case CKind::BitStr: out.line(use("xer_print_bits") + "(out, " + addressOf(ref) + ");"); break;
      case CKind::OctStr:
        out.line(use("xer_print_hex") + "(out, " + ref + ".octetCount, " + ref + ".data);");
        break;
      case CKind::Open:
        out.line(use("xer_print_bytes") + "(out, " + ref + ".data, " + ref + ".octetCount);");
        break;
      case CKind::ObjId:
      case CKind::RelOid: out.line(use("xer_print_oid") + "(out, " + addressOf(ref) + ");"); break;
      case CKind::CStr:
      case CKind::UTCTime:
      case CKind::GenTime: out.line(use("xer_print_text") + "(out, " + ref + ");"); break;
      case CKind::BMPStr: out.line(use("xer_print_bmp") + "(out, " + addressOf(ref) + ");"); break;
      case CKind::UnivStr: out.line(use("xer_print_univ") + "(out, " + addressOf(ref) + ");"); break;
      case CKind::Struct:
      case CKind::Choice:
      case CKind::List: break;
    }
  }

  // An extensible ENUMERATED's unknown value: its element, quoted as a
  // string.
  void unknownEnumPrint(CodeText& out, const Type& r, const std::string& ref) {
    out.line("  case " + r.cUnknownName + ": " + use("xer_print_bytes") + "(out, " + ref + ".unknown.data, " +
             ref + ".unknown.octetCount); break;");
  }

  // An extensible CHOICE's unknown alternative: its element, quoted as a
  // string.
  void unknownAlternativePrint(CodeText& out, const Type& t) {
    out.line("  case " + t.cUnknownName + ":");
    out.line("    " + use("xer_print_indent") + "(out, depth + 1);");
    out.line("    fputs(\"unknown \", out);");
    out.line("    " + use("xer_print_bytes") + "(out, pvalue->u.unknown_.data, pvalue->u.unknown_.octetCount);");
    out.line("    fputc('\\n', out);");
    out.line("    break;");
  }

  // Statements that print the value at ref as a field named by nameExpr.
  void field(CodeText& out, const Type& t, const std::string& ref, const std::string& nameExpr,
             const std::string& depth) {
    const CKind k = cKindOf(t);
    if (k == CKind::Struct || k == CKind::Choice || k == CKind::List) {
      out.line("xer_print_" + resolved(t).cName + "(out, " + depth + ", " + nameExpr + ", " +
               addressOf(ref) + ");");
      return;
    }
    out.line(use("xer_print_indent") + "(out, " + depth + ");");
    out.line("fprintf(out, \"%s \", " + nameExpr + ");");
    leafValue(out, t, ref);
    out.line("fputc('\\n', out);");
  }

  void nullField(CodeText& out, const std::string& nameExpr, const std::string& depth) {
    out.line(use("xer_print_indent") + "(out, " + depth + ");");
    out.line("fprintf(out, \"%s null\\n\", " + nameExpr + ");");
  }

  void componentField(CodeText& out, const Component& c, const std::string& member,
                      const std::string& depth, bool inStruct) {
    if (!c.type) return;
    const std::string name = cStringLiteral(c.name);
    const std::string ref = c.indirect ? "(*" + member + ")" : member;
    auto present = [&](CodeText& o) {
      if (c.indirect) {
        o.line("if (" + member + " == NULL) {");
        o.indent();
        nullField(o, name, depth);
        o.dedent();
        o.line("}");
        o.line("else {");
        o.indent();
        field(o, *c.type, ref, name, depth);
        o.dedent();
        o.line("}");
      } else {
        field(o, *c.type, ref, name, depth);
      }
    };
    if (!inStruct || !hasPresenceBit(c) || (c.defaultValue && cKindOf(*c.type) == CKind::Null)) {
      present(out);
      return;
    }
    const std::string bit = "pvalue->m." + c.cName + "Present";
    out.line("if (" + bit + ") {");
    out.indent();
    present(out);
    out.dedent();
    out.line("}");
    if (c.defaultValue) {
      out.line("else {");
      out.indent();
      defaultLocal(out, c);
      field(out, *c.type, "dflt", name, depth);
      out.dedent();
      out.line("}");
    }
  }

  static bool isConstructed(const Type& t) {
    return t.kind == Builtin::Sequence || t.kind == Builtin::Set || t.kind == Builtin::Choice ||
           t.kind == Builtin::SequenceOf || t.kind == Builtin::SetOf;
  }

  // Adds to mTypes the constructed types of other modules that t prints
  // through a reference, and those they print in turn.
  void foreignPrinters(const Type& t, std::set<const TypeAssignment*>& seen) {
    if (t.kind == Builtin::Reference && t.ref != nullptr) {
      const TypeAssignment* ta = t.ref;
      for (int guard = 0; guard < 64 && ta->type && ta->type->kind == Builtin::Reference && ta->type->ref;
           ++guard)
        ta = ta->type->ref;
      if (ta->module != &mModule && ta->type && isConstructed(*ta->type) && seen.insert(ta).second) {
        for (const NamedType& n : namedTypesOf(*ta))
          if (isConstructed(*n.type)) mTypes.push_back(n);
      }
    }
    for (const Component& c : t.components)
      if (c.type) foreignPrinters(*c.type, seen);
    if (t.element) foreignPrinters(*t.element, seen);
  }

  void printer(CodeText& out, const NamedType& n, bool exported = true) {
    const Type& t = *n.type;
    const std::string& cn = t.cName;
    out.line("static void xer_print_" + cn + "(FILE* out, int depth, const char* name, const " + cn +
             "* pvalue)");
    out.line("{");
    out.indent();
    switch (t.kind) {
      case Builtin::Sequence:
      case Builtin::Set:
        if (t.components.empty()) out.line("(void)pvalue;");
        out.line(use("xer_print_indent") + "(out, depth);");
        out.line("fprintf(out, \"%s {\\n\", name);");
        for (const Component& c : t.components)
          componentField(out, c, "pvalue->" + c.cName, "depth + 1", true);
        out.line("xer_print_indent(out, depth);");
        out.line("fputs(\"}\\n\", out);");
        break;
      case Builtin::Choice:
        out.line(use("xer_print_indent") + "(out, depth);");
        out.line("fprintf(out, \"%s {\\n\", name);");
        out.line("switch (pvalue->t) {");
        for (const Component& c : t.components) {
          if (!c.type) continue;
          out.line("  case " + c.cAltName + ":");
          out.indent();
          out.indent();
          componentField(out, c, "pvalue->u." + c.cName, "depth + 1", false);
          out.line("break;");
          out.dedent();
          out.dedent();
        }
        if (t.extensible) unknownAlternativePrint(out, t);
        out.line("  default:");
        out.line("    break;");
        out.line("}");
        out.line("xer_print_indent(out, depth);");
        out.line("fputs(\"}\\n\", out);");
        break;
      case Builtin::SequenceOf:
      case Builtin::SetOf: {
        out.line("uint32_t i;");
        out.line(use("xer_print_indent") + "(out, depth);");
        out.line("if (pvalue->n == 0) {");
        out.line("  fprintf(out, \"%s {}\\n\", name);");
        out.line("  return;");
        out.line("}");
        out.line("fprintf(out, \"%s (%lu) {\\n\", name, (unsigned long)pvalue->n);");
        out.line("for (i = 0; i < pvalue->n && pvalue->elem != NULL; i++) {");
        out.indent();
        field(out, *t.element, "pvalue->elem[i]", cStringLiteral(itemElementName(t)), "depth + 1");
        out.dedent();
        out.line("}");
        out.line("xer_print_indent(out, depth);");
        out.line("fputs(\"}\\n\", out);");
        break;
      }
      default:
        // A leaf, an enumeration or another name for a type.
        if (cKindOf(t) == CKind::Null) out.line("(void)pvalue;");
        field(out, t, "(*pvalue)", "name", "depth");
        break;
    }
    out.dedent();
    out.line("}");
    out.line("");
    if (n.assignment != nullptr && exported) {
      out.line("int xerPrint_" + cn + "(FILE* out, const " + cn + "* pvalue)");
      out.line("{");
      out.line("  xer_print_" + cn + "(out, 0, " + cStringLiteral(n.assignment->name) + ", pvalue);");
      out.line("  return ferror(out) ? -1 : 0;");
      out.line("}");
      out.line("");
    }
  }

  const Module& mModule;
  std::vector<NamedType> mTypes;
  std::set<std::string> mUsed;
  std::string mStatics;
  int mTag = 0;
};

}  // namespace

void emitUtil(const Module& m, const EmitOptions& o, std::vector<OutputFile>& out) {
  UtilWriter w(m);
  out.push_back(OutputFile{moduleFileBase(m) + "Util.c", w.write(o)});
}

}  // namespace xgen
