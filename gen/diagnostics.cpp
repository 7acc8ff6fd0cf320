#include "ast.hpp"

namespace xgen {

void Diagnostics::print(FILE* out) const {
  for (const auto& e : mEntries)
    fprintf(out, "%s:%d:%d: %s: %s\n", e.at.file.c_str(), e.at.line, e.at.col,
            e.isError ? "error" : "warning", e.text.c_str());
}

}  // namespace xgen
