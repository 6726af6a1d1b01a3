#pragma once
// Bytes and codes written in hexadecimal, for test expectations and failure
// messages: bytes as "0E FC 01", codes as "1820 B143".
#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// A number in upper-case hexadecimal digits, at least `digits` of them.
inline std::string Hex(unsigned long value, int digits = 2) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*lX", digits, value);
  return text;
}

// Each byte as two upper-case digits, the bytes separated by blanks.
inline std::string Hex(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += Hex(c, 2);
  }
  return out;
}
inline std::string Hex(const std::vector<unsigned char>& bytes) {
  return Hex(std::string(bytes.begin(), bytes.end()));
}

// Each code with at least `digits` digits, the codes separated by blanks.
inline std::string Hex(const std::vector<unsigned short>& codes, int digits = 3) {
  std::string out;
  for (unsigned short c : codes) {
    if (!out.empty()) out += ' ';
    out += Hex(c, digits);
  }
  return out;
}

}  // namespace testsupport
