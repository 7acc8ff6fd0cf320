// The markup guard's wide block scan (AVX2, where the processor has it)
// decides as the baseline one does: over documents of every construct the
// guard knows and over random markup, for every kind of limit and both
// modes, each read is taken as far, refused at the same place with the same
// message, the open markup is the same and, thinning, the bytes passed on
// are the same.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "xmlGuard.hpp"

namespace {

using xerrt_reader::MarkupGuard;

// What a guard made of a document read in pieces of the given size.
struct Outcome {
  std::vector<size_t> taken;  // each read's bytes taken (and written, thinning)
  std::string out;            // the bytes passed on, thinning
  bool failed = false;
  std::string message;
  int32_t line = 0, column = 0;
  uint64_t openMarkup = 0;

  bool operator==(const Outcome& o) const {
    return taken == o.taken && out == o.out && failed == o.failed && message == o.message && line == o.line &&
           column == o.column && openMarkup == o.openMarkup;
  }
};

Outcome scan(const std::string& doc, const OSXMLReaderLimits& limits, bool thin, bool wide, size_t piece) {
  MarkupGuard g;
  g.allowWide(wide);
  g.begin(limits, thin);
  Outcome o;
  const auto* p = reinterpret_cast<const unsigned char*>(doc.data());
  for (size_t at = 0; at < doc.size() && !g.failed();) {
    const size_t n = std::min(piece, doc.size() - at);
    if (thin) {
      std::vector<unsigned char> out(n);
      size_t used = 0;
      const size_t k = g.pass(p + at, n, out.data(), out.size(), &used);
      o.out.append(reinterpret_cast<const char*>(out.data()), k);
      o.taken.push_back(used);
      if (used == 0 && k == 0) break;
      at += used;
    } else {
      const size_t used = g.check(p + at, n);
      o.taken.push_back(used);
      at += used;
      if (used < n) break;
    }
  }
  if (thin && !g.failed()) {
    unsigned char rest[1 + MarkupGuard::kWhiteKept];
    size_t used = 0;
    o.out.append(reinterpret_cast<const char*>(rest), g.pass(p + doc.size(), 0, rest, sizeof rest, &used));
  }
  g.leave();
  o.failed = g.failed();
  o.message = g.failed() ? g.message() : "";
  o.line = g.line();
  o.column = g.column();
  o.openMarkup = g.openMarkup();
  return o;
}

// Random markup of the pieces the block scan tells apart, in runs long
// enough for many blocks.
std::string randomMarkup(std::mt19937& rng) {
  static const char* const kPieces[] = {
      "<a>", "</a>", "<bb>", "</bb>", "<c/>", "<d></d>", "text", " ", "\n", "\r\n", "\t", "&amp;", "&lt;",
      "&", ";", "=", "?", "'", "\"", "/", ">", "<", "<e x='1'>", "<f y=\"v\" z='w'/>", "<!--c-->", "<!---->",
      "<![CDATA[x<y]]>", "<?p d?>", "<?x?>", "<a=b>", "\xC3\xA9", "\xE2\x82\xAC", "</>", "< a>", "<a >", "<a/ >", "<g\n/>",
      "<hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh>",
      "",  // stands for a NUL
  };
  constexpr size_t kCount = sizeof kPieces / sizeof kPieces[0];
  std::string doc = "<r>";
  const size_t pieces = 20 + rng() % 300;
  for (size_t i = 0; i < pieces; ++i) {
    const size_t k = rng() % (kCount + 8);
    if (k == kCount - 1) {
      if (rng() % 8 == 0) doc += '\0';  // a NUL now and then
    } else if (k >= kCount) {
      doc += std::string(1 + rng() % 70, "<>/ ax\n&;="[rng() % 10]);
    } else {
      doc += kPieces[k];
    }
  }
  if (rng() % 2 == 0) doc += "</r>";
  return doc;
}

std::string repeat(const std::string& s, size_t n) {
  std::string r;
  for (size_t i = 0; i < n; ++i) r += s;
  return r;
}

TEST(MarkupGuard, WideBlockScanDecidesAsTheBaseline) {
  if (!MarkupGuard::wideAvailable()) GTEST_SKIP() << "no AVX2 on this processor";
  std::vector<std::string> docs = {
      repeat("<Record><name><given>John</given><initial>P</initial></name>\n   <title>Director</title></Record>", 40),
      "<r>" + repeat("<e>", 300) + repeat("</e>", 300) + "</r>",
      "<r>" + repeat("<e/>", 100) + "</r>" + std::string(5000, ' ') + "\n\n<!--x-->" + std::string(5000, '\n'),
      "<r>" + repeat("x&amp;y&lt;&#38;z ", 30) + "&toolongreferencewithoutitsend" + std::string(100, 'q') + "</r>",
      "<r>" + repeat("<a x='1' y='2'>t</a>", 40) + "</r>",
      "<r>" + repeat("<n" + std::string(90, 'm') + ">v</n" + std::string(90, 'm') + ">", 5) + "</r>",
      "<r>" + repeat("<a>\xC3\xA9\xE2\x82\xAC</a>\r\n", 40) + std::string("\0tail", 5),
      "<r></r></r>" + repeat("<a>", 30),
  };
  std::mt19937 rng(20261226);
  for (int i = 0; i < 300; ++i) docs.push_back(randomMarkup(rng));

  std::vector<OSXMLReaderLimits> limits(6);
  limits[1].maxDepth = 3;
  limits[2].maxDepth = 40;  // near the limit within a block
  limits[3].maxTokenBytes = 64;
  limits[4].maxTokenBytes = 100;
  limits[4].maxAttributes = 1;
  limits[5].maxDepth = limits[5].maxAttributes = limits[5].maxTokenBytes = 0;
  size_t refused = 0, passed = 0;
  for (size_t d = 0; d < docs.size(); ++d)
    for (size_t l = 0; l < limits.size(); ++l)
      for (bool thin : {false, true})
        for (size_t piece : {size_t(1) << 20, size_t(100), size_t(7)}) {
          SCOPED_TRACE("document " + std::to_string(d) + ", limits " + std::to_string(l) +
                       (thin ? ", thinning" : "") + ", reads of " + std::to_string(piece));
          const Outcome base = scan(docs[d], limits[l], thin, false, piece);
          const Outcome wide = scan(docs[d], limits[l], thin, true, piece);
          EXPECT_TRUE(base == wide) << "baseline " << base.message << " at " << base.line << ":" << base.column
                                    << ", wide " << wide.message << " at " << wide.line << ":" << wide.column;
          (base.failed ? refused : passed) += 1;
        }
  // Both outcomes are well represented.
  EXPECT_GT(refused, docs.size());
  EXPECT_GT(passed, docs.size());
}

}  // namespace
