#include <cstdint>
#include <cstring>

#include "rtInternal.h"

/* The heap is an arena: small requests are carved from blocks by bumping a
   pointer, large ones get a chunk of their own that can be freed and resized.
   Every allocation is preceded by a header holding its size and kind, so
   free and realloc need no search. */

namespace {

constexpr size_t kAlign = 16;
constexpr size_t kFirstBlock = 4096;
constexpr size_t kMaxBlock = 64 * 1024;
constexpr size_t kLargeLimit = 2048;  // larger requests get a chunk of their own

struct Block {
  Block* next;
  size_t size;  // bytes of the whole block, this header included
};

struct AllocHdr {
  size_t size;   // bytes requested
  size_t large;  // 1 for a chunk of its own
};

struct LargeHdr {
  LargeHdr* prev;
  LargeHdr* next;
};

static_assert(sizeof(Block) % kAlign == 0, "block header keeps alignment");
static_assert(sizeof(AllocHdr) % kAlign == 0, "allocation header keeps alignment");
static_assert(sizeof(LargeHdr) % kAlign == 0, "chunk header keeps alignment");

inline size_t roundUp(size_t n) { return (n + (kAlign - 1)) & ~(kAlign - 1); }

inline OSRTMemHeap* heapOf(void** ppvMemHeap) {
  return ppvMemHeap ? static_cast<OSRTMemHeap*>(*ppvMemHeap) : nullptr;
}

inline AllocHdr* hdrOf(void* p) {
  return reinterpret_cast<AllocHdr*>(static_cast<unsigned char*>(p) - sizeof(AllocHdr));
}

inline LargeHdr* chunkOf(void* p) {
  return reinterpret_cast<LargeHdr*>(static_cast<unsigned char*>(p) - sizeof(AllocHdr) -
                                     sizeof(LargeHdr));
}

void* allocLarge(OSRTMemHeap* h, size_t nbytes) {
  const size_t total = sizeof(LargeHdr) + sizeof(AllocHdr) + roundUp(nbytes);
  auto* c = static_cast<LargeHdr*>(h->alloc->alloc(h->alloc->arg, total));
  if (c == nullptr) return nullptr;
  c->prev = nullptr;
  c->next = static_cast<LargeHdr*>(h->large);
  if (c->next) c->next->prev = c;
  h->large = c;
  auto* a = reinterpret_cast<AllocHdr*>(c + 1);
  a->size = nbytes;
  a->large = 1;
  return a + 1;
}

void freeLarge(OSRTMemHeap* h, LargeHdr* c) {
  if (c->prev) c->prev->next = c->next;
  else h->large = c->next;
  if (c->next) c->next->prev = c->prev;
  h->alloc->free(h->alloc->arg, c);
}

void* allocSmall(OSRTMemHeap* h, size_t nbytes) {
  const size_t need = sizeof(AllocHdr) + roundUp(nbytes ? nbytes : 1);
  if (static_cast<size_t>(h->end - h->free) < need || h->free == nullptr) {
    auto* head = static_cast<Block*>(h->blocks);
    size_t size = head ? head->size * 2 : kFirstBlock;
    if (size > kMaxBlock) size = kMaxBlock;
    auto* b = static_cast<Block*>(h->alloc->alloc(h->alloc->arg, size));
    if (b == nullptr) return nullptr;
    b->next = head;
    b->size = size;
    h->blocks = b;
    h->free = reinterpret_cast<unsigned char*>(b + 1);
    h->end = reinterpret_cast<unsigned char*>(b) + size;
  }
  auto* a = reinterpret_cast<AllocHdr*>(h->free);
  a->size = nbytes;
  a->large = 0;
  h->free += need;
  h->lastSmall = a + 1;
  return a + 1;
}

}  // namespace

