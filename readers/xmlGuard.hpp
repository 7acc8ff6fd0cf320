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
//
// Most bytes are taken in runs found with a vector search for the next
// byte that matters; lines and columns are not counted as the scan goes but
// worked out from the offset where they are needed: the places of the open
// markup when a read ends, and the place of a refusal. Each byte is counted
// once, at the end of the read that holds it.
// Internal: inline, since each reader library compiles it on its own.

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#  include <emmintrin.h>
#  define XMLGUARD_SSE2 1
#endif
// Where the compiler can build code for AVX2 beside the baseline, blocks
// are scanned 32 bytes at a time on processors that have it.
#if defined(XMLGUARD_SSE2) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#  include <immintrin.h>
#  define XMLGUARD_WIDE 1
#  define XMLGUARD_WIDE_TARGET __attribute__((target("avx2,popcnt")))
#endif

#include "OSXMLParserReader.hpp"
#include "xmlBits.hpp"
#include "xmlScan.hpp"

namespace xerrt_reader {

class MarkupGuard {
 public:
  // Bytes of one white-space run outside the document element passed on
  // unchanged when thinning.
  static constexpr uint32_t kWhiteKept = 4096;

  MarkupGuard() {}

  void begin(const OSXMLReaderLimits& limits, bool thin) {
    const bool allowWide = mAllowWide;
    *this = MarkupGuard();  // all but the bytes of mPending, which need no reset
    mLimits = limits;
    mThin = thin;
    mAllowWide = allowWide;
    mWide = allowWide && wideAvailable();
  }

  // Whether this processor has what the wide block scan needs.
  static bool wideAvailable() {
#ifdef XMLGUARD_WIDE
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
  }

  // Whether the parses from the next begin may scan blocks wide, where
  // wideAvailable (by default they may); both scans decide alike.
  void allowWide(bool allowed) { mAllowWide = allowed; }

  // Scans n bytes without changing them: returns the bytes before the
  // first refusal, n when there is none. The parser is to be given those
  // bytes before the refusal is reported, so that a failure it finds in
  // them, or one of the handler, comes first.
  size_t check(const unsigned char* p, size_t n) {
    const size_t used = checkKept(p, n);
    leave();
    return used;
  }

  // As check, for bytes that stay where they are until the next begin or
  // leave: their lines and columns are counted only where a refusal needs
  // them. A p that goes on from where the last one ended continues them.
  size_t checkKept(const unsigned char* p, size_t n) {
    size_t used = 0;
    run<false>(p, n, nullptr, 0, &used);
    return used;
  }

  // Scans bytes of in, thinned as the scanner does, into out: returns the
  // bytes written and sets *used to the bytes of in taken. Stops when out
  // is full or before a refused byte; an in of length 0 marks the end of
  // the document (what is held back is then written). The bytes of in
  // taken must stay where they are until leave is called: an in that goes
  // on from where the last one ended continues them.
  size_t pass(const unsigned char* in, size_t n, unsigned char* out, size_t room, size_t* used) {
    return run<true>(in, n, out, room, used);
  }

