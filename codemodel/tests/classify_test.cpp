// Areas of the double-byte code space, descriptions, and the case and width
// conversions of cells.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "testcells.h"
#include "zentor/VkClassify.h"
#include "zentor/VkExtFont.h"

namespace {

using testcells::Cell;
using testcells::Finished;

// With kPlainGBK dropping the Tessin flag and kGB2312 dropping GBK, each table case is read under
// three text kinds.
const int kTessinGBK = VKTEXT_DEFAULT;  // 0x8041
const int kPlainGBK = VKTEXT_VALID | VKTEXT_GBK;
const int kGB2312 = VKTEXT_VALID | VKTEXT_TESSIN;

// The area a reader gives a double-byte code: the first test that holds.
int AreaOf(WORD code, int kind) {
  // The GBK and Tessin flags of the kind become the 0 or 1 arguments the area tests take.
  int gbk = VkIsTextGBK(kind), tessin = VkIsTextTessin(kind);
  // Chinese is tested first, so a code that also lies in another area, such as 0xA996 among the
  // symbol rows, is reported as Chinese.
  if (VkIsWDBCChinese(code, gbk)) return VKSUB_CHINESE;
  if (VkIsWDBCSymbol(code, gbk, tessin)) return VKSUB_SYMBOL;
  if (VkIsWDBCVExtSymbol(code, gbk, tessin)) return VKSUB_VEXTSYMBOL;
  if (VkIsWDBCVExtChinese(code, gbk, tessin)) return VKSUB_VEXTCHINESE;
  if (VkIsWDBCUser(code, gbk, tessin)) return VKSUB_USER;
  return VKSUB_INVALID;
}

// Each code is checked against the first area that holds in GBK Tessin text and in GBK text
// without Tessin, and against the rule that text without GBK treats every code as Chinese.
TEST(WDBCAreas, FirstAreaThatHolds) {
  const struct {
    WORD code;
    int tessinGBK, plainGBK;  // area in GBK Tessin text and in GBK text that is not Tessin
  } cases[] = {
      {0x8140, VKSUB_CHINESE, VKSUB_CHINESE},
      {0xA0FE, VKSUB_CHINESE, VKSUB_CHINESE},
      {0x817F, VKSUB_INVALID, VKSUB_INVALID},
      {0x8139, VKSUB_INVALID, VKSUB_INVALID},
      {0xB0A1, VKSUB_CHINESE, VKSUB_CHINESE},
      {0xF7FE, VKSUB_CHINESE, VKSUB_CHINESE},
      {0xB0A0, VKSUB_CHINESE, VKSUB_CHINESE},  // lower half of row B0
      {0xFEA0, VKSUB_CHINESE, VKSUB_CHINESE},
      {0xA1A1, VKSUB_SYMBOL, VKSUB_SYMBOL},
      {0xA9FE, VKSUB_VEXTSYMBOL, VKSUB_SYMBOL},
      {0xA840, VKSUB_SYMBOL, VKSUB_SYMBOL},
      {0xA996, VKSUB_CHINESE, VKSUB_CHINESE},  // the one Chinese character of the symbol rows
      {0xA2AB, VKSUB_VEXTSYMBOL, VKSUB_SYMBOL},
      {0xA2AA, VKSUB_SYMBOL, VKSUB_SYMBOL},
      {0xA6F3, VKSUB_VEXTSYMBOL, VKSUB_SYMBOL},
      {0xA140, VKSUB_VEXTSYMBOL, VKSUB_INVALID},
      {0xA7A0, VKSUB_VEXTCHINESE, VKSUB_INVALID},
      {0xA580, VKSUB_VEXTCHINESE, VKSUB_INVALID},
      {0xA58F, VKSUB_VEXTSYMBOL, VKSUB_INVALID},
      {0xA594, VKSUB_VEXTCHINESE, VKSUB_INVALID},
      {0xA678, VKSUB_VEXTCHINESE, VKSUB_INVALID},
      {0xACF8, VKSUB_VEXTCHINESE, VKSUB_USER},
      {0xADED, VKSUB_VEXTCHINESE, VKSUB_USER},
      {0xADF5, VKSUB_VEXTCHINESE, VKSUB_USER},
      {0xADF4, VKSUB_VEXTSYMBOL, VKSUB_USER},
      {0xAAA1, VKSUB_VEXTSYMBOL, VKSUB_USER},
      {0xADFE, VKSUB_VEXTSYMBOL, VKSUB_USER},
      {0xAEA1, VKSUB_USER, VKSUB_USER},
      {0xAFFE, VKSUB_USER, VKSUB_USER},
      {0xF8A1, VKSUB_USER, VKSUB_USER},
      {0xFEFE, VKSUB_USER, VKSUB_USER},
      {0xFEFF, VKSUB_INVALID, VKSUB_INVALID},
      {0xA1FF, VKSUB_INVALID, VKSUB_INVALID},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.code);
    EXPECT_EQ(AreaOf(c.code, kTessinGBK), c.tessinGBK);
    EXPECT_EQ(AreaOf(c.code, kPlainGBK), c.plainGBK);
    // Without GBK every code is Chinese and no other area holds.
    EXPECT_EQ(AreaOf(c.code, kGB2312), VKSUB_CHINESE);
    // Without GBK the four non-Chinese tests must all answer 0 even with Tessin set, so their sum
    // must be 0.
    EXPECT_EQ(VkIsWDBCSymbol(c.code, 0, 1) + VkIsWDBCVExtSymbol(c.code, 0, 1) +
                  VkIsWDBCVExtChinese(c.code, 0, 1) + VkIsWDBCUser(c.code, 0, 1),
              0);
  }
}

