// The glyph inventory against the rule tables, the ligature tables and the
// glyph names of Noto Sans Mongolian.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "NotoReference.h"
#include "glyphs.h"
#include "testing/Hex.h"
#include "testing/Reference.h"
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

using testsupport::Hex;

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

// --- The reference font ------------------------------------------------------

using notoreference::kNotoPath;

// The glyph names and outlines of a TrueType font, read byte by byte from
// its tables in their big-endian order.  A damaged or missing table reads
// as no glyphs.
class TrueTypeFont {
 public:
  struct Point {
    double x, y;
    bool onCurve;
    bool endsContour;
  };

  explicit TrueTypeFont(std::vector<unsigned char> bytes) : font_(std::move(bytes)) {
    for (long long t = 0, tables = u16(4); t < tables; ++t) {
      size_t record = 12 + 16 * static_cast<size_t>(t);
      if (record + 16 > font_.size()) break;
      long long at = u32(record + 8), length = u32(record + 12);
      if (at < 0 || length < 0 || at + length > static_cast<long long>(font_.size())) continue;
      tables_[std::string(font_.begin() + record, font_.begin() + record + 4)] = {static_cast<size_t>(at),
                                                                                  static_cast<size_t>(length)};
    }
    ReadNames();
  }

  const std::map<std::string, int>& Names() const { return names_; }

  int Advance(int glyph) const {
    Table hhea = table("hhea"), hmtx = table("hmtx");
    long long metrics = hhea.length >= 36 ? u16(hhea.at + 34) : 0;
    if (metrics <= 0) return 0;
    long long entry = glyph < metrics ? glyph : metrics - 1;
    return static_cast<size_t>(4 * entry + 2) <= hmtx.length ? static_cast<int>(u16(hmtx.at + 4 * entry)) : 0;
  }

  // The points of the glyph, the components of a composite glyph placed
  // where it puts them.
  std::vector<Point> Outline(int glyph, int depth = 0) const {
    std::vector<Point> points;
    Table head = table("head"), loca = table("loca"), glyf = table("glyf");
    if (depth > 8 || head.length < 54 || glyph < 0) return points;
    bool longOffsets = u16(head.at + 50) == 1;
    size_t entry = longOffsets ? 4 : 2;
    if ((static_cast<size_t>(glyph) + 2) * entry > loca.length) return points;
    auto offset = [&](size_t g) {
      return longOffsets ? u32(loca.at + 4 * g) : 2 * u16(loca.at + 2 * g);
    };
    long long from = offset(glyph), to = offset(glyph + 1);
    if (from < 0 || to <= from || static_cast<size_t>(to) > glyf.length) return points;
    size_t at = glyf.at + static_cast<size_t>(from), end = glyf.at + static_cast<size_t>(to);
    int contours = static_cast<int16_t>(u16(at));
    if (contours >= 0) return Simple(at, end, contours);
    // A composite: components until one without MORE_COMPONENTS (0x20).
    for (size_t c = at + 10; c + 4 <= end;) {
      int flags = static_cast<int>(u16(c)), component = static_cast<int>(u16(c + 2));
      c += 4;
      double dx = 0, dy = 0, xx = 1, xy = 0, yx = 0, yy = 1;
      if (flags & 0x0001) {  // ARG_1_AND_2_ARE_WORDS
        dx = static_cast<int16_t>(u16(c)), dy = static_cast<int16_t>(u16(c + 2));
        c += 4;
      } else {
        dx = static_cast<int8_t>(byte(c)), dy = static_cast<int8_t>(byte(c + 1));
        c += 2;
      }
      if (!(flags & 0x0002)) dx = dy = 0;  // matched points, which these fonts do not use
      auto f2dot14 = [&](size_t p) { return static_cast<int16_t>(u16(p)) / 16384.0; };
      if (flags & 0x0008) {
        xx = yy = f2dot14(c);
        c += 2;
      } else if (flags & 0x0040) {
        xx = f2dot14(c), yy = f2dot14(c + 2);
        c += 4;
      } else if (flags & 0x0080) {
        xx = f2dot14(c), xy = f2dot14(c + 2), yx = f2dot14(c + 4), yy = f2dot14(c + 6);
        c += 8;
      }
      for (Point p : Outline(component, depth + 1))
        points.push_back({p.x * xx + p.y * yx + dx, p.x * xy + p.y * yy + dy, p.onCurve, p.endsContour});
      if (!(flags & 0x0020)) break;
    }
    return points;
  }

