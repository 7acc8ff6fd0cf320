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
      {"", "T ::= SEQUENCE { a UTF8String, b NumericString, c PrintableString, d IA5String, e VisibleString,"
           " f ISO646String, g TeletexString, h T61String, i VideotexString, j GraphicString,"
           " k GeneralString, l BMPString, m UniversalString, n ObjectDescriptor }",
       "T", "SEQUENCE{a:UTF8String,b:NumericString,c:PrintableString,d:IA5String,e:VisibleString,f:VisibleString,"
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


// Each row: a file's text and every diagnostic it must give, in order, as
// LINE:COL: kind: text (a row's text is matched as a prefix of the message).
TEST(ParserErrors, EveryErrorWhereItIs) {
  const struct {
    const char* text;
    std::vector<const char*> expect;
  } cases[] = {
      // Lexical errors.
      {"M DEFINITIONS ::= BEGIN\n  /* open /* nested */ still open\nT ::= INTEGER END",
       {"2:3: error: unterminated comment"}},
      {"M DEFINITIONS ::= BEGIN\nv IA5String ::= \"abc\nEND\n", {"2:17: error: unterminated string"}},
      {"M DEFINITIONS ::= BEGIN\nv BIT STRING ::= '0101\nEND\n", {"2:18: error: unterminated string"}},
      {"M DEFINITIONS ::= BEGIN\nv BIT STRING ::= '012'B\nEND\n", {"2:18: error: bad binary string"}},
      {"M DEFINITIONS ::= BEGIN\nv OCTET STRING ::= '0G'H\nEND\n", {"2:20: error: bad hexadecimal string"}},
      {"M DEFINITIONS ::= BEGIN\nv OCTET STRING ::= '00'X\nEND\n", {"2:20: error: a quoted string must end in 'B or 'H"}},
      {"M DEFINITIONS ::= BEGIN\nT ::= INTEGER # U ::= BOOLEAN\nEND\n", {"2:15: error: bad character '#'"}},
      {"M DEFINITIONS ::= BEGIN\nT ::= \xc3\xa9 INTEGER\nEND\n",
       {"2:7: error: bad character 0xC3", "2:8: error: bad character 0xA9"}},
      // Module structure.
      {"M DEFINITIONS ::= BEGIN\nT ::= INTEGER\n", {"3:1: error: missing END of module M"}},
      {"M DEFINITIONS ::= BEGIN T ::= INTEGER END\nN DEFINITIONS ::= BEGIN U ::= BOOLEAN",
       {"2:38: error: missing END of module N"}},
      {"M DEFINITIONS ::= BEGIN T ::= INTEGER\nN { 1 2 } DEFINITIONS ::= BEGIN U ::= BOOLEAN END\n"
       "O DEFINITIONS ::= BEGIN V ::= NULL\nP DEFINITIONS ::= BEGIN W ::= REAL END",
       {"2:1: error: missing END of module M", "4:1: error: missing END of module O"}},
      {"M DEFINITIONS ::= T ::= INTEGER END", {"1:19: error: expected BEGIN, found 'T'"}},
      {"M DEFINITIONS IMPLICIT ::= BEGIN END", {"1:24: error: expected TAGS, found '::='"}},
      {"m DEFINITIONS ::= BEGIN END", {"1:1: error: expected a module name, found 'm'"}},
      {"M DEFINITIONS ::= BEGIN END M DEFINITIONS ::= BEGIN END", {"1:29: error: module M defined twice"}},
      // References, imports and duplicates.
      {"M DEFINITIONS ::= BEGIN\nT ::= SEQUENCE {\n  a U }\nEND", {"3:5: error: type U is not defined"}},
      {"M DEFINITIONS ::= BEGIN\nT ::= INTEGER (0..top)\nEND", {"2:19: error: value top is not defined"}},
      {"M DEFINITIONS ::= BEGIN\nT ::= X.U\nEND", {"2:7: error: module X not found"}},
      {"M DEFINITIONS ::= BEGIN\nIMPORTS A, B FROM Nowhere;\nT ::= SEQUENCE { a A }\nEND",
       {"2:19: error: module Nowhere not found"}},
      {"M DEFINITIONS ::= BEGIN\nIMPORTS A, b FROM N;\nT ::= A\nEND\nN DEFINITIONS ::= BEGIN B ::= INTEGER END",
       {"2:9: error: A is not defined in module N", "2:12: error: b is not defined in module N"}},
      {"M DEFINITIONS ::= BEGIN\nIMPORTS A FROM N;\nT ::= A\nEND\n"
       "N DEFINITIONS ::= BEGIN EXPORTS B; A ::= INTEGER B ::= INTEGER END",
       {"2:9: error: A is not exported by module N"}},
      {"M DEFINITIONS ::= BEGIN\nT ::= INTEGER\nT ::= BOOLEAN\nv INTEGER ::= 1\nv INTEGER ::= 2\nEND",
       {"3:1: error: duplicate assignment T (first at line 2)", "5:1: error: duplicate assignment v (first at line 4)"}},
      {"M DEFINITIONS ::= BEGIN\nT ::= SEQUENCE { a INTEGER,\n a BOOLEAN }\nC ::= CHOICE { x NULL, x REAL }\nEND",
       {"3:2: error: duplicate component a (first at line 2)", "4:24: error: duplicate alternative x (first at line 4)"}},
      {"M DEFINITIONS ::= BEGIN\nB ::= SEQUENCE { a INTEGER }\nT ::= SEQUENCE { COMPONENTS OF B, a BOOLEAN }\nEND",
       {"3:35: error: duplicate component a (first at line 2)"}},
      {"M DEFINITIONS ::= BEGIN\nE ::= ENUMERATED { a, b, a }\nF ::= ENUMERATED { x(1), y(1) }\n"
       "G ::= ENUMERATED { p(2), ..., q(2) }\nH ::= ENUMERATED { a, ..., b(5), c(3) }\nEND",
       {"2:26: error: duplicate name a (first at line 2)", "3:26: error: duplicate number 1 in ENUMERATED",
        "4:31: error: duplicate number 2 in ENUMERATED", "5:34: error: an ENUMERATED addition's number must be greater"}},
      {"M DEFINITIONS ::= BEGIN\nI ::= INTEGER { a(1), a(2) }\nB ::= BIT STRING { x(1), x(2) }\nEND",
       {"2:23: error: duplicate name a (first at line 2)", "3:26: error: duplicate name x (first at line 3)"}},
      {"M DEFINITIONS ::= BEGIN\nB ::= BIT STRING { x(1), y(-1) }\nEND", {"2:28: error: expected a number, found '-'"}},
      // Recursion with nothing to hold it.
      {"M DEFINITIONS ::= BEGIN\nA ::= SEQUENCE { b B }\nB ::= SET { a A, n NULL }\nEND",
       {"2:1: error: types A, B contain themselves by value"}},
      {"M DEFINITIONS ::= BEGIN\nA ::= B\nB ::= [0] A\nEND", {"2:1: error: types A, B contain themselves by value"}},
      {"M DEFINITIONS ::= BEGIN\nA ::= SEQUENCE { a A DEFAULT {}, b A }\nEND",
       {"2:1: error: type A contains itself by value"}},
      // Tags that must differ.
      {"M DEFINITIONS ::= BEGIN\nS ::= SET { a INTEGER, b [0] NULL,\n c INTEGER }\n"
       "C ::= CHOICE { x [APPLICATION 1] NULL, y D }\nD ::= CHOICE { p [0] NULL, q [APPLICATION 1] BOOLEAN }\n"
       "T ::= SET { u D, v [0] REAL }\nEND",
       {"3:2: error: tag [UNIVERSAL 2] of c is also the tag of a", "4:40: error: tag [APPLICATION 1] of y is also the tag of x",
        "6:18: error: tag [0] of v is also the tag of u"}},
      // COMPONENTS OF and ANY DEFINED BY.
      {"M DEFINITIONS ::= BEGIN\nT ::= SEQUENCE { COMPONENTS OF INTEGER }\nEND",
       {"2:18: error: COMPONENTS OF needs a SEQUENCE type, not INTEGER"}},
      {"M DEFINITIONS ::= BEGIN\nS ::= SET { a NULL }\nT ::= SEQUENCE { COMPONENTS OF S }\nEND",
       {"3:18: error: COMPONENTS OF needs a SEQUENCE type, not SET"}},
      {"M DEFINITIONS ::= BEGIN\nT ::= SEQUENCE { COMPONENTS OF T }\nEND",
       {"2:18: error: COMPONENTS OF includes the type itself"}},
      {"M DEFINITIONS ::= BEGIN\nT ::= SEQUENCE { id INTEGER, v ANY DEFINED BY kind }\nEND",
       {"2:32: error: ANY DEFINED BY kind: no such component"}},
      // Values that do not fit their type.
      {"M DEFINITIONS ::= BEGIN\nE ::= ENUMERATED { a, b }\nT ::= SEQUENCE { e E DEFAULT c, i INTEGER DEFAULT nothing,\n"
       " s SEQUENCE { x INTEGER } DEFAULT { y 1 }, c CHOICE { p NULL } DEFAULT q : NULL,\n"
       " bits BIT STRING { r(0) } DEFAULT { r, w }, b BOOLEAN DEFAULT 1 }\nEND",
       {"3:30: error: c is not an item of the ENUMERATED type", "3:51: error: value nothing is not defined",
        "4:37: error: no component y in the type", "4:72: error: no alternative q in the CHOICE",
        "5:40: error: expected a named bit", "5:63: error: expected a BOOLEAN value"}},
      {"M DEFINITIONS ::= BEGIN\nid OBJECT IDENTIFIER ::= { unknown 1 }\nx OBJECT IDENTIFIER ::= { 1 -2 }\n"
       "n INTEGER ::= 5\ny OBJECT IDENTIFIER ::= { 1 n }\nz OBJECT IDENTIFIER ::= { 1 y }\nEND",
       {"2:28: error: value unknown is not defined", "3:29: error: an object identifier arc must not be negative",
        "6:29: error: y cannot stand in an object identifier here"}},
      // Syntax errors: each reported, the next assignment read.
      {"M DEFINITIONS ::= BEGIN\nA ::= SEQUENCE { a INTEGER b BOOLEAN }\nB ::= INTEGER (1..)\n"
       "C ::= SEQUENCE OF\nD ::= BOOLEAN\nv INTEGER ::= \nE ::= ENUMERATED { }\nF ::= [0 INTEGER\nEND",
       {"2:28: error: expected ',' or '}', found 'b'", "3:19: error: expected a value, found ')'",
        "5:1: error: expected a type, found the assignment of D", "7:1: error: expected a value, found 'E'",
        "7:20: error: expected an identifier, found '}'", "8:10: error: expected ']', found 'INTEGER'"}},
      {"M DEFINITIONS ::= BEGIN\nT ::= SEQUENCE { a INTEGER, ..., b NULL, ..., c NULL, ... }\n"
       "U ::= SEQUENCE { [[ a NULL ]] }\nV ::= CHOICE { a NULL DEFAULT NULL }\nEND",
       {"2:55: error: a third '...' in one type",
        "3:18: error: an extension addition group outside the extension additions",
        "4:23: error: expected ',' or '}', found 'DEFAULT'"}},
      {"M DEFINITIONS ::= BEGIN\nT ::= [4294967296] INTEGER\nU ::= [n] INTEGER\nEND",
       {"2:8: error: tag number too large", "3:8: error: a tag number given by a value reference not supported"}},
      // Refused constructs, each named, each followed by the next assignment.
      {"M DEFINITIONS ::= BEGIN\n"
       "P {X} ::= SEQUENCE { a X }\n"
       "p {X} X ::= 1\n"
       "Q ::= P {INTEGER}\n"
       "MY-CLASS ::= CLASS { &id INTEGER UNIQUE, &Type } WITH SYNTAX { ID &id TYPE &Type }\n"
       "obj MY-CLASS ::= { ID 1 TYPE INTEGER }\n"
       "Objs MY-CLASS ::= { obj }\n"
       "R ::= SEQUENCE { id MY-CLASS.&id ({Objs}), v MY-CLASS.&Type ({Objs}{@id}) }\n"
       "S ::= SEQUENCE { id INTEGER ({Objs}{@id}) }\n"
       "Ti ::= TYPE-IDENTIFIER\n"
       "U ::= TYPE-IDENTIFIER.&Type\n"
       "E1 ::= EXTERNAL\n"
       "E2 ::= EMBEDDED PDV\n"
       "E3 ::= CHARACTER STRING\n"
       "E4 ::= INSTANCE OF TYPE-IDENTIFIER\n"
       "E5 ::= DATE\nE6 ::= TIME-OF-DAY\nE7 ::= DATE-TIME\nE8 ::= DURATION\nE9 ::= TIME\n"
       "X1 ::= [XER:BASE64] OCTET STRING\n"
       "Vs INTEGER ::= { 1 | 2 }\n"
       "Sel ::= a < C\n"
       "Ok ::= BOOLEAN\n"
       "ENCODING-CONTROL XER GLOBAL-DEFAULTS MODIFIED-ENCODINGS\n"
       "END",
       {"2:1: error: parameterized type P not supported", "3:1: error: parameterized value p not supported",
        "4:7: error: parameterized type reference P{...} not supported",
        "5:14: error: information object class MY-CLASS not supported",
        "6:1: error: information object assignment obj not supported",
        "7:1: error: information object set assignment Objs not supported",
        "8:21: error: information object class field type not supported",
        "9:30: error: table constraint not supported",
        "10:8: error: information object class Ti not supported",
        "11:7: error: information object class field type not supported",
        "12:8: error: EXTERNAL not supported", "13:8: error: EMBEDDED PDV not supported",
        "14:8: error: CHARACTER STRING not supported", "15:8: error: INSTANCE OF not supported",
        "16:8: error: the DATE type not supported", "17:8: error: the TIME-OF-DAY type not supported",
        "18:8: error: the DATE-TIME type not supported", "19:8: error: the DURATION type not supported",
        "20:8: error: the TIME type not supported", "21:9: error: encoding instruction [XER:] not supported",
        "22:1: error: value set assignment Vs not supported", "23:9: error: selection type not supported",
        "25:1: error: encoding control section (ENCODING-CONTROL) not supported"}},
      {"M DEFINITIONS ::= BEGIN\nS ::= SEQUENCE { b CHOICE { c BOOLEAN } }\ns S ::= { b c : TRUE }\nEND",
       {"3:13: error: a CHOICE value as a component of a SEQUENCE or SET value not supported"}},
      {"M DEFINITIONS ::= BEGIN\nT ::= SEQUENCE { a &Type }\nEND",
       {"2:20: error: expected a type, found '&Type'"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    Result r;
    run(r, k.text);
    const auto& got = r.diags.entries();
    std::vector<std::string> errs;
    for (const auto& e : got) {
      std::string line = std::to_string(e.at.line) + ":" + std::to_string(e.at.col) + ": " +
                         (e.isError ? "error" : "warning") + ": " + e.text;
      if (e.isError) errs.push_back(line);
    }
    EXPECT_EQ(k.expect.size(), errs.size()) << r.messages();
    for (size_t i = 0; i < k.expect.size() && i < errs.size(); ++i)
      EXPECT_EQ(0u, errs[i].rfind(k.expect[i], 0)) << "got " << errs[i] << "\nwanted " << k.expect[i];
    EXPECT_TRUE(r.diags.hasErrors());
  }
}


std::string arcsText(const Value& v) {
  std::string s;
  for (const auto& a : v.arcs) s += (s.empty() ? "" : ".") + a;
  return s;
}

// Lexical forms: comments, strings across lines, numbers, hyphens.
TEST(ParserLexical, FormsOfX680) {
  Result r;
  run(r, "M DEFINITIONS ::= BEGIN -- a comment -- T ::= INTEGER -- to the line's end\n"
         "/* a /* nested */ block */ a-b-c IA5String ::= \"say \"\"hi\"\"\" --\n"
         "multi IA5String ::= \"first   \n      second\"\n"
         "keep IA5String ::= \"  in  side  \"\n"
         "bits BIT STRING ::= '0101 1'B\n"
         "hex OCTET STRING ::= '0a ff\n  1B'H\n"
         "r1 REAL ::= 1.5  r2 REAL ::= 2e10  r3 REAL ::= 2.5E-3  r4 REAL ::= -0.5  r5 REAL ::= MINUS-INFINITY\n"
         "big INTEGER ::= -000123456789012345678901234567890\n"
         "U ::= INTEGER (1..2)--comment--V ::= BOOLEAN\n"
         "END");
  ASSERT_FALSE(r.diags.hasErrors()) << r.messages();
  const struct {
    const char* name;
    Value::Kind kind;
    const char* text;
  } cases[] = {
      {"a-b-c", Value::Kind::CString, "say \"hi\""},
      {"multi", Value::Kind::CString, "firstsecond"},
      {"keep", Value::Kind::CString, "  in  side  "},
      {"bits", Value::Kind::BString, "01011"},
      {"hex", Value::Kind::HString, "0AFF1B"},
      {"r1", Value::Kind::Real, "1.5"},
      {"r2", Value::Kind::Real, "2e10"},
      {"r3", Value::Kind::Real, "2.5E-3"},
      {"r4", Value::Kind::Real, "-0.5"},
      {"r5", Value::Kind::Real, "MINUS-INFINITY"},
      {"big", Value::Kind::Integer, "-123456789012345678901234567890"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const ValueAssignment* v = r.value(k.name);
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(k.kind, v->value->kind);
    EXPECT_EQ(k.text, v->value->text);
  }
  ASSERT_NE(nullptr, r.type("V"));
  EXPECT_EQ("INTEGER(1..2)", typeText(*r.type("U")->type));
  EXPECT_EQ(11, r.type("U")->loc.line);
  EXPECT_EQ(1, r.type("U")->loc.col);
  EXPECT_EQ(32, r.type("V")->loc.col);
}

// Values: OID arcs with references and the well-known names, integer and
// boolean references resolved, SEQUENCE and CHOICE values named.
TEST(ParserValues, ResolvedAndExpanded) {
  Result r;
  run(r, "M DEFINITIONS ::= BEGIN\n"
         "id-pkix OBJECT IDENTIFIER ::= { iso(1) identified-organization(3) dod(6) internet(1) 5 }\n"
         "id-pe OBJECT IDENTIFIER ::= { id-pkix 1 }\n"
         "id-x OBJECT IDENTIFIER ::= { id-pe arc }\n"
         "arc INTEGER ::= 42\n"
         "mb OBJECT IDENTIFIER ::= { iso member-body 840 113549 }\n"
         "std OBJECT IDENTIFIER ::= { iso standard 8571 }\n"
         "itu OBJECT IDENTIFIER ::= { itu-t recommendation(0) }\n"
         "joint OBJECT IDENTIFIER ::= { joint-iso-itu-t 5 }\n"
         "cc OBJECT IDENTIFIER ::= { ccitt 4 }\n"
         "rel RELATIVE-OID ::= { 3 4 }\n"
         "rel2 RELATIVE-OID ::= { rel 5 }\n"
         "alias OBJECT IDENTIFIER ::= id-pe\n"
         "n INTEGER ::= m\n"
         "m INTEGER ::= -7\n"
         "yes BOOLEAN ::= TRUE\n"
         "S ::= SEQUENCE { a INTEGER, b BOOLEAN DEFAULT yes, c INTEGER DEFAULT n, o OBJECT IDENTIFIER DEFAULT id-pe,"
         " e ENUMERATED { x, y } DEFAULT y, s SEQUENCE { p INTEGER } DEFAULT { p 3 }, t T DEFAULT { q 1, r TRUE },"
         " ch CHOICE { u NULL, w INTEGER } DEFAULT w : n, l SEQUENCE OF INTEGER DEFAULT { 1, n, 3 },"
         " bits BIT STRING { f0(0), f1(1) } DEFAULT { f1 }, real REAL DEFAULT { mantissa 5, base 10, exponent -1 } }\n"
         "T ::= SEQUENCE { q INTEGER, r BOOLEAN }\n"
         "sv S ::= { a 1 }\n"
         "END");
  ASSERT_FALSE(r.diags.hasErrors()) << r.messages();
  const struct {
    const char* name;
    const char* arcs;
  } oids[] = {
      {"id-pkix", "1.3.6.1.5"}, {"id-pe", "1.3.6.1.5.1"}, {"id-x", "1.3.6.1.5.1.42"}, {"mb", "1.2.840.113549"},
      {"std", "1.0.8571"},      {"itu", "0.0"},           {"joint", "2.5"},          {"cc", "0.4"},
      {"rel", "3.4"},           {"rel2", "3.4.5"},        {"alias", "1.3.6.1.5.1"},
  };
  for (const auto& k : oids) {
    SCOPED_TRACE(k.name);
    ASSERT_NE(nullptr, r.value(k.name));
    EXPECT_EQ(k.arcs, arcsText(*r.value(k.name)->value));
  }
  const Type& s = *r.type("S")->type;
  ASSERT_EQ(11u, s.components.size());
  const Value& b = *s.components[1].defaultValue;
  EXPECT_EQ(Value::Kind::Boolean, b.kind);
  EXPECT_TRUE(b.boolean);
  EXPECT_EQ(r.value("yes"), b.ref);
  const Value& c = *s.components[2].defaultValue;
  EXPECT_EQ(Value::Kind::Integer, c.kind);
  EXPECT_EQ("-7", c.text);
  EXPECT_EQ("1.3.6.1.5.1", arcsText(*s.components[3].defaultValue));
  EXPECT_EQ(Value::Kind::Identifier, s.components[4].defaultValue->kind);
  const Value& sv = *s.components[5].defaultValue;
  ASSERT_EQ(1u, sv.items.size());
  EXPECT_EQ("p", sv.items[0]->name);
  EXPECT_EQ("3", sv.items[0]->text);
  const Value& tv = *s.components[6].defaultValue;
  ASSERT_EQ(2u, tv.items.size());
  EXPECT_EQ("q", tv.items[0]->name);
  EXPECT_EQ("r", tv.items[1]->name);
  EXPECT_TRUE(tv.items[1]->boolean);
  const Value& ch = *s.components[7].defaultValue;
  EXPECT_EQ(Value::Kind::Choice, ch.kind);
  EXPECT_EQ("w", ch.name);
  EXPECT_EQ("-7", ch.items[0]->text);
  const Value& l = *s.components[8].defaultValue;
  ASSERT_EQ(3u, l.items.size());
  EXPECT_EQ("-7", l.items[1]->text);
  EXPECT_EQ("f1", s.components[9].defaultValue->items.at(0)->text);
  const Value& real = *s.components[10].defaultValue;
  ASSERT_EQ(3u, real.items.size());
  EXPECT_EQ("exponent", real.items[2]->name);
  EXPECT_EQ("-1", real.items[2]->text);
  const Value& one = *r.value("sv")->value;
  ASSERT_EQ(1u, one.items.size());
  EXPECT_EQ("a", one.items[0]->name);
}

// The constraint tree is kept whole: alphabets, unions, extensions.
TEST(ParserConstraints, TreeAsWritten) {
  Result r;
  run(r, "M DEFINITIONS ::= BEGIN\n"
         "T ::= IA5String (FROM (\"a\"..\"z\" | \"-\") ^ SIZE (1..8, ...))\n"
         "U ::= INTEGER (ALL EXCEPT (0 | 1), ..., 5)\n"
         "W ::= IA5String (SIZE (1..4)) (FROM (\"0\"..\"9\"))\n"
         "X ::= INTEGER (MIN<..<MAX)\n"
         "END");
  ASSERT_FALSE(r.diags.hasErrors()) << r.messages();
  using K = Constraint::Kind;
  const Type& t = *r.type("T")->type;
  ASSERT_EQ(1u, t.constraints.size());
  const Constraint& i = *t.constraints[0];
  ASSERT_EQ(K::Intersection, i.kind);
  ASSERT_EQ(2u, i.items.size());
  ASSERT_EQ(K::From, i.items[0]->kind);
  const Constraint& u = *i.items[0]->items.at(0);
  ASSERT_EQ(K::Union, u.kind);
  ASSERT_EQ(K::Range, u.items.at(0)->kind);
  EXPECT_EQ("a", u.items[0]->lower->text);
  EXPECT_EQ("z", u.items[0]->upper->text);
  EXPECT_EQ(K::SingleValue, u.items.at(1)->kind);
  EXPECT_EQ("-", u.items[1]->lower->text);
  ASSERT_EQ(K::Size, i.items[1]->kind);
  EXPECT_EQ(K::Extensible, i.items[1]->items.at(0)->kind);
  EXPECT_EQ("IA5String(SIZE 1..8,...)", typeText(t));

  const Constraint& e = *r.type("U")->type->constraints.at(0);
  ASSERT_EQ(K::Extensible, e.kind);
  ASSERT_EQ(2u, e.items.size());
  ASSERT_EQ(K::All, e.items[0]->kind);
  EXPECT_EQ(K::Union, e.items[0]->items.at(0)->kind);
  EXPECT_EQ(K::SingleValue, e.items[1]->kind);

  const Type& w = *r.type("W")->type;
  ASSERT_EQ(2u, w.constraints.size());
  EXPECT_EQ(K::Size, w.constraints[0]->kind);
  EXPECT_EQ(K::From, w.constraints[1]->kind);
  EXPECT_EQ("IA5String(SIZE 1..4)", typeText(w));

  const Constraint& x = *r.type("X")->type->constraints.at(0);
  EXPECT_EQ(K::Range, x.kind);
  EXPECT_TRUE(x.lowerOpen);
  EXPECT_TRUE(x.upperOpen);
  EXPECT_EQ(nullptr, x.lower);
  EXPECT_EQ(nullptr, x.upper);
}

// The constraints that restrict nothing here are read with a warning each;
// so is an IMPLICIT tag that has to be EXPLICIT.
TEST(ParserWarnings, EachWhereItIs) {
  Result r;
  run(r, "M DEFINITIONS ::= BEGIN\n"
         "A ::= SEQUENCE { x INTEGER OPTIONAL } (WITH COMPONENTS { x PRESENT })\n"
         "B ::= OCTET STRING (CONTAINING A ENCODED BY { 2 1 })\n"
         "C ::= IA5String (PATTERN \"a+\")\n"
         "D ::= OCTET STRING (CONSTRAINED BY { })\n"
         "E ::= SEQUENCE OF INTEGER (WITH COMPONENT (1..2))\n"
         "G ::= SEQUENCE { p IA5String (PATTERN \"x\") }\n"
         "F ::= SEQUENCE { COMPONENTS OF G }\n"
         "H ::= SEQUENCE { c [1] IMPLICIT CHOICE { a NULL }, d [2] IMPLICIT ANY }\n"
         "END");
  EXPECT_FALSE(r.diags.hasErrors()) << r.messages();
  EXPECT_EQ("9:20: warning: IMPLICIT tag on a CHOICE or open type: made EXPLICIT\n"
            "9:54: warning: IMPLICIT tag on a CHOICE or open type: made EXPLICIT\n"
            "2:40: warning: constraint WITH COMPONENTS read and ignored\n"
            "3:21: warning: constraint CONTAINING read and ignored\n"
            "4:18: warning: constraint PATTERN read and ignored\n"
            "5:21: warning: constraint CONSTRAINED BY read and ignored\n"
            "6:28: warning: constraint WITH COMPONENT read and ignored\n"
            "7:31: warning: constraint PATTERN read and ignored\n",
            r.messages());
}

// outermostTag, xmlTypeName and resolved over references, tags and CHOICEs.
TEST(ParserModel, TagsNamesAndResolution) {
  Result r;
  run(r, "M DEFINITIONS IMPLICIT TAGS ::= BEGIN\n"
         "R ::= S  S ::= [APPLICATION 4] INTEGER\n"
         "C ::= CHOICE { a [5] NULL, b D, c [PRIVATE 1] BOOLEAN }\n"
         "D ::= CHOICE { x [3] NULL, y [APPLICATION 9] NULL }\n"
         "T ::= SET { r R, c C, s SEQUENCE OF INTEGER, n NumericString, any ANY, u UTCTime, o ObjectDescriptor,"
         " e ENUMERATED { z }, b BIT STRING, rel RELATIVE-OID, t [7] IMPLICIT R, st SET { q NULL } }\n"
         "END");
  ASSERT_FALSE(r.diags.hasErrors()) << r.messages();
  const Type& t = *r.type("T")->type;
  const struct {
    const char* comp;
    bool has;
    const char* tag;
    const char* xml;
  } cases[] = {
      {"r", true, "[A4 I]", "R"},
      {"c", true, "[A9 I]", "C"},
      {"s", true, "[U16 I]", "SEQUENCE_OF"},
      {"n", true, "[U18 I]", "NumericString"},
      {"any", false, "", ""},
      {"u", true, "[U23 I]", "UTCTime"},
      {"o", true, "[U7 I]", "ObjectDescriptor"},
      {"e", true, "[U10 I]", "ENUMERATED"},
      {"b", true, "[U3 I]", "BIT_STRING"},
      {"rel", true, "[U13 I]", "RELATIVE_OID"},
      {"t", true, "[C7 I]", "R"},
      {"st", true, "[U17 I]", "SET"},
  };
  ASSERT_EQ(sizeof cases / sizeof cases[0], t.components.size());
  for (size_t i = 0; i < t.components.size(); ++i) {
    const auto& k = cases[i];
    SCOPED_TRACE(k.comp);
    const Component& c = t.components[i];
    ASSERT_EQ(k.comp, c.name);
    Tag tg;
    EXPECT_EQ(k.has, outermostTag(*c.type, tg));
    if (k.has) {
      EXPECT_EQ(k.tag, tagText(tg));
    }
    EXPECT_EQ(k.xml, xmlTypeName(*c.type));
  }
  EXPECT_EQ(Builtin::Integer, resolved(*t.components[0].type).kind);
  EXPECT_EQ(r.type("S")->type.get(), &resolved(*t.components[0].type));
  EXPECT_EQ(Builtin::Choice, resolved(*t.components[1].type).kind);
}

// Diagnostics print as FILE:LINE:COL: error|warning: text, in order.
TEST(ParserDiagnostics, PrintFormat) {
  Diagnostics d;
  d.warning(Loc{"a.asn1", 3, 7}, "w");
  d.error(Loc{"b.asn1", 10, 1}, "e");
  char buf[256] = {};
  FILE* f = fmemopen(buf, sizeof buf - 1, "w");
  ASSERT_NE(nullptr, f);
  d.print(f);
  fclose(f);
  EXPECT_STREQ("a.asn1:3:7: warning: w\nb.asn1:10:1: error: e\n", buf);
  EXPECT_EQ(1u, d.errorCount());
}

// Text that is not a module at all, and the checker run over what a broken
// parse left, give errors and never crash.
TEST(ParserErrors, GarbageNeverCrashes) {
  const char* texts[] = {
      "", "END", "::=", "M", "M DEFINITIONS", "M DEFINITIONS ::= BEGIN", "{{{{{{{{", "M DEFINITIONS ::= BEGIN T ::= ",
      "M DEFINITIONS ::= BEGIN T ::= SEQUENCE { a T, b CHOICE { c T } } U ::= SEQUENCE OF U V ::= W W ::= V END",
      "M DEFINITIONS ::= BEGIN T ::= INTEGER (((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
      "(((((((((((((((((((((((((((((((((((((((((((((((((1))))))))))))))))))))))))))))))))))) END",
      "M DEFINITIONS ::= BEGIN v INTEGER ::= {{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{"
      "{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{ END",
      "M DEFINITIONS ::= BEGIN a INTEGER ::= b b INTEGER ::= a T ::= INTEGER (a..b) "
      "o OBJECT IDENTIFIER ::= { o 1 } E ::= ENUMERATED { x(a) } END",
      "M DEFINITIONS ::= BEGIN IMPORTS ; EXPORTS ; T ::= CHOICE { } U ::= SET { COMPONENTS OF U } END",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Result r;
    run(r, text, true);
    EXPECT_TRUE(r.diags.hasErrors()) << r.messages();
  }
}


// Module headers: identifier, tag default, extensibility, exports, imports
// with the forms of a module's identifier.
TEST(ParserModules, HeadersAndImports) {
  Result r;
  run(r, "M { iso(1) 3 m(9) } DEFINITIONS AUTOMATIC TAGS EXTENSIBILITY IMPLIED ::= BEGIN\n"
         "EXPORTS ALL;\n"
         "IMPORTS a, B FROM N { 1 2 }\n"
         "  C FROM O id-o\n"
         "  d, E FROM P;\n"
         "T ::= SEQUENCE { b B, c C, e E }\n"
         "END\n"
         "N DEFINITIONS IMPLICIT TAGS ::= BEGIN EXPORTS a, B; a INTEGER ::= 1 B ::= BOOLEAN END\n"
         "O DEFINITIONS EXPLICIT TAGS ::= BEGIN id-o OBJECT IDENTIFIER ::= { 1 9 } C ::= NULL END\n"
         "P DEFINITIONS ::= BEGIN IMPORTS a FROM N; d INTEGER ::= a E ::= [1] REAL END\n");
  ASSERT_FALSE(r.diags.hasErrors()) << r.messages();
  ASSERT_EQ(4u, r.mods.size());
  const Module& m = *r.mods[0];
  EXPECT_EQ("M", m.name);
  EXPECT_EQ(TagDefault::Automatic, m.tagDefault);
  EXPECT_TRUE(m.extensibilityImplied);
  EXPECT_TRUE(m.exportsAll);
  ASSERT_EQ(3u, m.imports.size());
  const struct {
    const char* module;
    std::vector<std::string> symbols;
  } imports[] = {{"N", {"a", "B"}}, {"O", {"C"}}, {"P", {"d", "E"}}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(imports[i].module, m.imports[i].module);
    std::vector<std::string> got;
    for (const auto& sym : m.imports[i].symbols) got.push_back(sym.first);
    EXPECT_EQ(imports[i].symbols, got);
  }
  EXPECT_EQ(TagDefault::Implicit, r.mods[1]->tagDefault);
  EXPECT_FALSE(r.mods[1]->exportsAll);
  EXPECT_EQ(TagDefault::Explicit, r.mods[2]->tagDefault);
  EXPECT_EQ(TagDefault::Explicit, r.mods[3]->tagDefault);
  EXPECT_FALSE(r.mods[3]->extensibilityImplied);
  // The imported types are the other modules' own; the tag E's assignment
  // has is not written in T, so T is tagged automatically.
  const Type& t = *r.type("T")->type;
  EXPECT_EQ("SEQUENCEext{b:[C0 I]Ref(B),c:[C1 I]Ref(C),e:[C2 I]Ref(E)}", typeText(t));
  EXPECT_EQ(r.mods[1]->types[0].get(), t.components[0].type->ref);
  EXPECT_EQ(r.mods[3].get(), t.components[2].type->ref->module);
  EXPECT_EQ("1", r.value("d")->value->text);
}


// Long chains of references: followed to their end where the model needs it,
// and no recursion as deep as the chain.
TEST(ParserModel, LongReferenceChains) {
  std::string body;
  for (int i = 0; i < 500; ++i) body += "A" + std::to_string(i) + " ::= A" + std::to_string(i + 1) + "\n";
  body += "A500 ::= [APPLICATION 5] INTEGER (0..9)\n";
  const int n = 50000;
  for (int i = 0; i < n; ++i) body += "B" + std::to_string(i) + " ::= SEQUENCE { b B" + std::to_string(i + 1) + " }\n";
  body += "B" + std::to_string(n) + " ::= SEQUENCE { b B0 OPTIONAL }\n";
  Result r;
  run(r, mod(body));
  ASSERT_FALSE(r.diags.hasErrors()) << r.messages().substr(0, 500);
  const Type& a0 = *r.type("A0")->type;
  EXPECT_EQ("Ref(A1)(0..9)", typeText(a0));
  Tag tg;
  ASSERT_TRUE(outermostTag(a0, tg));
  EXPECT_EQ("[A5 E]", tagText(tg));
  EXPECT_EQ(r.type("A500")->type.get(), &resolved(a0));
  EXPECT_EQ("SEQUENCE{b:Ref(B0) opt indirect}", typeText(*r.type("B" + std::to_string(n))->type));
}

}  // namespace
