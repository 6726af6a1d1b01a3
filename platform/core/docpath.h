#pragma once
// Paths as documents keep them.
#include <string>

namespace platform_doc {
// The path made absolute, "." and ".." segments and repeated slashes
// resolved by name.
std::string FullPath(const std::string& path);
// What follows the last '/'.
std::string FileNameOf(const std::string& path);
}  // namespace platform_doc
