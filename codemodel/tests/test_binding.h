#pragma once
// The test program holds the code model's own code, built into bin/, where
// the Mongolian library is not beside it, so nothing is bound when it starts.
// The tests bind the built Mongolian library from lib/ as libZentor.so does
// at load, and put that binding back after a test that binds another.
#include <fstream>

#include "zentor/VkCode.h"

inline void BindBuiltMongolianLibrary() {
  if (std::ifstream(QUORVIK_REAL).good())
    VkCodeBindMongolianLibrary(QUORVIK_REAL);
  else
    VkCodeBindMongolianLibrary(nullptr);
}