 private:
  struct Table {
    size_t at = 0, length = 0;
  };

  Table table(const std::string& tag) const {
    auto it = tables_.find(tag);
    return it == tables_.end() ? Table{} : it->second;
  }
  int byte(size_t at) const { return at < font_.size() ? font_[at] : 0; }
  long long u16(size_t at) const { return at + 2 <= font_.size() ? (font_[at] << 8 | font_[at + 1]) : -1; }
  long long u32(size_t at) const {
    if (at + 4 > font_.size()) return -1;
    return static_cast<long long>(font_[at]) << 24 | font_[at + 1] << 16 | font_[at + 2] << 8 | font_[at + 3];
  }

  // The names of 'post' format 2: an index a glyph, 258 and on naming the
  // Pascal strings that follow.
  void ReadNames() {
    Table post = table("post");
    if (post.length < 34 || u32(post.at) != 0x00020000) return;
    size_t end = post.at + post.length;
    long long glyphs = u16(post.at + 32);
    size_t at = post.at + 34 + 2 * static_cast<size_t>(glyphs);
    if (glyphs < 0 || at > end) return;
    std::vector<std::string> strings;
    while (at < end) {
      size_t length = font_[at];
      if (at + 1 + length > end) break;
      strings.emplace_back(font_.begin() + at + 1, font_.begin() + at + 1 + length);
      at += 1 + length;
    }
    for (long long g = 0; g < glyphs; ++g) {
      long long index = u16(post.at + 34 + 2 * g);
      if (index >= 258 && index - 258 < static_cast<long long>(strings.size())) names_[strings[index - 258]] = static_cast<int>(g);
    }
  }

  std::vector<Point> Simple(size_t at, size_t end, int contours) const {
    std::vector<Point> points;
    size_t p = at + 10;
    std::vector<int> ends;
    for (int c = 0; c < contours; ++c, p += 2) ends.push_back(static_cast<int>(u16(p)));
    if (ends.empty() || p + 2 > end) return points;
    int count = ends.back() + 1;
    p += 2 + static_cast<size_t>(u16(p));  // the instructions
    std::vector<int> flags;
    while (static_cast<int>(flags.size()) < count && p < end) {
      int flag = byte(p++);
      int repeat = (flag & 0x08) && p < end ? byte(p++) : 0;
      for (int r = 0; r <= repeat; ++r) flags.push_back(flag);
    }
    flags.resize(count);
    // x then y: a byte (sign in bit 4 or 5), a word, or the same as before.
    auto coordinates = [&](int shortBit, int sameBit) {
      std::vector<double> values;
      double v = 0;
      for (int flag : flags) {
        if (flag & shortBit) {
          int d = byte(p++);
          v += (flag & sameBit) ? d : -d;
        } else if (!(flag & sameBit)) {
          v += static_cast<int16_t>(u16(p));
          p += 2;
        }
        values.push_back(v);
      }
      return values;
    };
    std::vector<double> xs = coordinates(0x02, 0x10), ys = coordinates(0x04, 0x20);
    if (p > end) return {};
    for (int i = 0, c = 0; i < count; ++i) {
      bool last = i == ends[c];
      points.push_back({xs[i], ys[i], (flags[i] & 0x01) != 0, last});
      if (last) ++c;
    }
    return points;
  }

  std::vector<unsigned char> font_;
  std::map<std::string, Table> tables_;
  std::map<std::string, int> names_;
};

