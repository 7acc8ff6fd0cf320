/*
 * Decides how each ASN.1 type is held in C and writes the C statements that set such an object to
 * a given value. cKindOf follows references and sorts a type into a CKind, and the value code
 * branches on that kind. cAssignValue walks a value and its type together, calling itself for list
 * items, components and alternatives; it returns run-time statements and appends constant arrays
 * to the caller's statics string. Those definitions have to come before the statements in the
 * generated code, since the statements name the arrays. cValueNeedsStorage follows the same walk
 * to tell beforehand whether the statements will declare local arrays.
 */
#include "ctypes.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "emitText.hpp"

namespace xgen {

namespace {

// Bounds stay decimal text and are compared as such, so a bound wider than 64 bits cannot overflow
// here.
bool fitsRange(const Range& r, const char* lo, const char* hi) {
  return compareDecimal(r.lo, lo) >= 0 && compareDecimal(r.hi, hi) <= 0;
}

CKind integerKind(const Type& t) {
  // An extensible range may receive values outside its root, and a missing bound sets no limit, so
  // in both cases no fixed-width type is sure to hold the value.
  if (!t.hasValueRange || t.valueRange.extensible || t.valueRange.lo.empty() ||
      t.valueRange.hi.empty())
    return CKind::BigInt;
  const Range& r = t.valueRange;
  // The order of the tests decides the type: 0..4294967295 fails Int32 and becomes Int64, so
  // UInt64 is reached only when the lower bound is not negative and the upper one exceeds
  // 9223372036854775807. A range such as -1..18446744073709551615 fits none of them and stays
  // BigInt.
  if (fitsRange(r, "-2147483648", "2147483647")) return CKind::Int32;
  if (fitsRange(r, "-9223372036854775808", "9223372036854775807")) return CKind::Int64;
  if (fitsRange(r, "0", "18446744073709551615")) return CKind::UInt64;
  return CKind::BigInt;
}

// The C type of a built-in type, ignoring any name it has.
std::string builtinCType(const Type& t) {
  std::string s = cLeafType(cKindOf(t));
  return s.empty() ? std::string("void") : s;
}

// The decimal text of an INTEGER value: a number, a named number of the
// type, or a reference to a value assignment.
std::string integerText(const Type& t, const Value& v) {
  if (v.kind == Value::Kind::Integer) return v.text;
  if (v.kind == Value::Kind::Identifier) {
    const Type& r = resolved(t);
    // The type's own named numbers are searched before the value reference, so a name that is both
    // gives the named number.
    for (const NamedNumber& n : r.named)
      if (n.name == v.text) return !n.number.empty() ? n.number : (n.value ? integerText(t, *n.value) : "0");
    if (v.ref != nullptr && v.ref->value) return integerText(t, *v.ref->value);
  }
  return "0";
}

// Walks from reference to reference until it meets a value that is not a resolved identifier. An
// identifier without a referenced value, such as a named number or an enumeration item, comes back
// as it is. The limit of 64 steps ends a cycle of references. The result refers to the existing
// value, not to a copy.
const Value& followRef(const Value& v) {
  const Value* p = &v;
  for (int guard = 0; guard < 64 && p->kind == Value::Kind::Identifier && p->ref != nullptr &&
                      p->ref->value;
       ++guard)
    p = p->ref->value.get();
  return *p;
}

std::string intLiteral(CKind k, const std::string& dec) {
  if (k == CKind::Int32) {
    // C reads a negative literal as minus applied to a positive one, and 2147483648 does not fit
    // an int, so the minimum is written as a subtraction. The 64-bit minimum below needs the same
    // form.
    if (compareDecimal(dec, "-2147483648") == 0) return "(-2147483647 - 1)";
    return dec;
  }
  if (k == CKind::Int64) {
    if (compareDecimal(dec, "-9223372036854775808") == 0) return "(-INT64_C(9223372036854775807) - 1)";
    return "INT64_C(" + dec + ")";
  }
  return "UINT64_C(" + dec + ")";
}

// Bits of a BIT STRING or OCTET STRING value, most significant first.
std::vector<bool> valueBits(const Type& t, const Value& v0) {
  const Value& v = followRef(v0);
  std::vector<bool> bits;
  if (v.kind == Value::Kind::BString) {
    // Other characters, such as spaces, are skipped and add no bits.
    for (char c : v.text)
      if (c == '0' || c == '1') bits.push_back(c == '1');
  } else if (v.kind == Value::Kind::HString) {
    for (char c : v.text) {
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else continue;
      // Each hex digit gives four bits, high bit first: A becomes 1, 0, 1, 0.
      for (int b = 3; b >= 0; --b) bits.push_back(((d >> b) & 1) != 0);
    }
  } else if (v.kind == Value::Kind::Braces || v.kind == Value::Kind::Identifier) {
    // Named bits: each name is looked up in the type and sets the bit of that number. The vector
    // grows to the highest bit named, so names for bits 0 and 5 give six bits, 100001, and empty
    // braces give none.
    const Type& r = resolved(t);
    std::vector<const Value*> names;
    if (v.kind == Value::Kind::Identifier) names.push_back(&v);
    for (const auto& item : v.items) names.push_back(item.get());
    for (const Value* n : names) {
      const std::string& id = n->text.empty() ? n->name : n->text;
      for (const NamedNumber& nb : r.named) {
        if (nb.name != id) continue;
        std::string num = !nb.number.empty() ? nb.number : (nb.value ? nb.value->text : "0");
        size_t bit = static_cast<size_t>(std::strtoull(num.c_str(), nullptr, 10));
        if (bit >= bits.size()) bits.resize(bit + 1, false);
        bits[bit] = true;
      }
    }
  }
  return bits;
}

std::string octetArray(const std::vector<unsigned char>& bytes) {
  std::string s;
  char buf[8];
  for (size_t i = 0; i < bytes.size(); ++i) {
    snprintf(buf, sizeof buf, "0x%02X", bytes[i]);
    if (i != 0) s += ", ";
    s += buf;
  }
  return s;
}

// Bit 0 goes into the top bit of the first byte, and unused low bits of the last byte stay zero.
// The bits 1010 give 0xA0, and ten bits take two bytes.
std::vector<unsigned char> packBits(const std::vector<bool>& bits) {
  std::vector<unsigned char> bytes((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) bytes[i / 8] |= static_cast<unsigned char>(0x80u >> (i % 8));
  return bytes;
}

// Code points of UTF-8 text; a malformed byte stands for itself.
std::vector<uint32_t> codePoints(const std::string& s) {
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The leading bits of the first byte give the sequence length: 110 means two bytes, 1110 three
    // and 11110 four. Length 0 marks a byte that cannot start a sequence.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the text is handled one byte at a time too, which keeps the
    // loop below from reading past the end.
    if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
    // Each following byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29, which is
    // 0xE9.
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
    out.push_back(cp);
    i += static_cast<size_t>(len);
  }
  return out;
}

std::string realLiteral(const Value& v) {
  if (v.kind == Value::Kind::Integer) {
    std::string s = v.text;
    // A decimal integer as a double literal: "5" -> "5.0".
    return s + ".0";
  }
  if (v.kind == Value::Kind::Braces && v.items.size() == 3) {
    // { mantissa, base, exponent }: base 10 as a decimal literal, which the
    // C compiler rounds correctly; base 2 exactly, as a hexadecimal one.
    const std::string& m = v.items[0]->text;
    const std::string& e = v.items[2]->text;
    // No arithmetic is done for base 10: { 314, 10, -2 } becomes 314e-2.
    if (v.items[1]->text == "10") return (m.empty() ? "0" : m) + "e" + (e.empty() ? "0" : e);
    // The value is mantissa times two to the exponent: { 5, 2, -1 } is 2.5 and prints as 0x1.4p+1.
    double d = std::ldexp(std::strtod(m.c_str(), nullptr), static_cast<int>(std::strtol(e.c_str(), nullptr, 10)));
    // An exponent too large for a double yields infinity, which %a would print as a word that is
    // no C literal, so a run-time call takes its place.
    if (std::isinf(d)) return d > 0 ? "rtGetPlusInfinity()" : "rtGetMinusInfinity()";
    char buf[64];
    snprintf(buf, sizeof buf, "%a", d);
    return buf;
  }
  if (v.kind == Value::Kind::Real) {
    if (v.text == "PLUS-INFINITY") return "rtGetPlusInfinity()";
    if (v.text == "MINUS-INFINITY") return "rtGetMinusInfinity()";
    if (v.text == "NOT-A-NUMBER") return "rtGetNaN()";
    std::string s = v.text;
    if (s.empty()) return "0.0";
    // "5." and "1e5" are valid C; make a bare integer text a double.
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
  }
  return "0.0";
}

}  // namespace

// True for kinds held as one plain C value. Enum counts even when it is extensible and therefore a
// struct, so callers must also ask isExtensibleEnum.
bool isScalarKind(CKind k) {
  switch (k) {
    case CKind::Bool: case CKind::Int32: case CKind::Int64: case CKind::UInt64: case CKind::BigInt:
    case CKind::Enum: case CKind::Real: case CKind::CStr: case CKind::UTCTime: case CKind::GenTime:
      return true;
    default:
      return false;
  }
}

// Tells whether the statements of cAssignValue for this value declare a local array. If so, the
// object points into that array and must not be used after the block holding the statements ends.
// The cases here have to stay in step with those of cAssignValue.
bool cValueNeedsStorage(const Type& t, const Value& v0) {
  const Value& v = followRef(v0);
  const Type& r = resolved(t);
  switch (cKindOf(t)) {
    case CKind::List:
      // An empty list gets a null pointer and a list of scalars a static array; only items that
      // are structs themselves need a local one.
      return !v.items.empty() && r.element &&
             (!isScalarKind(cKindOf(*r.element)) || isExtensibleEnum(*r.element));
    case CKind::Struct:
      // Indirect components are passed over because cAssignValue writes no value for them.
      for (const auto& item : v.items)
        for (const Component& c : r.components)
          if (c.name == item->name && c.type && !c.indirect && cValueNeedsStorage(*c.type, *item)) return true;
      return false;
    case CKind::Choice:
      if (v.kind != Value::Kind::Choice || v.items.empty()) return false;
      for (const Component& c : r.components)
        if (c.name == v.name && c.type && !c.indirect) return cValueNeedsStorage(*c.type, *v.items[0]);
      return false;
    default:
      return false;
  }
}

CKind cKindOf(const Type& t0) {
  const Type& t = resolved(t0);
  switch (t.kind) {
    case Builtin::Boolean: return CKind::Bool;
    case Builtin::Null: return CKind::Null;
    case Builtin::Integer: return integerKind(t);
    case Builtin::Enumerated: return CKind::Enum;
    case Builtin::Real: return CKind::Real;
    case Builtin::BitString: return CKind::BitStr;
    case Builtin::OctetString: return CKind::OctStr;
    case Builtin::ObjectIdentifier: return CKind::ObjId;
    case Builtin::RelativeOid: return CKind::RelOid;
    case Builtin::CharString:
      // These two string types are held as arrays of 16-bit and 32-bit characters; the other
      // string types share the plain C string.
      if (t.string == StringKind::BMP) return CKind::BMPStr;
      if (t.string == StringKind::Universal) return CKind::UnivStr;
      return CKind::CStr;
    case Builtin::UTCTime: return CKind::UTCTime;
    case Builtin::GeneralizedTime: return CKind::GenTime;
    case Builtin::Sequence:
    case Builtin::Set: return CKind::Struct;
    case Builtin::Choice: return CKind::Choice;
    case Builtin::SequenceOf:
    case Builtin::SetOf: return CKind::List;
    case Builtin::Any: return CKind::Open;
    case Builtin::Reference: break;  // unresolved: the checker refused it
  }
  return CKind::Null;
}

bool isExtensibleEnum(const Type& t) {
  const Type& r = resolved(t);
  return r.kind == Builtin::Enumerated && r.extensible;
}

std::string cTypeOf(const Type& t) {
  // The type's own C name comes first, then the name of the type it refers to. Only one step is
  // taken, so a reference to a type that is itself a reference keeps the nearer name.
  if (!t.cName.empty()) return t.cName;
  if (t.kind == Builtin::Reference) return t.ref != nullptr ? t.ref->cName : std::string("void");
  return builtinCType(t);
}

std::string cFunctionBase(const Type& t) {
  // Unlike cTypeOf, a reference uses the name of its target even when it has a C name of its own,
  // so it shares the target's functions.
  if (t.kind == Builtin::Reference) return t.ref != nullptr ? t.ref->cName : std::string();
  return t.cName;
}

// Each nested call gets a longer tag, which keeps the names of the arrays distinct within one
// value. A caller making several calls with the same statics must pass a different tag each time.
std::string cAssignValue(const Type& t, const Value& v0, const std::string& lvalue,
                         const std::string& tag, std::string& statics) {
  const Value& v = followRef(v0);
  const CKind k = cKindOf(t);
  switch (k) {
    case CKind::Bool:
      return lvalue + " = " + (v.boolean ? "1" : "0") + ";\n";
    case CKind::Null:
      return "";
    case CKind::Int32:
    case CKind::Int64:
    case CKind::UInt64:
      // The original v0 is passed, not the followed value, because integerText must see the
      // identifier to match it against the type's named numbers first.
      return lvalue + " = " + intLiteral(k, integerText(t, v0)) + ";\n";
    case CKind::BigInt:
      return lvalue + " = " + cStringLiteral(integerText(t, v0)) + ";\n";
    case CKind::Enum: {
      const Type& r = resolved(t);
      const std::string& id = v0.kind == Value::Kind::Identifier ? v0.text : v.text;
      std::string item = r.named.empty() ? std::string("0") : r.named[0].cName;
      for (const NamedNumber& n : r.named)
        if (n.name == id) {
          item = n.cName;
          break;
        }
      // The extensible form is a struct, so its unknown element is emptied along with setting the
      // value.
      if (isExtensibleEnum(t))
        return lvalue + ".value = " + item + ";\n" + lvalue + ".unknown.octetCount = 0;\n" + lvalue +
               ".unknown.data = 0;\n";
      return lvalue + " = " + item + ";\n";
    }
    case CKind::Real:
      return lvalue + " = " + realLiteral(v) + ";\n";
    case CKind::BitStr:
    case CKind::OctStr: {
      std::vector<bool> bits = valueBits(t, v0);
      // An octet string is filled up with zero bits to whole octets: the hex digits ABC are 12
      // bits, grow to 16 and give 0xAB, 0xC0. A bit string keeps its count of 12 over the same two
      // bytes.
      if (k == CKind::OctStr) bits.resize((bits.size() + 7) / 8 * 8, false);
      std::vector<unsigned char> bytes = packBits(bits);
      std::string s;
      const std::string count = k == CKind::BitStr ? ".bitCount" : ".octetCount";
      s += lvalue + count + " = " +
           std::to_string(k == CKind::BitStr ? bits.size() : bytes.size()) + ";\n";
      // Standard C has no zero-length arrays, so an empty value gets a null pointer and no static
      // definition.
      if (bytes.empty()) {
        s += lvalue + ".data = 0;\n";
      } else {
        statics += "static const unsigned char " + tag + "[] = {" + octetArray(bytes) + "};\n";
        s += lvalue + ".data = " + tag + ";\n";
      }
      return s;
    }
    case CKind::ObjId:
    case CKind::RelOid: {
      // Arcs already worked out on the value are preferred; the items in braces are read only when
      // there are none.
      std::vector<std::string> arcs = v.arcs;
      if (arcs.empty() && !v0.arcs.empty()) arcs = v0.arcs;
      if (arcs.empty()) {
        for (const auto& item : v.items) {
          // { 1 2 } or { iso(1) ... }: the number, or the one inside the parentheses
          if (item->kind == Value::Kind::Integer) arcs.push_back(item->text);
          else if (!item->items.empty() && item->items[0]->kind == Value::Kind::Integer)
            arcs.push_back(item->items[0]->text);
        }
      }
      std::string s = lvalue + ".arcCount = " + std::to_string(arcs.size()) + ";\n";
      for (size_t i = 0; i < arcs.size(); ++i)
        s += lvalue + ".arcs[" + std::to_string(i) + "] = " + arcs[i] + "u;\n";
      return s;
    }
    case CKind::CStr:
    case CKind::UTCTime:
    case CKind::GenTime:
      return lvalue + " = " + cStringLiteral(v.text) + ";\n";
    case CKind::BMPStr:
    case CKind::UnivStr: {
      std::vector<uint32_t> cps = codePoints(v.text);
      const bool bmp = k == CKind::BMPStr;
      std::string s = lvalue + ".charCount = " + std::to_string(cps.size()) + ";\n";
      if (cps.empty()) {
        s += lvalue + ".data = 0;\n";
        return s;
      }
      std::string list;
      for (size_t i = 0; i < cps.size(); ++i) {
        if (i != 0) list += ", ";
        list += std::to_string(bmp ? (cps[i] & 0xFFFFu) : cps[i]) + "u";
      }
      statics += std::string("static const ") + (bmp ? "uint16_t " : "uint32_t ") + tag + "[] = {" +
                 list + "};\n";
      // The cast takes away the const of the static array, so code using the object must not write
      // through this pointer.
      s += lvalue + ".data = (" + (bmp ? "uint16_t" : "uint32_t") + "*)" + tag + ";\n";
      return s;
    }
    case CKind::Open: {
      if (v.kind == Value::Kind::CString && !v.text.empty()) {
        statics += "static const char " + tag + "[] = " + cStringLiteral(v.text) + ";\n";
        // The count is that of the text alone; the array is one byte longer because the literal
        // ends in a NUL.
        return lvalue + ".octetCount = " + std::to_string(v.text.size()) + ";\n" + lvalue +
               ".data = (const unsigned char*)" + tag + ";\n";
      }
      return lvalue + ".octetCount = 0;\n" + lvalue + ".data = 0;\n";
    }
    case CKind::List: {
      const Type& r = resolved(t);
      if (v.items.empty() || !r.element) return lvalue + ".n = 0;\n" + lvalue + ".elem = 0;\n";
      const Type& e = *r.element;
      const std::string et = cTypeOf(e);
      const std::string arr = tag + "_items";
      const std::string n = std::to_string(v.items.size());
      // An extensible enumeration takes several statements to set, so it cannot be reduced to one
      // initializer and goes the run-time way below.
      if (isScalarKind(cKindOf(e)) && !isExtensibleEnum(e)) {
        // Constant items: a static array of their literals.
        std::string list;
        for (size_t i = 0; i < v.items.size(); ++i) {
          // The item is assigned to a dummy x and its literal cut out of the statement: four
          // characters go in front and two at the end, so "x = 5;" with its newline, seven
          // characters, leaves "5". A change to the layout of the scalar assignments above would
          // break this cut.
          std::string one = cAssignValue(e, *v.items[i], "x", tag + "_" + std::to_string(i), statics);
          // "x = literal;\n"
          std::string lit = one.size() > 6 ? one.substr(4, one.size() - 6) : "0";
          list += (i == 0 ? "" : ", ") + lit;
        }
        // The const stands after the element type so that it applies to the element even when that
        // is a pointer: const char* becomes const char* const.
        statics += "static " + et + " const " + arr + "[" + n + "] = {" + list + "};\n";
        return lvalue + ".n = " + n + ";\n" + lvalue + ".elem = (" + et + "*)" + arr + ";\n";
      }
      // Items with parts of their own: an array set at run time, which lives
      // as long as the block the statements stand in (see
      // cValueNeedsStorage).
      std::string s;
      s += et + " " + arr + "[" + n + "];\n";
      // Struct items set only the components present in the value, so the array is cleared first;
      // otherwise presence bits and absent members would hold garbage.
      s += "memset(" + arr + ", 0, sizeof " + arr + ");\n";
      for (size_t i = 0; i < v.items.size(); ++i)
        s += cAssignValue(e, *v.items[i], arr + "[" + std::to_string(i) + "]",
                          tag + "_" + std::to_string(i), statics);
      s += lvalue + ".n = " + n + ";\n";
      s += lvalue + ".elem = " + arr + ";\n";
      return s;
    }
    // Components that the value does not mention get no statement and keep what the object held,
    // so the caller should clear the object beforehand. Items whose name matches no component are
    // ignored.
    case CKind::Struct: {
      const Type& r = resolved(t);
      std::string s;
      int n = 0;
      for (const auto& item : v.items) {
        for (const Component& c : r.components) {
          if (c.name != item->name || !c.type) continue;
          if (hasPresenceBit(c)) s += lvalue + ".m." + c.cName + "Present = 1;\n";
          if (c.indirect) break;  // a pointer stays null: no storage for it here
          s += cAssignValue(*c.type, *item, lvalue + "." + c.cName, tag + "_" + std::to_string(n++),
                            statics);
          break;
        }
      }
      return s;
    }
    case CKind::Choice: {
      const Type& r = resolved(t);
      if (v.kind != Value::Kind::Choice || v.items.empty()) return "";
      for (const Component& c : r.components) {
        if (c.name != v.name || !c.type) continue;
        // The selector is written together with the member, using the alternative's own constant.
        // One alternative is set per value, so a fixed tag suffix is enough.
        std::string s = lvalue + ".t = " + c.cAltName + ";\n";
        if (!c.indirect)
          s += cAssignValue(*c.type, *v.items[0], lvalue + ".u." + c.cName, tag + "_a", statics);
        return s;
      }
      return "";
    }
  }
  return "";
}

std::string cStringLiteral(const std::string& s) {
  std::string out = "\"";
  char buf[8];
  // Reading the bytes as unsigned keeps those above 0x7F in the range 128 to 255, so the octal
  // form below has exactly three digits and fits the buffer.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '?') {
      out += "\\?";  // no trigraph can form
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // An octal escape ends after three digits, so a digit that follows in the text is not drawn
      // into it: a newline followed by 1 becomes \0121 and reads back as those two characters. A
      // hexadecimal escape has no such limit.
      snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  out += '"';
  return out;
}

}  // namespace xgen
