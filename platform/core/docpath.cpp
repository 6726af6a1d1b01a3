// Paths as documents keep them (docpath.h).
#include "docpath.h"

#include <unistd.h>

#include <vector>

namespace platform_doc {

// The path made absolute, with "." and ".." segments and repeated slashes
// resolved by name (links are left as they are).
std::string FullPath(const std::string& path) {
  std::string full = path;
  if (full.empty() || full[0] != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof(cwd)) != nullptr) full = std::string(cwd) + "/" + full;
  }
  if (full.empty() || full[0] != '/') return path;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= full.size()) {
    size_t j = full.find('/', i);
    if (j == std::string::npos) j = full.size();
    std::string seg = full.substr(i, j - i);
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& seg : parts) out += "/" + seg;
  return out.empty() ? "/" : out;
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace platform_doc
