#include "emitCheck.hpp"

#include <cstdio>

#include "ctypes.hpp"
#include "emitText.hpp"

namespace xgen {

namespace {

const char* const kInt32Min = "-2147483648";
const char* const kInt32Max = "2147483647";
const char* const kInt64Min = "-9223372036854775808";
const char* const kInt64Max = "9223372036854775807";
const char* const kUInt64Max = "18446744073709551615";

struct Limits {
  const char* lo;
  const char* hi;
};

std::string literal(CKind k, const std::string& v) {
  if (k == CKind::Int32) return v;
  if (k == CKind::Int64) return "INT64_C(" + v + ")";
  return "UINT64_C(" + v + ")";
}

// The test of expr (of C kind k, limits lim) against the ranges, bounds
// the C type implies left out: "1" when every value passes, "0" when none.
std::string rangeTest(const std::vector<Range>& ranges, CKind k, const Limits& lim,
                      const std::string& expr) {
  std::string any;
  for (const Range& r : ranges) {
    if (!r.lo.empty() && compareDecimal(r.lo, lim.hi) > 0) continue;
    if (!r.hi.empty() && compareDecimal(r.hi, lim.lo) < 0) continue;
    std::string both;
    if (!r.lo.empty() && compareDecimal(r.lo, lim.lo) > 0) both = expr + " >= " + literal(k, r.lo);
    if (!r.hi.empty() && compareDecimal(r.hi, lim.hi) < 0)
      both += (both.empty() ? "" : " && ") + expr + " <= " + literal(k, r.hi);
    if (both.empty()) return "1";
    any += (any.empty() ? "" : " || ") + ("(" + both + ")");
  }
  return any.empty() ? "0" : any;
}

std::string sizeTest(const ValueCheck& c, const std::string& expr) {
  if (!c.hasSizes) return "1";
  return rangeTest(c.sizes, CKind::UInt64, Limits{"0", kUInt64Max}, expr);
}

std::string codePointList(const ValueCheck& c) {
  std::string s;
  for (size_t i = 0; i < c.alphabet.size(); ++i) {
    s += (i == 0 ? "" : (i % 4 == 0 ? ",\n    " : ", ")) + std::to_string(c.alphabet[i].first) + "u, " +
         std::to_string(c.alphabet[i].second) + "u";
  }
  return s;
}

bool asciiAlphabet(const ValueCheck& c) {
  for (const auto& r : c.alphabet)
    if (r.second > 0x7F) return false;
  return true;
}

std::string asciiTable(const ValueCheck& c) {
  unsigned char allowed[256] = {};
  for (const auto& r : c.alphabet)
    for (uint32_t x = r.first; x <= r.second && x < 256; ++x) allowed[x] = 1;
  allowed[0] = 0;  // the NUL ends the scan
  std::string s;
  for (int i = 0; i < 256; ++i) {
    s += (i % 32 == 0 ? (i == 0 ? "    " : ",\n    ") : ",") + std::to_string(allowed[i]);
  }
  return s;
}

}  // namespace

bool CheckWriter::checksMore(const Type& t) {
  if (!t.check) return false;
  if (cKindOf(t) != CKind::List) return true;
  const Type& r = resolved(t);
  return &r != &t && (!r.check || *r.check != *t.check);
}

std::string CheckWriter::alphabetTable(const Type& t) {
  if (!t.check || cKindOf(t) != CKind::CStr) return "";
  const ValueCheck& c = *t.check;
  if (!c.hasAlphabet || c.hasSizes || c.hasStrings || c.hasValues || !asciiAlphabet(c)) return "";
  bool allowed[256] = {};
  for (const auto& r : c.alphabet)
    for (uint32_t x = r.first; x <= r.second && x < 256; ++x) allowed[x] = true;
  std::string rows;
  for (int i = 0; i < 256; ++i) {
    rows += i == 0 ? "    " : (i % 8 == 0 ? ",\n    " : ", ");
    rows += i != 0 && allowed[i] ? "XER_CHAR_IN(" + std::to_string(i) + ")" : std::string("XER_CHAR_OUT");
  }
  auto it = mTables.find(rows);
  if (it != mTables.end()) return it->second;
  const std::string name = "xer_alphabet_" + std::to_string(mTables.size() + 1);
  mText += "static const unsigned char " + name + "[256] = {\n" + rows + "};\n\n";
  mTables[rows] = name;
  return name;
}

std::string CheckWriter::function(const Type& t) {
  if (!t.check || !t.check->any()) return "";
  const ValueCheck& c = *t.check;
  const CKind k = cKindOf(t);
  std::string params, body, statics;
  const std::string n = "@";  // the function's number, put in once known
  switch (k) {
    case CKind::Int32:
    case CKind::Int64:
    case CKind::UInt64: {
      if (!c.hasValues) return "";
      const Limits lim = k == CKind::Int32   ? Limits{kInt32Min, kInt32Max}
                         : k == CKind::Int64 ? Limits{kInt64Min, kInt64Max}
                                             : Limits{"0", kUInt64Max};
      const std::string test = rangeTest(c.values, k, lim, "*pv");
      if (test == "1") return "";
      params = "ASN1CTXT* pctxt, const " + cLeafType(k) + "* pv";
      body = "  (void)pctxt;\n  return " + test + ";\n";
      break;
    }
    case CKind::BigInt: {
      if (!c.hasValues) return "";
      std::string b;
      for (size_t i = 0; i < c.values.size(); ++i) {
        const Range& x = c.values[i];
        b += (i == 0 ? "" : ",\n    ") + (x.lo.empty() ? std::string("NULL") : cStringLiteral(x.lo)) + ", " +
             (x.hi.empty() ? std::string("NULL") : cStringLiteral(x.hi));
      }
      statics = "static const char* const xer_bounds_" + n + "[] = {\n    " + b + "};\n";
      params = "ASN1CTXT* pctxt, const char* const* pv";
      body = "  return xerCheckBigInt(pctxt, *pv, xer_bounds_" + n + ", " + std::to_string(c.values.size()) +
             "u);\n";
      break;
    }
    case CKind::CStr: {
      params = "ASN1CTXT* pctxt, const char* const* pv";
      const bool count = c.hasSizes;
      body = std::string(count ? "  size_t n = 0;\n" : "") + "  (void)pctxt;\n  if (*pv == NULL) return 1;\n";
      if (c.hasAlphabet && asciiAlphabet(c)) {
        statics = "static const unsigned char xer_chars_" + n + "[256] = {\n" + asciiTable(c) + "};\n";
        body += "  if (!xerCheckAsciiChars(*pv, xer_chars_" + n + ", " + (c.hasSizes ? "&n" : "NULL") +
                ")) return 0;\n";
      } else if (c.hasAlphabet) {
        statics = "static const uint32_t xer_chars_" + n + "[] = {\n    " + codePointList(c) + "};\n";
        body += "  if (!xerCheckUTF8Chars(*pv, xer_chars_" + n + ", " + std::to_string(c.alphabet.size()) +
                "u, " + (c.hasSizes ? "&n" : "NULL") + ")) return 0;\n";
      } else if (c.hasSizes) {
        body += "  (void)xerCheckUTF8Chars(*pv, NULL, 0, &n);\n";
      }
      if (c.hasStrings) {
        std::string list;
        for (size_t i = 0; i < c.strings.size(); ++i)
          list += (i == 0 ? "" : ", ") + cStringLiteral(c.strings[i]);
        if (c.strings.empty()) list = "\"\"";
        statics += "static const char* const xer_values_" + n + "[] = {" + list + "};\n";
        body += "  {\n    size_t i;\n    for (i = 0; i < " + std::to_string(c.strings.size()) +
                "u; i++)\n      if (strcmp(*pv, xer_values_" + n + "[i]) == 0) break;\n    if (i == " +
                std::to_string(c.strings.size()) + "u) return 0;\n  }\n";
      }
      body += "  return " + sizeTest(c, "(uint64_t)n") + ";\n";
      break;
    }
    case CKind::BMPStr:
    case CKind::UnivStr: {
      if (!c.hasAlphabet && !c.hasSizes) return "";
      const bool bmp = k == CKind::BMPStr;
      params = "ASN1CTXT* pctxt, const " + std::string(bmp ? "Asn116BitCharString" : "Asn132BitCharString") +
               "* pv";
      body = "  (void)pctxt;\n";
      if (c.hasAlphabet) {
        statics = "static const uint32_t xer_chars_" + n + "[] = {\n    " + codePointList(c) + "};\n";
        body += "  if (!" + std::string(bmp ? "xerCheckBMPChars" : "xerCheckUnivChars") + "(pv, xer_chars_" + n +
                ", " + std::to_string(c.alphabet.size()) + "u)) return 0;\n";
      }
      body += "  return " + sizeTest(c, "(uint64_t)pv->charCount") + ";\n";
      break;
    }
    case CKind::BitStr:
    case CKind::OctStr: {
      if (!c.hasSizes) return "";
      const bool bits = k == CKind::BitStr;
      params = "ASN1CTXT* pctxt, const " + std::string(bits ? "ASN1DynBitStr" : "ASN1DynOctStr") + "* pv";
      body = "  (void)pctxt;\n  return " +
             sizeTest(c, std::string("(uint64_t)pv->") + (bits ? "bitCount" : "octetCount")) + ";\n";
      break;
    }
    case CKind::List: {
      if (!c.hasSizes) return "";
      params = "uint64_t n";
      body = "  return " + sizeTest(c, "n") + ";\n";
      break;
    }
    default:
      return "";
  }
  const std::string key = params + "\n" + statics + body;
  auto it = mByKey.find(key);
  if (it != mByKey.end()) return it->second;
  const std::string num = std::to_string(mByKey.size() + 1);
  const std::string name = "xer_check_" + num;
  const auto fill = [&](std::string s) {
    for (size_t at; (at = s.find("_@")) != std::string::npos;) s.replace(at, 2, "_" + num);
    return s;
  };
  mText += fill(statics);
  mText += "static int " + name + "(" + params + ")\n{\n" + fill(body) + "}\n\n";
  mByKey[key] = name;
  return name;
}

}  // namespace xgen
