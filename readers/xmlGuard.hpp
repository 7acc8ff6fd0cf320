#ifndef XMLGUARD_HPP
#define XMLGUARD_HPP

// A byte scanner that every byte of a document passes before the parser
// sees it. It knows just enough of XML to find tags, attributes, comments,
// processing instructions, CDATA sections, declarations and references,
// and refuses, at the place it finds them: a NUL byte, nesting deeper than
// the limit, more attributes on one start tag than the limit, and a markup
// token longer than the limit. Whatever else is malformed it leaves to the
// parser. Markup characters are ASCII bytes in every encoding it is given
// (UTF-8 and the other ASCII-compatible ones; UTF-16 holds NUL bytes).
//
// For libxml2, which holds white space outside the document element in
// memory, the scanner also thins it out on its way through: of a long run
// it passes the first kWhiteKept bytes and, where the run ends, one line
// end for the line ends it dropped and the spaces after the last of them.
// lineOf maps the parser's line numbers back to the document's.
// Internal: inline, since each reader library compiles it on its own.

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "OSXMLParserReader.hpp"

namespace xerrt_reader {

class MarkupGuard {
 public:
  // Bytes of one white-space run outside the document element passed on
  // unchanged when thinning.
  static constexpr uint32_t kWhiteKept = 4096;

  void begin(const OSXMLReaderLimits& limits, bool thin) {
    *this = MarkupGuard();
    mLimits = limits;
    mThin = thin;
  }

  // Scans n bytes without changing them: returns the bytes before the
  // first refusal, n when there is none. The parser is to be given those
  // bytes before the refusal is reported, so that a failure it finds in
  // them, or one of the handler, comes first.
  size_t check(const unsigned char* p, size_t n) {
    size_t used = 0;
    run<false>(p, n, nullptr, 0, &used);
    return used;
  }

  // Scans bytes of in, thinned as the scanner does, into out: returns the
  // bytes written and sets *used to the bytes of in taken. Stops when out
  // is full or before a refused byte; an in of length 0 marks the end of
  // the document (what is held back is then written).
  size_t pass(const unsigned char* in, size_t n, unsigned char* out, size_t room, size_t* used) {
    return run<true>(in, n, out, room, used);
  }

  bool failed() const { return mFailed; }
  const char* message() const { return mMessage; }
  int32_t line() const { return mFailLine; }
  int32_t column() const { return mFailColumn; }

  // The bytes of the markup that is still open where the scanned bytes
  // end: those a parser holds and scans again when it is given more.
  uint64_t openMarkup() const { return mState == Text ? 0 : mOffset - mMarkupStart; }

  // The document's line of a line the parser names: the parser counts the
  // line ends it was given, some fewer than the document holds.
  int32_t lineOf(int32_t parserLine) const {
    int32_t delta = 0;
    for (const Shift& s : mShifts) {
      if (s.fromLine > parserLine) break;
      delta = s.delta;
    }
    return parserLine + delta;
  }

  // The parser has reached parserLine and names no earlier line again:
  // the shifts before it are folded into one.
  void reached(int32_t parserLine) {
    size_t keep = 0;
    while (keep + 1 < mShifts.size() && mShifts[keep + 1].fromLine <= parserLine) ++keep;
    if (keep != 0) mShifts.erase(mShifts.begin(), mShifts.begin() + static_cast<long>(keep));
  }

 private:
  enum State : uint8_t {
    Text,            // character data, or what lies between markup
    Reference,       // after '&'
    Open,            // after '<'
    StartName,       // the name of a start tag
    InTag,           // between the attributes of a start tag
    AttrName,
    AfterAttrName,   // before the '='
    BeforeValue,     // after the '='
    Value,
    Slash,           // after '/' in a start tag
    EndName,         // an end tag, up to its '>'
    Bang,            // after "<!"
    Comment,
    Cdata,
    Pi,
    Declaration,     // <!DOCTYPE and the like
  };

  struct Shift {
    int32_t fromLine;  // the parser's line from which delta holds
    int32_t delta;     // lines the parser sees fewer than the document has
  };

  static bool isSpace(unsigned char b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }

  void refuse(const char* what, int32_t atLine, int32_t atColumn) {
    mFailed = true;
    mFailLine = atLine;
    mFailColumn = atColumn;
    snprintf(mMessage, sizeof mMessage, "%s", what);
  }

