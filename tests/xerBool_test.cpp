// Booleans, NULL, named values and enumerations.
#include <functional>
#include <string>
#include <vector>

#include "testutil.h"

namespace {

// Adds nothing to Ctxt; it gives the boolean, NULL and named-value tests a suite of their own.
// They work on the inherited context c, loading input with setText and reading encoder output with
// out.
struct BoolCodec : Ctxt {};

using Encode = std::function<int(ASN1CTXT*)>;

// A name too long for an element to go out as one write.
const std::string kLong(300, 'n');

// One row drives three tests: the sweep over levels and canonical mode, the write count on a
// stream, and the short buffers. A new row has to hold in all three; for instance, an expected
// text of more than 256 characters must go out in more than one write.
struct EncCase {
  const char* what;
  Encode enc;
  // The xerEncBoolValue row names xerEncBool here, and the xmlEncBoolValue row xmlEncBool, because
  // that is the unit the trace ends with, not the function called.
  const char* unit;     // the encoder's unit, outermost in a failure trace
  // relaid recognises indentation as a line feed and exactly three spaces, so the text must be
  // written for level 1 even though the tests also run at other levels.
  std::string expect;   // at indentLevel 1, not canonical
  // A value inside tags leaves WRITER_END_TAG and a bare one WRITER_CONTENT, except the bare XER
  // named value, which leaves WRITER_START_TAG.
  uint8_t state;        // writerState afterwards
};

// Each encoder once, with the text it must write at level 1.
const std::vector<EncCase>& encCases() {
  // Built on the first call, which comes from a running test, so kLong is already initialised; the
  // static storage keeps the returned reference valid for later tests.
  static const std::vector<EncCase> cases = {
      {"xer true, null name", [](ASN1CTXT* c) { return xerEncBool(c, 2, nullptr); }, "xerEncBool",
       "\n   <BOOLEAN><true/></BOOLEAN>", WRITER_END_TAG},
      {"xer false, named", [](ASN1CTXT* c) { return xerEncBool(c, 0, "ok"); }, "xerEncBool",
       "\n   <ok><false/></ok>", WRITER_END_TAG},
      {"xer false, empty name", [](ASN1CTXT* c) { return xerEncBool(c, 0, ""); }, "xerEncBool",
       "<false/>", WRITER_CONTENT},
      {"xer value 255", [](ASN1CTXT* c) { return xerEncBoolValue(c, 255); }, "xerEncBool",
       "<true/>",
       WRITER_CONTENT},
      {"xml true, named", [](ASN1CTXT* c) { return xmlEncBool(c, 1, "flag"); }, "xmlEncBool",
       "\n   <flag>true</flag>", WRITER_END_TAG},
      {"xml false, null name", [](ASN1CTXT* c) { return xmlEncBool(c, 0, nullptr); }, "xmlEncBool",
       "\n   <BOOLEAN>false</BOOLEAN>", WRITER_END_TAG},
      {"xml true, empty name", [](ASN1CTXT* c) { return xmlEncBool(c, 128, ""); }, "xmlEncBool",
       "true", WRITER_CONTENT},
      {"xml value false", [](ASN1CTXT* c) { return xmlEncBoolValue(c, 0); }, "xmlEncBool", "false",
       WRITER_CONTENT},
      {"null, null name", [](ASN1CTXT* c) { return xerEncNull(c, nullptr); }, "xerEncNull",
       "\n   <NULL/>", WRITER_END_TAG},
      {"null, named", [](ASN1CTXT* c) { return xerEncNull(c, "nothing"); }, "xerEncNull",
       "\n   <nothing/>", WRITER_END_TAG},
      {"null, empty name", [](ASN1CTXT* c) { return xerEncNull(c, ""); }, "xerEncNull", "",
       WRITER_CONTENT},
      {"xer named value", [](ASN1CTXT* c) { return xerEncNamedValue(c, "red", "Color", nullptr); },
       "xerEncNamedValue", "\n   <Color><red/></Color>", WRITER_END_TAG},
      {"xer named value, attributes",
       [](ASN1CTXT* c) { return xerEncNamedValue(c, "red", "Color", "a=\"1\""); },
       "xerEncNamedValue", "\n   <Color a=\"1\"><red/></Color>", WRITER_END_TAG},
      {"xer named value, null element",
       [](ASN1CTXT* c) { return xerEncNamedValue(c, "red", nullptr, nullptr); }, "xerEncNamedValue",
       "<red/>", WRITER_START_TAG},
      {"xer named value, empty element",
       [](ASN1CTXT* c) { return xerEncNamedValue(c, "red", "", "a=\"1\""); }, "xerEncNamedValue",
       "<red/>", WRITER_START_TAG},
      {"xml named value", [](ASN1CTXT* c) { return xmlEncNamedValue(c, "red", "Color", nullptr); },
       "xmlEncNamedValue", "\n   <Color>red</Color>", WRITER_END_TAG},
      {"xml named value, attributes",
       [](ASN1CTXT* c) { return xmlEncNamedValue(c, "red", "Color", ""); }, "xmlEncNamedValue",
       "\n   <Color >red</Color>", WRITER_END_TAG},
      {"xml named value, null value",
       [](ASN1CTXT* c) { return xmlEncNamedValue(c, nullptr, "Color", nullptr); },
       "xmlEncNamedValue", "\n   <Color></Color>", WRITER_END_TAG},
      {"xml named value, null element",
       [](ASN1CTXT* c) { return xmlEncNamedValue(c, "red", nullptr, nullptr); }, "xmlEncNamedValue",
       "red", WRITER_CONTENT},
      {"xer long name", [](ASN1CTXT* c) { return xerEncBool(c, 1, kLong.c_str()); }, "xerEncBool",
       "\n   <" + kLong + "><true/></" + kLong + ">", WRITER_END_TAG},
      {"xml long name", [](ASN1CTXT* c) { return xmlEncBool(c, 0, kLong.c_str()); }, "xmlEncBool",
       "\n   <" + kLong + ">false</" + kLong + ">", WRITER_END_TAG},
      {"null, long name", [](ASN1CTXT* c) { return xerEncNull(c, kLong.c_str()); }, "xerEncNull",
       "\n   <" + kLong + "/>", WRITER_END_TAG},
      {"xer named value, long value",
       [](ASN1CTXT* c) { return xerEncNamedValue(c, kLong.c_str(), "e", "a=\"1\""); },
       "xerEncNamedValue", "\n   <e a=\"1\"><" + kLong + "/></e>", WRITER_END_TAG},
      {"xml named value, long value",
       [](ASN1CTXT* c) { return xmlEncNamedValue(c, kLong.c_str(), "e", "a=\"1\""); },
       "xmlEncNamedValue", "\n   <e a=\"1\">" + kLong + "</e>", WRITER_END_TAG},
      {"enum", [](ASN1CTXT* c) { return xmlEncEnum(c, "red"); }, "xmlEncEnum", "red",
       WRITER_CONTENT},
      {"enum, null", [](ASN1CTXT* c) { return xmlEncEnum(c, nullptr); }, "xmlEncEnum", "",
       WRITER_CONTENT},
  };
  return cases;
}

// The text at level 1 moved to another level, or without its line breaks
// and indentation when canonical.
std::string relaid(const std::string& s, unsigned level, bool canonical) {
  // Copies the text character by character and replaces just the indentation. At level 41 the
  // three spaces of "\n   <ok>" become 123, at level 0 none are left but the line feed stays, and
  // in canonical mode both go.
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    // Near the end fewer than four characters remain; compare then takes the shorter rest, which
    // is unequal, so no bounds check is needed.
    if (s.compare(i, 4, "\n   ") == 0) {
      if (!canonical) r += "\n" + std::string(3 * level, ' ');
      // Together with the loop's own increment this skips the line feed and its three spaces.
      i += 3;
    } else {
      r += s[i];
    }
  }
  return r;
}