// The extra-area tests exclude each other everywhere, so the order of the
// tests decides only where an area overlaps a Chinese or standard one.
TEST(WDBCAreas, ExtraAreasAreDisjoint) {
  // Walks every code from 0x8140 to 0xFEFE, and ASSERT stops the scan at the first overlap,
  // reporting that code in hex.
  for (unsigned code = 0x8140; code <= 0xFEFE; ++code) {
    WORD c = static_cast<WORD>(code);
    ASSERT_FALSE(VkIsWDBCVExtSymbol(c, 1, 1) && VkIsWDBCVExtChinese(c, 1, 1)) << std::hex << code;
    ASSERT_FALSE(VkIsWDBCVExtSymbol(c, 1, 1) && VkIsWDBCSymbol(c, 1, 1)) << std::hex << code;
    // Without Tessin neither vertical extension test holds for any code.
    ASSERT_EQ(VkIsWDBCVExtSymbol(c, 1, 0) + VkIsWDBCVExtChinese(c, 1, 0), 0) << std::hex << code;
  }
}


std::string Describe(int kind, const tagVkCode& cell, CVkExtFontTable* table = nullptr) {
  char buffer[VKCODE_DESCRIPTION_SIZE];
  // The buffer is filled with 'x' first, so an unterminated or untouched result shows up as extra
  // characters in the compared text.
  std::memset(buffer, 'x', sizeof buffer);
  // Every cell must return 1, including those whose description is empty.
  EXPECT_EQ(1, VkCodeGetDescription(kind, cell, table, buffer));
  // The description is converted from GBK to UTF-8 so it can be compared with the UTF-8 literals
  // of the cases.
  return PlatformCodePageToUtf8(buffer, CP_GBK);
}