  void refuseToken(const char* kind) {
    mFailed = true;
    mFailLine = mTokenLine;
    mFailColumn = mTokenColumn;
    snprintf(mMessage, sizeof mMessage, "%s longer than the limit of %u bytes", kind,
             static_cast<unsigned>(mLimits.maxTokenBytes));
  }

  // A token of kind begins at the current byte.
  void startToken(const char* kind, uint32_t length) {
    mTokenKind = kind;
    mTokenLength = length;
    mTokenLine = mLine;
    mTokenColumn = mColumn;
  }

  // One more byte of the current token; false when the token is too long.
  bool grow() {
    if (++mTokenLength <= mLimits.maxTokenBytes || mLimits.maxTokenBytes == 0) return true;
    refuseToken(mTokenKind);
    return false;
  }

  // The '>' of a start tag; empty for "/>".
  void closeStartTag(bool empty) {
    if (!empty) ++mDepth;
    mState = Text;
  }

  // For each state that a run of bytes leaves as it is, the bytes that
  // end the run: those that may change the state, line ends and NUL.
  struct StopTables {
    uint8_t text[256], name[256], value[256], comment[256], cdata[256], pi[256], declaration[256],
        reference[256];
  };
  static constexpr void mark(uint8_t* table, const char* bytes) {
    for (; *bytes != '\0'; ++bytes) table[static_cast<unsigned char>(*bytes)] = 1;
  }
  static constexpr StopTables makeStops() {
    StopTables t{};
    uint8_t* all[] = {t.name, t.value, t.comment, t.cdata, t.pi, t.declaration, t.reference};
    for (uint8_t* table : all) {
      table[0] = 1;
      mark(table, "\n\r");
    }
    // In text a line end is counted as the run is taken.
    t.text[0] = 1;
    mark(t.text, "\r<&");
    mark(t.name, " \t>/=<");
    mark(t.value, "\"'<");
    mark(t.comment, "->");
    mark(t.cdata, "]>");
    mark(t.pi, "?>");
    mark(t.declaration, ">");
    mark(t.reference, " \t;<&");
    return t;
  }

  // The stop table of the current state, null where each byte needs a look.
  const uint8_t* stopTable() const {
    static constexpr StopTables kStops = makeStops();
    switch (mState) {
      case Text: return mThin && mDepth == 0 ? nullptr : kStops.text;
      case StartName:
      case AttrName:
      case EndName: return kStops.name;
      case Value: return kStops.value;
      case Comment: return kStops.comment;
      case Cdata: return kStops.cdata;
      case Pi: return kStops.pi;
      case Declaration: return kStops.declaration;
      case Reference: return kStops.reference;
      default: return nullptr;
    }
  }

  // Queues what stands for the dropped part of the white-space run that
  // has just ended.
  void endRun() {
    mPendingLen = 0;
    if (mRunDroppedLines != 0) {
      mPending[mPendingLen++] = '\n';
      ++mParserLines;
      mDelta += mRunDroppedLines - 1;
      mShifts.push_back({mParserLines + 1, mDelta});
    }
    uint32_t spaces = mRunTail < kWhiteKept ? mRunTail : kWhiteKept;
    memset(mPending + mPendingLen, ' ', spaces);
    mPendingLen += spaces;
    mPendingPos = 0;
    mRunDropped = false;
    mRunDroppedLines = 0;
    mRunTail = 0;
  }

  // The length of the tag at p ("<name>", "<name/>", "</name>") when it
  // lies whole in the n bytes and needs no refusal, with the state moved
  // past it; else 0 and nothing changed.
  size_t simpleTag(const unsigned char* p, size_t n) {
    static constexpr StopTables kStops = makeStops();
    if (n < 3 || p[1] == '!' || p[1] == '?') return 0;
    const bool end = p[1] == '/';
    size_t j = end ? 2 : 1;
    const size_t name = j;
    int32_t columns = 0;
    while (j < n && kStops.name[p[j]] == 0) {
      columns += (p[j] & 0xC0) != 0x80;
      ++j;
    }
    if (j == name || j == n || (mLimits.maxTokenBytes != 0 && j - name > mLimits.maxTokenBytes)) return 0;
    bool empty = false;
    if (p[j] == '/' && !end && j + 1 < n && p[j + 1] == '>') {
      empty = true;
      ++j;
    } else if (p[j] != '>') {
      return 0;
    }
    if (end) {
      if (mDepth != 0) --mDepth;
    } else {
      if (mLimits.maxDepth != 0 && mDepth >= mLimits.maxDepth) return 0;
      if (!empty) ++mDepth;
    }
    ++j;
    mOffset += j;
    mColumn += static_cast<int32_t>(name) + columns + (empty ? 2 : 1);
    mLastCR = false;
    mRunLength = 0;
    return j;
  }

