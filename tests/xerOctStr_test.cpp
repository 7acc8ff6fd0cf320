// Octet strings: hexadecimal and base64 writers and every decoder.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "testutil.h"
#include "xerStrValue.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The reference forms, written independently of the encoders.
std::string hexOf(const Bytes& b) {
  // Upper case on purpose: the encoders' output is compared with this text character by character,
  // so lower-case digits would fail although they mean the same octets.
  static const char kDigit[] = "0123456789ABCDEF";
  std::string r;
  for (unsigned char v : b) {
    r += kDigit[v >> 4];
    r += kDigit[v & 15];
  }
  return r;
}

// Packs up to three octets into a 24-bit group, the first on top, and cuts it into four 6-bit
// indexes. For the single octet 0x66 the group is 0x660000, the first two indexes are 25 and 32,
// and the result is "Zg==".
std::string base64Of(const Bytes& b) {
  static const char kAlpha[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string r;
  for (size_t i = 0; i < b.size(); i += 3) {
    uint32_t v = static_cast<uint32_t>(b[i]) << 16;
    // Octets absent from the last group leave zero bits in v, so the last real character is filled
    // up with zeros.
    if (i + 1 < b.size()) v |= static_cast<uint32_t>(b[i + 1]) << 8;
    if (i + 2 < b.size()) v |= b[i + 2];
    r += kAlpha[v >> 18];
    r += kAlpha[(v >> 12) & 63];
    // One octet left over gives two "=" and two octets give one; a full group has none. An empty
    // value never enters the loop and gives an empty string.
    r += i + 1 < b.size() ? kAlpha[(v >> 6) & 63] : '=';
    r += i + 2 < b.size() ? kAlpha[v & 63] : '=';
  }
  return r;
}

// Keeps the low eight bits of each draw. The callers seed the generator with a constant, so a
// failing value comes back on the next run.
Bytes randomBytes(std::mt19937_64& rng, size_t n) {
  Bytes b(n);
  for (auto& v : b) v = static_cast<unsigned char>(rng());
  return b;
}

using EncFn = int (*)(ASN1CTXT*, uint32_t, const unsigned char*, const char*);

// Chunks as one text for a trace: [chunk][chunk], in hexadecimal.
std::string piecesName(const std::vector<std::string>& pieces) {
  std::string name;
  // The brackets keep empty chunks visible in the trace: {"", "F"} and {"F"} join to the same text
  // but get different names.
  for (const auto& p : pieces) name += "[" + p + "]";
  return hex(name);
}

// Fixture for the tests below. Both helpers work on the one context c, so whatever a case leaves
// there is still present when the next case of the same test starts.
struct OctStr : Ctxt {
  std::string enc(EncFn fn, const Bytes& b, const char* name, int* stat, bool canonical = false) {
    // Tests call this in a loop with canonical and plain cases mixed, so the flag from an earlier
    // case must not carry over into this one.
    rtCtxtClearFlag(&c, FLAG_CANONICAL);
    // On this path *stat is not written. Callers preset it to -1, so both the text and the status
    // show that the encoder never ran.
    if (encInit(canonical) != 0) return "<encInit failed>";
    *stat = fn(&c, static_cast<uint32_t>(b.size()), b.data(), name);
    return out();
  }
  // Feeds text to the chunked decoder in the given pieces, then installs the
  // collected octets and copies them out as xerDecCopyOctStr gives them.
  int chunked(const std::vector<std::string>& pieces, uint8_t skip, Bytes* got, int16_t* bitOffset) {
    ASN1MemBuf m;
    rtMemBufInit(&c, &m, 0);
    int stat = 0;
    for (const auto& p : pieces) {
      // The memory buffer carries a half-filled octet from one call to the next, so the pieces
      // must go in order and the first failure ends the feeding.
      stat = xerDecOctStrMemBuf(&m, p.data(), static_cast<int32_t>(p.size()), skip);
      if (stat != 0) break;
    }
    *bitOffset = m.bitOffset;
    // Finalizing must come before the copy, which takes its input from the context's msgBuffer and
    // not from m. It is skipped after a failed chunk, so *got then stays as the caller passed it.
    if (stat == 0) stat = xerFinalizeMemBuf(&m);
    if (stat == 0) {
      // One octet more than needed, so that data() points at real storage even for an empty
      // result. The 0xEE filling makes octets that were counted but not written stand out.
      got->assign(c.msgBuffer.size + 1, 0xEE);
      uint32_t n = 0;
      // A nonzero bitOffset means an odd number of digits, the last one sitting in the upper half
      // of its octet. The copy then has to shift: "ABC" is collected as AB C0 with offset 4 and
      // comes out as 0A BC.
      stat = xerDecCopyOctStr(&c, got->data(), &n, static_cast<int32_t>(got->size()),
                              *bitOffset != 0);
      got->resize(n);
    }
    // Released only after the copy is done, and on the failure paths as well, since every path
    // leads through here.
    rtMemBufFree(&m);
    return stat;
  }
};

// The name selects the form: null gives the default tag OCTET_STRING, an empty string gives the
// bare text without tags, and anything else becomes the tag. An empty value with a tag collapses
// to an empty element.
TEST_F(OctStr, EncodersWriteTheElement) {
  const struct {
    EncFn fn;
    const char* fnName;
    Bytes value;
    const char* name;
    // In the plain form a line break precedes the start tag; the canonical form leaves it out.
    bool canonical;
    std::string expect;
    // The writerState expected after the call. For bare text the encoders differ: the hexadecimal
    // one moves on to WRITER_CONTENT, the base64 one stays at WRITER_INITIAL.
    uint8_t state;
  } cases[] = {
      {xerEncOctStr, "hex", {0x01, 0xAB, 0xFF}, "data", false, "\n<data>01ABFF</data>", WRITER_END_TAG},
      {xerEncOctStr, "hex", {0x00, 0x9F, 0xA0}, nullptr, true, "<OCTET_STRING>009FA0</OCTET_STRING>",
       WRITER_END_TAG},
      {xerEncOctStr, "hex", {0xDE, 0xAD}, "", false, "DEAD", WRITER_CONTENT},
      {xerEncOctStr, "hex", {}, "data", false, "\n<data/>", WRITER_END_TAG},
      {xerEncOctStr, "hex", {}, nullptr, true, "<OCTET_STRING/>", WRITER_END_TAG},
      // The bare text of an empty value is nothing; the state is left alone.
      {xerEncOctStr, "hex", {}, "", false, "", WRITER_INITIAL},
      {xerEncBase64Str, "base64", {}, "", false, "", WRITER_INITIAL},
      {xerEncBase64Str, "base64", {'f', 'o', 'o'}, "d", false, "\n<d>Zm9v</d>", WRITER_END_TAG},
      {xerEncBase64Str, "base64", {'f'}, nullptr, true, "<OCTET_STRING>Zg==</OCTET_STRING>",
       WRITER_END_TAG},
      {xerEncBase64Str, "base64", {'f', 'o'}, "", false, "Zm8=", WRITER_INITIAL},
      {xerEncBase64Str, "base64", {}, nullptr, false, "\n<OCTET_STRING/>", WRITER_END_TAG},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.fnName) + " " + hexOf(k.value) + " name " + (k.name ? k.name : "null"));
    int stat = -1;
    EXPECT_EQ(k.expect, enc(k.fn, k.value, k.name, &stat, k.canonical));
    EXPECT_EQ(0, stat);
    EXPECT_EQ(k.state, c.writerState);
  }
}

