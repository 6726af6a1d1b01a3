// Classes, conversions and descriptions of Mongolian codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "quorvik/quorvik.h"

namespace {

// --- Classes -------------------------------------------------------------

enum ClassTest { kDigit, kFVS, kMVS, kZWJ, kZWNJ, kNNBSP, kSIW, kPunc, kLetter, kVowel, kInWord };

// Runs one class predicate chosen by the enum, so the case tables below can test every classifier
// in one loop. Only the punctuation, letter, vowel and in-word tests take the script; the other
// predicates receive just the code.
int RunClassTest(ClassTest t, int script, WORD code) {
  switch (t) {
    case kDigit: return VkCMngIsDigit(code);
    case kFVS: return VkCMngIsFVS(code);
    case kMVS: return VkCMngIsMVS(code);
    case kZWJ: return VkCMngIsZWJ(code);
    case kZWNJ: return VkCMngIsZWNJ(code);
    case kNNBSP: return VkCMngIsNNBSP(code);
    case kSIW: return VkCMngIsSIW(code);
    case kPunc: return VkCMngIsPunc(script, code);
    case kLetter: return VkCMngIsLetter(script, code);
    case kVowel: return VkCMngIsLetterVowel(script, code);
    case kInWord: return VkCMngIsCharInWord(script, code);
  }
  // Reached only if t is not one of the enum's values. No row expects -1, so such a case fails
  // instead of passing silently.
  return -1;
}

// One row of kClassCases: which predicate to run, under which script, on which code, and the 0 or
// 1 it must return.
struct ClassCase {
  ClassTest test;
  int script;
  WORD code;
  int expected;
};

// Every range of every class at its ends and just outside them.
const ClassCase kClassCases[] = {
    {kDigit, 0, 0x0F, 0}, {kDigit, 0, 0x10, 1}, {kDigit, 0, 0x19, 1}, {kDigit, 0, 0x1A, 0},
    {kDigit, 0, 0x0B10, 1},  // the low byte decides
    {kFVS, 0, 0x0A, 0}, {kFVS, 0, 0x0B, 1}, {kFVS, 0, 0x0C, 1}, {kFVS, 0, 0x0D, 1}, {kFVS, 0, 0x0E, 0},
    {kMVS, 0, 0x0D, 0}, {kMVS, 0, 0x0E, 1}, {kMVS, 0, 0x0F, 0},
    {kZWNJ, 0, 0x1D, 0}, {kZWNJ, 0, 0x1E, 1}, {kZWNJ, 0, 0x1F, 0},
    {kZWJ, 0, 0x1E, 0}, {kZWJ, 0, 0x1F, 1}, {kZWJ, 0, 0x20, 0}, {kZWJ, 0, 0x181F, 1},
    {kNNBSP, 0, 0xAC, 0}, {kNNBSP, 0, 0xAD, 1}, {kNNBSP, 0, 0xAE, 0},
    {kSIW, 0, 0x0A, 0}, {kSIW, 0, 0x0B, 1}, {kSIW, 0, 0x0D, 1}, {kSIW, 0, 0x0E, 1}, {kSIW, 0, 0x0F, 0},
    {kSIW, 0, 0x1D, 0}, {kSIW, 0, 0x1E, 1}, {kSIW, 0, 0x1F, 1}, {kSIW, 0, 0x20, 0},
    {kSIW, 0, 0xAC, 0}, {kSIW, 0, 0xAD, 1}, {kSIW, 0, 0xAE, 0},
    // Punctuation is the same in every script, also outside 0-3.
    {kPunc, 0, 0x00, 0}, {kPunc, 0, 0x01, 1}, {kPunc, 0, 0x0A, 1}, {kPunc, 0, 0x0B, 0},
    {kPunc, 1, 0xA8, 0}, {kPunc, 1, 0xA9, 1}, {kPunc, 2, 0xAC, 1}, {kPunc, 2, 0xAD, 0},
    {kPunc, 3, 0xAE, 1}, {kPunc, 3, 0xAF, 1}, {kPunc, 7, 0xB0, 0}, {kPunc, -1, 0x01, 1},
    // Traditional letters.
    {kLetter, 0, 0x09, 0}, {kLetter, 0, 0x0A, 1}, {kLetter, 0, 0x0B, 0}, {kLetter, 0, 0x1F, 0},
    {kLetter, 0, 0x20, 1}, {kLetter, 0, 0x42, 1}, {kLetter, 0, 0x43, 0}, {kLetter, 0, 0x7F, 0},
    {kLetter, 0, 0x80, 1}, {kLetter, 0, 0x97, 1}, {kLetter, 0, 0x98, 0}, {kLetter, 0, 0xA5, 0},
    {kLetter, 0, 0xA6, 1}, {kLetter, 0, 0xA7, 1}, {kLetter, 0, 0xA8, 0}, {kLetter, 0, 0xA9, 1},
    {kLetter, 0, 0xAA, 0}, {kLetter, 0, 0x0B20, 1},
    // Todo letters.
    {kLetter, 1, 0x0A, 1}, {kLetter, 1, 0x1F, 0}, {kLetter, 1, 0x20, 1}, {kLetter, 1, 0x21, 0},
    {kLetter, 1, 0x27, 0}, {kLetter, 1, 0x28, 1}, {kLetter, 1, 0x29, 0}, {kLetter, 1, 0x2E, 0},
    {kLetter, 1, 0x2F, 1}, {kLetter, 1, 0x31, 1}, {kLetter, 1, 0x32, 0}, {kLetter, 1, 0x33, 0},
    {kLetter, 1, 0x34, 1}, {kLetter, 1, 0x35, 0}, {kLetter, 1, 0x36, 0}, {kLetter, 1, 0x37, 1},
    {kLetter, 1, 0x38, 1}, {kLetter, 1, 0x39, 0}, {kLetter, 1, 0x3F, 0}, {kLetter, 1, 0x40, 1},
    {kLetter, 1, 0x41, 0}, {kLetter, 1, 0x42, 0}, {kLetter, 1, 0x43, 1}, {kLetter, 1, 0x5C, 1},
    {kLetter, 1, 0x5D, 0}, {kLetter, 1, 0x80, 0}, {kLetter, 1, 0xA9, 0},
    // Xibe, Manchu and unknown scripts have no letters.
    {kLetter, 2, 0x20, 0}, {kLetter, 2, 0x43, 0}, {kLetter, 3, 0x0A, 0}, {kLetter, 3, 0x5C, 0},
    {kLetter, 4, 0x20, 0}, {kLetter, -1, 0x20, 0},
    // Vowels.
    {kVowel, 0, 0x1F, 0}, {kVowel, 0, 0x20, 1}, {kVowel, 0, 0x27, 1}, {kVowel, 0, 0x28, 0},
    {kVowel, 0, 0x86, 0}, {kVowel, 0, 0x87, 1}, {kVowel, 0, 0x88, 1}, {kVowel, 0, 0x89, 0},
    {kVowel, 1, 0x20, 1}, {kVowel, 1, 0x21, 0}, {kVowel, 1, 0x43, 0}, {kVowel, 1, 0x44, 1},
    {kVowel, 1, 0x49, 1}, {kVowel, 1, 0x4A, 0}, {kVowel, 2, 0x20, 0}, {kVowel, 3, 0x44, 0},
    {kVowel, 9, 0x20, 0},
    // In-word codes: letters of the script and the special in-word codes;
    // digits are not in-word.
    {kInWord, 0, 0x20, 1}, {kInWord, 0, 0x10, 0}, {kInWord, 0, 0x0B, 1}, {kInWord, 0, 0xAD, 1},
    {kInWord, 0, 0x01, 0}, {kInWord, 1, 0x21, 0}, {kInWord, 1, 0x43, 1}, {kInWord, 2, 0x20, 0},
    {kInWord, 2, 0x1F, 1}, {kInWord, 3, 0x0E, 1}, {kInWord, 5, 0x1E, 1},
};

// Rows are checked with EXPECT rather than ASSERT, so one run reports every wrong boundary instead
// of stopping at the first.
TEST(MongolianCodeClasses, EveryRangeAtItsEnds) {
  for (const ClassCase& c : kClassCases)
    EXPECT_EQ(RunClassTest(c.test, c.script, c.code), c.expected)
        << "test " << c.test << " script " << c.script << " code 0x" << std::hex << c.code;
}

TEST(MongolianCodeClasses, ClassTestsLookAtTheLowByteOnly) {
  // High byte 0x00 gives the plain code and 0x18 is the high byte of the U+1800 block. 0x0B to
  // 0x0D are the high bytes that the description test names as selectors, and 0xFF is an arbitrary
  // one.
  for (WORD high : {0x00, 0x0B, 0x0C, 0x0D, 0x18, 0xFF})
    for (int low = 0; low < 256; ++low) {
      WORD code = static_cast<WORD>(high << 8 | low);
      // The sweep makes 6 × 256 × 7 × 4 = 43008 comparisons, so ASSERT stops at the first mismatch
      // rather than flooding the output. kMVS, kZWNJ and kNNBSP are not in it; kZWJ gets its own
      // high-byte row, 0x181F, in kClassCases.
      for (ClassTest t : {kDigit, kFVS, kSIW, kPunc, kLetter, kVowel, kInWord})
        for (int script = 0; script < 4; ++script)
          ASSERT_EQ(RunClassTest(t, script, code), RunClassTest(t, script, static_cast<WORD>(low))) << std::hex << code;
    }
}

// Whether a code is a circle letter can depend on the code after it, so each row also carries that
// next code.
struct CircleCase {
  int script;
  WORD code;
  WORD next;
  int expected;
};

// Codes such as 0x2A and 0x2B are circle letters whatever follows, even 0x00 or 0xFF. 0x2C and
// 0x2D depend on the next code. Only the next code's low byte counts there, so 0x0B21 acts as
// 0x21.
const CircleCase kCircleCases[] = {
    {0, 0x29, 0x20, 0}, {0, 0x2A, 0x00, 1}, {0, 0x2B, 0xFF, 1}, {0, 0x39, 0x20, 1}, {0, 0x3A, 0x20, 1},
    {0, 0x3B, 0x20, 1}, {0, 0x38, 0x20, 0}, {0, 0x3C, 0x20, 0}, {0, 0x88, 0x20, 0}, {0, 0x89, 0x20, 1},
    {0, 0x8A, 0x20, 0}, {0, 0x91, 0x20, 0}, {0, 0x92, 0x20, 1}, {0, 0x93, 0x20, 1}, {0, 0x94, 0x20, 0},
    // 0x2C and 0x2D only before 0x21, 0x22, 0x25, 0x26 and 0x27.
    {0, 0x2C, 0x21, 1}, {0, 0x2C, 0x20, 0}, {0, 0x2C, 0x22, 1}, {0, 0x2C, 0x23, 0}, {0, 0x2C, 0x24, 0},
    {0, 0x2C, 0x25, 1}, {0, 0x2D, 0x26, 1}, {0, 0x2D, 0x27, 1}, {0, 0x2D, 0x28, 0}, {0, 0x2D, 0x0B21, 1},
    {0, 0x4B, 0x20, 0},
    // Todo.
    {1, 0x4A, 0x44, 0}, {1, 0x4B, 0x00, 1}, {1, 0x4C, 0x00, 1}, {1, 0x4D, 0x44, 1}, {1, 0x4D, 0x45, 1},
    {1, 0x4E, 0x48, 1}, {1, 0x4E, 0x49, 1}, {1, 0x4D, 0x46, 0}, {1, 0x4E, 0x20, 0}, {1, 0x57, 0x20, 1},
    {1, 0x57, 0x46, 1}, {1, 0x58, 0x47, 1}, {1, 0x58, 0x44, 0}, {1, 0x56, 0x20, 0}, {1, 0x59, 0x20, 0},
    {1, 0x2A, 0x20, 0},
    // No circle letters elsewhere.
    {2, 0x2A, 0x20, 0}, {3, 0x4B, 0x20, 0}, {-1, 0x2A, 0x20, 0},
};

TEST(MongolianCodeClasses, CircleLettersDependOnTheNextCode) {
  for (const CircleCase& c : kCircleCases)
    EXPECT_EQ(VkCMngIsLetterCircle(c.script, c.code, c.next), c.expected)
        << "script " << c.script << " code 0x" << std::hex << c.code << " next 0x" << c.next;
}

// --- Inner code, Unicode and vary-form ranges ---------------------------

struct Conversion {
  // The argument of a conversion or check. In the display tests it holds the vary-form code of a
  // {vary, display} pair that is tested both ways.
  WORD in;
  // The expected result: a converted code, or 0 or 1 for the Is checks.
  WORD out;
};

// Inner codes are the low byte of U+1800 to U+18AF, so 0x1820 maps to 0x20 and back. Codes outside
// the block pass through unchanged in both directions: 0x18B0 stays 0x18B0, and 0xB0 and 0x0B20
// stay as they are.
TEST(MongolianCodeConversions, InnerCodeAndUnicode) {
  for (auto c : {Conversion{0x1820, 0x20}, {0x1800, 0x00}, {0x18AF, 0xAF}, {0x18B0, 0x18B0},
                 {0x17FF, 0x17FF}, {0x0020, 0x0020}})
    EXPECT_EQ(VkCMngUNICodeToInnerCode(c.in), c.out) << std::hex << c.in;
  for (auto c : {Conversion{0x20, 0x1820}, {0x00, 0x1800}, {0xAF, 0x18AF}, {0xB0, 0xB0}, {0x0B20, 0x0B20}})
    EXPECT_EQ(VkCMngInnerCodeToUNICode(c.in), c.out) << std::hex << c.in;
  // Only whole values 0x00 to 0xAF count as inner codes. So 0x0B20 is not one, although the class
  // tests above judge it by its low byte alone.
  for (auto c : {Conversion{0x00, 1}, {0xAF, 1}, {0xB0, 0}, {0x0B20, 0}, {0xFFFF, 0}})
    EXPECT_EQ(VkCMngIsInnerCode(c.in), c.out) << std::hex << c.in;
  for (auto c : {Conversion{0x17FF, 0}, {0x1800, 1}, {0x18AF, 1}, {0x18B0, 0}, {0x20, 0}})
    EXPECT_EQ(VkCMngIsUNICode(c.in), c.out) << std::hex << c.in;
}

// Vary-form codes fall in four blocks: 0x000 to 0x0AF, 0x100 to 0x19F single forms, 0x200 to 0x2CF
// circle forms and 0x300 to 0x3A8 ligature forms. Each block's ends and the codes just past them
// are tested.
TEST(MongolianCodeConversions, VaryFormRanges) {
  struct Case {
    WORD code;
    // any is 1 exactly when the code lies in one of the four blocks. This includes 0x000 to 0x0AF,
    // which none of the three specific tests claims.
    int single, circle, ligature, any;
  };
  const Case cases[] = {
      {0x000, 0, 0, 0, 1}, {0x0AF, 0, 0, 0, 1}, {0x0B0, 0, 0, 0, 0}, {0x0FF, 0, 0, 0, 0},
      {0x100, 1, 0, 0, 1}, {0x19F, 1, 0, 0, 1}, {0x1A0, 0, 0, 0, 0}, {0x1FF, 0, 0, 0, 0},
      {0x200, 0, 1, 0, 1}, {0x2CF, 0, 1, 0, 1}, {0x2D0, 0, 0, 0, 0}, {0x2FF, 0, 0, 0, 0},
      {0x300, 0, 0, 1, 1}, {0x3A8, 0, 0, 1, 1}, {0x3A9, 0, 0, 0, 0}, {0xFFFE, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VkCMngIsSingleVaryFrom(c.code), c.single) << std::hex << c.code;
    EXPECT_EQ(VkCMngIsCircleVaryFrom(c.code), c.circle) << std::hex << c.code;
    EXPECT_EQ(VkCMngIsLigatureVaryFrom(c.code), c.ligature) << std::hex << c.code;
    EXPECT_EQ(VkCMngIsVaryFromCode(c.code), c.any) << std::hex << c.code;
  }
}

// --- Vary-form codes and display codes ----------------------------------

TEST(MongolianCodeConversions, EveryRowOfTheDisplayRangesBothWays) {
  // {vary, display}: each row's two ends.
  const Conversion ends[] = {
      {0x000, 0xB040}, {0x03E, 0xB07E}, {0x03F, 0xB080}, {0x0AF, 0xB0F0}, {0x100, 0xB140},
      {0x13E, 0xB17E}, {0x13F, 0xB180}, {0x19F, 0xB1E0}, {0x200, 0xB240}, {0x23E, 0xB27E},
      {0x23F, 0xB280}, {0x2BD, 0xB2FE}, {0x2BE, 0xB340}, {0x2CF, 0xB351}, {0x300, 0xB352},
      {0x32C, 0xB37E}, {0x32D, 0xB380}, {0x3A8, 0xB3FB},
  };
  // Each row uses trail bytes 0x40 to 0x7E, skips 0x7F, then uses 0x80 to 0xFE, so 0x03E gives
  // 0xB07E and 0x03F gives 0xB080. Single forms start afresh at lead byte 0xB1. Circle forms run
  // on from 0xB2 into 0xB3 (0x2BE gives 0xB340), and ligatures follow straight after, at 0xB352.
  for (const Conversion& c : ends) {
    EXPECT_EQ(VkCMngVaryFormCodeToDisplayCode(c.in), c.out) << std::hex << c.in;
    EXPECT_EQ(VkCMngDisplayCodeToVaryFormCode(c.out), c.in) << std::hex << c.out;
  }
  // Inside a row.
  EXPECT_EQ(VkCMngVaryFormCodeToDisplayCode(0x020), 0xB060);
  // 0x040 is one past 0x03F, which sits at 0xB080, so it lands at 0xB081.
  EXPECT_EQ(VkCMngVaryFormCodeToDisplayCode(0x040), 0xB081);
  // 0xB280 is 0x23F, and the trail byte is 0xA0 - 0x80 = 0x20 further on, which gives 0x25F.
  EXPECT_EQ(VkCMngDisplayCodeToVaryFormCode(0xB2A0), 0x25F);
}

// Zero is the no-mapping result: for vary codes between or past the blocks, and for display codes
// with trail 0x3F, 0x7F or just past a row's end.
TEST(MongolianCodeConversions, GapsBetweenTheRowsGiveZero) {
  for (WORD v : {0x0B0, 0x0FF, 0x1A0, 0x1FF, 0x2D0, 0x2FF, 0x3A9, 0xFFFE, 0xFFFF})
    EXPECT_EQ(VkCMngVaryFormCodeToDisplayCode(v), 0) << std::hex << v;
  for (WORD d : {0x0000, 0xB03F, 0xB07F, 0xB0F1, 0xB13F, 0xB17F, 0xB1E1, 0xB23F, 0xB27F, 0xB2FF, 0xB33F,
                 0xB37F, 0xB3FC, 0xFFFF})
    EXPECT_EQ(VkCMngDisplayCodeToVaryFormCode(d), 0) << std::hex << d;
}

// Checks that the mapping is one to one. Every mapped vary code lands in lead bytes 0xB0 to 0xB3
// with a valid trail byte and maps back. The number mapped equals the number VkCMngIsVaryFromCode
// accepts. Every display code that maps back also maps forward to itself.
TEST(MongolianCodeConversions, VaryFormAndDisplayCodesCorrespondOneToOne) {
  int mapped = 0;
  for (int v = 0; v < 0x400; ++v) {
    WORD d = VkCMngVaryFormCodeToDisplayCode(static_cast<WORD>(v));
    if (d == 0) continue;
    ++mapped;
    int trail = d & 0xFF;
    EXPECT_TRUE(d >> 8 >= 0xB0 && d >> 8 <= 0xB3) << std::hex << v;
    EXPECT_TRUE((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE)) << std::hex << v;
    EXPECT_EQ(VkCMngDisplayCodeToVaryFormCode(d), v) << std::hex << v;
  }
  // Exactly the vary-form codes have display codes.
  int varyCodes = 0;
  for (int v = 0; v < 0x400; ++v) varyCodes += VkCMngIsVaryFromCode(static_cast<WORD>(v));
  EXPECT_EQ(mapped, varyCodes);
  for (int d = 0xB000; d < 0xB400; ++d) {
    WORD v = VkCMngDisplayCodeToVaryFormCode(static_cast<WORD>(d));
    // Zero is both the no-mapping result and a real vary code, whose display code is 0xB040. So a
    // zero from 0xB040 is checked, while zeros from other display codes are skipped as gaps.
    if (v != 0 || d == 0xB040) {
      EXPECT_EQ(VkCMngVaryFormCodeToDisplayCode(v), d) << std::hex << d;
    }
  }
}

// As the cases show, a display code is classed by the vary-form code it stands for. A single form
// such as 0xB160 (vary 0x120) is no letter, and a code with no display mapping falls in no class.
TEST(MongolianCodeConversions, DisplayCodeClasses) {
  EXPECT_EQ(VkCMngDCIsLetter(0, 0xB060), 1);  // vary form 0x020
  EXPECT_EQ(VkCMngDCIsLetter(0, 0xB160), 0);  // a single form, no inner code
  EXPECT_EQ(VkCMngDCIsLetter(1, 0xB060), 1);
  EXPECT_EQ(VkCMngDCIsLetter(1, 0xB061), 0);  // 0x021 is no Todo letter
  EXPECT_EQ(VkCMngDCIsLetter(2, 0xB060), 0);
  EXPECT_EQ(VkCMngDCIsLetter(0, 0xB0E7), 1);  // vary form 0x0A6
  EXPECT_EQ(VkCMngDCIsLetter(0, 0x0020), 0);  // no display code
  EXPECT_EQ(VkCMngDCIsPunc(0, 0xB041), 1);
  // 0xB0F0 stands for vary 0x0AF, which script 3 counts as punctuation, matching {kPunc, 3, 0xAF,
  // 1}.
  EXPECT_EQ(VkCMngDCIsPunc(3, 0xB0F0), 1);  // 0x0AF
  EXPECT_EQ(VkCMngDCIsPunc(3, 0xB0EE), 0);  // 0x0AD, NNBSP
  EXPECT_EQ(VkCMngDCIsPunc(0, 0xB040), 0);
  EXPECT_EQ(VkCMngDCIsPunc(0, 0xB141), 0);
  // Digits 0x10 to 0x19 sit at 0xB050 to 0xB059, which is 0xB040 plus the code. The same trail
  // bytes under lead 0xB1 are single forms and so are not digits.
  EXPECT_EQ(VkCMngDCIsDigit(0xB050), 1);
  EXPECT_EQ(VkCMngDCIsDigit(0xB059), 1);
  EXPECT_EQ(VkCMngDCIsDigit(0xB05A), 0);
  EXPECT_EQ(VkCMngDCIsDigit(0xB150), 0);
  EXPECT_EQ(VkCMngDCIsDigit(0x1234), 0);
}

// --- Descriptions --------------------------------------------------------

std::string Describe(int script, WORD code) {
  // The buffer is filled with 'x' and has room past the limit. Indexes 0 to VKCMNG_DESCRIPTION_MAX
  // may be written, which is the text plus its terminator. Any longer write overwrites the
  // sentinel at VKCMNG_DESCRIPTION_MAX + 1.
  char buffer[VKCMNG_DESCRIPTION_MAX + 1 + 16];
  std::memset(buffer, 'x', sizeof buffer);
  VkCMngGetCodeDescription(script, code, buffer);
  EXPECT_EQ(buffer[VKCMNG_DESCRIPTION_MAX + 1], 'x') << "wrote past the description limit";
  // The description is written in GBK, so it is converted to UTF-8 before comparing with the
  // literals.
  return PlatformCodePageToUtf8(buffer, CP_GBK);
}

TEST(MongolianCodeDescription, NamesScriptUnicodeAndSelector) {
  struct Case {
    int script;
    WORD code;
    const char* expected;
  };
  // Scripts 0 to 3 get a script name before the generic word for character, and other scripts get
  // only the generic word. A high byte from 0x0B to 0x0D is shown after the Unicode value as
  // selector 1 to 3. A code with no inner code is printed as it stands, padded to four places.
  const Case cases[] = {
      {0, 0x0B20, "传统蒙文字符：1820(自由变体选择符1)"},
      {4, 0x0020, "字符：1820"},
      {1, 0x0C43, "托忒蒙文字符：1843(自由变体选择符2)"},
      {2, 0x0D20, "锡伯文字符：1820(自由变体选择符3)"},
      {3, 0x00AF, "满文字符：18af"},
      {-1, 0x0E20, "字符：1820"},    // 0x0E in the high byte is no selector
      {0, 0x00B5, "传统蒙文字符：  b5"},  // no inner code: printed unchanged
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(c.script, c.code), c.expected) << c.expected;
}

// The longest description, a traditional letter with selector 3, is exactly 35 GBK bytes.
TEST(MongolianCodeDescription, LongestFitsInThirtyFiveGbkBytes) {
  char buffer[64];
  VkCMngGetCodeDescription(0, 0x0D20, buffer);
  EXPECT_EQ(std::strlen(buffer), 35u);
  // Passing a null buffer must return without writing anything or crashing.
  VkCMngGetCodeDescription(0, 0x20, nullptr);  // no buffer: nothing happens
}

TEST(MongolianCodeDescription, SubLanguagesAreAlwaysEnabled) {
  // Every script tried reports enabled, including 4 and -1, which get no script name in
  // descriptions.
  for (int script : {0, 1, 2, 3, 4, -1}) EXPECT_EQ(VkCMngTestSubLangIsEnabled(script), 1);
}

}  // namespace
