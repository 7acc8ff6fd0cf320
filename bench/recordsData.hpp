// The values and documents the record benchmarks and the workload program
// share: a fixed, deterministic set of PersonnelRecords and of AllTypes
// values, their encodings by the library, and the cases measured on them.
#ifndef XERRT_BENCH_RECORDSDATA_HPP
#define XERRT_BENCH_RECORDSDATA_HPP

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "AllTypesModule.h"
#include "PersonnelRecordModule.h"

namespace recbench {

// Records in the PersonnelRecords document, and AllTypes values.
constexpr uint32_t kPersonnelRecords = 2000;
constexpr uint32_t kAllTypesValues = 1000;

// The records, built once: names, titles, numbers and dates vary with the
// index, and each record has 0 to 4 children (2 on average, as in the
// Annex A record). Every value is one that asn1c's code carries as well.
const PersonnelRecords& personnelRecords();

// The AllTypes values, built once, every field varied. What asn1c cannot
// carry (an INTEGER beyond 64 bits, an open type, a UTCTime in CANONICAL-XER)
// is left out, so that both sides work on the same values.
const std::vector<AllTypes>& allTypesValues();

// Documents as the library writes them: one PersonnelRecords document, or
// one document per AllTypes value. BASIC-XER documents start with the XML
// declaration, CANONICAL-XER ones have none.
struct Documents {
  std::string text;             // all documents, one after the other
  std::vector<size_t> offsets;  // where each starts, and the end of the last
  size_t count() const { return offsets.empty() ? 0 : offsets.size() - 1; }
  const char* data(size_t i) const { return text.data() + offsets[i]; }
  size_t size(size_t i) const { return offsets[i + 1] - offsets[i]; }
};
// Empty text when the library fails to write them.
const Documents& personnelDocument(bool canonical);
const Documents& allTypesDocuments(bool canonical);

// Writes the documents with the library into the context's buffer, set up
// by the caller; 0 or the failing status.
int encodePersonnel(ASN1CTXT* pctxt, const PersonnelRecords& records, bool canonical);
int encodeAllTypes(ASN1CTXT* pctxt, const AllTypes& value, bool canonical);

// One measured case: a pass does the work once over the whole data set.
class Case {
 public:
  virtual ~Case() = default;
  // One pass; false when it failed (error() tells why).
  virtual bool pass() = 0;
  // Per pass: the records (PersonnelRecord or AllTypes values) and the
  // bytes of XML written or read.
  uint64_t records = 0;
  uint64_t bytes = 0;
  // Why the case cannot run, or why a pass failed; empty when it works.
  std::string error;
  // What the setup found worth telling beside the rates; often empty.
  std::string note;
  // Allocations made so far through the allocator of the case's context
  // (its heap and buffers), for the decode cases; each case counts its own.
  uint64_t contextAllocs = 0;
};

// The cases, by name: "<type>/<encode|decode>/<basic|canonical>/<who>" with
// type personnel or alltypes, and who one of
//   encode: ours, asn1c, floor (hand-written, the same bytes as ours)
//   decode: libxml2, expat, builtin (ours over the reader), libxml2-empty
//           and expat-empty (the reader library alone with empty callbacks,
//           set up as our reader sets it up), builtin-empty (the builtin
//           reader with an empty content handler: it has no library under
//           it), libxml2-adapter and expat-adapter (our reader with an
//           empty content handler), asn1c.
// Each setup checks its case once and sets error when it fails: the bytes
// written equal the library's, the values decoded equal those encoded, and
// asn1c's values, decoded from our documents, are the ones we encoded.
std::vector<std::string> caseNames();
std::unique_ptr<Case> makeCase(const std::string& name);

// True when asn1c's code is built in.
bool havePeer();

// The compiler and the versions of the reader libraries, for the table.
std::string versions();

}  // namespace recbench

#endif  // XERRT_BENCH_RECORDSDATA_HPP
