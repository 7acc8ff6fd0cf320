// PersonnelRecord and PersonnelRecords between our generated code and the
// asn1c peer: the peer reads our BASIC-XER and CANONICAL-XER and writes
// both forms again, we read those back to the value we encoded, and our
// CANONICAL-XER bytes are the peer's.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "PersonnelRecordModuleDec.hpp"
#include "interopUtil.h"
#include "samples.h"

using namespace interop;

namespace {

bool copyRecordField(const char* field, const PersonnelRecord& from, PersonnelRecord& to) {
  const std::string f = field;
  if (f == "name") {
    to.name = from.name;
  } else if (f == "title") {
    to.title = from.title;
  } else if (f == "number") {
    to.number = from.number;
  } else if (f == "dateOfHire") {
    to.dateOfHire = from.dateOfHire;
  } else if (f == "nameOfSpouse") {
    to.nameOfSpouse = from.nameOfSpouse;
  } else if (f == "children") {
    to.children = from.children;
    to.m.childrenPresent = from.m.childrenPresent;
  } else {
    return false;
  }
  return true;
}

bool copyRecordsField(const char*, const PersonnelRecords&, PersonnelRecords&) { return false; }

int printRecords(FILE* out, const PersonnelRecords* v) {
  int stat = std::fprintf(out, "%u records\n", v->n) < 0 ? -1 : 0;
  for (uint32_t k = 0; k < v->n; ++k) {
    if (xerPrint_PersonnelRecord(out, &v->elem[k]) != 0) stat = -1;
  }
  return stat;
}

const Codec<PersonnelRecord, PersonnelRecordSAXHandler> kRecord{
    "PersonnelRecord", xerEnc_PersonnelRecord, xerEqual_PersonnelRecord, xerPrint_PersonnelRecord,
    copyRecordField, "<children/>"};
const Codec<PersonnelRecords, PersonnelRecordsSAXHandler> kRecords{
    "PersonnelRecords", xerEnc_PersonnelRecords, xerEqual_PersonnelRecords, printRecords,
    copyRecordsField, "<children/>"};

// children is DEFAULT {}: present when there are children.
PersonnelRecord withChildren(PersonnelRecord r, std::vector<ChildInformation> kids) {
  r.m.childrenPresent = !kids.empty();
  r.children.n = static_cast<uint32_t>(kids.size());
  r.children.elem = kids.empty() ? nullptr : keep(std::move(kids));
  return r;
}

PersonnelRecord withNumber(int32_t n) {
  PersonnelRecord r = personnelAnnexA;
  r.number = n;
  return r;
}

struct RecordRow {
  const char* name;
  PersonnelRecord value;
  Expect expect;       // for both of our forms
  const char* reason;  // why the peer falls short, where it does
  // For our CANONICAL-XER, where it differs from expect.
  const Expect* fromCanonical = nullptr;
};

// A record without children: our BASIC-XER leaves the DEFAULT component
// out, and so does the peer's CANONICAL-XER of what it read; our
// CANONICAL-XER writes it, <children/>, and the peer, having read it, writes
// it again as <children></children>.
const char kNoChildren[] =
    "the peer leaves out a DEFAULT component it did not read, which our CANONICAL-XER writes "
    "(<children/>); read from there, it writes it again as <children></children>";

TEST(PersonnelPeer, Records) {
  const ChildInformation a{{"Ann", "Q", "Smith"}, "20000101"};
  const ChildInformation b{{"Bob", "R", "Smith"}, "20011231"};
  const ChildInformation c{{"Cy", "S", "Smith-Jones"}, "20020229"};

  PersonnelRecord markup = personnelAnnexA;
  markup.name = {"A&B", "<", "O'Brien \"Jr\" > x"};
  markup.title = "R&D <Head> & \"Chief\" 'Officer'";
  markup.nameOfSpouse = {"&amp;", "'", "\""};

  PersonnelRecord empty = withChildren(personnelAnnexA, {{{"", "", ""}, ""}});
  empty.name = {"", "", ""};
  empty.title = "";
  empty.dateOfHire = "";
  empty.nameOfSpouse = {"", "", ""};

  PersonnelRecord spaces = personnelAnnexA;
  spaces.title = "  Director  of  Things  ";
  spaces.name.givenName = " ";

  const RecordRow rows[] = {
      {"Annex A", personnelAnnexA, kAgrees, ""},
      {"no children", withChildren(personnelAnnexA, {}), kAgreesButDefault, kNoChildren,
       &kAgreesButEmpty},
      {"one child", withChildren(personnelAnnexA, {a}), kAgrees, ""},
      {"several children", withChildren(personnelAnnexA, {a, b, c, a, b}), kAgrees, ""},
      {"number INT32_MIN", withNumber(std::numeric_limits<int32_t>::min()), kAgrees, ""},
      {"number INT32_MAX", withNumber(std::numeric_limits<int32_t>::max()), kAgrees, ""},
      {"number 0", withNumber(0), kAgrees, ""},
      {"number -1", withNumber(-1), kAgrees, ""},
      {"markup and quotes", markup, kAgrees, ""},
      {"empty strings", empty, kAgreesButEmpty,
       "the peer writes empty content as <a></a> in CANONICAL-XER, we as <a/>"},
      {"spaces kept", spaces, kAgrees, ""},
  };
  for (const RecordRow& row : rows) {
    SCOPED_TRACE(row.name);
    if (!(row.expect == kAgrees)) {
      EXPECT_STRNE("", row.reason) << "a row where the peer falls short says why";
    }
    checkRow(kRecord, row.value, row.expect, nullptr, row.fromCanonical);
  }
}

struct BulkRow {
  const char* name;
  std::vector<PersonnelRecord> records;
  Expect expect;
  const char* reason;
  const Expect* fromCanonical = nullptr;
};

TEST(PersonnelPeer, BulkDocuments) {
  PersonnelRecord second = withChildren(withNumber(52), {});
  second.name = {"Jane", "Q", "Doe"};
  PersonnelRecord third = withNumber(std::numeric_limits<int32_t>::max());
  third.title = "Clerk & <Typist>";
  std::vector<PersonnelRecord> many;
  for (int32_t k = 0; k < 200; ++k) many.push_back(k % 3 ? withNumber(k) : second);

  const BulkRow rows[] = {
      {"one record", {personnelAnnexA}, kAgrees, ""},
      {"several records", {personnelAnnexA, second, third, personnelAnnexA}, kAgreesButDefault,
       kNoChildren, &kAgreesButEmpty},
      {"200 records", many, kAgreesButDefault, kNoChildren, &kAgreesButEmpty},
      {"no records", {}, kAgreesButEmpty,
       "the peer writes empty content as <a></a> in CANONICAL-XER, we as <a/>"},
  };
  for (const BulkRow& row : rows) {
    SCOPED_TRACE(row.name);
    if (!(row.expect == kAgrees)) {
      EXPECT_STRNE("", row.reason) << "a row where the peer falls short says why";
    }
    std::vector<PersonnelRecord> copy = row.records;
    PersonnelRecords v{static_cast<uint32_t>(copy.size()), copy.empty() ? nullptr : copy.data()};
    checkRow(kRecords, v, row.expect, nullptr, row.fromCanonical);
  }
}

}  // namespace
