#pragma once
// Tessin escapes written out byte by byte, for the tests of the escaped-text
// controls: 8-byte escapes (Corlin, B-library, paragraph and any other
// kind) and external-font escapes.
#include <string>

namespace viewtest {

// The paragraph escape.
const std::string kParaEscape = std::string("\x0E\xFF\xF0\xFD\x01\xFF\xFF\x0F", 8);

// An 8-byte escape of `kind` (byte 3) with its sub-font byte and two bytes.
inline std::string Escape8(int kind, int sub, int hi, int lo) {
  const char e[] = {'\x0E', '\xFF', '\xF0', static_cast<char>(kind), static_cast<char>(sub), static_cast<char>(hi),
                    static_cast<char>(lo), '\x0F'};
  return std::string(e, 8);
}
inline std::string Corlin(int sub, int hi, int lo) { return Escape8(0xFF, sub, hi, lo); }
inline std::string BLib(int hi, int lo) { return Escape8(0xFE, 1, hi, lo); }

// An external-font escape of the font `name` and its code.
inline std::string ExtFont(const std::string& name, int code) {
  std::string e = "\x0E\xFE";
  e.push_back(static_cast<char>(0x80 | name.size()));
  e += name;
  e.push_back(static_cast<char>(0x40 | (code & 0x3F)));
  e.push_back(static_cast<char>(0x40 | ((code >> 6) & 0x3F)));
  e.push_back(static_cast<char>(0x70 | ((code >> 12) & 0x0F)));
  e.push_back('\x0F');
  return e;
}

}  // namespace viewtest
