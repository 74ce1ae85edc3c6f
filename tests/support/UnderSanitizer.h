#pragma once
// Whether this test program was built with AddressSanitizer or ThreadSanitizer (scripts/test.sh
// --sanitize). Their allocators keep freed memory back and their checks slow every thread down, so
// a test that measures resident memory or elapsed time skips itself there, and a wait for another
// sanitized program gives it longer:
//   SKIP_WHEN_SANITIZED("measures resident memory");

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZALT_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZALT_UNDER_SANITIZER 1
#endif
#endif

namespace zalt::test {
#ifdef ZALT_UNDER_SANITIZER
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif
} // namespace zalt::test

#define SKIP_WHEN_SANITIZED(reason)                                                                \
    if (::zalt::test::kUnderSanitizer) GTEST_SKIP() << "under a sanitizer: " << (reason)
