// Placeholder until the decoder emitter lands; deleted by it.
#include "ast.hpp"
namespace xgen {
void emitDecoders(const Module&, const EmitOptions&, std::vector<OutputFile>&) {}
}  // namespace xgen