  // The bytes scanned are about to go: the lines and columns they hold are
  // counted, and the places of the markup left open in them kept.
  void leave() {
    if (mBuf == nullptr) return;
    if (!mFailed) {
      if (mState != Text) {
        if (!mMarkupPlaced && mMarkupStart >= mPosOffset) placeMarkup();
        if (!mTokenPlaced && mTokenStart >= mPosOffset) placeToken();
      }
      advanceTo(mOffset);
    }
    mBuf = nullptr;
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

  // Counts the line ends, LFs and characters of the bytes from the place
  // counted to up to offset, which are still at hand. A line ends at
  // LF, CR, or CR LF; a column counts the bytes that are not UTF-8
  // continuation bytes.
  void advanceTo(uint64_t offset) {
    if (offset == mPosOffset) return;
    scan::count<true>(mBuf + (mPosOffset - mBufOffset), static_cast<size_t>(offset - mPosOffset), mAt, &mLF);
    mPosOffset = offset;
  }

  // Where the open markup and the open token begin, counted to now if not
  // yet.
  void placeMarkup() {
    if (mMarkupPlaced) return;
    advanceTo(mMarkupStart);
    mMarkupLine = mAt.line;
    mMarkupColumn = mAt.column;
    mMarkupPlaced = true;
  }
  void placeToken() {
    if (mTokenPlaced) return;
    advanceTo(mTokenStart);
    mTokenLine = mAt.line;
    mTokenColumn = mAt.column;
    mTokenPlaced = true;
  }

  void refuse(const char* what, int32_t atLine, int32_t atColumn) {
    mFailed = true;
    mFailLine = atLine;
    mFailColumn = atColumn;
    snprintf(mMessage, sizeof mMessage, "%s", what);
  }

  // A refusal of the byte at mOffset.
  void refuseHere(const char* what) {
    advanceTo(mOffset);
    refuse(what, mAt.line, mAt.column);
  }

  void refuseToken(const char* kind) {
    placeToken();
    mFailed = true;
    mFailLine = mTokenLine;
    mFailColumn = mTokenColumn;
    snprintf(mMessage, sizeof mMessage, "%s longer than the limit of %u bytes", kind,
             static_cast<unsigned>(mLimits.maxTokenBytes));
  }

  // A token of kind begins at the byte at offset.
  void startToken(const char* kind, uint64_t offset) {
    mTokenKind = kind;
    mTokenLength = 0;
    mTokenStart = offset;
    mTokenPlaced = false;
  }

  // A token of kind begins with the open markup.
  void startTokenAtMarkup(const char* kind, uint32_t length) {
    mTokenKind = kind;
    mTokenLength = length;
    mTokenStart = mMarkupStart;
    mTokenPlaced = mMarkupPlaced;
    mTokenLine = mMarkupLine;
    mTokenColumn = mMarkupColumn;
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

  // For the names and references, whose runs many bytes end, the bytes
  // that end a run: those that may change the state, and NUL.
  struct StopTables {
    uint8_t name[256], reference[256];
  };
  static constexpr void mark(uint8_t* table, const char* bytes) {
    for (; *bytes != '\0'; ++bytes) table[static_cast<unsigned char>(*bytes)] = 1;
  }
  static constexpr StopTables makeStops() {
    StopTables t{};
    t.name[0] = 1;
    t.reference[0] = 1;
    mark(t.name, " \t\n\r>/=<");
    mark(t.reference, " \t\n\r;<&");
    return t;
  }

  // The length of the run at p, up to n bytes, of a name or a reference.
  static size_t nameRun(const unsigned char* p, size_t n) {
    static constexpr StopTables kStops = makeStops();
    size_t k = 0;
    while (k < n && kStops.name[p[k]] == 0) ++k;
    return k;
  }
  static size_t referenceRun(const unsigned char* p, size_t n) {
    static constexpr StopTables kStops = makeStops();
    size_t k = 0;
    while (k < n && kStops.reference[p[k]] == 0) ++k;
    return k;
  }

#ifndef XMLGUARD_SSE2
  // Whether one of the eight bytes of w is 0.
  static bool hasZero(uint64_t w) { return ((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull) != 0; }
  static uint64_t spread(unsigned char b) { return 0x0101010101010101ull * b; }
#endif

  // The offset in p[0, n) of the first a, b or NUL; n when there is none.
  static size_t findAny(const unsigned char* p, size_t n, unsigned char a, unsigned char b) {
    size_t k = 0;
#ifdef XMLGUARD_SSE2
    const __m128i va = _mm_set1_epi8(static_cast<char>(a)), vb = _mm_set1_epi8(static_cast<char>(b));
    const __m128i zero = _mm_setzero_si128();
    for (; k + 16 <= n; k += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                                       _mm_cmpeq_epi8(v, zero));
      const uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(hit));
      if (bits != 0) return k + lowBit(bits);
    }
#else
    const uint64_t wa = spread(a), wb = spread(b);
    for (; k + 8 <= n; k += 8) {
      uint64_t w;
      memcpy(&w, p + k, 8);
      if (hasZero(w) || hasZero(w ^ wa) || hasZero(w ^ wb)) break;
    }
#endif
    for (; k < n; ++k) {
      if (p[k] == a || p[k] == b || p[k] == 0) return k;
    }
    return n;
  }

  // Queues what stands for the dropped part of the white-space run that
  // has just ended.
  void endRun() {
    mPendingLen = 0;
    if (mRunDroppedLines != 0) {
      // The parser's lines so far: the LFs passed on, the one queued here
      // with them.
      advanceTo(mOffset);
      mLFDropped += static_cast<uint64_t>(mRunDroppedLines);
      ++mLFAdded;
      const int32_t parserLines = static_cast<int32_t>(mLF - mLFDropped + mLFAdded);
      mPending.bytes[mPendingLen++] = '\n';
      mDelta += mRunDroppedLines - 1;
      mShifts.push_back({parserLines + 1, mDelta});
    }
    uint32_t spaces = mRunTail < kWhiteKept ? mRunTail : kWhiteKept;
    memset(mPending.bytes + mPendingLen, ' ', spaces);
    mPendingLen += spaces;
    mPendingPos = 0;
    mRunDropped = false;
    mRunDroppedLines = 0;
    mRunTail = 0;
  }

  // The length of the tag at p ("<name>", "<name/>", "</name>") when it
  // lies whole in the n bytes and needs no refusal, with the depth moved
  // past it; else 0 and nothing changed.
  size_t simpleTag(const unsigned char* p, size_t n) {
    if (n < 3 || p[1] == '!' || p[1] == '?') return 0;
    const bool end = p[1] == '/';
    const size_t name = end ? 2 : 1;
    size_t j = name + nameRun(p + name, n - name);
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
    return j + 1;
  }

#ifdef XMLGUARD_SSE2
  // Of the 64 bytes at p, from text, the length of the start that holds
  // only text, references and tags without attributes that need no
  // refusal and leave the document element open, with the depth moved on
  // past it; 0 where there is none. A start cut off before the tag or the
  // reference that the block ends in. Within a block no name or reference
  // can be longer than a limit of 64.
  // The 64 bits of the bytes of the block at p equal to b.
  static uint64_t blockMask(const unsigned char* p, char b) {
    uint64_t m = 0;
    for (int q = 0; q < 4; ++q) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
      m |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(b)))))
           << (16 * q);
    }
    return m;
  }

  size_t textBlock(const unsigned char* p) {
    uint64_t lt = 0, gt = 0, slash = 0, odd = 0;
    __m128i least = _mm_set1_epi8(-1), anyAmp = _mm_setzero_si128();
    for (int q = 0; q < 4; ++q) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
      least = _mm_min_epu8(least, v);
      anyAmp = _mm_or_si128(anyAmp, _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
      // In a tag: white space and the other bytes up to '\'', '=' and '?'
      // (the two bytes that are '?' with bit 1 set).
      const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8('\'')), v);
      const __m128i bad =
          _mm_or_si128(low, _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(2)), _mm_set1_epi8('?')));
      const int shift = 16 * q;
      lt |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')))))
            << shift;
      gt |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('>')))))
            << shift;
      slash |= static_cast<uint64_t>(
                   static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')))))
               << shift;
      odd |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(bad))) << shift;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(least, _mm_setzero_si128())) != 0) return 0;  // NUL
    return blockTail<false>(p, lt, gt, slash, odd, _mm_movemask_epi8(anyAmp) != 0);
  }

