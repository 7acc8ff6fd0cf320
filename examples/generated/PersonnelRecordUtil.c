/* Value helpers of PersonnelRecordModule: equality, a readable dump, and
 * the sample value of X.693 Annex A. */
#include <string.h>

#include "PersonnelRecord.h"

/* Compares record values by content, dumps them as indented text and supplies a constant sample
   record. Equality works downwards from list to record to child and name, ending in this string
   comparison, where a null pointer equals only another null and not an empty string. The dump
   follows the same nesting, with each printer taking the depth at which its first line stands.
   Both only read the values they are given. */
static int equal_text(const char* a, const char* b)
{
  if (a == NULL || b == NULL) return a == b;
  return strcmp(a, b) == 0;
}

int equal_Name(const Name* a, const Name* b)
{
  return equal_text(a->givenName, b->givenName) && equal_text(a->initial, b->initial) &&
         equal_text(a->familyName, b->familyName);
}

int equal_ChildInformation(const ChildInformation* a, const ChildInformation* b)
{
  return equal_Name(&a->name, &b->name) && equal_text(a->dateOfBirth, b->dateOfBirth);
}

int equal_PersonnelRecord(const PersonnelRecord* a, const PersonnelRecord* b)
{
  uint32_t i;
  /* The child counts are compared here, before the loop, so an index below a's count is also valid
     in b. Children are then matched by position: the same two in swapped order make the records
     unequal. */
  if (!equal_Name(&a->name, &b->name) || !equal_text(a->title, b->title) ||
      a->number != b->number || !equal_text(a->dateOfHire, b->dateOfHire) ||
      !equal_Name(&a->nameOfSpouse, &b->nameOfSpouse) || a->children.n != b->children.n) {
    return 0;
  }
  for (i = 0; i < a->children.n; i++) {
    if (!equal_ChildInformation(&a->children.elem[i], &b->children.elem[i])) return 0;
  }
  return 1;
}

int equal_PersonnelRecords(const PersonnelRecords* a, const PersonnelRecords* b)
{
  uint32_t i;
  /* Unequal counts end the comparison before any element is read, which keeps the loop within both
     arrays. */
  if (a->n != b->n) return 0;
  for (i = 0; i < a->n; i++) {
    if (!equal_PersonnelRecord(&a->elem[i], &b->elem[i])) return 0;
  }
  return 1;
}

/* A string in double quotes, with quotes, backslashes and bytes outside
   printable ASCII escaped; a null string as null. */
static void print_text(FILE* out, const char* text)
{
  /* Bytes are read as unsigned so that those from 0x80 up are not negative where plain char is
     signed. Byte 0xE9 then prints as \xE9 rather than being widened to a longer hex number. */
  const unsigned char* p;
  if (text == NULL) {
    fputs("null", out);
    return;
  }
  fputc('"', out);
  for (p = (const unsigned char*)text; *p != '\0'; p++) {
    if (*p == '"' || *p == '\\') {
      fputc('\\', out);
      fputc(*p, out);
    }
    else if (*p < 0x20 || *p >= 0x7F) {
      /* Two digits are always written, so a newline comes out as \x0A and cannot break the
         one-line field. */
      fprintf(out, "\\x%02X", (unsigned)*p);
    }
    else {
      fputc(*p, out);
    }
  }
  fputc('"', out);
}

static void print_indent(FILE* out, int depth)
{
  int i;
  for (i = 0; i < depth; i++) fputs("  ", out);
}

static void print_field(FILE* out, int depth, const char* name, const char* text)
{
  print_indent(out, depth);
  fprintf(out, "%s ", name);
  print_text(out, text);
  fputc('\n', out);
}

static void print_Name(FILE* out, int depth, const char* name, const Name* pvalue)
{
  print_indent(out, depth);
  fprintf(out, "%s {\n", name);
  /* Fields go one level deeper than the braces: at depth 1, the name line gets two spaces and its
     fields four. */
  print_field(out, depth + 1, "givenName", pvalue->givenName);
  print_field(out, depth + 1, "initial", pvalue->initial);
  print_field(out, depth + 1, "familyName", pvalue->familyName);
  print_indent(out, depth);
  fputs("}\n", out);
}

void print_PersonnelRecord(FILE* out, const PersonnelRecord* pvalue)
{
  uint32_t i;
  fputs("PersonnelRecord {\n", out);
  print_Name(out, 1, "name", &pvalue->name);
  print_field(out, 1, "title", pvalue->title);
  print_indent(out, 1);
  /* The cast makes the argument match %ld whatever integer type number has. */
  fprintf(out, "number %ld\n", (long)pvalue->number);
  print_field(out, 1, "dateOfHire", pvalue->dateOfHire);
  print_Name(out, 1, "nameOfSpouse", &pvalue->nameOfSpouse);
  print_indent(out, 1);
  if (pvalue->children.n == 0) {
    fputs("children {}\n", out);
  }
  else {
    fprintf(out, "children (%lu) {\n", (unsigned long)pvalue->children.n);
    /* Each child's braces stand at depth 2, inside the children line at depth 1, and its fields at
       depth 3. */
    for (i = 0; i < pvalue->children.n; i++) {
      const ChildInformation* child = &pvalue->children.elem[i];
      print_indent(out, 2);
      fputs("ChildInformation {\n", out);
      print_Name(out, 3, "name", &child->name);
      print_field(out, 3, "dateOfBirth", child->dateOfBirth);
      print_indent(out, 2);
      fputs("}\n", out);
    }
    print_indent(out, 1);
    fputs("}\n", out);
  }
  fputs("}\n", out);
}

/* The count in personnelAnnexA's children must stay equal to this array's length, because loops
   over the sample read that many elements. The storage is static, so the pointer to it stays valid
   for the whole run. */
static const ChildInformation annexAChildren[2] = {
  { { "Ralph", "T", "Smith" }, "19571111" },
  { { "Susan", "B", "Jones" }, "19590717" }
};

/* The array is const; the value's element pointer is not, as in any value a
   decoder fills, and nothing writes through it. */
const PersonnelRecord personnelAnnexA = {
  { "John", "P", "Smith" },
  "Director",
  51,
  "19710917",
  { "Mary", "T", "Smith" },
  { 2, (ChildInformation*)annexAChildren }
};
