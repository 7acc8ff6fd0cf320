// The generator's front end: any bytes as a module file through the parser
// and the checker. It must never crash, hang or leak, and a module that
// checks without an error must come out complete (every reference
// resolved, COMPONENTS OF expanded, every ENUMERATED item numbered once,
// every object identifier value expanded); such a module then goes through
// the names pass and the emitters too.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "ast.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

[[noreturn]] void fail(const char* what, int line) {
  std::fprintf(stderr, "fuzz_asn1parse.cpp:%d: check failed: %s\n", line, what);
  std::abort();
}
#define CHECK(cond) ((cond) ? (void)0 : fail(#cond, __LINE__))

void checkType(const xgen::Type& t, int depth) {
  CHECK(depth < 200);
  CHECK(t.componentsOf.empty());
  if (t.kind == xgen::Builtin::Reference) CHECK(t.ref != nullptr && t.ref->type != nullptr);
  if (t.kind == xgen::Builtin::Enumerated) {
    std::set<std::string> numbers;
    for (const auto& n : t.named) {
      CHECK(!n.number.empty());
      CHECK(numbers.insert(n.number).second);
    }
  }
  if (t.kind == xgen::Builtin::SequenceOf || t.kind == xgen::Builtin::SetOf) CHECK(t.element != nullptr);
  for (const auto& tg : t.tags) CHECK(tg.mode != xgen::TagMode::Default);
  xgen::Tag tag;
  (void)xgen::outermostTag(t, tag);
  (void)xgen::xmlTypeName(t);
  (void)xgen::resolved(t);
  for (const auto& c : t.components) {
    CHECK(c.type != nullptr);
    checkType(*c.type, depth + 1);
  }
  if (t.element) checkType(*t.element, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  xgen::Diagnostics diags;
  std::vector<std::unique_ptr<xgen::Module>> modules;
  xgen::parseModules("fuzz.asn1", text, diags, modules);
  // The checker also runs over what a failed parse left: it must cope.
  xgen::checkModules(modules, diags);
  for (const auto& e : diags.entries()) {
    CHECK(e.at.line >= 1 && e.at.col >= 1);
    CHECK(!e.text.empty());
  }
  if (diags.hasErrors()) return 0;
  for (const auto& m : modules) {
    for (const auto& a : m->types) checkType(*a->type, 0);
    for (const auto& v : m->values) {
      const xgen::Type& r = xgen::resolved(*v->type);
      if (r.kind == xgen::Builtin::ObjectIdentifier || r.kind == xgen::Builtin::RelativeOid)
        CHECK(!v->value->arcs.empty());
    }
  }
  xgen::assignNames(modules, "");
  xgen::EmitOptions opts;
  for (const auto& m : modules) {
    std::vector<xgen::OutputFile> out;
    xgen::emitHeader(*m, opts, out);
    xgen::emitEncoders(*m, opts, out);
    xgen::emitUtil(*m, opts, out);
    xgen::emitDecoders(*m, opts, out);
  }
  return 0;
}
