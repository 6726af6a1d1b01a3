#pragma once
// Marks what libplatform.so exports; everything else stays hidden.
#define PLATFORM_API __attribute__((visibility("default")))
