#pragma once
// HarfBuzz with Noto Sans Mongolian, the second opinion that the rule and
// glyph tests compare the shaper's forms with: a word of inner codes goes to
// hb-shape as Unicode characters, and the glyphs it chooses come back with
// the input code each one starts at.  The lists of known differences in those
// tests were taken against one version of the font; every comparison names
// it, and the installed one, so that a newer font's changes are told apart
// from the shaper's.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/windef.h"

namespace notoreference {

inline const char* const kNotoPath = "/usr/share/fonts/truetype/noto/NotoSansMongolian-Regular.ttf";
// The version of Noto Sans Mongolian (its head table's revision) that the
// tests' lists of differences were taken against: Debian's fonts-noto-core
// 20201225.
inline const char* const kListedNotoVersion = "2.001";

// The revision of the installed font as "major.minor" (three decimals), or
// an empty string when it cannot be read.
inline std::string InstalledNotoVersion() {
  std::ifstream in(kNotoPath, std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u16 = [&](size_t at) { return at + 2 <= b.size() ? (b[at] << 8) | b[at + 1] : 0; };
  auto u32 = [&](size_t at) { return (static_cast<unsigned long>(u16(at)) << 16) | u16(at + 2); };
  for (size_t t = 0, tables = u16(4); t < tables; ++t) {
    const size_t record = 12 + 16 * t;
    if (record + 16 > b.size()) break;
    if (std::string(b.begin() + record, b.begin() + record + 4) != "head") continue;
    const size_t head = u32(record + 8);
    if (head + 8 > b.size()) break;
    char version[32];
    std::snprintf(version, sizeof version, "%.3f", u16(head + 4) + u16(head + 6) / 65536.0);
    return version;
  }
  return std::string();
}

// What a message about a difference from Noto says of the versions.
inline std::string NotoVersionNote() {
  static const std::string installed = InstalledNotoVersion();
  std::string note = std::string(" (known differences taken against Noto Sans Mongolian ") + kListedNotoVersion;
  if (installed != kListedNotoVersion) note += "; installed: " + (installed.empty() ? "unreadable" : installed);
  return note + ")";
}

// True when hb-shape runs and the font is there.
inline bool HarfBuzzAvailable() {
  if (std::system("command -v hb-shape >/dev/null 2>&1") != 0) return false;
  return std::ifstream(kNotoPath).good();
}

// A glyph HarfBuzz chooses and the index of the input code it starts at.
struct NotoGlyph {
  std::string name;
  int input;
};

// The glyphs HarfBuzz chooses for a word of inner codes, each with the
// selector it carries in its high byte; the inner codes of the joiners and
// of NNBSP stand for U+200C, U+200D and U+202F.  Empty when hb-shape cannot
// be run.
inline std::vector<NotoGlyph> HarfBuzzShape(const std::vector<WORD>& codes) {
  std::string unicodes;
  std::vector<int> inputOf;  // of each character handed over
  auto add = [&](unsigned cp, int input) {
    char b[16];
    std::snprintf(b, sizeof b, "%sU+%04X", unicodes.empty() ? "" : ",", cp);
    unicodes += b;
    inputOf.push_back(input);
  };
  for (size_t i = 0; i < codes.size(); ++i) {
    const WORD c = codes[i] & 0xFF;
    const int input = static_cast<int>(i);
    add(c == 0x1E ? 0x200C : c == 0x1F ? 0x200D : c == 0xAD ? 0x202F : 0x1800 + c, input);
    if (codes[i] >> 8) add(0x1800 + (codes[i] >> 8), input);
  }
  const std::string command =
      std::string("hb-shape --no-positions --unicodes=") + unicodes + " " + kNotoPath + " 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string text;
  if (pipe) {
    char b[256];
    while (std::fgets(b, sizeof b, pipe.get())) text += b;
  }
  std::vector<NotoGlyph> glyphs;
  const size_t open = text.find('['), close = text.rfind(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return glyphs;
  const std::string list = text.substr(open + 1, close - open - 1);
  // name=cluster|name=cluster|...; a cluster is the index of a character handed over.
  for (size_t at = 0; at <= list.size();) {
    size_t bar = list.find('|', at);
    if (bar == std::string::npos) bar = list.size();
    const std::string item = list.substr(at, bar - at);
    const size_t eq = item.rfind('=');
    const int cluster = eq == std::string::npos ? -1 : std::atoi(item.c_str() + eq + 1);
    if (cluster >= 0 && cluster < static_cast<int>(inputOf.size()))
      glyphs.push_back({item.substr(0, eq), inputOf[cluster]});
    at = bar + 1;
  }
  return glyphs;
}

}  // namespace notoreference
