#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "modelText.hpp"

using namespace xgen;

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Result {
  Diagnostics diags;
  std::vector<std::unique_ptr<Module>> mods;

  const TypeAssignment* type(const std::string& name) const {
    for (auto& m : mods)
      for (auto& a : m->types)
        if (a->name == name) return a.get();
    return nullptr;
  }
  const ValueAssignment* value(const std::string& name) const {
    for (auto& m : mods)
      for (auto& v : m->values)
        if (v->name == name) return v.get();
    return nullptr;
  }
  // Every diagnostic as LINE:COL: error|warning: text, one a line.
  std::string messages() const {
    std::string s;
    for (auto& e : diags.entries())
      s += std::to_string(e.at.line) + ":" + std::to_string(e.at.col) + ": " + (e.isError ? "error" : "warning") +
           ": " + e.text + "\n";
    return s;
  }
};

// Parses and checks one file's text (the checker runs after parse errors
// too, as long as the parser produced modules, to show it never crashes).
void run(Result& r, const std::string& text, bool checkAfterErrors = false) {
  parseModules("t.asn1", text, r.diags, r.mods);
  if (!r.diags.hasErrors() || checkAfterErrors) checkModules(r.mods, r.diags);
}

// A module around some assignments.
std::string mod(const std::string& body, const std::string& header = "") {
  return "M DEFINITIONS " + header + " ::= BEGIN\n" + body + "\nEND\n";
}

// The modules of the repository check without an error.
TEST(ParserFiles, RepositoryModulesCheck) {
  for (const char* f : {"examples/generated/PersonnelRecord.asn1", "examples/generated/AllTypes.asn1",
                        "tests/gen/constructs/Constructs.asn1"}) {
    SCOPED_TRACE(f);
    Result r;
    std::string text = readFile(std::string(XERRT_SOURCE_DIR) + "/" + f);
    ASSERT_FALSE(text.empty());
    run(r, text);
    EXPECT_FALSE(r.diags.hasErrors()) << r.messages();
    EXPECT_FALSE(r.mods.empty());
  }
}

