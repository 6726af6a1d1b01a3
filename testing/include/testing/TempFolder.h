#pragma once
// A folder of its own for a test, and whole-file reads and writes in it.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// Makes a new, empty folder whose path is `prefix` followed by six random
// characters; returns its path, or an empty string when it cannot be made.
inline std::string MakeTempFolder(const std::string& prefix) {
  std::string pattern = prefix + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) return std::string();
  return std::string(name.data());
}

// Removes a folder and everything under it.
inline void RemoveTree(const std::string& dir) { (void)!std::system(("rm -rf '" + dir + "'").c_str()); }

// Every byte of a file; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces a file's contents with `bytes`, making the file if need be.
inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// True when something stands at `path`; a symbolic link counts, even a
// dangling one.
inline bool PathExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace testsupport