// Runs each pair in both directions. The last two rows go beyond plain letters: FF FE FD gives the
// indexes 63, 63, 59, 61 and so reaches "/", and the value that starts with a zero octet needs an
// explicit length, because a C string would end there.
TEST_F(OctStr, Base64MatchesTheRfcVectors) {
  const struct {
    std::string value;
    const char* b64;
  } cases[] = {{"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},  {"foobar", "Zm9vYmFy"},
               {"\xFF\xFE\xFD", "//79"}, {std::string("\x00\x10\x83", 3), "ABCD"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.b64);
    const Bytes b = bytesOf(k.value);
    int stat = -1;
    EXPECT_EQ(k.b64, enc(xerEncBase64Str, b, "", &stat));
    EXPECT_EQ(0, stat);
    ASSERT_EQ(0, setText(k.b64));
    Bytes got(8, 0xEE);
    int32_t n = -1;
    EXPECT_EQ(0, xerDecBase64Str(&c, got.data(), &n, static_cast<int32_t>(got.size())));
    // n still holds -1 if the decoder failed without writing it. Converted to size_t that would be
    // a huge size, so it is turned into an empty result, which fails the comparison instead of the
    // allocation.
    got.resize(n < 0 ? 0 : static_cast<size_t>(n));
    EXPECT_EQ(b, got);
  }
}

// The staging buffers: 80 hexadecimal digits and 128 base64 characters a
// write, the rest in one more.
TEST_F(OctStr, EncodersWriteWholeBuffers) {
  // The sizes sit on both sides of a full buffer. 40 octets are exactly 80 digits in one write,
  // and a 41st adds a write of 2. 96 octets are 32 groups or 128 characters, and a 97th adds a
  // padded group of 4.
  const struct {
    EncFn fn;
    size_t nocts;
    std::vector<size_t> writes;
  } cases[] = {
      {xerEncOctStr, 1, {2}},          {xerEncOctStr, 40, {80}},       {xerEncOctStr, 41, {80, 2}},
      {xerEncOctStr, 81, {80, 80, 2}}, {xerEncBase64Str, 1, {4}},      {xerEncBase64Str, 3, {4}},
      {xerEncBase64Str, 96, {128}},    {xerEncBase64Str, 97, {128, 4}}, {xerEncBase64Str, 98, {128, 4}},
      {xerEncBase64Str, 99, {128, 4}}, {xerEncBase64Str, 192, {128, 128}},
  };
  std::mt19937_64 rng(7);
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.nocts) + (k.fn == xerEncOctStr ? " octets, hex" : " octets, base64"));
    const Bytes b = randomBytes(rng, k.nocts);
    RecordingStream rs;
    ASSERT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, 0, OSRTSTRMF_OUTPUT));
    // Declared after rs and therefore destroyed before it, while the stream object is still alive.
    // The context outlives both and is used again in the next iteration.
    StreamGuard guard{&c};
    // The empty name keeps tags out of the stream, so that the recorded writes are those of the
    // digits alone.
    ASSERT_EQ(0, k.fn(&c, static_cast<uint32_t>(b.size()), b.data(), ""));
    std::vector<size_t> sizes;
    for (const auto& w : rs.writes) sizes.push_back(w.size());
    EXPECT_EQ(k.writes, sizes);
    // The sizes alone would not notice octets lost or repeated at a buffer boundary; the joined
    // writes are therefore compared with the reference form.
    EXPECT_EQ(k.fn == xerEncOctStr ? hexOf(b) : base64Of(b), rs.all());
  }
}

