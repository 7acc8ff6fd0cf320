// The names pass and the C types and values the emitters share, driven by
// small module texts through the parser and checker.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ctypes.hpp"

using namespace xgen;

namespace {

struct Model {
  Diagnostics diags;
  std::vector<std::unique_ptr<Module>> mods;

  const TypeAssignment* type(const std::string& name) const {
    for (auto& m : mods)
      for (auto& a : m->types)
        if (a->name == name) return a.get();
    return nullptr;
  }
};

// Parses, checks and names the texts (one file each); false with the
// diagnostics on an error.
bool build(Model& r, const std::vector<std::string>& texts, const std::string& prefix = "") {
  int n = 0;
  for (const std::string& t : texts) parseModules("t" + std::to_string(n++) + ".asn1", t, r.diags, r.mods);
  if (!r.diags.hasErrors()) checkModules(r.mods, r.diags);
  if (r.diags.hasErrors()) {
    for (auto& e : r.diags.entries())
      ADD_FAILURE() << e.at.file << ":" << e.at.line << ":" << e.at.col << ": " << e.text;
    return false;
  }
  assignNames(r.mods, prefix);
  return true;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const Component* component(const Type& t, const std::string& name) {
  for (const Component& c : t.components)
    if (c.name == name) return &c;
  return nullptr;
}

// The C name a path gives, or "?" when the path names nothing:
//   T          the type T
//   T.c        member c of T (nested: T.c.d)
//   T.c@       the inline type of member c;  T[]@  the inline item type of list T
//   T.c#       the constant of CHOICE alternative c
//   T:i, T.c:i the constant of item, named number or named bit i
std::string nameAt(const Model& r, const std::string& path) {
  size_t end = path.find_first_of(".[:#@");
  const TypeAssignment* ta = r.type(path.substr(0, end));
  if (ta == nullptr) return "?";
  const Type* t = ta->type.get();
  const Component* c = nullptr;
  std::string result = ta->cName;
  size_t p = end;
  while (p < path.size()) {
    char op = path[p];
    size_t next = path.find_first_of(".[:#@", p + 1);
    std::string word = path.substr(p + 1, next == std::string::npos ? std::string::npos : next - p - 1);
    if (op == '.') {
      c = component(*t, word);
      if (c == nullptr) return "?";
      t = c->type.get();
      result = c->cName;
    } else if (op == '[') {
      if (!t->element) return "?";
      t = t->element.get();
      c = nullptr;
      next = path.find(']', p) + 1;
      result = "?";
    } else if (op == '@') {
      result = t->cName;
    } else if (op == '#') {
      if (c == nullptr) return "?";
      result = c->cAltName;
    } else if (op == ':') {
      result = "?";
      for (const NamedNumber& nn : t->named)
        if (nn.name == word) result = nn.cName;
    }
    p = next == std::string::npos ? path.size() : next;
  }
  return result;
}

std::string mod(const std::string& name, const std::string& body, const std::string& header = "AUTOMATIC TAGS") {
  return name + " DEFINITIONS " + header + " ::= BEGIN\n" + body + "\nEND\n";
}

TEST(CNames, Table) {
  const struct {
    const char* what;
    std::vector<std::string> texts;
    std::string prefix;
    std::vector<std::pair<std::string, std::string>> names;  // path, C name
  } cases[] = {
      {"hyphens, keywords and the library's names",
       {mod("M", "Foo-Bar ::= INTEGER\nASN1CTXT ::= BOOLEAN\nFILE ::= NULL\n"
                 "S ::= SEQUENCE { int INTEGER, for-each BOOLEAN, struct NULL, not-a BOOLEAN }")},
       "",
       {{"Foo-Bar", "Foo_Bar"}, {"ASN1CTXT", "ASN1CTXT_2"}, {"FILE", "FILE_"}, {"S.int", "int_"},
        {"S.for-each", "for_each"}, {"S.struct", "struct_"}, {"S.not-a", "not_a"}}},
      {"m is renamed only where the struct has presence bits",
       {mod("M", "A ::= SEQUENCE { m INTEGER, n INTEGER OPTIONAL }\nB ::= SEQUENCE { m INTEGER }\n"
                 "C ::= CHOICE { m INTEGER, t BOOLEAN }")},
       "",
       {{"A.m", "m_"}, {"A.n", "n"}, {"B.m", "m"}, {"C.m", "m"}, {"C.m#", "C_m"}, {"C.t#", "C_t"}}},
      {"a clash across modules and with an inline type",
       {mod("A", "Name ::= SEQUENCE { x INTEGER }\nRec ::= SEQUENCE { children SEQUENCE OF INTEGER }"),
        mod("B", "Name ::= BOOLEAN\nRec-children ::= INTEGER")},
       "",
       {{"Name", "Name"}, {"Rec-children", "Rec_children"}, {"Rec.children@", "Rec_children_2"}}},
      {"inline types of members and list items",
       {mod("M", "L ::= SEQUENCE OF SEQUENCE { x INTEGER }\nN ::= SET OF item CHOICE { a NULL }\n"
                 "S ::= SEQUENCE { e ENUMERATED { red, dark-blue }, s SET { c CHOICE { z NULL } } }")},
       "",
       {{"L[]@", "L_elem"}, {"N[]@", "N_item"}, {"N[].a#", "N_item_a"}, {"S.e@", "S_e"},
        {"S.e:dark-blue", "S_e_dark_blue"}, {"S.s@", "S_s"}, {"S.s.c@", "S_s_c"}, {"S.s.c.z#", "S_s_c_z"}}},
      {"COMPONENTS OF copies an inline ENUMERATED under each new outer type",
       {mod("M", "Base ::= SEQUENCE { kind ENUMERATED { plain, fancy } DEFAULT plain }\n"
                 "Copied ::= SEQUENCE { COMPONENTS OF Base, extra BOOLEAN }\n"
                 "Copied-Too ::= SEQUENCE { COMPONENTS OF Base }\nCopied-kind ::= BOOLEAN")},
       "",
       {{"Base.kind@", "Base_kind"}, {"Copied.kind@", "Copied_kind_2"}, {"Copied.kind:plain", "Copied_kind_2_plain"},
        {"Copied-Too.kind@", "Copied_Too_kind"}, {"Copied-Too.kind:fancy", "Copied_Too_kind_fancy"},
        {"Copied-kind", "Copied_kind"}}},
      {"a CHOICE constant yields to an inline type of the same name",
       {mod("M", "Outer ::= CHOICE { deep CHOICE { a BOOLEAN }, not INTEGER }")},
       "",
       {{"Outer.deep@", "Outer_deep"}, {"Outer.deep#", "Outer_deep_2"}, {"Outer.deep.a#", "Outer_deep_a"},
        {"Outer.not", "not_"}, {"Outer.not#", "Outer_not"}}},
      {"named numbers and bits",
       {mod("M", "V ::= INTEGER { v1(0), v-2(1) }\nF ::= BIT STRING { read(0), exec(2) }\n"
                 "S ::= SEQUENCE { b BIT STRING { on(0) } }")},
       "",
       {{"V:v1", "V_v1"}, {"V:v-2", "V_v_2"}, {"F:exec", "F_exec"}, {"S.b:on", "S_b_on"}}},
      {"a prefix on every type and what derives from it",
       {mod("M", "Name ::= SEQUENCE { children SEQUENCE OF INTEGER }\nColour ::= ENUMERATED { red }\n"
                 "C ::= CHOICE { a NULL }")},
       "P",
       {{"Name", "PName"}, {"Name.children", "children"}, {"Name.children@", "PName_children"},
        {"Colour:red", "PColour_red"}, {"C.a#", "PC_a"}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Model r;
    if (!build(r, k.texts, k.prefix)) continue;
    for (const auto& n : k.names) EXPECT_EQ(n.second, nameAt(r, n.first)) << n.first;
  }
}

// The example modules keep the C names their programs use.
TEST(CNames, ExampleModules) {
  Model r;
  ASSERT_TRUE(build(r, {readFile(XERRT_SOURCE_DIR "/examples/generated/PersonnelRecord.asn1"),
                        readFile(XERRT_SOURCE_DIR "/examples/generated/AllTypes.asn1")}));
  const std::pair<const char*, const char*> names[] = {
      {"Name", "Name"}, {"ChildInformation", "ChildInformation"}, {"PersonnelRecord", "PersonnelRecord"},
      {"PersonnelRecords", "PersonnelRecords"}, {"PersonnelRecord.children@", "PersonnelRecord_children"},
      {"AllTypes", "AllTypes"}, {"AllTypes.list@", "AllTypes_list"}, {"Colour", "Colour"},
      {"Colour:red", "Colour_red"}, {"Colour:blue", "Colour_blue"}, {"AllTypes.null", "null"},
  };
  for (const auto& n : names) EXPECT_EQ(n.second, nameAt(r, n.first)) << n.first;
  EXPECT_EQ("PersonnelRecordModule", moduleFileBase(*r.mods[0]));
}

// An INTEGER gets the narrowest fixed width its root range fits, else the
// decimal text that loses no value.
TEST(CTypes, IntegerWidths) {
  const struct {
    const char* type;
    CKind kind;
    const char* cType;
  } cases[] = {
      {"INTEGER (-2147483648..2147483647)", CKind::Int32, "int32_t"},
      {"INTEGER (0..255)", CKind::Int32, "int32_t"},
      {"INTEGER (-2147483649..0)", CKind::Int64, "int64_t"},
      {"INTEGER (0..4294967295)", CKind::Int64, "int64_t"},
      {"INTEGER (-9223372036854775808..9223372036854775807)", CKind::Int64, "int64_t"},
      {"INTEGER (0..18446744073709551615)", CKind::UInt64, "uint64_t"},
      {"INTEGER (-1..18446744073709551615)", CKind::BigInt, "const char*"},
      {"INTEGER (0..18446744073709551616)", CKind::BigInt, "const char*"},
      {"INTEGER (0..MAX)", CKind::BigInt, "const char*"},
      {"INTEGER (MIN..5)", CKind::BigInt, "const char*"},
      {"INTEGER (1..127, ...)", CKind::BigInt, "const char*"},
      {"INTEGER", CKind::BigInt, "const char*"},
      {"Small", CKind::Int32, "Small"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.type);
    Model r;
    if (!build(r, {mod("M", std::string("Small ::= INTEGER (0..9)\nT ::= SEQUENCE { c ") + k.type + " }")}))
      continue;
    const Type& c = *r.type("T")->type->components[0].type;
    EXPECT_EQ(static_cast<int>(k.kind), static_cast<int>(cKindOf(c)));
    EXPECT_EQ(k.cType, cTypeOf(c));
  }
}

TEST(CTypes, StringLiterals) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\" \\ now", "\"say \\\"hi\\\" \\\\ now\""},
      {"what?\?=", "\"what\\?\\?=\""},  // no trigraph
      {"caf\xC3\xA9", "\"caf\\303\\251\""},
      {std::string("a\nb\x01" "7", 5), "\"a\\012b\\0017\""},  // an octal escape never runs on
  };
  for (const auto& k : cases) EXPECT_EQ(k.second, cStringLiteral(k.first)) << k.first;
}

// The statements that set a DEFAULT value, for the kinds whose C form is
// not the value's text as written.
TEST(CTypes, DefaultValues) {
  const struct {
    const char* component;  // "c <type> DEFAULT <value>"
    const char* statements;
    const char* statics;
  } cases[] = {
      {"c INTEGER (-2147483648..2147483647) DEFAULT -2147483648", "v = (-2147483647 - 1);\n", ""},
      {"c INTEGER (0..18446744073709551615) DEFAULT 18446744073709551615",
       "v = UINT64_C(18446744073709551615);\n", ""},
      {"c INTEGER DEFAULT -123456789012345678901234567890", "v = \"-123456789012345678901234567890\";\n", ""},
      {"c V DEFAULT two", "v = 2;\n", ""},
      {"c INTEGER (0..99) DEFAULT max", "v = 8;\n", ""},
      {"c BOOLEAN DEFAULT TRUE", "v = 1;\n", ""},
      {"c E DEFAULT green", "v = E_green;\n", ""},
      {"c REAL DEFAULT 5", "v = 5.0;\n", ""},
      {"c REAL DEFAULT MINUS-INFINITY", "v = rtGetMinusInfinity();\n", ""},
      {"c REAL DEFAULT { mantissa 314, base 10, exponent -2 }", "v = 314e-2;\n", ""},
      {"c REAL DEFAULT { mantissa 3, base 2, exponent -1 }", "v = 0x1.8p+0;\n", ""},
      {"c F DEFAULT { read, exec }", "v.bitCount = 3;\nv.data = t;\n",
       "static const unsigned char t[] = {0xA0};\n"},
      {"c F DEFAULT {}", "v.bitCount = 0;\nv.data = 0;\n", ""},
      {"c BIT STRING DEFAULT 'A1'H", "v.bitCount = 8;\nv.data = t;\n", "static const unsigned char t[] = {0xA1};\n"},
      {"c OCTET STRING DEFAULT 'ABC'H", "v.octetCount = 2;\nv.data = t;\n",
       "static const unsigned char t[] = {0xAB, 0xC0};\n"},
      {"c OCTET STRING DEFAULT '1'B", "v.octetCount = 1;\nv.data = t;\n",
       "static const unsigned char t[] = {0x80};\n"},
      {"c OBJECT IDENTIFIER DEFAULT { base 7 }", "v.arcCount = 3;\nv.arcs[0] = 1u;\nv.arcs[1] = 3u;\nv.arcs[2] = 7u;\n",
       ""},
      {"c BMPString DEFAULT \"a\xC3\xA9\"", "v.charCount = 2;\nv.data = (uint16_t*)t;\n",
       "static const uint16_t t[] = {97u, 233u};\n"},
      {"c UniversalString DEFAULT \"\xF0\x9F\x98\x80\"", "v.charCount = 1;\nv.data = (uint32_t*)t;\n",
       "static const uint32_t t[] = {128512u};\n"},
      {"c UTF8String DEFAULT \"say \"\"hi\"\"\"", "v = \"say \\\"hi\\\"\";\n", ""},
      {"c SEQUENCE OF INTEGER DEFAULT {}", "v.n = 0;\nv.elem = 0;\n", ""},
      {"c SEQUENCE OF INTEGER (0..9) DEFAULT { 1, 2 }", "v.n = 2;\nv.elem = (int32_t*)t_items;\n",
       "static int32_t const t_items[2] = {1, 2};\n"},
      {"c SEQUENCE { a INTEGER (0..9), b BOOLEAN OPTIONAL } DEFAULT { a 3, b TRUE }",
       "v.a = 3;\nv.m.bPresent = 1;\nv.b = 1;\n", ""},
      {"c CHOICE { x INTEGER (0..9), y BOOLEAN } DEFAULT y : TRUE", "v.t = T_c_y;\nv.u.y = 1;\n", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.component);
    Model r;
    if (!build(r, {mod("M", std::string("V ::= INTEGER { one(1), two(2) } (0..9)\nE ::= ENUMERATED { red, green }\n"
                                        "F ::= BIT STRING { read(0), write(1), exec(2) }\n"
                                        "base OBJECT IDENTIFIER ::= { iso(1) 3 }\nmax INTEGER ::= 8\n"
                                        "T ::= SEQUENCE { ") +
                                k.component + " }")}))
      continue;
    const Component& c = r.type("T")->type->components[0];
    ASSERT_TRUE(c.defaultValue != nullptr);
    std::string statics;
    EXPECT_EQ(k.statements, cAssignValue(*c.type, *c.defaultValue, "v", "t", statics));
    EXPECT_EQ(k.statics, statics);
  }
}

}  // namespace
