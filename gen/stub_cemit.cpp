// Placeholder until the C emitters land; deleted by them.
#include "ctypes.hpp"
namespace xgen {
void emitHeader(const Module&, const EmitOptions&, std::vector<OutputFile>&) {}
void emitEncoders(const Module&, const EmitOptions&, std::vector<OutputFile>&) {}
void emitUtil(const Module&, const EmitOptions&, std::vector<OutputFile>&) {}
}  // namespace xgen