// At levels 0, 1 and 41 short elements go out as one write; at 255 the
// indentation alone is too long for that, and they go out in pieces.
TEST_F(BoolCodec, BoolNullNamedEncodersWriteTheirForms) {
  for (bool canonical : {false, true}) {
    for (unsigned level : {1u, 0u, 41u, 255u}) {
      for (const auto& k : encCases()) {
        SCOPED_TRACE(std::string(k.what) + (canonical ? ", canonical" : "") + ", level " +
                     std::to_string(level));
        // encInit(false) would leave a canonical flag from an earlier round set, so it is cleared
        // first and the rounds do not depend on their order.
        rtCtxtClearFlag(&c, FLAG_CANONICAL);
        ASSERT_EQ(0, encInit(canonical));
        // 255 is the highest level that survives the cast; its indentation is 765 spaces.
        c.indentLevel = static_cast<uint8_t>(level);
        EXPECT_EQ(0, k.enc(&c));
        EXPECT_EQ(relaid(k.expect, level, canonical), out());
        EXPECT_EQ(k.state, c.writerState);
      }
    }
  }
}

// A short element goes out as one write; one with a long name in pieces.
TEST_F(BoolCodec, ShortElementsGoOutInOneWrite) {
  for (const auto& k : encCases()) {
    SCOPED_TRACE(k.what);
    RecordingStream rs;
    ASSERT_EQ(0, rtStreamAttach(&c, &rs.ops, &rs, 0, OSRTSTRMF_OUTPUT));
    // Declared after rs, so it is destroyed before rs at the end of each round, while the stream
    // object still exists.
    StreamGuard guard{&c};
    c.indentLevel = 1;
    ASSERT_EQ(0, k.enc(&c));
    EXPECT_EQ(k.expect, rs.all());
    // The rows built from kLong hold at least 300 characters and land here. The exact limit is not
    // pinned down by this test, only that such texts are split.
    if (k.expect.size() > 256) {
      EXPECT_GT(rs.writes.size(), 1u);
    } else {
      // A row that expects no text must not cause a write at all, not even one of zero bytes.
      EXPECT_EQ(k.expect.empty() ? 0u : 1u, rs.writes.size());
    }
  }
}

