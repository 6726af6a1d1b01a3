#pragma once
// Marks what libplatform.so exports.  The library is compiled with hidden
// visibility (and with PLATFORM_BUILDING defined) and has no version script:
// the marks decide.  Users see the same mark, so that an exported class has
// one and the same run-time type information in the library and in its users.
#define PLATFORM_API __attribute__((visibility("default")))
