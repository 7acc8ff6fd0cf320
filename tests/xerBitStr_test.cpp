// Bit strings: binary and hexadecimal writers, named bits and every decoder.
#include <random>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A bit string given as its digits, with the octets built independently.
// Chunks as one text for a trace: [chunk][chunk], in hexadecimal.
std::string piecesName(const std::vector<std::string>& pieces) {
  // The brackets show where each chunk starts and ends, even an empty one: {"101", "", "1"}
  // becomes [101][][1]. The result goes through hex so that line breaks and tabs in a chunk stay
  // readable.
  std::string name;
  for (const auto& p : pieces) name += "[" + p + "]";
  return hex(name);
}

// The reference value the tests compare against. It shares no code with the encoders or decoders,
// so an error in their bit order or padding cannot hide in the expected octets.
struct Bits {
  std::string digits;
  Bytes octets() const {
    // The size rounds up to whole octets, and no digits give no octets. The first digit is the top
    // bit and unused low bits stay 0, so "101" becomes 0xA0 and nine digits take two octets.
    Bytes b((digits.size() + 7) / 8, 0);
    for (size_t i = 0; i < digits.size(); ++i)
      if (digits[i] == '1') b[i / 8] = static_cast<unsigned char>(b[i / 8] | (0x80 >> i % 8));
    return b;
  }
  uint32_t count() const { return static_cast<uint32_t>(digits.size()); }
};

// One draw is taken per digit and its low bit used. The callers seed the generator with fixed
// numbers, so a failing value comes back on the next run.
std::string randomDigits(std::mt19937_64& rng, size_t n) {
  std::string s(n, '0');
  for (auto& ch : s) ch = static_cast<char>('0' + (rng() & 1));
  return s;
}

// Table of the examples: bit 0 is a, bit 3 is b.
const ASN1NamedBitEntry kAB[] = {{"a", 0}, {"b", 3}, {nullptr, 0}};
// The gap between 1 and 9 puts names in two octets. Bits 0 and 1 give 0xC0, bits 9 and 15 give
// 0x40 and 0x01, so all four names together are 0xC0 0x41.
const ASN1NamedBitEntry kGreek[] = {{"alpha", 0}, {"beta", 1}, {"gamma", 9}, {"delta", 15}, {nullptr, 0}};

// Fixture for all but the heap test. The two encoder helpers start a new encoding on each call and
// return the text written, with the status through stat. On a failed start they return a marker
// text and leave stat as the caller set it, which is why callers preset it.
struct BitStr : Ctxt {
  // The type goes as an int up to the call: a C caller may pass any value,
  // and C++ may not hold one outside the enumeration in an ASN1StrType.
  std::string enc(uint32_t nbits, const Bytes& b, const char* name, int t, int* stat) {
    if (encInit() != 0) return "<encInit failed>";
    *stat = xerEncBitStr(&c, nbits, b.data(), name, static_cast<ASN1StrType>(t));
    return out();
  }
  std::string encXml(const ASN1NamedBitEntry* tab, uint32_t ntab, uint32_t nbits, const Bytes& b,
                     const char* name, int t, int* stat) {
    if (encInit() != 0) return "<encInit failed>";
    *stat = xmlEncBitStr(&c, tab, ntab, nbits, b.data(), name, static_cast<ASN1StrType>(t));
    return out();
  }
  // The named-bit decoder over the pieces, then its final call, before which
  // the caller may have finalized the buffer itself, as handlers do.
  int named(const std::vector<std::string>& pieces, const ASN1NamedBitEntry* tab, Bytes* value,
            uint32_t* nbits, uint32_t* state = nullptr, int finalized = 0) {
    // A new buffer for each call, because the decoder keeps its progress between chunks in it: the
    // form chosen so far and any identifier still unfinished.
    ASN1MemBuf m;
    rtMemBufInit(&c, &m, 0);
    m.callerState = 0;
    int stat = 0;
    for (const auto& p : pieces) {
      stat = xmlDecNamedBitStr(&m, value->data(), static_cast<uint32_t>(value->size()), nbits, tab,
                               p.data(), static_cast<int32_t>(p.size()));
      if (stat != 0) break;
    }
    // The state is taken before the finalizing and the final call, so it reflects the chunks
    // alone. It is also reported when a chunk failed.
    if (state != nullptr) *state = m.callerState;
    // Both this loop and the final call are skipped after an error, so the first failing status is
    // the one returned.
    for (int i = 0; i < finalized && stat == 0; ++i) stat = xerFinalizeMemBuf(&m);
    // A null pointer with length 0 marks the end of the value. An empty piece is not mistaken for
    // it, because data() of a std::string is never null.
    if (stat == 0)
      stat = xmlDecNamedBitStr(&m, value->data(), static_cast<uint32_t>(value->size()), nbits, tab,
                               nullptr, 0);
    rtMemBufFree(&m);
    return stat;
  }
};

