// Error recording and the readable trace.
#include "testutil.h"

namespace {

// Sites pile up outward from where the error arose: stack[0] is the first call for a status, and
// further calls with that status append behind it. A call with a different status drops the old
// trace, so after three ERR_BAD_VALUE sites one ERR_NO_MEMORY call leaves stkx at 1 with "other"
// in slot 0.
TEST_F(Ctxt, TraceKeepsSitesInnermostFirstAndRestartsOnANewStatus) {
  // The status passed in is also the return value, so a caller can record a site and return the
  // error in one statement.
  EXPECT_EQ(ERR_BAD_VALUE, rtErrSetData(&c.errorInfo, ERR_BAD_VALUE, "inner", 10));
  rtErrSetData(&c.errorInfo, ERR_BAD_VALUE, "middle", 20);
  rtErrSetData(&c.errorInfo, ERR_BAD_VALUE, "outer", 30);
  ASSERT_EQ(3, c.errorInfo.stkx);
  EXPECT_STREQ("inner", c.errorInfo.stack[0].module);
  EXPECT_EQ(30, c.errorInfo.stack[2].lineno);
  rtErrSetData(&c.errorInfo, ERR_NO_MEMORY, "other", 5);
  EXPECT_EQ(ERR_NO_MEMORY, c.errorInfo.status);
  ASSERT_EQ(1, c.errorInfo.stkx);
  EXPECT_STREQ("other", c.errorInfo.stack[0].module);
  EXPECT_EQ(0, rtErrSetData(&c.errorInfo, 0, "ignored", 1)) << "status 0 records nothing";
  EXPECT_EQ(ERR_NO_MEMORY, c.errorInfo.status);
  rtErrReset(&c);
  EXPECT_EQ(0, c.errorInfo.status);
  EXPECT_EQ(0, c.errorInfo.stkx);
}

TEST_F(Ctxt, FullStackKeepsTheInnermostSites) {
  // The loop index doubles as the line number, so slot 0 must still hold 0 at the end. The three
  // calls beyond the capacity only raise lost; they neither overwrite nor shift the stored sites.
  for (int i = 0; i < ASN_K_MAXERRSTK + 3; ++i) rtErrSetData(&c.errorInfo, ERR_TOO_BIG, "u", i);
  EXPECT_EQ(ASN_K_MAXERRSTK, c.errorInfo.stkx);
  EXPECT_EQ(0, c.errorInfo.stack[0].lineno);
  EXPECT_EQ(3, c.errorInfo.lost);
}

TEST_F(Ctxt, FormattedTraceNamesStatusAndSites) {
  char buf[256];
  EXPECT_EQ(0u, rtErrFormatTrace(&c, buf, sizeof buf));
  EXPECT_STREQ("", buf);
  rtErrSetData(&c.errorInfo, ERR_BAD_VALUE, "..\\..\\rtxersrc\\xerDecInt", 57);
  rtErrSetData(&c.errorInfo, ERR_BAD_VALUE, "..\\..\\rtxersrc\\xerDecInt8", 12);
  const std::string expect =
      "status -18 ERR_BAD_VALUE: invalid value\n"
      "  at ..\\..\\rtxersrc\\xerDecInt:57\n"
      "  at ..\\..\\rtxersrc\\xerDecInt8:12\n";
  // The returned length leaves out the terminating NUL.
  EXPECT_EQ(expect.size(), rtErrFormatTrace(&c, buf, sizeof buf));
  EXPECT_EQ(expect, buf);
  // A short buffer is cut and terminated; the full length is still returned.
  char small[10];
  // Ten bytes hold nine characters and the NUL, which leaves "status -1" here.
  EXPECT_EQ(expect.size(), rtErrFormatTrace(&c, small, sizeof small));
  EXPECT_EQ(expect.substr(0, 9), small);
  EXPECT_EQ(expect.size(), rtErrFormatTrace(&c, nullptr, 0));
  EXPECT_EQ(expect.size(), rtErrFormatTrace(&c, nullptr, 100)) << "null buffer only measures";
}

TEST(StatusNames, EveryCodeHasANameAndText) {
  // This list is kept by hand, so a new status code is covered only once it gets a row here.
  const struct { int stat; const char* name; } codes[] = {
      {ERR_NAME_NOT_FOUND, "ERR_NAME_NOT_FOUND"}, {ERR_BAD_OBJID, "ERR_BAD_OBJID"},
      {ERR_NO_MEMORY, "ERR_NO_MEMORY"},           {ERR_BAD_HEX, "ERR_BAD_HEX"},
      {ERR_BAD_BINARY, "ERR_BAD_BINARY"},         {ERR_BAD_REAL, "ERR_BAD_REAL"},
      {ERR_STRING_OVERFLOW, "ERR_STRING_OVERFLOW"}, {ERR_BAD_VALUE, "ERR_BAD_VALUE"},
      {ERR_BAD_PARAM, "ERR_BAD_PARAM"},           {ERR_TOO_BIG, "ERR_TOO_BIG"},
      {ERR_BAD_CHAR, "ERR_BAD_CHAR"},             {ERR_BAD_STATE, "ERR_BAD_STATE"},
      {ERR_BAD_BASE64, "ERR_BAD_BASE64"},         {ERR_NOT_SUPPORTED, "ERR_NOT_SUPPORTED"},
      {ERR_BUF_OVERFLOW, "ERR_BUF_OVERFLOW"},     {ERR_BAD_UTF8, "ERR_BAD_UTF8"},
      {ERR_WRITE_FAILED, "ERR_WRITE_FAILED"},     {ERR_OPEN_FAILED, "ERR_OPEN_FAILED"},
      {ERR_BAD_MODE, "ERR_BAD_MODE"},             {ERR_READ_FAILED, "ERR_READ_FAILED"},
      {ERR_BAD_CHAR_VALUE, "ERR_BAD_CHAR_VALUE"}, {ERR_NO_STREAM, "ERR_NO_STREAM"},
      {ERR_XML_ENCODING, "ERR_XML_ENCODING"},
  };
  for (const auto& k : codes) {
    SCOPED_TRACE(k.name);
    EXPECT_STREQ(k.name, rtErrStatusName(k.stat));
    EXPECT_STRNE("unknown status", rtErrStatusText(k.stat));
  }
  // An unknown code gives a null name but a printable text, so whoever prints the name has to
  // check it first.
  EXPECT_EQ(nullptr, rtErrStatusName(-77));
  EXPECT_STREQ("unknown status", rtErrStatusText(-77));
}

}  // namespace
