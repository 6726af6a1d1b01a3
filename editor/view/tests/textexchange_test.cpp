// Text exchange without a view: display bytes, the UTF-16 form of Tessin
// text and its writer, the temporary file and the legacy Mongolian form.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kesmo/CodeBuffer.h"
#include "kesmo/TextExchange.h"
#include "kesmo/VkWEditView.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/findfile.h"
#include "platform/msgbox.h"
#include "testing/DocumentText.h"
#include "testing/DocumentView.h"
#include "testing/Hex.h"
#include "testing/TessinCells.h"
#include "zentor/VkExtFont.h"
#include "zentor/VkTessin.h"

namespace {

using Units = std::vector<WCHAR>;

// Each int becomes one char, so the result can hold zero bytes and high bytes that a string
// literal would end at or misread. For example, B({0, 0, 0}) is a string of size 3, not an empty
// one.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

using testsupport::Hex;

// The units of a result up to its 0 unit.
Units UnitsOf(const std::unique_ptr<WCHAR[]>& p) {
  // A null result gives an empty vector. This lets an empty input, which converts to nullptr, be
  // compared with the {} of a case. The loop stops at the first zero unit, so anything after it is
  // never seen.
  Units u;
  if (!p) return u;
  for (size_t i = 0; p[i]; ++i) u.push_back(p[i]);
  return u;
}

// With plain TRUE a Mongolian escape comes out as one letter (0x1820 in the cases below). With
// FALSE it comes out as four units: 0x7F, a second unit, 0x18xx and 0x7F. Other characters give
// the same units in both forms.
Units ToUnicode(const std::string& text, BOOL plain) { return UnitsOf(TessinToUnicode(text, plain)); }

// Takes the vector by value, so it can add the terminating zero that UnicodeToTessin reads up to
// without changing the caller's vector.
std::string FromUnicode(Units u) {
  u.push_back(0);
  return UnicodeToTessin(u.data());
}

// Starts from a value-initialised cell, so every field not set here (Script among them) is zero,
// and two cells built alike compare equal.
tagVkCode MakeCell(int type, int subType, WORD code, WORD vary) {
  tagVkCode c{};
  c.Type = static_cast<BYTE>(type);
  c.SubType = static_cast<BYTE>(subType);
  c.Code = code;
  c.VaryCode = vary;
  return c;
}

// The escape that the cases below read as U+1820, written with 0x21 in the byte the case names
// call byte 5.
const std::string kMng1820 = B({0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x21, 0x20, 0x18, 0x40, 0x0F});

}  // namespace

// Each cell is converted alone and then all together. The run must give exactly the concatenation
// of the single results, so no cell's bytes depend on its neighbours. Hex is compared rather than
// raw strings so that failures print readable bytes.
TEST(TextExchange, DisplayBytesOfEveryCellKind) {
  struct Case {
    const char* what;
    tagVkCode cell;
    std::string bytes;
  } cases[] = {
      {"line break", MakeCell(VKCODE_CONTROL, VKSUB_LINEBREAK, 0, 0), "\r\n"},
      {"tab", MakeCell(VKCODE_CONTROL, VKSUB_TAB, 0, 0), "\t"},
      {"control of another sub-type", MakeCell(VKCODE_CONTROL, 2, 0, 0), ""},
      {"ASCII", MakeCell(VKCODE_ASCII, 0, 'A', 'A'), "A"},
      {"double-byte", MakeCell(VKCODE_WDBC, VKSUB_CHINESE, 0xB0A1, 0xB0A1), "\xB0\xA1"},
      {"B-library", MakeCell(VKCODE_BLIB, 0, 0x1234, 0x1234), "\x12\x34"},
      {"B-library with a zero byte", MakeCell(VKCODE_BLIB, 0, 0x0041, 0x0041), "A"},
      {"Corlin", MakeCell(VKCODE_CORLIN, 2, 0x8140, 0x8140), "\x81\x40"},
      {"external font", MakeCell(VKCODE_EXTFONT, 0, 0x1234, 0x1234), "\x74\x48\x71"},
      {"external font 0xFFFF", MakeCell(VKCODE_EXTFONT, 0, 0xFFFF, 0xFFFF), "\x7F\x7F\x7F"},
      {"Mongolian, first display code", MakeCell(VKCODE_MONGOLIAN, 0, 0x20, 0xB040), "\xB0\x40"},
      {"Mongolian, end of the first range", MakeCell(VKCODE_MONGOLIAN, 0, 0x20, 0xB0F0), "\xB0\xF0"},
      {"Mongolian, between the ranges", MakeCell(VKCODE_MONGOLIAN, 0, 0x20, 0xB0F1), ""},
      {"Mongolian, 0xB1F4", MakeCell(VKCODE_MONGOLIAN, 0, 0x20, 0xB1F4), "\xB1\xF4"},
      {"Mongolian, 0xB1E5", MakeCell(VKCODE_MONGOLIAN, 0, 0x20, 0xB1E5), ""},
      {"Mongolian, last display code", MakeCell(VKCODE_MONGOLIAN, 0, 0x20, 0xB3FE), "\xB3\xFE"},
      {"Mongolian hidden marker", MakeCell(VKCODE_MONGOLIAN, 0, 0x0E, 0xFFF0), ""},
      {"Mongolian merged with the next", MakeCell(VKCODE_MONGOLIAN, 0, 0x20, 0xFFFE), ""},
      {"Mongolian merged with the previous", MakeCell(VKCODE_MONGOLIAN, 0, 0x20, 0xFFFD), ""},
      {"empty cell", MakeCell(VKCODE_NONE, 0, 0, 0), ""},
      {"type above 7", MakeCell(8, 0, 0x4142, 0x4142), ""},
  };
  std::vector<tagVkCode> all;
  std::string allBytes;
  for (const Case& c : cases) {
    // Cells that give no bytes add nothing, which also checks that these cells emit no filler.
    // Examples are a control of another sub-type, the merge and hidden markers, Mongolian codes
    // outside the probed ranges, and types 0 and above 7.
    EXPECT_EQ(Hex(CellsToDisplayBytes(&c.cell, 1)), Hex(c.bytes)) << c.what;
    all.push_back(c.cell);
    allBytes += c.bytes;
  }
  EXPECT_EQ(Hex(CellsToDisplayBytes(all.data(), static_cast<int>(all.size()))), Hex(allBytes));
  // A null pointer gives an empty string even with a count of 3, so the count is not trusted
  // without cells.
  EXPECT_EQ(CellsToDisplayBytes(nullptr, 3), "");
  EXPECT_EQ(CellsToDisplayBytes(all.data(), 0), "");
}

