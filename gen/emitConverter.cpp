// The converter emitter: xerrtConverter.cpp, the main of a program that
// reads a document of any type assignment of the run's modules, checks it
// and writes it again (asn1XerConverter.hpp is the program; this file
// gives it the table of types).
#include <sstream>

#include "ast.hpp"
#include "ctypes.hpp"
#include "emitText.hpp"

namespace xgen {

void emitConverter(const std::vector<std::unique_ptr<Module>>& modules, const EmitOptions& o,
                   std::vector<OutputFile>& out) {
  std::ostringstream s;
  std::string names;
  for (const auto& m : modules) names += (names.empty() ? "" : ", ") + m->name;
  s << "// The converter of " << names << ", written by xerrt-gen " << o.toolVersion << ".\n";
  for (const auto& m : modules) s << "#include \"" << moduleFileBase(*m) << "Dec.hpp\"\n";
  s << "#include \"asn1XerConverter.hpp\"\n\n";
  s << "namespace {\n\n";
  size_t count = 0;
  for (const auto& m : modules) count += m->types.size();
  s << "const xerrt_conv::Pdu kPdus[" << (count == 0 ? 1 : count) << "] = {\n";
  if (count == 0) s << "    {\"\", \"\", nullptr},\n";
  for (const auto& m : modules) {
    for (const auto& ta : m->types) {
      const std::string& c = ta->cName;
      s << "    {" << cStringLiteral(m->name) << ", " << cStringLiteral(ta->name)
        << ", xerrt_conv::makeJob<xerrt_conv::ValueJob<" << c << ", " << c << "SAXHandler, xerEnc_" << c
        << ">>},\n";
    }
  }
  s << "};\n\n}  // namespace\n\n";
  s << "int main(int argc, char** argv) {\n"
    << "  return xerrt_conv::main(argc, argv, kPdus, " << count << ");\n}\n";
  out.push_back({kConverterFile, s.str()});
}

}  // namespace xgen
