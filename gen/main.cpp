// xerrt-gen: reads ASN.1 modules and writes, for each, its C types, XER
// encoders, value helpers and SAX decode handlers.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ast.hpp"

int main(int argc, char** argv) {
  std::string outDir = ".";
  std::string prefix;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      outDir = argv[++i];
    } else if (strcmp(argv[i], "--prefix") == 0 && i + 1 < argc) {
      prefix = argv[++i];
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    fprintf(stderr, "usage: xerrt-gen [-o DIR] [--prefix P] FILE.asn1...\n");
    return 2;
  }
  xgen::Diagnostics diags;
  std::vector<std::unique_ptr<xgen::Module>> modules;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    if (!in) {
      fprintf(stderr, "xerrt-gen: cannot read %s\n", f.c_str());
      return 1;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    xgen::parseModules(f, ss.str(), diags, modules);
  }
  if (!diags.hasErrors()) xgen::checkModules(modules, diags);
  diags.print(stderr);
  if (diags.hasErrors()) return 1;
  xgen::assignNames(modules, prefix);
  xgen::EmitOptions opts;
  opts.prefix = prefix;
  opts.toolVersion = XERRTGEN_VERSION;
  for (const auto& m : modules) {
    std::vector<xgen::OutputFile> out;
    xgen::emitHeader(*m, opts, out);
    xgen::emitEncoders(*m, opts, out);
    xgen::emitUtil(*m, opts, out);
    xgen::emitDecoders(*m, opts, out);
    for (const auto& o : out) {
      std::ofstream f(outDir + "/" + o.name, std::ios::binary);
      f << o.text;
    }
  }
  return 0;
}