// Q is the unit that opens and closes a quadruple in the FALSE form. A case with an empty quad
// converts the same in both forms. Malformed escapes fall back to byte-by-byte conversion, with
// '?' where a pair does not map.
TEST(TextExchange, TessinToUnicodeOfEveryKindOfCharacter) {
  const WCHAR Q = 0x7F;
  struct Case {
    const char* what;
    std::string text;
    Units plain, quad;
  } cases[] = {
      {"ASCII, tab, line break", "A\t\r\n", {'A', 9, 0x0D, 0x0A}, {}},
      {"Chinese", "\xB0\xA1", {0x554A}, {}},
      {"symbol", "\xA1\xBC", {0x3016}, {}},
      {"user area", "\xAA\xA1\xAA\xB1", {0xE000, 0xE010}, {}},
      {"Mongolian, byte 5 0x21", kMng1820, {0x1820}, {Q, 0x20, 0x1840, Q}},
      {"Mongolian, byte 5 0x20", B({0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x20, 0x20, 0x18, 0x20, 0x0F}), {0x1820},
       {Q, 0x20, 0x1840, Q}},
      {"Mongolian with a selector, Todo script", B({0x0E, 0xFC, 0x01, 0xFF, 0x02, 0x21, 0x2B, 0x18, 0x40, 0x0F}),
       {0x1820}, {Q, 0x2B, 0x1840, Q}},
      {"U+180E, its escape without SO or SI inside", B({0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x21, 0x20, 0x18, 0x2E, 0x0F}),
       {0x180E}, {Q, 0x20, 0x182E, Q}},
      {"U+1800, byte 5 0x20", B({0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x20, 0x20, 0x18, 0x00, 0x0F}), {0x1800},
       {Q, 0x20, 0x1820, Q}},
      {"Corlin", B({0x0E, 0xFF, 0xF0, 0xFF, 0x02, 0xB0, 0xA1, 0x0F}), {0x554A}, {}},
      {"Corlin whose code is no character", B({0x0E, 0xFF, 0xF0, 0xFF, 0x04, 0x41, 0x42, 0x0F}), {'?'}, {}},
      {"Corlin with an invalid pair", B({0x0E, 0xFF, 0xF0, 0xFF, 0x03, 0xB0, 0x0E, 0x0F}), {'?'}, {}},
      {"B-library: its bytes", B({0x0E, 0xFF, 0xF0, 0xFE, 0x01, 0xB0, 0xA1, 0x0F}),
       {0x0E, 0xF8F5, 0x7619, 0x01, 0x554A, 0x0F}, {}},
      {"external font, name of 3: its bytes, not a Mongolian escape",
       B({0x0E, 0xFE, 0x83, 'A', 'B', 'C', 0x74, 0x48, 0x71, 0x0F}), {0x0E, 0xE847, 'A', 'B', 'C', 't', 'H', 'q', 0x0F},
       {}},
      {"external font, empty name", B({0x0E, 0xFE, 0x80, 0x7F, 0x7F, 0x7F, 0x0F}), {0x0E, 0xE844, Q, Q, Q, 0x0F}, {}},
      {"unknown SO sequence", "\x0E" "A", {0x0E, 'A'}, {}},
      {"paragraph escape", B({0x0E, 0xFF, 0xF0, 0xFD, 0x01, 0xFF, 0xFF, 0x0F}),
       {0x0E, 0xF8F5, 0x7615, 0x01, 0xF8F5, 0xF8F5, 0x0F}, {}},
      {"cut Mongolian escape", B({0x0E, 0xFC, 0x01, 0xFF}), {0x0E, '?', 0xF8F5}, {}},
      {"Mongolian escape with a selector byte 0x21",
       B({0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x21, 0x21, 0x18, 0x40, 0x0F}),
       {0x0E, '?', 0xF8F5, 0x01, '!', '!', 0x18, '@', 0x0F}, {}},
      {"Mongolian escape with type byte 02", B({0x0E, 0xFC, 0x02, 0xFF, 0x01, 0x21, 0x20, 0x18, 0x40, 0x0F}),
       {0x0E, '?', 0xF8F5, 0x01, '!', ' ', 0x18, '@', 0x0F}, {}},
      {"Mongolian escape with script byte 05", B({0x0E, 0xFC, 0x01, 0xFF, 0x05, 0x21, 0x20, 0x18, 0x40, 0x0F}),
       {0x0E, '?', 0xF8F5, 0x05, '!', ' ', 0x18, '@', 0x0F}, {}},
      {"Mongolian escape beyond U+18AF", B({0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x21, 0x20, 0x18, 0xD0, 0x0F}),
       {0x0E, '?', 0xF8F5, 0x01, '!', ' ', 0x18, '?'}, {}},
      {"Mongolian escape without its SI", B({0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x21, 0x20, 0x18, 0x40, 0x0E}),
       {0x0E, '?', 0xF8F5, 0x01, '!', ' ', 0x18, '@', 0x0E}, {}},
      {"lone lead byte at the end", "A\xB0", {'A', '?'}, {}},
      {"lead byte before SO", "\xB0" "\x0E" "A", {'?', 'A'}, {}},
      {"bytes that are no character", B({0x80, 0xFF, 0x7F, 0x01, 0x00, 0x0F}), {0x20AC, 0xF8F5, Q, 0x01, '?', 0x0F}, {}},
      {"lead byte before a NUL", B({0xB0, 0x00, 'a'}), {'?', 'a'}, {}},
  };
  for (const Case& c : cases) {
    // An empty quad list means the FALSE form is expected to equal the plain one.
    const Units quad = c.quad.empty() ? c.plain : c.quad;
    EXPECT_EQ(ToUnicode(c.text, TRUE), c.plain) << c.what;
    EXPECT_EQ(ToUnicode(c.text, FALSE), quad) << c.what;
    // A Corlin character, or anything else, last in the text converts as
    // when more text follows (a lone lead byte would pair with it).
    if (IsDBCSLeadByte(static_cast<BYTE>(c.text.back()))) continue;
    // Appending 'z' must add exactly one unit 'z'. The conversion of a trailing escape or
    // character must not swallow or change the byte after it.
    Units more = quad;
    more.push_back('z');
    EXPECT_EQ(ToUnicode(c.text + "z", FALSE), more) << c.what;
  }
  // An empty text gives no array at all, rather than one holding only the zero unit, in both
  // forms.
  EXPECT_EQ(TessinToUnicode("", FALSE), nullptr);
  EXPECT_EQ(TessinToUnicode("", TRUE), nullptr);
}