TEST(Description, EveryType) {
  CVkExtFontTable table;
  // AddExtFont returns the new index: "F" gets 0 and "Symbol" gets 1, and the SubType of an
  // external-font cell picks a name by that index.
  ASSERT_EQ(0, table.AddExtFont("F"));
  ASSERT_EQ(1, table.AddExtFont("Symbol"));
  const struct {
    int kind;
    tagVkCode cell;
    const char* text;
  } cases[] = {
      {kTessinGBK, Cell(VKCODE_CONTROL, VKSUB_LINEBREAK, 0), "回车符"},
      {kTessinGBK, Cell(VKCODE_CONTROL, VKSUB_TAB, 0), "制表符"},
      {kTessinGBK, Cell(VKCODE_CONTROL, 2, 0), ""},
      {kTessinGBK, Cell(VKCODE_ASCII, 0, 'A'), "ASCII码字符:41"},
      {kTessinGBK, Cell(VKCODE_ASCII, 1, 0x07), "ASCII码字符: 7"},
      {kTessinGBK, Cell(VKCODE_ASCII, 2, 'A'), ""},
      {kTessinGBK, Cell(VKCODE_WDBC, VKSUB_CHINESE, 0xB0A1), "A库字符:b0a1"},
      {kTessinGBK, Cell(VKCODE_BLIB, 0, 0x1234), "B库字符:1234"},
      {kTessinGBK, Cell(VKCODE_BLIB, 0, 0x0012), "B库字符:  12"},
      {kPlainGBK, Cell(VKCODE_BLIB, 0, 0x1234), "Temp"},
      {kTessinGBK, Cell(VKCODE_CORLIN, 0, 0xABCD), "Corlin字符:abcd(子字库A)"},
      {kTessinGBK, Cell(VKCODE_CORLIN, 2, 0xABCD), "Corlin字符:abcd(子字库C)"},
      {kTessinGBK, Cell(VKCODE_CORLIN, 3, 0xABCD), "Corlin字符:abcd(子字库)"},
      {kTessinGBK, Cell(VKCODE_EXTFONT, 0, 0x0041), "外挂符号:0041(F-65)"},
      {kTessinGBK, Cell(VKCODE_EXTFONT, 1, 0xFFFF), "外挂符号:ffff(Symbol-65535)"},
      // An index outside the table shows an empty name.
      {kTessinGBK, Cell(VKCODE_EXTFONT, 7, 0x0041), "外挂符号:0041(-65)"},
      {kTessinGBK, Cell(VKCODE_NONE, 0, 0), ""},
      {kTessinGBK, Cell(8, 0, 0x41), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(c.kind, c.cell, &table), c.text);
  // With no table at all the name is empty, as with an index outside the table.
  EXPECT_EQ(Describe(kTessinGBK, Cell(VKCODE_EXTFONT, 0, 0x0041), nullptr), "外挂符号:0041(-65)");
}

// The description of a Mongolian character comes from the Mongolian library
// (the stand-in's text here), and is empty while none is bound.
TEST(Description, MongolianFromTheBoundLibrary) {
  ASSERT_EQ(1, VkCodeBindMongolianLibrary(QUORVIK_STUB_FULL));
  // The expected text carries the whole code 0x0B25, high byte included, unlike the display-code
  // lookup in VkCodeSetVaryCode.
  EXPECT_EQ(Describe(kTessinGBK, Cell(VKCODE_MONGOLIAN, 0, 0x0B25, 1)), "stub 1 0B25");
  // Binding a library that lacks a function leaves none bound, so the next description is empty.
  ASSERT_EQ(0, VkCodeBindMongolianLibrary(QUORVIK_STUB_MISSING));
  EXPECT_EQ(Describe(kTessinGBK, Cell(VKCODE_MONGOLIAN, 0, 0x0025, 1)), "");
  VkCodeBindMongolianLibrary(nullptr);
}

// A name longer than an escape can carry (kept in a table loaded from
// elsewhere) still gives a description no longer than its buffer, cut at a
// character boundary.
TEST(Description, BoundedByItsBuffer) {
  CVkExtFontTable table;
  // 200 single-byte characters plus one double-byte character is far beyond what the buffer holds;
  // the name is added to FontNames directly, without AddExtFont.
  const std::string longName = PlatformUtf8ToCodePage(std::string(200, 'n') + "字", CP_GBK);
  table.FontNames->Add(longName);
  // Sixteen extra bytes past VKCODE_DESCRIPTION_SIZE, also filled with 'x', show whether anything
  // was written past the declared size.
  char buffer[VKCODE_DESCRIPTION_SIZE + 16];
  std::memset(buffer, 'x', sizeof buffer);
  VkCodeGetDescription(kTessinGBK, Cell(VKCODE_EXTFONT, 0, 0x41), &table, buffer);
  // The cut falls inside the run of 'n', so the text fills the buffer exactly, less the
  // terminator.
  EXPECT_EQ(std::strlen(buffer), VKCODE_DESCRIPTION_SIZE - 1u);
  for (size_t i = VKCODE_DESCRIPTION_SIZE; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 'x');

  // A cut never splits a double-byte character.
  CVkExtFontTable wide;
  std::string name;
  // Eighty double-byte characters make 160 bytes in GBK, so the cut must fall on a character
  // boundary.
  for (int i = 0; i < 80; ++i) name += "字";
  wide.FontNames->Add(PlatformUtf8ToCodePage(name, CP_GBK));
  VkCodeGetDescription(kTessinGBK, Cell(VKCODE_EXTFONT, 0, 0x41), &wide, buffer);
  std::string utf8 = PlatformCodePageToUtf8(buffer, CP_GBK);
  // The test takes a '?' in the converted text as the sign of a split character.
  EXPECT_EQ(utf8.find('?'), std::string::npos);
  EXPECT_LE(std::strlen(buffer), VKCODE_DESCRIPTION_SIZE - 1u);
  // The length may be one byte short of the maximum when the last whole double-byte character did
  // not fit.
  EXPECT_GE(std::strlen(buffer), VKCODE_DESCRIPTION_SIZE - 2u);
}

// Most printable bytes go to row A3 at the byte plus 0x80, so 'A' (0x41) becomes 0xA3C1; space
// always becomes 0xA1A1, while '$' and '~' map to row A1 in Tessin text and to row A3 otherwise.
TEST(WidthConversion, HalfToFull) {
  const struct {
    int kind;
    tagVkCode cell;
    int type, subType;
    WORD code;
  } cases[] = {
      {kTessinGBK, Cell(VKCODE_ASCII, 0, ' '), VKCODE_WDBC, VKSUB_SYMBOL, 0xA1A1},
      {kTessinGBK, Cell(VKCODE_ASCII, 0, '$'), VKCODE_WDBC, VKSUB_SYMBOL, 0xA1E7},
      {kPlainGBK, Cell(VKCODE_ASCII, 0, '$'), VKCODE_WDBC, VKSUB_SYMBOL, 0xA3A4},
      {kTessinGBK, Cell(VKCODE_ASCII, 0, '~'), VKCODE_WDBC, VKSUB_SYMBOL, 0xA1AB},
      {kPlainGBK, Cell(VKCODE_ASCII, 0, '~'), VKCODE_WDBC, VKSUB_SYMBOL, 0xA3FE},
      {kTessinGBK, Cell(VKCODE_ASCII, 0, '!'), VKCODE_WDBC, VKSUB_SYMBOL, 0xA3A1},
      {kTessinGBK, Cell(VKCODE_ASCII, 0, 'A'), VKCODE_WDBC, VKSUB_SYMBOL, 0xA3C1},
      // Left alone: a marked single-byte cell, a byte outside 20-7E, other types.
      {kTessinGBK, Cell(VKCODE_ASCII, 1, 'A'), VKCODE_ASCII, 1, 'A'},
      {kTessinGBK, Cell(VKCODE_ASCII, 0, 0x7F), VKCODE_ASCII, 0, 0x7F},
      {kTessinGBK, Cell(VKCODE_WDBC, VKSUB_CHINESE, 0xB0A1), VKCODE_WDBC, VKSUB_CHINESE, 0xB0A1},
  };
  for (const auto& c : cases) {
    tagVkCode cell = c.cell;
    // A marker value in Attribute checks that the conversion leaves it untouched.
    cell.Attribute = 0x5A5A;
    VkCodeConvWSBCToWDBC(c.kind, cell);
    SCOPED_TRACE(::testing::Message() << std::hex << c.cell.Code);
    EXPECT_EQ(cell.Type, c.type);
    EXPECT_EQ(cell.SubType, c.subType);
    EXPECT_EQ(+cell.Code, c.code);
    EXPECT_EQ(+cell.Attribute, 0x5A5A);
  }
  // The new cell is finished: a full-width symbol, kind and display code set.
  tagVkCode a = Finished(Cell(VKCODE_ASCII, 0, 'a'));
  VkCodeConvWSBCToWDBC(kTessinGBK, a);
  // The display code follows the new Code: 'a' is 0x61, and 0x61 + 0x80 gives 0xA3E1.
  EXPECT_EQ(+a.VaryCode, 0xA3E1);
  EXPECT_EQ(a.Kind, VKKIND_SYMBOL);
}

// Conversion back depends on the kind: 0xA1E7 becomes '$' only in Tessin text and 0xA3A4 only in
// plain GBK text; 0xA3A0 and 0xA1A2 have no single-byte form and stay.
TEST(WidthConversion, FullToHalf) {
  const struct {
    int kind;
    WORD code;
    int type;
    WORD result;
  } cases[] = {
      {kTessinGBK, 0xA1A1, VKCODE_ASCII, ' '},  {kTessinGBK, 0xA1E7, VKCODE_ASCII, '$'},
      {kPlainGBK, 0xA1E7, VKCODE_WDBC, 0xA1E7}, {kTessinGBK, 0xA1AB, VKCODE_ASCII, '~'},
      {kTessinGBK, 0xA3A4, VKCODE_WDBC, 0xA3A4}, {kPlainGBK, 0xA3A4, VKCODE_ASCII, '$'},
      {kTessinGBK, 0xA3FE, VKCODE_WDBC, 0xA3FE}, {kPlainGBK, 0xA3FE, VKCODE_ASCII, '~'},
      {kTessinGBK, 0xA3A1, VKCODE_ASCII, '!'},  {kTessinGBK, 0xA3C1, VKCODE_ASCII, 'A'},
      {kTessinGBK, 0xA3A0, VKCODE_WDBC, 0xA3A0}, {kTessinGBK, 0xA1A2, VKCODE_WDBC, 0xA1A2},
  };
  for (const auto& c : cases) {
    tagVkCode cell = Cell(VKCODE_WDBC, VKSUB_SYMBOL, c.code);
    VkCodeConvWDBCToWSBC(c.kind, cell);
    SCOPED_TRACE(::testing::Message() << std::hex << c.code << " kind " << c.kind);
    EXPECT_EQ(cell.Type, c.type);
    EXPECT_EQ(cell.SubType, 0);
    EXPECT_EQ(+cell.Code, c.result);
  }
  // Only a symbol converts.
  tagVkCode other = Cell(VKCODE_WDBC, VKSUB_VEXTSYMBOL, 0xA3C1);
  VkCodeConvWDBCToWSBC(kPlainGBK, other);
  EXPECT_EQ(other.Type, VKCODE_WDBC);
}

// Only single-byte cells with SubType 0 holding letters change; digits, brackets, SubType 1,
// Chinese and Mongolian cells keep their Code.
TEST(CaseConversion, SingleCells) {
  const struct {
    tagVkCode cell;
    WORD capital, small, inverted;
  } cases[] = {
      {Cell(VKCODE_ASCII, 0, 'a'), 'A', 'a', 'A'},
      {Cell(VKCODE_ASCII, 0, 'Z'), 'Z', 'z', 'z'},
      {Cell(VKCODE_ASCII, 0, '5'), '5', '5', '5'},
      {Cell(VKCODE_ASCII, 0, '['), '[', '[', '['},
      {Cell(VKCODE_ASCII, 1, 'a'), 'a', 'a', 'a'},
      {Cell(VKCODE_WDBC, VKSUB_CHINESE, 0xB0A1), 0xB0A1, 0xB0A1, 0xB0A1},
      {Cell(VKCODE_MONGOLIAN, 0, 0x0041), 0x41, 0x41, 0x41},
  };
  for (const auto& c : cases) {
    tagVkCode a = c.cell, b = c.cell, d = c.cell;
    VkCodeConvSmallToCapital(0, a);
    VkCodeConvCapitalToSmall(0, b);
    VkCodeConvCaseInvert(0, d);
    SCOPED_TRACE(c.cell.Code);
    EXPECT_EQ(+a.Code, c.capital);
    EXPECT_EQ(+b.Code, c.small);
    EXPECT_EQ(+d.Code, c.inverted);
  }
}

std::vector<tagVkCode> Ascii(const std::string& s) {
  std::vector<tagVkCode> cells;
  // The cells are finished so WordClass is set, which the word mode needs to find where words
  // start.
  for (char ch : s) cells.push_back(Finished(Cell(VKCODE_ASCII, 0, static_cast<BYTE>(ch))));
  return cells;
}

std::string Text(const std::vector<tagVkCode>& cells) {
  std::string s;
  // Each Code is cut to its low byte, which is enough for these single-byte cells.
  for (const auto& c : cells) s += static_cast<char>(c.Code);
  return s;
}

TEST(CaseConversion, Modes) {
  const struct {
    int mode;
    // When 0, the first cell does not start a word, so "hello world" keeps "hello" in small
    // letters.
    int firstStartsWord;
    const char* in;
    const char* out;
  } cases[] = {
      {VKCASE_CAPITAL, 0, "hello World 42", "HELLO WORLD 42"},
      {VKCASE_SMALL, 0, "Hello WORLD", "hello world"},
      {VKCASE_INVERT, 0, "Hello wORLD", "hELLO World"},
      {VKCASE_WORD, 1, "hello world", "Hello World"},
      {VKCASE_WORD, 0, "hello world", "hello World"},
      {VKCASE_WORD, 1, "hELLO,wORLD", "Hello,World"},
      // A digit is in-word: the letter after it does not start a word.
      {VKCASE_WORD, 1, "x2y z", "X2y Z"},
      {4, 1, "hello", "hello"},
      {-1, 1, "hello", "hello"},
  };
  // In word mode the other letters of a word are made small, and a comma is not in-word, so
  // "hELLO,wORLD" becomes "Hello,World"; modes 4 and -1 change nothing.
  for (const auto& c : cases) {
    auto cells = Ascii(c.in);
    VkCodeConvCase(0, c.mode, cells.data(), static_cast<int>(cells.size()), c.firstStartsWord);
    EXPECT_EQ(Text(cells), c.out) << c.mode << " " << c.in;
  }
  auto cells = Ascii("abc");
  // A count of 0 or below, or a null array, must leave the cells as they were.
  VkCodeConvCase(0, VKCASE_CAPITAL, cells.data(), 0, 1);
  VkCodeConvCase(0, VKCASE_CAPITAL, cells.data(), -3, 1);
  VkCodeConvCase(0, VKCASE_CAPITAL, nullptr, 3, 1);
  EXPECT_EQ(Text(cells), "abc");
}

}  // namespace