  template <bool Copy>
  size_t run(const unsigned char* in, size_t n, unsigned char* out, size_t room, size_t* used) {
    size_t i = 0, o = 0;
    if (Copy && n == 0 && mRunDropped) endRun();
    while (!mFailed) {
      if (Copy && mPendingPos < mPendingLen) {
        size_t k = mPendingLen - mPendingPos;
        if (k > room - o) k = room - o;
        memcpy(out + o, mPending + mPendingPos, k);
        mPendingPos += static_cast<uint32_t>(k);
        o += k;
        if (mPendingPos < mPendingLen) break;
      }
      if (i == n || (Copy && o == room)) break;
      if (mState == Text && mThin && mDepth == 0 && mRunLength >= kWhiteKept) {
        // The dropped part of a long white-space run, taken at once.
        size_t k = i;
        while (k < n && isSpace(in[k])) {
          const unsigned char c = in[k++];
          if (c == '\n') {
            if (!mLastCR) ++mLine;
            ++mRunDroppedLines;
            mRunTail = 0;
            mColumn = 1;
          } else if (c == '\r') {
            ++mLine;
            ++mRunTail;
            mColumn = 1;
          } else {
            ++mRunTail;
            ++mColumn;
          }
          mLastCR = c == '\r';
        }
        if (k != i) {
          mRunDropped = true;
          mOffset += k - i;
          i = k;
          if (i == n) break;
        }
      }
      if (const uint8_t* stop = stopTable()) {
        // A run of bytes that only lengthens the text or the token, taken
        // at once; a token no further than its limit, where step refuses.
        size_t most = n - i;
        if (Copy && most > room - o) most = room - o;
        const bool token = mState != Text;
        if (token && mLimits.maxTokenBytes != 0) {
          const size_t allowed = mTokenLength < mLimits.maxTokenBytes ? mLimits.maxTokenBytes - mTokenLength : 0;
          if (most > allowed) most = allowed;
        }
        const unsigned char* p = in + i;
        size_t k = 0;
        int32_t columns = 0;
        if (!token) {
          // Text: line ends too; a CR is a stop, so an LF here ends a line
          // unless the CR before it was the last byte taken.
          while (k < most) {
            const unsigned char c = p[k];
            if (stop[c] != 0) break;
            if (c == '\n') {
              if (k != 0 || !mLastCR) ++mLine;
              ++mParserLines;
              mColumn = 1;
              columns = 0;
            } else {
              columns += (c & 0xC0) != 0x80;
            }
            ++k;
          }
        } else {
          while (k < most && stop[p[k]] == 0) {
            columns += (p[k] & 0xC0) != 0x80;
            ++k;
          }
        }
        if (k != 0) {
          if (Copy) memcpy(out + o, p, k);
          i += k;
          o += Copy ? k : 0;
          mOffset += k;
          mColumn += columns;
          mLastCR = false;
          if (token) mTokenLength += static_cast<uint32_t>(k);
          mMark = 0;
          if (i == n || (Copy && o == room)) break;
        }
        if (!token && in[i] == '<' && (!mThin || mDepth != 0)) {
          // A whole tag without attributes, as most are, taken at once.
          k = simpleTag(in + i, Copy && room - o < n - i ? room - o : n - i);
          if (k != 0) {
            if (Copy) memcpy(out + o, in + i, k);
            i += k;
            o += Copy ? k : 0;
            continue;
          }
        }
      }
      const unsigned char b = in[i];
      if (b == 0) {
        // Within the first four bytes, most likely UTF-16 or UTF-32.
        refuse(mOffset < 4 ? "a NUL byte at the start: the document is not in UTF-8 or an encoding like it"
                           : "a NUL byte, which no XML document may hold",
               mLine, mColumn);
        break;
      }
      if (!step(b)) break;
      if (mReprocess) {  // the byte belongs to the state step moved to
        mReprocess = false;
        continue;
      }
      if (mDropped) {
        mDropped = false;
      } else {
        if (Copy) out[o++] = b;
        if (b == '\n') ++mParserLines;
      }
      ++i;
      ++mOffset;
      if (b == '\n') {
        if (!mLastCR) ++mLine;
        mColumn = 1;
      } else if (b == '\r') {
        ++mLine;
        mColumn = 1;
      } else {
        mColumn += (b & 0xC0) != 0x80;
      }
      mLastCR = b == '\r';
    }
    *used = i;
    return o;
  }

