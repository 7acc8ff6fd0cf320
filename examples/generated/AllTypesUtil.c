/* Value helpers of AllTypesModule: equality, a readable dump and the sample
 * value. */
#include <math.h>
#include <string.h>

#include "AllTypes.h"

/* ------------------------------------------------------------------------ */
/* Equality                                                                 */

static int equal_str(const char* a, const char* b)
{
  /* Here at least one pointer is null, so a == b holds only when both are. */
  if (a == 0 || b == 0) return a == b;
  return strcmp(a, b) == 0;
}

/* The digits of a decimal integer text without white space around it, its
   sign and its leading zeros; a zero has no sign, so "-0" equals "0". */
typedef struct BigIntDigits {
  /* Points into the caller's text and is not terminated at len, so it must be read together with
     len and not outlive that text. */
  const char* digits;
  size_t len;
  int negative;
} BigIntDigits;

/* The four white space characters of XML; isspace would also take vertical tab and form feed and
   depends on the locale. */
static int is_space(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/* Brings texts that differ only in form to the same digits: " -007 " gives "7" with len 1 and
   negative set, and "000" gives len 0. The text must not be null; equal_bigint sees to that. */
static BigIntDigits bigint_digits(const char* text)
{
  BigIntDigits d;
  const char* end;
  d.negative = 0;
  while (is_space(*text)) text++;
  if (*text == '-') {
    d.negative = 1;
    text++;
  }
  while (*text == '0') text++;
  /* The end is found after the leading zeros are skipped, and the loop below stops at text, so a
     blank or all-zero text ends with length 0 instead of running back past its start. */
  end = text + strlen(text);
  while (end != text && is_space(end[-1])) end--;
  d.digits = text;
  d.len = (size_t)(end - text);
  /* No digits left means zero, whose sign is dropped. */
  if (d.len == 0) d.negative = 0;
  return d;
}

static int equal_bigint(const char* a, const char* b)
{
  BigIntDigits da, db;
  if (a == 0 || b == 0) return a == b;
  da = bigint_digits(a);
  db = bigint_digits(b);
  /* The lengths are compared first, so memcmp stays inside both texts. */
  return da.negative == db.negative && da.len == db.len &&
         memcmp(da.digits, db.digits, da.len) == 0;
}

/* Compares bit patterns rather than using ==, so 0.0 and -0.0 count as different, while any NaN
   equals any other NaN whatever its payload. memcpy reads the bits without breaking the aliasing
   rules. */
static int equal_real(double a, double b)
{
  uint64_t ua, ub;
  if (isnan(a) || isnan(b)) return isnan(a) && isnan(b);
  memcpy(&ua, &a, sizeof ua);
  memcpy(&ub, &b, sizeof ub);
  return ua == ub;
}

static int equal_octets(uint32_t n, const unsigned char* a, const unsigned char* b)
{
  /* An empty string may have a null data pointer, which memcmp must not be given even for a length
     of 0. */
  return n == 0 || memcmp(a, b, n) == 0;
}

/* Only the bitCount leading bits count; the unused bits of the last octet
   may hold anything. */
static int equal_bits(const ASN1DynBitStr* a, const ASN1DynBitStr* b)
{
  uint32_t whole, rest;
  if (a->bitCount != b->bitCount) return 0;
  whole = a->bitCount / 8;
  rest = a->bitCount % 8;
  if (!equal_octets(whole, a->data, b->data)) return 0;
  if (rest != 0) {
    /* Keeps the rest leading bits of the last octet. For 11 bits, whole is 1 and rest is 3: 0xFF
       << 5 is 0x1FE0, cut to 0xE0, the top three bits. */
    unsigned mask = (0xFFu << (8 - rest)) & 0xFFu;
    if (((a->data[whole] ^ b->data[whole]) & mask) != 0) return 0;
  }
  return 1;
}

static int equal_oid(const ASN1OBJID* a, const ASN1OBJID* b)
{
  uint32_t i;
  if (a->arcCount != b->arcCount) return 0;
  /* The second bound keeps the loop within ASN1_MAX_ARCS even when arcCount claims more. */
  for (i = 0; i < a->arcCount && i < ASN1_MAX_ARCS; i++)
    if (a->arcs[i] != b->arcs[i]) return 0;
  return 1;
}

/* Counts and presence flags are compared before the contents they govern, so one index or length
   serves both values and later tests need to look only at a's flags. The contents of an optional
   field absent from both are ignored. */
int equal_AllTypes(const AllTypes* a, const AllTypes* b)
{
  uint32_t i;
  if (a->m.utcTimePresent != b->m.utcTimePresent || a->m.openPresent != b->m.openPresent ||
      a->m.optIntPresent != b->m.optIntPresent)
    return 0;
  if (a->int32 != b->int32 || a->int64 != b->int64) return 0;
  if (!equal_bigint(a->bigInt, b->bigInt)) return 0;
  /* Any non-zero flag is true, so 1 and 2 are equal here. */
  if ((a->flag != 0) != (b->flag != 0)) return 0;
  if (a->colour != b->colour) return 0;
  if (!equal_real(a->real, b->real)) return 0;
  if (a->octets.octetCount != b->octets.octetCount ||
      !equal_octets(a->octets.octetCount, a->octets.data, b->octets.data))
    return 0;
  if (!equal_bits(&a->bits, &b->bits)) return 0;
  if (!equal_oid(&a->oid, &b->oid) || !equal_oid(&a->relOid, &b->relOid)) return 0;
  if (!equal_str(a->utf8, b->utf8)) return 0;
  if (a->bmp.charCount != b->bmp.charCount) return 0;
  for (i = 0; i < a->bmp.charCount; i++)
    if (a->bmp.data[i] != b->bmp.data[i]) return 0;
  if (a->univ.charCount != b->univ.charCount) return 0;
  for (i = 0; i < a->univ.charCount; i++)
    if (a->univ.data[i] != b->univ.data[i]) return 0;
  if (!equal_str(a->genTime, b->genTime)) return 0;
  if (a->m.utcTimePresent && !equal_str(a->utcTime, b->utcTime)) return 0;
  if (a->m.openPresent &&
      (a->open.octetCount != b->open.octetCount ||
       !equal_octets(a->open.octetCount, a->open.data, b->open.data)))
    return 0;
  if (a->m.optIntPresent && a->optInt != b->optInt) return 0;
  if (a->list.n != b->list.n) return 0;
  for (i = 0; i < a->list.n; i++)
    if (a->list.elem[i] != b->list.elem[i]) return 0;
  return 1;
}

/* ------------------------------------------------------------------------ */
/* Dump                                                                     */

/* One byte of 8-bit text: printable ASCII and the bytes of UTF-8 sequences
   as they are, the rest escaped in C style. */
static void print_byte(FILE* out, unsigned char c)
{
  switch (c) {
    case '\\': fputs("\\\\", out); return;
    case '"': fputs("\\\"", out); return;
    case '\t': fputs("\\t", out); return;
    case '\n': fputs("\\n", out); return;
    case '\r': fputs("\\r", out); return;
    default: break;
  }
  /* Bytes from 0x80 up pass through unchanged, which keeps UTF-8 readable; a control such as 0x01
     comes out as \x01. */
  if (c < 0x20 || c == 0x7F) fprintf(out, "\\x%02X", c);
  else fputc(c, out);
}

/* Goes by len, not by a terminator, so a NUL inside the text is shown as \x00 and does not cut the
   output short. */
static void print_text(FILE* out, const unsigned char* text, size_t len)
{
  size_t i;
  fputc('"', out);
  for (i = 0; i < len; i++) print_byte(out, text[i]);
  fputc('"', out);
}

static void print_cstr(FILE* out, const char* name, const char* text)
{
  fprintf(out, "%s: ", name);
  if (text == 0) fputs("(null)", out);
  else print_text(out, (const unsigned char*)text, strlen(text));
  fputc('\n', out);
}

/* A character of a BMPString or UniversalString: controls and values that
   are no Unicode scalar value escaped, the others as UTF-8. */
static void print_char(FILE* out, uint32_t ch)
{
  unsigned char utf8[4];
  int n;
  /* ASCII takes the same path as 8-bit text, so quotes, backslashes and controls are escaped alike
     in each kind of string. */
  if (ch < 0x80) {
    print_byte(out, (unsigned char)ch);
    return;
  }
  n = rtUTF8EncodeChar(ch, utf8, sizeof utf8);
  if (n > 0) fwrite(utf8, 1, (size_t)n, out);
  else if (ch <= 0xFFFF) fprintf(out, "\\u%04X", (unsigned)ch);
  else fprintf(out, "\\U%08lX", (unsigned long)ch);
}

/* Serves both kinds of identifier: the arcs 1, 2, 840 print as 1.2.840, and no arcs leave only the
   name and colon. */
static void print_oid(FILE* out, const char* name, const ASN1OBJID* oid)
{
  uint32_t i;
  fprintf(out, "%s: ", name);
  for (i = 0; i < oid->arcCount && i < ASN1_MAX_ARCS; i++)
    fprintf(out, i == 0 ? "%lu" : ".%lu", (unsigned long)oid->arcs[i]);
  fputc('\n', out);
}

/* Fields come in the order the encoder writes them, and an absent optional field still gets a
   line, so two dumps can be compared line by line. */
void print_AllTypes(FILE* out, const AllTypes* v)
{
  /* Must list the colours in enumerator order, like the encoder's own table. */
  static const char* const colours[] = {"red", "green", "blue"};
  uint32_t i;
  fprintf(out, "int32: %ld\n", (long)v->int32);
  fprintf(out, "int64: %lld\n", (long long)v->int64);
  fprintf(out, "bigInt: %s\n", v->bigInt != 0 ? v->bigInt : "(null)");
  fprintf(out, "flag: %s\n", v->flag ? "TRUE" : "FALSE");
  fputs("null: NULL\n", out);
  /* A colour outside the table is printed as a number, such as (7), so a value that the encoder
     would refuse can still be dumped. */
  if ((unsigned)v->colour <= (unsigned)Colour_blue) fprintf(out, "colour: %s\n", colours[v->colour]);
  else fprintf(out, "colour: (%d)\n", (int)v->colour);
  /* NaN and the infinities are handled first because printf spells them differently from the XER
     names. For the others, 17 significant digits are enough to read back the same double. */
  if (isnan(v->real)) fputs("real: NOT-A-NUMBER\n", out);
  else if (isinf(v->real)) fputs(v->real > 0 ? "real: PLUS-INFINITY\n" : "real: MINUS-INFINITY\n", out);
  else fprintf(out, "real: %.17g\n", v->real);
  fprintf(out, "octets: '");
  for (i = 0; i < v->octets.octetCount; i++) fprintf(out, "%02X", v->octets.data[i]);
  fputs("'H\n", out);
  fputs("bits: '", out);
  /* Runs to bitCount, so the unused bits of the last octet are not shown. */
  for (i = 0; i < v->bits.bitCount; i++) fputc(rtTestBit(v->bits.data, v->bits.bitCount, i) ? '1' : '0', out);
  fputs("'B\n", out);
  print_oid(out, "oid", &v->oid);
  print_oid(out, "relOid", &v->relOid);
  print_cstr(out, "utf8", v->utf8);
  fputs("bmp: \"", out);
  for (i = 0; i < v->bmp.charCount; i++) print_char(out, v->bmp.data[i]);
  fputs("\"\n", out);
  fputs("univ: \"", out);
  for (i = 0; i < v->univ.charCount; i++) print_char(out, v->univ.data[i]);
  fputs("\"\n", out);
  print_cstr(out, "genTime", v->genTime);
  if (v->m.utcTimePresent) print_cstr(out, "utcTime", v->utcTime);
  else fputs("utcTime: absent\n", out);
  if (v->m.openPresent) {
    fputs("open: ", out);
    print_text(out, v->open.data, v->open.octetCount);
    fputc('\n', out);
  } else {
    fputs("open: absent\n", out);
  }
  if (v->m.optIntPresent) fprintf(out, "optInt: %ld\n", (long)v->optInt);
  else fputs("optInt: absent\n", out);
  /* An empty list prints as "list: 0 {}"; the sample's prints as "list: 5 { 1, -2, 2147483647, 0,
     -2147483648 }". */
  fprintf(out, "list: %lu {", (unsigned long)v->list.n);
  for (i = 0; i < v->list.n; i++) fprintf(out, i == 0 ? " %ld" : ", %ld", (long)v->list.elem[i]);
  fputs(v->list.n != 0 ? " }\n" : "}\n", out);
}

/* ------------------------------------------------------------------------ */
/* Sample value                                                             */

/* The records point at their characters and elements without const; the
   arrays stay read-only, and the sample is const, so nothing writes them. */
static const unsigned char sampleOctets[] = {0x00, 0x7F, 0x80, 0xAB, 0xFF};
/* 11 bits: 1010 0101 111 */
static const unsigned char sampleBits[] = {0xA5, 0xE0};
/* "Grüße, Ωμέγα": Latin-1 and Greek */
static const uint16_t sampleBmp[] = {0x0047, 0x0072, 0x00FC, 0x00DF, 0x0065, 0x002C, 0x0020,
                                     0x03A9, 0x03BC, 0x03AD, 0x03B3, 0x03B1};
/* "a€😀𝄞": up to the supplementary planes */
static const uint32_t sampleUniv[] = {0x61, 0x20AC, 0x1F600, 0x1D11E};
/* Stored as a C string, but its octetCount in the sample is sizeof less 1, because the terminating
   NUL is not part of the content. */
static const char sampleOpen[] = "<Thing><a>1</a></Thing>";
/* Holds both ends of the int32_t range. The lowest is written as a subtraction because 2147483648
   alone does not fit a 32-bit int. */
static const int32_t sampleList[] = {1, -2, 2147483647, 0, -2147483647 - 1};

/* The initialisers are positional, so they must follow the member order of AllTypes. The leading
   {1, 1, 1} marks the three optional fields as present. Counts are in each type's own unit: 11 is
   bits, not octets, and the bmp and univ counts are characters. */
const AllTypes allTypesSample = {
    {1, 1, 1},
    -123456,
    -9000000000000000000LL,
    "-123456789012345678901234567890", /* beyond 64 bits */
    1,
    Colour_green,
    -1.5e-7,
    {sizeof sampleOctets, sampleOctets},
    {11, sampleBits},
    {7, {1, 2, 840, 113549, 1, 1, 11}},
    {3, {8571, 3, 2}},
    "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 & <ok>", /* café € 😀 */
    {sizeof sampleBmp / sizeof sampleBmp[0], (uint16_t*)sampleBmp},
    {sizeof sampleUniv / sizeof sampleUniv[0], (uint32_t*)sampleUniv},
    "20240229123456.789Z",
    "991231235959Z",
    {sizeof sampleOpen - 1, (const unsigned char*)sampleOpen},
    42,
    {sizeof sampleList / sizeof sampleList[0], (int32_t*)sampleList},
};
