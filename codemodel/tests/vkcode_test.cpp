// The character cell: its layout, the text kind tests, the derived fields,
// predicates and comparisons, and the shaping parameters.
#include <gtest/gtest.h>

#include <cstring>

#include "test_binding.h"
#include "zentor/VkCode.h"
#include "zentor/VkVaryCodeParam.h"

namespace {

// The cell must stay packed at exactly 17 bytes with each field at a fixed offset. Two cells of an
// array must lie 34 bytes apart, so there is no padding between elements. Changing a field's width
// or order, or the packing, fails here first.
TEST(VkCodeLayout, PackedSeventeenBytes) {
  EXPECT_EQ(17u, sizeof(tagVkCode));
  EXPECT_EQ(0u, offsetof(tagVkCode, Type));
  EXPECT_EQ(1u, offsetof(tagVkCode, SubType));
  EXPECT_EQ(2u, offsetof(tagVkCode, Code));
  EXPECT_EQ(4u, offsetof(tagVkCode, VaryCode));
  EXPECT_EQ(6u, offsetof(tagVkCode, Kind));
  EXPECT_EQ(7u, offsetof(tagVkCode, Script));
  EXPECT_EQ(8u, offsetof(tagVkCode, WordClass));
  EXPECT_EQ(9u, offsetof(tagVkCode, Property));
  EXPECT_EQ(13u, offsetof(tagVkCode, Reserved));
  EXPECT_EQ(15u, offsetof(tagVkCode, Attribute));
  tagVkCode cells[3];
  EXPECT_EQ(34, reinterpret_cast<char*>(&cells[2]) - reinterpret_cast<char*>(&cells[0]));
}

// Each row gives a text kind and the expected result of the three tests. 0x80A0 passes the first
// two, 0x8001 passes only the GBK test, 0x8000 passes none, and -1 passes all three. EXPECT_EQ
// compares against int 0 or 1, so each test must return exactly those values, not any nonzero
// value.
TEST(VkCodeTextKind, Tests) {
  struct Case {
    int kind;
    int tessin, ardel, gbk;
  } cases[] = {
      {VKTEXT_DEFAULT, 1, 0, 1}, {0x0041, 0, 0, 0}, {0x80A0, 1, 1, 0}, {0x8080, 1, 1, 0},
      {0x8020, 0, 1, 0},         {0x8001, 0, 0, 1}, {0x8000, 0, 0, 0}, {0x00FF, 0, 0, 0},
      {-1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(c.tessin, VkIsTextTessin(c.kind));
    EXPECT_EQ(c.ardel, VkIsTextArdel(c.kind));
    EXPECT_EQ(c.gbk, VkIsTextGBK(c.kind));
  }
}

}  // namespace

namespace {

// Builds a zeroed cell with only Type, SubType, Code and Script set. The derived fields stay 0
// until the VkCodeSet functions run. static_cast narrows each argument, so a code above 0xFFFF
// would be cut to its low 16 bits.
tagVkCode Cell(int type, int subType, int code, int script = 0) {
  tagVkCode c{};
  c.Type = static_cast<BYTE>(type);
  c.SubType = static_cast<BYTE>(subType);
  c.Code = static_cast<WORD>(code);
  c.Script = static_cast<BYTE>(script);
  return c;
}

// Cells are classified against the stand-in Mongolian library, whose classes
// are known (letters 0x20-0x7F of scripts 0 and 1, digits 0x10-0x19, in-word
// controls 0x0B-0x0E and 0xAC-0xAF, display code 0xB000 + inner code).
class VkCodeCell : public ::testing::Test {
 protected:
  // Stops the test unless binding returns 1. TearDown binds the built library again, so tests
  // after this fixture see the usual classes.
  void SetUp() override { ASSERT_EQ(1, VkCodeBindMongolianLibrary(QUORVIK_STUB_FULL)); }
  void TearDown() override { BindBuiltMongolianLibrary(); }
};

// Each row gives type, sub-type, code and script, then the kind, word class, sub-type, script and
// property expected after VkCodeSetKind and VkCodeSetProperty. For example, {2, 0, 'A'} must give
// kind 2, word class 1 and property 0. {3, VKSUB_CHINESE, 0xB0A1, 1} must give kind 3, word class
// 5, sub-type 2, script 1 and property 1.
TEST_F(VkCodeCell, SetKindAndPropertyForEveryType) {
  struct Case {
    int type, subType, code, script;
    int kind, wordClass, subTypeAfter, scriptAfter;
    DWORD property;
  } cases[] = {
      // empty and control cells: no kind, Script left alone, turned
      {0, 0, 0, 3, 0, 0, 0, 3, 1},
      {1, VKSUB_LINEBREAK, 0, 2, 0, 0, 0, 2, 0},
      {1, VKSUB_TAB, 0, 0, 0, 0, 1, 0, 0},
      // single-byte: digits, letters, punctuation turn; other sub-types stay upright
      {2, 0, '0', 0, 2, 2, 0, 0, 0},
      {2, 0, '9', 0, 2, 2, 0, 0, 0},
      {2, 0, 'A', 0, 2, 1, 0, 0, 0},
      {2, 0, 'Z', 0, 2, 1, 0, 0, 0},
      {2, 0, 'a', 0, 2, 1, 0, 0, 0},
      {2, 0, 'z', 0, 2, 1, 0, 0, 0},
      {2, 0, '@', 0, 2, 3, 0, 0, 0},
      {2, 0, '[', 0, 2, 3, 0, 0, 0},
      {2, 0, ' ', 0, 2, 3, 0, 0, 0},
      {2, 0, 0x7E, 0, 2, 3, 0, 0, 0},
      {2, 0, 0x4100, 0, 2, 3, 0, 0, 0},  // only the low byte is looked at
      {2, 1, 'A', 0, 1, 4, 1, 0, 1},
      {2, 7, '5', 0, 1, 4, 7, 0, 1},
      // double-byte symbols: Script cleared, upright only in the ranges
      {3, VKSUB_SYMBOL, 0xA1A1, 2, 1, 3, 0, 0, 0},
      {3, VKSUB_SYMBOL, 0xA3A1, 2, 1, 4, 0, 0, 1},
      {3, VKSUB_VEXTSYMBOL, 0xA140, 0, 1, 4, 1, 0, 1},
      {3, VKSUB_VEXTSYMBOL, 0xA13F, 0, 1, 3, 1, 0, 0},
      // other double-byte areas: ideographs, upright, Script kept
      {3, VKSUB_CHINESE, 0xB0A1, 1, 3, 5, 2, 1, 1},
      {3, VKSUB_VEXTCHINESE, 0x8140, 0, 3, 5, 3, 0, 1},
      {3, VKSUB_USER, 0xAAA1, 0, 3, 5, 4, 0, 1},
      {3, VKSUB_INVALID, 0xA3A1, 0, 3, 5, 5, 0, 1},
      {4, 0, 0x1234, 0, 1, 4, 0, 0, 1},
      {5, 2, 0x1234, 0, 3, 5, 2, 0, 1},
      {6, 9, 0x0041, 0, 1, 4, 9, 0, 0},
      // Mongolian: letter, in-word control, digit, punctuation
      {7, 5, 0x0020, 0, 4, 1, VKSUB_MNGLETTER, 0, 0},
      {7, 5, 0x0B7F, 1, 4, 1, VKSUB_MNGLETTER, 1, 0},  // letter with its selector
      {7, 5, 0x0020, 2, 4, 4, 5, 2, 0},                // no letter of that script
      {7, 0, 0x000E, 0, 4, 6, VKSUB_MNGSIW, 0, 0},
      {7, 0, 0x0015, 0, 4, 2, VKSUB_MNGDIGIT, 0, 0},
      {7, 6, 0x0002, 0, 4, 4, 6, 0, 0},
      // unknown types: no kind, upright
      {8, 0, 0x20, 0, 0, 0, 0, 0, 1},
      {255, 0, 0x20, 0, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " sub " << c.subType << " code 0x"
                                    << std::hex << c.code);
    tagVkCode v = Cell(c.type, c.subType, c.code, c.script);
    // Presets nonzero junk so the test proves the two setters overwrite Kind, WordClass and
    // Property. Attribute and Code must come back unchanged.
    v.Kind = 77;
    v.WordClass = 77;
    v.Property = 0xF0;
    v.Attribute = 0xFFFF;
    VkCodeSetKind(v);
    VkCodeSetProperty(v);
    EXPECT_EQ(c.kind, v.Kind);
    EXPECT_EQ(c.wordClass, v.WordClass);
    EXPECT_EQ(c.subTypeAfter, v.SubType);
    EXPECT_EQ(c.scriptAfter, v.Script);
    // Unary plus yields an int copy, so EXPECT_EQ, which takes its arguments by reference, never
    // binds to a field of the packed struct.
    EXPECT_EQ(c.property, +v.Property);
    // The expected property doubles as the upright flag: VkCodeIsNoRotateInVertical must return 1
    // exactly when Property is 1.
    EXPECT_EQ(static_cast<int>(c.property), VkCodeIsNoRotateInVertical(v));
    EXPECT_EQ(0xFFFF, +v.Attribute);
    EXPECT_EQ(c.code, +v.Code);
  }
}

// Both ends of each range must classify as VKWORD_OTHER, and the codes one below and one above
// must classify as VKWORD_PUNCT. Any bound that is off by one fails. Neighbouring ranges such as
// 0xA19E-0xA1A0 and 0xA1A2-0xA1A4 leave a one-code gap, here 0xA1A1, which must stay punctuation.
TEST_F(VkCodeCell, UprightRangesAtTheirEnds) {
  const WORD ranges[][2] = {
      {0xA140, 0xA14B}, {0xA14F, 0xA158}, {0xA15B, 0xA162}, {0xA182, 0xA19B}, {0xA19E, 0xA1A0},
      {0xA1A2, 0xA1A4}, {0xA1A9, 0xA1A9}, {0xA1E1, 0xA1E2}, {0xA1EE, 0xA1F9}, {0xA24F, 0xA25F},
      {0xA29F, 0xA29F}, {0xA2A1, 0xA2E2}, {0xA2E5, 0xA2FE}, {0xA340, 0xA37D}, {0xA3A1, 0xA3A1},
      {0xA3AC, 0xA3AC}, {0xA3AE, 0xA3AE}, {0xA3BA, 0xA3BB}, {0xA3BF, 0xA3BF}, {0xA440, 0xA470},
      {0xA472, 0xA476}, {0xA4A1, 0xA4FE}, {0xA5A1, 0xA5F6}, {0xA5FB, 0xA5FD}, {0xA69F, 0xA6A0},
      {0xA6D9, 0xA6DF}, {0xA6F6, 0xA6FE}, {0xA88B, 0xA88C}, {0xA8EA, 0xA8FE}, {0xA940, 0xA949},
      {0xA95A, 0xA95A}, {0xA960, 0xA967}, {0xA96F, 0xA975}, {0xA98A, 0xA995}, {0xAAA4, 0xAAA6},
      {0xABAD, 0xABAD}, {0xABBC, 0xABBC}, {0xABC4, 0xABC7}, {0xABD9, 0xABDC}, {0xACDD, 0xACDE},
      {0xACF4, 0xACFD}, {0xADA1, 0xADB5},
  };
  // Runs only VkCodeSetKind, since the word class is all this test reads.
  auto wordClass = [](int code) {
    tagVkCode v = Cell(VKCODE_WDBC, VKSUB_SYMBOL, code);
    VkCodeSetKind(v);
    return v.WordClass;
  };
  for (const auto& r : ranges) {
    SCOPED_TRACE(testing::Message() << std::hex << r[0] << "-" << r[1]);
    EXPECT_EQ(VKWORD_OTHER, wordClass(r[0]));
    EXPECT_EQ(VKWORD_OTHER, wordClass(r[1]));
    EXPECT_EQ(VKWORD_PUNCT, wordClass(r[0] - 1));
    EXPECT_EQ(VKWORD_PUNCT, wordClass(r[1] + 1));
  }
  // The two extremes of the 16-bit code space lie outside every range.
  EXPECT_EQ(VKWORD_PUNCT, wordClass(0x0000));
  EXPECT_EQ(VKWORD_PUNCT, wordClass(0xFFFF));
}

// VaryCode is preset to 0x5555 so that a setter which skips writing fails. Single-byte,
// double-byte and extension-font cells copy Code unchanged. A Mongolian code loses its high
// selector byte and gains 0xB000: 0x0C21 becomes 0x21, then 0xB021. 0x00B0 lies in no display
// range and gives 0. Attribute must survive as 0x0101.
TEST_F(VkCodeCell, SetVaryCode) {
  struct Case {
    int type, code, vary;
  } cases[] = {
      {VKCODE_ASCII, 'A', 'A'},          {VKCODE_WDBC, 0xB0A1, 0xB0A1},
      {VKCODE_EXTFONT, 0x1234, 0x1234},  {VKCODE_NONE, 0, 0},
      {VKCODE_MONGOLIAN, 0x0020, 0xB020}, {VKCODE_MONGOLIAN, 0x0C21, 0xB021},  // selector dropped
      {VKCODE_MONGOLIAN, 0x00B0, 0},     // in no display range
  };
  for (const Case& c : cases) {
    tagVkCode v = Cell(c.type, 0, c.code);
    v.VaryCode = 0x5555;
    v.Attribute = 0x0101;
    VkCodeSetVaryCode(v);
    EXPECT_EQ(c.vary, +v.VaryCode) << c.type << " " << c.code;
    EXPECT_EQ(0x0101, +v.Attribute);
  }
}

// A cell as the code model finishes it.
tagVkCode Finished(int type, int subType, int code, int script = 0) {
  // Fills every derived field, so predicates that read Kind, WordClass or VaryCode see real
  // values, unlike a bare Cell.
  tagVkCode v = Cell(type, subType, code, script);
  VkCodeSetVaryCode(v);
  VkCodeSetKind(v);
  VkCodeSetProperty(v);
  return v;
}

// Type 1 with sub-type 0 is a line break and with sub-type 1 a tab. Only a single-byte ' ' with a
// zero high byte is a space, whatever the sub-type. Only the type 2 and type 7 rows have a word.
// Vary holds for Mongolian letters and in-word controls, not for digits or punctuation.
TEST_F(VkCodeCell, Predicates) {
  struct Case {
    tagVkCode cell;
    int lineBreak, tab, space, haveWord, vary;
  } cases[] = {
      {Finished(1, 0, 0), 1, 0, 0, 0, 0},
      {Finished(1, 1, 0), 0, 1, 0, 0, 0},
      {Finished(1, 2, 0), 0, 0, 0, 0, 0},
      {Finished(2, 0, ' '), 0, 0, 1, 1, 0},
      {Finished(2, 0, 0x0120), 0, 0, 0, 1, 0},  // high byte set: no space
      {Finished(2, 3, ' '), 0, 0, 1, 1, 0},
      {Finished(2, 0, 'a'), 0, 0, 0, 1, 0},
      {Finished(3, 2, 0xB0A1), 0, 0, 0, 0, 0},
      {Finished(7, 0, 0x0020), 0, 0, 0, 1, 1},  // letter
      {Finished(7, 0, 0x000B), 0, 0, 0, 1, 1},  // in-word control
      {Finished(7, 0, 0x0011), 0, 0, 0, 1, 0},  // digit: not in-word
      {Finished(7, 0, 0x0002), 0, 0, 0, 1, 0},  // punctuation
      {Finished(0, 0, 0), 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.cell.Type) << " " << int(c.cell.SubType) << " "
                                    << +c.cell.Code);
    EXPECT_EQ(c.lineBreak, VkCodeIsKindLineBreak(c.cell));
    EXPECT_EQ(c.tab, VkCodeIsKindTab(c.cell));
    EXPECT_EQ(c.space, VkCodeIsKindSpace(c.cell));
    EXPECT_EQ(c.haveWord, VkCodeIsTypeHaveWord(c.cell));
    EXPECT_EQ(c.vary, VkCodeIsKindVary(c.cell));
  }
}

// VkCodeIsSame ignores VaryCode and Attribute, because a and a2 differ only there, but it sees
// Code and SubType. VkCodeIsTypeSame ignores the code. VkCodeIsKindSame separates a letter from a
// digit, and Mongolian cells whose Script differs.
TEST_F(VkCodeCell, Comparisons) {
  tagVkCode a = Finished(2, 0, 'a');
  tagVkCode b = Finished(2, 0, 'b');
  tagVkCode a2 = Finished(2, 0, 'a');
  a2.VaryCode = 1;
  a2.Attribute = 5;
  tagVkCode digit = Finished(2, 0, '1');
  tagVkCode other = Finished(2, 1, 'a');
  EXPECT_EQ(1, VkCodeIsSame(a, a2));
  EXPECT_EQ(0, VkCodeIsSame(a, b));
  EXPECT_EQ(0, VkCodeIsSame(a, other));
  EXPECT_EQ(1, VkCodeIsTypeSame(a, b));
  EXPECT_EQ(0, VkCodeIsTypeSame(a, other));
  EXPECT_EQ(1, VkCodeIsKindSame(a, b));
  EXPECT_EQ(0, VkCodeIsKindSame(a, digit));
  tagVkCode m0 = Finished(7, 0, 0x20, 0), m1 = Finished(7, 0, 0x20, 1);
  EXPECT_EQ(0, VkCodeIsKindSame(m0, m1));  // the script differs
}

// Per the rows, -1 in a parameter leaves that attribute unchecked, and any other value must equal
// the cell's. With all -1, single-byte letters and digits count as in-word, while punctuation and
// Mongolian digits do not. wdbcDigit gets its digit word class by hand, without the setters, and
// still gives 0.
TEST_F(VkCodeCell, KindInWord) {
  tagVkCode letter = Finished(2, 0, 'a');
  tagVkCode digit = Finished(2, 0, '7');
  tagVkCode punct = Finished(2, 0, ',');
  tagVkCode mLetter = Finished(7, 0, 0x21, 1);
  tagVkCode mJoiner = Finished(7, 0, 0x0E, 1);
  tagVkCode mDigit = Finished(7, 0, 0x12, 1);
  tagVkCode wdbcDigit = Cell(3, 2, 0xA3B1);
  wdbcDigit.WordClass = VKWORD_DIGIT;  // a digit class outside the single-byte set
  struct Case {
    tagVkCode cell;
    int type, subType, kind, script;
    int expected;
  } cases[] = {
      {letter, -1, -1, -1, -1, 1},  {digit, -1, -1, -1, -1, 1},   {punct, -1, -1, -1, -1, 0},
      {mDigit, -1, -1, -1, -1, 0},  {wdbcDigit, -1, -1, -1, -1, 0},
      {letter, 2, 0, 2, 0, 1},      {letter, 7, -1, -1, -1, 0},   {letter, 2, 1, -1, -1, 0},
      {letter, -1, -1, 4, -1, 0},   {letter, -1, -1, -1, 1, 0},
      // the sub-type of a Mongolian cell is not compared
      {mLetter, 7, 2, 4, 1, 1},     {mJoiner, 7, 0, 4, 1, 1},     {mLetter, 7, 0, 4, 0, 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(c.expected, VkCodeIsKindInWord(c.cell, c.type, c.subType, c.kind, c.script))
        << "case " << i;
  }
  // The two-cell form takes the attributes of the second cell.
  EXPECT_EQ(1, VkCodeIsKindInWord(mJoiner, mLetter));
  // A digit followed by a letter stays in one word. A single-byte cell followed by a Mongolian one
  // does not. Two Mongolian letters of different Script do not. Two single-byte letters of
  // different sub-type do not.
  EXPECT_EQ(1, VkCodeIsKindInWord(digit, letter));
  EXPECT_EQ(0, VkCodeIsKindInWord(letter, mLetter));
  EXPECT_EQ(0, VkCodeIsKindInWord(mLetter, Finished(7, 0, 0x21, 0)));
  EXPECT_EQ(0, VkCodeIsKindInWord(letter, Finished(2, 1, 'a')));
}

// Fills the 17 bytes with the distinct values 1 to 17, so memcmp can show that assignment copies
// every byte, Reserved included.
TEST(VkCodeAssign, CopiesEveryField) {
  tagVkCode a;
  BYTE* p = reinterpret_cast<BYTE*>(&a);
  for (size_t i = 0; i < sizeof a; ++i) p[i] = static_cast<BYTE>(i + 1);
  tagVkCode b{};
  b = a;
  EXPECT_EQ(0, std::memcmp(static_cast<void*>(&a), static_cast<void*>(&b), sizeof a));
  EXPECT_EQ(+a.Attribute, +b.Attribute);
}

// A default parameter reports no ligature and font ID 0. Both the copy constructor and assignment
// must carry both settings across.
TEST(CVkVaryCodeParam, DefaultsAndCopies) {
  CVkVaryCodeParam p;
  EXPECT_EQ(0, p.IsMngFontLigature());
  EXPECT_EQ(0, p.GetMngFontID());
  p.SetMngFontLigature(1);
  p.SetMngFontID(3);
  CVkVaryCodeParam q(p);
  CVkVaryCodeParam r;
  r = p;
  EXPECT_EQ(1, q.IsMngFontLigature());
  EXPECT_EQ(3, q.GetMngFontID());
  EXPECT_EQ(1, r.IsMngFontLigature());
  EXPECT_EQ(3, r.GetMngFontID());
}

}  // namespace