#ifdef XMLGUARD_WIDE
  // Two AVX2 masks of 32 bytes as the 64 bits of a block.
  XMLGUARD_WIDE_TARGET static uint64_t bits(__m256i low, __m256i high) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
           static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32;
  }

  // textBlock with AVX2 and popcnt.
  XMLGUARD_WIDE_TARGET size_t textBlockWide(const unsigned char* p) {
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i zero = _mm256_setzero_si256();
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(v0, v1), zero)) != 0) return 0;  // NUL
    const __m256i quote = _mm256_set1_epi8('\''), two = _mm256_set1_epi8(2), query = _mm256_set1_epi8('?');
    const __m256i bad0 = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(v0, quote), v0),
                                         _mm256_cmpeq_epi8(_mm256_or_si256(v0, two), query));
    const __m256i bad1 = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(v1, quote), v1),
                                         _mm256_cmpeq_epi8(_mm256_or_si256(v1, two), query));
    const __m256i lt = _mm256_set1_epi8('<'), gt = _mm256_set1_epi8('>'), slash = _mm256_set1_epi8('/'),
                  amp = _mm256_set1_epi8('&');
    const bool anyAmp =
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(v0, amp), _mm256_cmpeq_epi8(v1, amp))) != 0;
    return blockTail<true>(p, bits(_mm256_cmpeq_epi8(v0, lt), _mm256_cmpeq_epi8(v1, lt)),
                           bits(_mm256_cmpeq_epi8(v0, gt), _mm256_cmpeq_epi8(v1, gt)),
                           bits(_mm256_cmpeq_epi8(v0, slash), _mm256_cmpeq_epi8(v1, slash)), bits(bad0, bad1),
                           anyAmp);
  }
