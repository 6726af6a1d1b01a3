// The glyph inventory against the rule tables, the ligature tables and the
// glyph names of Noto Sans Mongolian.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "glyphs.h"
#include "varyrule.h"

namespace {

using namespace quorvik;

std::vector<const GlyphForm*> FormsOf(WORD code) {
  const GlyphForm* first = nullptr;
  const GlyphForm* last = nullptr;
  FindGlyphForms(code, &first, &last);
  std::vector<const GlyphForm*> forms;
  for (const GlyphForm* f = first; f != last; ++f) forms.push_back(f);
  return forms;
}

std::string Hex(int v) {
  std::ostringstream s;
  s << std::hex << v;
  return s.str();
}

// Where a rule puts its glyph: the start of the word before it, the end
// after it, or either (kAny) when its conditions leave that open.
GlyphPosition PositionOf(const VarySlot& before, const VarySlot& after) {
  enum { kUnknown, kEdge, kJoined };
  auto state = [](const VarySlot& s, int edgeTest) {
    if (s.code == kNoCode && s.test == edgeTest) return kEdge;
    if ((s.code == kNoCode && s.test == 7) || s.code == 0x1F) return kJoined;
    return kUnknown;
  };
  int b = state(before, 2);
  int a = state(after, 6);
  if (b == kUnknown || a == kUnknown) return GlyphPosition::kAny;
  if (b == kEdge) return a == kEdge ? GlyphPosition::kIsolated : GlyphPosition::kInitial;
  return a == kEdge ? GlyphPosition::kFinal : GlyphPosition::kMedial;
}

void CheckRuleOutputs(const VaryRuleTable& table, int script) {
  for (int e = 0; e < table.count; ++e) {
    const VaryRuleEntry& entry = table.entries[e];
    for (int r = 0; r < entry.count; ++r) {
      const VaryRule& rule = entry.rules[r];
      bool circle = rule.spanTo == 2;
      GlyphPosition position = PositionOf(rule.slots[kPrev1], rule.slots[circle ? kNext2 : kNext1]);
      WORD fvs = circle ? rule.nextFvs : rule.fvs;
      bool found = false;
      for (const GlyphForm* f : FormsOf(static_cast<WORD>(rule.output))) {
        if (f->script != script || f->letter != entry.letter || f->fvs != fvs) continue;
        if (circle ? (f->kind != GlyphKind::kCircle || f->vowel != rule.slots[kNext1].code)
                   : f->kind != GlyphKind::kLetter)
          continue;
        if (position != GlyphPosition::kAny && f->position != position) continue;
        found = true;
      }
      EXPECT_TRUE(found) << "script " << script << " letter " << Hex(entry.letter) << " rule " << r
                         << ": the inventory has no form of output " << Hex(rule.output) << " that fits it";
    }
  }
}

TEST(MongolianGlyphInventory, DrawsEveryFormTheRulesChoose) {
  CheckRuleOutputs(TraditionalVaryRules, 0);
  CheckRuleOutputs(TodoVaryRules, 1);
}

void CheckLigatures(const LigatureRuleEntry& entry) {
  for (int r = 0; r < entry.count; ++r) {
    const LigatureRule& rule = entry.rules[r];
    if (rule.output == rule.current) continue;  // keeps the form, joins nothing
    std::vector<WORD> parts;
    if (rule.spanFrom < 0) parts.push_back(rule.previous);
    parts.push_back(rule.current);
    if (rule.spanTo > 1) parts.push_back(rule.next);
    bool found = false;
    for (const GlyphForm* f : FormsOf(rule.output)) {
      if (f->kind != GlyphKind::kLigature) continue;
      std::vector<WORD> listed;
      for (WORD c : f->parts.code)
        if (c) listed.push_back(c);
      found = found || listed == parts;
    }
    EXPECT_TRUE(found) << "font " << entry.fontId << " rule " << r << ": ligature " << Hex(rule.output)
                       << " is not listed with the forms it joins";
    // Every form a ligature joins is itself in the inventory, unless it is no
    // vary-form code at all (font 12 names 0D2, which no pass can output).
    for (WORD c : parts) {
      if (c != 0xFFFD && IsDrawnVaryCode(c)) {
        EXPECT_FALSE(FormsOf(c).empty()) << "ligature " << Hex(rule.output) << " joins " << Hex(c)
                                         << ", which the inventory does not name";
      }
    }
  }
}

TEST(MongolianGlyphInventory, ListsWhatEveryLigatureJoins) {
  for (const LigatureRuleTable* t : {&TraditionalLigatureRules, &TodoLigatureRules}) {
    for (int e = 0; e < t->count; ++e) CheckLigatures(t->entries[e]);
    if (t->defaultEntry) CheckLigatures(*t->defaultEntry);
  }
  EXPECT_FALSE(IsDrawnVaryCode(0x0D2));
}

TEST(MongolianGlyphInventory, EveryCodeHasADisplayCodeAndFormsAreWellMade) {
  ASSERT_GT(GlyphInventoryCount(), 0);
  for (int i = 0; i < GlyphInventoryCount(); ++i) {
    const GlyphForm& f = GlyphInventory()[i];
    EXPECT_TRUE(IsDrawnVaryCode(f.code)) << Hex(f.code);
    if (i > 0) {
      EXPECT_LE(GlyphInventory()[i - 1].code, f.code) << "not ascending at " << Hex(f.code);
    }
    switch (f.kind) {
      case GlyphKind::kLetter:
      case GlyphKind::kCircle:
        EXPECT_TRUE(f.script == 0 || f.script == 1) << Hex(f.code);
        EXPECT_LT(f.letter, 0xB0) << Hex(f.code);
        EXPECT_EQ(f.kind == GlyphKind::kCircle, f.vowel != 0) << Hex(f.code);
        EXPECT_NE(f.position, GlyphPosition::kAny) << Hex(f.code);
        break;
      case GlyphKind::kLigature:
        EXPECT_NE(f.parts.code[0], 0) << Hex(f.code);
        break;
    }
  }
}

// --- Glyph names of the reference font -------------------------------------

const char* const kNotoPath = "/usr/share/fonts/truetype/noto/NotoSansMongolian-Regular.ttf";

// The glyph names of a TrueType font's 'post' table (format 2), read byte by
// byte in the format's big-endian order; empty when the file has none.
std::set<std::string> PostGlyphNames(const std::vector<unsigned char>& font) {
  auto u16 = [&](size_t at) { return at + 2 <= font.size() ? (font[at] << 8 | font[at + 1]) : -1; };
  auto u32 = [&](size_t at) -> long long {
    if (at + 4 > font.size()) return -1;
    return static_cast<long long>(font[at]) << 24 | font[at + 1] << 16 | font[at + 2] << 8 | font[at + 3];
  };
  std::set<std::string> names;
  int tables = u16(4);
  long long post = -1, postLength = 0;
  for (int t = 0; t < tables; ++t) {
    size_t record = 12 + 16 * static_cast<size_t>(t);
    if (record + 16 > font.size()) return names;
    if (std::string(font.begin() + record, font.begin() + record + 4) == "post") {
      post = u32(record + 8);
      postLength = u32(record + 12);
    }
  }
  if (post < 0 || postLength < 34 || post + postLength > static_cast<long long>(font.size())) return names;
  if (u32(post) != 0x00020000) return names;
  size_t end = static_cast<size_t>(post + postLength);
  int glyphs = u16(post + 32);
  size_t at = post + 34 + 2 * static_cast<size_t>(glyphs);
  if (glyphs < 0 || at > end) return names;
  while (at < end) {
    size_t length = font[at];
    if (at + 1 + length > end) break;
    names.insert(std::string(font.begin() + at + 1, font.begin() + at + 1 + length));
    at += 1 + length;
  }
  return names;
}

TEST(MongolianGlyphInventory, NotoGlyphNamesExistInTheFont) {
  std::ifstream in(kNotoPath, std::ios::binary);
  if (!in) GTEST_SKIP() << kNotoPath << " is not installed (scripts/setup.sh installs fonts-noto-core)";
  std::vector<unsigned char> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names = PostGlyphNames(font);
  ASSERT_GT(names.size(), 1000u) << "no glyph names read from " << kNotoPath;
  ASSERT_TRUE(names.count("u1820.ini"));
  int named = 0;
  for (int i = 0; i < GlyphInventoryCount(); ++i) {
    const GlyphForm& f = GlyphInventory()[i];
    if (!f.noto) continue;
    ++named;
    EXPECT_TRUE(names.count(f.noto)) << Hex(f.code) << " names " << f.noto << ", which the font lacks";
  }
  EXPECT_GT(named, 100);
}

}  // namespace
