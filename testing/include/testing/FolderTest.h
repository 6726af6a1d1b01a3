#pragma once
// The fixture of tests that work with files: each test has a new folder of
// its own, dir_, named after the test suite and removed after the test with
// everything in it.
#include <gtest/gtest.h>

#include <string>

#include "testing/TempFolder.h"

namespace testsupport {

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.ok()) << "cannot make a temporary folder"; }
  // The path of `name` inside the test's folder.
  std::string Path(const std::string& name) const { return folder_.Path(name); }

 private:
  static std::string SuiteName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? info->test_suite_name() : "test";
    for (char& c : name)
      if (c == '/') c = '_';
    return name + "-";
  }
  TempFolder folder_{SuiteName()};

 protected:
  const std::string dir_ = folder_.path();
};

}  // namespace testsupport
