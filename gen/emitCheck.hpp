// The constraint checks of the generated code: the C text of one check
// function per distinct check, shared by the encoder emitter (C) and the
// decoder emitter (C++), which writes the same text into its file.
#ifndef XERRTGEN_EMITCHECK_HPP
#define XERRTGEN_EMITCHECK_HPP

#include <map>
#include <string>

#include "ast.hpp"

namespace xgen {

class CheckWriter {
 public:
  // The name of the function that tells whether a value of t passes t's
  // checks, its definition written on first use; empty when t's value
  // checks nothing. A list's function takes the item count,
  //   static int NAME(uint64_t n);
  // any other's the context (for scratch memory) and the value's address,
  //   static int NAME(ASN1CTXT* pctxt, const T* pv);
  // Each gives 1 for a value that passes, 0 for one that does not.
  std::string function(const Type& t);
  // For a character string whose only check is an alphabet of bytes below
  // 0x80, the name of its table of byte classes for xerEncAlphabetStr,
  // written on first use; else empty.
  std::string alphabetTable(const Type& t);
  // Whether t's check is more than the one the encoder or handler of the
  // type it resolves to makes itself (a list type's own SIZE).
  static bool checksMore(const Type& t);
  // The definitions written so far.
  const std::string& text() const { return mText; }

 private:
  std::string mText;
  std::map<std::string, std::string> mByKey;  // the check's text -> its function
  std::map<std::string, std::string> mTables;  // an alphabet table's text -> its name
};

}  // namespace xgen

#endif  // XERRTGEN_EMITCHECK_HPP