TEST_F(OctStr, EncoderFailuresAreRecorded) {
  // A fixed buffer that takes the start tag but not all the digits, and null
  // octets with a count.
  const Bytes b(50, 0x5A);
  // 50 octets need 100 hexadecimal digits or 68 base64 characters, so either encoder runs past the
  // 60 bytes of buf.
  for (EncFn fn : {xerEncOctStr, xerEncBase64Str}) {
    const char* name = fn == xerEncOctStr ? "xerEncOctStr" : "xerEncBase64Str";
    SCOPED_TRACE(name);
    unsigned char buf[60];
    ASSERT_EQ(0, xerSetEncBufPtr(&c, buf, sizeof buf, 1));
    EXPECT_EQ(ERR_BUF_OVERFLOW, fn(&c, static_cast<uint32_t>(b.size()), b.data(), "x"));
    EXPECT_EQ(ERR_BUF_OVERFLOW, c.errorInfo.status);
    EXPECT_EQ(unit(name), outerUnit(c));
    // Clears the overflow just recorded; otherwise the unit checked next could be the one left by
    // the first failure.
    rtErrReset(&c);
    ASSERT_EQ(0, encInit());
    EXPECT_EQ(ERR_BAD_PARAM, fn(&c, 3, nullptr, "x"));
    EXPECT_EQ(unit(name), outerUnit(c));
    // The parameter check comes ahead of the start tag, so a refused call leaves no half-written
    // element behind.
    EXPECT_EQ("", out());
  }
}

// The hexadecimal decoders that fill a caller's buffer; the xml twin refuses
// white space.
TEST_F(OctStr, HexDecodersFillTheBuffer) {
  const struct {
    std::string text;
    // Only the limit told to the decoder. The real buffer has four octets, more than any limit
    // listed here, so even the cases with 0 or -1 pass a valid pointer.
    int32_t bufsize;
    int xerStat;
    int xmlStat;
    Bytes value;  // what the buffer holds afterwards, also after a failure
  } cases[] = {
      {"01ABFF", 3, 0, 0, {0x01, 0xAB, 0xFF}},
      {"01 AB FF", 3, 0, ERR_BAD_HEX, {0x01, 0xAB, 0xFF}},
      {"\n01 AB FF\n", 3, 0, ERR_BAD_HEX, {0x01, 0xAB, 0xFF}},  // the asn1c form
      {" 0a bC ", 2, 0, ERR_BAD_HEX, {0x0A, 0xBC}},
      {"\t\v\f\r0a", 1, 0, ERR_BAD_HEX, {0x0A}},
      {"ABC", 2, 0, 0, {0x0A, 0xBC}},  // odd: right-aligned
      {"f", 1, 0, 0, {0x0F}},
      {"", 0, 0, 0, {}},
      {"  ", 0, 0, ERR_BAD_HEX, {}},
      {"ABCDEF", 2, ERR_STRING_OVERFLOW, ERR_STRING_OVERFLOW, {0xAB, 0xCD}},
      {"AB", 0, ERR_STRING_OVERFLOW, ERR_STRING_OVERFLOW, {}},
      {"AB", -1, ERR_STRING_OVERFLOW, ERR_STRING_OVERFLOW, {}},
      {"0G", 1, ERR_BAD_HEX, ERR_BAD_HEX, {}},
      {"AB\xC3\xA9", 2, ERR_BAD_HEX, ERR_BAD_HEX, {}},
      {"AB\xA0", 2, ERR_BAD_HEX, ERR_BAD_HEX, {}},  // no-break space is no white space
      {"0x12", 2, ERR_BAD_HEX, ERR_BAD_HEX, {}},
  };
  for (bool xml : {false, true}) {
    for (const auto& k : cases) {
      SCOPED_TRACE((xml ? "xml " : "xer ") + hex(k.text) + " size " + std::to_string(k.bufsize));
      ASSERT_EQ(0, setText(k.text));
      rtErrReset(&c);
      Bytes got(4, 0xEE);
      // A value no case can produce, so that a count left alone can be told from one that was
      // written.
      uint32_t n = 99;
      const int want = xml ? k.xmlStat : k.xerStat;
      EXPECT_EQ(want, (xml ? xmlDecOctStr : xerDecOctStr)(&c, got.data(), &n, k.bufsize));
      if (want == 0) {
        EXPECT_EQ(k.value.size(), n);
        got.resize(k.value.size());
        EXPECT_EQ(k.value, got);
      } else {
        EXPECT_EQ(99u, n) << "the count is not written on failure";
        EXPECT_EQ(want, c.errorInfo.status);
        EXPECT_EQ(unit(xml ? "xmlDecOctStr" : "xerDecOctStr"), outerUnit(c));
        if (want == ERR_STRING_OVERFLOW) {
          // On overflow the octets that fitted are already in the buffer: "ABCDEF" with room for
          // two leaves AB CD. After a bad digit the contents are not compared at all.
          EXPECT_EQ(k.value, Bytes(got.begin(), got.begin() + static_cast<long>(k.value.size())));
        }
      }
    }
  }
}

