#pragma once
// Little-endian pieces of the history's side files, for comparing them byte
// for byte.
#include <string>
#include <vector>

inline std::string W(unsigned v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
inline std::string D(unsigned v) { return W(v & 0xFFFF) + W(v >> 16); }
// A string of the framework archive shorter than 255 bytes.
inline std::string Str(const std::string& s) { return std::string(1, char(s.size())) + s; }
// The archive form of the journal records.
inline std::string DeleteRec(unsigned pos, unsigned count) { return std::string(1, '\1') + D(pos) + D(count); }
inline std::string InsertRec(unsigned pos, const std::string& text) {
  return std::string(1, '\2') + D(pos) + D(unsigned(text.size() + 1)) + text + std::string(1, '\0');
}
// A change list (and the journal file) of these records.
inline std::string List(const std::vector<std::string>& records) {
  std::string s = W(0x0100) + D(unsigned(records.size()));
  for (const auto& r : records) s += r;
  return s;
}
