// What the tests of the real modules share: the functions of a type as one
// codec, whole documents written in BASIC-XER or CANONICAL-XER, decoding
// through either reader (from memory or one byte a read), the round trip of
// a value, and the check of a refused document or value. A test program
// holds the code of one module family: PKIX and LDAP both define
// Attribute and AttributeValue, in C and in their handler classes.
#ifndef XERRT_TESTS_MODULETEST_HPP
#define XERRT_TESTS_MODULETEST_HPP

#include <gtest/gtest.h>

#include <string>

#include "asn1xer.hpp"
#include "gen/genTestUtil.hpp"

// The functions of one type assignment, as K in what follows.
#define XER_CODEC(T)                                                                            \
  struct T {                                                                                    \
    using C = ::T;                                                                              \
    using Handler = ::T##SAXHandler;                                                            \
    static const char* name() { return #T; }                                                    \
    static int enc(ASN1CTXT* c, const C* v, const char* n) { return xerEnc_##T(c, v, n); }      \
    static int equal(const C* a, const C* b) { return xerEqual_##T(a, b); }                     \
    static int print(FILE* f, const C* v) { return xerPrint_##T(f, v); }                        \
    static int cdec(ASN1CTXT* c, const char* rd, const std::string& d, C* v) {                  \
      return xerDecodeWith_##T(c, rd, reinterpret_cast<const unsigned char*>(d.data()), d.size(), v); \
    }                                                                                           \
  };

namespace modtest {

using gentest::canonical;
using gentest::decode;
using gentest::dump;
using gentest::encode;
using gentest::kEveryRd;
using gentest::pathOf;
using gentest::Rd;
using gentest::rdName;
using gentest::source;

// A context whose heap holds the values a test builds.
class ValueHeap {
 public:
  ValueHeap() { mOk = rtInitContext(&mCtx, nullptr) == 0; }
  ~ValueHeap() {
    if (mOk) rtFreeContext(&mCtx);
  }
  ValueHeap(const ValueHeap&) = delete;
  ValueHeap& operator=(const ValueHeap&) = delete;
  ASN1CTXT* ctx() { return &mCtx; }
  bool ok() const { return mOk; }

 private:
  ASN1CTXT mCtx{};
  bool mOk = false;
};

// Decodes doc through each reader, from memory and one byte a read, and
// hands each value to check while its memory lives.
template <class K, class F>
void decodeEach(const std::string& doc, F check) {
  for (Rd rd : kEveryRd) {
    for (bool oneByte : {false, true}) {
      SCOPED_TRACE(std::string(rdName(rd)) + (oneByte ? ", one byte a read" : ", memory"));
      auto buf = source(doc, oneByte);
      typename K::C got{};
      const int status = decode<K>(*buf, rd, &got);
      ASSERT_EQ(0, status) << rtErrStatusName(status) << "\n" << doc;
      check(got);
    }
  }
}

// v prints, and written in each rule set decodes to an equal value through
// both readers; the value decoded is written as the same bytes in the same
// rule set, and as v's CANONICAL bytes in CANONICAL-XER.
template <class K>
void roundTrip(const typename K::C& v) {
  const std::string canon = canonical<K>(v);
  EXPECT_EQ(std::string::npos, dump<K>(v).find("(print failed)"));
  for (bool canon_ : {false, true}) {
    SCOPED_TRACE(canon_ ? "canonical" : "basic");
    std::string doc;
    ASSERT_EQ(0, encode<K>(v, canon_, doc)) << dump<K>(v);
    decodeEach<K>(doc, [&](const typename K::C& got) {
      EXPECT_TRUE(K::equal(&v, &got)) << doc << "\nwant:\n" << dump<K>(v) << "got:\n" << dump<K>(got);
      std::string again;
      EXPECT_EQ(0, encode<K>(got, canon_, again));
      EXPECT_EQ(doc, again);
      EXPECT_EQ(canon, canonical<K>(got));
    });
  }
}

// doc is refused with status at the element path given, through both
// readers' C entry points.
template <class K>
void refused(const std::string& doc, int status, const std::string& path) {
  for (Rd rd : kEveryRd) {
    SCOPED_TRACE(rdName(rd));
    ValueHeap heap;
    ASSERT_TRUE(heap.ok());
    typename K::C got{};
    const int stat = K::cdec(heap.ctx(), rdName(rd), doc, &got);
    EXPECT_EQ(status, stat) << rtErrStatusName(stat) << "\n" << doc.substr(0, 400);
    EXPECT_EQ(path, pathOf(heap.ctx()));
  }
}

// doc decodes through both readers' C entry points.
template <class K>
void accepted(const std::string& doc) {
  for (Rd rd : kEveryRd) {
    SCOPED_TRACE(rdName(rd));
    ValueHeap heap;
    ASSERT_TRUE(heap.ok());
    typename K::C got{};
    const int stat = K::cdec(heap.ctx(), rdName(rd), doc, &got);
    EXPECT_EQ(0, stat) << rtErrStatusName(stat) << " at " << pathOf(heap.ctx()) << "\n"
                       << doc.substr(0, 400);
  }
}

}  // namespace modtest

#endif
