/*
 * Checks the static string helpers of OSXMLString and the StrX holder with GoogleTest. Most tests
 * walk a table of inputs and wanted results, and a SCOPED_TRACE names the row that failed. Helpers
 * that take a buffer may return that buffer or a new array, so these tests check which one came
 * back as well as its content. New arrays are freed with delete[], through unique_ptr or Result,
 * and buffers prefilled with 0xBEEF show writes that should not have happened.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "asn1xmlstr.hpp"

namespace {

using U16 = std::vector<uint16_t>;

// Owns a result that is either the caller's buffer or a new array.
template <typename T>
struct Result {
  // May be null after a failed conversion; delete[] then does nothing.
  T* p;
  const T* buf;
  ~Result() {
    // With no buffer given, buf is null, so a returned array differs from it and is freed. Copying
    // a Result would free the same array twice.
    if (p != buf) delete[] p;
  }
};

TEST(XmlString, LengthsAndCopiesOfNullAndEmpty) {
  const uint16_t empty16[] = {0};
  const uint16_t abc16[] = {'a', 'b', 'c', 0};
  // The casts pick the overload: a bare nullptr would fit both the char and the uint16_t version.
  EXPECT_EQ(0u, OSXMLString::stringLen(static_cast<const char*>(nullptr)));
  EXPECT_EQ(0u, OSXMLString::stringLen(static_cast<const uint16_t*>(nullptr)));
  EXPECT_EQ(0u, OSXMLString::stringLen(""));
  EXPECT_EQ(0u, OSXMLString::stringLen(empty16));
  EXPECT_EQ(3u, OSXMLString::stringLen(abc16));
  EXPECT_EQ(nullptr, OSXMLString::replicate(nullptr));
  EXPECT_EQ(nullptr, OSXMLString::transcode(static_cast<const char*>(nullptr)));
  EXPECT_EQ(nullptr, OSXMLString::transcode(static_cast<const uint16_t*>(nullptr)));
  const char* z = OSXMLString::zeroLenString();
  ASSERT_NE(nullptr, z);
  EXPECT_STREQ("", z);

  const char src[] = "n\xC3\xA9";
  std::unique_ptr<char[]> r(OSXMLString::replicate(src));
  ASSERT_NE(nullptr, r.get());
  EXPECT_NE(src, r.get());
  EXPECT_STREQ(src, r.get());
}

TEST(XmlString, TranscodeOf16BitTextKeepsLowBytes) {
  // 0x0142 has to come out as its low byte 0x42, not as a two-byte UTF-8 sequence. The comparison
  // covers three bytes to include the terminator.
  const uint16_t units[] = {0x0041, 0x0142, 0x0000};
  std::unique_ptr<char[]> r(OSXMLString::transcode(units));
  ASSERT_NE(nullptr, r.get());
  EXPECT_EQ(0, std::memcmp(r.get(), "\x41\x42\x00", 3));
}

TEST(XmlString, CompareString) {
  // Where both strings exist, the wanted value is the difference of the first bytes that differ,
  // taken as signed: 0xC3 is -61, and -61 - 97 gives -158. A string that ends first counts as 0
  // there, so "ab" against "abc" gives 0 - 99. Against null, the result is the length of the other
  // string, negated when null comes first.
  const struct {
    const char* a;
    const char* b;
    int32_t want;
  } cases[] = {
      {"ab", "abc", -99},  {"abc", "ab", 99},     {"abc", nullptr, 3}, {nullptr, "abc", -3},
      {nullptr, "", 0},    {nullptr, nullptr, 0}, {"", "", 0},         {"abc", "abc", 0},
      {"abd", "abc", 1},   {"\xC3", "a", -158},   {"a", "\xC3", 158},  {"\x80", "\x7F", -255},
  };
  for (const auto& k : cases) {
    // A std::string must not be built from a null pointer, hence the substitutes.
    SCOPED_TRACE(std::string(k.a ? k.a : "(null)") + " vs " + (k.b ? k.b : "(null)"));
    EXPECT_EQ(k.want, OSXMLString::compareString(k.a, k.b));
  }
}

TEST(XmlString, CatStringStaysWithinCapacity) {
  const struct {
    const char* dest;
    // Counts the whole destination including its terminator: "ab" with 5 leaves 5 - 2 - 1 = 2
    // characters, so "cde" is cut to "cd".
    int32_t cap;
    const char* src;
    const char* want;  // null: nothing appended, null returned
  } cases[] = {
      {"ab", 5, "cde", "abcd"}, {"ab", 6, "cde", "abcde"}, {"ab", 5, "", nullptr},
      {"ab", 5, nullptr, nullptr}, {"abcd", 5, "e", nullptr}, {"abcdef", 5, "g", nullptr},
      {"", 1, "x", nullptr},       {"", 2, "xyz", "x"},        {"ab", 3, "c", nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.dest) + " cap " + std::to_string(k.cap));
    // Exactly the capacity (or the initial text) on the heap, so a write past
    // it is caught under ASan.
    const size_t size = std::max<size_t>(static_cast<size_t>(k.cap), std::strlen(k.dest) + 1);
    std::unique_ptr<char[]> dest(new char[size]);
    std::memcpy(dest.get(), k.dest, std::strlen(k.dest) + 1);
    char* r = OSXMLString::catString(dest.get(), k.cap, k.src);
    if (k.want == nullptr) {
      EXPECT_EQ(nullptr, r);
      EXPECT_STREQ(k.dest, dest.get());
    } else {
      EXPECT_EQ(dest.get(), r);
      EXPECT_STREQ(k.want, dest.get());
    }

    // The 16-bit form appends the low bytes of the same text.
    std::memcpy(dest.get(), k.dest, std::strlen(k.dest) + 1);
    U16 src16;
    if (k.src != nullptr) {
      // Sets a high byte that must be dropped: 'c' (0x63) becomes 0x4163 and has to be appended as
      // 'c' again.
      for (const char* s = k.src; *s; ++s) src16.push_back(static_cast<uint16_t>(0x4100 | *s));
      // For an empty source this is the only unit, which keeps the empty case distinct from the
      // null one.
      src16.push_back(0);
    }
    r = OSXMLString::catString(dest.get(), k.cap, k.src ? src16.data() : nullptr);
    EXPECT_EQ(k.want ? dest.get() : nullptr, r);
    EXPECT_STREQ(k.want ? k.want : k.dest, dest.get());
  }
  EXPECT_EQ(nullptr, OSXMLString::catString(nullptr, 10, "abc"));
}

TEST(XmlString, StringUTF8Len) {
  // A length of 0 means up to the NUL. Otherwise a character counts once its first byte lies
  // within the length: "a\xC3\xA9" with 2 still gives 2. A byte that cannot start a character
  // gives -1. Literals such as "\xFF" "a" are split because the hex escape would otherwise swallow
  // the letter.
  const struct {
    const char* bytes;
    int32_t len;
    int32_t want;
  } cases[] = {
      {"a\xC3\xA9", 0, 2},          {"a\xC3\xA9", 3, 2},       {"a\xC3\xA9", 2, 2},
      {"\x80", 0, -1},              {"\xFF" "a", 0, -1},       {"\xFE", 0, -1},
      {"a\xBF", 0, -1},             {"\xE2\x82\xAC!", 0, 2},   {"\xF0\x9F\x98\x80", 0, 1},
      {"\xF8\x88\x80\x80\x80", 0, 1}, {"\xFC\x84\x80\x80\x80\x80", 0, 1},
      {"\xC3" "A", 0, 1},  // following bytes are not examined
      {"", 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.bytes);
    EXPECT_EQ(k.want, OSXMLString::stringUTF8Len(k.bytes, k.len));
  }
}

TEST(XmlString, TransUTF8) {
  // Without a length, or with 0, the terminator is converted too, and with 0 it is counted: three
  // units for "h\xC3\xA9". A positive length counts input bytes and yields no terminator. Values
  // are cut to 16 bits, so U+1F600 becomes 0xF600 rather than a surrogate pair. A lone 0xC3 with
  // length 1 leaves just its payload bits, 0xC3 & 0x1F = 0x03.
  const struct {
    std::string bytes;
    int32_t len;  // -1: no length given
    bool ok;
    U16 want;
    int32_t wantLen;
  } cases[] = {
      {std::string("h\xC3\xA9", 3), -1, true, {0x68, 0xE9, 0}, 0},
      {std::string("h\xC3\xA9", 3), 3, true, {0x68, 0xE9}, 2},
      {std::string("h\xC3\xA9", 3), 0, true, {0x68, 0xE9, 0}, 3},
      {std::string("\xC3\x41", 2), -1, false, {}, 0},
      {std::string("\xC3", 1), -1, false, {}, 0},  // its NUL is no following byte
      {std::string("\xC3", 1), 1, true, {0x03}, 1},
      {std::string("\xF0\x9F\x98\x80", 4), 4, true, {0xF600}, 1},
      {std::string("\xC0\x80", 2), 2, true, {0x0000}, 1},
      {std::string("a\x80z", 3), -1, false, {}, 0},
      {std::string("\xE2\x82\xAC", 3), 3, true, {0x20AC}, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.bytes + " len " + std::to_string(k.len));
    // Without a buffer, into a buffer of exactly the unit count, and into one
    // that is one unit short (a new array then).
    for (int variant = 0; variant < 3; ++variant) {
      SCOPED_TRACE(variant);
      // Failing rows have an empty want, so their sizes are 0 and -1, and the buffer holds just
      // one marker unit.
      const int32_t units = static_cast<int32_t>(k.want.size());
      const int32_t bufSize = variant == 0 ? 0 : units - (variant == 2 ? 1 : 0);
      // The extra unit lies beyond the size passed on and must keep its marker.
      std::unique_ptr<uint16_t[]> buf(variant == 0 ? nullptr : new uint16_t[units + 1]);
      if (buf) std::fill(buf.get(), buf.get() + units + 1, 0xBEEF);
      // Fresh for each variant, since the call overwrites it with the unit count.
      int32_t len = k.len;
      Result<uint16_t> r{OSXMLString::transUTF8(k.bytes.c_str(), k.len >= 0 ? &len : nullptr,
                                                buf.get(), bufSize),
                         buf.get()};
      if (!k.ok) {
        EXPECT_EQ(nullptr, r.p);
        EXPECT_EQ(k.len, len);
        if (buf) { EXPECT_EQ(0xBEEF, buf[0]); }
        continue;
      }
      ASSERT_NE(nullptr, r.p);
      EXPECT_EQ(k.want, U16(r.p, r.p + units));
      // With no buffer both sides are false, since r.p is known not to be null here.
      EXPECT_EQ(variant == 1, r.p == buf.get());
      if (k.len >= 0) { EXPECT_EQ(k.wantLen, len); }
      if (buf && variant == 1) { EXPECT_EQ(0xBEEF, buf[units]); }
    }
  }
  EXPECT_EQ(nullptr, OSXMLString::safeTranscode(static_cast<const char*>(nullptr), nullptr,
                                                nullptr, 0));

  // A failure after the first character leaves a buffer that would have
  // been used as it was.
  uint16_t buf[4] = {0xBEEF, 0xBEEF, 0xBEEF, 0xBEEF};
  // The valid 'a' must not reach the buffer before the broken sequence after it is noticed.
  EXPECT_EQ(nullptr, OSXMLString::transUTF8("a\xC3" "A", nullptr, buf, 4));
  EXPECT_EQ(U16(4, 0xBEEF), U16(buf, buf + 4));
}

TEST(XmlString, SafeTranscode16BitToUTF8) {
  // The length goes in as 16-bit units and comes back as UTF-8 bytes without the terminator: 2
  // units of "hé" become 3. Unlike in transUTF8, a length of 0 means no text, and the result is
  // terminated in each case.
  const struct {
    U16 units;
    int32_t len;  // -1: no length given
    std::string want;
  } cases[] = {
      {{0x68, 0xE9, 0}, -1, "h\xC3\xA9"},
      {{0x68, 0xE9, 0}, 2, "h\xC3\xA9"},
      {{0x68, 0xE9, 0}, 1, "h"},
      {{0x68, 0xE9, 0}, 0, ""},
      {{0x20AC, 0x41, 0}, -1, "\xE2\x82\xAC" "A"},
      {{0}, -1, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.want + " len " + std::to_string(k.len));
    const int32_t need = static_cast<int32_t>(k.want.size()) + 1;
    // No buffer, one byte short, and an exact fit with the terminator; only the last may be used.
    // For the empty text the first two are both 0.
    for (int32_t bufSize : {0, need - 1, need}) {
      SCOPED_TRACE(bufSize);
      std::unique_ptr<char[]> buf(bufSize > 0 ? new char[bufSize] : nullptr);
      int32_t len = k.len;
      Result<char> r{OSXMLString::safeTranscode(k.units.data(), k.len >= 0 ? &len : nullptr,
                                                buf.get(), bufSize),
                     buf.get()};
      ASSERT_NE(nullptr, r.p);
      EXPECT_EQ(k.want, std::string(r.p));
      EXPECT_EQ(bufSize == need, r.p == buf.get());
      if (k.len >= 0) { EXPECT_EQ(static_cast<int32_t>(k.want.size()), len); }
    }
  }
  EXPECT_EQ(nullptr, OSXMLString::safeTranscode(static_cast<const uint16_t*>(nullptr), nullptr,
                                                nullptr, 0));

  // A surrogate has no UTF-8 form of its own: the text ends before it.
  const uint16_t pair[] = {0x41, 0xD83D, 0xDE00, 0x42, 0};
  // Covers all four units, yet the 'B' after the pair is lost as well: conversion stops and
  // returns what it has instead of failing.
  int32_t len = 4;
  std::unique_ptr<char[]> r(OSXMLString::safeTranscode(pair, &len, nullptr, 0));
  ASSERT_NE(nullptr, r.get());
  EXPECT_STREQ("A", r.get());
  EXPECT_EQ(1, len);
}

TEST(XmlString, StrXOwnsItsCopy) {
  std::string text = "abc";
  StrX a(text.c_str());
  text[0] = 'X';  // the holder's copy is its own
  EXPECT_STREQ("abc", a.localForm());
  EXPECT_STREQ("abc", static_cast<const char*>(a));

  // The two holders need separate arrays, or both destructors would free the same one.
  StrX b(a);
  EXPECT_NE(a.localForm(), b.localForm());
  StrX n(nullptr);
  EXPECT_EQ(nullptr, n.localForm());
  b = n;  // the old copy goes (ASan reports a leak otherwise)
  EXPECT_EQ(nullptr, b.localForm());
  n = a;
  EXPECT_STREQ("abc", n.localForm());
  EXPECT_NE(a.localForm(), n.localForm());
  // Self-assignment must keep the very same array: freeing the old text before copying would read
  // released memory.
  const char* before = a.localForm();
  StrX& self = a;
  a = self;
  EXPECT_EQ(before, a.localForm());
  EXPECT_STREQ("abc", a.localForm());
}

}  // namespace
