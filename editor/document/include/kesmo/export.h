#pragma once
// Marks what libKesmo.so exports; everything else stays hidden.  The
// library's linker version script decides the final list.
#define KESMO_API __attribute__((visibility("default")))
