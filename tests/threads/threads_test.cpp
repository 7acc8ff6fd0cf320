// The library on several threads at once, each with its own context, buffer,
// handler and reader, and nothing else shared but the values read: every
// thread writes the bytes one thread alone writes and reads back the values
// encoded, through each reader, with the readers made on the threads
// themselves. Built under ThreadSanitizer by `./xer.sh test`, where any
// state the threads share unguarded fails the run.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AllTypesModuleDec.hpp"
#include "OSXMLBuiltinReader.hpp"
#include "OSXMLExpatReader.hpp"
#include "OSXMLLibxml2Reader.hpp"
#include "PersonnelRecordModuleDec.hpp"
#include "asn1xer.hpp"
#include "samples.h"

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 3;

// Records that differ in name, number and children; the strings live here.
struct Records {
  std::deque<std::string> text;
  std::vector<std::vector<ChildInformation>> kids;
  std::vector<PersonnelRecord> list;
  PersonnelRecords value{};

  explicit Records(int n) : kids(static_cast<size_t>(n)), list(static_cast<size_t>(n)) {
    for (int i = 0; i < n; ++i) {
      PersonnelRecord& r = list[static_cast<size_t>(i)] = personnelAnnexA;
      r.number = i % 3 == 0 ? -7 * i : 1000 * i + 51;
      text.push_back("Given" + std::to_string(i) + " & <co>");
      r.name.givenName = text.back().c_str();
      std::vector<ChildInformation>& k = kids[static_cast<size_t>(i)];
      for (int c = 0; c < i % 4; ++c) k.push_back(personnelAnnexA.children.elem[c % 2]);
      r.children = {static_cast<uint32_t>(k.size()), k.empty() ? nullptr : k.data()};
      r.m.childrenPresent = !k.empty();
    }
    value = {static_cast<uint32_t>(n), list.data()};
  }
};

// Encodes into a context of the calling thread; the text, or "" on failure.
template <typename Encode>
std::string encode(bool canonical, Encode enc) {
  ASN1CTXT c;
  rtInitContext(&c, nullptr);
  std::string out;
  int stat = xerSetEncBufPtr(&c, nullptr, 0, canonical);
  if (stat == 0 && !canonical) stat = xerEncStartDocument(&c);
  if (stat == 0) stat = enc(&c);
  if (stat == 0) stat = xerEncEndDocument(&c);
  if (stat == 0) out.assign(reinterpret_cast<const char*>(xerGetMsgPtr(&c)), static_cast<size_t>(xerGetMsgLen(&c)));
  rtFreeContext(&c);
  return out;
}

std::string encodeRecords(const PersonnelRecords& v, bool canonical) {
  return encode(canonical, [&](ASN1CTXT* c) { return xerEnc_PersonnelRecords(c, &v, nullptr); });
}

std::string encodeAllTypes(const AllTypes& v, bool canonical) {
  return encode(canonical, [&](ASN1CTXT* c) { return xerEnc_AllTypes(c, &v, nullptr); });
}

constexpr int kReaders = 3;

// Reader 0 is libxml2, 1 expat, 2 builtin.
OSXMLReader* newReader(int which, OSXMLContentHandler* h) {
  if (which == 1) return new OSXMLExpatReader(h);
  if (which == 2) return new OSXMLBuiltinReader(h);
  return new OSXMLLibxml2Reader(h);
}

// Decodes text with a reader made here; empty when the value decoded is the
// one wanted, else what went wrong.
std::string checkRecords(const std::string& text, int which, const PersonnelRecords& want) {
  ASN1XERDecodeBuffer buf(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()));
  PersonnelRecords got{};
  PersonnelRecordsSAXHandler handler(buf, &got);
  OSXMLReader* reader = newReader(which, &handler);
  const int stat = buf.decodeXML(reader);
  reader->release();
  if (stat != 0) return "PersonnelRecords: status " + std::to_string(stat);
  return xerEqual_PersonnelRecords(&got, &want) ? "" : "PersonnelRecords: another value";
}

std::string checkAllTypes(const std::string& text, int which) {
  ASN1XERDecodeBuffer buf(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()));
  AllTypes got{};
  AllTypesSAXHandler handler(buf, &got);
  OSXMLReader* reader = newReader(which, &handler);
  const int stat = buf.decodeXML(reader);
  reader->release();
  if (stat != 0) return "AllTypes: status " + std::to_string(stat);
  return xerEqual_AllTypes(&got, &allTypesSample) ? "" : "AllTypes: another value";
}

TEST(Threads, EachThreadEncodesAndDecodesAsOneThreadAlone) {
  const Records records(40);
  std::string want[2], wantAll[2];
  for (int canonical = 0; canonical < 2; ++canonical) {
    want[canonical] = encodeRecords(records.value, canonical != 0);
    wantAll[canonical] = encodeAllTypes(allTypesSample, canonical != 0);
    ASSERT_FALSE(want[canonical].empty());
    ASSERT_FALSE(wantAll[canonical].empty());
  }

  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::string& fail = failures[static_cast<size_t>(t)];
      for (int round = 0; round < kRounds && fail.empty(); ++round) {
        // Each thread starts with another form and reader, so that the
        // threads run different code at the same time.
        const bool canonical = (t + round) % 2 != 0;
        const int first = (t / 2 + round) % kReaders;
        if (encodeRecords(records.value, canonical) != want[canonical]) fail = "PersonnelRecords: other bytes";
        if (encodeAllTypes(allTypesSample, canonical) != wantAll[canonical]) fail = "AllTypes: other bytes";
        for (int k = 0; k < kReaders; ++k) {
          const int which = (first + k) % kReaders;
          if (fail.empty()) fail = checkRecords(want[canonical], which, records.value);
          if (fail.empty()) fail = checkAllTypes(wantAll[canonical], which);
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[static_cast<size_t>(t)], "") << "thread " << t;
}

}  // namespace
