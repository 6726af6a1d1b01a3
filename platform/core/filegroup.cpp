// A set of safe-save files committed together, and the same-file test.
#include "platform/filegroup.h"

#include <sys/stat.h>

#include <cstdlib>

namespace {

// The path with its folder made absolute and free of links; the file name
// itself is kept as given.  The path as given when the folder cannot be
// resolved.
std::string CanonicalName(const std::string& path) {
  auto slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  char* full = realpath(folder.c_str(), nullptr);
  if (!full) return path;
  std::string out = full;
  std::free(full);
  if (out.empty() || out.back() != '/') out += '/';
  return out + name;
}

}  // namespace

CSafeSaveSet::CSafeSaveSet() = default;

CSafeSaveSet::~CSafeSaveSet() { Abort(); }

CFile& CSafeSaveSet::Add(LPCSTR target) {
  auto file = std::make_unique<CSafeSaveFile>();
  CFileException error;
  if (!file->Open(target, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error))
    AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName.c_str());
  m_files.push_back(std::move(file));
  return *m_files.back();
}

void CSafeSaveSet::Commit() {
  try {
    for (auto& file : m_files) file->Flush();
    for (auto& file : m_files) file->Commit();
  } catch (...) {
    Abort();
    throw;
  }
  m_files.clear();
}

void CSafeSaveSet::Abort() {
  for (auto& file : m_files) file->Abort();
  m_files.clear();
}

BOOL PlatformIsSameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return FALSE;
  struct stat sa {}, sb {};
  bool ea = ::stat(a.c_str(), &sa) == 0;
  bool eb = ::stat(b.c_str(), &sb) == 0;
  if (ea && eb) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (ea || eb) return FALSE;
  return CanonicalName(a) == CanonicalName(b);
}
