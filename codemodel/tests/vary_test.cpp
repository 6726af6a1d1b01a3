// The shaping bridge through the built Mongolian library: runs of cells
// shaped into cells with display codes, and the queries on shaped cells.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../src/mngbind.h"
#include "platform/memory.h"
#include "test_binding.h"
#include "testcells.h"
#include "zentor/VkCode.h"
#include "zentor/VkVary.h"
#include "zentor/VkVaryCodeParam.h"

namespace {

using testcells::Cell;
using testcells::Finished;

// Set as a row's ligature, it makes CheckRun pass a null parameter pointer and ignore fontId; the
// ligature flag otherwise takes only 0 or 1, so -1 cannot clash with a real value.
constexpr int kNull = -1;  // no shaping parameters

// One unshaped cell of a run: type and code go through Cell and Finished, and attribute is written
// after Finished so deriving the other fields cannot touch it.
struct Input {
  int type;
  WORD code;
  WORD attribute;
};

// What one shaped cell must be: its code, its form (a vary-form code, turned
// into a display code for the comparison, or a marker) and its attribute.
struct Shaped {
  // May carry a folded selector in its high byte: the run a (0x20), FVS1 (0x0B) shapes into one
  // cell with code 0x0B20.
  WORD code;
  WORD form;
  WORD attribute;
};

// One row of RunsOfCells; script is given to every cell, and in each row that expects a block the
// shaped count equals the input count plus change, e.g. five cells with change -1 give four shaped
// cells.
struct RunCase {
  const char* name;
  int script;
  std::vector<Input> cells;
  int ligature;  // kNull: no parameters
  // Only read when ligature is not kNull.
  int fontId;
  // Expected return of VkCodeVaryCodeText, the change in the number of cells; it can be nonzero
  // even when no block comes back ("two selectors drop" gives -2).
  int change;
  std::vector<Shaped> shaped;  // empty: no block
};

// Rows are written in vary-form codes such as 0x104, while shaped cells hold display codes in
// VaryCode, so forms are converted and the three markers pass through unchanged.
WORD Display(WORD form) {
  if (form == VKVARY_MERGED_NEXT || form == VKVARY_MERGED_PREV || form == VKVARY_HIDDEN) return form;
  return zentor::MngVaryFormCodeToDisplayCode(form);
}

// Every test starts with the built library bound; a test that binds the missing stub must bind the
// built one again before it ends.
class VkCodeVaryText : public ::testing::Test {
 protected:
  void SetUp() override {
    BindBuiltMongolianLibrary();
    // Fails the test at once if binding did not leave the library ready, so later failures are not
    // blamed on shaping.
    ASSERT_EQ(1, VkCodeIsLibraryReady());
  }
};

// Builds finished cells from the row, shapes them into a global block and checks the return value,
// that the input is unchanged, and the count, fields and terminator of the block.
void CheckRun(const RunCase& c) {
  SCOPED_TRACE(c.name);
  std::vector<tagVkCode> cells;
  for (const Input& in : c.cells) {
    tagVkCode cell = Finished(Cell(in.type, 0, in.code, c.script));
    cell.Attribute = in.attribute;
    cells.push_back(cell);
  }
  // Snapshot kept so the byte comparison below can show that shaping only reads its input.
  const std::vector<tagVkCode> before = cells;
  CVkVaryCodeParam param;
  // Without this branch the parameter object stays default and is never passed, so the kNull rows
  // test the null-pointer path.
  if (c.ligature != kNull) {
    param.SetMngFontLigature(c.ligature);
    param.SetMngFontID(c.fontId);
  }
  // Non-null and -1 seeds prove that the call writes both outputs, even on the path that yields no
  // block.
  HGLOBAL block = reinterpret_cast<HGLOBAL>(1);
  int count = -1;
  int change = VkCodeVaryCodeText(cells.data(), static_cast<int>(cells.size()), block, count,
                                  c.ligature == kNull ? nullptr : &param);
  EXPECT_EQ(change, c.change);
  // The input cells stay as they were.
  for (size_t i = 0; i < cells.size(); ++i)
    EXPECT_EQ(0, std::memcmp(&cells[i], &before[i], sizeof(tagVkCode))) << "input cell " << i;
  // A row with no shaped cells expects that no block is handed back and the count is zero.
  if (c.shaped.empty()) {
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(count, 0);
    return;
  }
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(count, static_cast<int>(c.shaped.size()));
  // Room for one more cell than the count is required, for the zero cell checked at the end.
  EXPECT_GE(GlobalSize(block), (c.shaped.size() + 1) * sizeof(tagVkCode));
  const tagVkCode* out = static_cast<const tagVkCode*>(GlobalLock(block));
  ASSERT_NE(out, nullptr);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE("shaped cell " + std::to_string(i));
    const Shaped& want = c.shaped[i];
    // Kind, SubType and WordClass are expected to match those derived from the shaped code alone,
    // under the first input cell's type; for "letter a with FVS1" this is a cell with code 0x0B20.
    tagVkCode kinded = Cell(cells[0].Type, 0, want.code, c.script);
    VkCodeSetKind(kinded);
    // Fields copied out of the packed cell before they are compared.
    const int type = out[i].Type, script = out[i].Script, code = out[i].Code, vary = out[i].VaryCode;
    const int kind = out[i].Kind, subType = out[i].SubType, wordClass = out[i].WordClass;
    const unsigned property = out[i].Property;
    const int attribute = out[i].Attribute;
    // Unary plus promotes the BYTE field, so both sides compare as int and failures print numbers.
    EXPECT_EQ(type, +cells[0].Type);
    EXPECT_EQ(script, c.script);
    EXPECT_EQ(code, want.code);
    EXPECT_EQ(vary, Display(want.form)) << std::hex << vary;
    EXPECT_EQ(kind, +kinded.Kind);
    EXPECT_EQ(subType, +kinded.SubType);
    EXPECT_EQ(wordClass, +kinded.WordClass);
    // Input cells had Property set by Finished, yet shaped cells must carry none.
    EXPECT_EQ(property, 0u);
    EXPECT_EQ(attribute, want.attribute);
  }
  // The block ends with a zero cell.
  const tagVkCode zero{};
  // out[count] is the cell just past the shaped ones, within the size checked above.
  EXPECT_EQ(0, std::memcmp(&out[count], &zero, sizeof zero));
  GlobalUnlock(block);
  // The caller owns the block: it is unlocked and then freed here.
  GlobalFree(block);
}