// Every byte alone, and between two digits: digits of either case are read,
// white space only by the xer decoder.
TEST_F(OctStr, EveryByteIsClassifiedAsTheTableSays) {
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string text = std::string("A") + static_cast<char>(b) + "B";
    // The character macros serve as the reference here, so the decoders are held to the same
    // classes for all 255 values.
    const bool digit = OS_ISXDIGIT(b);
    for (bool xml : {false, true}) {
      ASSERT_EQ(0, setText(text));
      unsigned char got[2] = {0, 0};
      uint32_t n = 0;
      const int stat = (xml ? xmlDecOctStr : xerDecOctStr)(&c, got, &n, 2);
      if (digit) {
        EXPECT_EQ(0, stat);
        // Setting bit 0x20 folds upper-case letters to lower case, so 'C' and 'c' both give 12.
        // Digits are handled apart, by their distance from '0'.
        const unsigned v = b <= '9' ? b - '0' : (b | 0x20) - 'a' + 10;
        EXPECT_EQ(0x0A, got[0]);
        // Three digits are an odd count and are right-aligned over two octets. For "AcB" that is
        // 0x0A and then 12 << 4 | 0xB, which is 0xCB.
        EXPECT_EQ(v << 4 | 0xB, got[1]);
      } else if (OS_ISSPACE(b) && !xml) {
        EXPECT_EQ(0, stat);
        // A skipped white space leaves the two digits A and B, which fill a single octet.
        EXPECT_EQ(0xAB, got[0]);
        EXPECT_EQ(1u, n);
      } else {
        EXPECT_EQ(ERR_BAD_HEX, stat);
      }
    }
  }
}

// These decoders get no buffer from the caller; they provide the memory themselves and report its
// length in octetCount. So there is no overflow case, and the status depends only on the
// characters.
TEST_F(OctStr, DynHexDecodersTakeExactMemory) {
  const struct {
    std::string text;
    int xerStat;
    int xmlStat;
    Bytes value;
  } cases[] = {
      {"01ABFF", 0, 0, {0x01, 0xAB, 0xFF}},
      {"\n  01 AB FF\n", 0, ERR_BAD_HEX, {0x01, 0xAB, 0xFF}},
      {"ABC", 0, 0, {0x0A, 0xBC}},
      {"", 0, 0, {}},
      {"A-B", ERR_BAD_HEX, ERR_BAD_HEX, {}},
  };
  for (bool xml : {false, true}) {
    for (const auto& k : cases) {
      SCOPED_TRACE((xml ? "xml " : "xer ") + hex(k.text));
      ASSERT_EQ(0, setText(k.text));
      // The count starts out wrong on purpose: for empty text the decoder has to write 0 itself
      // and cannot rely on a zeroed structure.
      ASN1DynOctStr v{77, nullptr};
      rtErrReset(&c);
      const int want = xml ? k.xmlStat : k.xerStat;
      EXPECT_EQ(want, (xml ? xmlDecDynOctStr : xerDecDynOctStr)(&c, &v));
      if (want == 0) {
        ASSERT_EQ(k.value.size(), v.octetCount);
        EXPECT_EQ(k.value, Bytes(v.data, v.data + v.octetCount));
      } else {
        EXPECT_EQ(unit(xml ? "xmlDecDynOctStr" : "xerDecDynOctStr"), outerUnit(c));
      }
    }
  }
}

// A decode buffer over 8-bit text counts the NUL in msgBuffer.size; the
// digits are still those before it.
TEST_F(OctStr, XmlDynDecoderStopsAtTheNul) {
  static const unsigned char text[] = "ABCD";
  // sizeof is 5 here, four digits and the terminator. Taking the NUL for a digit would be a bad
  // character, and counting it would make the number of digits odd.
  ASSERT_EQ(0, xerSetDecBufPtr(&c, text, sizeof text));
  ASN1DynOctStr v{};
  ASSERT_EQ(0, xmlDecDynOctStr(&c, &v));
  EXPECT_EQ((Bytes{0xAB, 0xCD}), Bytes(v.data, v.data + v.octetCount));
}