  // Moves the state on by the byte b; false at a refusal. Sets mReprocess
  // when b is to be looked at again in the new state, mDropped when it is
  // thinned out.
  bool step(unsigned char b) {
    switch (mState) {
      case Text:
        if (b == '<') {
          if (mRunDropped) return queueRunEnd();
          mState = Open;
          mMarkupStart = mOffset;
          mMarkupLine = mLine;
          mMarkupColumn = mColumn;
          mRunLength = 0;
        } else if (b == '&') {
          if (mRunDropped) return queueRunEnd();
          mState = Reference;
          mMarkupStart = mOffset;
          startToken("a reference", 0);
          mRunLength = 0;
        } else if (mThin && mDepth == 0) {
          if (!isSpace(b)) {
            if (mRunDropped) return queueRunEnd();
            mRunLength = 0;
          } else if (mRunLength < kWhiteKept) {
            ++mRunLength;
          } else {
            mDropped = true;
            mRunDropped = true;
            if (b == '\n') {
              ++mRunDroppedLines;
              mRunTail = 0;
            } else {
              ++mRunTail;
            }
          }
        }
        return true;
      case Reference:
        if (b == ';') {
          mState = Text;
        } else if (isSpace(b) || b == '<' || b == '&') {
          mState = Text;  // malformed: the parser says so
          mReprocess = true;
        } else {
          return grow();
        }
        return true;
      case Open:
        if (b == '/') {
          mState = EndName;
          startToken("a name", 0);
          ++mTokenColumn;  // the name begins after the '/'
        } else if (b == '!') {
          mState = Bang;
          mBangMatched = 0;
          mTokenKind = "a declaration";
          mTokenLength = 2;
          mTokenLine = mMarkupLine;
          mTokenColumn = mMarkupColumn;
        } else if (b == '?') {
          mState = Pi;
          mTokenKind = "a processing instruction";
          mTokenLength = 2;
          mTokenLine = mMarkupLine;
          mTokenColumn = mMarkupColumn;
          mMark = 0;
        } else {
          if (mLimits.maxDepth != 0 && mDepth >= mLimits.maxDepth) {
            char text[96];
            snprintf(text, sizeof text, "elements nested deeper than the limit of %u levels",
                     static_cast<unsigned>(mLimits.maxDepth));
            refuse(text, mMarkupLine, mMarkupColumn);
            return false;
          }
          mAttributes = 0;
          mState = StartName;
          startToken("a name", 0);
          mReprocess = true;
          return true;
        }
        return true;
      case StartName:
      case AttrName:
        if (b == '>') {
          closeStartTag(false);
        } else if (b == '/') {
          mState = Slash;
        } else if (isSpace(b)) {
          mState = mState == StartName ? InTag : AfterAttrName;
        } else if (b == '=' && mState == AttrName) {
          mState = BeforeValue;
        } else if (b == '<') {
          mState = Text;
          mReprocess = true;
        } else {
          return grow();
        }
        return true;
      case InTag:
        if (b == '>') {
          closeStartTag(false);
        } else if (b == '/') {
          mState = Slash;
        } else if (b == '<') {
          mState = Text;
          mReprocess = true;
        } else if (!isSpace(b)) {
          if (mLimits.maxAttributes != 0 && ++mAttributes > mLimits.maxAttributes) {
            char text[96];
            snprintf(text, sizeof text, "more attributes on one start tag than the limit of %u",
                     static_cast<unsigned>(mLimits.maxAttributes));
            refuse(text, mLine, mColumn);
            return false;
          }
          mState = AttrName;
          startToken("a name", 0);
          mReprocess = true;
        }
        return true;
      case AfterAttrName:
        if (b == '=') {
          mState = BeforeValue;
        } else if (!isSpace(b)) {
          mState = InTag;
          mReprocess = true;
        }
        return true;
      case BeforeValue:
        if (b == '"' || b == '\'') {
          mQuote = b;
          mState = Value;
          startToken("an attribute value", 0);
        } else if (!isSpace(b)) {
          mState = InTag;
          mReprocess = true;
        }
        return true;
      case Value:
        if (b == mQuote) {
          mState = InTag;
        } else if (b == '<') {
          mState = Text;
          mReprocess = true;
        } else {
          return grow();
        }
        return true;
      case Slash:
        if (b == '>') {
          closeStartTag(true);
        } else {
          mState = InTag;
          mReprocess = true;
        }
        return true;
      case EndName:
        if (b == '>') {
          if (mDepth != 0) --mDepth;
          mState = Text;
        } else if (b == '<') {
          mState = Text;
          mReprocess = true;
        } else if (!isSpace(b)) {
          return grow();
        }
        return true;
      case Bang: {
        static const char kComment[] = "--";
        static const char kCdata[] = "[CDATA[";
        const char* want = mBangMatched != 0 && mBangKind == 'c' ? kCdata : kComment;
        if (mBangMatched == 0) {
          mBangKind = b == '[' ? 'c' : '-';
          want = mBangKind == 'c' ? kCdata : kComment;
        }
        if (static_cast<unsigned char>(want[mBangMatched]) == b) {
          ++mBangMatched;
          if (want[mBangMatched] == '\0') {
            mState = mBangKind == 'c' ? Cdata : Comment;
            mTokenKind = mBangKind == 'c' ? "a CDATA section" : "a comment";
            mMark = 0;
          }
          return grow();
        }
        mState = Declaration;
        mReprocess = true;
        return true;
      }
      case Comment:
        if (b == '>' && mMark >= 2) {
          mState = Text;
        } else {
          mMark = b == '-' ? mMark + 1 : 0;
        }
        return grow();
      case Cdata:
        if (b == '>' && mMark >= 2) {
          mState = Text;
        } else {
          mMark = b == ']' ? mMark + 1 : 0;
        }
        return grow();
      case Pi:
        if (b == '>' && mMark != 0) {
          mState = Text;
        } else {
          mMark = b == '?';
        }
        return grow();
      case Declaration:
        if (b == '>') mState = Text;
        return grow();
    }
    return true;
  }

