// One reader through many documents: what a parse delivers does not depend
// on what the reader parsed before, including after the libxml2 reader has
// given up a parser context whose dictionary grew large.
#include <gtest/gtest.h>

#include <string>

#include "OSXMLExpatReader.hpp"
#include "OSXMLLibxml2Reader.hpp"
#include "readerTestUtil.h"

namespace {

// Element events and text, one line each.
using Log = EventLog;

// A document of n elements, each with a name of its own.
std::string distinctNames(int n) {
  std::string d = "<many>";
  for (int i = 0; i < n; ++i) d += "<e" + std::to_string(i) + " k='" + std::to_string(i) + "'/>";
  return d + "</many>";
}

template <class R>
struct ReaderReuse : ::testing::Test {};
TYPED_TEST_SUITE(ReaderReuse, ReaderTypes, ReaderNames);

// Each document of the sequence, parsed by one reader after all before it,
// gives the status, events and error position of a fresh reader's parse.
TYPED_TEST(ReaderReuse, EachParseAsByAFreshReader) {
  const std::string docs[] = {
      "<a x='1'>t<b/>u</a>",
      distinctNames(6000),  // more names than a kept context may collect
      "<a x='2'>v<c>w</c></a>",
      "<a>\n<b></a>",  // malformed: the next parse starts clean
      "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9</a>",
      distinctNames(6000),
      "<e5999 k='z'>end</e5999>",
      "<a>x</a",
  };
  Log used;
  TypeParam reader(&used);
  for (const std::string& doc : docs) {
    SCOPED_TRACE(doc.substr(0, 40));
    Log fresh;
    TypeParam reference(&fresh);
    const int want = reference.parse(bytes(doc), static_cast<uint32_t>(doc.size()));
    int32_t wantLine = 0, wantColumn = 0;
    const char* wantMessage = reference.getParseError(&wantLine, &wantColumn);

    used.text.clear();
    EXPECT_EQ(want, reader.parse(bytes(doc), static_cast<uint32_t>(doc.size())));
    EXPECT_EQ(fresh.text, used.text);
    int32_t line = 0, column = 0;
    const char* message = reader.getParseError(&line, &column);
    ASSERT_EQ(wantMessage == nullptr, message == nullptr);
    if (message != nullptr) {
      EXPECT_STREQ(wantMessage, message);
      EXPECT_EQ(wantLine, line);
      EXPECT_EQ(wantColumn, column);
    }
  }
}

}  // namespace
