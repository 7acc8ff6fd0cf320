// A one-line text of a checked type, so that tests state the model they
// expect compactly: tags, kind, ranges, items with numbers, components with
// their flags.
#ifndef XERRTGEN_TEST_MODELTEXT_HPP
#define XERRTGEN_TEST_MODELTEXT_HPP

#include <string>

#include "ast.hpp"

namespace xgen {

inline std::string rangeText(const Range& r) {
  return (r.lo.empty() ? "MIN" : r.lo) + ".." + (r.hi.empty() ? "MAX" : r.hi) + (r.extensible ? ",..." : "");
}

inline std::string tagText(const Tag& t) {
  static const char* const cls[] = {"U", "A", "C", "P"};
  const char* mode = t.mode == TagMode::Implicit ? "I" : t.mode == TagMode::Explicit ? "E" : "?";
  return std::string("[") + cls[static_cast<int>(t.cls)] + std::to_string(t.number) + " " + mode + "]";
}

// [C0 I]INTEGER(0..9), SEQUENCE{a:BOOLEAN opt,b:Ref(T) indirect}, ...
inline std::string typeText(const Type& t, int depth = 0) {
  if (depth > 8) return "...";
  std::string s;
  for (const Tag& tg : t.tags) s += tagText(tg);
  switch (t.kind) {
    case Builtin::Reference: s += "Ref(" + (t.refModule.empty() ? "" : t.refModule + ".") + t.refName + ")"; break;
    case Builtin::Any: s += t.definedBy.empty() ? "ANY" : "ANY(" + t.definedBy + ")"; break;
    case Builtin::CharString: s += xmlTypeName(t); break;
    default: s += xmlTypeName(t); break;
  }
  if (t.hasValueRange) s += "(" + rangeText(t.valueRange) + ")";
  if (t.hasSizeRange) s += "(SIZE " + rangeText(t.sizeRange) + ")";
  if (!t.named.empty()) {
    s += "{";
    bool ext = false;
    for (size_t i = 0; i < t.named.size(); ++i) {
      const NamedNumber& n = t.named[i];
      if (n.extension && !ext) {
        s += "...,";
        ext = true;
      }
      s += n.name + "=" + n.number + (i + 1 < t.named.size() ? "," : "");
    }
    if (t.hasExtensionMarker && !ext) s += ",...";
    s += "}";
  }
  if (t.kind == Builtin::Sequence || t.kind == Builtin::Set || t.kind == Builtin::Choice) {
    s += t.extensible ? "ext{" : "{";
    for (size_t i = 0; i < t.components.size(); ++i) {
      const Component& c = t.components[i];
      s += (i ? "," : "") + c.name + ":" + (c.type ? typeText(*c.type, depth + 1) : "?");
      if (c.optional) s += " opt";
      if (c.defaultValue) s += " def";
      if (c.extension) s += " add";
      if (c.group) s += " g" + std::to_string(c.group);
      if (c.fromComponentsOf) s += " copy";
      if (c.indirect) s += " indirect";
    }
    s += "}";
  }
  if (t.element) s += " OF " + (t.itemName.empty() ? "" : t.itemName + ":") + typeText(*t.element, depth + 1);
  return s;
}

}  // namespace xgen

#endif  // XERRTGEN_TEST_MODELTEXT_HPP