// Each row: a module, a type of it and the model the checker must give it.
TEST(ParserModel, TypesAsChecked) {
  const struct {
    const char* header;
    const char* body;
    const char* type;
    const char* model;
  } cases[] = {
      // Every built-in type, untagged in an EXPLICIT module.
      {"", "T ::= SEQUENCE { a BOOLEAN, b NULL, c INTEGER, d REAL, e OCTET STRING, f BIT STRING,"
           " g OBJECT IDENTIFIER, h RELATIVE-OID, i UTCTime, j GeneralizedTime, k ANY }",
       "T", "SEQUENCE{a:BOOLEAN,b:NULL,c:INTEGER,d:REAL,e:OCTET_STRING,f:BIT_STRING,g:OBJECT_IDENTIFIER,"
            "h:RELATIVE_OID,i:UTCTime,j:GeneralizedTime,k:ANY}"},
      {"", "T ::= SET { a UTF8String, b NumericString, c PrintableString, d IA5String, e VisibleString,"
           " f ISO646String, g TeletexString, h T61String, i VideotexString, j GraphicString,"
           " k GeneralString, l BMPString, m UniversalString, n ObjectDescriptor }",
       "T", "SET{a:UTF8String,b:NumericString,c:PrintableString,d:IA5String,e:VisibleString,f:VisibleString,"
            "g:TeletexString,h:TeletexString,i:VideotexString,j:GraphicString,k:GeneralString,l:BMPString,"
            "m:UniversalString,n:ObjectDescriptor}"},
      // Tags: classes, modes by the module default, CHOICE and ANY keep theirs.
      {"", "T ::= SEQUENCE { a [0] INTEGER, b [APPLICATION 3] IMPLICIT BOOLEAN, c [UNIVERSAL 30] IMPLICIT"
           " OCTET STRING, d [PRIVATE 7] EXPLICIT NULL, e [1] [2] IMPLICIT REAL }",
       "T", "SEQUENCE{a:[C0 E]INTEGER,b:[A3 I]BOOLEAN,c:[U30 I]OCTET_STRING,d:[P7 E]NULL,e:[C1 E][C2 I]REAL}"},
      {"IMPLICIT TAGS", "C ::= CHOICE { x INTEGER }  T ::= SEQUENCE { a [0] INTEGER, b [1] C, c [2] IMPLICIT C,"
                        " d [3] ANY, e [4] CHOICE { y NULL }, f [5] D }  D ::= [9] C",
       "T", "SEQUENCE{a:[C0 I]INTEGER,b:[C1 E]Ref(C),c:[C2 E]Ref(C),d:[C3 E]ANY,e:[C4 E]CHOICE{y:NULL},"
            "f:[C5 I]Ref(D)}"},
      // AUTOMATIC TAGS: context tags in order, explicit for CHOICE and ANY, additions included.
      {"AUTOMATIC TAGS", "C ::= CHOICE { x INTEGER, y BOOLEAN }"
                        "  T ::= SEQUENCE { a INTEGER, b C, c ANY, ..., d NULL, [[ e BOOLEAN ]] }",
       "T", "SEQUENCEext{a:[C0 I]INTEGER,b:[C1 E]Ref(C),c:[C2 E]ANY,d:[C3 I]NULL add,e:[C4 I]BOOLEAN add g1}"},
      {"AUTOMATIC TAGS", "C ::= CHOICE { x INTEGER, y BOOLEAN }", "C", "CHOICE{x:[C0 I]INTEGER,y:[C1 I]BOOLEAN}"},
      // ... but none when a component is tagged already.
      {"AUTOMATIC TAGS", "T ::= SET { a [5] INTEGER, b BOOLEAN }", "T", "SET{a:[C5 I]INTEGER,b:BOOLEAN}"},
      // Extension markers, groups, a second marker and the roots after it.
      {"", "T ::= SEQUENCE { a INTEGER, ..., b BOOLEAN, [[ 2: c NULL, d REAL OPTIONAL ]], [[ e NULL ]], ..., f INTEGER }",
       "T", "SEQUENCEext{a:INTEGER,b:BOOLEAN add,c:NULL add g1,d:REAL opt add g1,e:NULL add g2,f:INTEGER}"},
      {"", "T ::= CHOICE { a INTEGER, ... ! 5 }", "T", "CHOICEext{a:INTEGER}"},
      {"EXTENSIBILITY IMPLIED", "T ::= SEQUENCE { a INTEGER }  E ::= ENUMERATED { x }",
       "T", "SEQUENCEext{a:INTEGER}"},
      {"EXTENSIBILITY IMPLIED", "E ::= ENUMERATED { x }", "E", "ENUMERATED{x=0}"},
      // ENUMERATED numbering: root items take the smallest unused number;
      // an addition the smallest above the additions before it.
      {"", "E ::= ENUMERATED { a, b, ..., c }", "E", "ENUMERATED{a=0,b=1,...,c=2}"},
      {"", "E ::= ENUMERATED { a, b, c(0), ..., d }", "E", "ENUMERATED{a=1,b=2,c=0,...,d=3}"},
      {"", "E ::= ENUMERATED { a, b, ..., c(3), d }", "E", "ENUMERATED{a=0,b=1,...,c=3,d=4}"},
      {"", "E ::= ENUMERATED { a, z(25), ..., d }", "E", "ENUMERATED{a=0,z=25,...,d=1}"},
      {"", "E ::= ENUMERATED { a(-3), b(n), c }  n INTEGER ::= 7", "E", "ENUMERATED{a=-3,b=7,c=0}"},
      // Named numbers and bits, by value reference too.
      {"", "T ::= INTEGER { lo(-1), hi(top), zero(0) }  top INTEGER ::= 99", "T", "INTEGER{lo=-1,hi=99,zero=0}"},
      {"", "T ::= BIT STRING { r(0), w(1), x(2) } (SIZE (3..8))", "T", "BIT_STRING(SIZE 3..8){r=0,w=1,x=2}"},
      // Value ranges: MIN/MAX, "<", serial constraints, unions, references.
      {"", "T ::= INTEGER (0..MAX)", "T", "INTEGER(0..MAX)"},
      {"", "T ::= INTEGER (MIN..-1)", "T", "INTEGER(MIN..-1)"},
      {"", "T ::= INTEGER (0<..<10)", "T", "INTEGER(1..9)"},
      {"", "T ::= INTEGER (-10<..-1 | 5)", "T", "INTEGER(-9..5)"},
      {"", "T ::= INTEGER (1..10) (5..20)", "T", "INTEGER(5..10)"},
      {"", "T ::= INTEGER (1 | 3 | 7)", "T", "INTEGER(1..7)"},
      {"", "T ::= INTEGER (1..5 UNION 10..MAX)", "T", "INTEGER(1..MAX)"},
      {"", "T ::= INTEGER ((0..100) ^ (50..200))", "T", "INTEGER(50..100)"},
      {"", "T ::= INTEGER (0..100 INTERSECTION MIN..10)", "T", "INTEGER(0..10)"},
      {"", "T ::= INTEGER (0..10 EXCEPT 5)", "T", "INTEGER(0..10)"},
      {"", "T ::= INTEGER (ALL EXCEPT 5)", "T", "INTEGER"},
      {"", "T ::= INTEGER (lo..hi)  lo INTEGER ::= -4  hi INTEGER ::= up  up INTEGER ::= 4", "T", "INTEGER(-4..4)"},
      {"", "T ::= INTEGER { one(1), two(2) } (one..two)", "T", "INTEGER(1..2){one=1,two=2}"},
      {"", "T ::= INTEGER (1..127, ...)", "T", "INTEGER(1..127,...)"},
      {"", "T ::= INTEGER (1..127, ..., 200)", "T", "INTEGER(1..127,...)"},
      {"", "T ::= INTEGER (1..127, ...) (1..5)", "T", "INTEGER(1..5)"},
      {"", "T ::= INTEGER (...)", "T", "INTEGER"},
      {"", "T ::= INTEGER (0..18446744073709551615) (1..18446744073709551616)", "T", "INTEGER(1..18446744073709551615)"},
      {"", "T ::= INTEGER (-9223372036854775808<..0)", "T", "INTEGER(-9223372036854775807..0)"},
      {"", "T ::= INTEGER (INCLUDES U | 50)  U ::= INTEGER (0..9)", "T", "INTEGER(0..50)"},
      {"", "T ::= U (3..MAX)  U ::= INTEGER (0..9)", "T", "Ref(U)(3..9)"},
      {"", "T ::= SEQUENCE { v V (0..3) }  V ::= INTEGER", "T", "SEQUENCE{v:Ref(V)(0..3)}"},
      // SIZE of strings and lists, written in each place it can be.
      {"", "T ::= IA5String (SIZE (1..64))", "T", "IA5String(SIZE 1..64)"},
      {"", "T ::= OCTET STRING (SIZE (4))", "T", "OCTET_STRING(SIZE 4..4)"},
      {"", "T ::= IA5String (SIZE (1..4) | SIZE (10))", "T", "IA5String(SIZE 1..10)"},
      {"", "T ::= IA5String (FROM (\"a\"..\"z\") ^ SIZE (1..8))", "T", "IA5String(SIZE 1..8)"},
      {"", "T ::= IA5String (FROM (\"a\"..\"z\" | \"0\"..\"9\"))", "T", "IA5String"},
      {"", "T ::= IA5String (SIZE (1..4) | FROM (\"a\"))", "T", "IA5String"},
      {"", "T ::= PrintableString (SIZE (1..4, ...))", "T", "PrintableString(SIZE 1..4,...)"},
      {"", "T ::= SEQUENCE SIZE (1..MAX) OF INTEGER", "T", "SEQUENCE_OF(SIZE 1..MAX) OF INTEGER"},
      {"", "T ::= SEQUENCE (SIZE (2..5)) OF item IA5String (SIZE (1..3))",
       "T", "SEQUENCE_OF(SIZE 2..5) OF item:IA5String(SIZE 1..3)"},
      {"", "T ::= SET SIZE (0..n) OF BOOLEAN  n INTEGER ::= 8", "T", "SET_OF(SIZE 0..8) OF BOOLEAN"},
      {"", "T ::= SEQUENCE OF INTEGER (0..9)", "T", "SEQUENCE_OF OF INTEGER(0..9)"},
      {"", "T ::= SET OF s U  U ::= UTF8String (SIZE (1..2))", "T", "SET_OF OF s:Ref(U)(SIZE 1..2)"},
      {"", "T ::= U (SIZE (2))  U ::= VisibleString (SIZE (1..9))", "T", "Ref(U)(SIZE 2..2)"},
      // Constraints that restrict nothing here, read whole.
      {"", "T ::= SEQUENCE { a INTEGER, b BOOLEAN OPTIONAL } (WITH COMPONENTS { ..., b PRESENT })",
       "T", "SEQUENCE{a:INTEGER,b:BOOLEAN opt}"},
      {"", "T ::= OCTET STRING (CONTAINING INTEGER ENCODED BY { 2 1 1 })", "T", "OCTET_STRING"},
      {"", "T ::= IA5String (PATTERN \"[a-z]+\")", "T", "IA5String"},
      {"", "T ::= OCTET STRING (CONSTRAINED BY { -- anything -- })", "T", "OCTET_STRING"},
      {"", "T ::= SEQUENCE OF INTEGER (WITH COMPONENT (0..5))", "T", "SEQUENCE_OF OF INTEGER"},
      // COMPONENTS OF: root components copied as distinct objects, additions left out.
      {"", "B ::= SEQUENCE { x INTEGER, k ENUMERATED { p, q }, ..., y BOOLEAN }"
           "  T ::= SEQUENCE { a NULL, COMPONENTS OF B, z REAL }",
       "T", "SEQUENCE{a:NULL,x:INTEGER copy,k:ENUMERATED{p=0,q=1} copy,z:REAL}"},
      {"AUTOMATIC TAGS", "B ::= SEQUENCE { x INTEGER }  R ::= B  T ::= SEQUENCE { COMPONENTS OF R, z REAL }",
       "T", "SEQUENCE{x:[C0 I]INTEGER copy,z:[C1 I]REAL}"},
      {"", "B ::= SET { x INTEGER }  T ::= SET { COMPONENTS OF B, COMPONENTS OF C }  C ::= SET { y NULL }",
       "T", "SET{x:INTEGER copy,y:NULL copy}"},
      // Recursion: OPTIONAL and CHOICE alternatives on a by-value cycle are
      // held through a pointer; lists need no mark.
      {"", "T ::= SEQUENCE { next T OPTIONAL, kids SEQUENCE OF T, v INTEGER }",
       "T", "SEQUENCE{next:Ref(T) opt indirect,kids:SEQUENCE_OF OF Ref(T),v:INTEGER}"},
      {"", "A ::= SEQUENCE { b B, x INTEGER DEFAULT 1 }  B ::= CHOICE { a A, n NULL }",
       "A", "SEQUENCE{b:Ref(B),x:INTEGER def}"},
      {"", "A ::= SEQUENCE { b B, x INTEGER DEFAULT 1 }  B ::= CHOICE { a A, n NULL }",
       "B", "CHOICE{a:Ref(A) indirect,n:NULL}"},
      {"", "A ::= SEQUENCE { s SET { a A OPTIONAL } }", "A", "SEQUENCE{s:SET{a:Ref(A) opt indirect}}"},
      {"", "A ::= SEQUENCE { a B OPTIONAL }  B ::= SEQUENCE { b A OPTIONAL }", "B", "SEQUENCE{b:Ref(A) opt indirect}"},
      {"", "A ::= SEQUENCE { a SEQUENCE OF A, o A OPTIONAL }  B ::= SEQUENCE { x A OPTIONAL }",
       "B", "SEQUENCE{x:Ref(A) opt}"},
      // References across modules, and Module.Type.
      {"", "T ::= SEQUENCE { a Other.U, b U }  END\n"
           "Other DEFINITIONS ::= BEGIN U ::= INTEGER (1..2)",
       "T", "SEQUENCE{a:Ref(Other.U)(1..2),b:Ref(U)(1..2)}"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.body);
    Result r;
    std::string text = mod(k.body, k.header);
    if (std::string(k.body).find("Other DEFINITIONS") != std::string::npos) {
      // The second module defines U; the first imports nothing, so a bare U is undefined.
      text = "M DEFINITIONS ::= BEGIN IMPORTS U FROM Other; " + std::string(k.body) + " END";
    }
    run(r, text);
    EXPECT_FALSE(r.diags.hasErrors()) << r.messages();
    const TypeAssignment* t = r.type(k.type);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(k.model, typeText(*t->type));
  }
}

}  // namespace
