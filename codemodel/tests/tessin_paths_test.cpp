// The fast path of the Tessin reader and writer against the general per-cell
// path: random and mutated texts of every kind of character (ASCII, pairs of
// every area, invalid pairs, Ardel forms, every escape, cut-off and malformed
// ones, line breaks, bytes that encode nothing), in every text kind, with
// the real Mongolian library, the stand-in and none bound.  Cells, counts,
// results, blocks and font tables must be equal byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../src/tessinpath.h"
#include "platform/memory.h"
#include "test_binding.h"
#include "testing/TessinTextMaker.h"
#include "zentor/VkExtFont.h"
#include "zentor/VkTessin.h"

namespace {

using Bytes = std::string;
using testsupport::TextMaker;

// Every combination of the kind flags, with and without the valid bit.
std::vector<int> AllKinds() {
  std::vector<int> kinds;
  for (int flags = 0; flags < 16; ++flags) {
    const int kind = ((flags & 1) ? VKTEXT_GBK : 0) | ((flags & 2) ? VKTEXT_TESSIN : 0) |
                     ((flags & 4) ? VKTEXT_ARDEL : 0) | ((flags & 8) ? VKTEXT_BOTH : 0);
    kinds.push_back(kind | VKTEXT_VALID);
    if (flags == 3) kinds.push_back(kind);  // no valid bit
  }
  return kinds;
}

Bytes CellBytes(const tagVkCode& c) { return Bytes(reinterpret_cast<const char*>(&c), sizeof c); }

Bytes BlockBytes(HGLOBAL block) {
  if (!block) return "(none)";
  const char* p = static_cast<const char*>(GlobalLock(block));
  Bytes b(p, GlobalSize(block));
  GlobalUnlock(block);
  GlobalFree(block);
  return b;
}

std::vector<std::string> Names(const CVkExtFontTable& t) {
  std::vector<std::string> names;
  for (int i = 0; i < t.GetExtFontCount(); ++i) names.push_back(t.GetExtFont(i));
  return names;
}

// A font table that starts with a few names, one of them a name the texts use.
CVkExtFontTable StartingTable() {
  CVkExtFontTable t;
  t.AddExtFont("Other");
  t.AddExtFont("Wingding");
  return t;
}

// The Mongolian library each round runs with.
enum class Library { kReal, kStub, kNone };

void Bind(Library library) {
  switch (library) {
    case Library::kReal: BindBuiltMongolianLibrary(); break;
    case Library::kStub: ASSERT_EQ(1, VkCodeBindMongolianLibrary(QUORVIK_STUB_FULL)); break;
    case Library::kNone: ASSERT_EQ(0, VkCodeBindMongolianLibrary(QUORVIK_STUB_MISSING)); break;
  }
}

class TessinPaths : public ::testing::TestWithParam<Library> {
 protected:
  void SetUp() override { Bind(GetParam()); }
  void TearDown() override { BindBuiltMongolianLibrary(); }
};

// Every position of every text, and the positions and lengths a caller may
// get wrong, read one cell at a time both ways.
TEST_P(TessinPaths, OneCellReadsAlike) {
  TextMaker maker(11);
  const std::vector<int> kinds = AllKinds();
  for (int round = 0; round < 1500; ++round) {
    const Bytes text = maker.Text();
    const int kind = kinds[static_cast<size_t>(round) % kinds.size()];
    const int length = static_cast<int>(text.size());
    CVkExtFontTable fastFonts = StartingTable(), generalFonts = StartingTable();
    for (int pos = -1; pos <= length; ++pos) {
      for (int cut : {length, pos + 1, -1}) {
        tagVkCode fast, general;
        std::memset(static_cast<void*>(&fast), 0xA5, sizeof fast);  // the old cell: all but Attribute goes
        general = fast;
        int fastTaken = -7, generalTaken = -7;
        const int fastResult = VkCodeReadFromText(kind, text.data(), cut, pos, fast, fastTaken, &fastFonts);
        const int generalResult =
            zentor::ReadCellGeneral(kind, text.data(), cut, pos, general, generalTaken, &generalFonts);
        ASSERT_EQ(generalResult, fastResult) << "kind " << kind << " round " << round << " at " << pos;
        ASSERT_EQ(generalTaken, fastTaken) << "kind " << kind << " round " << round << " at " << pos;
        ASSERT_EQ(CellBytes(general), CellBytes(fast)) << "kind " << kind << " round " << round << " at " << pos;
      }
    }
    ASSERT_EQ(Names(generalFonts), Names(fastFonts));
  }
  // A null text is refused the same way.
  tagVkCode fast{}, general{};
  int fastTaken = 0, generalTaken = 0;
  EXPECT_EQ(zentor::ReadCellGeneral(VKTEXT_DEFAULT, nullptr, 4, 0, general, generalTaken, nullptr),
            VkCodeReadFromText(VKTEXT_DEFAULT, nullptr, 4, 0, fast, fastTaken, nullptr));
  EXPECT_EQ(generalTaken, fastTaken);
  EXPECT_EQ(CellBytes(general), CellBytes(fast));
}

// Whole texts read both ways: the same result, count, block (its size and
// every byte, also behind the count) and font table.
TEST_P(TessinPaths, WholeTextsReadAlike) {
  TextMaker maker(23);
  const std::vector<int> kinds = AllKinds();
  for (int round = 0; round < 3000; ++round) {
    Bytes text = maker.Text();
    // Now and then a long text, to make the block grow.
    if (round % 200 == 0)
      for (int i = 0; i < 5000; ++i) text += maker.Piece();
    const int kind = kinds[static_cast<size_t>(round) % kinds.size()];
    CVkExtFontTable fastFonts = StartingTable(), generalFonts = StartingTable();
    HGLOBAL fastBlock = nullptr, generalBlock = nullptr;
    int fastCount = -1, generalCount = -1, fastDropped = -1, generalDropped = -1;
    const int fastResult = VkCodeTextRevConvert(kind, text.data(), static_cast<int>(text.size()), fastBlock,
                                                fastCount, round % 5 ? &fastFonts : nullptr, fastDropped);
    const int generalResult = zentor::TextRevConvertGeneral(kind, text.data(), static_cast<int>(text.size()),
                                                            generalBlock, generalCount,
                                                            round % 5 ? &generalFonts : nullptr, &generalDropped);
    ASSERT_EQ(generalResult, fastResult) << "round " << round;
    ASSERT_EQ(generalCount, fastCount) << "round " << round;
    ASSERT_EQ(generalDropped, fastDropped) << "round " << round;
    ASSERT_EQ(BlockBytes(generalBlock), BlockBytes(fastBlock)) << "round " << round;
    ASSERT_EQ(Names(generalFonts), Names(fastFonts)) << "round " << round;
  }
  // Refused arguments.
  for (int length : {0, -1}) {
    HGLOBAL fastBlock = nullptr, generalBlock = nullptr;
    int fastCount = -1, generalCount = -1;
    EXPECT_EQ(zentor::TextRevConvertGeneral(VKTEXT_DEFAULT, "ab", length, generalBlock, generalCount, nullptr),
              VkCodeTextRevConvert(VKTEXT_DEFAULT, "ab", length, fastBlock, fastCount, nullptr));
    EXPECT_EQ(generalCount, fastCount);
    EXPECT_EQ(BlockBytes(generalBlock), BlockBytes(fastBlock));
  }
}

// The bytes that give no cell are counted, by both paths, exactly: alone,
// among ASCII and pairs, in a long run and at the end.
TEST(TessinDroppedBytes, CountedByBothPaths) {
  Bytes run;
  for (int i = 0; i < 3000; ++i) run += "ab\x02";
  const struct {
    const char* name;
    Bytes text;
    int cells;
    int dropped;
  } cases[] = {
      {"clean", Bytes("ab\xD6\xD0\t\r\nc"), 6, 0},
      {"among ascii", Bytes("a\x01" "b\x7F\x80" "c\xFF"), 3, 4},
      {"nul bytes between pairs", Bytes("\xD6\xD0\0\0\xD6\xD0", 6), 2, 2},
      {"controls only", Bytes("\x0B\x0C\x1F"), 0, 3},
      {"long run", run, 6000, 3000},
  };
  for (const auto& c : cases) {
    for (const bool fast : {true, false}) {
      HGLOBAL block = nullptr;
      int count = -1, dropped = -1;
      const int length = static_cast<int>(c.text.size());
      const int result = fast ? VkCodeTextRevConvert(VKTEXT_DEFAULT, c.text.data(), length, block, count, nullptr,
                                                     dropped)
                              : zentor::TextRevConvertGeneral(VKTEXT_DEFAULT, c.text.data(), length, block, count,
                                                              nullptr, &dropped);
      EXPECT_EQ(result, 1) << c.name << (fast ? " fast" : " general");
      EXPECT_EQ(count, c.cells) << c.name << (fast ? " fast" : " general");
      EXPECT_EQ(dropped, c.dropped) << c.name << (fast ? " fast" : " general");
      if (block) GlobalFree(block);
    }
  }
}

// A run of characters the reader takes in bulk, broken now and then: pairs
// of one area or of any (the user areas, the extra symbol and Chinese areas,
// the lower GBK halves, invalid and Ardel lead pairs among them), printable
// ASCII, tabs and bytes that encode nothing.
Bytes RunOfCommon(TextMaker& maker) {
  // Pairs by lead range and trail range.
  struct Area {
    BYTE leadFrom, leadTo, trailFrom, trailTo;
  };
  static const Area kAreas[] = {
      {0xB0, 0xF7, 0xA1, 0xFE},  // the GB2312 Chinese characters
      {0x81, 0xA0, 0x40, 0xFE},  // GBK Chinese characters, 0x7F among the trail bytes
      {0xAA, 0xFE, 0x40, 0xA0},  // the lower halves of the upper rows
      {0xA1, 0xA9, 0xA1, 0xFE},  // the symbol rows, the extra symbols among them
      {0xA1, 0xA7, 0x40, 0xA0},  // the extra symbol and Chinese areas
      {0xAA, 0xAF, 0xA1, 0xFE},  // user areas
      {0xF8, 0xFE, 0xA1, 0xFE},
      {0x81, 0xFE, 0x00, 0xFF},  // any pair
      {0xFA, 0xFA, 0xA0, 0xA1},  // Ardel lead pairs
      {0x81, 0x81, 0x38, 0x39},
  };
  const int what = maker.Below(4);
  const Area& area = kAreas[maker.Below(static_cast<int>(sizeof kAreas / sizeof kAreas[0]))];
  const int characters = maker.Below(4) ? 1 + maker.Below(60) : 200 + maker.Below(3000);
  Bytes run;
  for (int i = 0; i < characters; ++i) {
    const int k = what == 3 ? maker.Below(3) : what;  // 3: all mixed
    if (k == 0 || maker.Below(50) == 0) {
      run += static_cast<char>(area.leadFrom + maker.Below(area.leadTo - area.leadFrom + 1));
      run += static_cast<char>(area.trailFrom + maker.Below(area.trailTo - area.trailFrom + 1));
    } else if (k == 1) {
      run += static_cast<char>(0x20 + maker.Below(0x5F));
    } else {
      static const char kAlone[] = {'\t', '\x00', '\x01', '\x0F', '\x1F', '\x7F', '\x80', '\xFF'};
      run += maker.Below(3) ? static_cast<char>(0x20 + maker.Below(0x5F)) : kAlone[maker.Below(8)];
    }
  }
  return run;
}

// Whole texts of long runs broken by other characters (every escape,
// cut-off and malformed ones, line breaks), mutated and cut off anywhere, a
// lead byte at the end among the cuts, read both ways.  Runs fill the block
// to its end and go on in a grown block.
TEST_P(TessinPaths, RunsReadAlike) {
  TextMaker maker(41);
  const std::vector<int> kinds = AllKinds();
  for (int round = 0; round < 1200; ++round) {
    Bytes text;
    const int runs = 1 + maker.Below(8);
    for (int r = 0; r < runs; ++r) {
      text += RunOfCommon(maker);
      const int others = maker.Below(3);
      for (int i = 0; i < others; ++i) text += maker.Piece();
    }
    text = maker.Mutated(text);
    if (maker.Below(6) == 0) text += static_cast<char>(0x81 + maker.Below(0x7E));  // a lone lead byte
    const int kind = kinds[static_cast<size_t>(round) % kinds.size()];
    CVkExtFontTable fastFonts = StartingTable(), generalFonts = StartingTable();
    HGLOBAL fastBlock = nullptr, generalBlock = nullptr;
    int fastCount = -1, generalCount = -1;
    const bool table = round % 5 != 0;
    const int fastResult = VkCodeTextRevConvert(kind, text.data(), static_cast<int>(text.size()), fastBlock,
                                                fastCount, table ? &fastFonts : nullptr);
    const int generalResult = zentor::TextRevConvertGeneral(kind, text.data(), static_cast<int>(text.size()),
                                                            generalBlock, generalCount,
                                                            table ? &generalFonts : nullptr);
    ASSERT_EQ(generalResult, fastResult) << "round " << round;
    ASSERT_EQ(generalCount, fastCount) << "round " << round;
    ASSERT_EQ(BlockBytes(generalBlock), BlockBytes(fastBlock)) << "round " << round;
    ASSERT_EQ(Names(generalFonts), Names(fastFonts)) << "round " << round;
  }
}

// Cells of every type with fields in and out of range, as texts read them
// and as callers may make them.
std::vector<tagVkCode> SomeCells(TextMaker& maker, int kind, CVkExtFontTable* fonts) {
  std::vector<tagVkCode> cells;
  HGLOBAL block = nullptr;
  int count = 0;
  const Bytes text = maker.Text();
  zentor::TextRevConvertGeneral(kind, text.data(), static_cast<int>(text.size()), block, count, fonts);
  if (block) {
    const tagVkCode* read = static_cast<const tagVkCode*>(GlobalLock(block));
    cells.assign(read, read + count);
    GlobalUnlock(block);
    GlobalFree(block);
  }
  const int made = maker.Below(12);
  for (int i = 0; i < made; ++i) {
    tagVkCode c{};
    c.Type = static_cast<BYTE>(maker.Below(9));
    c.SubType = static_cast<BYTE>(maker.Below(3) ? maker.Below(7) : maker.Byte());
    const WORD high = static_cast<WORD>(maker.Below(2) ? 0 : maker.Below(2) ? 0x0A + maker.Below(5) : maker.Byte());
    c.Code = static_cast<WORD>(high << 8 | (maker.Below(2) ? maker.Below(0xB4) : maker.Byte()));
    c.Script = static_cast<BYTE>(maker.Below(3) ? maker.Below(5) : maker.Byte());
    c.Attribute = static_cast<WORD>(maker.Byte());
    cells.insert(cells.begin() + maker.Below(static_cast<int>(cells.size()) + 1), c);
  }
  return cells;
}

TEST_P(TessinPaths, CellsWriteAlike) {
  TextMaker maker(37);
  const std::vector<int> kinds = AllKinds();
  for (int round = 0; round < 1500; ++round) {
    const int kind = kinds[static_cast<size_t>(round) % kinds.size()];
    CVkExtFontTable fonts = StartingTable();
    fonts.AddExtFont("ExtSymbol");
    std::vector<tagVkCode> cells = SomeCells(maker, kind, &fonts);
    // One cell at a time, into buffers that fit, fit just, or do not.
    for (const tagVkCode& c : cells) {
      for (int size : {0, 1, 2, 9, 10, 11, 40, 80}) {
        for (int pos : {-1, 0, 3, size - 10}) {
          Bytes fast(82, '\x5A'), general(82, '\x5A');
          int fastWritten = -3, generalWritten = -3;
          CVkExtFontTable* table = round % 7 ? &fonts : nullptr;
          const int fastResult = VkCodeWriteToText(kind, &fast[0], size, pos, c, table, fastWritten);
          const int generalResult = zentor::WriteCellGeneral(kind, &general[0], size, pos, c, table, generalWritten);
          ASSERT_EQ(generalResult, fastResult) << "round " << round << " cell " << CellBytes(c).size();
          ASSERT_EQ(generalWritten, fastWritten) << "round " << round;
          ASSERT_EQ(general, fast) << "round " << round;
        }
      }
    }
    // The whole array.
    if (round % 100 == 0)
      for (int i = 0; i < 40; ++i) {
        std::vector<tagVkCode> more = SomeCells(maker, kind, &fonts);
        cells.insert(cells.end(), more.begin(), more.end());
      }
    HGLOBAL fastBlock = nullptr, generalBlock = nullptr;
    int fastLength = -1, generalLength = -1;
    CVkExtFontTable* table = round % 7 ? &fonts : nullptr;
    const int fastResult =
        VkCodeTextConvert(kind, cells.data(), static_cast<int>(cells.size()), table, fastBlock, fastLength);
    const int generalResult = zentor::TextConvertGeneral(kind, cells.data(), static_cast<int>(cells.size()), table,
                                                         generalBlock, generalLength);
    ASSERT_EQ(generalResult, fastResult) << "round " << round;
    ASSERT_EQ(generalLength, fastLength) << "round " << round;
    ASSERT_EQ(BlockBytes(generalBlock), BlockBytes(fastBlock)) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(EachLibrary, TessinPaths, ::testing::Values(Library::kReal, Library::kStub, Library::kNone),
                         [](const ::testing::TestParamInfo<Library>& info) {
                           return info.param == Library::kReal ? "Real" : info.param == Library::kStub ? "Stub"
                                                                                                      : "None";
                         });

}  // namespace
