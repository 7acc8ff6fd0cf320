// The document writer: declaration, tags, line breaks and indentation, the
// writer state, the end of the document and the failure trace.
#include <cstring>
#include <cstdlib>
#include <functional>

#include "testutil.h"
#include "xerInternal.h"

namespace {

// The declaration carries no line break of its own. In basic layout the break before the root
// element comes from that element's start tag.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Indentation is three spaces a level, so level 2 gives 6 and level 255, the largest a uint8_t
// holds, gives 765. The line break in front is not included; callers add it where the layout has
// one.
std::string spaces(int level) { return std::string(3 * static_cast<size_t>(level), ' '); }

// The sites recorded under this library's units, innermost first; every site
// of the base layer must come before them.
std::vector<std::string> xerSites(const ASN1CTXT& c) {
  std::vector<std::string> sites;
  // The module prefix shared by this library's units. It sorts each recorded site into this
  // library's or the base layer's.
  const std::string prefix = unit("");
  for (unsigned i = 0; i < c.errorInfo.stkx; ++i) {
    // A site without a module name becomes an empty string, because building a std::string from a
    // null pointer is undefined. Index 0 is the innermost site, so walking upwards keeps the order
    // in which the failure passed through the units.
    const std::string m = c.errorInfo.stack[i].module ? c.errorInfo.stack[i].module : "";
    if (m.compare(0, prefix.size(), prefix) == 0) {
      sites.push_back(m);
    } else {
      // The message reads sites.back(), which needs a non-empty vector. That holds because gtest
      // evaluates the streamed operands only when the expectation fails, which is exactly when
      // sites has an entry.
      EXPECT_TRUE(sites.empty()) << "base layer site " << m << " recorded after " << sites.back();
    }
  }
  return sites;
}

// Checks that the formatted trace names the units in the given order.
void expectTraceText(const ASN1CTXT& c, const std::vector<std::string>& units) {
  char buf[2048];
  rtErrFormatTrace(&c, buf, sizeof buf);
  const std::string text = buf;
  size_t at = 0;
  for (const auto& u : units) {
    // The colon makes the whole end of the unit name match, so a unit whose name merely begins
    // with u does not count. Starting at the end of the previous match enforces the order, and a
    // unit listed twice needs two occurrences. An empty list passes without looking at the text.
    const size_t found = text.find(u + ":", at);
    ASSERT_NE(std::string::npos, found) << u << " missing or out of order in\n" << text;
    at = found + u.size();
  }
}

// Caller memory of exactly n bytes, so that ASan traps a write past its end.
// ASan gives malloc(0) a byte, so an empty buffer is the end of a 1-byte one.
struct ExactBuf {
  // The start of the allocation, which is the pointer to free. It is declared before p because
  // members are initialised in declaration order and p is computed from it.
  unsigned char* base;
  // The buffer handed to the writer. For n = 0 it is base + 1, one past the single allocated byte,
  // so even a one-byte write lands outside the block; for any other n it equals base.
  unsigned char* p;
  explicit ExactBuf(size_t n)
      : base(static_cast<unsigned char*>(std::malloc(n ? n : 1))), p(base + (n ? 0 : 1)) {
    // A gtest ASSERT returns from the enclosing function with a value, which a constructor cannot
    // do, so this is an EXPECT.
    EXPECT_NE(nullptr, base);
  }
  ~ExactBuf() { std::free(base); }
  // Copying is disabled because two owners of one block would free it twice.
  ExactBuf(const ExactBuf&) = delete;
  ExactBuf& operator=(const ExactBuf&) = delete;
  unsigned char* get() const { return p; }
  unsigned char& operator[](size_t i) const { return p[i]; }
};

using Call = std::function<int(ASN1CTXT*)>;

// The Msg document: one integer field a = 5 (the digit written as text).
struct Step {
  const char* what;
  Call call;
  const char* basic;      // bytes the step adds, canonical flag clear
  const char* canonical;  // and set
  uint8_t state;          // writerState after the step
};

// The steps are meant to run in order on one context, since each relies on the state and level the
// previous ones left. Level changes are steps of their own because the tag calls leave indentLevel
// to the caller. The end tag of a follows text in state WRITER_START_TAG and stays on the line,
// while that of Msg follows a completed element and gets its own. The level must be back at 0
// before the end document step, which refuses a buffer document at any other level.
const std::vector<Step>& msgSteps() {
  static const std::vector<Step> steps = {
      {"declaration", [](ASN1CTXT* p) { return xerEncStartDocument(p); },
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
       WRITER_INITIAL},
      {"start Msg", [](ASN1CTXT* p) { return xerEncStartElement(p, "Msg", nullptr); }, "\n<Msg>",
       "<Msg>", WRITER_START_TAG},
      {"raise level", [](ASN1CTXT* p) { p->indentLevel = 1; return 0; }, "", "", WRITER_START_TAG},
      {"start a", [](ASN1CTXT* p) { return xerEncStartElement(p, "a", nullptr); }, "\n   <a>",
       "<a>", WRITER_START_TAG},
      {"content 5", [](ASN1CTXT* p) { return xerCopyText(p, "5"); }, "5", "5", WRITER_START_TAG},
      {"end a", [](ASN1CTXT* p) { return xerEncEndElement(p, "a"); }, "</a>", "</a>",
       WRITER_END_TAG},
      {"lower level", [](ASN1CTXT* p) { p->indentLevel = 0; return 0; }, "", "", WRITER_END_TAG},
      {"end Msg", [](ASN1CTXT* p) { return xerEncEndElement(p, "Msg"); }, "\n</Msg>", "</Msg>",
       WRITER_END_TAG},
      {"end document", [](ASN1CTXT* p) { return xerEncEndDocument(p); }, "", "", WRITER_END_TAG},
  };
  return steps;
}

// The concatenation of the steps' bytes, spelled out separately so that the table and the whole
// document check each other. The basic form is 63 bytes and the canonical one 57.
const struct {
  bool canonical;
  const char* document;
} kMsgDocs[] = {
    {false, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Msg>\n   <a>5</a>\n</Msg>"},
    {true, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Msg><a>5</a></Msg>"},
};

// Where the output goes: a buffer the library allocates, memory of the caller, or a stream.
enum class Sink { Growable, Fixed, Stream };

TEST(XerWriter, MsgDocumentLayoutStepByStep) {
  for (const auto& doc : kMsgDocs) {
    for (Sink sink : {Sink::Growable, Sink::Fixed, Sink::Stream}) {
      SCOPED_TRACE(std::string(doc.canonical ? "canonical" : "basic") + " sink " +
                   std::to_string(static_cast<int>(sink)));
      const std::string whole = doc.document;
      ASN1CTXT c{};
      ASSERT_EQ(0, rtInitContext(&c, nullptr));
      RecordingStream rs;
      // One byte more than the document, for the NUL that xerEncEndDocument stores: 64 bytes for
      // the basic layout. It is allocated for every sink but handed over only for Fixed.
      ExactBuf fixed(whole.size() + 1);
      if (sink == Sink::Stream) {
        // A stage size of 0 lets the bytes reach rs within each call, which the comparison after
        // every step depends on. The canonical flag is set by hand below because xerSetEncBufPtr,
        // which otherwise takes it as an argument, is not called for a stream.
        ASSERT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, 0, OSRTSTRMF_OUTPUT));
        if (doc.canonical) rtCtxtSetFlag(&c, FLAG_CANONICAL);
      } else {
        ASSERT_EQ(0, xerSetEncBufPtr(&c, sink == Sink::Fixed ? fixed.get() : nullptr,
                                     sink == Sink::Fixed ? static_cast<uint32_t>(whole.size() + 1) : 0,
                                     doc.canonical));
      }
      // Reads the output so far from whichever sink is in use. For a buffer, index is the length,
      // so the closing NUL does not show up here.
      auto written = [&]() {
        return sink == Sink::Stream ? rs.all()
                                    : std::string(reinterpret_cast<const char*>(c.msgBuffer.data),
                                                  c.msgBuffer.index);
      };
      // Grows by each step's bytes, so a mismatch is reported at the step that caused it and not
      // just at the end.
      std::string expect;
      for (const auto& s : msgSteps()) {
        SCOPED_TRACE(s.what);
        ASSERT_EQ(0, s.call(&c));
        expect += doc.canonical ? s.canonical : s.basic;
        EXPECT_EQ(expect, written());
        EXPECT_EQ(s.state, c.writerState);
      }
      EXPECT_EQ(whole, written());
      if (sink == Sink::Stream) {
        // Only the end of the document flushes; the writes of the earlier steps must not.
        EXPECT_EQ(1, rs.flushes);
      } else {
        ASSERT_EQ(static_cast<int32_t>(whole.size()), xerGetMsgLen(&c)) << "the NUL is not counted";
        EXPECT_EQ(c.msgBuffer.data, xerGetMsgPtr(&c));
        EXPECT_EQ(0, xerGetMsgPtr(&c)[xerGetMsgLen(&c)]) << "a NUL follows the message";
      }
      rtFreeContext(&c);
    }
  }
}

// The document into caller buffers of every size up to the one it needs:
// each short one fails with ERR_BUF_OVERFLOW, writes nothing past its end
// (the buffers have exactly that size, so ASan guards it) and keeps what was
// written before intact.
TEST(XerWriter, FixedBufferOfEverySizeBelowTheDocument) {
  for (const auto& doc : kMsgDocs) {
    const std::string whole = doc.document;
    // The last size is the only one that fits. For the basic layout, sizes 0 to 63 fail and 64
    // succeeds, with 63 holding the text but not its NUL.
    for (size_t size = 0; size <= whole.size() + 1; ++size) {
      SCOPED_TRACE(std::string(doc.canonical ? "canonical" : "basic") + " buffer of " +
                   std::to_string(size));
      ASN1CTXT c{};
      ASSERT_EQ(0, rtInitContext(&c, nullptr));
      ExactBuf buf(size);
      ASSERT_EQ(0, xerSetEncBufPtr(&c, buf.get(), static_cast<uint32_t>(size), doc.canonical));
      int stat = 0;
      const char* failed = nullptr;
      // Stops at the first failure, as a caller would. Going on could let a shorter later piece
      // fit, and the output would no longer be a prefix of the document.
      for (const auto& s : msgSteps()) {
        stat = s.call(&c);
        if (stat != 0) {
          failed = s.what;
          break;
        }
      }
      const std::string out(reinterpret_cast<const char*>(c.msgBuffer.data), c.msgBuffer.index);
      if (size > whole.size()) {
        EXPECT_EQ(0, stat);
        EXPECT_EQ(whole, out);
      } else {
        EXPECT_EQ(ERR_BUF_OVERFLOW, stat);
        EXPECT_EQ(ERR_BUF_OVERFLOW, c.errorInfo.status);
        EXPECT_LE(c.msgBuffer.index, size);
        // Compares only as many bytes as were written, so it asks for a prefix of the document.
        // How much of a refused tag's line break or indentation got in is left open.
        EXPECT_EQ(0, whole.compare(0, out.size(), out)) << "earlier output damaged: " << out;
      }
      if (size == whole.size()) {
        // One byte short: only the closing NUL is refused; the message is whole.
        EXPECT_STREQ("end document", failed);
        EXPECT_EQ(whole, out);
      }
      rtFreeContext(&c);
    }
  }
}

struct Writer : Ctxt {
  void SetUp() override {
    Ctxt::SetUp();
    ASSERT_EQ(0, encInit());
  }
  void reset(bool canonical, uint8_t level, uint8_t state) {
    // The flag has to be cleared first because xerSetEncBufPtr with a false argument keeps one set
    // by an earlier round.
    rtCtxtClearFlag(&c, FLAG_CANONICAL);
    ASSERT_EQ(0, xerSetEncBufPtr(&c, nullptr, 0, canonical));
    // Level and state are set after xerSetEncBufPtr, which puts both back to their initial values.
    // In the other order each test would run at level 0 in WRITER_INITIAL.
    c.indentLevel = level;
    c.writerState = state;
  }
};

// Every name length up to 300 at levels around the points where indentation
// and tag stop fitting one piece: the bytes must not depend on the split.
const std::vector<size_t> kNameLengths = [] {
  std::vector<size_t> v;
  // Starts at 1 because start and end tags with an empty name write nothing;
  // NullOrEmptyNameWritesNothing covers that.
  for (size_t n = 1; n <= 300; ++n) v.push_back(n);
  return v;
}();
// With the line break, levels 40 and 41 take 121 and 124 bytes, and levels 84 and 85 take 253 and
// 256. Level 255 is the limit of the uint8_t field.
const int kLevels[] = {0, 1, 2, 39, 40, 41, 42, 84, 85, 254, 255};
// Null and empty differ: null adds nothing after the name, while an empty string still gets its
// separating space, so a tag named n becomes "<n>" or "<n >".
const char* const kAttrs[] = {nullptr, "", "id=\"7\"", "xmlns:x=\"urn:x\" x:y=\"z\""};

TEST_F(Writer, StartTagBytesForEveryLevelNameAndAttributes) {
  for (bool canonical : {false, true})
    for (int level : kLevels)
      for (size_t len : kNameLengths)
        for (const char* attrs : kAttrs) {
          const std::string name(len, 'n');
          SCOPED_TRACE(std::string(canonical ? "canonical" : "basic") + " level " +
                       std::to_string(level) + " name length " + std::to_string(len) + " attrs " +
                       (attrs ? attrs : "(null)"));
          reset(canonical, static_cast<uint8_t>(level), WRITER_END_TAG);
          ASSERT_EQ(0, xerEncStartElement(&c, name.c_str(), attrs));
          // A start tag in basic layout takes a line break even at level 0. At level 1, name "nn"
          // and attributes id="7" the result is a line break, three spaces and <nn id="7">.
          const std::string expect = (canonical ? "" : "\n" + spaces(level)) + "<" + name +
                                     (attrs ? std::string(" ") + attrs : "") + ">";
          EXPECT_EQ(expect, out());
          EXPECT_EQ(WRITER_START_TAG, c.writerState);
          EXPECT_EQ(level, c.indentLevel);
        }
}

TEST_F(Writer, EndTagGoesOnItsOwnLineOnlyAfterACompletedElement) {
  // Runs through each writer state, because the state left by the previous call, not the level,
  // decides whether the end tag breaks the line. The level only sets how far it is indented once
  // it does.
  for (bool canonical : {false, true})
    for (uint8_t state : {WRITER_INITIAL, WRITER_START_TAG, WRITER_CONTENT, WRITER_END_TAG})
      for (int level : kLevels)
        for (size_t len : kNameLengths) {
          const std::string name(len, 'e');
          SCOPED_TRACE(std::string(canonical ? "canonical" : "basic") + " state " +
                       std::to_string(state) + " level " + std::to_string(level) +
                       " name length " + std::to_string(len));
          reset(canonical, static_cast<uint8_t>(level), state);
          ASSERT_EQ(0, xerEncEndElement(&c, name.c_str()));
          const bool ownLine = state == WRITER_END_TAG && !canonical;
          // After content an end tag at level 2 is just "</e>"; after a completed element it is a
          // line break, six spaces and "</e>". In canonical layout both give "</e>".
          EXPECT_EQ((ownLine ? "\n" + spaces(level) : "") + "</" + name + ">", out());
          EXPECT_EQ(WRITER_END_TAG, c.writerState);
        }
}

TEST_F(Writer, EmptyElementStandsWhereItIsWritten) {
  // The second member is the name argument to pass. A non-null value here is a placeholder that
  // the loop below replaces, while null stays and tests a null name, for which the bytes expected
  // are those of an empty one.
  std::vector<std::pair<std::string, const char*>> names = {{"", ""}, {"", nullptr}};
  for (size_t len : kNameLengths) names.emplace_back(std::string(len, 'x'), "");
  // The pointers are taken only once the vector is complete. Growing it moves the strings, and a
  // short string keeps its characters inside the object, so a c_str() taken earlier could dangle.
  for (auto& n : names) {
    if (n.second) n.second = n.first.c_str();
  }
  for (const auto& n : names)
    for (const char* attrs : kAttrs) {
      SCOPED_TRACE(std::string(n.second ? "name length " + std::to_string(n.first.size()) : "null name") +
                   " attrs " + (attrs ? attrs : "(null)"));
      // Level and state would matter to a start or end tag; they do not here.
      // After it the state is a completed element's, as after an end tag.
      reset(false, 3, WRITER_CONTENT);
      ASSERT_EQ(0, xerEncEmptyElement(&c, n.second, attrs));
      EXPECT_EQ("<" + n.first + (attrs ? std::string(" ") + attrs : "") + "/>", out());
      EXPECT_EQ(WRITER_END_TAG, c.writerState);
    }
}

TEST_F(Writer, NullOrEmptyNameWritesNothing) {
  const struct {
    const char* what;
    Call call;
  } cases[] = {
      {"start null", [](ASN1CTXT* p) { return xerEncStartElement(p, nullptr, "a=\"1\""); }},
      {"start empty", [](ASN1CTXT* p) { return xerEncStartElement(p, "", "a=\"1\""); }},
      {"end null", [](ASN1CTXT* p) { return xerEncEndElement(p, nullptr); }},
      {"end empty", [](ASN1CTXT* p) { return xerEncEndElement(p, ""); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // WRITER_END_TAG at level 2: an end tag with a name would indent here.
    reset(false, 2, WRITER_END_TAG);
    // Puts a known byte in the buffer first, so the check below shows both that nothing was added
    // and that the earlier output stayed. The start tag cases pass attributes too, which must be
    // dropped along with the tag.
    ASSERT_EQ(0, xerCopyText(&c, "x"));
    EXPECT_EQ(0, k.call(&c));
    EXPECT_EQ("x", out());
    EXPECT_EQ(WRITER_END_TAG, c.writerState);
    EXPECT_EQ(0, c.errorInfo.status);
  }
}

TEST_F(Writer, TwoEndTagsInARow) {
  for (bool canonical : {false, true})
    for (int level : {0, 1, 3}) {
      SCOPED_TRACE(std::string(canonical ? "canonical" : "basic") + " level " + std::to_string(level));
      reset(canonical, static_cast<uint8_t>(level), WRITER_INITIAL);
      ASSERT_EQ(0, xerEncStartElement(&c, "a", nullptr));
      ASSERT_EQ(0, xerCopyText(&c, "x"));
      ASSERT_EQ(0, xerEncEndElement(&c, "a"));
      // The writer does not match end tags with start tags, so an unopened b is accepted. The
      // first end tag follows text and stays on its line; the second follows a completed element.
      // At level 1 that gives a line break, three spaces, <a>x</a>, again a line break and three
      // spaces, then </b>.
      ASSERT_EQ(0, xerEncEndElement(&c, "b"));
      const std::string br = canonical ? "" : "\n" + spaces(level);
      EXPECT_EQ(br + "<a>x</a>" + br + "</b>", out());
    }
}

TEST_F(Writer, IndentAndNewLine) {
  // xerEncIndent depends on both flag and level and writes nothing when canonical. xerEncNewLine
  // ignores both and writes its one byte even in canonical layout. At level 255 the indent is 766
  // bytes, the line break included.
  const struct {
    bool canonical;
    int level;
    bool newLine;  // xerEncNewLine rather than xerEncIndent
    std::string expect;
  } cases[] = {
      {false, 0, false, "\n"},
      {false, 1, false, "\n   "},
      {false, 7, false, "\n" + spaces(7)},
      {false, 255, false, "\n" + std::string(765, ' ')},
      {true, 0, false, ""},
      {true, 255, false, ""},
      {false, 0, true, "\n"},
      {false, 4, true, "\n"},
      {true, 4, true, "\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.newLine ? "new line" : "indent") + (k.canonical ? " canonical" : "") +
                 " level " + std::to_string(k.level));
    reset(k.canonical, static_cast<uint8_t>(k.level), WRITER_CONTENT);
    ASSERT_EQ(0, k.newLine ? xerEncNewLine(&c) : xerEncIndent(&c));
    EXPECT_EQ(k.expect, out());
    EXPECT_EQ(WRITER_CONTENT, c.writerState);
    EXPECT_EQ(k.level, c.indentLevel);
  }
}

// Text is copied unchanged, whatever its length; a null prefix writes nothing.
TEST_F(Writer, CopyTextAndPrefixedText) {
  // Named variables because the table keeps only their c_str() pointers, which must stay valid
  // until the loop ends. With a prefix of one or two bytes the lengths give totals of 127 to 130.
  const std::string n126(126, 'a'), n127(127, 'b'), n128(128, 'c'), n200(200, 'd');
  const struct {
    const char* prefix;  // "-": xerCopyText of the name alone
    const char* name;
    std::string expect;
  } cases[] = {
      {"-", nullptr, ""},
      {"-", "", ""},
      {"-", "a<&>\"", "a<&>\""},
      {"-", n200.c_str(), n200},
      {nullptr, "name", ""},
      {nullptr, nullptr, ""},
      {"<", nullptr, "<"},
      {"</", "", "</"},
      {"", "x", "x"},
      {" ", "k=\"v\"", " k=\"v\""},
      {"<", n126.c_str(), "<" + n126},
      {"<", n127.c_str(), "<" + n127},
      {"</", n127.c_str(), "</" + n127},
      {"<", n128.c_str(), "<" + n128},
      {"</", n200.c_str(), "</" + n200},
      {n200.c_str(), n128.c_str(), n200 + n128},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.prefix ? k.prefix : "(null)").substr(0, 8) + " + " +
                 std::to_string(k.name ? std::strlen(k.name) : 0));
    reset(false, 1, WRITER_CONTENT);
    // The null check comes first because strcmp must not be given a null pointer, and a null
    // prefix is a case of its own for xerCopyPrefixedText.
    const bool plain = k.prefix != nullptr && std::strcmp(k.prefix, "-") == 0;
    ASSERT_EQ(0, plain ? xerCopyText(&c, k.name) : xerCopyPrefixedText(&c, k.prefix, k.name));
    EXPECT_EQ(k.expect, out());
    EXPECT_EQ(WRITER_CONTENT, c.writerState);
  }
}

TEST_F(Writer, StartDocumentResetsStateAndLevel) {
  // Starts from a completed element at level 4, so that both fields have something to reset and a
  // stray line break or indentation before the declaration would show.
  reset(false, 4, WRITER_END_TAG);
  ASSERT_EQ(0, xerEncStartDocument(&c));
  EXPECT_EQ(kDecl, out());
  EXPECT_EQ(38u, out().size());
  EXPECT_EQ(WRITER_INITIAL, c.writerState);
  EXPECT_EQ(0, c.indentLevel);
}

TEST_F(Writer, SetEncBufPtrOverCallerMemory) {
  const struct {
    uint32_t size;
    bool flagBefore;
    bool canonical;
  } cases[] = {
      {0, false, false}, {1, false, false}, {16, false, true},
      {16, true, false},  // a false argument keeps a flag set earlier
      {0, true, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE("size " + std::to_string(k.size) + (k.flagBefore ? " flag set" : "") +
                 (k.canonical ? " canonical" : ""));
    // Exactly the given size: a NUL stored into a zero-size buffer would trap under ASan.
    ExactBuf buf(k.size);
    // Fills the memory with a byte other than NUL, so that the terminator stored at the first
    // position, and the absence of any store at the second, can be told from what was there.
    if (k.size) std::memset(buf.get(), 'x', k.size);
    rtCtxtClearFlag(&c, FLAG_CANONICAL);
    if (k.flagBefore) rtCtxtSetFlag(&c, FLAG_CANONICAL);
    c.writerState = WRITER_END_TAG;
    // A level other than 0, to show that the call resets it; the length checked after xerEncIndent
    // below depends on this.
    c.indentLevel = 2;
    ASSERT_EQ(0, xerSetEncBufPtr(&c, buf.get(), k.size, k.canonical));
    EXPECT_EQ(buf.get(), c.msgBuffer.data);
    EXPECT_EQ(k.size, c.msgBuffer.size);
    EXPECT_EQ(0u, c.msgBuffer.index);
    if (k.size) {
      EXPECT_EQ(0, buf[0]);
    }
    if (k.size > 1) {
      EXPECT_EQ('x', buf[1]) << "only the first byte is set";
    }
    EXPECT_EQ(WRITER_INITIAL, c.writerState);
    // The argument can only switch canonical layout on, so the flag ends up set if either source
    // asked for it.
    const bool canonical = k.flagBefore || k.canonical;
    EXPECT_EQ(canonical, rtCtxtTestFlag(&c, FLAG_CANONICAL) != 0);
    if (k.size >= 2) {
      // The flag decides the layout: indentation only without it.
      ASSERT_EQ(0, xerEncIndent(&c));
      EXPECT_EQ(canonical ? "" : "\n", out().substr(0, 1));
      // One byte in basic layout means level 0: had the level of 2 survived, the indent would be 7
      // bytes long.
      EXPECT_EQ(canonical ? 0u : 1u, c.msgBuffer.index);
    }
  }
}

TEST_F(Writer, SetEncBufPtrGrowableBufferReadsAsEmptyString) {
  // Size 0 is a valid request and must still yield memory with room for a NUL. The size is checked
  // as a lower bound, since the library may allocate more than was asked for.
  for (uint32_t size : {0u, 1u, 5000u}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(0, xerSetEncBufPtr(&c, nullptr, size, 0));
    ASSERT_NE(nullptr, c.msgBuffer.data);
    EXPECT_GE(c.msgBuffer.size, size);
    EXPECT_EQ(0, c.msgBuffer.data[0]);
    EXPECT_EQ(0, xerGetMsgLen(&c));
  }
}

// Each failing call names the units it passed through, innermost first, and
// leaves the state as the failing operation set it before writing.
TEST_F(Writer, FailureTraceNamesUnitsInnermostFirst) {
  const std::string longName(300, 'n');
  const struct {
    const char* what;
    bool canonical;
    int level;
    uint8_t stateBefore;
    Call call;
    int stat;
    // The units expected from this library alone. Sites of the base layer are filtered out by
    // xerSites, so an empty list means that the call adds no site of its own.
    std::vector<const char*> units;
    // Shows when each call sets the state. A start tag does so after its line break and before the
    // tag: failing on the break leaves WRITER_INITIAL, while a canonical one, which has no break,
    // is already at WRITER_START_TAG. End tags and empty elements leave WRITER_END_TAG even though
    // nothing was written.
    uint8_t stateAfter;
  } cases[] = {
      {"start tag after its line break", false, 1, WRITER_INITIAL,
       [](ASN1CTXT* p) { return xerEncStartElement(p, "a", nullptr); }, ERR_BUF_OVERFLOW,
       {"xerEncNewLine", "xerEncIndent", "xerEncStartElement"}, WRITER_INITIAL},
      {"start tag at level 255", false, 255, WRITER_CONTENT,
       [](ASN1CTXT* p) { return xerEncStartElement(p, "a", "b=\"c\""); }, ERR_BUF_OVERFLOW,
       {"xerEncNewLine", "xerEncIndent", "xerEncStartElement"}, WRITER_CONTENT},
      {"canonical start tag", true, 1, WRITER_INITIAL,
       [](ASN1CTXT* p) { return xerEncStartElement(p, "a", nullptr); }, ERR_BUF_OVERFLOW,
       {"xerEncStartElement"}, WRITER_START_TAG},
      {"canonical long start tag", true, 0, WRITER_INITIAL,
       [&](ASN1CTXT* p) { return xerEncStartElement(p, longName.c_str(), longName.c_str()); },
       ERR_BUF_OVERFLOW, {"xerEncStartElement"}, WRITER_START_TAG},
      {"end tag on its own line", false, 2, WRITER_END_TAG,
       [](ASN1CTXT* p) { return xerEncEndElement(p, "a"); }, ERR_BUF_OVERFLOW,
       {"xerEncNewLine", "xerEncIndent", "xerEncEndElement"}, WRITER_END_TAG},
      {"end tag at level 255", false, 255, WRITER_END_TAG,
       [](ASN1CTXT* p) { return xerEncEndElement(p, "a"); }, ERR_BUF_OVERFLOW,
       {"xerEncNewLine", "xerEncIndent", "xerEncEndElement"}, WRITER_END_TAG},
      {"end tag after content", false, 2, WRITER_CONTENT,
       [](ASN1CTXT* p) { return xerEncEndElement(p, "a"); }, ERR_BUF_OVERFLOW,
       {"xerEncEndElement"}, WRITER_END_TAG},
      {"long end tag", false, 0, WRITER_CONTENT,
       [&](ASN1CTXT* p) { return xerEncEndElement(p, longName.c_str()); }, ERR_BUF_OVERFLOW,
       {"xerEncEndElement"}, WRITER_END_TAG},
      {"empty element", false, 1, WRITER_CONTENT,
       [](ASN1CTXT* p) { return xerEncEmptyElement(p, "a", nullptr); }, ERR_BUF_OVERFLOW,
       {"xerEncEmptyElement"}, WRITER_END_TAG},
      {"indent", false, 3, WRITER_CONTENT, [](ASN1CTXT* p) { return xerEncIndent(p); },
       ERR_BUF_OVERFLOW, {"xerEncNewLine", "xerEncIndent"}, WRITER_CONTENT},
      {"canonical new line", true, 0, WRITER_CONTENT, [](ASN1CTXT* p) { return xerEncNewLine(p); },
       ERR_BUF_OVERFLOW, {"xerEncNewLine"}, WRITER_CONTENT},
      {"declaration", false, 2, WRITER_END_TAG, [](ASN1CTXT* p) { return xerEncStartDocument(p); },
       ERR_BUF_OVERFLOW, {"xerEncStartDocument"}, WRITER_INITIAL},
      {"closing NUL", false, 0, WRITER_END_TAG, [](ASN1CTXT* p) { return xerEncEndDocument(p); },
       ERR_BUF_OVERFLOW, {"xerEncEndDocument"}, WRITER_END_TAG},
      {"copied text is not recorded", false, 0, WRITER_CONTENT,
       [](ASN1CTXT* p) { return xerCopyText(p, "x"); }, ERR_BUF_OVERFLOW, {}, WRITER_CONTENT},
      {"unfinished document", false, 0, WRITER_START_TAG,
       [](ASN1CTXT* p) { return xerEncEndDocument(p); }, ERR_BAD_STATE, {"xerEncEndDocument"},
       WRITER_START_TAG},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // The cases share the fixture's context, so the trace of the previous case has to be cleared
    // or its sites would be counted again.
    rtErrReset(&c);
    rtCtxtClearFlag(&c, FLAG_CANONICAL);
    // A caller buffer with no room at all: every write fails.
    ExactBuf none(0);
    ASSERT_EQ(0, xerSetEncBufPtr(&c, none.get(), 0, k.canonical));
    c.indentLevel = static_cast<uint8_t>(k.level);
    c.writerState = k.stateBefore;
    EXPECT_EQ(k.stat, k.call(&c));
    EXPECT_EQ(k.stat, c.errorInfo.status);
    EXPECT_EQ(0u, c.msgBuffer.index);
    EXPECT_EQ(k.stateAfter, c.writerState);
    std::vector<std::string> expect;
    for (const char* u : k.units) expect.push_back(unit(u));
    EXPECT_EQ(expect, xerSites(c));
    if (k.stat == ERR_BUF_OVERFLOW) {
      ASSERT_GT(c.errorInfo.stkx, 0);
      EXPECT_EQ(std::string::npos, std::string(c.errorInfo.stack[0].module).find("rtxersrc"))
          << "the base layer reports the overflow first";
    } else {
      // The state check fails inside xerEncEndDocument before any write is tried, so no base layer
      // site precedes its own.
      EXPECT_EQ(1, c.errorInfo.stkx);
    }
    expectTraceText(c, expect);
  }
}

// Failures of a stream and of a growable buffer's memory are traced the same way.
TEST(XerWriterDevices, StreamAndMemoryFailuresAreTraced) {
  using Setup = std::function<int(ASN1CTXT*, FailingHeap&, RecordingStream&)>;
  const Setup refusingStream = [](ASN1CTXT* p, FailingHeap&, RecordingStream& rs) {
    rs.failAfter = 0;
    return rtStreamAttach(p, &rs.ops, &rs, 0, OSRTSTRMF_OUTPUT);
  };
  // A growable buffer of 4 bytes whose next allocation fails.
  const Setup tightHeap = [](ASN1CTXT* p, FailingHeap& h, RecordingStream&) {
    // Order matters: the buffer is allocated first and only then is the next allocation set to
    // fail. Both tags for abcdefgh need 11 bytes, the start tag's line break included, and the
    // declaration 38, so each has to grow the buffer. WRITER_CONTENT keeps the end tag on its
    // line, which is why its trace has no xerEncNewLine.
    int s = xerSetEncBufPtr(p, nullptr, 4, 0);
    h.failAt = h.calls + 1;
    p->writerState = WRITER_CONTENT;
    return s;
  };
  const struct {
    const char* what;
    Setup setup;
    Call call;
    int stat;
    std::vector<const char*> units;
  } cases[] = {
      {"stream refuses a start tag", refusingStream,
       [](ASN1CTXT* p) { return xerEncStartElement(p, "a", nullptr); }, ERR_WRITE_FAILED,
       {"xerEncNewLine", "xerEncIndent", "xerEncStartElement"}},
      {"stream refuses the staged bytes at the end",
       [](ASN1CTXT* p, FailingHeap&, RecordingStream& rs) {
         // The stage of 64 bytes holds the 4 bytes of "<e/>", so the set-up succeeds without
         // touching the stream. Refusal is switched on afterwards and first shows when
         // xerEncEndDocument flushes.
         int s = rtStreamAttach(p, &rs.ops, &rs, 64, OSRTSTRMF_OUTPUT);
         if (s == 0) s = xerEncEmptyElement(p, "e", nullptr);
         rs.failAfter = 0;
         return s;
       },
       [](ASN1CTXT* p) { return xerEncEndDocument(p); }, ERR_WRITE_FAILED, {"xerEncEndDocument"}},
      {"no memory for a growable buffer",
       [](ASN1CTXT*, FailingHeap& h, RecordingStream&) {
         // Only arms the heap; the allocation that fails is the one made by the call under test.
         h.failAt = h.calls + 1;
         return 0;
       },
       [](ASN1CTXT* p) { return xerSetEncBufPtr(p, nullptr, 0, 0); }, ERR_NO_MEMORY,
       {"xerSetEncBufPtr"}},
      {"no memory to grow for a start tag", tightHeap,
       [](ASN1CTXT* p) { return xerEncStartElement(p, "abcdefgh", nullptr); }, ERR_NO_MEMORY,
       {"xerEncNewLine", "xerEncIndent", "xerEncStartElement"}},
      {"no memory to grow for an end tag", tightHeap,
       [](ASN1CTXT* p) { return xerEncEndElement(p, "abcdefgh"); }, ERR_NO_MEMORY,
       {"xerEncEndElement"}},
      {"no memory to grow for the declaration", tightHeap,
       [](ASN1CTXT* p) { return xerEncStartDocument(p); }, ERR_NO_MEMORY, {"xerEncStartDocument"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    FailingHeap heap;
    RecordingStream rs;
    ASN1CTXT c{};
    ASSERT_EQ(0, rtInitContext(&c, &heap.ops));
    ASSERT_EQ(0, k.setup(&c, heap, rs));
    EXPECT_EQ(k.stat, k.call(&c));
    EXPECT_EQ(k.stat, c.errorInfo.status);
    std::vector<std::string> expect;
    for (const char* u : k.units) expect.push_back(unit(u));
    EXPECT_EQ(expect, xerSites(c));
    expectTraceText(c, expect);
    EXPECT_EQ("", rs.all());
    rtFreeContext(&c);
    // Checked after rtFreeContext, which must return everything taken from the heap even when an
    // allocation failed midway.
    EXPECT_EQ(0, heap.live) << "nothing leaks";
  }
}

TEST(XerWriterDevices, EndDocumentStateChecksAndStreams) {
  // Without a stream a document may end only in state WRITER_END_TAG at level 0. The last case has
  // the state but not the level, the open element the level but not the state.
  const struct {
    const char* what;
    Call setup;
    const char* bytes;  // what the set-up writes
    int stat;           // of xerEncEndDocument without a stream
  } cases[] = {
      {"nothing written", [](ASN1CTXT*) { return 0; }, "", ERR_BAD_STATE},
      {"value written without tags",
       [](ASN1CTXT* p) {
         // As a value encoder given an empty name leaves it.
         p->writerState = WRITER_CONTENT;
         return xerCopyText(p, "5");
       },
       "5", ERR_BAD_STATE},
      // A document of one empty element ends as one of a start and an end tag.
      {"document of one empty element",
       [](ASN1CTXT* p) {
         // Starts from a state that would be refused, so success shows that xerEncEmptyElement
         // itself moved it to WRITER_END_TAG.
         p->writerState = WRITER_CONTENT;
         return xerEncEmptyElement(p, "e", nullptr);
       },
       "<e/>", 0},
      {"completed element", [](ASN1CTXT* p) {
         int s = xerEncStartElement(p, "e", nullptr);
         return s ? s : xerEncEndElement(p, "e");
       },
       "\n<e></e>", 0},
      {"open element", [](ASN1CTXT* p) { return xerEncStartElement(p, "e", nullptr); }, "\n<e>", ERR_BAD_STATE},
      {"completed element at level 1",
       [](ASN1CTXT* p) {
         p->indentLevel = 1;
         int s = xerEncStartElement(p, "e", nullptr);
         return s ? s : xerEncEndElement(p, "e");
       },
       "\n   <e></e>", ERR_BAD_STATE},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    {
      ASN1CTXT c{};
      ASSERT_EQ(0, rtInitContext(&c, nullptr));
      ASSERT_EQ(0, xerSetEncBufPtr(&c, nullptr, 0, 0));
      ASSERT_EQ(0, k.setup(&c));
      EXPECT_EQ(k.stat, xerEncEndDocument(&c));
      EXPECT_EQ(k.stat, c.errorInfo.status);
      if (k.stat != 0) {
        // An ASSERT, because the next line reads the first entry of the stack.
        ASSERT_EQ(1, c.errorInfo.stkx);
        EXPECT_EQ(unit("xerEncEndDocument"), c.errorInfo.stack[0].module);
      } else {
        // The NUL after the message, not in it.
        EXPECT_EQ('\0', xerGetMsgPtr(&c)[xerGetMsgLen(&c)]);
      }
      EXPECT_EQ(k.bytes, std::string(reinterpret_cast<const char*>(xerGetMsgPtr(&c)),
                                     static_cast<size_t>(xerGetMsgLen(&c))))
          << "nothing is added";
      rtFreeContext(&c);
    }
    {
      // With a stream the state does not matter: the staged bytes are flushed.
      ASN1CTXT c{};
      ASSERT_EQ(0, rtInitContext(&c, nullptr));
      RecordingStream rs;
      // The stage is larger than the longest output of the set-ups, 11 bytes, so nothing can reach
      // rs before the flush.
      ASSERT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, 64, OSRTSTRMF_OUTPUT));
      ASSERT_EQ(0, k.setup(&c));
      EXPECT_EQ("", rs.all()) << "still staged";
      EXPECT_EQ(0, xerEncEndDocument(&c));
      EXPECT_EQ(k.bytes, rs.all()) << "no NUL goes to a stream";
      EXPECT_EQ(1, rs.flushes);
      EXPECT_EQ(0, c.errorInfo.status);
      rtFreeContext(&c);
    }
  }
}

}  // namespace
