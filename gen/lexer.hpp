// The tokens of an ASN.1 module text (X.680 clause 12 lexical items).
#ifndef XERRTGEN_LEXER_HPP
#define XERRTGEN_LEXER_HPP

#include <string>
#include <vector>

#include "ast.hpp"

namespace xgen {

enum class Tok {
  End,      // end of the text
  Word,     // typereference, identifier, valuereference or reserved word
  Field,    // &name (information object class fields; refused by the parser)
  Number,   // 0, 42
  Real,     // 1.5, 2e10, 2.5E-3
  BString,  // '0101'B: text holds the digits
  HString,  // '0A'H: text holds the digits, upper case
  CString,  // "...": text holds the characters
  Punct,    // ::= ... .. [[ ]] and single characters { } ( ) [ ] , ; : | ^ @ . ! < > - = &
};

struct Token {
  Tok kind = Tok::End;
  std::string text;
  int line = 0;
  int col = 0;
  bool reserved = false;  // Word: an X.680 reserved word
};

// Splits text into tokens, dropping white space and comments. Errors
// (unterminated comment or string, a character outside the syntax) go to
// diags; a malformed string still gives its token, so that the parser does
// not report it again. The token list always ends with Tok::End, whose
// text is "unterminated" when the text ended inside a comment or string.
std::vector<Token> lex(const std::string& file, const std::string& text, Diagnostics& diags);

// True for the reserved words of X.680 (2008) clause 12.38.
bool isReservedWord(const std::string& w);

}  // namespace xgen

#endif  // XERRTGEN_LEXER_HPP
