#ifndef XERRT_TESTUTIL_H
#define XERRT_TESTUTIL_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "asn1xer.h"

// The unit text that a function of rtxersrc records.
inline std::string unit(const char* name) { return std::string("..\\..\\rtxersrc\\") + name; }

// The units of the recorded trace, innermost first.
inline std::vector<std::string> trace(const ASN1CTXT& c) {
  std::vector<std::string> t;
  for (unsigned i = 0; i < c.errorInfo.stkx; ++i) t.push_back(c.errorInfo.stack[i].module);
  return t;
}

// The units of this library in the trace, without the base layer's.
inline std::vector<std::string> xerTrace(const ASN1CTXT& c) {
  std::vector<std::string> t;
  for (const auto& m : trace(c))
    if (m.find("rtxersrc") != std::string::npos) t.push_back(m);
  return t;
}

// The unit that recorded last: the outermost of the trace.
inline std::string outerUnit(const ASN1CTXT& c) {
  return c.errorInfo.stkx == 0 ? std::string() : c.errorInfo.stack[c.errorInfo.stkx - 1].module;
}

// Bytes as upper-case hex pairs, for failure messages that show controls.
inline std::string hex(const std::string& s) {
  std::string r;
  char b[4];
  for (unsigned char ch : s) {
    std::snprintf(b, sizeof b, "%02X ", ch);
    r += b;
  }
  return r;
}

// An allocator whose n-th allocation (counting from 1) fails; 0 never fails.
// Pass &alloc.ops as the initArg of rtInitContext.
struct FailingHeap {
  OSRTAllocator ops{};
  long failAt = 0;
  long calls = 0;
  long live = 0;  // allocations not yet freed
  FailingHeap() {
    ops.alloc = [](void* a, size_t n) -> void* {
      auto* h = static_cast<FailingHeap*>(a);
      if (++h->calls == h->failAt) return nullptr;
      void* p = std::malloc(n ? n : 1);
      if (p) ++h->live;
      return p;
    };
    ops.realloc = [](void* a, void* p, size_t n) -> void* {
      auto* h = static_cast<FailingHeap*>(a);
      if (++h->calls == h->failAt) return nullptr;
      if (!p) {
        void* q = std::malloc(n ? n : 1);
        if (q) ++h->live;
        return q;
      }
      return std::realloc(p, n ? n : 1);
    };
    ops.free = [](void* a, void* p) {
      auto* h = static_cast<FailingHeap*>(a);
      if (p) { --h->live; std::free(p); }
    };
    ops.arg = this;
  }
};

// A stream device that records every write it is given. Attached with a
// staging size of 0, each rtWriteBytes call arrives as one write. It must
// outlive the stream: releasing the context closes the stream through it.
struct RecordingStream {
  std::vector<std::string> writes;
  int failAfter = -1;  // writes accepted before the device fails; -1 never
  int flushes = 0;
  OSRTStreamOps ops{};
  RecordingStream() {
    ops.write = [](void* h, const unsigned char* d, size_t n) -> int {
      auto* s = static_cast<RecordingStream*>(h);
      if (s->failAfter >= 0 && (int)s->writes.size() >= s->failAfter) return ERR_WRITE_FAILED;
      s->writes.emplace_back(reinterpret_cast<const char*>(d), n);
      return 0;
    };
    ops.flush = [](void* h) -> int { ++static_cast<RecordingStream*>(h)->flushes; return 0; };
    ops.close = nullptr;
  }
  std::string all() const {
    std::string s;
    for (const auto& w : writes) s += w;
    return s;
  }
};

// Closes the stream of a context when it goes out of scope; declared after the
// RecordingStream, it runs before the device is destroyed, early returns included.
struct StreamGuard {
  ASN1CTXT* c;
  ~StreamGuard() { rtStreamClose(c); }
};

// A fixture that owns one context with a growable output buffer.
struct Ctxt : ::testing::Test {
  ASN1CTXT c{};       // zeroed, so TearDown is safe even if SetUp failed
  std::string text;   // keeps the installed decode text alive
  void SetUp() override { ASSERT_EQ(0, rtInitContext(&c, nullptr)); }
  void TearDown() override { rtFreeContext(&c); }
  int encInit(bool canonical = false) { return xerSetEncBufPtr(&c, nullptr, 0, canonical ? 1 : 0); }
  std::string out() const {
    return std::string(reinterpret_cast<const char*>(c.msgBuffer.data), c.msgBuffer.index);
  }
  int setText(const std::string& t) {
    text = t;
    return xerSetDecBufPtr(&c, reinterpret_cast<const unsigned char*>(text.c_str()),
                           static_cast<uint32_t>(text.size()));
  }
};

#endif
