// Small helpers that the C emitters share: C identifiers, decimal text
// arithmetic for ranges, and building indented source text.
#ifndef XERRTGEN_EMITTEXT_HPP
#define XERRTGEN_EMITTEXT_HPP

#include <string>
#include <vector>

#include "ast.hpp"
#include "ctypes.hpp"

namespace xgen {

// An ASN.1 name as a C identifier: hyphens made underscores.
std::string cIdent(const std::string& asn1Name);

// True for a keyword of C99, C11 or C++ (up to C++20, alternative tokens
// included), and for names the C and C++ standard headers define as macros
// that would break a declaration (errno, linux, unix...).
bool isCReserved(const std::string& name);

// The address of an lvalue expression: "(*p)" -> "p", "x" -> "&x".
std::string addressOf(const std::string& ref);

// Compares two decimal integer texts ("-" first when negative) as numbers:
// <0, 0, >0.
int compareDecimal(const std::string& a, const std::string& b);

// Source text built line by line with two-space indentation.
class CodeText {
 public:
  // Appends one line at the current depth (an empty line stays empty).
  CodeText& line(const std::string& s);
  // Appends each line of s (lines end in \n, the last one may not) at the
  // current depth.
  CodeText& lines(const std::string& s);
  // Appends text unchanged.
  CodeText& raw(const std::string& s) {
    mText += s;
    return *this;
  }
  void indent() { ++mDepth; }
  void dedent() {
    if (mDepth > 0) --mDepth;
  }
  const std::string& str() const { return mText; }

 private:
  std::string mText;
  int mDepth = 0;
};

// The comment text of a type as written, shortened: tags, the built-in
// type or reference, and for ENUMERATED its items ("[APPLICATION 1]
// IMPLICIT SEQUENCE", "SEQUENCE OF ChildInformation", "ENUMERATED { red,
// green }"). Never holds "*/".
std::string typeNotation(const Type& t);

// The element name of a component whose type is t: the identifier as
// written. For a list item: the item identifier or xmlTypeName(item).
std::string itemElementName(const Type& list);

// True when a list item of type t is written without a wrapping element
// (BOOLEAN, ENUMERATED and CHOICE, references and tags followed).
bool isValueListItem(const Type& t);

// The components of a SET or SEQUENCE in CANONICAL order: SET by the tag
// order (stable for equal or missing tags), SEQUENCE as defined.
std::vector<const Component*> canonicalOrder(const Type& t);

// True when the struct of t has a presence bit for c.
inline bool hasPresenceBit(const Component& c) {
  return c.optional || c.defaultValue != nullptr || c.extension;
}

// True when the struct of a SEQUENCE or SET has the presence-bit set m.
bool structHasPresenceBits(const Type& t);

// A type of a module that has a C name: a type assignment's type, or an
// inline SEQUENCE, SET, CHOICE, ENUMERATED or list inside one.
struct NamedType {
  const Type* type;
  const TypeAssignment* assignment;  // the type assignment; null for an inline type
  std::string label;                 // inline: the member or item identifier ("" for none)
};

// Every named type of m: each type assignment followed by the inline types
// inside it, depth first in definition order.
std::vector<NamedType> namedTypes(const Module& m);
// The same for one type assignment: its type, then the inline types in it.
std::vector<NamedType> namedTypesOf(const TypeAssignment& ta);

// The C type of a leaf kind (BOOLEAN, INTEGER, strings...): "uint8_t",
// "const char*", "ASN1DynOctStr"; empty for ENUMERATED and constructed kinds.
std::string cLeafType(CKind k);

// True for the kinds one assignment sets whole (numbers, BOOLEAN,
// ENUMERATED, REAL, the const char* strings).
bool isScalarKind(CKind k);

// True when cAssignValue's statements for v declare an array of their own
// (a list value whose items have parts, such as OCTET STRINGs): the value
// is then good only within the block that holds the statements.
bool cValueNeedsStorage(const Type& t, const Value& v);

}  // namespace xgen

#endif  // XERRTGEN_EMITTEXT_HPP