// Callers find the end of the array by its first zero unit, so any zero inside would cut the text.
// Each text here holds NUL bytes, and the third has one between an escape and a letter.
TEST(TextExchange, TheArrayEndsWithOneZeroUnitAndHoldsNoOther) {
  const std::string texts[] = {std::string(1, '\0'), B({0, 0, 0}), kMng1820 + std::string(1, '\0') + "x"};
  for (const std::string& t : texts) {
    std::unique_ptr<WCHAR[]> u = TessinToUnicode(t, FALSE);
    ASSERT_NE(u, nullptr);
    const Units got = UnitsOf(u);
    EXPECT_FALSE(got.empty()) << Hex(t);
    // Checked unit by unit over what UnitsOf gathered. Since UnitsOf stops at the first zero, none
    // found here means the only zero is the terminator.
    for (WCHAR w : got) EXPECT_NE(w, 0);
  }
  // Each NUL byte comes out as its own '?', so three bytes give three units.
  EXPECT_EQ(ToUnicode(B({0, 0, 0}), FALSE), (Units{'?', '?', '?'}));
}

// Only a well-formed quadruple becomes an escape. The third unit is written as 0x18 followed by
// its low byte minus 0x20: 0x1840 gives 0x20, 0x1820 gives 0x00 and 0x18CF gives 0xAF. 0x181F and
// 0x18D0 fall outside that range. A second unit of 0x21, or one with a high byte, is also refused.
// A refused quadruple is written unit by unit, with '?' for what code page 936 cannot hold.
TEST(TextExchange, UnicodeWriterBytes) {
  const WCHAR Q = 0x7F;
  struct Case {
    const char* what;
    Units units;
    std::string bytes;
  } cases[] = {
      {"quadruple", {Q, 0x2B, 0x1840, Q}, B({0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x20, 0x2B, 0x18, 0x20, 0x0F})},
      {"quadruple, lowest b", {Q, 0x20, 0x1820, Q}, B({0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x20, 0x20, 0x18, 0x00, 0x0F})},
      {"quadruple, highest b", {Q, 0x2D, 0x18CF, Q}, B({0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x20, 0x2D, 0x18, 0xAF, 0x0F})},
      {"b below the range", {Q, 0x20, 0x181F, Q}, "\x7F ?\x7F"},
      {"b beyond the range", {Q, 0x20, 0x18D0, Q}, "\x7F ?\x7F"},
      {"a not a selector byte", {Q, 0x21, 0x1840, Q}, "\x7F!?\x7F"},
      {"a with a high byte", {Q, 0x0120, 0x1840, Q}, "\x7F??\x7F"},
      {"unclosed 0x7F", {Q, 'a', 'b', 'c'}, "\x7F" "abc"},
      {"0x7F near the end", {Q, 0x20, 0x1840}, "\x7F ?"},
      {"0x7F then a quadruple", {Q, Q, 0x20, 0x1840, Q}, B({0x7F, 0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x20, 0x20, 0x18, 0x20, 0x0F})},
      {"Chinese and symbols", {0x554A, 0x3016, 'x'}, "\xB0\xA1\xA1\xBCx"},
      {"user area and open positions", {0xE000, 0xE010, 0xE844}, "\xAA\xA1\xAA\xB1\xFE\x80"},
      {"0x80 and 0xFF", {0x20AC, 0xF8F5}, "\x80\xFF"},
      {"what code page 936 lacks", {0x0E01, 0x1820}, "??"},
      {"a surrogate pair", {0xD83D, 0xDE00, 'a'}, "?a"},
      {"lone surrogates", {0xD800, 'a', 0xDC00}, "?a?"},
      {"control bytes", {0x0E, 0x0F, 0x01}, "\x0E\x0F\x01"},
  };
  // Every case goes through FromUnicode, which appends the zero unit the writer stops at.
  for (const Case& c : cases) EXPECT_EQ(Hex(FromUnicode(c.units)), Hex(c.bytes)) << c.what;
  // A null pointer gives an empty string rather than a crash or a read.
  EXPECT_EQ(UnicodeToTessin(static_cast<const WCHAR*>(nullptr)), "");
  // The first zero ends the text, so the 'x' after it is never written.
  const WCHAR empty[] = {0, 'x'};
  EXPECT_EQ(UnicodeToTessin(empty), "");
}

