// A reader reports through its status and getParseError only: whatever the
// document, nothing reaches standard error.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <libxml/xmlerror.h>
#include <unistd.h>

#include "asn1status.h"
#include "readerTestUtil.h"

namespace {

// Standard error goes to a scratch file while the object lives; text()
// gives what arrived.
class StderrCapture {
 public:
  StderrCapture() : mFile(std::tmpfile()), mSaved(::dup(2)) {
    std::fflush(stderr);
    if (mFile != nullptr && mSaved >= 0) ::dup2(::fileno(mFile), 2);
  }
  ~StderrCapture() {
    restore();
    if (mFile != nullptr) std::fclose(mFile);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  bool ok() const { return mFile != nullptr && mSaved >= 0; }
  std::string text() {
    restore();
    std::string t;
    std::rewind(mFile);
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, mFile)) != 0) t.append(buf, n);
    return t;
  }

 private:
  void restore() {
    if (mSaved < 0) return;
    std::fflush(stderr);
    ::dup2(mSaved, 2);
    ::close(mSaved);
    mSaved = -1;
  }
  FILE* mFile;
  int mSaved;
};

class Ignore : public OSXMLContentHandler {
 public:
  void startElement(const char*, const char*, const char*, const char* const*) override {}
  void characters(const char*, uint32_t) override {}
  void endElement(const char*, const char*, const char*) override {}
};

template <class R>
class ReaderQuiet : public ::testing::Test {};
TYPED_TEST_SUITE(ReaderQuiet, ReaderTypes, ReaderNames);

TYPED_TEST(ReaderQuiet, MalformedDocumentsPrintNothing) {
  const std::string docs[] = {
      // Bytes that the declared encoding cannot convert: libxml2 raises
      // this outside its parser context.
      std::string("<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n<a>\n   <b/>f0") + "3\x01<a",
      "<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><a/>",
      "<a>\xFF\xFE</a>",
      "<a><b></a>",
      "<a>&#0;</a>",
  };
  for (const std::string& doc : docs) {
    SCOPED_TRACE(doc);
    Ignore handler;
    TypeParam reader(&handler);
    int stat = 0;
    std::string printed;
    {
      StderrCapture capture;
      ASSERT_TRUE(capture.ok());
      stat = reader.parse(reinterpret_cast<const unsigned char*>(doc.data()), static_cast<uint32_t>(doc.size()));
      printed = capture.text();
    }
    EXPECT_EQ(doc.find("encoding=") != std::string::npos ? otherEncodingStatus<TypeParam>() : ERR_XML_PARSE, stat);
    EXPECT_NE(nullptr, reader.getParseError(nullptr, nullptr));
    EXPECT_EQ("", printed);
  }
}

// The generic error function a caller set is back after a parse, and the
// parse itself did not call it.
TEST(ReaderQuietLibxml2, CallersErrorFunctionStays) {
  struct Calls {
    int n = 0;
    static void count(void* arg, const char*, ...) { ++static_cast<Calls*>(arg)->n; }
  } calls;
  xmlSetGenericErrorFunc(&calls, Calls::count);
  {
    Ignore handler;
    OSXMLLibxml2Reader reader(&handler);
    const std::string doc = std::string("<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n<a>\n   <b/>f0") + "3\x01<a";
    EXPECT_EQ(ERR_XML_PARSE,
              reader.parse(reinterpret_cast<const unsigned char*>(doc.data()), static_cast<uint32_t>(doc.size())));
  }
  EXPECT_EQ(0, calls.n);
  EXPECT_EQ(&calls, xmlGenericErrorContext);
  xmlGenericError(xmlGenericErrorContext, "after");
  EXPECT_EQ(1, calls.n);
  xmlSetGenericErrorFunc(nullptr, nullptr);
}

}  // namespace
