#pragma once
// The memory a piece of work takes at its peak, from the kernel's count of
// the process's resident pages: the peak is reset before the work and read
// after it, less what was resident before.
#include <cstddef>
#include <fstream>
#include <string>

// A field of /proc/self/status in bytes (0 when it cannot be read).
inline size_t StatusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  const std::string name = std::string(field) + ":";
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, name.size(), name) == 0) return static_cast<size_t>(std::stoull(line.substr(name.size()))) * 1024;
  return 0;
}

// The bytes the work added to the resident pages at its peak; 0 when the
// kernel does not let the peak be reset.
template <typename Work>
size_t PeakBytesOf(Work work) {
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
    if (!reset) return 0;
  }
  const size_t before = StatusBytes("VmRSS");
  work();
  const size_t peak = StatusBytes("VmHWM");
  return peak > before ? peak - before : 0;
}