// In the Letters form the Mongolian characters travel as their own code points. These include the
// selectors 0x180B to 0x180D and the ZWNJ, ZWJ and narrow no-break space that the escapes at 0x1E,
// 0x1F and 0xAD stand for in these cases.
TEST(TextExchange, OtherProgramsLettersBothWays) {
  // Each pair is the Tessin text the document writes and the letters other
  // programs read; each side converts to the other.
  struct Case {
    const char* what;
    std::string tessin;
    Units units;
  } cases[] = {
      {"a letter", MongolianEscape(0x20), {0x1820}},
      {"letters with each selector", MongolianEscape(0x20, 0x0B) + MongolianEscape(0x44, 0x0C) +
       MongolianEscape(0x2E, 0x0D), {0x1820, 0x180B, 0x1844, 0x180C, 0x182E, 0x180D}},
      {"the lowest and highest values", MongolianEscape(0x00) + MongolianEscape(0xAA), {0x1800, 0x18AA}},
      {"ZWNJ, ZWJ and the narrow no-break space", MongolianEscape(0x1E) + MongolianEscape(0x1F) +
       MongolianEscape(0xAD), {0x200C, 0x200D, 0x202F}},
      {"a selector after no letter is its own", MongolianEscape(0xAD) + MongolianEscape(0x0B), {0x202F, 0x180B}},
      {"Chinese, Latin and a line break", "\xB0\xA1x\r\n", {0x554A, 'x', '\r', '\n'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Uses the overload that takes the text's data and size, so the text need not end in a zero
    // byte.
    EXPECT_EQ(UnitsOf(TessinToUnicode(c.tessin.data(), c.tessin.size(), MongolianUnits::Letters)), c.units);
    Units units = c.units;
    units.push_back(0);
    // The units end in an added zero, because UnicodeToTessin reads up to it.
    EXPECT_EQ(Hex(UnicodeToTessin(units.data(), MongolianUnits::Letters)), Hex(c.tessin));
  }
  // A quadruple is still read; what code page 936 lacks and is no Mongolian
  // character is '?'.
  const Units quadruple = {0x7F, 0x2B, 0x1840, 0x7F, 0x0E01, 0};
  // Even in Letters mode the writer still turns a well-formed quadruple into an escape. U+0E01,
  // which code page 936 lacks and which is no Mongolian character, becomes '?'.
  EXPECT_EQ(Hex(UnicodeToTessin(quadruple.data(), MongolianUnits::Letters)),
            Hex(B({0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x20, 0x2B, 0x18, 0x20, 0x0F}) + "?"));
}

// For each selector value (none, 0x0B, 0x0C, 0x0D) the quadruple's second unit is 0x20 plus that
// value. For example, 0x0C gives 0x2C, and the escape written back carries the same 0x20 plus
// selector.
TEST(TextExchange, AQuadrupleGoesBackToTheSameMongolianCharacter) {
  for (int fvs : {0, 0x0B, 0x0C, 0x0D}) {
    const std::string escape = MongolianEscape(0x20, fvs);
    std::unique_ptr<WCHAR[]> u = TessinToUnicode(escape, FALSE);
    const Units quad = UnitsOf(u);
    ASSERT_EQ(quad, (Units{0x7F, static_cast<WCHAR>(0x20 + fvs), 0x1840, 0x7F}));
    const std::string back = UnicodeToTessin(u.get());
    EXPECT_EQ(Hex(back), Hex(B({0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x20, 0x20 + fvs, 0x18, 0x20, 0x0F})));
    // Byte-level equality is not required with the original escape. Read as cells, both must give
    // one Mongolian cell with the same Code, and the one read back must have the traditional
    // script.
    const std::vector<tagVkCode> a = TessinCells(escape), b = TessinCells(back);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].Type, VKCODE_MONGOLIAN);
    EXPECT_EQ(WORD{b[0].Code}, WORD{a[0].Code}) << fvs;
    EXPECT_EQ(b[0].Script, VKSCRIPT_TRADITIONAL);
  }
}

// These byte values sit at the edges of code page 936 as the cases use it. Each must survive the
// trip to UTF-16 and back, except invalid pairs, which become a single '?' both ways.
TEST(TextExchange, CodePageAtTheBoundary) {
  // Symbol-bar codes AAA1-AAB1 (user area), A1BC, the single bytes 0x80 and
  // 0xFF, and an invalid pair: to UTF-16 and back.
  struct Case {
    std::string bytes;
    WCHAR unit;
    std::string back;
  } cases[] = {
      {"\xA1\xBC", 0x3016, "\xA1\xBC"},
      {"\x80", 0x20AC, "\x80"},
      {"\xFF", 0xF8F5, "\xFF"},
      {"\x81\x30", '?', "?"},
      {"\xB0\x7F", '?', "?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToUnicode(c.bytes, FALSE), Units{c.unit}) << Hex(c.bytes);
    EXPECT_EQ(Hex(FromUnicode({c.unit})), Hex(c.back)) << Hex(c.bytes);
  }
  // Each pair 0xAA 0xA1 to 0xAA 0xB1 maps to 0xE000 plus its offset from 0xA1. For example, 0xAA
  // 0xB1 gives 0xE010, and each must come back as the same two bytes.
  for (int t = 0xA1; t <= 0xB1; ++t) {
    const std::string pair = B({0xAA, t});
    const Units u = ToUnicode(pair, FALSE);
    ASSERT_EQ(u, Units{static_cast<WCHAR>(0xE000 + t - 0xA1)}) << t;
    EXPECT_EQ(FromUnicode(u), pair) << t;
  }
}

// Each round adds a 10-byte escape, a 2-byte character and a 1-byte letter. That makes 13 bytes
// and 3 cells per round, so 700 rounds give 9100 bytes and 2100 cells.
TEST(TextExchange, ALongTextIsWrittenInPiecesOfAtMost2048Bytes) {
  // Quadruples (10 bytes each), double-byte characters and single bytes.
  Units text;
  std::string expected;
  for (int i = 0; i < 700; ++i) {
    // i % 0x60 keeps the third unit within 0x1840 to 0x189F, inside the writer's accepted range.
    // The expected escape byte 0x20 + i % 0x60 follows the rule of subtracting 0x20 from the low
    // byte.
    text.insert(text.end(), {0x7F, 0x20, static_cast<WCHAR>(0x1840 + i % 0x60), 0x7F});
    expected += B({0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x20, 0x20, 0x18, 0x20 + i % 0x60, 0x0F});
    text.push_back(0x554A);
    expected += "\xB0\xA1";
    text.push_back('a');
    expected += "a";
  }
  text.push_back(0);
  std::vector<std::string> pieces;
  // The callback receives each piece as a pointer and a length; pieces are copied out because the
  // buffer may be reused.
  UnicodeToTessin(text.data(), [&pieces](const char* p, size_t n) { pieces.emplace_back(p, n); });
  // 9100 bytes cannot fit in four pieces of the buffer size named in the test, so at least five
  // pieces are expected.
  ASSERT_GT(pieces.size(), 4u);
  std::string all;
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_LE(pieces[i].size(), kUnicodeWriteBuffer) << i;
    if (i + 1 < pieces.size()) {
      // Every piece but the last must be nearly full. It may fall short of the buffer by less than
      // the 10 bytes of the largest unit written at once.
      EXPECT_GT(pieces[i].size(), kUnicodeWriteBuffer - 10) << i;
    }
    all += pieces[i];
  }
  EXPECT_EQ(all, expected);
  // No piece ends inside a character: the pieces read one by one give the
  // cells of the whole.
  size_t cells = 0;
  for (const std::string& p : pieces) cells += TessinCells(p).size();
  // Reading each piece on its own must give 700 × 3 cells in total. A piece cut inside an escape
  // or a double-byte pair would change this count.
  EXPECT_EQ(cells, 2100u);
  EXPECT_EQ(TessinCells(all).size(), 2100u);
}