TEST_F(BitStr, EncoderWritesBinaryOrHexDigits) {
  // Binary stops at the bit count, hex writes whole octets: 12 bits of AB CD give 101010111100,
  // without the last four bits of CD, but ABCD in hex. A null name falls back to BIT_STRING, while
  // an empty name writes the bare digits with no tags.
  const struct {
    uint32_t nbits;
    Bytes value;
    const char* name;
    int type;
    std::string expect;
  } cases[] = {
      {12, {0xAB, 0xCD}, "b", ASN1STRTYPE_BINARY, "\n<b>101010111100</b>"},
      {12, {0xAB, 0xCD}, "b", ASN1STRTYPE_HEX, "\n<b form=\"hex\">ABCD</b>"},
      {4, {0xFF}, "b", ASN1STRTYPE_BINARY, "\n<b>1111</b>"},
      {4, {0xFF}, "b", ASN1STRTYPE_HEX, "\n<b form=\"hex\">FF</b>"},  // whole octets
      {9, {0x00, 0xFF}, nullptr, ASN1STRTYPE_HEX, "\n<BIT_STRING form=\"hex\">00FF</BIT_STRING>"},
      {1, {0x80}, "", ASN1STRTYPE_BINARY, "1"},
      {16, {0x0F, 0xF0}, "", ASN1STRTYPE_HEX, "0FF0"},
      {0, {}, "b", ASN1STRTYPE_BINARY, "\n<b/>"},
      {0, {}, nullptr, ASN1STRTYPE_HEX, "\n<BIT_STRING form=\"hex\"/>"},
      {0, {}, "b", 7, "\n<b/>"},  // no digits, so no type check
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.nbits) + " bits, type " + std::to_string(k.type));
    int stat = -1;
    EXPECT_EQ(k.expect, enc(k.nbits, k.value, k.name, k.type, &stat));
    EXPECT_EQ(0, stat);
    // Without an element no end tag is written, so the writer is left in content. The null test
    // must come first, since a null name is a valid case here and cannot be indexed.
    EXPECT_EQ(k.name != nullptr && k.name[0] == '\0' ? WRITER_CONTENT : WRITER_END_TAG, c.writerState);
  }
  // The bare text of an empty value is nothing; the state is left alone.
  int stat = -1;
  EXPECT_EQ("", enc(0, {}, "", ASN1STRTYPE_BINARY, &stat));
  EXPECT_EQ(0, stat);
  EXPECT_EQ(WRITER_INITIAL, c.writerState);
}

TEST_F(BitStr, EncodersRefuseAnUnknownType) {
  const Bytes b{0xA0};
  int stat = 0;
  // The start tag is already out when the type is refused, so the caller finds it in the output
  // although the call failed.
  EXPECT_EQ("\n<b>", enc(3, b, "b", 2, &stat));
  EXPECT_EQ(ERR_BAD_PARAM, stat);
  EXPECT_EQ(unit("xerEncBitStr"), outerUnit(c));
  // 0x60 is 0110 0000 and has neither bit 0 nor bit 3 set. With no name to write the encoder falls
  // back to digits, which is where the type matters.
  EXPECT_EQ("\n<b>", encXml(kAB, 2, 3, Bytes{0x60}, "b", -1, &stat));
  EXPECT_EQ(ERR_BAD_PARAM, stat);
  EXPECT_EQ(unit("xmlEncBitStr"), outerUnit(c));
  // Null octets with bits: refused before anything is written.
  for (bool xml : {false, true}) {
    ASSERT_EQ(0, encInit());
    EXPECT_EQ(ERR_BAD_PARAM, xml ? xmlEncBitStr(&c, kAB, 2, 3, nullptr, "b", ASN1STRTYPE_BINARY)
                                 : xerEncBitStr(&c, 3, nullptr, "b", ASN1STRTYPE_BINARY));
    EXPECT_EQ("", out());
  }
}

