#include <cstring>

#include "xerCharText.h"
#include "xerLeafWriter.h"

#define XER_UNIT XER_UNIT_OF("xerPutCharStr")

namespace {

constexpr size_t kStageSize = 80;

using Piece = xer::EscapePiece;

struct EscapeTable {
  Piece at[256];
};

constexpr void append(Piece& p, const char* s) {
  while (*s != '\0') p.text[p.len++] = *s++;
}

constexpr Piece makePiece(const char* prefix, const char* body = "", const char* suffix = "") {
  Piece p{};
  append(p, prefix);
  append(p, body);
  append(p, suffix);
  return p;
}

/* Markup characters become entity references and controls escape elements;
   a carriage return needs a character reference to survive an XML reader's
   line-end handling, which CANONICAL-XER does not allow, so there it stays
   raw. Quotes, tab, line feed, DEL and bytes from 0x80 stand for themselves. */
constexpr EscapeTable makeTable(bool canonical) {
  EscapeTable t{};
  // Tab, line feed and carriage return are characters XML can carry.
  for (int c = 0; c < 32; ++c)
    if (c != '\t' && c != '\n' && c != '\r') t.at[c] = makePiece("<", xer::kControlNames[c], "/>");
  if (!canonical) t.at[0x0D] = makePiece("&#13;");
  t.at[0x26] = makePiece("&amp;");
  t.at[0x3C] = makePiece("&lt;");
  t.at[0x3E] = makePiece("&gt;");
  return t;
}

constexpr EscapeTable kBasic = makeTable(false);
constexpr EscapeTable kCanonical = makeTable(true);

static_assert(kBasic.at[1].len == 6 && kBasic.at[0x0D].len == 5 && kBasic.at[0x09].len == 0,
              "escape pieces");
static_assert(kCanonical.at[0x0D].len == 0 && kCanonical.at[8].len == 5, "canonical pieces");

/* The bytes that the tables escape are the bytes that isPlainText's masks
   name, and no piece is longer than kMaxEscape. */
constexpr bool agreesWithMask(const EscapeTable& t, uint64_t mask) {
  for (unsigned c = 0; c < 256; ++c) {
    const bool inMask = c < 64 && ((mask >> c) & 1) != 0;
    if ((t.at[c].len != 0) != inMask || t.at[c].len > xer::kMaxEscape) return false;
  }
  return true;
}
static_assert(agreesWithMask(kBasic, xer::kEscapedBelow64), "escape mask");
static_assert(agreesWithMask(kCanonical, xer::kEscapedBelow64Canonical), "canonical escape mask");

}  // namespace

const xer::EscapePiece* xer::escapeTable(const ASN1CTXT* pctxt) {
  return (pctxt->optionFlags & FLAG_CANONICAL) != 0 ? kCanonical.at : kBasic.at;
}

/* Pieces are staged and written in runs of at most kStageSize bytes; a piece
   that does not fit what is left of the stage starts the next run, so no
   piece is ever split across two writes. */
extern "C" int xerPutCharStr(ASN1CTXT* pctxt, const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return 0;
  const Piece* tab = xer::escapeTable(pctxt);
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* const end = s + length;
  unsigned char stage[kStageSize + sizeof(Piece::text)];  // slack for a whole-piece copy
  size_t staged = 0;
  int stat;

  for (;;) {
    const unsigned char* run = s;
    while (s != end && tab[*s].len == 0) ++s;
    size_t runLen = static_cast<size_t>(s - run);
    if (staged == 0 && s == end && runLen < kStageSize) {
      // The common case, a short text with nothing to escape: the one write
      // the stage would make goes out straight from the text.
      if (runLen != 0 && (stat = rtWriteBytes(pctxt, run, runLen)) != 0) return XER_FAIL(pctxt, stat);
      return 0;
    }
    while (runLen != 0) {
      if (staged == kStageSize) {
        if ((stat = rtWriteBytes(pctxt, stage, staged)) != 0) return XER_FAIL(pctxt, stat);
        staged = 0;
      }
      if (staged == 0 && runLen >= kStageSize) {
        // A full stage of plain bytes goes out straight from the text.
        if ((stat = rtWriteBytes(pctxt, run, kStageSize)) != 0) return XER_FAIL(pctxt, stat);
        run += kStageSize;
        runLen -= kStageSize;
        continue;
      }
      const size_t k = runLen < kStageSize - staged ? runLen : kStageSize - staged;
      std::memcpy(stage + staged, run, k);
      staged += k;
      run += k;
      runLen -= k;
    }
    if (s == end) break;
    const Piece& p = tab[*s++];
    if (staged + p.len > kStageSize) {
      if ((stat = rtWriteBytes(pctxt, stage, staged)) != 0) return XER_FAIL(pctxt, stat);
      staged = 0;
    }
    std::memcpy(stage + staged, p.text, sizeof p.text);  // fixed size: a few moves
    staged += p.len;
  }
  if (staged != 0 && (stat = rtWriteBytes(pctxt, stage, staged)) != 0)
    return XER_FAIL(pctxt, stat);
  return 0;
}