TEST_F(VkCodeVaryText, RunsOfCells) {
  constexpr int M = VKCODE_MONGOLIAN;
  // Reading a row: in "a, ZWJ, FVS2, a" the joiner and selector vanish, the first a takes FVS2
  // into code 0x0C20 with form 0x104, the second gets 0x108, and the change is -2.
  const RunCase cases[] = {
      // The selector folds into the letter; the letter keeps its own attribute.
      {"letter a with FVS1", 0, {{M, 0x20, 1}, {M, 0x0B, 2}}, kNull, 0, -1, {{0x0B20, 0x021, 1}}},
      {"a, ZWJ, FVS2, a: the joiner drops",
       0,
       {{M, 0x20, 0}, {M, 0x1F, 0}, {M, 0x0C, 0}, {M, 0x20, 1}},
       kNull,
       0,
       -2,
       {{0x0C20, 0x104, 0}, {0x20, 0x108, 1}}},
      {"a lone ZWJ is hidden", 0, {{M, 0x1F, 7}}, kNull, 0, 0, {{0x1F, VKVARY_HIDDEN, 7}}},
      {"two selectors drop", 0, {{M, 0x0B, 0}, {M, 0x0C, 0}}, kNull, 0, -2, {}},
      {"a a", 0, {{M, 0x20, 1}, {M, 0x20, 0}}, kNull, 0, 0, {{0x20, 0x104, 1}, {0x20, 0x108, 0}}},
      {"circle letter with its vowel",
       0,
       {{M, 0x2A, 3}, {M, 0x25, 4}},
       kNull,
       0,
       0,
       {{0x2A, 0x205, 3}, {0x25, VKVARY_MERGED_PREV, 4}}},
      {"Todo circle letter", 1, {{M, 0x58, 0}, {M, 0x20, 0}}, 0, 0, 0, {{0x58, 0x269, 0}, {0x20, VKVARY_MERGED_PREV, 0}}},
      {"the first cell is Chinese", 0, {{VKCODE_WDBC, 0xB0A1, 0}, {M, 0x20, 0}}, kNull, 0, 0, {}},
      {"a ZWNJ pair after punctuation", 0, {{M, 0x03, 0}, {M, 0x1E, 5}, {M, 0xAD, 6}}, kNull, 0, 0,
       {{0x03, 0x003, 0}, {0x1E, 0x01E, 5}, {0xAD, VKVARY_HIDDEN, 6}}},
      {"Xibe keeps the inner codes", 2, {{M, 0x20, 0}, {M, 0x20, 0}}, 1, 12, 0, {{0x20, 0x020, 0}, {0x20, 0x020, 0}}},
      // The ligature pass: font 12 joins a(FVS1) with the a after it.  The
      // underline of the selector goes with the letter it folds into.
      {"ligatures of font 12",
       0,
       {{M, 0x20, 0}, {M, 0x20, 1}, {M, 0x0B, 0}, {M, 0x20, 0}, {M, 0x20, 1}},
       1,
       12,
       -1,
       {{0x20, 0x104, 0}, {0x0B20, 0x333, 1}, {0x20, VKVARY_MERGED_PREV, 0}, {0x20, 0x108, 1}}},
      {"ligatures asked for with the default list",
       0,
       {{M, 0x29, 0}, {M, 0x20, 0}, {M, 0x0B, 0}, {M, 0x20, 0}},
       1,
       7,
       -1,
       {{0x29, 0x301, 0}, {0x0B20, VKVARY_MERGED_PREV, 0}, {0x20, 0x108, 0}}},
      {"without parameters no ligatures",
       0,
       {{M, 0x20, 0}, {M, 0x20, 1}, {M, 0x0B, 0}, {M, 0x20, 0}, {M, 0x20, 1}},
       kNull,
       0,
       -1,
       {{0x20, 0x104, 0}, {0x0B20, 0x106, 1}, {0x20, 0x105, 0}, {0x20, 0x108, 1}}},
      {"the flag off: no ligatures whatever the font",
       0,
       {{M, 0x20, 0}, {M, 0x20, 1}, {M, 0x0B, 0}, {M, 0x20, 0}, {M, 0x20, 1}},
       0,
       12,
       -1,
       {{0x20, 0x104, 0}, {0x0B20, 0x106, 1}, {0x20, 0x105, 0}, {0x20, 0x108, 1}}},
  };
  // Each row runs under its own SCOPED_TRACE, so a failure names the row.
  for (const RunCase& c : cases) CheckRun(c);
}