// msgBuffer.size bounds the text of every hexadecimal decoder: digits past
// it are never read.
TEST_F(OctStr, HexDecodersStopAtTheSize) {
  static const unsigned char text[] = "ABCD";
  for (bool xml : {false, true}) {
    SCOPED_TRACE(xml ? "xml" : "xer");
    ASSERT_EQ(0, xerSetDecBufPtr(&c, text, 2));
    Bytes got(4, 0xEE);
    uint32_t n = 99;
    ASSERT_EQ(0, (xml ? xmlDecOctStr : xerDecOctStr)(&c, got.data(), &n, 4));
    EXPECT_EQ(1u, n);
    EXPECT_EQ(0xAB, got[0]);
    ASN1DynOctStr v{};
    // Decodes the same text again without setting the buffer anew: the first decoder leaves the
    // text in place for the second.
    ASSERT_EQ(0, (xml ? xmlDecDynOctStr : xerDecDynOctStr)(&c, &v));
    EXPECT_EQ((Bytes{0xAB}), Bytes(v.data, v.data + v.octetCount));
  }
}

// Counts that would pass 32 bits are refused with ERR_TOO_BIG, not wrapped:
// the arithmetic at the sizes that used to wrap, and each decoder with a size
// faked where it is checked before anything is read or allocated.
TEST_F(OctStr, CountsBeyond32BitsAreRefused) {
  uint32_t end = 0;
  // One chunk of 2^30 + 2 digits: 2^32 + 8 bits, 2^29 + 1 octets.
  ASSERT_TRUE(xer::chunkEnd(0, (uint64_t{1} << 30 | 2) * 4, &end));
  // The bit count no longer fits in 32 bits, but the octet count does, so such a chunk is
  // accepted. That is why the bits are passed as a 64-bit value.
  EXPECT_EQ((1u << 29) + 1, end);
  // 12 bits take two octets, which lands exactly on the largest count; starting one octet later,
  // as below, has to be refused.
  ASSERT_TRUE(xer::chunkEnd(UINT32_MAX - 2, 12, &end));
  EXPECT_EQ(UINT32_MAX, end);
  EXPECT_FALSE(xer::chunkEnd(UINT32_MAX - 1, 12, &end));
  // 2^30 - 1 digits: 2^32 - 4 bits, which (nbits + 7) / 8 wrapped to 0.
  EXPECT_EQ(1u << 29, xer::octetsOfBits(UINT32_MAX - 3));
  EXPECT_EQ(0u, xer::octetsOfBits(0));
  // Half an octet still takes a whole one, so the division rounds up.
  EXPECT_EQ(1u, xer::octetsOfBits(4));

  // Chunked decoders: a used count close to the limit, whatever the buffer.
  for (bool bits : {false, true}) {
    SCOPED_TRACE(bits ? "xerDecBitStrMemBuf" : "xerDecOctStrMemBuf");
    ASN1MemBuf m;
    rtMemBufInit(&c, &m, 0);
    // One real octet gives the buffer genuine storage and a true count of 1, to which it is put
    // back before it is freed.
    ASSERT_EQ(0, rtMemBufAppend(&m, "x", 1));
    m.usedCount = UINT32_MAX - 1;  // faked: nothing is read or written at it
    rtErrReset(&c);
    // Ten binary digits are 10 bits and four hexadecimal digits are 16, so either text needs two
    // octets, one more than the faked count has left.
    const std::string digits = bits ? "1010101011" : "ABCD";  // two octets
    EXPECT_EQ(ERR_TOO_BIG, (bits ? xerDecBitStrMemBuf : xerDecOctStrMemBuf)(
                               &m, digits.data(), static_cast<int32_t>(digits.size()), 0));
    EXPECT_EQ(unit(bits ? "xerDecBitStrMemBuf" : "xerDecOctStrMemBuf"), outerUnit(c));
    EXPECT_EQ(UINT32_MAX - 1, m.usedCount) << "nothing changed";
    // Undoes the faked count, so that the buffer is freed in a state that matches its contents.
    m.usedCount = 1;
    rtMemBufFree(&m);
  }

  // Copy decoders: a faked msgBuffer.size that no count can hold.
  static const unsigned char octets[4] = {1, 2, 3, 4};
  unsigned char out[4];
  // A bit string needs its length in bits: 2^29 octets are 2^32 bits, one more than a 32-bit count
  // can express. The INT32_MAX buffer size keeps the ordinary overflow check from answering first.
  const struct {
    const char* name;
    uint32_t size;
    std::function<int()> call;
  } cases[] = {
      {"xerDecCopyBitStr", (1u << 29) + 1, [&] { uint32_t n; return xerDecCopyBitStr(&c, out, &n, INT32_MAX, 0); }},
      {"xerDecCopyBitStr", 1u << 29, [&] { uint32_t n; return xerDecCopyBitStr(&c, out, &n, INT32_MAX, 8); }},
      {"xerDecCopyDynBitStr", (1u << 29) + 1, [&] { ASN1DynBitStr v{}; return xerDecCopyDynBitStr(&c, &v, 1); }},
      {"xerDecCopyDynOctStr", 1u << 31, [&] { ASN1DynOctStr v{}; return xerDecCopyDynOctStr(&c, &v, 0); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name + std::string(" of ") + std::to_string(k.size));
    ASSERT_EQ(0, xerSetDecBufPtr(&c, octets, sizeof octets));
    // Set after the real buffer has been installed. Only four octets stand behind this size, so
    // the test relies on the decoder refusing it before it reads or allocates.
    c.msgBuffer.size = k.size;
    rtErrReset(&c);
    EXPECT_EQ(ERR_TOO_BIG, k.call());
    EXPECT_EQ(unit(k.name), outerUnit(c));
  }
}

// A chunk may end in the middle of an octet. "A" leaves A0 with offset 4; the B of the next chunk
// fills the lower half to give AB, and C opens a new octet C0, again with offset 4.
TEST_F(OctStr, ChunkedDecoderPacksAcrossChunks) {
  const struct {
    std::vector<std::string> pieces;
    // Nonzero lets white space pass, also as a chunk of its own; with 0 the same characters are
    // bad digits.
    uint8_t skip;
    int stat;
    Bytes collected;  // octets in the memory buffer
    // 4 while the last octet is only half filled, 0 when the digits so far are even in number.
    int16_t bitOffset;
  } cases[] = {
      {{"A", "BC"}, 1, 0, {0xAB, 0xC0}, 4},
      {{"A", " ", "B"}, 1, 0, {0xAB}, 0},
      {{"0", "1", " AB", "\nFF\n"}, 1, 0, {0x01, 0xAB, 0xFF}, 0},
      {{"ab", "c", "d"}, 0, 0, {0xAB, 0xCD}, 0},
      {{"A", "B C"}, 0, ERR_BAD_HEX, {0xA0}, 4},  // the bad chunk changes nothing
      {{"AB", "CZ"}, 1, ERR_BAD_HEX, {0xAB}, 0},
      {{"", "F"}, 1, 0, {0xF0}, 4},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(piecesName(k.pieces));
    ASN1MemBuf m;
    rtMemBufInit(&c, &m, 0);
    rtErrReset(&c);
    int stat = 0;
    for (const auto& p : k.pieces) {
      stat = xerDecOctStrMemBuf(&m, p.data(), static_cast<int32_t>(p.size()), k.skip);
      if (stat != 0) break;
    }
    EXPECT_EQ(k.stat, stat);
    if (stat != 0) {
      EXPECT_EQ(unit("xerDecOctStrMemBuf"), outerUnit(c));
    }
    // Compared after failures too: what earlier chunks delivered must still be there when a later
    // one is refused.
    EXPECT_EQ(k.collected, Bytes(m.buffer + m.startIndex, m.buffer + m.usedCount));
    EXPECT_EQ(k.bitOffset, m.bitOffset);
    rtMemBufFree(&m);
  }
}

TEST_F(OctStr, CopyDecodersShiftAnOddDigitCount) {
  const struct {
    Bytes collected;
    int32_t bufsize;
    // Works as a yes or no, not as a distance: 7 moves the octets by four bits just as 1 does. F1
    // becomes 0F, and the lower digit of the last octet is dropped.
    int32_t shift;
    int stat;
    Bytes value;
  } cases[] = {
      {{0xAB, 0xC0}, 2, 1, 0, {0x0A, 0xBC}},
      {{0xAB, 0xCD}, 2, 0, 0, {0xAB, 0xCD}},
      {{0xF1}, 1, 7, 0, {0x0F}},
      {{}, 0, 1, 0, {}},
      {{0xAB, 0xCD}, 1, 0, ERR_STRING_OVERFLOW, {}},
      {{0xAB}, -5, 0, ERR_STRING_OVERFLOW, {}},
  };
  for (bool dyn : {false, true}) {
    for (const auto& k : cases) {
      SCOPED_TRACE((dyn ? "dyn " : "fixed ") + hexOf(k.collected) + " shift " + std::to_string(k.shift));
      Bytes src = k.collected;
      // The extra octet gives the empty case a valid pointer. It is not part of the size passed
      // on, so it must never show up in a result.
      src.push_back(0);
      ASSERT_EQ(0, xerSetDecBufPtr(&c, src.data(), static_cast<uint32_t>(k.collected.size())));
      Bytes got;
      int stat;
      rtErrReset(&c);
      if (dyn) {
        if (k.stat != 0) continue;  // the dyn copy sizes its own buffer
        ASN1DynOctStr v{};
        stat = xerDecCopyDynOctStr(&c, &v, k.shift);
        if (stat == 0) got.assign(v.data, v.data + v.octetCount);
      } else {
        got.assign(4, 0xEE);
        uint32_t n = 0;
        stat = xerDecCopyOctStr(&c, got.data(), &n, k.bufsize, k.shift);
        got.resize(n);
      }
      EXPECT_EQ(k.stat, stat);
      if (k.stat == 0) {
        EXPECT_EQ(k.value, got);
      } else {
        // Only the fixed decoder can get here, since the failing cases are skipped for the dyn
        // one.
        EXPECT_EQ(unit("xerDecCopyOctStr"), outerUnit(c));
      }
    }
  }
}

// The accepted form is strict: a length divisible by four, no white space anywhere, and "=" only
// as the last one or two characters. In "QR==" the indexes 16 and 17 give 0x41 and leave the bits
// 0001, which are dropped without an error.
TEST_F(OctStr, Base64DecodersRefuseWhatIsNotBase64) {
  const struct {
    std::string text;
    int32_t bufsize;
    int stat;
    Bytes value;
  } cases[] = {
      {"", 0, 0, {}},
      {"QQ==", 1, 0, {0x41}},
      {"QQ==", 0, ERR_BAD_BASE64, {}},  // too small a buffer is a base64 failure too
      {"QUI=", 2, 0, {0x41, 0x42}},
      {"QUJD", 3, 0, {0x41, 0x42, 0x43}},
      {"QR==", 1, 0, {0x41}},  // left-over bits are ignored
      {"QUJDRA==", 4, 0, {0x41, 0x42, 0x43, 0x44}},
      {"QQ", 1, ERR_BAD_BASE64, {}},
      {"QUJ", 3, ERR_BAD_BASE64, {}},
      {"QU JD", 3, ERR_BAD_BASE64, {}},
      {"QUJD\nQUJD", 6, ERR_BAD_BASE64, {}},
      {" QUJ", 3, ERR_BAD_BASE64, {}},
      {"QUJDQUJ\n", 6, ERR_BAD_BASE64, {}},
      {"Q===", 1, ERR_BAD_BASE64, {}},
      {"=QQ=", 2, ERR_BAD_BASE64, {}},
      {"QQ=A", 3, ERR_BAD_BASE64, {}},
      {"QU=D", 3, ERR_BAD_BASE64, {}},
      {"QU*=", 2, ERR_BAD_BASE64, {}},  // a bad third character before one "="
      {"Q*==", 1, ERR_BAD_BASE64, {}},
      {"QUJ-", 3, ERR_BAD_BASE64, {}},
      {"QUJ\xC3", 3, ERR_BAD_BASE64, {}},
  };
  for (bool dyn : {false, true}) {
    for (const auto& k : cases) {
      SCOPED_TRACE((dyn ? "dyn " : "fixed ") + hex(k.text) + " size " + std::to_string(k.bufsize));
      ASSERT_EQ(0, setText(k.text));
      rtErrReset(&c);
      Bytes got;
      int stat;
      if (dyn) {
        if (k.stat != 0 && k.bufsize == 0) continue;  // the dyn decoder sizes its own memory
        ASN1DynOctStr v{};
        stat = xerDecDynBase64Str(&c, &v);
        if (stat == 0) got.assign(v.data, v.data + v.octetCount);
      } else {
        // Larger than any bufsize in the table, so the limit under test is the argument and not
        // the storage.
        got.assign(8, 0xEE);
        int32_t n = -1;
        stat = xerDecBase64Str(&c, got.data(), &n, k.bufsize);
        got.resize(n < 0 ? 0 : static_cast<size_t>(n));
      }
      EXPECT_EQ(k.stat, stat);
      if (k.stat == 0) {
        EXPECT_EQ(k.value, got);
      } else {
        EXPECT_EQ(k.stat, c.errorInfo.status);
        EXPECT_EQ(unit(dyn ? "xerDecDynBase64Str" : "xerDecBase64Str"), outerUnit(c));
      }
    }
  }
}

// Random values through each writer and back through each reader.
TEST_F(OctStr, RandomValuesRoundTrip) {
  std::mt19937_64 rng(20261222);
  for (int i = 0; i < 300; ++i) {
    // An empty value is an empty element even with an empty name; the
    // decoder tables cover empty text.
    const Bytes b = randomBytes(rng, 1 + rng() % 200);
    SCOPED_TRACE(hexOf(b));
    int stat = -1;
    const std::string h = enc(xerEncOctStr, b, "", &stat);
    ASSERT_EQ(0, stat);
    ASSERT_EQ(hexOf(b), h);
    const std::string b64 = enc(xerEncBase64Str, b, "", &stat);
    ASSERT_EQ(0, stat);
    ASSERT_EQ(base64Of(b), b64);

    // One octet of slack for the hexadecimal decoder, which is told the full size. The count it
    // returns, not the buffer size, decides how much is compared.
    Bytes got(b.size() + 1, 0xEE);
    uint32_t n = 0;
    ASSERT_EQ(0, setText(h));
    ASSERT_EQ(0, xmlDecOctStr(&c, got.data(), &n, static_cast<int32_t>(got.size())));
    EXPECT_EQ(b, Bytes(got.begin(), got.begin() + n));
    ASN1DynOctStr v{};
    ASSERT_EQ(0, xerDecDynOctStr(&c, &v));
    EXPECT_EQ(b, Bytes(v.data, v.data + v.octetCount));

    ASSERT_EQ(0, setText(b64));
    int32_t m = 0;
    // Here the limit is exactly the length of the value, so the decoder must manage without room
    // for the padded part of the last group.
    ASSERT_EQ(0, xerDecBase64Str(&c, got.data(), &m, static_cast<int32_t>(b.size())));
    EXPECT_EQ(b, Bytes(got.begin(), got.begin() + m));
    ASSERT_EQ(0, xerDecDynBase64Str(&c, &v));
    EXPECT_EQ(b, Bytes(v.data, v.data + v.octetCount));
    // Gives back what the dyn decoders took from the context, so that 300 rounds do not pile up.
    // v.data is invalid from here on, so the comparisons have to come first.
    rtMemHeapFreeAll(&c.memHeap);
  }
}

// The chunked decoder given the text split at every point, digits even and
// odd in number, gives what the whole-text decoder gives.
TEST_F(OctStr, ChunkedDecoderAgreesAtEverySplit) {
  std::mt19937_64 rng(3);
  for (int i = 0; i < 40; ++i) {
    Bytes b = randomBytes(rng, 1 + rng() % 24);
    std::string text = hexOf(b);
    // The parity of i chooses between even and odd digit counts, so both cases of the final shift
    // are reached.
    if (i % 2 == 1) text.pop_back();  // an odd count
    if (i % 4 >= 2) text = "\n " + text.substr(0, 3) + " " + text.substr(3) + "\n";
    // Large enough for either parity: 2k - 1 digits still need k octets.
    Bytes want(b.size(), 0);
    uint32_t n = 0;
    ASSERT_EQ(0, setText(text));
    ASSERT_EQ(0, xerDecOctStr(&c, want.data(), &n, static_cast<int32_t>(want.size())));
    want.resize(n);
    for (size_t a = 0; a <= text.size(); ++a) {
      // Trying every pair of cuts would be slow, so the second cut moves in steps: a text of 48
      // characters has a step of 9. With a equal to z the middle piece is empty, and at the ends
      // the outer ones are.
      for (size_t z = a; z <= text.size(); z += 1 + text.size() / 6) {
        SCOPED_TRACE(hex(text) + " split at " + std::to_string(a) + ", " + std::to_string(z));
        Bytes got;
        int16_t bo = 0;
        ASSERT_EQ(0, chunked({text.substr(0, a), text.substr(a, z - a), text.substr(z)}, 1, &got, &bo));
        EXPECT_EQ(want, got);
      }
    }
  }
}

// Decoders that allocate, with each of their allocations failing in turn.
TEST(OctStrHeap, AllocationFailuresAreReported) {
  const std::string hexText = "01 AB FF 77";
  const std::string b64 = "AQIDBAU=";
  for (int which = 0; which < 5; ++which) {
    bool done = false;
    // Moves the failing allocation one further each round until the decoder gets through, which
    // shows that each earlier one was hit. Every round has a fresh heap and context, so no failure
    // affects the next.
    for (long failAt = 1; !done && failAt < 20; ++failAt) {
      SCOPED_TRACE("decoder " + std::to_string(which) + ", allocation " + std::to_string(failAt));
      FailingHeap heap;
      ASN1CTXT h{};
      ASSERT_EQ(0, rtInitContext(&h, &heap.ops));
      // The xml decoder refuses white space and so needs a text of its own. The reference keeps
      // the temporary string alive until the end of the iteration, past the last use of the text.
      const std::string& text = which == 2 ? b64 : which == 1 ? std::string("01AB") : hexText;
      ASSERT_EQ(0, xerSetDecBufPtr(&h, reinterpret_cast<const unsigned char*>(text.c_str()),
                                   static_cast<uint32_t>(text.size())));
      // Counts from the calls made so far, so the allocations of rtInitContext are left out and
      // the failure falls into the decoder.
      heap.failAt = heap.calls + failAt;
      ASN1DynOctStr v{};
      ASN1MemBuf m;
      // Set up in every round although only the last decoder uses it, so that the checks and the
      // release below hold for all five.
      rtMemBufInit(&h, &m, 0);
      int stat;
      // Case 3 does not read digits: it copies the characters of the text as octets, which is
      // enough to make it allocate.
      switch (which) {
        case 0: stat = xerDecDynOctStr(&h, &v); break;
        case 1: stat = xmlDecDynOctStr(&h, &v); break;
        case 2: stat = xerDecDynBase64Str(&h, &v); break;
        case 3: stat = xerDecCopyDynOctStr(&h, &v, 0); break;
        default: stat = xerDecOctStrMemBuf(&m, text.data(), static_cast<int32_t>(text.size()), 1); break;
      }
      if (stat == 0) {
        done = true;
        if (which == 4) {
          EXPECT_EQ((Bytes{0x01, 0xAB, 0xFF, 0x77}), Bytes(m.buffer, m.buffer + m.usedCount));
        } else {
          EXPECT_NE(0u, v.octetCount);
        }
      } else {
        EXPECT_EQ(ERR_NO_MEMORY, stat);
        EXPECT_EQ(ERR_NO_MEMORY, h.errorInfo.status);
        // A failed chunk must not count octets it had no memory for; for the other decoders the
        // buffer is simply still empty.
        EXPECT_EQ(0u, m.usedCount);
      }
      // The memory buffer was set up on this context, so it goes first. Only after both calls can
      // heap.live show whether a failed decode left an allocation behind.
      rtMemBufFree(&m);
      rtFreeContext(&h);
      EXPECT_EQ(0, heap.live);
    }
    // Fails if none of the 19 rounds succeeded, so a decoder that keeps reporting ERR_NO_MEMORY is
    // not taken for a good one.
    EXPECT_TRUE(done);
  }
}

}  // namespace
