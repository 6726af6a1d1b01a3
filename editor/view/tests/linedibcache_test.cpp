#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "ViewCells.h"
#include "kesmo/LineDibCache.h"

namespace {

HGLOBAL Block(int id) { return viewtest::NumberedBlock(id); }
int IdOf(HGLOBAL b) { return viewtest::BlockNumber(b); }

// The cache as a map from line to block number, with the window's start:
// what each operation must do, written without slots.
struct Model {
  // Line number to the id of the block stored for that line.
  std::map<int, int> lines;
  int first = 0;

  bool InWindow(int line) const { return line >= first && line < first + CLineDibCache::SlotCount; }
  void KeepWindow() {
    for (auto it = lines.begin(); it != lines.end();) it = InWindow(it->first) ? std::next(it) : lines.erase(it);
  }
  void FreeLines(int a, int b) {
    for (int l = a; l <= b; ++l) lines.erase(l);
  }
  // Lists every line of a..b that has no block, including lines the window cannot hold; an empty
  // range returns nothing and leaves the window alone.
  std::vector<int> Prepare(int a, int b) {
    std::vector<int> missing;
    if (b < a) return missing;
    // wl is the last line the window could hold if it began at a; for 30..149 with 50 slots it is
    // 79.
    const int wl = std::min(b, a + CLineDibCache::SlotCount - 1);
    if (a < first) {
      // A range before the window that cannot reach it drops every block; one that overlaps keeps
      // the shared lines through KeepWindow below.
      if (wl < first) lines.clear();
      first = a;
    } else if (wl >= first + CLineDibCache::SlotCount) {
      if (a < first + CLineDibCache::SlotCount) {
        first = wl - CLineDibCache::SlotCount + 1;
      } else {
        lines.clear();
        first = a;
      }
    }
    KeepWindow();
    for (int l = a; l <= b; ++l)
      if (!lines.count(l)) missing.push_back(l);
    return missing;
  }
  void Shift(int from, int delta) {
    if (from < 0 || delta == 0) return;
    if (from + delta < 0) {
      lines.clear();
      return;
    }
    std::map<int, int> moved;
    for (const auto& [l, id] : lines) {
      if (l >= from)
        moved[l + delta] = id;
      else if (delta > 0 || l < from + delta)
        moved[l] = id;  // lines from + delta .. from - 1 were removed
    }
    lines = moved;
    if (from < first)
      first += delta;
    else if (InWindow(from) && delta < 0 && from + delta <= first)
      first = from + delta;
    KeepWindow();
  }
};

// Besides first and the count, the live block count must grow by exactly the lines held, and every
// line from 70 before first to 119 after must hold the same block id, -1 standing for none.
void ExpectSame(const CLineDibCache& cache, const Model& model, long liveBefore, const char* what) {
  ASSERT_EQ(cache.FirstCachedLine, model.first) << what;
  ASSERT_EQ(cache.GetCount(), static_cast<int>(model.lines.size())) << what;
  ASSERT_EQ(PlatformLiveBlockCount() - liveBefore, static_cast<long>(model.lines.size())) << what;
  for (int l = model.first - 70; l < model.first + 120; ++l) {
    auto it = model.lines.find(l);
    ASSERT_EQ(IdOf(cache.Get(l)), it == model.lines.end() ? -1 : it->second) << what << " line " << l;
  }
}

}  // namespace