// Checks the size of each write to the stream as well as the text. 87 digits go out as 40, 40 and
// 7, and an exact multiple such as 80 must not end with an empty write.
TEST_F(BitStr, BinaryDigitsGoOutFortyAtATime) {
  const struct {
    uint32_t nbits;
    std::vector<size_t> writes;
  } cases[] = {{1, {1}}, {8, {8}}, {40, {40}}, {41, {40, 1}}, {80, {40, 40}}, {87, {40, 40, 7}}};
  std::mt19937_64 rng(11);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.nbits);
    const Bits v{randomDigits(rng, k.nbits)};
    RecordingStream rs;
    ASSERT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, 0, OSRTSTRMF_OUTPUT));
    // Declared after rs, so it is destroyed before it, also when an assertion leaves the loop body
    // early.
    StreamGuard guard{&c};
    // The empty name keeps tags out of the stream, so the recorded writes hold digits only.
    ASSERT_EQ(0, xerEncBitStr(&c, v.count(), v.octets().data(), "", ASN1STRTYPE_BINARY));
    std::vector<size_t> sizes;
    for (const auto& w : rs.writes) sizes.push_back(w.size());
    EXPECT_EQ(k.writes, sizes);
    EXPECT_EQ(v.digits, rs.all());
  }
}

TEST_F(BitStr, XmlEncoderWritesNamesOrDigits) {
  // Names are written when at least one named bit is set within the count: 0x90 is 1001, so bits 0
  // and 3 give "a b". Otherwise the digits are written in the given type. A null table or a count
  // of 0 entries also means digits. An empty value gives a start and an end tag here, where
  // xerEncBitStr writes a single empty tag.
  const struct {
    const ASN1NamedBitEntry* tab;
    uint32_t ntab;
    uint32_t nbits;
    Bytes value;
    int type;
    std::string expect;
  } cases[] = {
      {kAB, 2, 4, {0x90}, ASN1STRTYPE_BINARY, "\n<f>a b</f>"},
      {kAB, 2, 4, {0x10}, ASN1STRTYPE_BINARY, "\n<f>b</f>"},
      {kAB, 2, 4, {0x60}, ASN1STRTYPE_BINARY, "\n<f>0110</f>"},  // named bits clear
      {kAB, 2, 4, {0x60}, ASN1STRTYPE_HEX, "\n<f form=\"hex\">60</f>"},
      {kAB, 2, 3, {0x90}, ASN1STRTYPE_BINARY, "\n<f>a</f>"},  // b lies beyond the count
      {kAB, 0, 4, {0x90}, ASN1STRTYPE_BINARY, "\n<f>1001</f>"},
      {nullptr, 5, 4, {0x90}, ASN1STRTYPE_BINARY, "\n<f>1001</f>"},
      {kGreek, 4, 16, {0xC0, 0x41}, ASN1STRTYPE_BINARY, "\n<f>alpha beta gamma delta</f>"},
      {kAB, 2, 0, {}, ASN1STRTYPE_BINARY, "\n<f></f>"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.expect);
    int stat = -1;
    EXPECT_EQ(k.expect, encXml(k.tab, k.ntab, k.nbits, k.value, "f", k.type, &stat));
    EXPECT_EQ(0, stat);
    EXPECT_EQ(WRITER_END_TAG, c.writerState);
  }
}

