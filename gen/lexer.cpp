#include "lexer.hpp"

#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace xgen {

namespace {

const char* const kReserved[] = {
    "ABSENT", "ABSTRACT-SYNTAX", "ALL", "APPLICATION", "AUTOMATIC", "BEGIN", "BIT", "BMPString",
    "BOOLEAN", "BY", "CHARACTER", "CHOICE", "CLASS", "COMPONENT", "COMPONENTS", "CONSTRAINED",
    "CONTAINING", "DATE", "DATE-TIME", "DEFAULT", "DEFINITIONS", "DURATION", "EMBEDDED",
    "ENCODED", "ENCODING-CONTROL", "END", "ENUMERATED", "EXCEPT", "EXPLICIT", "EXPORTS",
    "EXTENSIBILITY", "EXTERNAL", "FALSE", "FROM", "GeneralizedTime", "GeneralString",
    "GraphicString", "IA5String", "IDENTIFIER", "IMPLICIT", "IMPLIED", "IMPORTS", "INCLUDES",
    "INSTANCE", "INSTRUCTIONS", "INTEGER", "INTERSECTION", "ISO646String", "MAX", "MIN",
    "MINUS-INFINITY", "NOT-A-NUMBER", "NULL", "NumericString", "OBJECT", "ObjectDescriptor",
    "OCTET", "OF", "OID-IRI", "OPTIONAL", "PATTERN", "PDV", "PLUS-INFINITY", "PRESENT",
    "PrintableString", "PRIVATE", "REAL", "RELATIVE-OID", "RELATIVE-OID-IRI", "SEQUENCE", "SET",
    "SETTINGS", "SIZE", "STRING", "SYNTAX", "T61String", "TAGS", "TeletexString", "TIME",
    "TIME-OF-DAY", "TRUE", "TYPE-IDENTIFIER", "UNION", "UNIQUE", "UNIVERSAL", "UniversalString",
    "UTCTime", "UTF8String", "VideotexString", "VisibleString", "WITH",
};

bool isAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isAlnum(unsigned char c) { return isAlpha(c) || isDigit(c); }
bool isSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isLineEnd(unsigned char c) { return c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

class Lexer {
 public:
  Lexer(const std::string& file, const std::string& text, Diagnostics& diags)
      : mFile(file), mText(text), mDiags(diags) {}

  std::vector<Token> run() {
    std::vector<Token> out;
    for (;;) {
      skipSpaceAndComments();
      Token t;
      t.line = mLine;
      t.col = col();
      if (mPos >= mText.size()) {
        t.kind = Tok::End;
        if (mUnterminated) t.text = "unterminated";
        out.push_back(t);
        return out;
      }
      if (next(t)) out.push_back(std::move(t));
    }
  }

 private:
  int col() const { return static_cast<int>(mPos - mLineStart) + 1; }
  unsigned char at(size_t i) const {
    return i < mText.size() ? static_cast<unsigned char>(mText[i]) : 0;
  }
  void error(int line, int c, const std::string& text) { mDiags.error(Loc{mFile, line, c}, text); }

  // Moves past one character, counting lines (CR LF is one line end).
  void advance() {
    unsigned char c = at(mPos);
    ++mPos;
    if (isLineEnd(c)) {
      if (c == '\r' && at(mPos) == '\n') ++mPos;
      ++mLine;
      mLineStart = mPos;
    }
  }

  void skipSpaceAndComments() {
    for (;;) {
      unsigned char c = at(mPos);
      if (mPos >= mText.size()) return;
      if (isSpace(c)) {
        advance();
      } else if (c == '-' && at(mPos + 1) == '-') {
        // To the line's end or the next "--".
        mPos += 2;
        while (mPos < mText.size() && !isLineEnd(at(mPos))) {
          if (at(mPos) == '-' && at(mPos + 1) == '-') {
            mPos += 2;
            break;
          }
          ++mPos;
        }
      } else if (c == '/' && at(mPos + 1) == '*') {
        int line = mLine, cl = col();
        int depth = 0;
        while (mPos < mText.size()) {
          if (at(mPos) == '/' && at(mPos + 1) == '*') {
            ++depth;
            mPos += 2;
          } else if (at(mPos) == '*' && at(mPos + 1) == '/') {
            mPos += 2;
            if (--depth == 0) break;
          } else {
            advance();
          }
        }
        if (depth != 0) {
          error(line, cl, "unterminated comment");
          mUnterminated = true;
        }
      } else {
        return;
      }
    }
  }

  bool next(Token& t) {
    unsigned char c = at(mPos);
    if (isAlpha(c)) {
      size_t b = mPos;
      ++mPos;
      // A hyphen belongs to the name when a letter or digit follows it;
      // "--" starts a comment.
      while (isAlnum(at(mPos)) || (at(mPos) == '-' && isAlnum(at(mPos + 1)))) ++mPos;
      t.kind = Tok::Word;
      t.text = mText.substr(b, mPos - b);
      t.reserved = isReservedWord(t.text);
      return true;
    }
    if (c == '&' && isAlpha(at(mPos + 1))) {
      size_t b = mPos;
      mPos += 2;
      while (isAlnum(at(mPos)) || (at(mPos) == '-' && isAlnum(at(mPos + 1)))) ++mPos;
      t.kind = Tok::Field;
      t.text = mText.substr(b, mPos - b);
      return true;
    }
    if (isDigit(c)) return number(t);
    if (c == '\'') return binHex(t);
    if (c == '"') return cstring(t);
    static const char* const multi[] = {"::=", "...", "..", "[[", "]]"};
    for (const char* m : multi) {
      size_t n = strlen(m);
      if (mText.compare(mPos, n, m) == 0) {
        t.kind = Tok::Punct;
        t.text = m;
        mPos += n;
        return true;
      }
    }
    if (strchr("{}()[],;:|^@.!<>-=&*", c) != nullptr && c != 0) {
      t.kind = Tok::Punct;
      t.text = std::string(1, static_cast<char>(c));
      ++mPos;
      return true;
    }
    char buf[64];
    if (c >= 0x21 && c < 0x7f)
      snprintf(buf, sizeof buf, "bad character '%c'", c);
    else
      snprintf(buf, sizeof buf, "bad character 0x%02X", c);
    error(mLine, col(), buf);
    ++mPos;
    return false;
  }

  bool number(Token& t) {
    size_t b = mPos;
    while (isDigit(at(mPos))) ++mPos;
    bool real = false;
    // "1..5" is a range, not a real number.
    if (at(mPos) == '.' && at(mPos + 1) != '.') {
      real = true;
      ++mPos;
      while (isDigit(at(mPos))) ++mPos;
    }
    if ((at(mPos) == 'e' || at(mPos) == 'E') &&
        (isDigit(at(mPos + 1)) ||
         ((at(mPos + 1) == '-' || at(mPos + 1) == '+') && isDigit(at(mPos + 2))))) {
      real = true;
      mPos += 2;
      while (isDigit(at(mPos))) ++mPos;
    }
    t.kind = real ? Tok::Real : Tok::Number;
    t.text = mText.substr(b, mPos - b);
    return true;
  }

  // '0101'B or '0A'H; white space inside is dropped.
  bool binHex(Token& t) {
    int line = mLine, cl = col();
    ++mPos;
    std::string digits;
    while (mPos < mText.size() && at(mPos) != '\'') {
      unsigned char c = at(mPos);
      if (!isSpace(c)) digits.push_back(static_cast<char>(c));
      advance();
    }
    t.text = digits;
    t.kind = Tok::BString;
    if (mPos >= mText.size()) {
      error(line, cl, "unterminated string");
      mUnterminated = true;
      return true;
    }
    ++mPos;
    unsigned char k = at(mPos);
    if (k == 'B' && !isAlnum(at(mPos + 1)) && at(mPos + 1) != '-') {
      ++mPos;
      for (char d : digits)
        if (d != '0' && d != '1') {
          error(line, cl, "bad binary string: only 0 and 1 may appear");
          return true;
        }
      t.kind = Tok::BString;
    } else if (k == 'H' && !isAlnum(at(mPos + 1)) && at(mPos + 1) != '-') {
      ++mPos;
      for (char& d : digits) {
        if (d >= 'a' && d <= 'f') d = static_cast<char>(d - 'a' + 'A');
        if (!isDigit(static_cast<unsigned char>(d)) && !(d >= 'A' && d <= 'F')) {
          error(line, cl, "bad hexadecimal string: only 0-9 and A-F may appear");
          return true;
        }
      }
      t.kind = Tok::HString;
    } else {
      error(line, cl, "a quoted string must end in 'B or 'H");
      while (isAlnum(at(mPos))) ++mPos;
      return true;
    }
    t.text = digits;
    return true;
  }

  // "..." with "" for a quote; across a line end, the white space before
  // and after the line end is dropped.
  bool cstring(Token& t) {
    int line = mLine, cl = col();
    ++mPos;
    std::string s;
    for (;;) {
      if (mPos >= mText.size()) {
        error(line, cl, "unterminated string");
        mUnterminated = true;
        break;
      }
      unsigned char c = at(mPos);
      if (c == '"') {
        if (at(mPos + 1) == '"') {
          s.push_back('"');
          mPos += 2;
          continue;
        }
        ++mPos;
        break;
      }
      if (isLineEnd(c)) {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t') && s.size() > mKeep) s.pop_back();
        advance();
        while (mPos < mText.size() && isSpace(at(mPos))) advance();
        mKeep = s.size();
        continue;
      }
      s.push_back(static_cast<char>(c));
      ++mPos;
    }
    mKeep = 0;
    t.kind = Tok::CString;
    t.text = s;
    return true;
  }

  const std::string& mFile;
  const std::string& mText;
  Diagnostics& mDiags;
  size_t mPos = 0;
  size_t mLineStart = 0;
  int mLine = 1;
  size_t mKeep = 0;
  bool mUnterminated = false;  // the text ended inside a comment or string  // cstring: characters before it that a line end keeps
};

}  // namespace

bool isReservedWord(const std::string& w) {
  static const std::unordered_set<std::string> words(std::begin(kReserved), std::end(kReserved));
  return words.count(w) != 0;
}

std::vector<Token> lex(const std::string& file, const std::string& text, Diagnostics& diags) {
  return Lexer(file, text, diags).run();
}

}  // namespace xgen