extern "C" {

void* rtMemHeapAlloc(void** ppvMemHeap, size_t nbytes) {
  OSRTMemHeap* h = heapOf(ppvMemHeap);
  if (h == nullptr || h->alloc == nullptr) return nullptr;
  if (nbytes > SIZE_MAX / 2) return nullptr;
  return nbytes > kLargeLimit ? allocLarge(h, nbytes) : allocSmall(h, nbytes);
}

void* rtMemHeapAllocZ(void** ppvMemHeap, size_t nbytes) {
  void* p = rtMemHeapAlloc(ppvMemHeap, nbytes);
  if (p != nullptr) std::memset(p, 0, nbytes);
  return p;
}

void* rtMemHeapRealloc(void** ppvMemHeap, void* ptr, size_t nbytes) {
  OSRTMemHeap* h = heapOf(ppvMemHeap);
  if (h == nullptr || h->alloc == nullptr) return nullptr;
  if (ptr == nullptr) return rtMemHeapAlloc(ppvMemHeap, nbytes);
  if (nbytes > SIZE_MAX / 2) return nullptr;
  AllocHdr* a = hdrOf(ptr);
  if (a->large) {
    LargeHdr* c = chunkOf(ptr);
    LargeHdr* prev = c->prev;
    LargeHdr* next = c->next;
    const size_t total = sizeof(LargeHdr) + sizeof(AllocHdr) + roundUp(nbytes);
    auto* n = static_cast<LargeHdr*>(h->alloc->realloc(h->alloc->arg, c, total));
    if (n == nullptr) return nullptr;
    if (prev) prev->next = n;
    else h->large = n;
    if (next) next->prev = n;
    auto* na = reinterpret_cast<AllocHdr*>(n + 1);
    na->size = nbytes;
    return na + 1;
  }
  const size_t cap = roundUp(a->size ? a->size : 1);
  if (nbytes <= cap) {
    a->size = nbytes;
    return ptr;
  }
  // The last small allocation can grow in place while its block has room.
  if (ptr == h->lastSmall && nbytes <= kLargeLimit &&
      static_cast<size_t>(h->end - static_cast<unsigned char*>(ptr)) >= roundUp(nbytes)) {
    h->free = static_cast<unsigned char*>(ptr) + roundUp(nbytes);
    a->size = nbytes;
    return ptr;
  }
  void* q = rtMemHeapAlloc(ppvMemHeap, nbytes);
  if (q == nullptr) return nullptr;
  std::memcpy(q, ptr, a->size);
  return q;
}

void rtMemHeapFreePtr(void** ppvMemHeap, void* ptr) {
  OSRTMemHeap* h = heapOf(ppvMemHeap);
  if (h == nullptr || ptr == nullptr) return;
  AllocHdr* a = hdrOf(ptr);
  if (a->large) {
    freeLarge(h, chunkOf(ptr));
  } else if (ptr == h->lastSmall) {
    h->free = reinterpret_cast<unsigned char*>(a);
    h->lastSmall = nullptr;
  }
}

void rtMemHeapFreeAll(void** ppvMemHeap) {
  OSRTMemHeap* h = heapOf(ppvMemHeap);
  if (h == nullptr || h->alloc == nullptr) return;
  while (h->large) freeLarge(h, static_cast<LargeHdr*>(h->large));
  auto* head = static_cast<Block*>(h->blocks);
  if (head == nullptr) return;
  // Keep the newest (largest) block for the next record.
  for (Block* b = head->next; b != nullptr;) {
    Block* next = b->next;
    h->alloc->free(h->alloc->arg, b);
    b = next;
  }
  head->next = nullptr;
  h->free = reinterpret_cast<unsigned char*>(head + 1);
  h->end = reinterpret_cast<unsigned char*>(head) + head->size;
  h->lastSmall = nullptr;
}

/* Marks: a mark is a chunk of its own, placed in the chain of chunks where
   the heap stood, holding the bump state of that moment. Chunks taken later
   are ahead of it in the chain, blocks taken later ahead of the block it
   names; a chunk taken before it stays behind it however it is resized. */
namespace {
struct MarkState {
  void* blocks;
  unsigned char* free;
  unsigned char* end;
};
}  // namespace

void* rtMemHeapMark(void** ppvMemHeap) {
  OSRTMemHeap* h = heapOf(ppvMemHeap);
  if (h == nullptr || h->alloc == nullptr) return nullptr;
  auto* m = static_cast<MarkState*>(allocLarge(h, sizeof(MarkState)));
  if (m == nullptr) return nullptr;
  m->blocks = h->blocks;
  m->free = h->free;
  m->end = h->end;
  // Nothing taken before the mark grows in place into memory after it.
  h->lastSmall = nullptr;
  return m;
}

void rtMemHeapFreeToMark(void** ppvMemHeap, void* mark) {
  OSRTMemHeap* h = heapOf(ppvMemHeap);
  if (h == nullptr || h->alloc == nullptr || mark == nullptr) return;
  LargeHdr* const markChunk = chunkOf(mark);
  while (h->large != nullptr && h->large != markChunk) freeLarge(h, static_cast<LargeHdr*>(h->large));
  const auto* m = static_cast<const MarkState*>(mark);
  auto* head = static_cast<Block*>(h->blocks);
  if (head == m->blocks) {
    h->free = m->free;
    h->end = m->end;
  } else {
    // The newest block is kept, empty, for what comes next.
    for (Block* b = head->next; b != m->blocks;) {
      Block* next = b->next;
      h->alloc->free(h->alloc->arg, b);
      b = next;
    }
    head->next = static_cast<Block*>(m->blocks);
    h->free = reinterpret_cast<unsigned char*>(head + 1);
    h->end = reinterpret_cast<unsigned char*>(head) + head->size;
  }
  h->lastSmall = nullptr;
}

}  // extern "C"

/* Releases every block and chunk; used by rtFreeContext. */
void rtMemHeapRelease(OSRTMemHeap* h) {
  if (h->alloc == nullptr) return;
  while (h->large) freeLarge(h, static_cast<LargeHdr*>(h->large));
  for (auto* b = static_cast<Block*>(h->blocks); b != nullptr;) {
    Block* next = b->next;
    h->alloc->free(h->alloc->arg, b);
    b = next;
  }
  h->blocks = nullptr;
  h->free = h->end = nullptr;
  h->lastSmall = nullptr;
}