namespace {

// Binary mode keeps CR LF and high bytes as written. A file that cannot be opened gives an empty
// string, as an empty file does.
std::string ReadWholeFile(const std::string& path) {
  std::string s;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

// The result is used directly as a prefix, with the file prefix appended to it, so the path is
// expected to end in a separator.
std::string TempFolder() {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  return folder;
}

// The "~UN" files in the platform's temporary folder.
int CountUnicodeTempFiles() {
  int count = 0;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((TempFolder() + UNICODE_TEMP_PREFIX "*").c_str(), &data);
  // No matching file means a count of 0.
  if (h == INVALID_HANDLE_VALUE) return 0;
  do {
    ++count;
  } while (FindNextFileA(h, &data));
  FindClose(h);
  return count;
}

}  // namespace

// Each round writes a quadruple (10 bytes) and a Chinese character (2 bytes), so 600 rounds must
// give 600 × 12 = 7200 bytes. These equal exactly what UnicodeToTessin produces for the same
// units.
TEST(TextExchange, TheUnicodeFileHoldsTheWritersBytes) {
  const int before = CountUnicodeTempFiles();
  Units text;
  for (int i = 0; i < 600; ++i) text.insert(text.end(), {0x7F, 0x2C, 0x1850, 0x7F, 0x554A});
  text.push_back(0);
  const std::string path = WriteUnicodeTempFile(text.data());
  ASSERT_FALSE(path.empty());
  // rfind with position 0 only matches at the start, so this is a starts-with check on the
  // temporary folder.
  EXPECT_EQ(path.rfind(TempFolder(), 0), 0u) << path;
  EXPECT_EQ(path.substr(TempFolder().size(), 3), UNICODE_TEMP_PREFIX);
  EXPECT_EQ(ReadWholeFile(path), UnicodeToTessin(text.data()));
  EXPECT_EQ(ReadWholeFile(path).size(), 600u * 12);
  EXPECT_TRUE(DeleteFileA(path.c_str()));

  // A null text gives an empty file.
  const std::string empty = WriteUnicodeTempFile(nullptr);
  ASSERT_FALSE(empty.empty());
  EXPECT_TRUE(PlatformFileExists(empty.c_str()));
  EXPECT_EQ(ReadWholeFile(empty), "");
  EXPECT_TRUE(DeleteFileA(empty.c_str()));
  // Counting before and after shows that both files were deleted and that the writer left no other
  // file behind.
  EXPECT_EQ(CountUnicodeTempFiles(), before);
}

// The same 7200-byte text needs several pieces, so failing the first, second or third write hits
// writes that really happen. In each case no path must be returned and no file left.
TEST(TextExchange, AFailedWriteLeavesNoFileAndGivesNoPath) {
  const int before = CountUnicodeTempFiles();
  Units text;
  for (int i = 0; i < 600; ++i) text.insert(text.end(), {0x7F, 0x2C, 0x1850, 0x7F, 0x554A});
  text.push_back(0);
  // The first piece, a later piece: the file would be cut.
  for (int n : {1, 2, 3}) {
    PlatformFailNthNextFileWrite(n);
    EXPECT_EQ(WriteUnicodeTempFile(text.data()), "") << n;
    EXPECT_EQ(PlatformFailNthNextFileWrite(0), 0) << n;
    EXPECT_EQ(CountUnicodeTempFiles(), before) << n;
  }
}

// Only a Corlin escape whose sub-library byte the cases give as 03 is reduced to its two inner
// bytes. One with 05, a cut one, Mongolian and B-library escapes all stay as they are. A 0x0E that
// is the trail byte of a pair starts no escape.
TEST(TextExchange, LegacyMongolianText) {
  const std::string corlin = B({0x0E, 0xFF, 0xF0, 0xFF, 0x03, 0xB0, 0xA1, 0x0F});
  struct Case {
    const char* what;
    std::string tessin, mng;
  } toMng[] = {
      {"Corlin amid text", "a" + corlin + "b", "a\xB0\xA1" "b"},
      {"Corlin last", "a" + corlin, "a\xB0\xA1"},
      {"two Corlin", corlin + corlin, "\xB0\xA1\xB0\xA1"},
      {"cut Corlin", corlin.substr(0, 7), corlin.substr(0, 7)},
      {"Corlin with sub-library byte 05", B({0x0E, 0xFF, 0xF0, 0xFF, 0x05, 0xB0, 0xA1, 0x0F}),
       B({0x0E, 0xFF, 0xF0, 0xFF, 0x05, 0xB0, 0xA1, 0x0F})},
      {"Mongolian and B-library escapes stay", kMng1820 + B({0x0E, 0xFF, 0xF0, 0xFE, 0x01, 0x12, 0x34, 0x0F}),
       kMng1820 + B({0x0E, 0xFF, 0xF0, 0xFE, 0x01, 0x12, 0x34, 0x0F})},
      {"a pair whose trail byte is 0E", "\xB0\x0E" + corlin.substr(1), "\xB0\x0E" + corlin.substr(1)},
      {"empty", "", ""},
  };
  for (const Case& c : toMng) EXPECT_EQ(Hex(TessinToMngText(c.tessin)), Hex(c.mng)) << c.what;

  // The legacy escape is 9 bytes, one shorter than kMng1820. MngTextToTessin rewrites each
  // complete one into the 10-byte form and leaves cut or unclosed ones unchanged.
  const std::string legacy = B({0x0E, 0x3F, 0xFF, 0x01, 0x21, 0x20, 0x18, 0x40, 0x0F});
  struct Back {
    const char* what;
    std::string mng, tessin;
  } fromMng[] = {
      {"legacy escape", legacy, kMng1820},
      {"legacy escapes amid text", "x" + legacy + legacy + "y", "x" + kMng1820 + kMng1820 + "y"},
      {"cut legacy escape", legacy.substr(0, 8), legacy.substr(0, 8)},
      {"legacy escape without SI", legacy.substr(0, 8) + "z", legacy.substr(0, 8) + "z"},
      {"new escapes stay", kMng1820, kMng1820},
      {"shorter than an escape", "\x0E\x3F", "\x0E\x3F"},
  };
  for (const Back& c : fromMng) EXPECT_EQ(Hex(MngTextToTessin(c.mng.c_str())), Hex(c.tessin)) << c.what;
  // A null pointer gives an empty string.
  EXPECT_EQ(MngTextToTessin(nullptr), "");
  // The legacy escape reads as the Mongolian character.
  const std::vector<tagVkCode> cells = TessinCells(MngTextToTessin(legacy.c_str()));
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].Type, VKCODE_MONGOLIAN);
  EXPECT_EQ(WORD{cells[0].Code}, 0x20);
}