  // The byte b ends a run of which some was dropped: what stands for it
  // goes out first, then b is looked at again.
  bool queueRunEnd() {
    endRun();
    mReprocess = true;
    return true;
  }

  OSXMLReaderLimits mLimits;
  bool mThin = false;
  State mState = Text;
  bool mReprocess = false;
  bool mDropped = false;
  bool mLastCR = false;
  bool mFailed = false;
  uint32_t mDepth = 0;
  uint32_t mAttributes = 0;
  unsigned char mQuote = 0;
  char mBangKind = 0;
  uint32_t mBangMatched = 0;
  uint32_t mMark = 0;  // '-', ']' or '?' seen just before
  // Where the scanner is: the byte offset and the next byte's line and
  // column (in characters).
  uint64_t mOffset = 0;
  int32_t mLine = 1;
  int32_t mColumn = 1;
  // The open markup and the open token.
  uint64_t mMarkupStart = 0;
  int32_t mMarkupLine = 0;
  int32_t mMarkupColumn = 0;
  const char* mTokenKind = nullptr;
  uint32_t mTokenLength = 0;
  int32_t mTokenLine = 0;
  int32_t mTokenColumn = 0;
  // The white-space run outside the document element being thinned.
  uint32_t mRunLength = 0;
  bool mRunDropped = false;
  int32_t mRunDroppedLines = 0;
  uint32_t mRunTail = 0;
  unsigned char mPending[1 + kWhiteKept];
  uint32_t mPendingLen = 0;
  uint32_t mPendingPos = 0;
  int32_t mParserLines = 0;  // line ends passed on
  int32_t mDelta = 0;
  std::vector<Shift> mShifts;

  char mMessage[128] = {0};
  int32_t mFailLine = 0;
  int32_t mFailColumn = 0;
};

}  // namespace xerrt_reader

#endif  // XMLGUARD_HPP