#endif

  // The bits set in x: popcnt where the caller is built for it.
  template <bool Popcnt>
  [[gnu::always_inline]] static uint32_t setBits(uint64_t x) {
#ifdef XMLGUARD_WIDE
    if constexpr (Popcnt) return static_cast<uint32_t>(__builtin_popcountll(x));
#endif
    return bitCount64(x);
  }

  // The rest of textBlock, from the masks of the block's '<', '>', '/' and
  // the bytes not allowed in a tag, and whether it holds a '&'.
  template <bool Popcnt>
  [[gnu::always_inline]] inline size_t blockTail(const unsigned char* p, uint64_t lt, uint64_t gt, uint64_t slash,
                                                 uint64_t odd, bool anyAmp) {
    // References are rare: their bytes are found only in a block that has one.
    uint64_t amp = anyAmp ? blockMask(p, '&') : 0;
    // The bytes from each '<' to before its '>': '<' and '>' alternate.
    uint64_t in = lt | gt;
    in ^= in << 1;
    in ^= in << 2;
    in ^= in << 4;
    in ^= in << 8;
    in ^= in << 16;
    in ^= in << 32;
    if (((lt & ~in) | (gt & in)) != 0) return 0;
    uint32_t length = 64;
    if ((in >> 63) != 0) length = highBit64(lt);  // up to the tag left open
    uint64_t within = length == 64 ? ~uint64_t(0) : (uint64_t(1) << length) - 1;
    if ((amp & within) != 0) {
      // Up to a reference without its ';' in the block.
      const uint64_t semi = blockMask(p, ';');
      const uint32_t last = highBit64(amp & within);
      if ((((semi & within) >> last) >> 1) == 0) {
        length = last;
        within = (uint64_t(1) << length) - 1;
      }
    }
    if (length == 0) return 0;
    if (length != 64) {
      lt &= within;
      gt &= within;
      slash &= within;
      amp &= within;
      odd &= within;
      in &= within;
      if ((in >> (length - 1)) != 0) return 0;  // cut within a tag
    }
    const uint64_t inner = in & ~lt;
    const uint64_t endSlash = slash & (lt << 1);        // "</"
    const uint64_t emptySlash = slash & inner & (gt >> 1);  // "/>"
    const uint64_t endLt = endSlash >> 1;
    const uint64_t endGt = (in + endLt) & ~in;  // the '>' of each end tag
    const uint64_t emptyGt = emptySlash << 1;
    // Names of one byte at least, of name bytes only, ended by '>' or "/>".
    if ((inner & (odd | amp | (slash & ~(endSlash | emptySlash)))) != 0 || (endGt & emptyGt) != 0 ||
        ((lt << 1) & gt) != 0)
      return 0;
    const uint64_t opened = gt & ~endGt & ~emptyGt;
    const uint32_t ends = setBits<Popcnt>(endGt);
    // A block holds at most 32 start tags: they are counted only near the
    // limit.
    if (mLimits.maxDepth != 0 && mDepth + 32 > mLimits.maxDepth &&
        mDepth + setBits<Popcnt>(lt & ~endLt) > mLimits.maxDepth)
      return 0;
    if (mDepth <= ends) {
      // No end tag may close the document element.
      int64_t depth = mDepth;
      for (uint64_t events = opened | endGt; events != 0; events &= events - 1) {
        depth += (opened & events & (~events + 1)) != 0 ? 1 : -1;
        if (depth <= 0) return 0;
      }
    }
    mDepth = mDepth + setBits<Popcnt>(opened) - ends;
    return length;
  }
