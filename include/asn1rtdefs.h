#ifndef ASN1RTDEFS_H
#define ASN1RTDEFS_H

#include <stddef.h>
#include <stdint.h>

/* Marks the functions and data that the library exports; everything else is
   hidden when the library is built as a shared object. */
#if defined(_WIN32) && defined(XERRT_SHARED)
#  ifdef XERRT_BUILDING
#    define XER_API __declspec(dllexport)
#  else
#    define XER_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define XER_API __attribute__((visibility("default")))
#else
#  define XER_API
#endif

#ifdef __cplusplus
#  define XER_INLINE inline
#else
#  define XER_INLINE static inline
#endif

#define XERRT_VERSION_MAJOR 0
#define XERRT_VERSION_MINOR 1
#define XERRT_VERSION_PATCH 0

#endif /* ASN1RTDEFS_H */
