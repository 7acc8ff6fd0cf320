#ifndef XERRT_INTEROP_PEERTABLE_H
#define XERRT_INTEROP_PEERTABLE_H

// A module's values on both sides: for each row, asn1c's decoder reads our
// BASIC and CANONICAL documents of the value (or, where it refuses ours, the
// form it takes itself), asn1c's encoders write the value it read, and our
// decoders read those documents back, through both readers, as the value we
// started from; asn1c's CANONICAL bytes must be ours. What differs is
// collected per row and checked against a table of expected differences,
// each with its reason: a difference not listed fails, and so does a listed
// one that no longer occurs.
//
// A test file defines its codecs with XER_PEER_CODEC, its rows with row<K>,
// its table as an array of Expected, and instantiates the suite with
// XER_PEER_SUITE.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "interopUtil.h"

namespace peertable {

// The operations of one type named NAME for the peer.
#define XER_PEER_CODEC(T, NAME)                                                            \
  struct k_##T {                                                                           \
    using C = ::T;                                                                         \
    using Handler = ::T##SAXHandler;                                                       \
    static constexpr const char* name = NAME;                                              \
    static int enc(ASN1CTXT* c, const C* v, const char* n) { return xerEnc_##T(c, v, n); } \
    static int equal(const C* a, const C* b) { return xerEqual_##T(a, b); }                \
    static int print(FILE* f, const C* v) { return xerPrint_##T(f, v); }                   \
  };

// What may differ between asn1c and us for one value.
const char* const kRefusesBasic = "asn1c refuses our BASIC document";
const char* const kRefusesCanonical = "asn1c refuses our CANONICAL document";
const char* const kCannotWriteBasic = "asn1c cannot write BASIC";
const char* const kCannotWriteCanonical = "asn1c cannot write CANONICAL";
const char* const kReadsBasicOther = "asn1c's BASIC document reads back as another value";
const char* const kReadsCanonicalOther = "asn1c's CANONICAL document reads back as another value";
const char* const kCanonicalBytes = "asn1c's CANONICAL bytes are not ours";

template <class K>
std::string ours(const typename K::C& v, bool canonical) {
  return interop::encode(&K::enc, v, canonical);
}

// The lines of the printed values from the first that differs, a few each.
inline std::string firstDifference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string la, lb, context;
  while (std::getline(a, la) && std::getline(b, lb) && la == lb) context = la;
  std::string out = "after: " + context + "\nwant:  " + la + "\n";
  for (int i = 0; i < 3 && std::getline(a, la); ++i) out += "       " + la + "\n";
  out += "got:   " + lb + "\n";
  for (int i = 0; i < 3 && std::getline(b, lb); ++i) out += "       " + lb + "\n";
  return out;
}

// Whether every reader takes doc as want; the first failure into why.
template <class K>
bool readsAs(const std::string& doc, const typename K::C& want, std::string& why) {
  for (interop::ReaderKind kind : interop::kEveryReader) {
    interop::Decoded<typename K::C, typename K::Handler> got(doc, kind);
    if (got.status != 0) {
      why = std::string(interop::readerName(kind)) + " refuses it: " + got.error;
      return false;
    }
    if (!K::equal(&want, &got.value)) {
      why = std::string(interop::readerName(kind)) + " reads another value:\n" +
            firstDifference(interop::printed(&K::print, want),
                            interop::printed(&K::print, got.value));
      return false;
    }
  }
  return true;
}

// The differences seen for v, each with what shows it. asn1c reads our
// BASIC and CANONICAL documents of v, or else peerInput alone: v in the
// form asn1c itself takes, where it refuses ours.
template <class K>
std::map<std::string, std::string> observe(const typename K::C& v, const char* peerInput) {
  std::map<std::string, std::string> seen;
  const std::string canonical = ours<K>(v, true);
  for (bool canon : {false, true}) {
    if (peerInput != nullptr && canon) break;
    const std::string doc = peerInput != nullptr ? peerInput : canon ? canonical : ours<K>(v, false);
    const interop::PeerRun run = interop::runPeer(K::name, doc);
    if (run.exitCode == interop::PeerRun::DECODE_FAILED) {
      seen[canon ? kRefusesCanonical : kRefusesBasic] = doc + "\n" + run.err;
      continue;
    }
    if (run.exitCode < 0 || run.exitCode == 1 || run.exitCode == 2)
      throw std::runtime_error("the peer failed: " + run.err);
    std::string why;
    if (!run.hasBasic)
      seen[kCannotWriteBasic] = doc + "\n" + run.err;
    else if (!readsAs<K>(run.basic, v, why))
      seen[kReadsBasicOther] = run.basic + "\n" + why;
    if (!run.hasCanonical) {
      seen[kCannotWriteCanonical] = doc + "\n" + run.err;
    } else {
      if (!readsAs<K>(run.canonical, v, why)) seen[kReadsCanonicalOther] = run.canonical + "\n" + why;
      if (run.canonical != canonical)
        seen[kCanonicalBytes] = "ours:  " + canonical + "\nasn1c: " + run.canonical;
    }
  }
  return seen;
}

// Storage for what the values of a row point into.
struct Store {
  std::vector<std::shared_ptr<void>> keep;
  template <class T>
  T* array(std::vector<T> items) {
    auto p = std::make_shared<std::vector<T>>(std::move(items));
    keep.push_back(p);
    return p->empty() ? nullptr : p->data();
  }
  template <class T>
  T* one(const T& item) {
    return array<T>({item});
  }
  // Octets as the counted strings hold them.
  const unsigned char* octets(const std::string& s) {
    auto p = std::make_shared<std::string>(s);
    keep.push_back(p);
    return reinterpret_cast<const unsigned char*>(p->data());
  }
};

// A list type's value from its items.
template <class L>
using ItemOf = std::remove_reference_t<decltype(*std::declval<L&>().elem)>;
template <class L>
L list(Store& st, std::vector<ItemOf<L>> items) {
  L l{};
  l.n = static_cast<uint32_t>(items.size());
  l.elem = st.array(std::move(items));
  return l;
}

struct Row {
  const char* name;
  std::function<std::map<std::string, std::string>(Store&)> observe;
};

template <class K>
Row row(const char* name, std::function<typename K::C(Store&)> make,
        const char* peerInput = nullptr) {
  return {name, [make, peerInput](Store& st) { return observe<K>(make(st), peerInput); }};
}

struct Expected {
  const char* row;
  const char* difference;
  const char* reason;
};

// One row against the table.
template <size_t N>
void check(const Row& r, const Expected (&table)[N]) {
  Store st;
  const auto seen = r.observe(st);
  std::set<std::string> listed;
  for (const Expected& e : table) {
    if (std::string(e.row) != r.name) continue;
    listed.insert(e.difference);
    EXPECT_EQ(1u, seen.count(e.difference))
        << "listed but no longer seen: " << e.difference << " (" << e.reason << ")";
  }
  for (const auto& d : seen)
    EXPECT_EQ(1u, listed.count(d.first)) << "not listed: " << d.first << "\n" << d.second;
}

// Every row of the table names a row that exists.
template <size_t N>
void checkTableNamesRows(const std::vector<Row>& rows, const Expected (&table)[N]) {
  std::set<std::string> names;
  for (const Row& r : rows) EXPECT_TRUE(names.insert(r.name).second) << "two rows named " << r.name;
  for (const Expected& e : table) EXPECT_EQ(1u, names.count(e.row)) << "no row named " << e.row;
}

inline std::string testName(const char* row) {
  std::string n = row;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

}  // namespace peertable

// The parameterized suite SUITE over ROWS() (a function returning the
// rows) against TABLE.
#define XER_PEER_SUITE(SUITE, ROWS, TABLE)                                                 \
  class SUITE : public ::testing::TestWithParam<size_t> {};                                \
  TEST_P(SUITE, BothWays) { peertable::check(ROWS()[GetParam()], TABLE); }                 \
  TEST(SUITE##Table, NamesRows) { peertable::checkTableNamesRows(ROWS(), TABLE); }         \
  INSTANTIATE_TEST_SUITE_P(Rows, SUITE, ::testing::Range<size_t>(0, ROWS().size()),        \
                           [](const ::testing::TestParamInfo<size_t>& i) {                 \
                             return peertable::testName(ROWS()[i.param].name);             \
                           })

#endif  // XERRT_INTEROP_PEERTABLE_H