// ---- The edit view's members ----

namespace {

// The cells of a Tessin text, external fonts into `fonts`.
std::vector<tagVkCode> ReadCells(const std::string& text, CVkExtFontTable& fonts) {
  HGLOBAL block = nullptr;
  int count = 0;
  // The conversion hands back a global block and a cell count, which TakeCells turns into a
  // vector. Passing the font table lets a reader register names in a fresh table, separate from
  // the global one.
  VkCodeTextRevConvert(VKTEXT_DEFAULT, text.data(), static_cast<int>(text.size()), block, count, &fonts);
  return testsupport::TakeCells(block, count);
}

// A document with one edit view.
struct EditView : testsupport::DocumentWithView<CVkWEditView> {
  // Shown at a fixed size so the view has a window before any text is set.
  EditView() { Show(RECT{0, 0, 300, 200}); }
  void SetText(const std::string& tessin) {
    std::vector<tagVkCode> cells = ReadCells(tessin, g_ExtFontTable);
    // Replaces the whole text, offsets 0 to the current count, as a paste through the document.
    // The cells are therefore reshaped as on any edit.
    doc.EditCodes(EDITOP_PASTE, 0, doc.GetCodeCount(), 0, cells.data(), static_cast<int>(cells.size()), &view, TRUE);
  }
  // Puts cells into the buffer as they stand (no re-shaping).
  void PutCells(const std::vector<tagVkCode>& cells) {
    // Splices straight into the buffer, skipping the document's edit path. Cells such as a hidden
    // marker stay exactly as built.
    doc.GetCodeBuffer().SpliceCodes(0, doc.GetCodeCount(), cells.data(), static_cast<int>(cells.size()));
  }
  std::string Tessin() { return testsupport::TextOf(doc); }
};

}  // namespace

// An empty document and a view with no document must both give empty strings and null UTF-16
// arrays.
TEST(EditViewExchange, EmptyTextAndNoDocument) {
  EditView e;
  EXPECT_EQ(e.view.GetString(), "");
  EXPECT_EQ(e.view.GetUnicodeString(FALSE), nullptr);
  EXPECT_EQ(e.view.GetUnicodeString(TRUE), nullptr);
  EXPECT_EQ(e.view.GetMngText(), "");
  CVkWEditView alone;
  EXPECT_EQ(alone.GetString(), "");
  EXPECT_EQ(alone.GetUnicodeString(FALSE), nullptr);
  EXPECT_EQ(alone.GetMngText(), "");
  // Only cells that give no byte.
  e.PutCells({MakeCell(VKCODE_MONGOLIAN, 0, 0x0E, 0xFFF0), MakeCell(VKCODE_CONTROL, 2, 0, 0)});
  EXPECT_EQ(e.view.GetString(), "");
}

TEST(EditViewExchange, StringOfTheWholeText) {
  EditView e;
  const tagVkCode cells[] = {MakeCell(VKCODE_ASCII, 0, 'A', 'A'),           MakeCell(VKCODE_CONTROL, VKSUB_TAB, 0, 0),
                             MakeCell(VKCODE_WDBC, 2, 0xB0A1, 0xB0A1),       MakeCell(VKCODE_CONTROL, VKSUB_LINEBREAK, 0, 0),
                             MakeCell(VKCODE_EXTFONT, 0, 0x1234, 0x1234),    MakeCell(VKCODE_MONGOLIAN, 0, 0x20, 0xB040),
                             MakeCell(VKCODE_MONGOLIAN, 0, 0x0E, 0xFFF0),   MakeCell(VKCODE_CORLIN, 1, 0x8140, 0x8140)};
  e.PutCells(std::vector<tagVkCode>(std::begin(cells), std::end(cells)));
  // Each cell gives its display bytes in order. The external font 0x1234 gives 74 48 71, and the
  // hidden marker gives nothing.
  EXPECT_EQ(Hex(e.view.GetString()), Hex("A\t\xB0\xA1\r\n\x74\x48\x71\xB0\x40\x81\x40"));
}