// Names of every length around the size that still goes out as one write,
// at several levels; ASan guards the staging buffer.
TEST_F(BoolCodec, ElementsAroundTheJoinLimit) {
  for (unsigned level : {0u, 1u, 40u, 41u}) {
    // The boolean element takes 2n + 13 characters plus the indentation. At level 0 a name of 121
    // gives 255 and one of 122 gives 257; at level 41 a name of 60 gives 256. The range therefore
    // passes from joined to split output at each level tried.
    for (size_t n = 1; n <= 260; ++n) {
      SCOPED_TRACE("level " + std::to_string(level) + ", name of " + std::to_string(n));
      const std::string name(n, 'e');
      const std::string line = "\n" + std::string(3 * level, ' ');
      ASSERT_EQ(0, encInit());
      c.indentLevel = static_cast<uint8_t>(level);
      ASSERT_EQ(0, xerEncBool(&c, 1, name.c_str()));
      // The name doubles as value and attribute text, so two parts of the element grow at once.
      // The attribute text goes out as given, after one space.
      ASSERT_EQ(0, xmlEncNamedValue(&c, name.c_str(), "v", name.c_str()));
      ASSERT_EQ(0, xerEncNamedValue(&c, name.c_str(), "v", nullptr));
      ASSERT_EQ(0, xerEncNull(&c, name.c_str()));
      // The four elements share one buffer. Each starts with its own line break and the same
      // indentation, so an encoder that left a wrong state or changed the level would shift the
      // text of the next one.
      EXPECT_EQ(line + "<" + name + "><true/></" + name + ">" +      //
                    line + "<v " + name + ">" + name + "</v>" +      //
                    line + "<v><" + name + "/></v>" + line + "<" + name + "/>",
                out());
    }
  }
}

