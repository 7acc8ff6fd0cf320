// Values and the library's documents for the record benchmarks.
#include "recordsData.hpp"

#include <cstdio>
#include <deque>
#include <string>

#include "samples.h"

namespace recbench {

namespace {

const char* const kGiven[] = {"John", "Mary", "Ralph",    "Susan",     "Alexander", "Eve",
                              "Christopher", "Li", "Margaret", "Oluwaseun", "Anna", "Bob"};
const char* const kFamily[] = {"Smith", "Jones", "Doe", "Fitzgerald-Hughes", "Nguyen",
                               "O'Brien", "Kowalski", "Ng", "Papadopoulos", "Lee"};
// One title with a character that must be escaped.
const char* const kTitles[] = {"Director", "Engineer", "R&D Manager", "Clerk",
                               "Senior Vice President of Operations", "Analyst"};
const char* const kInitials[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                 "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};

template <typename T, size_t N>
constexpr size_t countOf(const T (&)[N]) {
  return N;
}

// Text that lives as long as the program: a deque never moves its elements.
const char* keep(std::deque<std::string>& pool, std::string s) {
  pool.push_back(std::move(s));
  return pool.back().c_str();
}

const char* date(std::deque<std::string>& pool, uint32_t seed) {
  char d[9];
  const unsigned year = 1940 + seed % 80, month = 1 + (seed / 7) % 12, day = 1 + (seed / 3) % 28;
  snprintf(d, sizeof d, "%04u%02u%02u", year, month, day);
  return keep(pool, d);
}

Name name(uint32_t seed, const char* family) {
  return {kGiven[seed % countOf(kGiven)], kInitials[(seed * 7) % 26],
          family != nullptr ? family : kFamily[(seed / 3) % countOf(kFamily)]};
}

struct PersonnelStore {
  std::deque<std::string> text;
  std::vector<PersonnelRecord> records;
  std::vector<std::vector<ChildInformation>> children;
  PersonnelRecords value{};
};

PersonnelStore* buildPersonnel() {
  auto* s = new PersonnelStore;
  s->records.resize(kPersonnelRecords);
  s->children.resize(kPersonnelRecords);
  for (uint32_t i = 0; i < kPersonnelRecords; ++i) {
    PersonnelRecord& r = s->records[i];
    r.name = name(i * 5 + 1, nullptr);
    r.title = kTitles[i % countOf(kTitles)];
    // Short and long numbers, now and then a negative one.
    r.number = static_cast<EmployeeNumber>(i % 7 == 3 ? -static_cast<int32_t>(i * 31)
                                           : i % 5 == 0 ? 2000000000 - static_cast<int32_t>(i)
                                                        : static_cast<int32_t>((i * 7919u) % 100000u));
    r.dateOfHire = date(s->text, i * 13 + 5);
    r.nameOfSpouse = name(i * 3 + 2, r.name.familyName);
    std::vector<ChildInformation>& kids = s->children[i];
    kids.resize(i % 5);
    for (uint32_t k = 0; k < kids.size(); ++k) {
      kids[k].name = name(i * 11 + k, r.name.familyName);
      kids[k].dateOfBirth = date(s->text, i * 17 + k * 5);
    }
    r.m.childrenPresent = !kids.empty();
    r.children.n = static_cast<uint32_t>(kids.size());
    r.children.elem = kids.empty() ? nullptr : kids.data();
  }
  s->value.n = kPersonnelRecords;
  s->value.elem = s->records.data();
  return s;
}

struct AllTypesStore {
  std::deque<std::string> text;
  std::deque<std::vector<unsigned char>> bytes;
  std::deque<std::vector<int32_t>> lists;
  std::vector<AllTypes> values;
};

const char* const kUtf8[] = {
    "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 & <ok>",
    "plain ASCII text of a moderate length",
    "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1",
    "a > b",
    "",
    "Stra\303\237e 12, 10115 Berlin",  // the octal escapes stop before the "e"
};
const char* const kGenTimes[] = {"20240229123456.789Z", "19991231235959Z", "20380119031408Z",
                                 "20240229123456"};
const double kReals[] = {-2.5, -1.5e-7, 3.141592653589793, 6.02214076e23, 1e-300,
                         0.1, 123456.789, -9.87654321e-5, 2.2250738585072014e-308, 1e300};

AllTypesStore* buildAllTypes() {
  auto* s = new AllTypesStore;
  s->values.resize(kAllTypesValues);
  for (uint32_t i = 0; i < kAllTypesValues; ++i) {
    AllTypes v = allTypesSample;
    v.int32 = static_cast<int32_t>(i * 2654435761u);
    v.int64 = static_cast<int64_t>(static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull);
    // Within 64 bits, which is as far as asn1c's INTEGER decoder goes.
    v.bigInt = keep(s->text, std::to_string(static_cast<int64_t>(i) * -1000000007ll * (i % 3 + 1)));
    v.flag = static_cast<uint8_t>(i & 1);
    v.colour = static_cast<Colour>(i % 3);
    v.real = kReals[i % countOf(kReals)] * (1 + i / countOf(kReals));
    std::vector<unsigned char>& oct = s->bytes.emplace_back(1 + i % 24);
    for (size_t k = 0; k < oct.size(); ++k) oct[k] = static_cast<unsigned char>(i * 37 + k * 101);
    v.octets.octetCount = static_cast<uint32_t>(oct.size());
    v.octets.data = oct.data();
    std::vector<unsigned char>& bits = s->bytes.emplace_back(8);
    for (size_t k = 0; k < bits.size(); ++k) bits[k] = static_cast<unsigned char>(i * 53 + k * 29);
    v.bits.bitCount = 1 + i % 61;
    v.bits.data = bits.data();
    v.oid.arcCount = 3 + i % 6;
    v.oid.arcs[0] = i % 3;
    // Under arc 0 or 1 the second arc is below 40; asn1c refuses 39 there.
    v.oid.arcs[1] = v.oid.arcs[0] < 2 ? i % 39 : 100 + i;
    for (uint32_t k = 2; k < v.oid.arcCount; ++k) v.oid.arcs[k] = (i * 977 + k * 131071) % 1000000;
    v.relOid.arcCount = 1 + i % 5;
    for (uint32_t k = 0; k < v.relOid.arcCount; ++k) v.relOid.arcs[k] = (i * 7 + k) * (k + 1) * 1013;
    v.utf8 = kUtf8[i % countOf(kUtf8)];
    v.bmp.charCount = 1 + i % allTypesSample.bmp.charCount;
    v.univ.charCount = 1 + i % allTypesSample.univ.charCount;
    v.genTime = kGenTimes[i % countOf(kGenTimes)];
    v.m.utcTimePresent = 0;
    v.m.openPresent = 0;
    v.m.optIntPresent = i % 2;
    v.optInt = static_cast<int32_t>(i) - 500;
    std::vector<int32_t>& list = s->lists.emplace_back(i % 9);
    for (size_t k = 0; k < list.size(); ++k) list[k] = static_cast<int32_t>((i + 1) * (k + 3) * 7777) - 1000000;
    v.list.n = static_cast<uint32_t>(list.size());
    v.list.elem = list.empty() ? nullptr : list.data();
    s->values[i] = v;
  }
  return s;
}

// Writes each value as one document into a growable buffer and keeps the
// bytes. Empty text when the library fails.
template <typename Encode>
Documents writeDocuments(size_t count, bool canonical, Encode encode) {
  Documents d;
  ASN1CTXT c;
  rtInitContext(&c, nullptr);
  d.offsets.push_back(0);
  for (size_t i = 0; i < count; ++i) {
    if (xerSetEncBufPtr(&c, nullptr, 0, canonical) != 0 || encode(&c, i) != 0) {
      d = Documents();
      break;
    }
    d.text.append(reinterpret_cast<const char*>(xerGetMsgPtr(&c)), static_cast<size_t>(xerGetMsgLen(&c)));
    d.offsets.push_back(d.text.size());
  }
  rtFreeContext(&c);
  return d;
}

}  // namespace

const PersonnelRecords& personnelRecords() {
  static const PersonnelStore* s = buildPersonnel();
  return s->value;
}

const std::vector<AllTypes>& allTypesValues() {
  static const AllTypesStore* s = buildAllTypes();
  return s->values;
}

int encodePersonnel(ASN1CTXT* pctxt, const PersonnelRecords& records, bool canonical) {
  int stat = canonical ? 0 : xerEncStartDocument(pctxt);
  if (stat == 0) stat = xerEnc_PersonnelRecords(pctxt, &records, nullptr);
  if (stat == 0) stat = xerEncEndDocument(pctxt);
  return stat;
}

int encodeAllTypes(ASN1CTXT* pctxt, const AllTypes& value, bool canonical) {
  int stat = canonical ? 0 : xerEncStartDocument(pctxt);
  if (stat == 0) stat = xerEnc_AllTypes(pctxt, &value, nullptr);
  if (stat == 0) stat = xerEncEndDocument(pctxt);
  return stat;
}

// Both forms at the first call, as one static each: the threads benchmark
// sets up its cases on many threads at once.
const Documents& personnelDocument(bool canonical) {
  static const Documents d[2] = {
      writeDocuments(1, false, [](ASN1CTXT* c, size_t) { return encodePersonnel(c, personnelRecords(), false); }),
      writeDocuments(1, true, [](ASN1CTXT* c, size_t) { return encodePersonnel(c, personnelRecords(), true); })};
  return d[canonical];
}

const Documents& allTypesDocuments(bool canonical) {
  static const Documents d[2] = {
      writeDocuments(kAllTypesValues, false,
                     [](ASN1CTXT* c, size_t i) { return encodeAllTypes(c, allTypesValues()[i], false); }),
      writeDocuments(kAllTypesValues, true,
                     [](ASN1CTXT* c, size_t i) { return encodeAllTypes(c, allTypesValues()[i], true); })};
  return d[canonical];
}

}  // namespace recbench
