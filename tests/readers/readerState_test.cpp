// What one parse may leave behind in a reader that parses again: the
// encoding a document declared, names collected by the parser, a parse
// stopped by a fatal error, by the handler's exception or by a failing
// stream. Each parse of a sequence, by one reader after all the parses
// before it, must come out as the same parse by a fresh reader.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OSXMLExpatReader.hpp"
#include "OSXMLLibxml2Reader.hpp"
#include "readerTestUtil.h"

namespace {

// Logs events; throws from the start tag of an element named "boom".
struct Log : EventLog {
  Log() { throwOn = "boom"; }
};

// One parse: how the document reaches the reader.
struct Step {
  std::string what;
  std::function<int(OSXMLReader&)> parse;
};

Step memory(const std::string& what, std::string doc) {
  return {what, [doc](OSXMLReader& r) {
            return r.parse(reinterpret_cast<const unsigned char*>(doc.data()),
                           static_cast<uint32_t>(doc.size()));
          }};
}

// Through a stream of small reads, failing with status (or throwing when
// status is 0) after failAfter bytes when failAfter is not negative.
Step stream(const std::string& what, std::string doc, long failAfter = -1, long status = 0) {
  return {what, [doc, failAfter, status](OSXMLReader& r) {
            ChunkStream s(doc, 7);
            s.failAfter = failAfter;
            s.failStatus = status;
            return r.parse(s);
          }};
}

// Everything a parse shows: status or exception, events, error and position.
std::string outcome(OSXMLReader& reader, Log& log, const Step& step) {
  log.text.clear();
  std::string o;
  try {
    o = "status " + std::to_string(step.parse(reader));
  } catch (const std::exception& e) {
    o = std::string("threw ") + e.what();
  }
  int32_t line = 0, column = 0;
  const char* message = reader.getParseError(&line, &column);
  if (message != nullptr)
    o += std::string("\nerror ") + message + " at " + std::to_string(line) + ":" + std::to_string(column);
  return o + "\n" + log.text;
}

// Where two outcomes part, with a little of each from there: the event
// logs of long names run to megabytes.
std::string firstDifference(const std::string& want, const std::string& got) {
  size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  const size_t from = i > 40 ? i - 40 : 0;
  return "they differ at byte " + std::to_string(i) + "\nfresh reader: ..." + want.substr(from, 160) +
         "\nreused reader: ..." + got.substr(from, 160);
}

// n distinct element names, each len bytes long, as empty elements.
std::string longNames(const char* root, int n, size_t len, char tag) {
  std::string d = std::string("<") + root + ">";
  for (int i = 0; i < n; ++i) {
    std::string name = tag + std::to_string(i) + "_";
    name.resize(len, 'x');
    d += "<" + name + "/>";
  }
  return d + "</" + root + ">";
}

template <class R>
struct ReaderState : ::testing::Test {
  void runSequence(const std::vector<Step>& steps) {
    Log used;
    R reader(&used);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      Log fresh;
      R reference(&fresh);
      const std::string want = outcome(reference, fresh, step);
      const std::string got = outcome(reader, used, step);
      EXPECT_TRUE(want == got) << firstDifference(want, got);
    }
  }
};
TYPED_TEST_SUITE(ReaderState, ReaderTypes, ReaderNames);

// Text in UTF-8 after documents in other encodings: a decoder of the
// previous document left in place would turn "é" into two characters.
TYPED_TEST(ReaderState, EncodingOfTheDocumentBefore) {
  const std::string utf8 = "<a t='\xC3\xA9'>\xC3\xA9\xE2\x82\xAC</a>";
  const std::string utf16le("\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0", 18);
  this->runSequence({
      memory("latin-1", "<?xml version='1.0' encoding='ISO-8859-1'?><a t='\xE9'>\xE9</a>"),
      memory("utf-8 after latin-1", utf8),
      memory("utf-16 with a byte order mark", utf16le),
      memory("utf-8 after utf-16", utf8),
      stream("latin-1 streamed", "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9\xFF</a>"),
      stream("utf-8 streamed after latin-1", utf8),
      memory("utf-8 byte order mark", "\xEF\xBB\xBF" + utf8),
      memory("undeclared latin-1 bytes", "<a>\xE9</a>"),
      memory("utf-8 declared", "<?xml version='1.0' encoding='UTF-8'?>" + utf8),
  });
}

