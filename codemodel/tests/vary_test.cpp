// The shaping bridge through the built Mongolian library: runs of cells
// shaped into cells with display codes, and the queries on shaped cells.
#include <gtest/gtest.h>

#include <cstring>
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

constexpr int kNull = -1;  // no shaping parameters

struct Input {
  int type;
  WORD code;
  WORD attribute;
};

// What one shaped cell must be: its code, its form (a vary-form code, turned
// into a display code for the comparison, or a marker) and its attribute.
struct Shaped {
  WORD code;
  WORD form;
  WORD attribute;
};

struct RunCase {
  const char* name;
  int script;
  std::vector<Input> cells;
  int ligature;  // kNull: no parameters
  int fontId;
  int change;
  std::vector<Shaped> shaped;  // empty: no block
};

WORD Display(WORD form) {
  if (form == VKVARY_MERGED_NEXT || form == VKVARY_MERGED_PREV || form == VKVARY_HIDDEN) return form;
  return zentor::MngVaryFormCodeToDisplayCode(form);
}

class VkCodeVaryText : public ::testing::Test {
 protected:
  void SetUp() override {
    BindBuiltMongolianLibrary();
    ASSERT_EQ(1, VkCodeIsLibraryReady());
  }
};

void CheckRun(const RunCase& c) {
  SCOPED_TRACE(c.name);
  std::vector<tagVkCode> cells;
  for (const Input& in : c.cells) {
    tagVkCode cell = Finished(Cell(in.type, 0, in.code, c.script));
    cell.Attribute = in.attribute;
    cells.push_back(cell);
  }
  const std::vector<tagVkCode> before = cells;
  CVkVaryCodeParam param;
  if (c.ligature != kNull) {
    param.SetMngFontLigature(c.ligature);
    param.SetMngFontID(c.fontId);
  }
  HGLOBAL block = reinterpret_cast<HGLOBAL>(1);
  int count = -1;
  int change = VkCodeVaryCodeText(cells.data(), static_cast<int>(cells.size()), block, count,
                                  c.ligature == kNull ? nullptr : &param);
  EXPECT_EQ(change, c.change);
  // The input cells stay as they were.
  for (size_t i = 0; i < cells.size(); ++i)
    EXPECT_EQ(0, std::memcmp(&cells[i], &before[i], sizeof(tagVkCode))) << "input cell " << i;
  if (c.shaped.empty()) {
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(count, 0);
    return;
  }
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(count, static_cast<int>(c.shaped.size()));
  EXPECT_GE(GlobalSize(block), (c.shaped.size() + 1) * sizeof(tagVkCode));
  const tagVkCode* out = static_cast<const tagVkCode*>(GlobalLock(block));
  ASSERT_NE(out, nullptr);
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE("shaped cell " + std::to_string(i));
    const Shaped& want = c.shaped[i];
    tagVkCode kinded = Cell(cells[0].Type, 0, want.code, c.script);
    VkCodeSetKind(kinded);
    // Fields copied out of the packed cell before they are compared.
    const int type = out[i].Type, script = out[i].Script, code = out[i].Code, vary = out[i].VaryCode;
    const int kind = out[i].Kind, subType = out[i].SubType, wordClass = out[i].WordClass;
    const unsigned property = out[i].Property;
    const int attribute = out[i].Attribute;
    EXPECT_EQ(type, +cells[0].Type);
    EXPECT_EQ(script, c.script);
    EXPECT_EQ(code, want.code);
    EXPECT_EQ(vary, Display(want.form)) << std::hex << vary;
    EXPECT_EQ(kind, +kinded.Kind);
    EXPECT_EQ(subType, +kinded.SubType);
    EXPECT_EQ(wordClass, +kinded.WordClass);
    EXPECT_EQ(property, 0u);
    EXPECT_EQ(attribute, want.attribute);
  }
  // The block ends with a zero cell.
  const tagVkCode zero{};
  EXPECT_EQ(0, std::memcmp(&out[count], &zero, sizeof zero));
  GlobalUnlock(block);
  GlobalFree(block);
}

TEST_F(VkCodeVaryText, RunsOfCells) {
  constexpr int M = VKCODE_MONGOLIAN;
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
  };
  for (const RunCase& c : cases) CheckRun(c);
}

TEST_F(VkCodeVaryText, NothingToReadGivesNothing) {
  HGLOBAL block = reinterpret_cast<HGLOBAL>(1);
  int count = -1;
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
  EXPECT_EQ(0, VkCodeVaryCodeText(dangling, -4, block, count, nullptr));
}

TEST(VkCodeSpaceWidth, Types) {
  struct Case {
    int flag, width, type, want;
  } cases[] = {
      {0, 10, 4, 2}, {0, 3, 5, 1}, {1, 3, 5, 0}, {0, 10, 2, 1}, {1, 10, 2, 0}, {0, 12, 3, 6},
      {0, 12, 6, 4}, {0, 12, 7, 2}, {0, 12, 5, 1}, {0, 12, 1, 12}, {1, 12, 0, 12}, {1, 0, 9, 0},
      {0, 0, 9, 1}, {1, -8, 3, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VkCodeGetSpaceWidth(c.flag, c.width, c.type), c.want)
        << c.flag << " " << c.width << " " << c.type;
}

}  // namespace
