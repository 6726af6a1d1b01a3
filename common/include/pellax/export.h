#pragma once
// Marks what libPellax.so exports; everything else stays hidden.  The
// library's linker version script decides the final list.
#ifdef PELLAX_BUILDING
#define PELLAX_API __attribute__((visibility("default")))
#else
#define PELLAX_API
#endif