// Parses that ended early, each followed by a document that must go
// through whole: a fatal error, the handler's exception, a failing and a
// throwing stream, a refused DOCTYPE.
TYPED_TEST(ReaderState, ParsesThatStoppedEarly) {
  const std::string good = "<r a='1'>x<s>y</s>&amp;z</r>";
  std::vector<Step> steps;
  const Step stopped[] = {
      memory("malformed", "<r><s></r>"),
      memory("cut off in a tag", "<r><s a='1"),
      memory("undefined entity", "<r>&nope;</r>"),
      memory("handler threw", "<r>x<boom/>y</r>"),
      stream("handler threw, streamed", "<r>x<boom/>y</r>"),
      stream("stream failed", good, 9, ERR_READ_FAILED),
      stream("stream threw", good, 9),
      memory("doctype", "<!DOCTYPE r [<!ENTITY e 'bad'>]><r>&e;</r>"),
      memory("second root", "<r/><r/>"),
  };
  for (const Step& s : stopped) {
    steps.push_back(s);
    steps.push_back(memory("good after " + s.what, good));
    steps.push_back(stream("good streamed after " + s.what, good));
  }
  this->runSequence(steps);
}

// Documents that set what the parser keeps per document (white space
// handling, a version, standalone, namespace declarations, processing
// instructions, CDATA), each followed by one that sets none of it.
TYPED_TEST(ReaderState, SettingsOfTheDocumentBefore) {
  const std::string plain = "<r>\n  <s>  t  </s>\n</r>";
  const Step before[] = {
      memory("xml:space preserve", "<r xml:space='preserve'>\n  <s xml:space='default'> t </s>\n</r>"),
      memory("xml:space of a bad value", "<r xml:space='odd'> <s/> </r>"),
      memory("version 1.1", "<?xml version='1.1'?><r>\x85</r>"),
      memory("standalone", "<?xml version='1.0' standalone='yes'?><r/>"),
      memory("namespaces", "<p:r xmlns:p='urn:p' xmlns='urn:d'><p:s p:a='1'/></p:r>"),
      memory("processing instruction and comment", "<?pi data?><!-- c --><r><?q x?><!--d-->x</r>"),
      memory("CDATA", "<r><![CDATA[<&>]]></r>"),
      memory("character references", "<r a='&#10;&#x9;'>&#xE9;&#233;&lt;</r>"),
  };
  std::vector<Step> steps;
  for (const Step& s : before) {
    steps.push_back(s);
    steps.push_back(memory("plain after " + s.what, plain));
  }
  this->runSequence(steps);
}

// Many malformed documents in a row: a parser that counts its errors across
// documents would stop reporting them, and its messages would change.
TYPED_TEST(ReaderState, ManyMalformedDocuments) {
  std::vector<Step> steps;
  for (int i = 0; i < 150; ++i)
    steps.push_back(memory("malformed #" + std::to_string(i), "<r>\n<s" + std::to_string(i) + "></r>"));
  steps.push_back(memory("good", "<r>ok</r>"));
  this->runSequence(steps);
}

// Names the parser keeps from one document to the next: megabytes of long
// distinct names (libxml2 refuses a name once its names take some ten
// megabytes, a limit meant for one document), then documents with names of
// their own, which a fresh reader takes however many names came before;
// and thousands of short names, twice.
TYPED_TEST(ReaderState, NamesOfEarlierDocuments) {
  this->runSequence({
      memory("180 names of 49999 bytes", longNames("r", 180, 49999, 'a')),
      memory("180 new long names", longNames("r", 180, 49999, 'b')),
      memory("a new short name", "<q>new</q>"),
      memory("4000 short names", longNames("r", 4000, 12, 'c')),
      memory("4000 other short names", longNames("r", 4000, 12, 'd')),
      memory("180 more new long names", longNames("r", 180, 49999, 'e')),
  });
}

}  // namespace