// The states the encoders leave decide where the enclosing end tag goes.
TEST_F(BoolCodec, EnclosingEndTagFollowsTheStateLeft) {
  // After WRITER_END_TAG the closing tag of p goes on a new line, as for NULL and the named
  // boolean. After WRITER_CONTENT or WRITER_START_TAG it follows directly, as in "<p>blue</p>", so
  // that no white space is added to the value.
  const struct {
    const char* what;
    Encode enc;
    std::string expect;
  } cases[] = {
      {"null", [](ASN1CTXT* c) { return xerEncNull(c, nullptr); }, "\n<p>\n   <NULL/>\n</p>"},
      {"boolean", [](ASN1CTXT* c) { return xerEncBool(c, 1, "b"); },
       "\n<p>\n   <b><true/></b>\n</p>"},
      {"bare named value", [](ASN1CTXT* c) { return xerEncNamedValue(c, "red", nullptr, nullptr); },
       "\n<p><red/></p>"},
      {"bare boolean", [](ASN1CTXT* c) { return xerEncBoolValue(c, 0); }, "\n<p><false/></p>"},
      {"bare enum", [](ASN1CTXT* c) { return xmlEncEnum(c, "blue"); }, "\n<p>blue</p>"},
      {"null without name", [](ASN1CTXT* c) { return xerEncNull(c, ""); }, "\n<p></p>"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(0, encInit());
    ASSERT_EQ(0, xerEncStartElement(&c, "p", nullptr));
    // The level is moved by hand around the inner encoder: 1 gives the three spaces before the
    // child, and going back to 0 puts the end tag of p at the left margin.
    c.indentLevel = 1;
    ASSERT_EQ(0, k.enc(&c));
    c.indentLevel = 0;
    ASSERT_EQ(0, xerEncEndElement(&c, "p"));
    EXPECT_EQ(k.expect, out());
  }
}

// Into a fixed buffer one byte short, and every size below, each encoder
// fails with the write's status recorded under its own unit, having written
// a prefix of its text.
TEST_F(BoolCodec, BoolNullNamedEncodersRecordShortBuffers) {
  for (const auto& k : encCases()) {
    if (k.expect.empty()) continue;
    // The last size is the exact length and must succeed, which shows that no extra byte is needed
    // for a terminator. For "<true/>" sizes 0 to 6 fail and 7 works.
    for (size_t size = 0; size <= k.expect.size(); ++size) {
      SCOPED_TRACE(std::string(k.what) + ", buffer of " + std::to_string(size));
      // The spare byte keeps data() from being null at size 0. A null pointer with size 0 is how
      // other tests ask for a buffer that is not fixed, and nothing would overflow there.
      std::vector<unsigned char> buf(size + 1);
      ASSERT_EQ(0, xerSetEncBufPtr(&c, buf.data(), static_cast<uint32_t>(size), 0));
      // Clears the failure left by the previous size, so that status and trace belong to this
      // call.
      rtErrReset(&c);
      c.indentLevel = 1;
      const int stat = k.enc(&c);
      const std::string got = out();
      if (size == k.expect.size()) {
        EXPECT_EQ(0, stat);
        EXPECT_EQ(k.expect, got);
        continue;
      }
      EXPECT_EQ(ERR_BUF_OVERFLOW, stat);
      EXPECT_EQ(ERR_BUF_OVERFLOW, c.errorInfo.status);
      EXPECT_EQ(unit(k.unit), outerUnit(c));
      // Output may stop after any piece, so the length is left open; the next check rules out that
      // the whole text arrived despite the error.
      EXPECT_EQ(k.expect.substr(0, got.size()), got);
      EXPECT_LT(got.size(), k.expect.size());
    }
  }
}

TEST_F(BoolCodec, BoolEncodersFollowTheTruthOfEveryByte) {
  ASSERT_EQ(0, encInit());
  for (int v = 0; v < 256; ++v) {
    SCOPED_TRACE(v);
    // The buffer is not reset between rounds, so the text of one value begins at the index noted
    // here. For 2 that part is "<true/>true", with nothing between the two bare values.
    const uint32_t start = c.msgBuffer.index;
    ASSERT_EQ(0, xerEncBoolValue(&c, static_cast<uint8_t>(v)));
    ASSERT_EQ(0, xmlEncBoolValue(&c, static_cast<uint8_t>(v)));
    EXPECT_EQ(v != 0 ? "<true/>true" : "<false/>false", out().substr(start));
  }
}

// Both decoders skip ASCII white space around one word and compare with case. The digits 1 and 0
// are accepted by xmlDecBool alone. Markup is refused by both: they take the word "true", not
// "<true/>".
TEST_F(BoolCodec, BoolDecodersReadTheirWords) {
  const struct {
    std::string text;
    int xerStat;
    int xmlStat;
    uint8_t value;  // for the decoders that succeed
  } cases[] = {
      {"true", 0, 0, 1},
      {"false", 0, 0, 0},
      {" true", 0, 0, 1},
      {"true ", 0, 0, 1},
      {"\n    true\n", 0, 0, 1},  // pretty-printed by a peer
      {"\t\v\f false \r\n", 0, 0, 0},
      {"1", ERR_BAD_VALUE, 0, 1},
      {"0", ERR_BAD_VALUE, 0, 0},
      {" 1\n", ERR_BAD_VALUE, 0, 1},
      {"\n0 ", ERR_BAD_VALUE, 0, 0},
      {"", ERR_BAD_VALUE, ERR_BAD_VALUE, 0},
      {" \n\t", ERR_BAD_VALUE, ERR_BAD_VALUE, 0},
      {"True", ERR_BAD_VALUE, ERR_BAD_VALUE, 0},
      {"FALSE", ERR_BAD_VALUE, ERR_BAD_VALUE, 0},
      {"tru", ERR_BAD_VALUE, ERR_BAD_VALUE, 0},
      {"fals", ERR_BAD_VALUE, ERR_BAD_VALUE, 0},
      {"truex", ERR_BAD_VALUE, ERR_BAD_VALUE, 0},
      {"true x", ERR_BAD_VALUE, ERR_BAD_VALUE, 0},
      {"true true", ERR_BAD_VALUE, ERR_BAD_VALUE, 0},
      {"t rue", ERR_BAD_VALUE, ERR_BAD_VALUE, 0},
      {"10", ERR_BAD_VALUE, ERR_BAD_VALUE, 0},
      {"01", ERR_BAD_VALUE, ERR_BAD_VALUE, 0},
      {"1 1", ERR_BAD_VALUE, ERR_BAD_VALUE, 0},
      {"yes", ERR_BAD_VALUE, ERR_BAD_VALUE, 0},
      {"<true/>", ERR_BAD_VALUE, ERR_BAD_VALUE, 0},
      {"\xA0true", ERR_BAD_VALUE, ERR_BAD_VALUE, 0},  // no-break space is no white space
      {"true\x85", ERR_BAD_VALUE, ERR_BAD_VALUE, 0},
  };
  const struct {
    const char* name;
    int (*dec)(ASN1CTXT*, uint8_t*);
    bool xml;
  } decoders[] = {{"xerDecBool", xerDecBool, false}, {"xmlDecBool", xmlDecBool, true}};
  for (const auto& d : decoders) {
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(d.name) + " \"" + k.text + "\"");
      const int expect = d.xml ? k.xmlStat : k.xerStat;
      ASSERT_EQ(0, setText(k.text));
      rtErrReset(&c);
      // 0x5A is neither 0 nor 1, so an output that was not written cannot pass for a decoded
      // value.
      uint8_t v = 0x5A;  // a failure leaves it as it was
      EXPECT_EQ(expect, d.dec(&c, &v));
      if (expect == 0) {
        EXPECT_EQ(k.value, v);
        EXPECT_EQ(0, c.errorInfo.status);
      } else {
        EXPECT_EQ(0x5A, v);
        EXPECT_EQ(expect, c.errorInfo.status);
        EXPECT_EQ(unit(d.name), outerUnit(c));
      }
    }
  }
}

