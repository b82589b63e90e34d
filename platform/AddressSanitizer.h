#pragma once

// SORVALE_ADDRESS_SANITIZER is defined in a build with AddressSanitizer
// (gcc names it one way, clang another).
#if defined(__SANITIZE_ADDRESS__)
#define SORVALE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORVALE_ADDRESS_SANITIZER 1
#endif
#endif
