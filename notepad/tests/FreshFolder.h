#pragma once
// A fresh current folder for each test, since the data files are opened by
// their bare names, and the bytes of files in it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/file.h"
#include "testing/Gbk.h"
#include "testing/TempFolder.h"

using testsupport::Gbk;

class InFreshFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    m_previous = here;
    m_temp = std::make_unique<testsupport::TempFolder>("notepad_test_");
    ASSERT_TRUE(m_temp->ok());
    m_folder = m_temp->path();
    ASSERT_EQ(chdir(m_folder.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(m_previous.c_str()), 0);
    m_temp.reset();
    EXPECT_FALSE(testsupport::PathExists(m_folder));
  }

  static std::string Bytes(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The bytes, or for a file too large to be a data file its size.
  static std::string Summary(const char* name) {
    const auto size = std::filesystem::file_size(name);
    return size > 16 * 1024 * 1024 ? "size " + std::to_string(size) : Bytes(name);
  }
  static void Write(const char* name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A file one byte larger than the data files may be (sparse, so quick).
  static void WriteOversized(const char* name) {
    Write(name, std::string("\xFF\xFE", 2));
    ASSERT_EQ(truncate(name, 16 * 1024 * 1024 + 1), 0);
  }

  std::string m_previous;
  std::unique_ptr<testsupport::TempFolder> m_temp;
  std::string m_folder;
};

// Another program holding a file so that nobody else may open it.
struct HeldByAnotherWriter {
  explicit HeldByAnotherWriter(const char* name) {
    EXPECT_TRUE(file.Open(name, CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate |
                                    CFile::shareExclusive));
  }
  CFile file;
};