std::unique_ptr<TrueTypeFont> LoadNoto() {
  std::ifstream in(kNotoPath, std::ios::binary);
  if (!in) return nullptr;
  return std::make_unique<TrueTypeFont>(
      std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

TEST(MongolianGlyphInventory, NotoGlyphNamesExistInTheFont) {
  std::unique_ptr<TrueTypeFont> noto = LoadNoto();
  REQUIRE_REFERENCE(noto != nullptr, kNotoPath);
  const std::map<std::string, int>& names = noto->Names();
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

// Two glyphs look the same when their outlines have the same points, each
// within a twentieth of the em (1000 units in this font), and their advances
// differ by no more: below that the eye sees no difference at text sizes.
bool LookTheSame(const TrueTypeFont& font, int a, int b) {
  constexpr double kTolerance = 50;
  if (std::abs(font.Advance(a) - font.Advance(b)) > kTolerance) return false;
  std::vector<TrueTypeFont::Point> pa = font.Outline(a), pb = font.Outline(b);
  if (pa.size() != pb.size()) return false;
  for (size_t i = 0; i < pa.size(); ++i) {
    if (pa[i].onCurve != pb[i].onCurve || pa[i].endsContour != pb[i].endsContour) return false;
    if (std::abs(pa[i].x - pb[i].x) > kTolerance || std::abs(pa[i].y - pb[i].y) > kTolerance) return false;
  }
  return true;
}

TEST(MongolianGlyphInventory, TheOutlineReaderTellsGlyphsApart) {
  std::unique_ptr<TrueTypeFont> noto = LoadNoto();
  REQUIRE_REFERENCE(noto != nullptr, kNotoPath);
  auto id = [&](const char* name) {
    auto it = noto->Names().find(name);
    return it == noto->Names().end() ? -1 : it->second;
  };
  struct Pair {
    const char* a;
    const char* b;
    bool same;
  };
  const Pair kPairs[] = {
      {"u1820.V1", "u1821", true},              // isolated a with FVS1 takes e's shape
      {"u182C_1825.fin", "u182C_1826.fin", true},  // kö and kü at the end
      {"u182A.ini", "u184B.ini", true},         // traditional and Todo ba
      {"u182A_1823.med", "u182A_1824.med", true},  // bo and bu, four units apart in advance
      {"u182C.ini", "u182C.iniV1", false},
      {"u182C.med", "u182C.medV1", false},
      {"u182C_1825", "u182C_1826", false},
      {"u1835.ini", "u1835.med", false},
  };
  for (const Pair& p : kPairs) {
    ASSERT_GE(id(p.a), 0) << p.a;
    ASSERT_GE(id(p.b), 0) << p.b;
    EXPECT_FALSE(noto->Outline(id(p.a)).empty()) << p.a;
    EXPECT_EQ(LookTheSame(*noto, id(p.a), id(p.b)), p.same) << p.a << " and " << p.b;
  }
}

// Glyphs that Noto draws apart and one code draws in one position, because
// the rules of the tables that this system is given make them share it; as
// taken against Noto Sans Mongolian 2.001 (notoreference::kListedNotoVersion).
struct SharedCode {
  WORD code;
  const char* noto[2];
  const char* why;
};
const SharedCode kSharedCodes[] = {
    {0x114, {"u182C.medV2", "u1857.med"},
     "the Todo default ligature list joins ang (029) with 114 as the traditional list joins ng with it, so "
     "Todo ka after ang takes the code of the traditional medial k; Noto draws the letters of the two scripts "
     "apart"},
    {0x11C, {"u182C.med", "u184D.med"},
     "the same list joins ang with 11C (303), so Todo qa takes the code of the traditional medial q"},
};

// One code draws one glyph: its forms in one position, of whatever letter
// and script, are drawn alike by Noto.  A code may stand for forms in
// several positions (the initial and medial j, which a display font draws
// with one glyph) and for forms Noto has no glyph for.
TEST(MongolianGlyphInventory, OneCodeDrawsOneGlyphInEachPosition) {
  std::unique_ptr<TrueTypeFont> noto = LoadNoto();
  REQUIRE_REFERENCE(noto != nullptr, kNotoPath);
  ASSERT_GT(noto->Names().size(), 1000u) << "no glyph names read from " << kNotoPath;
  auto sharedAs = [](WORD code, const std::string& a, const std::string& b) -> const SharedCode* {
    for (const SharedCode& s : kSharedCodes)
      if (s.code == code && ((a == s.noto[0] && b == s.noto[1]) || (a == s.noto[1] && b == s.noto[0]))) return &s;
    return nullptr;
  };
  std::set<const SharedCode*> seen;
  for (int i = 0; i < GlyphInventoryCount(); ++i) {
    const GlyphForm& f = GlyphInventory()[i];
    if (!f.noto) continue;
    for (const GlyphForm* g : FormsOf(f.code)) {
      if (g <= &f || !g->noto || g->position != f.position) continue;
      auto a = noto->Names().find(f.noto), b = noto->Names().find(g->noto);
      if (a == noto->Names().end() || b == noto->Names().end() || LookTheSame(*noto, a->second, b->second)) continue;
      const SharedCode* shared = sharedAs(f.code, f.noto, g->noto);
      seen.insert(shared);
      EXPECT_NE(shared, nullptr) << Hex(f.code) << " draws " << f.noto << " and " << g->noto
                                 << ", which Noto draws apart, in one position" << notoreference::NotoVersionNote();
    }
  }
  for (const SharedCode& s : kSharedCodes)
    EXPECT_TRUE(seen.count(&s)) << Hex(s.code) << " is listed as drawing " << s.noto[0] << " and " << s.noto[1]
                                << " but does not";
}

}  // namespace

namespace {

std::vector<std::string> NamesOf(WORD code) {
  const char* names[3];
  const int n = DrawingGlyphNames(code, names);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.emplace_back(names[i]);
  return out;
}

// One glyph per code for the real fonts: the named medial, else initial,
// final, isolated row, traditional first; a ligature Noto lacks as its
// parts; a part without a glyph makes the whole a box.
TEST(MongolianDisplayGlyphs, EachCodeDrawsOneNamedGlyphOrItsParts) {
  const struct {
    WORD code;
    std::vector<std::string> names;
  } cases[] = {
      {0x020, {"u1820"}},
      {0x029, {"u1829.med"}},                  // isolated, initial and medial rows: the medial
      {0x04B, {"u182A.finV1"}},                // a traditional final before a Todo isolated
      {0x114, {"u182C.medV2"}},                // traditional medial before Todo; a row without a name skipped
      {0x11C, {"u182C.med"}},
      {0x305, {"u1829_182F.med"}},             // a ligature Noto has
      {0x300, {"u1829.med", "u182C.medV2"}},   // one it lacks: its parts in a row
      {0x340, {NamesOf(0x219).at(0), "u182F.med"}},  // the circle form draws the vowel it took in
      {0x359, {}},                             // 0D2 has no glyph: a box
      {0x0FF, {}},                             // no code of the inventory
  };
  for (const auto& c : cases) EXPECT_EQ(NamesOf(c.code), c.names) << Hex(c.code);
}

TEST(MongolianDisplayGlyphs, LigaturesNotoLacksAreComposedOrBoxes) {
  int composed = 0, boxes = 0;
  std::set<WORD> seen;
  for (int i = 0; i < GlyphInventoryCount(); ++i) {
    const GlyphForm& f = GlyphInventory()[i];
    if (!seen.insert(f.code).second) continue;
    const std::vector<std::string> names = NamesOf(f.code);
    if (f.kind == GlyphKind::kLigature && !f.noto) {
      if (names.empty()) ++boxes; else ++composed;
    } else {
      EXPECT_EQ(names.size(), 1u) << Hex(f.code) << " has a named row and draws it";
    }
  }
  EXPECT_EQ(composed + boxes, 118);
  EXPECT_EQ(boxes, 2);  // 359 and 35A join 0D2, which draws nothing
}

}  // namespace
