// Placeholder until the C emitters land; deleted by them.
#include "ctypes.hpp"
namespace xgen {
void assignNames(std::vector<std::unique_ptr<Module>>&, const std::string&) {}
std::string moduleFileBase(const Module& m) { return m.name; }
void emitHeader(const Module&, const EmitOptions&, std::vector<OutputFile>&) {}
void emitEncoders(const Module&, const EmitOptions&, std::vector<OutputFile>&) {}
void emitUtil(const Module&, const EmitOptions&, std::vector<OutputFile>&) {}
CKind cKindOf(const Type&) { return CKind::Null; }
std::string cTypeOf(const Type&) { return ""; }
std::string cFunctionBase(const Type&) { return ""; }
std::string cAssignValue(const Type&, const Value&, const std::string&, const std::string&,
                         std::string&) { return ""; }
std::string cStringLiteral(const std::string& s) { return "\"" + s + "\""; }
}  // namespace xgen