TEST(LineDibCache, FollowsASimpleModelUnderRandomCalls) {
  // A fixed seed keeps the 20000 steps the same on every run, so a failure repeats.
  std::mt19937 rng(22);
  const long live = PlatformLiveBlockCount();
  {
    CLineDibCache cache;
    Model model;
    int nextId = 1;
    // Inclusive at both ends: pick(lo, hi) yields lo through hi.
    auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
    for (int step = 0; step < 20000; ++step) {
      const int base = model.first;
      const char* what = "";
      switch (rng() % 8) {
        case 0:
        case 1: {  // fill a line in or near the window
          what = "Store";
          const int line = pick(base - 5, base + 55);
          HGLOBAL b = Block(nextId);
          // A refused block never became the cache's, so the test frees it; an accepted one is
          // owned by the cache and shows in the live count.
          if (cache.Store(line, b)) {
            ASSERT_TRUE(model.InWindow(line));
            model.lines[line] = nextId;
          } else {
            ASSERT_FALSE(model.InWindow(line));
            GlobalFree(b);
          }
          ++nextId;
          break;
        }
        case 2:
        case 3: {  // paint a range: short, long (past 50 lines), before, inside or after the window
          what = "Prepare";
          // a stays at 0 or above; b up to 2 below a gives an empty range, and one step in four
          // allows up to 130 lines, more than the slots.
          const int a = std::max(0, pick(base - 80, base + 120));
          const int b = a + pick(-2, rng() % 4 ? 30 : 130);
          ASSERT_EQ(cache.Prepare(a, b), model.Prepare(a, b)) << a << ".." << b;
          break;
        }
        case 4:
        case 5: {  // an edit moved the lines from `from`
          what = "ShiftLines";
          const int from = pick(base - 60, base + 110);
          const int delta = pick(-60, 60);
          cache.ShiftLines(from, delta);
          model.Shift(from, delta);
          break;
        }
        case 6: {
          what = "FreeLines";
          const int a = pick(base - 10, base + 55);
          const int b = a + pick(-3, 20);
          cache.FreeLines(a, b);
          model.FreeLines(a, b);
          break;
        }
        default:
          if (rng() % 10 == 0) {
            what = "FreeAll";
            cache.FreeAll();
            model.lines.clear();
          }
          break;
      }
      ExpectSame(cache, model, live, what);
      // An ASSERT inside ExpectSame returns only from that helper, so the loop must check for a
      // fatal failure itself.
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  // The inner scope ends the cache first, so this checks that destroying it frees every block it
  // still held.
  EXPECT_EQ(PlatformLiveBlockCount(), live);  // the cache frees what it holds
}

TEST(LineDibCache, CasesOfEditsAroundTheWindow) {
  // The window holds lines 100 .. 149, each block numbered by its line.
  struct Case {
    const char* name;
    int from, delta;  // the edit's move
    int firstAfter;   // FirstCachedLine afterwards
    int kept;         // blocks still held
    int probe, probeId;  // a line afterwards and the block it holds (-1: none)
  } cases[] = {
      {"three lines deleted above the window", 90, -3, 97, 50, 97, 100},
      {"lines inserted above the window", 10, 5, 105, 50, 105, 100},
      {"the first moved line lands before the window", 104, -10, 94, 46, 94, 104},
      {"lines removed inside the window", 110, -4, 100, 46, 106, 110},
      {"lines inserted inside the window", 140, 4, 100, 46, 144, 140},
      {"the inserted lines leave empty slots", 140, 4, 100, 46, 140, -1},
      {"insertion that pushes the rest out", 140, 20, 100, 40, 139, 139},
      {"removal behind the window reaching into it", 160, -20, 100, 40, 140, -1},
      {"removal behind the window covering it", 200, -150, 100, 0, 100, -1},
      {"insertion behind the window", 200, 9, 100, 50, 149, 149},
      {"a move before line 0", 5, -6, 100, 0, 100, -1},
  };
  for (const Case& c : cases) {
    CLineDibCache cache;
    cache.FirstCachedLine = 100;
    // Each block is numbered by its line, so probeId names the line a block came from.
    for (int line = 100; line < 150; ++line) ASSERT_TRUE(cache.Store(line, Block(line)));
    cache.ShiftLines(c.from, c.delta);
    EXPECT_EQ(cache.FirstCachedLine, c.firstAfter) << c.name;
    EXPECT_EQ(cache.GetCount(), c.kept) << c.name;
    EXPECT_EQ(IdOf(cache.Get(c.probe)), c.probeId) << c.name;
  }
}

TEST(LineDibCache, PrepareOfMoreLinesThanSlotsStaysInsideTheWindow) {
  CLineDibCache cache;
  for (int i = 0; i < CLineDibCache::SlotCount; ++i) cache.Store(i, Block(i));
  // 120 lines from line 30: the window moves forward by 30 and keeps 30 .. 49.
  std::vector<int> missing = cache.Prepare(30, 149);
  EXPECT_EQ(cache.FirstCachedLine, 30);
  EXPECT_EQ(cache.GetCount(), 20);
  ASSERT_EQ(missing.size(), 100u);
  EXPECT_EQ(missing.front(), 50);
  EXPECT_EQ(missing.back(), 149);
  EXPECT_EQ(IdOf(cache.Get(49)), 49);
  EXPECT_FALSE(cache.Store(80, nullptr));  // past the window: no slot
  // A long range before the window starts the window at its first line.
  missing = cache.Prepare(0, 200);
  EXPECT_EQ(cache.FirstCachedLine, 0);
  EXPECT_EQ(IdOf(cache.Get(49)), 49);
  // 0..200 is 201 lines, less the 20 still held at 30..49.
  EXPECT_EQ(missing.size(), 201u - 20u);
  EXPECT_TRUE(cache.Prepare(5, 4).empty());  // an empty range lists nothing and moves nothing
  EXPECT_EQ(cache.FirstCachedLine, 0);
}
