// The model of the ASN.1 modules that xerrt-gen reads: what the parser
// builds, the checker completes (references resolved, COMPONENTS OF
// expanded, constraints evaluated, C names given) and the emitters read.
#ifndef XERRTGEN_AST_HPP
#define XERRTGEN_AST_HPP

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace xgen {

// A place in a module file; line and column count from 1 (columns in bytes).
struct Loc {
  std::string file;
  int line = 0;
  int col = 0;
};

// Every error and warning of a run, printed as FILE:LINE:COL: error: text.
class Diagnostics {
 public:
  void error(const Loc& at, const std::string& text) { add(at, true, text); }
  void warning(const Loc& at, const std::string& text) { add(at, false, text); }
  bool hasErrors() const { return mErrors != 0; }
  size_t errorCount() const { return mErrors; }
  struct Entry {
    Loc at;
    bool isError;
    std::string text;
  };
  const std::vector<Entry>& entries() const { return mEntries; }
  // Writes every entry, one a line, in the order found.
  void print(FILE* out) const;

 private:
  void add(const Loc& at, bool isError, const std::string& text) {
    mEntries.push_back({at, isError, text});
    if (isError) ++mErrors;
  }
  std::vector<Entry> mEntries;
  size_t mErrors = 0;
};

struct Type;
struct TypeAssignment;
struct ValueAssignment;
struct Module;
using TypePtr = std::shared_ptr<Type>;

enum class TagClass { Universal, Application, Context, Private };
enum class TagMode { Default, Implicit, Explicit };  // Default: as the module says

struct Tag {
  TagClass cls = TagClass::Context;
  uint32_t number = 0;
  TagMode mode = TagMode::Default;
  Loc loc;
};

// A value as written in the module. Numbers are kept as decimal text so
// that no size is lost; the checker resolves references.
struct Value {
  enum class Kind {
    Integer,    // text: decimal, "-" first when negative
    Real,       // text: the number as written (1.5, 2e10), or PLUS-INFINITY,
                // MINUS-INFINITY, NOT-A-NUMBER; or items {mantissa, base, exponent}
    Boolean,    // boolean
    Null,
    Identifier, // text: a named number, enumeration item, named bit or value reference
    CString,    // text: the characters (UTF-8), quotes undone
    BString,    // text: the binary digits of '0101'B
    HString,    // text: the hex digits of '0A'H, upper case
    Braces,     // items: {} (empty), { a, b } (named bits), { 1 2 3 } or
                // { iso(1) member-body(2) } (object identifier), { a 1, b TRUE }
                // (a SEQUENCE value: each item named)
    Choice,     // name: alternative; items[0]: its value (alt : value)
  };
  Kind kind = Kind::Null;
  Loc loc;
  std::string text;
  bool boolean = false;
  std::string name;                     // an item's identifier in Braces, when it has one
  std::vector<std::shared_ptr<Value>> items;
  // Filled by the checker for OBJECT IDENTIFIER and RELATIVE-OID values:
  // every arc, references to other values expanded.
  std::vector<std::string> arcs;
  // Filled by the checker for an Identifier that names a value assignment.
  const ValueAssignment* ref = nullptr;
};
using ValuePtr = std::shared_ptr<Value>;

// An inclusive range of integers as decimal text; an empty side is open
// (MIN or MAX, or a side that no root constraint fixes).
struct Range {
  std::string lo;
  std::string hi;
  bool extensible = false;  // the constraint has "..." : the root restricts nothing
};

// Checker: what the generated code checks of a value of a type, the
// effective constraint of its type and of every type it names, each
// extensible constraint left out (it restricts nothing). Every set is of
// sorted, disjoint inclusive ranges (an empty side is open); a dimension
// without its has-flag is not checked.
struct ValueCheck {
  bool hasValues = false;  // INTEGER: the value
  std::vector<Range> values;
  bool hasSizes = false;   // characters, bits, octets or items
  std::vector<Range> sizes;
  bool hasAlphabet = false;  // every character's code point
  std::vector<std::pair<uint32_t, uint32_t>> alphabet;
  bool hasStrings = false;   // a character string: one of these values (UTF-8)
  std::vector<std::string> strings;
  bool any() const { return hasValues || hasSizes || hasAlphabet || hasStrings; }
  bool operator==(const ValueCheck& o) const;
  bool operator!=(const ValueCheck& o) const { return !(*this == o); }
};

// A constraint as written, kept whole for the checks that use it later.
struct Constraint {
  enum class Kind {
    SingleValue,  // value
    Range,        // lower .. upper (lowerOpen/upperOpen for "<"), MIN/MAX as empty value
    Size,         // SIZE (inner)
    From,         // FROM (inner)
    Union,        // items: a | b, a UNION b
    Intersection, // items: a ^ b, a INTERSECTION b
    Except,       // items[0] EXCEPT items[1]
    All,          // ALL EXCEPT items[0]
    Extensible,   // items[0] (the root, may be null), "...", items[1] (additions, may be null)
    Contained,    // INCLUDES Type / a type reference as constraint: type
    Ignored,      // WITH COMPONENT(S), CONTAINING, PATTERN, CONSTRAINED BY, user-defined
  };
  Kind kind = Kind::Ignored;
  Loc loc;
  ValuePtr lower, upper;  // Range; SingleValue uses lower
  bool lowerOpen = false, upperOpen = false;
  std::vector<std::shared_ptr<Constraint>> items;
  TypePtr type;  // Contained
  std::string what;  // Ignored: the construct read (PATTERN, WITH COMPONENTS...)
};
using ConstraintPtr = std::shared_ptr<Constraint>;

enum class Builtin {
  Boolean, Null, Integer, Enumerated, Real, BitString, OctetString, ObjectIdentifier,
  RelativeOid, CharString, UTCTime, GeneralizedTime,
  Sequence, Set, Choice, SequenceOf, SetOf,
  Any,        // ANY and ANY DEFINED BY: an open type
  Reference,  // a type reference; see ref
};

// The restricted and unrestricted character-string types that are read.
enum class StringKind {
  UTF8, Numeric, Printable, IA5, Visible, Teletex, Videotex, Graphic, General, BMP,
  Universal, ObjectDescriptor,
};

// A named number of INTEGER, an item of ENUMERATED or a named bit.
struct NamedNumber {
  std::string name;
  Loc loc;
  ValuePtr value;         // as written; null for an ENUMERATED item without one
  std::string number;     // checker: the decimal value (ENUMERATED items numbered per X.680)
  bool extension = false; // ENUMERATED: after the extension marker
  std::string cName;      // names pass: the C constant (Type_item)
};

struct Component {
  std::string name;  // the identifier, as in the module (hyphens kept)
  Loc loc;
  TypePtr type;
  bool optional = false;
  ValuePtr defaultValue;  // DEFAULT value; null when none
  bool extension = false; // an extension addition (after the first "...")
  int group = 0;          // >0: the number of the [[ ]] group it is in
  bool fromComponentsOf = false;  // copied in by COMPONENTS OF (checker)
  // Checker: the component's type leads back, by value, to a type that
  // contains this component, so C holds it through a pointer.
  bool indirect = false;
  std::string cName;  // names pass: the C member name
  // Names pass, CHOICE alternatives: the constant of t (Choice_alt).
  std::string cAltName;
};

struct Type {
  Builtin kind = Builtin::Null;
  Loc loc;
  // Tags written on this type, outermost first. The checker settles each
  // mode (IMPLICIT, EXPLICIT, AUTOMATIC tags added to components).
  std::vector<Tag> tags;

  // INTEGER named numbers, ENUMERATED items, BIT STRING named bits.
  std::vector<NamedNumber> named;
  StringKind string = StringKind::UTF8;  // CharString

  // SEQUENCE, SET, CHOICE: components or alternatives in definition
  // order (after COMPONENTS OF expansion, extension additions last).
  std::vector<Component> components;
  // The type (SEQUENCE, SET, CHOICE, ENUMERATED) has an extension marker,
  // or its module says EXTENSIBILITY IMPLIED (checker).
  bool extensible = false;
  bool hasExtensionMarker = false;  // as written
  // Parser only: COMPONENTS OF entries, replaced by the checker.
  struct ComponentsOf {
    size_t position;  // index in components before which they go
    TypePtr type;
    Loc loc;
  };
  std::vector<ComponentsOf> componentsOf;

  // SEQUENCE OF / SET OF.
  TypePtr element;
  std::string itemName;  // SEQUENCE OF item Type: "item"; "" when unnamed

  // Reference: module (empty: this module or imported) and name as written.
  std::string refModule;
  std::string refName;
  // Checker: the assignment the reference names (in whichever module).
  TypeAssignment* ref = nullptr;

  // ANY DEFINED BY component (empty for plain ANY).
  std::string definedBy;

  // Constraints written on the type, in order (Type (c1) (c2)).
  std::vector<ConstraintPtr> constraints;
  // Checker: the effective root value range of an INTEGER and the SIZE
  // range of a string, BIT STRING, OCTET STRING, SEQUENCE OF or SET OF;
  // null pointer-like when none (hasValueRange/hasSizeRange false).
  bool hasValueRange = false;
  Range valueRange;
  bool hasSizeRange = false;
  Range sizeRange;
  // Checker: what a value of this type must satisfy; null when nothing is
  // checked.
  std::shared_ptr<const ValueCheck> check;

  // Names pass: the C type of an inline (unnamed) type that needs a
  // typedef of its own (SEQUENCE, SET, CHOICE, ENUMERATED, SEQUENCE OF,
  // SET OF inside another type), and of a type assignment's own type (the
  // assignment's cName); empty otherwise.
  std::string cName;
  // Names pass, extensible ENUMERATED: the C enum of its items (T_Value);
  // extensible CHOICE and ENUMERATED: the constant of an unknown alternative
  // or identifier (T_unknown_).
  std::string cValueName;
  std::string cUnknownName;
};

struct TypeAssignment {
  std::string name;  // as in the module
  Loc loc;
  TypePtr type;
  Module* module = nullptr;
  std::string cName;  // names pass: the C type name (with the prefix)
};

struct ValueAssignment {
  std::string name;
  Loc loc;
  TypePtr type;
  ValuePtr value;
  Module* module = nullptr;
};

enum class TagDefault { Explicit, Implicit, Automatic };

struct Import {
  std::string module;  // FROM module name
  Loc loc;
  std::vector<std::pair<std::string, Loc>> symbols;
};

struct Module {
  std::string name;
  Loc loc;
  std::string file;  // the path given on the command line
  TagDefault tagDefault = TagDefault::Explicit;
  bool extensibilityImplied = false;
  bool exportsAll = true;  // no EXPORTS clause, or EXPORTS ALL
  std::vector<std::pair<std::string, Loc>> exports;
  std::vector<Import> imports;
  std::vector<std::unique_ptr<TypeAssignment>> types;   // definition order
  std::vector<std::unique_ptr<ValueAssignment>> values; // definition order
};

// Parses one module file's text (a file may hold several modules) and
// appends the modules. Every error goes to diags; never throws on bad input.
void parseModules(const std::string& file, const std::string& text, Diagnostics& diags,
                  std::vector<std::unique_ptr<Module>>& out);

// Resolves imports and references across all modules, expands COMPONENTS
// OF, settles tags and extensibility, evaluates values and constraints,
// marks indirect components and refuses illegal cycles. Errors and
// warnings go to diags.
void checkModules(std::vector<std::unique_ptr<Module>>& modules, Diagnostics& diags);

// Gives every type, member, constant and inline type its C name.
void assignNames(std::vector<std::unique_ptr<Module>>& modules, const std::string& prefix);

// The element name of a type where no identifier gives one: the reference
// name, or the built-in type's XML name (INTEGER, SEQUENCE_OF, IA5String).
std::string xmlTypeName(const Type& t);

// Follows references (and nothing else) to the type that defines the value.
const Type& resolved(const Type& t);

// The tag that orders a SET component in CANONICAL-XER: the outermost tag
// after tagging; an untagged reference takes the referenced type's; an
// untagged CHOICE the smallest of its alternatives' (nested ones included);
// a built-in type its UNIVERSAL tag. False for an untagged open type.
bool outermostTag(const Type& t, Tag& out);
// X.680 tag order: UNIVERSAL, APPLICATION, context-specific, PRIVATE, then
// by number.
inline bool tagLess(const Tag& a, const Tag& b) {
  if (a.cls != b.cls) return static_cast<int>(a.cls) < static_cast<int>(b.cls);
  return a.number < b.number;
}

// One output file of a module.
struct OutputFile {
  std::string name;  // file name without directory: PersonnelRecord.h
  std::string text;
};

struct EmitOptions {
  std::string prefix;
  std::string toolVersion;
  bool converter = false;  // --converter: the encoders write xerEncPart_T too
};

// The emitters: each appends the files it writes for the module.
void emitHeader(const Module& m, const EmitOptions& o, std::vector<OutputFile>& out);   // <M>.h
void emitEncoders(const Module& m, const EmitOptions& o, std::vector<OutputFile>& out); // <M>Enc.c
void emitUtil(const Module& m, const EmitOptions& o, std::vector<OutputFile>& out);     // <M>Util.c
void emitDecoders(const Module& m, const EmitOptions& o, std::vector<OutputFile>& out); // <M>Dec.hpp/.cpp
void emitCApi(const Module& m, const EmitOptions& o, std::vector<OutputFile>& out);     // <M>CDec.cpp
// With --converter: the main of a program that converts a document of any
// type assignment of the run's modules (asn1XerConverter.hpp), in the file
// kConverterFile.
inline constexpr const char kConverterFile[] = "xerrtConverter.cpp";
void emitConverter(const std::vector<std::unique_ptr<Module>>& modules, const EmitOptions& o,
                   std::vector<OutputFile>& out);
// True for a named type (SEQUENCE, CHOICE, SEQUENCE OF, SET OF) whose value
// the converter may write as it reads it: a list, or a SEQUENCE or CHOICE
// with such a component (not through a pointer). Its encoder has parts.
bool converterStreams(const Type& t);
// The prototypes of the C decode entry points, for <M>.h.
std::string cApiPrototypes(const Module& m);

// The base name of a module's files: the module name, hyphens made
// underscores (Lightweight-Directory-Access-Protocol-V3 ->
// Lightweight_Directory_Access_Protocol_V3).
std::string moduleFileBase(const Module& m);

}  // namespace xgen

#endif  // XERRTGEN_AST_HPP
