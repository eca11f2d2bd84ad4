#pragma once
// Which run-time checkers the test build has. The address checker reserves a
// huge address space of its own, so tests that cap the address space of a
// dying child run only without it.

#if defined(__SANITIZE_ADDRESS__)  // GCC
#define ZR_ADDRESS_CHECKER 1
#elif defined(__has_feature)       // clang
#if __has_feature(address_sanitizer)
#define ZR_ADDRESS_CHECKER 1
#endif
#endif
