#pragma once
// A folder of its own for a test, removed with all it holds when it goes,
// and whole-file reads and writes in it.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace testsupport {

// Removes `path` and everything under it, read-only files and folders
// included (a test makes them to see a save fail); links are removed, never
// followed.  Quiet when nothing is there.
inline void RemoveTree(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Everything inside must be reachable and writable before it can go.
  std::vector<fs::path> folders{path};
  while (!folders.empty()) {
    fs::path p = folders.back();
    folders.pop_back();
    if (!fs::is_directory(fs::symlink_status(p, ec))) continue;
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ec);
    for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) folders.push_back(it->path());
    ec.clear();
  }
  fs::remove_all(path, ec);
}

// Makes a new, empty folder whose path is `prefix` followed by six random
// characters; returns its path, or an empty string when it cannot be made.
// Nothing removes it: tests hold a TempFolder instead.
inline std::string MakeTempFolder(const std::string& prefix) {
  std::string pattern = prefix + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) return std::string();
  return std::string(name.data());
}

// A new, empty folder in the temporary folder ($TMPDIR, else /tmp), named
// `prefix` followed by six random characters, and removed with everything
// in it when the object goes.  path() is empty when it cannot be made.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "test-") {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    path_ = MakeTempFolder((base / prefix).string());
  }
  ~TempFolder() { Remove(); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  TempFolder(TempFolder&& other) noexcept : path_(std::exchange(other.path_, std::string())) {}
  TempFolder& operator=(TempFolder&& other) noexcept {
    if (this != &other) {
      Remove();
      path_ = std::exchange(other.path_, std::string());
    }
    return *this;
  }

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  void Remove() {
    if (!path_.empty()) RemoveTree(path_);
    path_.clear();
  }
  std::string path_;
};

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
