// The converter emitter: xerrtConverter.cpp, the main of a program that
// reads a document of any type assignment of the run's modules, checks it
// and writes it again (asn1XerConverter.hpp is the program; this file
// gives it the table of types and the handlers that write as they read).
//
// A type whose value may hold a list reached through SEQUENCE components
// and CHOICE alternatives (converterStreams) is read by a class of its own,
// conv_T (in lower case, apart from the types' C names, which start with a
// capital or the prefix), derived from its generated handler: it hands out
// such handlers for the components on the way to a list, and the list's
// handler writes each item once decoded (xerEncPart_T of the encoders) and
// releases its memory, the components before it written when the first
// item comes.
#include <set>
#include <sstream>

#include "ast.hpp"
#include "ctypes.hpp"
#include "emitText.hpp"

namespace xgen {

namespace {

bool streams(const Type& t, std::set<const Type*>& busy);

// The type that defines a component's value, when the converter streams it.
const Type* streamedComponent(const Component& c, std::set<const Type*>& busy) {
  if (!c.type || c.indirect) return nullptr;
  const Type& d = resolved(*c.type);
  return streams(d, busy) ? &d : nullptr;
}

bool streams(const Type& t, std::set<const Type*>& busy) {
  if (t.cName.empty()) return false;
  switch (t.kind) {
    case Builtin::SequenceOf:
    case Builtin::SetOf: return t.element != nullptr;
    case Builtin::Sequence:
    case Builtin::Choice: {
      if (!busy.insert(&t).second) return false;
      bool any = false;
      for (const Component& c : t.components)
        if (streamedComponent(c, busy) != nullptr) any = true;
      busy.erase(&t);
      return any;
    }
    default: return false;
  }
}

const Type* streamedComponent(const Component& c) {
  std::set<const Type*> busy;
  return streamedComponent(c, busy);
}

// The generated handler class that reads a value of t.
std::string handlerClass(const Type& t) {
  if (t.kind == Builtin::Reference && t.ref != nullptr) return t.ref->cName + "SAXHandler";
  return t.cName + "SAXHandler";
}

class ConverterWriter {
 public:
  explicit ConverterWriter(const std::vector<std::unique_ptr<Module>>& modules) : mModules(modules) {}

  std::string write(const EmitOptions& o) {
    std::string names;
    for (const auto& m : mModules) names += (names.empty() ? "" : ", ") + m->name;
    // Every streamed type, each after those its class holds.
    for (const auto& m : mModules)
      for (const NamedType& n : namedTypes(*m)) place(*n.type);

    std::ostringstream s;
    s << "// The converter of " << names << ", written by xerrt-gen " << o.toolVersion << ".\n";
    for (const auto& m : mModules) s << "#include \"" << moduleFileBase(*m) << "Dec.hpp\"\n";
    s << "#include \"asn1XerConverter.hpp\"\n\n";
    if (!mOrder.empty()) {
      s << "// The encoders in parts (xerEncPart_T of the modules' encoders).\n";
      s << "extern \"C\" {\n";
      for (const Type* t : mOrder)
        s << "int xerEncPart_" << t->cName << "(ASN1CTXT* pctxt, const " << t->cName
          << "* pvalue, const char* elemName, uint32_t from, uint32_t to, int open, int close);\n";
      s << "}\n\n";
    }
    s << "namespace {\n\n";
    for (const Type* t : mOrder) s << convClass(*t);
    size_t count = 0;
    for (const auto& m : mModules) count += m->types.size();
    s << "const xerrt_conv::Pdu kPdus[" << (count == 0 ? 1 : count) << "] = {\n";
    if (count == 0) s << "    {\"\", \"\", nullptr},\n";
    for (const auto& m : mModules) {
      for (const auto& ta : m->types) {
        const std::string& c = ta->cName;
        const Type& d = resolved(*ta->type);
        std::set<const Type*> busy;
        s << "    {" << cStringLiteral(m->name) << ", " << cStringLiteral(ta->name) << ", xerrt_conv::makeJob<";
        if (streams(d, busy))
          s << "xerrt_conv::StreamJob<" << c << ", conv_" << d.cName << "<" << c << "SAXHandler>, xerEnc_" << c
            << ">";
        else
          s << "xerrt_conv::ValueJob<" << c << ", " << c << "SAXHandler, xerEnc_" << c << ">";
        s << ">},\n";
      }
    }
    s << "};\n\n}  // namespace\n\n";
    s << "int main(int argc, char** argv) {\n"
      << "  return xerrt_conv::main(argc, argv, kPdus, " << count << ");\n}\n";
    return s.str();
  }

 private:
  void place(const Type& t) {
    std::set<const Type*> busy;
    if (!streams(t, busy) || !mPlaced.insert(&t).second) return;
    for (const Component& c : t.components)
      if (const Type* d = streamedComponent(c)) place(*d);
    mOrder.push_back(&t);
  }