#endif

  // The length of the text and simple tags at p, up to n bytes: up to the
  // first '&', NUL or other markup, or the end of the document element
  // when thinning.
  size_t textRun(const unsigned char* p, size_t n) {
    size_t k = 0;
#ifdef XMLGUARD_SSE2
    // Whole blocks while they hold what is common; else byte by byte to
    // the end of the block that did not.
    const bool blocks = mLimits.maxTokenBytes == 0 || mLimits.maxTokenBytes >= 64;
#endif
    for (;;) {
#ifdef XMLGUARD_SSE2
      if (blocks && mOffset + k >= mNoBlocksBefore) {
        while (n - k >= 64) {
#ifdef XMLGUARD_WIDE
          const size_t t = mWide ? textBlockWide(p + k) : textBlock(p + k);
#else
          const size_t t = textBlock(p + k);
#endif
          if (t == 0) {
            mNoBlocksBefore = mOffset + k + 64;
            break;
          }
          k += t;
        }
      }
#endif
      k += findAny(p + k, n - k, '<', '&');
      if (k == n || p[k] != '<') return k;
      const size_t t = simpleTag(p + k, n - k);
      if (t == 0) return k;
      k += t;
      if (mThin && mDepth == 0) return k;
    }
  }

  template <bool Copy>
  size_t run(const unsigned char* in, size_t n, unsigned char* out, size_t room, size_t* used) {
    size_t i = 0, o = 0;
    if (mBuf == nullptr || in != mBuf + (mOffset - mBufOffset)) {
      leave();
      mBuf = in;
      mBufOffset = mOffset;
    }
    if (Copy && n == 0 && mRunDropped) endRun();
    while (!mFailed) {
      if (Copy && mPendingPos < mPendingLen) {
        size_t k = mPendingLen - mPendingPos;
        if (k > room - o) k = room - o;
        memcpy(out + o, mPending.bytes + mPendingPos, k);
        mPendingPos += static_cast<uint32_t>(k);
        o += k;
        if (mPendingPos < mPendingLen) break;
      }
      if (i == n || (Copy && o == room)) break;
      // The bytes that may be taken unchanged now.
      const size_t most = Copy && n - i > room - o ? room - o : n - i;
      if (mState == Text) {
        if (!mThin || mDepth != 0) {
          const size_t k = textRun(in + i, most);
          if (k != 0) {
            if (Copy) memcpy(out + o, in + i, k);
            i += k;
            o += Copy ? k : 0;
            mOffset += k;
            if (i == n || (Copy && o == room)) break;
            if (mThin && mDepth == 0) continue;
          }
        } else if (mRunLength >= kWhiteKept) {
          // The dropped part of a long white-space run, taken at once.
          size_t k = i;
          while (k < n && isSpace(in[k])) {
            const unsigned char c = in[k++];
            if (c == '\n') {
              ++mRunDroppedLines;
              mRunTail = 0;
            } else {
              ++mRunTail;
            }
          }
          if (k != i) {
            mRunDropped = true;
            mOffset += k - i;
            i = k;
            if (i == n) break;
          }
        }
      } else {
        // A run of bytes that only lengthens the token, taken at once; a
        // token no further than its limit, where step refuses.
        size_t limit = most;
        if (mLimits.maxTokenBytes != 0) {
          const size_t allowed = mTokenLength < mLimits.maxTokenBytes ? mLimits.maxTokenBytes - mTokenLength : 0;
          if (limit > allowed) limit = allowed;
        }
        const unsigned char* p = in + i;
        size_t k = 0;
        switch (mState) {
          case StartName:
          case AttrName:
          case EndName: k = nameRun(p, limit); break;
          case Reference: k = referenceRun(p, limit); break;
          case Value: k = findAny(p, limit, mQuote, '<'); break;
          case Comment: k = findAny(p, limit, '-', '>'); break;
          case Cdata: k = findAny(p, limit, ']', '>'); break;
          case Pi: k = findAny(p, limit, '?', '>'); break;
          case Declaration: k = findAny(p, limit, '>', '>'); break;
          default: break;
        }
        if (k != 0) {
          if (Copy) memcpy(out + o, p, k);
          i += k;
          o += Copy ? k : 0;
          mOffset += k;
          mTokenLength += static_cast<uint32_t>(k);
          mMark = 0;
          if (i == n || (Copy && o == room)) break;
        }
      }
      const unsigned char b = in[i];
      if (b == 0) {
        // Within the first four bytes, most likely UTF-16 or UTF-32.
        refuseHere(mOffset < 4 ? "a NUL byte at the start: the document is not in UTF-8 or an encoding like it"
                               : "a NUL byte, which no XML document may hold");
        break;
      }
      if (!step(b)) break;
      if (mReprocess) {  // the byte belongs to the state step moved to
        mReprocess = false;
        continue;
      }
      if (mDropped) {
        mDropped = false;
      } else if (Copy) {
        out[o++] = b;
      }
      ++i;
      ++mOffset;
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
          mMarkupPlaced = false;
          mRunLength = 0;
        } else if (b == '&') {
          if (mRunDropped) return queueRunEnd();
          mState = Reference;
          mMarkupStart = mOffset;
          mMarkupPlaced = false;
          startToken("a reference", mOffset);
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
          startToken("a name", mOffset + 1);  // the name begins after the '/'
        } else if (b == '!') {
          mState = Bang;
          mBangMatched = 0;
          startTokenAtMarkup("a declaration", 2);
        } else if (b == '?') {
          mState = Pi;
          startTokenAtMarkup("a processing instruction", 2);
          mMark = 0;
        } else {
          if (mLimits.maxDepth != 0 && mDepth >= mLimits.maxDepth) {
            char text[96];
            snprintf(text, sizeof text, "elements nested deeper than the limit of %u levels",
                     static_cast<unsigned>(mLimits.maxDepth));
            placeMarkup();
            refuse(text, mMarkupLine, mMarkupColumn);
            return false;
          }
          mAttributes = 0;
          mState = StartName;
          startToken("a name", mOffset);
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
            refuseHere(text);
            return false;
          }
          mState = AttrName;
          startToken("a name", mOffset);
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
          startToken("an attribute value", mOffset);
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
  bool mAllowWide = true;
  bool mWide = false;  // blocks scanned by textBlockWide
  State mState = Text;
  bool mReprocess = false;
  bool mDropped = false;
  bool mFailed = false;
  uint32_t mDepth = 0;
  uint32_t mAttributes = 0;
  unsigned char mQuote = 0;
  char mBangKind = 0;
  uint32_t mBangMatched = 0;
  uint32_t mMark = 0;  // '-', ']' or '?' seen just before
  uint64_t mOffset = 0;  // of the next byte
  uint64_t mNoBlocksBefore = 0;  // past a block not taken whole
  // The bytes at hand and the offset of the first.
  const unsigned char* mBuf = nullptr;
  uint64_t mBufOffset = 0;
  // The place counted to: the line and column (in characters) of the byte
  // at mPosOffset, whether the byte before it is a CR, and the LFs before it.
  uint64_t mPosOffset = 0;
  scan::Place mAt;
  uint64_t mLF = 0;
  // The open markup and the open token; their line and column once placed.
  uint64_t mMarkupStart = 0;
  bool mMarkupPlaced = false;
  int32_t mMarkupLine = 0;
  int32_t mMarkupColumn = 0;
  const char* mTokenKind = nullptr;
  uint32_t mTokenLength = 0;
  uint64_t mTokenStart = 0;
  bool mTokenPlaced = false;
  int32_t mTokenLine = 0;
  int32_t mTokenColumn = 0;
  // The white-space run outside the document element being thinned.
  uint32_t mRunLength = 0;
  bool mRunDropped = false;
  int32_t mRunDroppedLines = 0;
  uint32_t mRunTail = 0;
  // What stands for the dropped part of a run, queued: mPendingLen bytes.
  // Neither set up nor copied with the rest of the guard, which begins
  // each parse afresh: the bytes of a few pages for each small document.
  struct Pending {
    Pending() {}
    Pending(const Pending&) {}
    Pending& operator=(const Pending&) { return *this; }
    unsigned char bytes[1 + kWhiteKept];
  } mPending;
  uint32_t mPendingLen = 0;
  uint32_t mPendingPos = 0;
  // LFs of the document dropped, and of the parser's input added.
  uint64_t mLFDropped = 0;
  uint64_t mLFAdded = 0;
  int32_t mDelta = 0;
  std::vector<Shift> mShifts;

  char mMessage[128] = {0};
  int32_t mFailLine = 0;
  int32_t mFailColumn = 0;
};

}  // namespace xerrt_reader

#endif  // XMLGUARD_HPP
