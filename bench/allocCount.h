/* Heap calls counted in the benchmark binaries: malloc, calloc, realloc and
   the aligned allocators are replaced there by versions that count each
   call and pass it on to glibc's own (this glibc has no malloc hooks).
   free is replaced too, uncounted. */
#ifndef XERRT_BENCH_ALLOCCOUNT_H
#define XERRT_BENCH_ALLOCCOUNT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Allocations (malloc, calloc, realloc but to size 0, the aligned and
   page-aligned ones) made so far. */
unsigned long long allocCount(void);

/* Non-zero when the calls are counted: not in a sanitizer build, whose
   run-time has replaced the allocation functions itself. */
int allocCounting(void);

#ifdef __cplusplus
}
#endif

#endif /* XERRT_BENCH_ALLOCCOUNT_H */