  std::string convClass(const Type& t) {
    const std::string& x = t.cName;
    const std::string cls = "conv_" + x;
    const bool list = t.kind == Builtin::SequenceOf || t.kind == Builtin::SetOf;
    CodeText c;
    c.line("// " + typeNotation(t) + ", written as it is read.");
    c.line("template <class Base = " + x + "SAXHandler>");
    c.line("class " + cls + " : public Base, public xerrt_conv::" + (list ? "ListLevel" : "Level") + " {");
    c.line(" public:");
    c.indent();
    struct Member {
      const Component* comp;
      size_t index;
      std::string name;
    };
    std::vector<Member> members;
    if (!list) {
      for (size_t i = 0; i < t.components.size(); ++i)
        if (streamedComponent(t.components[i]) != nullptr)
          members.push_back({&t.components[i], i, "mPart" + std::to_string(i)});
    }
    std::string init = ": Base(buf, value), xerrt_conv::" + std::string(list ? "ListLevel" : "Level") + "(w, this";
    if (list) init += std::string(", ") + (t.kind == Builtin::SetOf ? "true" : "false");
    init += "), mV(value)";
    for (const Member& m : members) init += ", " + m.name + "(buf, nullptr, w)";
    c.line(cls + "(ASN1MessageBufferIF& buf, " + x + "* value, xerrt_conv::Writer& w)");
    c.line("    " + init + " {}");
    c.line("void setValue(" + x + "* value) {");
    c.line("  mV = value;");
    c.line("  Base::setValue(value);");
    c.line("}");
    c.dedent();
    c.line("");
    c.line(" protected:");
    c.indent();
    c.line("bool beginValue() override {");
    c.line(std::string("  ") + (list ? "beginList(this->mMsgBuf.getCtxtPtr());" : "restartLevel();"));
    c.line("  return Base::beginValue();");
    c.line("}");
    if (!members.empty()) {
      c.line("ASN1XERSAXValueHandler* nestedHandler(int32_t idx) override {");
      c.line("  switch (idx) {");
      for (const Member& m : members) {
        const std::string target =
            "&mV->" + std::string(t.kind == Builtin::Choice ? "u." : "") + m.comp->cName;
        c.line("    case " + std::to_string(m.index) + ":");
        c.line("      " + m.name + ".setValue(" + target + ");");
        c.line("      " + m.name + ".attach(this, " + std::to_string(m.index) + ", " +
               cStringLiteral(m.comp->name) + ");");
        c.line("      return &" + m.name + ";");
      }
      c.line("    default: return Base::nestedHandler(idx);");
      c.line("  }");
      c.line("}");
    }
    c.line("void endValue() override {");
    c.line("  Base::endValue();");
    c.line("  levelEnds();");
    c.line("}");
    if (list) {
      const std::string e = cTypeOf(*t.element);
      c.line("void itemDecoded(" + e + "& item) override {");
      c.line("  if (streaming()) itemArrives(&item);");
      c.line("  else Base::itemDecoded(item);");
      c.line("}");
      c.line("int writeItem(void* item) override {");
      c.line("  " + x + " one = " + x + "();");
      c.line("  one.n = 1;");
      c.line("  one.elem = static_cast<" + e + "*>(item);");
      c.line("  return xerEncPart_" + x + "(writer().context(), &one, name(), 0, 1, 0, 0);");
      c.line("}");
    }
    c.line("int writePart(uint32_t from, uint32_t to, bool open, bool close) override {");
    c.line("  return xerEncPart_" + x + "(writer().context(), mV, name(), from, to, open, close);");
    c.line("}");
    if (t.kind == Builtin::Sequence) {
      std::string bits;
      for (size_t i = 0; i < t.components.size(); ++i) {
        const Component& comp = t.components[i];
        if (!hasPresenceBit(comp)) continue;
        const std::string n = std::to_string(i);
        bits += "  if (from <= " + n + "u && " + n + "u < to && this->isSeen(" + n + ")) mV->m." + comp.cName +
                "Present = 1;\n";
      }
      if (!bits.empty()) {
        c.line("void notePresence(uint32_t from, uint32_t to) override {");
        c.lines(bits);
        c.line("}");
      }
    }
    c.dedent();
    c.line("");
    c.line(" private:");
    c.indent();
    c.line(x + "* mV;");
    for (const Member& m : members) {
      const Type& d = resolved(*m.comp->type);
      c.line("conv_" + d.cName + "<" + handlerClass(*m.comp->type) + "> " + m.name + ";");
    }
    c.dedent();
    c.line("};");
    c.line("");
    return c.str();
  }

  const std::vector<std::unique_ptr<Module>>& mModules;
  std::set<const Type*> mPlaced;
  std::vector<const Type*> mOrder;
};

}  // namespace

bool converterStreams(const Type& t) {
  std::set<const Type*> busy;
  return streams(t, busy);
}

void emitConverter(const std::vector<std::unique_ptr<Module>>& modules, const EmitOptions& o,
                   std::vector<OutputFile>& out) {
  ConverterWriter w(modules);
  out.push_back({kConverterFile, w.write(o)});
}

}  // namespace xgen
