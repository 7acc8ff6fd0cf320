// How ASN.1 types are held in C: the part of code generation that the
// header, encoder, value-helper and decoder emitters share.
//
//   BOOLEAN                      uint8_t (0 or 1)
//   NULL                         no member in a SEQUENCE, SET or CHOICE;
//                                uint8_t (unused) where a type is needed
//   INTEGER                      int32_t, int64_t or uint64_t when the root
//                                range fits; else const char* (decimal text)
//   ENUMERATED                   enum T { T_a = 0, ... }; extensible:
//                                struct { T_Value value; ASN1TOpenType unknown; }
//   REAL                         double
//   BIT STRING                   ASN1DynBitStr
//   OCTET STRING                 ASN1DynOctStr
//   OBJECT IDENTIFIER, RELATIVE-OID  ASN1OBJID
//   BMPString / UniversalString  Asn116BitCharString / Asn132BitCharString
//   other strings, UTCTime, GeneralizedTime  const char* (UTF-8, NUL-terminated)
//   ANY, ANY DEFINED BY          ASN1TOpenType (the captured XML)
//   SEQUENCE, SET                struct { struct { unsigned xPresent : 1; } m; members }
//                                (m when a component is OPTIONAL, DEFAULT or
//                                an extension addition)
//   CHOICE                       struct { int t; union { ... } u; }, t is T_alt (1, 2, ...);
//                                extensible: T_unknown_ after the last, u.unknown_
//   SEQUENCE OF, SET OF          struct { uint32_t n; E* elem; }
//   a reference or tagged type   typedef of the type it names
// A component marked indirect is a pointer to its value.
#ifndef XERRTGEN_CTYPES_HPP
#define XERRTGEN_CTYPES_HPP

#include <string>

#include "ast.hpp"

namespace xgen {

enum class CKind {
  Bool, Null, Int32, Int64, UInt64, BigInt, Enum, Real, BitStr, OctStr, ObjId, RelOid,
  CStr,     // const char*: 8-bit strings, ObjectDescriptor
  BMPStr, UnivStr,
  UTCTime, GenTime,  // const char*
  Open,
  Struct,   // SEQUENCE, SET
  Choice,
  List,     // SEQUENCE OF, SET OF
};

// The C representation of a type, references followed.
CKind cKindOf(const Type& t);

// An extensible ENUMERATED (references followed): a struct of the value
// and the element of an unknown identifier, not a plain enum.
bool isExtensibleEnum(const Type& t);

// The C type that holds a value of t, as a member or array element type:
// "int32_t", "ASN1DynOctStr", "Name", "PersonnelRecord_children".
std::string cTypeOf(const Type& t);

// The name of the C function family that writes and reads a type: for a
// type assignment or an inline constructed type with a C name, its
// cName ("xerEnc_" + name); empty for leaves, which use the library's
// functions directly.
std::string cFunctionBase(const Type& t);

// C code that sets the object at lvalue (an expression of t's C type) to
// the value v, for DEFAULT components. Constant data it needs (arrays of
// octets, bits, arcs, characters) is appended to statics as static const
// definitions whose names start with tag; returns the statements.
std::string cAssignValue(const Type& t, const Value& v, const std::string& lvalue,
                         const std::string& tag, std::string& statics);

// A C string literal of the bytes of s, escaped so that C99 and C++ read
// it unchanged (quotes included).
std::string cStringLiteral(const std::string& s);

}  // namespace xgen

#endif  // XERRTGEN_CTYPES_HPP
