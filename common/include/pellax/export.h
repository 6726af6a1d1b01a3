#pragma once
// Marks what libPellax.so exports; everything else stays hidden.  The
// library's linker version script decides the final list.
#if defined(PELLAX_BUILDING)
#define PELLAX_API __attribute__((visibility("default")))
#else
#define PELLAX_API
#endif
// Marks members of an exported class that stay inside the library.
#define PELLAX_LOCAL __attribute__((visibility("hidden")))
