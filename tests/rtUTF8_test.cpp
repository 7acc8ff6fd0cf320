// Strict UTF-8: counting, decoding one character, and encoding one.
#include <cstdio>
#include <cstring>
#include <memory>

#include "testutil.h"

namespace {

// The unit text expected in the innermost trace entry after a refused decode. Each doubled
// backslash is one character of the text, which carries no file extension.
const char kUnit[] = "..\\..\\rtsrc\\rtUTF8";

// Gives these tests a suite name of their own. Ctxt still initialises a new context before each
// test and frees it after.
struct UTF8Ctxt : Ctxt {};

// A heap copy of exactly these bytes, so that a read past them traps under ASan.
struct Exact {
  std::unique_ptr<unsigned char[]> p;
  // Kept beside the pointer because the bytes carry no terminator and the array does not know its
  // length.
  size_t n;
  explicit Exact(const std::string& s) : p(new unsigned char[s.size()]), n(s.size()) {
    if (n != 0) std::memcpy(p.get(), s.data(), n);
  }
  const unsigned char* get() const { return p.get(); }
};

// rtUTF8Len over an exactly sized copy of the text and its NUL.
int32_t lenOf(const std::string& s) { return rtUTF8Len(Exact(s + '\0').get()); }

std::string codePoint(uint32_t ch) {
  char b[16];
  // Pads to four digits and lets longer values grow: 0x41 gives U+0041, 0x1F600 gives U+1F600. The
  // longest, U+FFFFFFFF, takes 10 characters and a NUL, which fits in 16.
  std::snprintf(b, sizeof b, "U+%04X", static_cast<unsigned>(ch));
  return b;
}

// Byte count of the UTF-8 form, from the ranges of each form.
size_t expectedSize(uint32_t ch) {
  // 0x7FF gives 2 and 0x800 gives 3. A surrogate would also give 3 and a value past 0x10FFFF would
  // give 4, so pass scalar values only.
  return ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
}

struct Valid {
  const char* bytes;
  uint32_t ch;
};

// Both sides of every boundary between forms and around the surrogates.
const Valid kValid[] = {
    {"\x00", 0x0000},           {"\x01", 0x0001},           {"A", 0x0041},
    {"\x7F", 0x007F},           {"\xC2\x80", 0x0080},       {"\xC3\xA9", 0x00E9},
    {"\xDF\xBF", 0x07FF},       {"\xE0\xA0\x80", 0x0800},   {"\xE2\x82\xAC", 0x20AC},
    {"\xED\x9F\xBF", 0xD7FF},   {"\xEE\x80\x80", 0xE000},   {"\xEF\xBF\xBD", 0xFFFD},
    {"\xEF\xBF\xBF", 0xFFFF},   {"\xF0\x90\x80\x80", 0x10000},
    {"\xF0\x9F\x98\x80", 0x1F600}, {"\xF3\xBF\xBF\xBF", 0xFFFFF},
    {"\xF4\x80\x80\x80", 0x100000}, {"\xF4\x8F\xBF\xBF", 0x10FFFF},
};

std::string bytesOf(const Valid& v) {
  // Building a string from a C string stops at the first NUL, so the entry for U+0000 would come
  // out empty. That one is built by length instead.
  return v.ch == 0 ? std::string(1, '\0') : std::string(v.bytes);
}

TEST_F(UTF8Ctxt, ValidFormsDecodeAndEncodeAtEveryBoundary) {
  for (const auto& k : kValid) {
    const std::string b = bytesOf(k);
    SCOPED_TRACE(codePoint(k.ch) + " " + hex(b));
    Exact exact(b);
    // The size goes both ways: bytes offered on the way in, bytes used on the way out.
    size_t size = exact.n;
    EXPECT_EQ(static_cast<int32_t>(k.ch), rtUTF8DecodeChar(&c, exact.get(), &size));
    EXPECT_EQ(b.size(), size);

    // Bytes after the character are not looked at.
    Exact longer(b + "\xFF");
    // For U+20AC, 4 bytes are offered here and 3 must be reported. The added FF can start no
    // character, so a decoder that looked at it would refuse.
    size = longer.n;
    EXPECT_EQ(static_cast<int32_t>(k.ch), rtUTF8DecodeChar(&c, longer.get(), &size));
    EXPECT_EQ(b.size(), size);

    unsigned char out[4] = {};
    EXPECT_EQ(b.size(), rtUTF8CharSize(k.ch));
    // The room is exactly the size of the form, so an encoder that wanted a spare byte or a
    // terminator would fail here.
    ASSERT_EQ(static_cast<int>(b.size()), rtUTF8EncodeChar(k.ch, out, b.size()));
    EXPECT_EQ(b, std::string(reinterpret_cast<char*>(out), b.size()));

    // rtUTF8Len ends at the first NUL, so U+0000 can't be counted as a character.
    if (k.ch != 0) {
      EXPECT_EQ(1, lenOf(b));
      EXPECT_EQ(3, lenOf("a" + b + "z"));
    }
  }
  // Nothing in the loop resets the error record, so this one check covers the calls for all
  // entries.
  EXPECT_EQ(0, c.errorInfo.status);
}

TEST_F(UTF8Ctxt, InvalidSequencesAreRefusedAndRecorded) {
  // No entry may hold a zero byte, as the bytes are measured as a C string. An overlong form
  // carries a value that fits a shorter one: E0 9F BF holds 1F and 3F as its low bits, which make
  // 7FF, and that fits in two bytes.
  const struct { const char* bytes; const char* why; } cases[] = {
      {"\x80", "stray continuation 80"},
      {"\xBF", "stray continuation BF"},
      {"\xC0\x80", "overlong 2-byte U+0000"},
      {"\xC1\xBF", "overlong 2-byte U+007F"},
      {"\xE0\x80\x80", "overlong 3-byte U+0000"},
      {"\xE0\x9F\xBF", "overlong 3-byte U+07FF"},
      {"\xF0\x80\x80\x80", "overlong 4-byte U+0000"},
      {"\xF0\x8F\xBF\xBF", "overlong 4-byte U+FFFF"},
      {"\xED\xA0\x80", "surrogate D800"},
      {"\xED\xBF\xBF", "surrogate DFFF"},
      {"\xED\xA0\xBD\xED\xB8\x80", "surrogate pair U+1F600 in 3-byte halves"},
      {"\xF4\x90\x80\x80", "U+110000"},
      {"\xF5\x80\x80\x80", "lead F5"},
      {"\xF7\xBF\xBF\xBF", "lead F7, U+1FFFFF"},
      {"\xF8\x88\x80\x80\x80", "5-byte form"},
      {"\xFC\x84\x80\x80\x80\x80", "6-byte form"},
      {"\xFE", "lead FE"},
      {"\xFF", "lead FF"},
      {"\xC2\x41", "ASCII for the 2nd byte"},
      {"\xC2\xC3\xA9", "lead for the 2nd byte"},
      {"\xE2\x41\xAC", "ASCII for the 2nd of 3"},
      {"\xE2\x82\x41", "ASCII for the 3rd of 3"},
      {"\xE2\x82\xC0", "C0 for the 3rd of 3"},
      {"\xF0\x9F\x41\x80", "ASCII for the 3rd of 4"},
      {"\xF0\x9F\x98\x41", "ASCII for the 4th of 4"},
      {"\xF0\x9F\x98\xFF", "FF for the 4th of 4"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.why);
    // Without this the status and trace of the case before would satisfy the checks below.
    rtErrReset(&c);
    Exact exact(k.bytes);
    size_t size = exact.n;
    EXPECT_EQ(ERR_BAD_UTF8, rtUTF8DecodeChar(&c, exact.get(), &size));
    EXPECT_EQ(exact.n, size) << "size is left as given";
    EXPECT_EQ(ERR_BAD_UTF8, c.errorInfo.status);
    // Stops the test here, because the next line reads the first entry of the stack.
    ASSERT_GE(c.errorInfo.stkx, 1);
    EXPECT_STREQ(kUnit, c.errorInfo.stack[0].module);

    // The size is set again before it is reused. With no context there is nowhere to record, yet
    // the same status must come back.
    size = exact.n;
    EXPECT_EQ(ERR_BAD_UTF8, rtUTF8DecodeChar(nullptr, exact.get(), &size));

    EXPECT_EQ(ERR_BAD_UTF8, lenOf(k.bytes));
    // Good characters on both sides must neither hide the bad sequence nor turn the result into a
    // partial count.
    EXPECT_EQ(ERR_BAD_UTF8, lenOf(std::string("ab") + k.bytes + "cd"));
  }
}

// Every proper prefix of a multi-byte form: cut by the size limit, or by the
// NUL of the text when the decoder is offered more than the text holds.
TEST_F(UTF8Ctxt, SequencesCutShortAreRefused) {
  for (const auto& k : kValid) {
    const std::string b = bytesOf(k);
    for (size_t n = 0; n < b.size(); ++n) {
      const std::string cut = b.substr(0, n);
      SCOPED_TRACE(codePoint(k.ch) + " cut to [" + hex(cut) + "]");
      size_t size = 0;
      if (n == 0) {  // nothing to decode, though a whole character follows
        // The temporary copy lives until the whole statement ends, so its pointer holds for the
        // call. A size of 0 must be refused before the first byte counts for anything.
        EXPECT_EQ(ERR_BAD_UTF8, rtUTF8DecodeChar(&c, Exact(b).get(), &size));
        continue;
      }
      Exact exact(cut);
      size = n;
      EXPECT_EQ(ERR_BAD_UTF8, rtUTF8DecodeChar(&c, exact.get(), &size));
      Exact terminated(cut + '\0');
      // The size claims far more than was allocated, so only the NUL can stop the decoder. For E2
      // 82 00 the third byte is no continuation byte, and a read beyond it would trap.
      size = 0x7FFFFFFF;
      EXPECT_EQ(ERR_BAD_UTF8, rtUTF8DecodeChar(&c, terminated.get(), &size));
      EXPECT_EQ(ERR_BAD_UTF8, lenOf(cut));
      EXPECT_EQ(ERR_BAD_UTF8, lenOf("xy" + cut));
    }
  }
}

TEST_F(UTF8Ctxt, NullArgumentsAreRefused) {
  const unsigned char a[] = {'a'};
  size_t size = 1;
  EXPECT_EQ(ERR_BAD_PARAM, rtUTF8DecodeChar(&c, nullptr, &size));
  EXPECT_EQ(ERR_BAD_PARAM, rtUTF8DecodeChar(&c, a, nullptr));
  EXPECT_EQ(ERR_BAD_PARAM, c.errorInfo.status);
  // A null text counts as no characters and is not an error, unlike the null arguments of the
  // decoder.
  EXPECT_EQ(0, rtUTF8Len(nullptr));
}

TEST(UTF8, LenCountsCharacters) {
  // A long ASCII run puts the bytes under test far from the start. Two runs with a longer
  // character after each make 1000 + 1 + 1000 + 1 = 2002 characters.
  const std::string ascii(1000, 'x');
  const struct { std::string text; int32_t count; } cases[] = {
      {"", 0},
      {"a", 1},
      {"\x01\x7F", 2},  // the ends of the ASCII range
      {ascii, 1000},
      {"h\xC3\xA9llo", 5},
      {"\xE2\x82\xAC\xE2\x82\xAC", 2},
      {"a\xF0\x9F\x98\x80z", 3},
      {ascii + "\xC3\xA9" + ascii + "\xF4\x8F\xBF\xBF", 2002},
      {ascii + "\xC3", ERR_BAD_UTF8},
      {ascii + "\x80" + ascii, ERR_BAD_UTF8},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(hex(k.text.substr(0, 12)) + "... " + std::to_string(k.text.size()) + " bytes");
    EXPECT_EQ(k.count, lenOf(k.text));
  }
}

TEST(UTF8, EveryScalarValueRoundTrips) {
  unsigned char out[4];
  unsigned char text[5];
  int failures = 0;
  for (uint32_t ch = 0; ch <= 0x10FFFF && failures < 5; ++ch) {
    // Steps from D7FF to E000 inside the body, so that E000 itself is still tested before the loop
    // adds one. That leaves 1,112,064 values.
    if (ch == 0xD800) ch = 0xE000;
    const size_t n = expectedSize(ch);
    const int wrote = rtUTF8EncodeChar(ch, out, n);
    size_t size = n;
    // Decodes only what was fully written, as the buffer may otherwise hold bytes of the value
    // before. The -1 equals no scalar value, so the check below then fails.
    const int32_t back = wrote == static_cast<int>(n) ? rtUTF8DecodeChar(nullptr, out, &size) : -1;
    // Starts at the passing value because U+0000 skips the count, which would give 0.
    int32_t len = 1;
    if (ch != 0 && back >= 0) {
      std::memcpy(text, out, n);
      text[n] = 0;
      len = rtUTF8Len(text);
    }
    if (rtUTF8CharSize(ch) != n || wrote != static_cast<int>(n) ||
        back != static_cast<int32_t>(ch) || size != n || len != 1) {
      ADD_FAILURE() << codePoint(ch) << ": size " << rtUTF8CharSize(ch) << ", wrote " << wrote
                    << ", decoded " << back << " from " << size << " bytes, length " << len;
      ++failures;
    }
  }
}

TEST(UTF8, NonScalarValuesAreRefused) {
  std::vector<uint32_t> values;
  // These 2048 surrogates and the seven values below are numbers that fit the parameter but have
  // no UTF-8 form.
  for (uint32_t ch = 0xD800; ch <= 0xDFFF; ++ch) values.push_back(ch);
  for (uint32_t ch : {0x110000u, 0x110001u, 0x1FFFFFu, 0x200000u, 0x7FFFFFFFu, 0x80000000u,
                      0xFFFFFFFFu})
    values.push_back(ch);
  for (uint32_t ch : values) {
    SCOPED_TRACE(codePoint(ch));
    unsigned char out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(0u, rtUTF8CharSize(ch));
    EXPECT_EQ(ERR_BAD_CHAR_VALUE, rtUTF8EncodeChar(ch, out, sizeof out));
    // With no room at all the bad value must still be the error reported, not the lack of room.
    EXPECT_EQ(ERR_BAD_CHAR_VALUE, rtUTF8EncodeChar(ch, out, 0));
    EXPECT_EQ(std::string(4, '\xAA'), std::string(reinterpret_cast<char*>(out), 4));
  }
}

TEST(UTF8, EncodeIntoTooLittleRoomWritesNothing) {
  for (uint32_t ch : {0x41u, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    const size_t n = expectedSize(ch);
    for (size_t room = 0; room < n; ++room) {
      SCOPED_TRACE(codePoint(ch) + " room " + std::to_string(room));
      Exact out(std::string(room, '\xAA'));  // exactly room bytes: a write past them traps
      EXPECT_EQ(ERR_BUF_OVERFLOW, rtUTF8EncodeChar(ch, out.p.get(), room));
      // No partial form may be left behind: U+0800 with room 2 must leave both bytes at AA.
      EXPECT_EQ(std::string(room, '\xAA'), std::string(reinterpret_cast<char*>(out.p.get()), room));
    }
  }
  EXPECT_EQ(ERR_BUF_OVERFLOW, rtUTF8EncodeChar('a', nullptr, 0));
}

// With the round trip above (every shortest form is accepted), these sweeps pin
// the decoder exactly: whatever it accepts must be the shortest form of a
// scalar value, which the encoder writes back byte for byte. Every 1-, 2- and
// 3-byte sequence is tried; 4-byte ones for each lead and second byte.
TEST(UTF8, DecoderAcceptsNothingButShortestForms) {
  // The digits only set the sizes. The sweeps overwrite them before each check.
  Exact buf[4] = {Exact("1"), Exact("12"), Exact("123"), Exact("1234")};  // buf[n - 1]: n bytes
  int failures = 0;
  auto check = [&](size_t n) {
    unsigned char* p = buf[n - 1].p.get();
    size_t size = n;
    const int32_t ch = rtUTF8DecodeChar(nullptr, p, &size);
    if (ch == ERR_BAD_UTF8) return;
    unsigned char again[4];
    // A negative result other than ERR_BAD_UTF8 is carried into wrote, so that it is reported as a
    // failure too.
    const int wrote = ch >= 0 ? rtUTF8EncodeChar(static_cast<uint32_t>(ch), again, sizeof again) : ch;
    // Compares over the size used, not n: 41 42 decodes as one character of 1 byte, and the 42
    // plays no part.
    if (wrote <= 0 || static_cast<size_t>(wrote) != size || std::memcmp(again, p, size) != 0) {
      ADD_FAILURE() << "accepted [" << hex(std::string(reinterpret_cast<char*>(p), n)) << "] as "
                    << ch << " from " << size << " bytes";
      ++failures;
    }
  };
  for (unsigned a = 0; a < 256 && failures < 5; ++a) {
    buf[0].p[0] = static_cast<unsigned char>(a);
    check(1);
    for (unsigned b = 0; b < 256; ++b) {
      // The longer buffer shares its first two bytes with the shorter one, so the inner loop need
      // only change the third.
      buf[1].p[0] = buf[2].p[0] = static_cast<unsigned char>(a);
      buf[1].p[1] = buf[2].p[1] = static_cast<unsigned char>(b);
      check(2);
      for (unsigned c3 = 0; c3 < 256; ++c3) {
        buf[2].p[2] = static_cast<unsigned char>(c3);
        check(3);
      }
    }
  }
  // 7F and 80, and BF and C0, lie on the two sides of each end of the continuation range.
  const unsigned char tails[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0xBF, 0xC0, 0xF4, 0xFF};
  // Bytes below C0 can't lead a multi-byte form. The 64 leads, 256 second bytes and 100 pairs of
  // tails make 1,638,400 sequences.
  for (unsigned a = 0xC0; a < 256 && failures < 5; ++a)
    for (unsigned b = 0; b < 256; ++b)
      for (unsigned char t3 : tails)
        for (unsigned char t4 : tails) {
          unsigned char* p = buf[3].p.get();
          p[0] = static_cast<unsigned char>(a);
          p[1] = static_cast<unsigned char>(b);
          p[2] = t3;
          p[3] = t4;
          check(4);
        }
}

// rtUTF8Len agrees with decoding character by character, over every text of
// three bytes.
TEST(UTF8, LenAgreesWithDecodingEachCharacter) {
  // The fourth byte stays 0 and ends the text.
  unsigned char text[4] = {0, 0, 0, 0};
  int failures = 0;
  for (uint32_t v = 0; v < (1u << 24) && failures < 5; ++v) {
    text[0] = static_cast<unsigned char>(v >> 16);
    text[1] = static_cast<unsigned char>(v >> 8);
    text[2] = static_cast<unsigned char>(v);
    // A zero among the three bytes ends the text early: v = 0x410042 is tested as the single
    // character 41.
    const size_t bytes = std::strlen(reinterpret_cast<char*>(text));
    int32_t expect = 0;
    for (size_t at = 0; at < bytes;) {
      // Offers what is left and gets back what was used, by which the position then moves on.
      size_t size = bytes - at;
      if (rtUTF8DecodeChar(nullptr, text + at, &size) < 0) {
        // One bad sequence replaces the count reached so far, as rtUTF8Len returns either a count
        // or an error.
        expect = ERR_BAD_UTF8;
        break;
      }
      at += size;
      ++expect;
    }
    const int32_t got = rtUTF8Len(text);
    if (got != expect) {
      ADD_FAILURE() << "[" << hex(std::string(reinterpret_cast<char*>(text), bytes)) << "]: " << got
                    << ", decoding gives " << expect;
      ++failures;
    }
  }
}

}  // namespace