// Binary-digit decoders into a caller's buffer and into heap memory.
TEST_F(BitStr, DigitDecodersReadBits) {
  // The same text goes through three decoders that differ on purpose. The xer ones skip white
  // space between digits, the xml one refuses it. Only the first has a size limit, and it reports
  // the ninth character as overflow before looking at it, so "11111111x" into one octet is an
  // overflow there but a bad digit in the other two.
  const struct {
    std::string text;
    // Signed, and a negative size counts as no room at all, as the row with -3 shows.
    int32_t bufsize;
    int fixedStat;  // xerDecBitStr with bufsize
    int dynStat;    // xerDecDynBitStr
    int xmlStat;    // xmlDecDynBitStr
    std::string digits;
  } cases[] = {
      {"101", 1, 0, 0, 0, "101"},
      {"1 0 1", 1, 0, 0, ERR_BAD_BINARY, "101"},
      {"\n  1010 1011\n  1100\n", 2, 0, 0, ERR_BAD_BINARY, "101010111100"},
      {"", 0, 0, 0, 0, ""},
      {" \t", 0, 0, 0, ERR_BAD_BINARY, ""},
      {"11111111", 1, 0, 0, 0, "11111111"},
      {"111111111", 1, ERR_STRING_OVERFLOW, 0, 0, "111111111"},
      {"11111111x", 1, ERR_STRING_OVERFLOW, ERR_BAD_BINARY, ERR_BAD_BINARY, ""},
      {"1", -3, ERR_STRING_OVERFLOW, 0, 0, "1"},
      {"102", 1, ERR_BAD_BINARY, ERR_BAD_BINARY, ERR_BAD_BINARY, ""},
      {"1\xA0", 1, ERR_BAD_BINARY, ERR_BAD_BINARY, ERR_BAD_BINARY, ""},
      {"0b1", 1, ERR_BAD_BINARY, ERR_BAD_BINARY, ERR_BAD_BINARY, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(hex(k.text));
    const Bits want{k.digits};
    ASSERT_EQ(0, setText(k.text));
    // The fill shows any unused bit of the last octet that the decoder fails to clear. The array
    // is larger than the sizes passed in the table, so bufsize alone sets the limit.
    Bytes got(4, 0xEE);
    // A mark the decoder must overwrite on success and leave alone on failure.
    uint32_t n = 99;
    // Clears what an earlier call recorded, so the unit checked below belongs to this one.
    rtErrReset(&c);
    EXPECT_EQ(k.fixedStat, xerDecBitStr(&c, got.data(), &n, k.bufsize));
    if (k.fixedStat == 0) {
      EXPECT_EQ(want.count(), n);
      EXPECT_EQ(want.octets(), Bytes(got.begin(), got.begin() + (n + 7) / 8));
    } else {
      EXPECT_EQ(99u, n);
      EXPECT_EQ(unit("xerDecBitStr"), outerUnit(c));
    }
    // The text is not set again, so this also requires that decoding leaves the input in place for
    // the next decoder, even after an error.
    for (bool xml : {false, true}) {
      ASN1DynBitStr v{};
      rtErrReset(&c);
      const int want2 = xml ? k.xmlStat : k.dynStat;
      EXPECT_EQ(want2, (xml ? xmlDecDynBitStr : xerDecDynBitStr)(&c, &v)) << (xml ? "xml" : "xer");
      if (want2 == 0) {
        EXPECT_EQ(want.count(), v.bitCount);
        EXPECT_EQ(want.octets(), Bytes(v.data, v.data + (v.bitCount + 7) / 8));
      } else {
        EXPECT_EQ(unit(xml ? "xmlDecDynBitStr" : "xerDecDynBitStr"), outerUnit(c));
      }
    }
  }
}

// Nine digits into one octet fail at the ninth, with the first eight kept.
TEST_F(BitStr, OverflowKeepsTheOctetsBefore) {
  ASSERT_EQ(0, setText("10110011 1"));
  // The second octet is real memory but lies outside the size passed. It must keep its fill, since
  // the ninth digit may not be stored.
  unsigned char b[2] = {0xEE, 0xEE};
  uint32_t n = 0;
  EXPECT_EQ(ERR_STRING_OVERFLOW, xerDecBitStr(&c, b, &n, 1));
  EXPECT_EQ(0xB3, b[0]);
  EXPECT_EQ(0xEE, b[1]);
}

TEST_F(BitStr, ChunkedDecoderContinuesTheLastOctet) {
  // Digits fill the last octet from the top across chunks: "101" then "11" give 10111, which is
  // 0xB8 with offset 5. When an octet is full the offset returns to 0, so nine digits leave 0xAB
  // 0x80 with offset 1, and the copy counts 8 + 1 = 9 bits.
  const struct {
    std::vector<std::string> pieces;
    // Nonzero accepts white space in a chunk. With 0, the space in "1 1" is a bad digit.
    uint8_t skip;
    int stat;
    Bytes collected;
    int16_t bitOffset;
    uint32_t copied;  // bits the copy reports
  } cases[] = {
      {{"101", "11"}, 1, 0, {0xB8}, 5, 5},
      {{"1010101", "1", "1"}, 0, 0, {0xAB, 0x80}, 1, 9},
      {{"\n1111", " 0000 ", "\n"}, 1, 0, {0xF0}, 0, 8},
      {{"", "1"}, 1, 0, {0x80}, 1, 1},
      {{}, 1, 0, {}, 0, 0},
      {{"10", "1 1"}, 0, ERR_BAD_BINARY, {0x80}, 2, 0},  // the bad chunk changes nothing
      {{"10", "12"}, 1, ERR_BAD_BINARY, {0x80}, 2, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(piecesName(k.pieces));
    ASN1MemBuf m;
    rtMemBufInit(&c, &m, 0);
    rtErrReset(&c);
    int stat = 0;
    for (const auto& p : k.pieces) {
      stat = xerDecBitStrMemBuf(&m, p.data(), static_cast<int32_t>(p.size()), k.skip);
      if (stat != 0) break;
    }
    EXPECT_EQ(k.stat, stat);
    EXPECT_EQ(k.collected, Bytes(m.buffer + m.startIndex, m.buffer + m.usedCount));
    EXPECT_EQ(k.bitOffset, m.bitOffset);
    if (stat == 0) {
      // The offset is read before finalizing and handed to the copy, which otherwise could not
      // know how many bits of the last octet count. Finalizing makes the collected octets the
      // input of the context, from which both copies read.
      const int16_t bo = m.bitOffset;
      ASSERT_EQ(0, xerFinalizeMemBuf(&m));
      Bytes got(4, 0xEE);
      uint32_t n = 99;
      EXPECT_EQ(0, xerDecCopyBitStr(&c, got.data(), &n, 4, bo));
      EXPECT_EQ(k.copied, n);
      ASN1DynBitStr v{};
      EXPECT_EQ(0, xerDecCopyDynBitStr(&c, &v, bo));
      EXPECT_EQ(k.copied, v.bitCount);
      EXPECT_EQ(k.collected, Bytes(v.data, v.data + (v.bitCount + 7) / 8));
    } else {
      EXPECT_EQ(unit("xerDecBitStrMemBuf"), outerUnit(c));
    }
    rtMemBufFree(&m);
  }
}

TEST_F(BitStr, CopyDecoderChecksItsArguments) {
  // lastBits says how many bits of the last octet count, from 0 to 8, where 0 means a full octet.
  // Two octets with 3 give 8 + 3 = 11 bits, and the second 0xFF is cut to 0xE0.
  const struct {
    Bytes collected;
    int32_t bufsize;
    int32_t lastBits;
    int stat;
    uint32_t nbits;
    Bytes value;
  } cases[] = {
      {{}, 0, 0, 0, 0, {}},  // no octets: 0 bits, not a wrapped count
      {{}, 0, 3, 0, 0, {}},
      {{0xFF, 0xFF}, 2, 3, 0, 11, {0xFF, 0xE0}},  // bits past the count come back 0
      {{0xAB}, 1, 8, 0, 8, {0xAB}},
      {{0xAB, 0xCD}, 1, 0, ERR_STRING_OVERFLOW, 0, {}},
      {{0xAB}, 1, 9, ERR_BAD_PARAM, 0, {}},
      {{0xAB}, 1, -1, ERR_BAD_PARAM, 0, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.collected.size()) + " octets, last " + std::to_string(k.lastBits));
    Bytes src = k.collected;
    // Gives data() an octet to point at even when nothing was collected. The length passed next
    // leaves this extra octet out.
    src.push_back(0);
    ASSERT_EQ(0, xerSetDecBufPtr(&c, src.data(), static_cast<uint32_t>(k.collected.size())));
    Bytes got(4, 0xEE);
    uint32_t n = 99;
    rtErrReset(&c);
    EXPECT_EQ(k.stat, xerDecCopyBitStr(&c, got.data(), &n, k.bufsize, k.lastBits));
    if (k.stat == 0) {
      EXPECT_EQ(k.nbits, n);
      EXPECT_EQ(k.value, Bytes(got.begin(), got.begin() + static_cast<long>(k.value.size())));
    } else {
      EXPECT_EQ(unit("xerDecCopyBitStr"), outerUnit(c));
    }
  }
}

TEST_F(BitStr, NamedBitDecoderReadsIdentifiersAndDigits) {
  // For names the count is the highest bit named plus one, whatever the order: "b a" sets bits 3
  // and 0, giving 0x90 and 4 bits. Digits are only copied to the value by the final call, so "101"
  // followed by a bad chunk leaves it all zero. Octets past the count come back as 0, as in 0xA0
  // 0x00.
  const struct {
    std::vector<std::string> pieces;
    const ASN1NamedBitEntry* tab;
    uint32_t bufsize;
    int stat;
    uint32_t nbits;
    Bytes value;
    // The default lets most rows leave this out.
    int finalized = 0;  // times the caller finalized before the final call
  } cases[] = {
      {{"  b a"}, kAB, 1, 0, 4, {0x90}},
      {{"00000000"}, kAB, 1, 0, 8, {0x00}, 1},  // a last octet of 0x00 is data, not a NUL
      {{"00000000"}, kAB, 1, 0, 8, {0x00}, 2},
      {{"101"}, kAB, 2, 0, 3, {0xA0, 0x00}, 1},
      {{"101"}, kAB, 2, 0, 3, {0xA0, 0x00}, 2},
      {{"a b"}, kAB, 1, 0, 4, {0x90}, 1},
      {{"a"}, kAB, 1, 0, 1, {0x80}},
      {{}, kAB, 2, 0, 0, {0x00, 0x00}},  // only the final call
      {{"\n", "  "}, kAB, 1, 0, 0, {0x00}},
      {{"\n", "101", ""}, kAB, 1, 0, 3, {0xA0}},  // a leading line break does not pick names
      {{"\n  ", "1", "0", "1"}, kAB, 1, 0, 3, {0xA0}},
      {{"al", "pha ga", "mma"}, kGreek, 2, 0, 10, {0x80, 0x40}},
      {{"delta\r\n", "\tbeta"}, kGreek, 2, 0, 16, {0x40, 0x01}},
      {{"a c"}, kAB, 1, ERR_NAME_NOT_FOUND, 1, {0x80}},  // bits before the unknown name stay
      {{"A"}, kAB, 1, ERR_NAME_NOT_FOUND, 0, {0x00}},    // names are case-sensitive
      {{"10"}, kAB, 0, ERR_STRING_OVERFLOW, 0, {}},
      {{"101", " 1"}, kAB, 1, ERR_BAD_BINARY, 0, {0x00}},
      {{"alpha delta"}, kGreek, 1, ERR_STRING_OVERFLOW, 1, {0x80}},  // bit 15 lies beyond one octet
      {{"b"}, kAB, 0, ERR_STRING_OVERFLOW, 0, {}},
      {{"x"}, nullptr, 1, ERR_NAME_NOT_FOUND, 0, {0x00}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(piecesName(k.pieces) + " into " + std::to_string(k.bufsize) + ", finalized " +
                 std::to_string(k.finalized));
    // The fill proves that the decoder clears the whole buffer itself, also when it fails later.
    Bytes value(k.bufsize, 0xEE);
    uint32_t n = 99;
    rtErrReset(&c);
    EXPECT_EQ(k.stat, named(k.pieces, k.tab, &value, &n, nullptr, k.finalized));
    EXPECT_EQ(k.value, value);
    EXPECT_LE(n, 8 * k.bufsize) << "no more bits than the buffer holds";
    // An unknown name leaves a count for the names before it, so it is compared as on success. For
    // the other errors only the limit above is checked.
    if (k.stat == 0 || k.stat == ERR_NAME_NOT_FOUND) {
      EXPECT_EQ(k.nbits, n);
    }
    if (k.stat != 0) {
      EXPECT_EQ(k.stat, c.errorInfo.status);
      EXPECT_EQ(unit("xmlDecNamedBitStr"), outerUnit(c));
    }
  }
}

TEST_F(BitStr, NamedBitDecoderChoosesTheFormAtTheFirstCharacter) {
  // White space leaves the state at 0. The first other character settles it for the rest of the
  // value: 0 or 1 selects digits (1), anything else names (2). So "2" is taken as a name and not
  // as a bad digit.
  const struct {
    std::vector<std::string> pieces;
    uint32_t state;
  } cases[] = {{{}, 0}, {{" \n\t"}, 0}, {{" ", " 1"}, 1}, {{"0"}, 1}, {{" \n", "b"}, 2}, {{"2"}, 2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(piecesName(k.pieces));
    Bytes value(1, 0);
    uint32_t n = 0;
    uint32_t state = 99;
    // The status is ignored on purpose, since some of these texts do not decode and only the state
    // matters here.
    named(k.pieces, kAB, &value, &n, &state);
    EXPECT_EQ(k.state, state);
  }
}

// Identifiers split at every point of the text, in two and three chunks.
TEST_F(BitStr, NamedBitsJoinAcrossEverySplit) {
  // The names stand out of bit order and are parted by a space, a tab and a space. They set bits
  // 9, 0, 15 and 1, giving 0xC0 0x41 and 16 bits.
  const std::string text = "\n gamma alpha\tdelta beta \n";
  const Bytes want{0xC0, 0x41};
  for (size_t a = 0; a <= text.size(); ++a) {
    // Starting at a makes the middle chunk empty once for each a. An empty chunk must neither end
    // an identifier nor finish the value.
    for (size_t z = a; z <= text.size(); ++z) {
      SCOPED_TRACE(std::to_string(a) + ", " + std::to_string(z));
      Bytes value(2, 0xEE);
      uint32_t n = 0;
      ASSERT_EQ(0, named({text.substr(0, a), text.substr(a, z - a), text.substr(z)}, kGreek, &value, &n));
      EXPECT_EQ(want, value);
      EXPECT_EQ(16u, n);
    }
  }
}

TEST_F(BitStr, RandomValuesRoundTrip) {
  std::mt19937_64 rng(5);
  for (int i = 0; i < 300; ++i) {
    // Lengths run from 1 to 150, so they include values with a partly used last octet and values
    // longer than one write of 40 digits.
    const Bits v{randomDigits(rng, 1 + rng() % 150)};
    SCOPED_TRACE(v.digits);
    int stat = -1;
    const std::string text = enc(v.count(), v.octets(), "", ASN1STRTYPE_BINARY, &stat);
    ASSERT_EQ(0, stat);
    ASSERT_EQ(v.digits, text);
    ASSERT_EQ(0, setText(text));
    // Sized to the exact octet count, so a decoder that asked for one octet too many would report
    // an overflow.
    Bytes got(v.octets().size(), 0xEE);
    uint32_t n = 0;
    ASSERT_EQ(0, xerDecBitStr(&c, got.data(), &n, static_cast<int32_t>(got.size())));
    EXPECT_EQ(v.count(), n);
    EXPECT_EQ(v.octets(), got);
    for (bool xml : {false, true}) {
      ASN1DynBitStr d{};
      ASSERT_EQ(0, (xml ? xmlDecDynBitStr : xerDecDynBitStr)(&c, &d));
      EXPECT_EQ(v.count(), d.bitCount);
      EXPECT_EQ(v.octets(), Bytes(d.data, d.data + (d.bitCount + 7) / 8));
    }
    // Releases the data both dynamic decoders allocated, so memory does not pile up over the 300
    // rounds. The pointers in d are gone by then.
    rtMemHeapFreeAll(&c.memHeap);
  }
}

// The chunked decoders at every split point of random digit texts: the
// binary chunks through the copy, and the digit form of the named decoder.
TEST_F(BitStr, ChunkedDecodersAgreeAtEverySplit) {
  std::mt19937_64 rng(9);
  for (int i = 0; i < 30; ++i) {
    const Bits v{randomDigits(rng, 1 + rng() % 40)};
    const std::string& t = v.digits;
    for (size_t a = 0; a <= t.size(); ++a) {
      // The second split moves in larger steps for longer texts to keep the run short: 40 digits
      // give a step of 9, fewer than 5 digits a step of 1.
      for (size_t z = a; z <= t.size(); z += 1 + t.size() / 5) {
        SCOPED_TRACE(t + " split at " + std::to_string(a) + ", " + std::to_string(z));
        const std::vector<std::string> pieces{t.substr(0, a), t.substr(a, z - a), t.substr(z)};
        ASN1MemBuf m;
        rtMemBufInit(&c, &m, 0);
        for (const auto& p : pieces)
          ASSERT_EQ(0, xerDecBitStrMemBuf(&m, p.data(), static_cast<int32_t>(p.size()), 1));
        const int16_t bo = m.bitOffset;
        ASSERT_EQ(0, xerFinalizeMemBuf(&m));
        Bytes got(8, 0xEE);
        uint32_t n = 0;
        ASSERT_EQ(0, xerDecCopyBitStr(&c, got.data(), &n, 8, bo));
        EXPECT_EQ(v.count(), n);
        EXPECT_EQ(v.octets(), Bytes(got.begin(), got.begin() + (n + 7) / 8));
        rtMemBufFree(&m);

        // The same chunks now go to the named decoder. Each text starts with 0 or 1, so it takes
        // the digit form and the table plays no part.
        Bytes value(v.octets().size(), 0xEE);
        ASSERT_EQ(0, named(pieces, kAB, &value, &n));
        EXPECT_EQ(v.count(), n);
        EXPECT_EQ(v.octets(), value);
      }
    }
  }
}

// Each decoder is run again and again with a later allocation failing each time, until one run
// gets through. A decoder that allocates twice fails at 1 and 2 and succeeds at 3. The limit of 20
// stops the loop if success never comes, and the check of done then reports it.
TEST(BitStrHeap, AllocationFailuresAreReported) {
  const std::string text = "1011 0011 1";
  for (int which = 0; which < 5; ++which) {
    bool done = false;
    for (long failAt = 1; !done && failAt < 20; ++failAt) {
      SCOPED_TRACE("decoder " + std::to_string(which) + ", allocation " + std::to_string(failAt));
      FailingHeap heap;
      ASN1CTXT h{};
      ASSERT_EQ(0, rtInitContext(&h, &heap.ops));
      // The xml decoder refuses spaces, so it gets the same nine digits without them.
      const std::string t = which == 1 ? "101100111" : text;
      ASSERT_EQ(0, xerSetDecBufPtr(&h, reinterpret_cast<const unsigned char*>(t.c_str()),
                                   static_cast<uint32_t>(t.size())));
      // Counted from the calls made so far, so the allocations of the context setup are not the
      // ones that fail.
      heap.failAt = heap.calls + failAt;
      ASN1DynBitStr v{};
      ASN1MemBuf m;
      rtMemBufInit(&h, &m, 0);
      int stat;
      switch (which) {
        case 0: stat = xerDecDynBitStr(&h, &v); break;
        case 1: stat = xmlDecDynBitStr(&h, &v); break;
        // This one copies raw octets and does not read digits, so the characters of the text
        // themselves serve as the data.
        case 2: stat = xerDecCopyDynBitStr(&h, &v, 0); break;
        case 3: stat = xerDecBitStrMemBuf(&m, t.data(), static_cast<int32_t>(t.size()), 1); break;
        default: {
          unsigned char b[1];
          uint32_t n = 0;
          stat = xmlDecNamedBitStr(&m, b, 1, &n, kAB, "a b", 3);
          // The final call belongs to the run, because "b" has no separator after it and is only
          // complete once the end is known.
          if (stat == 0) stat = xmlDecNamedBitStr(&m, b, 1, &n, kAB, nullptr, 0);
          // Passes the count on so that the common check below covers this decoder too.
          if (stat == 0) v.bitCount = n;
          break;
        }
      }
      if (stat == 0) {
        done = true;
        if (which == 3) {
          // 10110011 is 0xB3, and the ninth digit stands alone at the top of the next octet as
          // 0x80.
          EXPECT_EQ((Bytes{0xB3, 0x80}), Bytes(m.buffer, m.buffer + m.usedCount));
        } else {
          EXPECT_NE(0u, v.bitCount);
        }
      } else {
        EXPECT_EQ(ERR_NO_MEMORY, stat);
        EXPECT_EQ(ERR_NO_MEMORY, h.errorInfo.status);
        if (which == 3) {
          // A failed allocation must not leave part of the chunk in the buffer.
          EXPECT_EQ(0u, m.usedCount);
        }
      }
      rtMemBufFree(&m);
      rtFreeContext(&h);
      // Must come after the buffer and the context are both freed. It then shows that nothing
      // stays allocated, whether the decoder failed or succeeded.
      EXPECT_EQ(0, heap.live);
    }
    EXPECT_TRUE(done);
  }
}

}  // namespace