TEST_F(VkCodeVaryText, NothingToReadGivesNothing) {
  HGLOBAL block = reinterpret_cast<HGLOBAL>(1);
  int count = -1;
  // A null cell pointer yields 0, no block and a zero count, whatever the count passed.
  EXPECT_EQ(0, VkCodeVaryCodeText(nullptr, 3, block, count, nullptr));
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(count, 0);
  // A count of 0 (or below) reads nothing, not even the first cell.
  const tagVkCode* dangling = reinterpret_cast<const tagVkCode*>(16);
  block = reinterpret_cast<HGLOBAL>(1);
  count = -1;
  EXPECT_EQ(0, VkCodeVaryCodeText(dangling, 0, block, count, nullptr));
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(count, 0);
  // Block and count still hold null and 0 from the call before, so only the return value is
  // checked here.
  EXPECT_EQ(0, VkCodeVaryCodeText(dangling, -4, block, count, nullptr));

  // Without the Mongolian library the run stays as it is: no change of
  // length that would drop its cells.
  tagVkCode run[2] = {Finished(Cell(VKCODE_MONGOLIAN, 0, 0x20)), Finished(Cell(VKCODE_MONGOLIAN, 0, 0x0B))};
  // Binding the missing stub returns 0 and leaves no library bound for the call below.
  ASSERT_EQ(0, VkCodeBindMongolianLibrary(QUORVIK_STUB_MISSING));
  block = reinterpret_cast<HGLOBAL>(1);
  count = -1;
  EXPECT_EQ(0, VkCodeVaryCodeText(run, 2, block, count, nullptr));
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(count, 0);
  // Restores the binding for later tests, since the fixture binds only in SetUp.
  BindBuiltMongolianLibrary();
}