TEST(EditViewExchange, UnicodeAndLegacyFormsOfTheWholeText) {
  EditView e;
  const std::string corlin = B({0x0E, 0xFF, 0xF0, 0xFF, 0x02, 0xB0, 0xA1, 0x0F});
  // U+1820 written by the document with byte 5 0x21, then a Corlin
  // character last.
  e.SetText("a" + MongolianEscape(0x20, 0x0C) + corlin);
  ASSERT_EQ(e.Tessin(), "a" + MongolianEscape(0x20, 0x0C) + corlin);
  // The plain form gives one letter for the escape and the Corlin character as 0x554A.
  EXPECT_EQ(UnitsOf(e.view.GetUnicodeString(TRUE)), (Units{'a', 0x1820, 0x554A}));
  // The quadruple's second unit is 0x2C, which is 0x20 plus the selector 0x0C.
  EXPECT_EQ(UnitsOf(e.view.GetUnicodeString(FALSE)), (Units{'a', 0x7F, 0x2C, 0x1840, 0x7F, 0x554A}));
  // In the legacy form the escape stays and the Corlin escape shrinks to its inner pair.
  EXPECT_EQ(Hex(e.view.GetMngText()), Hex("a" + MongolianEscape(0x20, 0x0C) + "\xB0\xA1"));

  // Written back, the quadruple reads as the same Mongolian character.
  std::unique_ptr<WCHAR[]> u = e.view.GetUnicodeString(FALSE);
  // SetUnicodeString answers with the path of the temporary file it wrote. The file holds the
  // escape with 0x20 in byte 5, not the 0x21 the document had.
  const std::string path = e.view.SetUnicodeString(u.get());
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(Hex(ReadWholeFile(path)), Hex("a" + B({0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x20, 0x2C, 0x18, 0x20, 0x0F}) +
                                          "\xB0\xA1"));
  DeleteFileA(path.c_str());
  // A null text still gives a file, and it is empty.
  const std::string none = e.view.SetUnicodeString(nullptr);
  EXPECT_EQ(ReadWholeFile(none), "");
  DeleteFileA(none.c_str());
}

// Offsets count cells, not bytes. After "a", the Tessin text adds four cells ('<', the Mongolian
// letter, the Chinese character and '>'), so the caret lands at 5. A line feed becomes one CR LF
// cell, giving 2. Null and empty input leave the text and the "bc" selection as they were.
TEST(EditViewExchange, StringsAreInsertedAtTheSelection) {
  EditView e;
  const std::string legacy = B({0x0E, 0x3F, 0xFF, 0x01, 0x21, 0x2B, 0x18, 0x41, 0x0F});
  const std::string corlin = B({0x0E, 0xFF, 0xF0, 0xFF, 0x04, 0xB0, 0xA1, 0x0F});
  const std::string tessin = "<" + MongolianEscape(0x21) + "\xB0\xA1>";
  struct Case {
    const char* what;
    std::function<void(CVkWEditView&)> set;
    std::string text;  // the document's text afterwards
    int anchor, caret;
  } cases[] = {
      {"Tessin text", [&](CVkWEditView& v) { v.SetString(tessin.c_str()); }, "a" + tessin + "d", 5, 5},
      {"a line feed", [](CVkWEditView& v) { v.SetString("\n"); }, "a\r\nd", 2, 2},
      {"legacy Mongolian text", [&](CVkWEditView& v) { v.SetMngText(("<" + legacy + ">").c_str()); },
       "a<" + MongolianEscape(0x21, 0x0B) + ">d", 4, 4},
      {"legacy text with a Corlin escape", [&](CVkWEditView& v) { v.SetMngText(corlin.c_str()); }, "a" + corlin + "d",
       2, 2},
      // Copied as it is, then read as Tessin text: what encodes nothing is
      // dropped.
      {"a cut legacy escape", [&](CVkWEditView& v) { v.SetMngText(legacy.substr(0, 8).c_str()); }, "a?!+Ad", 5, 5},
      {"null string", [](CVkWEditView& v) { v.SetString(nullptr); }, "abcd", 1, 3},
      {"null legacy text", [](CVkWEditView& v) { v.SetMngText(nullptr); }, "abcd", 1, 3},
      {"empty string", [](CVkWEditView& v) { v.SetString(""); }, "abcd", 1, 3},
  };
  for (const Case& c : cases) {
    e.SetText("abcd");
    e.view.SetSelOffsets(1, 3);  // "bc" selected
    c.set(e.view);
    EXPECT_EQ(Hex(e.Tessin()), Hex(c.text)) << c.what;
    int anchor = -1, caret = -1;
    e.view.GetSelOffsets(&anchor, &caret);
    EXPECT_EQ(anchor, c.anchor) << c.what;
    EXPECT_EQ(caret, c.caret) << c.what;
  }
}

// Each refused setter beeps once, so two calls give two beeps, and the text stays "abc".
TEST(EditViewExchange, AReadOnlyViewBeepsAndTakesNoString) {
  EditView e;
  PlatformScriptedMessageBoxes boxes;
  e.SetText("abc");
  e.view.ReadOnly = 1;
  e.view.SetString("x");
  e.view.SetMngText(B({0x0E, 0x3F, 0xFF, 0x01, 0x21, 0x20, 0x18, 0x40, 0x0F}).c_str());
  EXPECT_EQ(e.Tessin(), "abc");
  EXPECT_EQ(boxes.m_beeps.size(), 2u);
  // Reading goes on as before.
  EXPECT_EQ(e.view.GetString(), "abc");
  EXPECT_EQ(UnitsOf(e.view.GetUnicodeString(FALSE)), (Units{'a', 'b', 'c'}));
}

