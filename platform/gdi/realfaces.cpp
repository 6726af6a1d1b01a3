// The face table of the real fonts and the registered Mongolian glyphs
// (fontbackend.h), whatever backend draws them.
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "fontbackend.h"
#include "platform/codepage.h"

namespace platform_gdi {

namespace {

// Maps display codes to glyph-name lists under the lock; generation counts registrations and is
// read without the lock.
struct RegisteredGlyphs {
  std::mutex lock;
  std::map<WORD, std::vector<std::string>> names;
  std::atomic<unsigned> generation{0};
};

RegisteredGlyphs& Registered() {
  // The table is never deleted, so it stays usable while statics are destroyed.
  static auto* t = new RegisteredGlyphs();
  return *t;
}

bool FaceStartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

BYTE CharsetClass(BYTE charset) {
  // DEFAULT_CHARSET counts as GB2312, and every single-byte charset collapses to ANSI.
  charset = charset == DEFAULT_CHARSET ? GB2312_CHARSET : charset;
  return IsDoubleByteCharset(charset) ? charset : ANSI_CHARSET;
}

int RealFamilyOfFace(const std::string& name, BYTE charset) {
  std::string face = name;
  // A leading '@' is dropped so the name matches its plain form.
  if (!face.empty() && face[0] == '@') face.erase(0, 1);
  struct Entry {
    const char* utf8;
    int family;
  };
  // Built once: the names are converted from UTF-8 to code page 936 bytes so they compare with
  // face names held in that code page, and the last entry is added as raw bytes.
  static const std::vector<std::pair<std::string, int>>* table = [] {
    const Entry entries[] = {
        {"Arial", PLATFORM_REAL_SANS},         {"宋体", PLATFORM_REAL_SERIF_SC},
        {"R-VN", PLATFORM_REAL_SERIF_SC},      {"Tormel_GBK", PLATFORM_REAL_SERIF_SC},
        {"MS Shell Dlg", PLATFORM_REAL_SERIF_SC}, {"Ulvar Plain", PLATFORM_REAL_MONGOLIAN},
    };
    auto* t = new std::vector<std::pair<std::string, int>>();
    for (const Entry& e : entries) t->emplace_back(PlatformUtf8ToCodePage(e.utf8, 936), e.family);
    t->emplace_back("\xB2\xD3\xA9\xFA\xC5\xE9", PLATFORM_REAL_SERIF_TC);  // the Big5 bytes of its name
    return t;
  }();
  // The first entry equal under SameFace wins.
  for (const auto& e : *table)
    if (SameFace(e.first, face)) return e.second;
  static const std::string mongolianPrefix = PlatformUtf8ToCodePage("蒙文", 936);
  if (FaceStartsWith(face, mongolianPrefix)) return PLATFORM_REAL_MONGOLIAN;
  // An empty name or "System" picks by charset class: ANSI gives sans, Big5 gives traditional
  // serif, and any other double-byte charset gives simplified serif.
  if (face.empty() || SameFace(face, "System")) {
    const BYTE c = CharsetClass(charset);
    return c == ANSI_CHARSET ? PLATFORM_REAL_SANS : c == CHINESEBIG5_CHARSET ? PLATFORM_REAL_SERIF_TC
                                                                                : PLATFORM_REAL_SERIF_SC;
  }
  return PLATFORM_REAL_NONE;
}

bool RegisteredGlyphNames(WORD displayCode, std::vector<std::string>& names) {
  RegisteredGlyphs& t = Registered();
  std::lock_guard<std::mutex> g(t.lock);
  auto found = t.names.find(displayCode);
  // A code registered with an empty name list counts as not registered.
  if (found == t.names.end() || found->second.empty()) return false;
  names = found->second;
  return true;
}

unsigned RegisteredGlyphsGeneration() { return Registered().generation.load(); }

}  // namespace platform_gdi

int PlatformRealFamilyOfFace(const char* name, BYTE charset) {
  if (!name) return PLATFORM_REAL_NONE;
  // At most LF_FACESIZE bytes are read, so a name without a terminator is cut off there.
  return platform_gdi::RealFamilyOfFace(std::string(name, strnlen(name, LF_FACESIZE)), charset);
}

void PlatformRegisterMongolianGlyphs(const PlatformMongolianGlyph* glyphs, int count) {
  platform_gdi::RegisteredGlyphs& t = platform_gdi::Registered();
  {
    std::lock_guard<std::mutex> g(t.lock);
    // Each registration replaces the whole table; null glyphs or a count of 0 or less leave it
    // empty.
    t.names.clear();
    for (int i = 0; glyphs && i < count; ++i) {
      std::vector<std::string>& names = t.names[glyphs[i].displayCode];
      names.clear();
      // A glyph's name list ends at its first null entry.
      for (const char* n : glyphs[i].names)
        if (n) names.emplace_back(n);
        else break;
    }
  }
  // Generation is incremented after the lock is released.
  ++t.generation;
}