// Shaping into the caller's cells (apart from the run, over it, or from
// before it in the same array) gives the change of length and the cells
// that the block of VkCodeVaryCodeText holds, for random runs of letters,
// selectors and joiners of every script, with and without ligatures, and
// with the library bound and not.
TEST_F(VkCodeVaryText, CellsOfTheCallerTakeWhatTheBlockTakes) {
  // A fixed seed makes every round repeatable; failures report the round number.
  std::mt19937 rng(106);
  // Gives a value in [0, n).
  auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // The last 1000 of the 3000 rounds run without the library, after the bind at round 2000.
  for (int round = 0; round < 3000; ++round) {
    if (round == 2000) {
      ASSERT_EQ(0, VkCodeBindMongolianLibrary(QUORVIK_STUB_MISSING));
    }
    const int script = below(5);
    // Runs of 1 to 10 cells, and of 1 to 90 on every 50th round.
    std::vector<tagVkCode> cells(static_cast<size_t>(1 + below(round % 50 == 0 ? 90 : 10)));
    for (tagVkCode& c : cells) {
      // Three codes in four fall in 0x20..0x77, the rest in 0..0xAF, which holds the selector,
      // joiner and NNBSP codes used in RunsOfCells.
      const WORD code = static_cast<WORD>(below(4) ? 0x20 + below(0x58) : below(0xB0));
      // About one cell in twenty is ASCII instead of Mongolian.
      c = Finished(Cell(below(20) ? VKCODE_MONGOLIAN : VKCODE_ASCII, 0, code, script));
      c.Attribute = static_cast<WORD>(below(3));
    }
    CVkVaryCodeParam param;
    param.SetMngFontLigature(below(2));
    param.SetMngFontID(below(2) ? 12 : below(8));
    // Parameters are passed four rounds in five; font 12, the one with ligatures in RunsOfCells,
    // is picked half the time.
    const CVkVaryCodeParam* p = below(5) ? &param : nullptr;
    const int n = static_cast<int>(cells.size());
    // Starts null so the check after the loop frees only a block the call made.
    HGLOBAL block = nullptr;
    int blockCount = -1;
    const int blockChange = VkCodeVaryCodeText(cells.data(), n, block, blockCount, p);
    std::vector<tagVkCode> shaped(cells.size());
    int count = -1;
    // Same run and parameters through the caller-buffer entry point; the buffer is as long as the
    // run.
    const int change = VkCodeVaryCodeCells(cells.data(), n, shaped.data(), count, p);
    ASSERT_EQ(change, blockChange) << "round " << round;
    ASSERT_EQ(count, blockCount) << "round " << round;
    // In place, and into the same array from a few cells before the run.
    for (int ahead : {0, 1, 3}) {
      // Filler ASCII cells placed before the run.
      std::vector<tagVkCode> array(static_cast<size_t>(ahead), Finished(Cell(VKCODE_ASCII, 0, 'x')));
      array.insert(array.end(), cells.begin(), cells.end());
      int inPlace = -1;
      ASSERT_EQ(change, VkCodeVaryCodeCells(array.data() + ahead, n, array.data(), inPlace, p)) << "round " << round;
      ASSERT_EQ(inPlace, count) << "round " << round;
      // Only the first count cells are compared; cells past them may hold leftover input.
      ASSERT_EQ(0, std::memcmp(array.data(), shaped.data(), static_cast<size_t>(count) * sizeof(tagVkCode)))
          << "round " << round << " ahead " << ahead;
    }
    // Compared only when a block was returned.
    if (block) {
      const tagVkCode* out = static_cast<const tagVkCode*>(GlobalLock(block));
      ASSERT_EQ(0, std::memcmp(out, shaped.data(), static_cast<size_t>(count) * sizeof(tagVkCode))) << "round " << round;
      GlobalUnlock(block);
      GlobalFree(block);
    }
  }
  // Rebinds the built library before the fixture's next test.
  BindBuiltMongolianLibrary();
  // No cells to write to: nothing is shaped.
  tagVkCode run[1] = {Finished(Cell(VKCODE_MONGOLIAN, 0, 0x20))};
  int count = -1;
  // A null output pointer gives a change of 0 and a zero count.
  EXPECT_EQ(0, VkCodeVaryCodeCells(run, 1, nullptr, count, nullptr));
  EXPECT_EQ(count, 0);
}

