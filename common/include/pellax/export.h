#pragma once
// Marks what libPellax.so exports.  The library is compiled with hidden
// visibility (and with PELLAX_BUILDING defined); its linker version script
// decides the final list.  Users see the same mark, so that an exported class
// has one and the same run-time type information in the library and in its
// users.
#define PELLAX_API __attribute__((visibility("default")))