namespace {

// Random Tessin texts of every kind of cell the document holds, for the
// round trip through UTF-16 and the Unicode file.
class CellMaker {
 public:
  // The fixed seed makes every run draw the same texts, so a failing round can be repeated.
  explicit CellMaker(unsigned seed) : rng_(seed) {}
  // Gives 0 to n - 1. The slight bias of taking the remainder does not matter for these tests, and
  // n must be positive.
  int Below(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

  std::string Piece() {
    // Thirteen choices; the default covers case 12.
    switch (Below(13)) {
      case 0: return std::string(1, static_cast<char>(0x20 + Below(0x5F)));
      case 1: return Below(2) ? "\t" : "\r\n";
      case 2: return B({0xB0 + Below(0x48), 0xA1 + Below(0x5E)});  // Chinese
      case 3: return B({0xA1 + Below(9), 0xA1 + Below(0x5E)});     // symbols
      case 4: return UserArea();
      case 5: return B({0x81 + Below(0x20), 0x40 + Below(0xBF)});  // extra areas, 7F and FF among them
      case 6: return B({0x81 + Below(0x7E), Below(0x40)});         // invalid pairs
      // Two draws in three have no selector; the rest use 0x0B to 0x0D.
      case 7: return MongolianEscape(Below(0xB0), Below(3) ? 0 : 0x0B + Below(3), Below(4));
      case 8: return MongolianEscape(0x20 + Below(0x40), 0, Below(4));
      // The sub-library byte is 02 to 04, with any two bytes inside, so many inner pairs are no
      // character.
      case 9: return B({0x0E, 0xFF, 0xF0, 0xFF, 0x02 + Below(3), Below(256), Below(256), 0x0F});  // Corlin
      case 10: return BLibrary();
      case 11: return ExtFont();
      default: return B({0x81 + Below(0x7E), 0x40 + Below(0xBF)});  // any pair
    }
  }
  std::string Text() {
    std::string t;
    const int n = Below(60);
    for (int i = 0; i < n; ++i) t += Piece();
    return t;
  }

 private:
  // Three byte ranges of user-area codes, each built as a lead byte and a trail byte.
  std::string UserArea() {
    switch (Below(3)) {
      case 0: return B({0xAA + Below(6), 0xA1 + Below(0x5E)});
      case 1: return B({0xF8 + Below(7), 0xA1 + Below(0x5E)});
      default: return B({0xA1 + Below(7), 0x40 + Below(0x3F)});
    }
  }
  // A B-library code whose bytes cross code page 936: a double-byte
  // character, or two bytes that are no lead byte.
  std::string BLibrary() {
    int hi, lo;
    if (Below(2)) {
      hi = 0xB0 + Below(0x40);
      lo = 0xA1 + Below(0x5E);
    } else {
      hi = 0x01 + Below(0x7F);
      lo = 0x01 + Below(0x7F);
    }
    return B({0x0E, 0xFF, 0xF0, 0xFE, 0x01, hi, lo, 0x0F});
  }
  // The byte after the opening pair is 0x80 ORed with the name length, which holds while names
  // stay under 128 bytes. The code follows in three bytes. For example, 0x1234 gives 0x40|0x34 =
  // 0x74, 0x40|0x08 = 0x48 and 0x70|0x1 = 0x71, matching the display bytes in the first test.
  std::string ExtFont() {
    static const char* const kNames[] = {"Wingding", "", "A", "\xCB\xCE\xCC\xE5", "Sym\xB0\xA1x"};
    const std::string name = kNames[Below(5)];
    const int code = Below(0x10000);
    std::string e = B({0x0E, 0xFE, 0x80 | static_cast<int>(name.size())}) + name;
    return e + B({0x40 | (code & 0x3F), 0x40 | ((code >> 6) & 0x3F), 0x70 | ((code >> 12) & 0x0F), 0x0F});
  }
  std::mt19937 rng_;
};

// The cell a document's cell comes back as through UTF-16 and the file.
tagVkCode Expected(const tagVkCode& c) {
  // A pair that code page 936 maps to exactly one unit reads back as its own cell. Any other pair
  // reads back as the cell of '?'.
  auto charOf = [](WORD code) {
    const std::string pair = B({code >> 8, code & 0xFF});
    WCHAR w[2];
    const bool one = IsDBCSLeadByte(static_cast<BYTE>(pair[0])) &&
                     MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, pair.data(), 2, w, 2) == 1;
    return TessinCells(one ? pair : "?")[0];
  };
  tagVkCode e = c;
  // The quadruple carries no script, so a Mongolian cell comes back in the traditional script
  // whatever it had.
  if (c.Type == VKCODE_MONGOLIAN) e.Script = VKSCRIPT_TRADITIONAL;  // the quadruple has no script
  // Corlin and invalid double-byte cells travel as their code page pair, so they come back as
  // whatever that pair reads as.
  if (c.Type == VKCODE_CORLIN) e = charOf(c.Code);
  if (c.Type == VKCODE_WDBC && c.SubType == VKSUB_INVALID) e = charOf(c.Code);
  return e;
}

}  // namespace

TEST(EditViewExchange, RandomTextsComeBackThroughTheUnicodeFile) {
  EditView e;
  CellMaker maker(20261215);
  int mongolian = 0, corlin = 0, invalid = 0, extFont = 0;
  for (int round = 0; round < 300; ++round) {
    e.SetText(maker.Text());
    // Each text goes to UTF-16 in the quadruple form and is then written to the temporary file.
    std::unique_ptr<WCHAR[]> u = e.view.GetUnicodeString(FALSE);
    const std::string path = e.view.SetUnicodeString(u.get());
    ASSERT_FALSE(path.empty());
    // A fresh table makes the reader register external font names anew, so indices can differ
    // while the names must match.
    CVkExtFontTable fonts;
    const std::vector<tagVkCode> back = ReadCells(ReadWholeFile(path), fonts);
    DeleteFileA(path.c_str());
    const int n = e.doc.GetCodeCount();
    // Equal counts show that no cell was split, merged or lost before they are compared one by
    // one.
    ASSERT_EQ(static_cast<int>(back.size()), n) << round << ": " << Hex(e.Tessin());
    for (int i = 0; i < n; ++i) {
      const tagVkCode& had = *e.doc.GetCodeAt(i);
      tagVkCode want = Expected(had);
      const tagVkCode& got = back[static_cast<size_t>(i)];
      // An external font's index is the one in the reader's table.
      if (had.Type == VKCODE_EXTFONT && got.Type == VKCODE_EXTFONT) want.SubType = got.SubType;
      ASSERT_TRUE(VkCodeIsSame(got, want) && got.Script == want.Script)
          << round << " cell " << i << ": type " << int(had.Type) << " code " << std::hex << had.Code << " came back as type "
          << int(got.Type) << " code " << got.Code;
      if (had.Type == VKCODE_EXTFONT) {
        EXPECT_EQ(fonts.GetExtFont(got.SubType), g_ExtFontTable.GetExtFont(had.SubType));
        ++extFont;
      }
      mongolian += had.Type == VKCODE_MONGOLIAN;
      corlin += had.Type == VKCODE_CORLIN;
      invalid += had.Type == VKCODE_WDBC && had.SubType == VKSUB_INVALID;
    }
  }
  // Every kind was met.
  EXPECT_GT(mongolian, 100);
  EXPECT_GT(corlin, 50);
  EXPECT_GT(invalid, 50);
  EXPECT_GT(extFont, 50);
}