// A shaped Mongolian cell (or any cell) with the VaryCode given.
tagVkCode Shaped(int type, WORD code, WORD vary, int script = 0) {
  // Finished derives every field from the code; VaryCode is then overwritten, so queries see the
  // chosen form while Kind and Property stay those of the unshaped code.
  tagVkCode c = Finished(Cell(type, 0, code, script));
  c.VaryCode = vary;
  return c;
}

// The queries on cells, one case a row: what the query answers and what it
// must answer.
struct QueryCase {
  const char* what;
  // Kept as a callable so each query runs in the loop below; the lambdas hold references to the
  // test's cells, which live until the test ends.
  std::function<int()> query;
  int want;
};

TEST_F(VkCodeVaryText, QueriesOnCells) {
  constexpr int M = VKCODE_MONGOLIAN;
  // The same shaped letter in script 0 and script 1, so the queries can tell a letter of another
  // script apart.
  const tagVkCode letter = Shaped(M, 0x20, 0xB104);
  const tagVkCode todoLetter = Shaped(M, 0x20, 0xB104, 1);
  const tagVkCode next = Shaped(M, 0x20, VKVARY_MERGED_NEXT);
  const tagVkCode prev = Shaped(M, 0x25, VKVARY_MERGED_PREV);
  const tagVkCode chinese = Finished(Cell(VKCODE_WDBC, VKSUB_CHINESE, 0xB0A1));
  const tagVkCode lineBreak = Finished(Cell(VKCODE_CONTROL, VKSUB_LINEBREAK, 0));
  const tagVkCode tab = Finished(Cell(VKCODE_CONTROL, VKSUB_TAB, 0));
  const tagVkCode none{};
  const tagVkCode zwj = Finished(Cell(M, 0, 0x1F));
  const tagVkCode zwnj = Finished(Cell(M, 0, 0x1E));
  const tagVkCode nnbsp = Finished(Cell(M, 0, 0xAD));
  const tagVkCode mvs = Finished(Cell(M, 0, 0x0E));
  const tagVkCode fvs = Finished(Cell(M, 0, 0x0B));
  const tagVkCode hiddenZwj = Shaped(M, 0x1F, VKVARY_HIDDEN);
  const tagVkCode punct = Shaped(M, 0x03, 0xB003);
  // VaryCode 0 means no display code; such a cell has type 0x00FF even between markers.
  const tagVkCode undrawn = Shaped(M, 0xB0, 0);
  const tagVkCode ascii = Finished(Cell(VKCODE_ASCII, 0, 'A'));
  // show and hide fill the last two arguments of VkCodeGetVaryCodeType; an NNBSP gives 3, 4 with
  // show set, and 3 again with hide set too.
  auto type = [](const tagVkCode& c, const tagVkCode* p, const tagVkCode* n, int show = 0, int hide = 0) {
    return [&c, p, n, show, hide] { return static_cast<int>(VkCodeGetVaryCodeType(c, p, n, show, hide)); };
  };
  auto width = [](int flag, int w, int t) { return [=] { return VkCodeGetSpaceWidth(flag, w, t); }; };
  auto display = [](const tagVkCode& c, int useVary) {
    return [&c, useVary] { return static_cast<int>(VkCodeGetDisplayCode(c, useVary)); };
  };
  // The ZWJ and ZWNJ rows rely on Finished giving a joiner this subtype.
  ASSERT_EQ(zwj.SubType, VKSUB_MNGSIW);
  // a with FVS1 folded into one code, for the row where the unshaped display code drops the
  // selector and matches that of 0x20.
  const tagVkCode folded = Finished(Cell(M, 0, 0x0B20));
  // Type bits add up: after FFFE gives 0x0200, before FFFD 0x0100, and a letter between both gives
  // 0x0300; for widths, type 4 takes a quarter (10 gives 2), 3 a half, 6 a third, 7 a sixth (13
  // gives 2), type 5 an eighth (3 gives 0, raised to 1 unless the flag is 1), type 2 gives 1 or 0
  // with the flag, other types keep the whole width.
  const QueryCase cases[] = {
      {"type of a line break", type(lineBreak, &letter, &letter), 0x00FF},
      {"type of a tab", type(tab, nullptr, nullptr), 0x00FF},
      {"type of an empty cell", type(none, nullptr, nullptr), 0x00FF},
      {"type of FFFE without a next cell", type(next, &letter, nullptr), 0},
      {"type of FFFE before an in-word cell", type(next, nullptr, &prev), 2},
      {"type of FFFE before a Chinese character", type(next, nullptr, &chinese), 0},
      {"type of FFFE before a letter of another script", type(next, nullptr, &todoLetter), 0},
      {"type of FFFD after an in-word cell", type(prev, &letter, nullptr), 1},
      {"type of FFFD after a joiner", type(prev, &zwj, nullptr), 1},
      {"type of FFFD without a previous cell", type(prev, nullptr, &letter), 0},
      {"type of FFFD after a Chinese character", type(prev, &chinese, nullptr), 0},
      {"type between FFFE and FFFD", type(letter, &next, &prev), 0x0300},
      {"type after FFFE", type(letter, &next, &letter), 0x0200},
      {"type before FFFD", type(letter, nullptr, &prev), 0x0100},
      {"type of a lone form", type(letter, nullptr, nullptr), 0},
      {"type of a punctuation mark", type(punct, &next, nullptr), 0x0200},
      {"type of a cell without display code", type(undrawn, &next, &prev), 0x00FF},
      {"type of a Latin letter", type(ascii, &ascii, &ascii), 0},
      {"type of a ZWJ", type(zwj, &letter, &letter), 0x0204},
      {"type of a ZWNJ", type(zwnj, nullptr, nullptr), 0x0204},
      {"type of a ZWJ when hidden", type(zwj, nullptr, nullptr, 1, 1), 3},
      {"type of a ZWJ shaped as hidden", type(hiddenZwj, nullptr, nullptr, 1, 0), 3},
      {"type of an NNBSP", type(nnbsp, nullptr, nullptr), 3},
      {"type of an NNBSP with spaces shown", type(nnbsp, nullptr, nullptr, 1), 4},
      {"type of an MVS with spaces shown", type(mvs, nullptr, nullptr, 1), 4},
      {"type of an NNBSP shown but hidden", type(nnbsp, nullptr, nullptr, 1, 1), 3},
      {"type of an FVS", type(fvs, nullptr, nullptr, 1), 3},
      {"display code shaped", display(letter, 1), 0xB104},
      {"display code of a marker", display(next, 1), VKVARY_MERGED_NEXT},
      {"display code unshaped", display(next, 0), zentor::MngVaryFormCodeToDisplayCode(0x20)},
      {"display code unshaped drops the selector", display(folded, 0), zentor::MngVaryFormCodeToDisplayCode(0x20)},
      {"display code of a Chinese character", display(chinese, 0), 0xB0A1},
      {"display code of an empty cell", display(none, 0), 0},
      {"space width: a quarter", width(0, 10, 4), 2},
      {"space width: an eighth, at least 1", width(0, 3, 5), 1},
      {"space width: an eighth, may be 0", width(1, 3, 5), 0},
      {"space width: type 2 is the least", width(0, 10, 2), 1},
      {"space width: type 2 with the flag", width(1, 10, 2), 0},
      {"space width: a half", width(0, 12, 3), 6},
      {"space width: a third", width(0, 12, 6), 4},
      {"space width: a sixth", width(0, 13, 7), 2},
      {"space width: other types are whole", width(0, 12, 1), 12},
      {"space width: type 0 is whole", width(1, 12, 0), 12},
      {"space width: nothing of nothing", width(1, 0, 9), 0},
      {"space width: at least 1 of nothing", width(0, 0, 9), 1},
      {"space width: a negative width gives the least", width(1, -8, 3), 0},
  };
  // Each failure prints the row's description.
  for (const QueryCase& c : cases) EXPECT_EQ(c.query(), c.want) << c.what;
}

}  // namespace
