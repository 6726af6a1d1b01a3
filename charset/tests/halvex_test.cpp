// The GBK area tests and the Brevan display-font names of the character-set
// utility library.
#include <gtest/gtest.h>

#include <cstring>

#include "halvex/Halvex.h"
#include "platform/module.h"

namespace {

// One row of the table: the test to call through the pointer, its name for the failure message,
// the code, and the expected 0 or 1.
struct AreaCase {
  int (*test)(int);
  const char* name;
  int code;
  int expected;
};

TEST(HalvexAreas, EachTestAtItsBorders) {
  // Each code sits on a border. 0xA17E passes and 0xA17F fails because a low trail runs 40-7E,
  // then 80-A0. 0xA840 fails because lead A8 lies outside A1-A7. 0x7FFFA140 passes because only
  // the lead and trail bytes below bit 16 are read.
  const AreaCase cases[] = {
      {IsGBKUsedChar, "IsGBKUsedChar", 0xA140, 1},
      {IsGBKUsedChar, "IsGBKUsedChar", 0xA17E, 1},
      {IsGBKUsedChar, "IsGBKUsedChar", 0xA17F, 0},
      {IsGBKUsedChar, "IsGBKUsedChar", 0xA180, 1},
      {IsGBKUsedChar, "IsGBKUsedChar", 0xA1A0, 1},
      {IsGBKUsedChar, "IsGBKUsedChar", 0xA1A1, 0},
      {IsGBKUsedChar, "IsGBKUsedChar", 0xA7A0, 1},
      {IsGBKUsedChar, "IsGBKUsedChar", 0xA87F, 0},
      {IsGBKUsedChar, "IsGBKUsedChar", 0xA840, 0},
      {IsGBKUsedChar, "IsGBKUsedChar", 0xAAA1, 1},
      {IsGBKUsedChar, "IsGBKUsedChar", 0xADFE, 1},
      {IsGBKUsedChar, "IsGBKUsedChar", 0xAAFF, 0},
      {IsGBKUsedChar, "IsGBKUsedChar", 0xAAA0, 0},
      {IsGBKUsedChar, "IsGBKUsedChar", 0xAEA1, 0},
      // Only the low 16 bits hold the code.
      {IsGBKUsedChar, "IsGBKUsedChar", 0x7FFFA140, 1},
      {IsGBKExtendCharForUser, "IsGBKExtendCharForUser", 0xAEA1, 1},
      {IsGBKExtendCharForUser, "IsGBKExtendCharForUser", 0xAFFE, 1},
      {IsGBKExtendCharForUser, "IsGBKExtendCharForUser", 0xF8A1, 1},
      {IsGBKExtendCharForUser, "IsGBKExtendCharForUser", 0xFEFE, 1},
      {IsGBKExtendCharForUser, "IsGBKExtendCharForUser", 0xADA1, 0},
      {IsGBKExtendCharForUser, "IsGBKExtendCharForUser", 0xAEA0, 0},
      {IsGBKExtendCharForUser, "IsGBKExtendCharForUser", 0xAEFF, 0},
      {IsGBKExtendCharForUser, "IsGBKExtendCharForUser", 0xB0A1, 0},
      {IsGBKExtendCharForUser, "IsGBKExtendCharForUser", 0xF7A1, 0},
      {IsGBKExtendCharForUser, "IsGBKExtendCharForUser", 0xFFA1, 0},
      {IsUsedGBKStandardSymbol, "IsUsedGBKStandardSymbol", 0xA2AB, 1},
      {IsUsedGBKStandardSymbol, "IsUsedGBKStandardSymbol", 0xA2B0, 1},
      {IsUsedGBKStandardSymbol, "IsUsedGBKStandardSymbol", 0xA2B1, 0},
      {IsUsedGBKStandardSymbol, "IsUsedGBKStandardSymbol", 0xA6F3, 1},
      {IsUsedGBKStandardSymbol, "IsUsedGBKStandardSymbol", 0xA9FE, 1},
      {IsUsedGBKStandardSymbol, "IsUsedGBKStandardSymbol", 0xA9F0, 1},
      {IsUsedGBKStandardSymbol, "IsUsedGBKStandardSymbol", 0xA9EF, 0},
      {IsUsedGBKStandardSymbol, "IsUsedGBKStandardSymbol", 0xA2AA, 0},
      {IsUsedGBKStandardSymbol, "IsUsedGBKStandardSymbol", 0xA6F4, 0},
      {IsUsedGBKStandardSymbol, "IsUsedGBKStandardSymbol", 0xAAA1, 0},
      {IsUsedGBKStandardSymbol, "IsUsedGBKStandardSymbol", 0xA1A1, 0},
  };
  // The name and the hex code in the message show which test failed on which code.
  for (const auto& c : cases)
    EXPECT_EQ(c.test(c.code), c.expected) << c.name << " " << std::hex << c.code;
}

// Every code of the symbol rows: the standard-symbol test agrees with a plain
// scan of the ranges, so the binary search misses no range.
TEST(HalvexAreas, StandardSymbolsMatchTheRanges) {
  // The ranges are written out apart from the library's table, so a plain scan over them checks
  // the binary search.
  const int ranges[][2] = {{0xA2AB, 0xA2B0}, {0xA2EF, 0xA2F0}, {0xA2FD, 0xA2FE}, {0xA4F4, 0xA4FE},
                           {0xA5F7, 0xA5FE}, {0xA6B9, 0xA6C0}, {0xA6D9, 0xA6DF}, {0xA6EC, 0xA6ED},
                           {0xA6F3, 0xA6F3}, {0xA6F6, 0xA6FE}, {0xA7C2, 0xA7D0}, {0xA7F2, 0xA7FE},
                           {0xA8C1, 0xA8C4}, {0xA8EA, 0xA8FE}, {0xA9A1, 0xA9A2}, {0xA9F0, 0xA9FE}};
  int count = 0;
  // The scan takes in leads A0 and AA, which lie outside A1-A9, so the lead check is also held to
  // 0 there.
  for (int code = 0xA000; code <= 0xAAFF; ++code) {
    int expected = 0;
    for (const auto& r : ranges)
      if (code >= r[0] && code <= r[1]) expected = 1;
    count += expected;
    // ASSERT stops at the first disagreement rather than reporting each of the 2816 scanned codes.
    ASSERT_EQ(IsUsedGBKStandardSymbol(code), expected) << std::hex << code;
  }
  // The lengths of the ranges, last minus first plus one, add up to 126. For example, A2AB-A2B0
  // gives 6 and A8EA-A8FE gives 21.
  EXPECT_EQ(count, 6 + 2 + 2 + 11 + 8 + 8 + 7 + 2 + 1 + 9 + 15 + 13 + 4 + 21 + 2 + 15);
}

TEST(HalvexFontName, NamesBySubFont) {
  const struct {
    int fontNum, subFont;
    const char* name;
  } cases[] = {
      {4, 0, "Dramel"}, {4, 1, "DramelA"}, {4, 2, "DramelB"}, {4, 3, "DramelC"},
      {12, 3, "DramelC"}, {7, 2, "DramelB"}, {0, 0, "Dramel"}, {-5, 1, "DramelA"},
  };
  for (const auto& c : cases) {
    char buffer[HALVEX_FONTNAME_SIZE];
    // With the buffer full of 'x', EXPECT_STREQ can only pass if the call also writes the
    // terminating zero.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_NE(CBrevanCharSetFontNumToDisFontName(c.fontNum, c.subFont, buffer), 0);
    EXPECT_STREQ(buffer, c.name) << c.fontNum << " " << c.subFont;
  }
}

// Sub-fonts with bits in 0xF0 return those bits; sub-fonts without a name
// return 0.  Neither touches the buffer.
TEST(HalvexFontName, SubFontsWithoutANameLeaveTheBuffer) {
  const struct {
    int subFont, result;
  } cases[] = {{0x13, 0x10}, {0xF0, 0xF0}, {0xFF, 0xF0}, {-1, 0xF0}, {4, 0}, {15, 0}, {0x100, 0}, {0x103, 0}};
  for (const auto& c : cases) {
    char buffer[HALVEX_FONTNAME_SIZE];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(CBrevanCharSetFontNumToDisFontName(4, c.subFont, buffer), c.result) << c.subFont;
    // Every byte still being 'x' shows the call wrote nothing.
    for (char ch : buffer) ASSERT_EQ(ch, 'x') << c.subFont;
  }
  // Sub-font 0 has a name, so this checks the null buffer on its own.
  EXPECT_EQ(CBrevanCharSetFontNumToDisFontName(4, 0, nullptr), 0);
}

// The library as it is delivered: loaded by name, its names read from its own
// string table through the utility library.
TEST(HalvexFontName, FromTheSharedLibrary) {
  // On failure, the loader's error text is printed.
  HMODULE lib = LoadLibraryA(HALVEX_LIBRARY);
  ASSERT_NE(lib, nullptr) << PlatformLastModuleError();
  typedef int (*FontName)(int, int, char*);
  FARPROC proc = GetProcAddress(lib, "CBrevanCharSetFontNumToDisFontName");
  ASSERT_NE(proc, nullptr);
  FontName fontName;
  // The address is copied bit for bit into the typed pointer, with no cast between pointer types.
  std::memcpy(&fontName, &proc, sizeof fontName);
  char buffer[HALVEX_FONTNAME_SIZE] = {0};
  EXPECT_EQ(fontName(4, 3, buffer), 1);
  EXPECT_STREQ(buffer, "DramelC");
  EXPECT_EQ(fontName(7, 0x13, buffer), 0x10);
  // The buffer still holds the previous call's name, so the bits result left it untouched.
  EXPECT_STREQ(buffer, "DramelC");
  FreeLibrary(lib);
}

}  // namespace