// The decoders read from msgBuffer.index, not from the start of the memory,
// and do not move the index.
TEST_F(BoolCodec, BoolDecodersStartAtTheIndex) {
  // The same text gives different results by index: "false1" from 5 is just "1", while "truex"
  // from 1 is "ruex" and fails. Failing rows expect the preset 0x5A.
  const struct {
    const char* text;
    uint32_t index;
    int (*dec)(ASN1CTXT*, uint8_t*);
    int stat;
    uint8_t value;
  } cases[] = {
      {"xxtrue", 2, xerDecBool, 0, 1},   {"x false", 1, xerDecBool, 0, 0},
      {"truex", 1, xerDecBool, ERR_BAD_VALUE, 0x5A}, {"false1", 5, xmlDecBool, 0, 1},
      {"true0", 4, xmlDecBool, 0, 0},   {"0true", 0, xmlDecBool, ERR_BAD_VALUE, 0x5A},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.text) + " from " + std::to_string(k.index));
    ASSERT_EQ(0, setText(k.text));
    // Set after setText, so the decoder sees this index whatever the loading left there.
    c.msgBuffer.index = k.index;
    uint8_t v = 0x5A;
    EXPECT_EQ(k.stat, k.dec(&c, &v));
    EXPECT_EQ(k.value, v);
    EXPECT_EQ(k.index, c.msgBuffer.index);
  }
}

// What each encoder writes as the value is what its decoder reads back: the
// plain-XML text itself, and the name of the XER empty element.
TEST_F(BoolCodec, BoolRoundTrips) {
  // 2 and 255 come back as 1: the round trip keeps the truth of the value, not the byte.
  for (int v : {0, 1, 2, 255}) {
    SCOPED_TRACE(v);
    ASSERT_EQ(0, encInit());
    ASSERT_EQ(0, xmlEncBool(&c, static_cast<uint8_t>(v), ""));
    const std::string xmlText = out();
    ASSERT_EQ(0, encInit());
    ASSERT_EQ(0, xerEncBool(&c, static_cast<uint8_t>(v), ""));
    const std::string xerElem = out();
    ASSERT_GT(xerElem.size(), 3u);
    // "<true/>" has 7 characters, so 4 are taken from position 1, giving "true". The size check
    // above keeps the subtraction from wrapping round.
    const std::string xerName = xerElem.substr(1, xerElem.size() - 3);  // <name/>
    uint8_t got = 7;
    ASSERT_EQ(0, setText(xmlText));
    ASSERT_EQ(0, xmlDecBool(&c, &got));
    EXPECT_EQ(v != 0 ? 1 : 0, got);
    got = 7;
    ASSERT_EQ(0, setText(xerName));
    ASSERT_EQ(0, xerDecBool(&c, &got));
    EXPECT_EQ(v != 0 ? 1 : 0, got);
  }
}

}  // namespace
