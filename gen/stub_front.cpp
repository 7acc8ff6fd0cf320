// Placeholder until the front end lands; deleted by it.
#include "ast.hpp"
namespace xgen {
void Diagnostics::print(FILE* out) const {
  for (const auto& e : mEntries)
    fprintf(out, "%s:%d:%d: %s: %s\n", e.at.file.c_str(), e.at.line, e.at.col,
            e.isError ? "error" : "warning", e.text.c_str());
}
void parseModules(const std::string& file, const std::string&, Diagnostics& diags,
                  std::vector<std::unique_ptr<Module>>&) {
  diags.error(Loc{file, 1, 1}, "parser not built yet");
}
void checkModules(std::vector<std::unique_ptr<Module>>&, Diagnostics&) {}
std::string xmlTypeName(const Type&) { return ""; }
const Type& resolved(const Type& t) { return t; }
bool outermostTag(const Type&, Tag&) { return false; }
}  // namespace xgen
