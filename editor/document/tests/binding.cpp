// The document shapes Mongolian text through the code model, which binds the
// Mongolian library by name.  The test program does not link that library:
// before any test, the built one is bound by its path, as libZentor.so binds
// it beside itself at load, and a library that cannot be bound fails the run
// instead of leaving the text unshaped.
#include <gtest/gtest.h>

#include "zentor/VkCode.h"

namespace {

class MongolianLibrary : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(1, VkCodeBindMongolianLibrary(QUORVIK_LIBRARY)) << "cannot bind " << QUORVIK_LIBRARY;
  }
};

::testing::Environment* const kMongolianLibrary = ::testing::AddGlobalTestEnvironment(new MongolianLibrary);

}  // namespace
