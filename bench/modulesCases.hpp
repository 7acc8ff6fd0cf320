// The module benchmarks: a Certificate (PKIX1Explicit88, PKIX1Implicit88)
// and an LDAPMessage (Lightweight-Directory-Access-Protocol-V3) of
// realistic size, encoded and decoded by our generated code and by asn1c's
// for the same modules, a document per value. Shared by the timing program
// (modules_bench.cpp) and the workload program (modules_workload.cpp),
// which runs a case for callgrind.sh and counts allocations.
#ifndef XERRT_BENCH_MODULESCASES_HPP
#define XERRT_BENCH_MODULESCASES_HPP

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

namespace modbench {

// Values, and so documents, per pass of each case: they differ in their
// serial number or message ID.
constexpr uint32_t kValues = 200;

// One measured case: a pass does the work once over every value.
class Case {
 public:
  virtual ~Case() = default;
  // One pass; false when it failed (error tells why).
  virtual bool pass() = 0;
  uint64_t records = 0;  // values per pass
  uint64_t bytes = 0;    // bytes of XML written or read per pass
  std::string error;     // why the case cannot run or a pass failed
};

// "<cert|ldap>/<encode|decode>/<basic|canonical>/<who>", who ours (encode),
// libxml2, expat or builtin (our decoder over that reader) or asn1c. asn1c cannot
// write a Certificate in CANONICAL (its names hold ANY): no such case.
// Each setup checks its case once: our decoders give back the values
// encoded, and asn1c's values, decoded from our documents, are ours (we
// decode asn1c's BASIC text of them back to the values encoded).
std::vector<std::string> caseNames();
std::unique_ptr<Case> makeCase(const std::string& name);

// The size of one value's documents as we write them, BASIC or CANONICAL.
size_t documentSize(bool ldap, bool canonical);

// The length of the first value's DER encoding, as asn1c writes it; -1
// when asn1c cannot read or encode it.
long derSize(bool ldap);

// The compiler and the versions of the readers, for the table.
std::string versions();

}  // namespace modbench

#endif  // XERRT_BENCH_MODULESCASES_HPP
