#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "modelText.hpp"

using namespace xgen;

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Result {
  Diagnostics diags;
  std::vector<std::unique_ptr<Module>> mods;
};

// The modules of the repository check without an error.
TEST(ParserFiles, RepositoryModulesCheck) {
  for (const char* f : {"examples/generated/PersonnelRecord.asn1", "examples/generated/AllTypes.asn1",
                        "tests/gen/constructs/Constructs.asn1"}) {
    SCOPED_TRACE(f);
    Result r;
    std::string text = readFile(std::string(XERRT_SOURCE_DIR) + "/" + f);
    ASSERT_FALSE(text.empty());
    parseModules(f, text, r.diags, r.mods);
    checkModules(r.mods, r.diags);
    EXPECT_FALSE(r.diags.hasErrors());
    if (r.diags.hasErrors()) r.diags.print(stderr);
    EXPECT_FALSE(r.mods.empty());
  }
}

}  // namespace
