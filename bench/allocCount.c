/* Counting replacements of the allocation functions; see allocCount.h.
   Defined in the executable, they take the place of glibc's for every
   library it loads (libxml2, libexpat, libstdc++'s operator new) and for
   glibc's own calls (strdup, fopen). Every allocating function glibc lets a
   program replace is here, so no block comes from one allocator and goes back to
   another. The benchmarks run on one thread, and the count is only read
   around a timed loop; the relaxed atomic increment keeps a stray thread
   from being undefined behaviour. */
#include "allocCount.h"

#include <errno.h>
#include <stddef.h>

#ifdef XERRT_BENCH_NO_ALLOC_COUNT

unsigned long long allocCount(void) { return 0; }
int allocCounting(void) { return 0; }

#else

extern void* __libc_malloc(size_t n);
extern void* __libc_calloc(size_t n, size_t size);
extern void* __libc_realloc(void* p, size_t n);
extern void* __libc_memalign(size_t alignment, size_t n);
extern void* __libc_valloc(size_t n);
extern void* __libc_pvalloc(size_t n);
extern void __libc_free(void* p);

static unsigned long long allocs;

static void count(void) { __atomic_fetch_add(&allocs, 1, __ATOMIC_RELAXED); }

unsigned long long allocCount(void) { return __atomic_load_n(&allocs, __ATOMIC_RELAXED); }

int allocCounting(void) { return 1; }

void* malloc(size_t n) {
  count();
  return __libc_malloc(n);
}

void* calloc(size_t n, size_t size) {
  count();
  return __libc_calloc(n, size);
}

/* A realloc counts as an allocation: it may move the block. A realloc to 0
   of a block frees it and is not counted. */
void* realloc(void* p, size_t n) {
  if (p == NULL || n != 0) count();
  return __libc_realloc(p, n);
}

void free(void* p) { __libc_free(p); }

void* memalign(size_t alignment, size_t n) {
  count();
  return __libc_memalign(alignment, n);
}

void* aligned_alloc(size_t alignment, size_t n) {
  count();
  return __libc_memalign(alignment, n);
}

void* valloc(size_t n) {
  count();
  return __libc_valloc(n);
}

void* pvalloc(size_t n) {
  count();
  return __libc_pvalloc(n);
}

int posix_memalign(void** out, size_t alignment, size_t n) {
  void* p;
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  count();
  p = __libc_memalign(alignment, n);
  if (p == NULL) return ENOMEM;
  *out = p;
  return 0;
}

#endif /* XERRT_BENCH_NO_ALLOC_COUNT */
