/*
 * Checks the SAX exception and the XER SAX decode handler on two points: who owns the strings, and
 * how an error travels. Exceptions must keep text of their own through construction, copying and
 * assignment, while a handler's error record keeps only the file name pointer it was given. The
 * handler tests call startElement, characters and endElement by hand: text gathers in a memory
 * buffer, finalizeMemBuf makes it the context's input, and a decoder failure is recorded and then
 * thrown.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "asn1XerMsgBuf.hpp"
#include "asn1XerSaxHandler.hpp"
#include "asn1xmlstr.hpp"
#include "testutil.h"

namespace {

// Gives null a text of its own, so std::string is not built from a null pointer and a null still
// differs from an empty string when compared.
std::string str(const char* s) { return s ? s : "(null)"; }

// A copy that must not share the source's strings.
void expectOwnCopy(OSRTSAXExceptionImpl& copy, OSRTSAXExceptionImpl& source) {
  EXPECT_EQ(source.getStatus(), copy.getStatus());
  EXPECT_EQ(source.getSrcLineNum(), copy.getSrcLineNum());
  EXPECT_EQ(str(source.getMessage()), str(copy.getMessage()));
  EXPECT_EQ(str(source.getSrcFileName()), str(copy.getSrcFileName()));
  // Equal text at different addresses proves a real copy. Null is left out because two nulls are
  // the same pointer.
  if (source.getMessage()) { EXPECT_NE(source.getMessage(), copy.getMessage()); }
  if (source.getSrcFileName()) { EXPECT_NE(source.getSrcFileName(), copy.getSrcFileName()); }
}

TEST(SaxException, ConstructorsCopyTheirStrings) {
  std::string msg = "bad value";
  std::string file = "gen/Msg.cpp";
  OSRTSAXExceptionImpl full(msg.c_str(), ERR_BAD_VALUE, file.c_str(), 12);
  OSRTSAXExceptionImpl thrown(ERR_TOO_BIG, file.c_str(), 7);
  OSRTSAXExceptionImpl onlyMsg(msg.c_str());
  // The new text has the old length, so it overwrites the storage in place: an exception holding
  // only the pointer would now show X's.
  msg.assign(msg.size(), 'X');  // the exceptions hold their own copies
  file.assign(file.size(), 'X');

  EXPECT_STREQ("bad value", full.getMessage());
  EXPECT_STREQ("gen/Msg.cpp", full.getSrcFileName());
  EXPECT_EQ(ERR_BAD_VALUE, full.getStatus());
  EXPECT_EQ(12, full.getSrcLineNum());

  EXPECT_EQ(nullptr, thrown.getMessage());
  EXPECT_STREQ("gen/Msg.cpp", thrown.getSrcFileName());
  EXPECT_EQ(ERR_TOO_BIG, thrown.getStatus());
  EXPECT_EQ(7, thrown.getSrcLineNum());

  EXPECT_STREQ("bad value", onlyMsg.getMessage());
  EXPECT_EQ(nullptr, onlyMsg.getSrcFileName());
  EXPECT_EQ(0, onlyMsg.getStatus());

  OSRTSAXExceptionImpl noFile(ERR_BAD_VALUE, nullptr, 3);
  EXPECT_EQ(nullptr, noFile.getSrcFileName());
  OSRTSAXExceptionImpl dflt;
  EXPECT_EQ(0, dflt.getStatus());
  EXPECT_EQ(nullptr, dflt.getSrcFileName());
  EXPECT_EQ(0, dflt.getSrcLineNum());
  // Empty, or null where there is no shared empty text.
  EXPECT_EQ(str(OSXMLString::zeroLenString() ? "" : nullptr), str(dflt.getMessage()));
}

TEST(SaxException, CopiesAndAssignmentOwnTheirStrings) {
  const struct {
    const char* msg;
    int32_t status;
    const char* file;
    int32_t line;
  } cases[] = {
      {"m", ERR_BAD_VALUE, "f.cpp", 1},
      {nullptr, ERR_TOO_BIG, "g.cpp", 2},
      {"only a message", 0, nullptr, 0},
      {nullptr, ERR_BAD_CHAR, nullptr, 9},
  };
  // Runs all 16 pairs, so assignment meets text over null, null over text and text over text;
  // strings the target held before must not survive or leak.
  for (const auto& src : cases) {
    for (const auto& dst : cases) {
      SCOPED_TRACE(str(src.msg) + "/" + str(src.file) + " over " + str(dst.msg) + "/" + str(dst.file));
      auto source = std::make_unique<OSRTSAXExceptionImpl>(src.msg, src.status, src.file, src.line);
      OSRTSAXExceptionImpl copy(*source);
      OSRTSAXExceptionImpl assigned(dst.msg, dst.status, dst.file, dst.line);
      assigned = *source;
      expectOwnCopy(copy, *source);
      expectOwnCopy(assigned, *source);
      source.reset();  // the copies outlive their source
      EXPECT_EQ(str(src.msg), str(copy.getMessage()));
      EXPECT_EQ(str(src.file), str(assigned.getSrcFileName()));
      EXPECT_EQ(src.status, assigned.getStatus());
      EXPECT_EQ(src.line, assigned.getSrcLineNum());
    }
  }
}

TEST(SaxException, SelfAssignmentKeepsEverything) {
  OSRTSAXExceptionImpl e("msg", ERR_BAD_VALUE, "file.cpp", 4);
  // The addresses are compared as well as the text: unchanged pointers show that self-assignment
  // did not free the strings and copy them again.
  const char* msg = e.getMessage();
  const char* file = e.getSrcFileName();
  OSRTSAXExceptionImpl& self = e;
  e = self;
  EXPECT_EQ(msg, e.getMessage());
  EXPECT_EQ(file, e.getSrcFileName());
  EXPECT_STREQ("msg", e.getMessage());
  EXPECT_STREQ("file.cpp", e.getSrcFileName());
  EXPECT_EQ(ERR_BAD_VALUE, e.getStatus());
}

TEST(SaxException, FactoriesAndRelease) {
  OSRTSAXException* d = createSAXException();
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(0, d->getStatus());
  EXPECT_EQ(nullptr, d->getSrcFileName());
  delete d;
  OSRTSAXException* e = createSAXException("m", ERR_BAD_HEX, "u.cpp", 5);
  EXPECT_STREQ("m", e->getMessage());
  EXPECT_EQ(ERR_BAD_HEX, e->getStatus());
  EXPECT_STREQ("u.cpp", e->getSrcFileName());
  EXPECT_EQ(5, e->getSrcLineNum());
  // Reached through the implementation class, hence the cast. It takes the place of delete, so e
  // must not be used afterwards.
  static_cast<OSRTSAXExceptionImpl*>(e)->release();  // ASan reports a leak or a double free
}

// A derived handler as generated code writes one: counts levels and
// decodes the integer text of each leaf element.
struct IntHandler : ASN1XERSAXDecodeHandler {
  ASN1MessageBufferIF* msgBuf;
  ASN1MemBuf text;
  int32_t value = 0;
  explicit IntHandler(ASN1MessageBufferIF* mb) : msgBuf(mb) { rtMemBufInit(mb->getCtxtPtr(), &text, 0); }
  ~IntHandler() override { rtMemBufFree(&text); }
  void startElement(const char*, const char*, const char*, const char* const*) override {
    state = XER_STATE_STARTED;
    // Drops text from before this tag, so that endElement decodes only what came since the latest
    // start tag.
    rtMemBufReset(&text);
    ++level;
  }
  // May be called several times for one element; the pieces are joined here and not decoded until
  // endElement.
  void characters(const char* t, uint32_t n) override {
    state = XER_STATE_DATA;
    rtMemBufAppend(&text, t, n);
  }
  // Makes the collected text the context's input and decodes it. On a bad status throwSAXException
  // leaves the method before level and state change, so the handler does not become complete.
  void endElement(const char*, const char*, const char*) override {
    ASN1CTXT* pctxt = finalizeMemBuf(msgBuf, text);
    int stat = xerDecInt(pctxt, &value);
    if (stat != 0) throwSAXException(stat, "IntHandler.cpp", 42);
    // startElement raised level by one, so the outermost end tag brings it back to startLevel;
    // inner end tags leave it higher and the handler unfinished.
    if (--level == startLevel) state = XER_STATE_COMPLETE;
  }
};

TEST(SaxHandler, FreshHandlerAndErrorRecord) {
  ASN1XERSAXDecodeHandler h;
  int32_t status = 77, line = 77;
  const char* file = "untouched";
  EXPECT_EQ(0, h.getErrorInfo(&status, &file, &line));
  EXPECT_EQ(77, status);
  EXPECT_STREQ("untouched", file);
  EXPECT_EQ(77, line);
  EXPECT_TRUE(h.isComplete());
  EXPECT_EQ(XER_STATE_INITIAL, h.getState());

  const char* name = "Msg.cpp";
  h.setErrorInfo(ERR_BAD_VALUE, name, 7);
  EXPECT_EQ(1, h.getErrorInfo(&status, &file, &line));
  EXPECT_EQ(ERR_BAD_VALUE, status);
  EXPECT_EQ(name, file);  // kept as a pointer
  EXPECT_EQ(7, line);

  ASN1XERSAXDecodeHandler copy(h);
  EXPECT_EQ(1, copy.getErrorInfo(&status, &file, &line));
  EXPECT_EQ(name, file);

  h.resetErrorInfo();
  status = 0;
  EXPECT_EQ(0, h.getErrorInfo(&status, &file, &line));
  EXPECT_EQ(0, status);
  // The copy has a record of its own that the reset did not touch, and null outputs are accepted
  // when only the answer matters.
  EXPECT_EQ(1, copy.getErrorInfo(nullptr, nullptr, nullptr));
}

TEST(SaxHandler, ThrowRecordsThenThrowsACopy) {
  // An override of setErrorInfo takes part in the throw.
  struct Recording : ASN1XERSAXDecodeHandler {
    int calls = 0;
    void setErrorInfo(int32_t s, const char* f, int32_t l) override {
      ++calls;
      ASN1XERSAXDecodeHandler::setErrorInfo(s, f, l);
    }
  } h;
  std::string file = "Gen.cpp";
  try {
    h.throwSAXException(ERR_BAD_VALUE, file.c_str(), 12);
    FAIL() << "no exception";
  } catch (OSRTSAXException& e) {
    file.assign(file.size(), 'X');
    EXPECT_EQ(ERR_BAD_VALUE, e.getStatus());
    EXPECT_STREQ("Gen.cpp", e.getSrcFileName());
    EXPECT_EQ(12, e.getSrcLineNum());
    EXPECT_EQ(nullptr, e.getMessage());
  }
  EXPECT_EQ(1, h.calls);
  int32_t status = 0, line = 0;
  const char* f = nullptr;
  // The file name is fetched but not compared: the record holds only the pointer, and that storage
  // now contains X's.
  EXPECT_EQ(1, h.getErrorInfo(&status, &f, &line));
  EXPECT_EQ(ERR_BAD_VALUE, status);
  EXPECT_EQ(12, line);
}

TEST(SaxHandler, LevelsAndCompletion) {
  ASN1XEREncodeBuffer mb;
  IntHandler h(&mb);
  h.init(2);
  EXPECT_TRUE(h.isComplete());
  h.startElement("", "a", "a", nullptr);
  EXPECT_FALSE(h.isComplete());
  EXPECT_EQ(XER_STATE_STARTED, h.getState());
  // The number arrives in two pieces with blanks around it: " 4" and "2 " join to " 42 ", which
  // decodes to 42.
  h.characters(" 4", 2);
  h.characters("2 ", 2);
  EXPECT_EQ(XER_STATE_DATA, h.getState());
  h.endElement("", "a", "a");
  EXPECT_TRUE(h.isComplete());
  EXPECT_EQ(XER_STATE_COMPLETE, h.getState());
  EXPECT_EQ(42, h.value);
  h.init(0);
  EXPECT_EQ(XER_STATE_INITIAL, h.getState());

  // A decoder failure becomes the SAX exception.
  h.startElement("", "a", "a", nullptr);
  h.characters("4x", 2);
  EXPECT_THROW(h.endElement("", "a", "a"), OSRTSAXException);
}

TEST(SaxHandler, FinalizeMemBufInstallsTerminatedText) {
  const char* texts[] = {"", "5", "hello world"};
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    ASN1XERDecodeBuffer db(reinterpret_cast<const unsigned char*>(""), 0);
    ASN1XERSAXDecodeHandler h;
    ASN1MemBuf mb;
    rtMemBufInit(db.getCtxtPtr(), &mb, 0);
    ASSERT_EQ(0, rtMemBufAppend(&mb, "xx", 2));
    mb.startIndex = 2;  // collected text begins after what came before
    ASSERT_EQ(0, rtMemBufAppend(&mb, t, static_cast<uint32_t>(std::strlen(t))));
    // For "5" the buffer ends up holding x, x, 5 and a NUL. The context's input then starts at
    // offset 2 with size 1: the NUL is present but not counted.
    ASN1CTXT* pctxt = h.finalizeMemBuf(&db, mb);
    EXPECT_EQ(db.getCtxtPtr(), pctxt);
    EXPECT_EQ(std::strlen(t), pctxt->msgBuffer.size);
    EXPECT_EQ(0u, pctxt->msgBuffer.index);
    EXPECT_EQ(mb.buffer + 2, pctxt->msgBuffer.data);
    EXPECT_EQ(0, std::memcmp(pctxt->msgBuffer.data, t, std::strlen(t) + 1));  // NUL included
    rtMemBufFree(&mb);
  }
}

TEST(SaxHandler, FinalizeMemBufThrowsWhenTheBufferCannotGrow) {
  // Declared first so that it is destroyed last: the context is given the address of its ops.
  FailingHeap heap;
  ASN1Context* ctxt = new ASN1Context(&heap.ops);
  ASN1XERDecodeBuffer db(reinterpret_cast<const unsigned char*>(""), 0, 0, ctxt);
  ASN1XERSAXDecodeHandler h;
  ASN1MemBuf mb;
  rtMemBufInit(db.getCtxtPtr(), &mb, 0);
  // Set only now, relative to the calls made so far, so that the setup above can still allocate.
  heap.failAt = heap.calls + 1;  // the first allocation for the room
  try {
    h.finalizeMemBuf(&db, mb);
    FAIL() << "no exception";
  } catch (const RTLError& e) {
    EXPECT_EQ(ERR_NO_MEMORY, e.getStatus());
  }
  EXPECT_EQ(0u, mb.usedCount);  // no NUL was written
  rtMemBufFree(&mb);
}

}  // namespace
