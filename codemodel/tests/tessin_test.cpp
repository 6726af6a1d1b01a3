// The Tessin text reader and writer: the byte form of every cell in every
// text kind, the reader's answers to damaged and hostile text, and whole-text
// conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/memory.h"
#include "testcells.h"
#include "testing/CellBlock.h"
#include "testing/Hex.h"
#include "zentor/VkExtFont.h"
#include "zentor/VkTessin.h"

namespace {

using testcells::Cell;
using testcells::Finished;

// Texts are vectors of unsigned bytes, so each form can be listed and compared in the hex values
// it is written in.
typedef std::vector<BYTE> Bytes;

// kTessin and kBoth have the SO…SI escapes. kArdel, kArdel2312 and kBoth have the lead-pair forms.
// The kinds without VKTEXT_GBK read every pair as a GB2312 Chinese character.
const int kTessin = VKTEXT_DEFAULT;                           // 0x8041: Tessin, GBK
const int kArdel = VKTEXT_VALID | VKTEXT_ARDEL | VKTEXT_GBK;  // 0x8021
const int kArdel2312 = VKTEXT_VALID | VKTEXT_ARDEL;           // 0x8020
const int kBoth = VKTEXT_VALID | VKTEXT_BOTH | VKTEXT_GBK;    // 0x8081
const int kPlain = VKTEXT_VALID | VKTEXT_GBK;                 // 0x8001
const int kTessin2312 = VKTEXT_VALID | VKTEXT_TESSIN;         // 0x8040

// Binds the real Mongolian library when it was built, else the stand-in; both
// map inner codes and Unicode the same way.
class TessinTest : public ::testing::Test {
 protected:
  // The real library is bound only if its file can be opened. Either bind must return 1, or the
  // test stops before the font table is filled.
  void SetUp() override {
    if (std::ifstream(QUORVIK_REAL).good())
      ASSERT_EQ(1, VkCodeBindMongolianLibrary(QUORVIK_REAL));
    else
      ASSERT_EQ(1, VkCodeBindMongolianLibrary(QUORVIK_STUB_FULL));
    // Font names at 0 and 1: a name of nine bytes, and an empty one.
    ASSERT_EQ(0, table.AddExtFont("ExtSymbol"));
    ASSERT_EQ(1, table.AddExtFont(""));
  }
  // Each test gets a fresh fixture, so the first name a test body adds with AddExtFont gets index
  // 2.
  CVkExtFontTable table;
};


using testsupport::Hex;

// The terminating zero is not copied.
Bytes Str(const char* s) { return Bytes(s, s + std::strlen(s)); }
// The first vector is taken by value, so the caller's vector is never changed.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Writes one cell at position 0 of a 64-byte buffer filled with 0x55, expects a complete result,
// and checks that no byte past the reported length was touched. A cell without a form therefore
// gives an empty vector, while the write still counts as complete.
Bytes Write(int kind, const tagVkCode& cell, CVkExtFontTable* table, int* result = nullptr) {
  char buffer[64];
  std::memset(buffer, 0x55, sizeof buffer);
  int written = -1;
  int r = VkCodeWriteToText(kind, buffer, sizeof buffer, 0, cell, table, written);
  if (result) *result = r;
  EXPECT_EQ(r, VKTEXT_RESULT_COMPLETE);
  EXPECT_GE(written, 0);
  for (int i = written; i < static_cast<int>(sizeof buffer); ++i) EXPECT_EQ(static_cast<BYTE>(buffer[i]), 0x55);
  return Bytes(buffer, buffer + written);
}

// Reads one cell from exactly `text` (copied to a block of its own size, so
// that a read beyond it is caught by the address sanitizer).
struct ReadResult {
  tagVkCode cell;
  int result;
  int consumed;
};
// The cell is filled with 0xA5 before the read, so any field the reader leaves alone shows up in
// the comparisons. Only Attribute is set, to the caller's value, so that the tests can check it
// survives.
ReadResult ReadAt(int kind, const Bytes& text, int pos, CVkExtFontTable* table, WORD attribute = 0) {
  // An empty text still gets a one-byte block, so the pointer passed is never null while the
  // length passed is 0.
  std::unique_ptr<char[]> copy(new char[text.size() ? text.size() : 1]);
  if (!text.empty()) std::memcpy(copy.get(), text.data(), text.size());
  ReadResult r{};
  std::memset(static_cast<void*>(&r.cell), 0xA5, sizeof r.cell);
  r.cell.Attribute = attribute;
  // Starting at -1 makes a read that never sets the count fail every check that expects at least
  // one byte consumed.
  r.consumed = -1;
  r.result = VkCodeReadFromText(kind, copy.get(), static_cast<int>(text.size()), pos, r.cell, r.consumed, table);
  return r;
}

// Reads a whole text into cells and demands result 1 whatever the text holds, whether damaged, cut
// off or empty. A null block must come with a count of 0.
std::vector<tagVkCode> ReadAll(int kind, const Bytes& text, CVkExtFontTable* table) {
  std::unique_ptr<char[]> copy(new char[text.size() ? text.size() : 1]);
  if (!text.empty()) std::memcpy(copy.get(), text.data(), text.size());
  HGLOBAL block = nullptr;
  int count = -1;
  EXPECT_EQ(1, VkCodeTextRevConvert(kind, copy.get(), static_cast<int>(text.size()), block, count, table));
  if (!block) {
    EXPECT_EQ(count, 0);
  }
  return testsupport::TakeCells(block, count);
}

// An empty cell array must give result 0 and no block. Any other array must give result 1, a block
// larger than the text, and a zero byte right after the last character.
Bytes WriteAll(int kind, const std::vector<tagVkCode>& cells, CVkExtFontTable* table) {
  HGLOBAL block = nullptr;
  int length = -1;
  int r = VkCodeTextConvert(kind, cells.data(), static_cast<int>(cells.size()), table, block, length);
  if (cells.empty()) {
    EXPECT_EQ(r, 0);
    EXPECT_EQ(block, nullptr);
    return {};
  }
  EXPECT_EQ(r, 1);
  if (!block) return {};
  // The block must be strictly larger than the text, because the terminating zero needs a byte of
  // its own.
  EXPECT_GT(GlobalSize(block), static_cast<SIZE_T>(length));
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(block));
  Bytes text(p, p + length);
  EXPECT_EQ(p[length], 0);  // always terminated
  GlobalUnlock(block);
  GlobalFree(block);
  return text;
}

// Compares what a cell is; the sub-type of a Mongolian cell is its class,
// derived as the reader derives it.
void ExpectSameCell(const tagVkCode& got, const tagVkCode& expected) {
  // Only Type, SubType, Code and Script are compared; Attribute and Reserved are not. The expected
  // sub-type of a Mongolian cell is replaced by the one VkCodeSetKind derives, since the cases
  // give 0 there.
  tagVkCode want = expected;
  if (want.Type == VKCODE_MONGOLIAN) VkCodeSetKind(want);
  EXPECT_EQ(got.Type, want.Type);
  EXPECT_EQ(got.SubType, want.SubType);
  // Unary plus turns the WORD codes into ints, so a failure prints them as numbers.
  EXPECT_EQ(+got.Code, +want.Code);
  EXPECT_EQ(got.Script, want.Script);
}

// ---- Byte forms, both directions ------------------------------------------

struct FormCase {
  // A text kind, a cell, and the exact bytes of that cell's form in that kind. An empty form means
  // the writer must give no bytes at all.
  int kind;
  tagVkCode cell;
  Bytes bytes;
};

TEST_F(TessinTest, EveryFormWrittenAndReadBack) {
  const Bytes name = Str("ExtSymbol");
  // In the Tessin Mongolian escape, the byte after the first FF is the script plus one. The byte
  // before 18 is 0x20 plus the code's high byte. After the 0x21 mark, the byte before SI is the
  // low byte plus 0x20. So 0x0B20 with script 0 gives 01, 2B and 40. The font escape gives 0x80
  // plus the name length, then the code six, six and four bits at a time: 0x1234 gives 0x40+0x34,
  // 0x40+0x08 and 0x70+0x1.
  const FormCase cases[] = {
      {kTessin, Cell(VKCODE_CONTROL, VKSUB_LINEBREAK, 0), {0x0D, 0x0A}},
      {kArdel, Cell(VKCODE_CONTROL, VKSUB_LINEBREAK, 0), {0x0D, 0x0A}},
      {kPlain, Cell(VKCODE_CONTROL, VKSUB_LINEBREAK, 0), {0x0D, 0x0A}},
      {kTessin, Cell(VKCODE_CONTROL, VKSUB_TAB, 0), {0x09}},
      {kPlain, Cell(VKCODE_CONTROL, VKSUB_TAB, 0), {0x09}},
      {kTessin, Cell(VKCODE_ASCII, 0, 'A'), {0x41}},
      {kArdel2312, Cell(VKCODE_ASCII, 0, '~'), {0x7E}},
      {kTessin, Cell(VKCODE_WDBC, VKSUB_CHINESE, 0xB0A1), {0xB0, 0xA1}},
      {kTessin, Cell(VKCODE_WDBC, VKSUB_SYMBOL, 0xA1A1), {0xA1, 0xA1}},
      {kTessin, Cell(VKCODE_WDBC, VKSUB_VEXTSYMBOL, 0xA2AB), {0xA2, 0xAB}},
      {kPlain, Cell(VKCODE_WDBC, VKSUB_SYMBOL, 0xA2AB), {0xA2, 0xAB}},
      {kTessin, Cell(VKCODE_WDBC, VKSUB_VEXTCHINESE, 0xA580), {0xA5, 0x80}},
      {kTessin, Cell(VKCODE_WDBC, VKSUB_USER, 0xAEA1), {0xAE, 0xA1}},
      {kPlain, Cell(VKCODE_WDBC, VKSUB_USER, 0xAAA1), {0xAA, 0xA1}},
      {kTessin2312, Cell(VKCODE_WDBC, VKSUB_CHINESE, 0xA1A1), {0xA1, 0xA1}},
      {kTessin, Cell(VKCODE_BLIB, 0, 0x1234), {0x0E, 0xFF, 0xF0, 0xFE, 0x01, 0x12, 0x34, 0x0F}},
      {kBoth, Cell(VKCODE_BLIB, 0, 0x1234), {0x0E, 0xFF, 0xF0, 0xFE, 0x01, 0x12, 0x34, 0x0F}},
      {kArdel, Cell(VKCODE_BLIB, 0, 0x1234), {0x81, 0x39, 0x12, 0x34}},
      {kArdel, Cell(VKCODE_BLIB, 0, 0x0E0F), {0x81, 0x39, 0x0E, 0x0F}},
      {kTessin, Cell(VKCODE_CORLIN, VKSUB_CORLIN_A, 0xABCD), {0x0E, 0xFF, 0xF0, 0xFF, 0x02, 0xAB, 0xCD, 0x0F}},
      {kTessin, Cell(VKCODE_CORLIN, VKSUB_CORLIN_C, 0x0102), {0x0E, 0xFF, 0xF0, 0xFF, 0x04, 0x01, 0x02, 0x0F}},
      {kTessin, Cell(VKCODE_EXTFONT, 0, 0x1234), Cat(Cat({0x0E, 0xFE, 0x89}, name), {0x74, 0x48, 0x71, 0x0F})},
      {kTessin, Cell(VKCODE_EXTFONT, 0, 0xFFFF), Cat(Cat({0x0E, 0xFE, 0x89}, name), {0x7F, 0x7F, 0x7F, 0x0F})},
      {kTessin, Cell(VKCODE_EXTFONT, 1, 0x0000), {0x0E, 0xFE, 0x80, 0x40, 0x40, 0x70, 0x0F}},
      {kTessin, Cell(VKCODE_MONGOLIAN, 0, 0x0020, 0),
       {0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x21, 0x20, 0x18, 0x40, 0x0F}},
      {kTessin, Cell(VKCODE_MONGOLIAN, 0, 0x0B20, 0),
       {0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x21, 0x2B, 0x18, 0x40, 0x0F}},
      {kTessin, Cell(VKCODE_MONGOLIAN, 0, 0x0D20, 1),
       {0x0E, 0xFC, 0x01, 0xFF, 0x02, 0x21, 0x2D, 0x18, 0x40, 0x0F}},
      // U+180E: the offset keeps SO and SI out of the escape.
      {kTessin, Cell(VKCODE_MONGOLIAN, 0, 0x000E, 0),
       {0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x21, 0x20, 0x18, 0x2E, 0x0F}},
      {kTessin, Cell(VKCODE_MONGOLIAN, 0, 0x00AF, 3),
       {0x0E, 0xFC, 0x01, 0xFF, 0x04, 0x21, 0x20, 0x18, 0xCF, 0x0F}},
      {kBoth, Cell(VKCODE_MONGOLIAN, 0, 0x0000, 2),
       {0x0E, 0xFC, 0x01, 0xFF, 0x03, 0x21, 0x20, 0x18, 0x20, 0x0F}},
      {kArdel, Cell(VKCODE_MONGOLIAN, 0, 0x0B20, 0), {0x81, 0x38, 0xFF, 0x01, 0xFF, 0x01, 0x2B, 0x40}},
      {kArdel, Cell(VKCODE_MONGOLIAN, 0, 0x00AF, 3), {0x81, 0x38, 0xFF, 0x01, 0xFF, 0x04, 0x20, 0xCF}},
  };
  // Each case is a round trip: the writer must give exactly the listed bytes, and the reader must
  // take all of them back as the same cell.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << std::hex << c.kind << " type " << int(c.cell.Type) << " code "
                                      << c.cell.Code);
    EXPECT_EQ(Hex(Write(c.kind, c.cell, &table)), Hex(c.bytes));
    // The listed bytes are read, not the written ones, so the reader is checked even when the
    // write check above fails.
    ReadResult r = ReadAt(c.kind, c.bytes, 0, &table);
    EXPECT_EQ(r.result, VKTEXT_RESULT_COMPLETE);
    EXPECT_EQ(r.consumed, static_cast<int>(c.bytes.size()));
    ExpectSameCell(r.cell, c.cell);
  }
}

// The forms that a text kind has no room for: nothing is written.
TEST_F(TessinTest, CellsWithoutAFormWriteNothing) {
  // Write still expects a complete result for every case; only the length written must be zero.
  const FormCase cases[] = {
      {kPlain, Cell(VKCODE_BLIB, 0, 0x1234), {}},
      {kArdel, Cell(VKCODE_CORLIN, 0, 0x1234), {}},
      {kArdel, Cell(VKCODE_EXTFONT, 0, 0x1234), {}},
      {kPlain, Cell(VKCODE_MONGOLIAN, 0, 0x0020), {}},
      {kTessin, Cell(VKCODE_NONE, 0, 0x41), {}},
      {kTessin, Cell(VKCODE_CONTROL, 2, 0), {}},
      {kTessin, Cell(8, 0, 0x41), {}},
      {kTessin, Cell(0xFF, 0, 0x41), {}},
      // Fields that no reader would take back: refused rather than written.
      {kTessin, Cell(VKCODE_CORLIN, 3, 0x1234), {}},
      {kTessin, Cell(VKCODE_MONGOLIAN, 0, 0x00B0), {}},
      {kTessin, Cell(VKCODE_MONGOLIAN, 0, 0x0A20), {}},
      {kTessin, Cell(VKCODE_MONGOLIAN, 0, 0x0E20), {}},
      {kTessin, Cell(VKCODE_MONGOLIAN, 0, 0x0020, 4), {}},
      {kArdel, Cell(VKCODE_MONGOLIAN, 0, 0x00B0), {}},
      // What is left of a cut-off Ardel form would read as the start of one.
      {kArdel, Cell(VKCODE_WDBC, VKSUB_INVALID, 0x8139), {}},
      {kBoth, Cell(VKCODE_WDBC, VKSUB_INVALID, 0x8138), {}},
      {kArdel2312, Cell(VKCODE_WDBC, VKSUB_INVALID, 0xFAA1), {}},
      // A font index outside the table.
      {kTessin, Cell(VKCODE_EXTFONT, 2, 0x1234), {}},
      {kTessin, Cell(VKCODE_EXTFONT, 0xFF, 0x1234), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << std::hex << c.kind << " type " << int(c.cell.Type));
    EXPECT_EQ(Write(c.kind, c.cell, &table).size(), 0u);
  }
  // Without a font table the symbol's name cannot be looked up, so the symbol has no form either.
  EXPECT_EQ(Write(kTessin, Cell(VKCODE_EXTFONT, 0, 0x1234), nullptr).size(), 0u);
  // Other invalid pairs, and these outside Ardel text, keep their bytes.
  EXPECT_EQ(Hex(Write(kTessin, Cell(VKCODE_WDBC, VKSUB_INVALID, 0x8139), &table)), "81 39");
  EXPECT_EQ(Hex(Write(kArdel, Cell(VKCODE_WDBC, VKSUB_INVALID, 0x8137), &table)), "81 37");
}

// GB2312 Ardel text has lead-pair forms of its own; a reader of GB2312 text
// takes every pair for a Chinese character, so they read back as pairs.
TEST_F(TessinTest, GB2312ArdelFormsAreWrittenButReadAsPairs) {
  // GB2312 Ardel text starts its B-library form with FA A0 and its Mongolian form with FA A1,
  // where GBK Ardel text uses 81 39 and 81 38.
  EXPECT_EQ(Hex(Write(kArdel2312, Cell(VKCODE_BLIB, 0, 0x1234), &table)), "FA A0 12 34");
  EXPECT_EQ(Hex(Write(kArdel2312, Cell(VKCODE_MONGOLIAN, 0, 0x0B20, 1), &table)), "FA A1 FF 01 FF 02 2B 40");
  auto cells = ReadAll(kArdel2312, {0xFA, 0xA0, 0x12, 0x34}, &table);
  // FA A0 becomes one Chinese cell and 0x34 reads as the second cell, so the B-library code
  // written is not recovered.
  ASSERT_EQ(cells.size(), 2u);
  ExpectSameCell(cells[0], Cell(VKCODE_WDBC, VKSUB_CHINESE, 0xFAA0));
  ExpectSameCell(cells[1], Cell(VKCODE_ASCII, 0, '4'));  // 0x12 encodes nothing
}

// While no Mongolian library is bound, Mongolian characters have no form and
// their escapes are not read.
TEST_F(TessinTest, MongolianNeedsTheBoundLibrary) {
  // With the library missing, the bind returns 0 and leaves no library bound. The stub library is
  // bound again at the end of this test.
  ASSERT_EQ(0, VkCodeBindMongolianLibrary(QUORVIK_STUB_MISSING));
  const tagVkCode letter = Cell(VKCODE_MONGOLIAN, 0, 0x0020);
  EXPECT_EQ(Write(kTessin, letter, &table).size(), 0u);
  // Only SO is consumed and the cell is empty, so reading goes on at the byte after SO.
  ReadResult r = ReadAt(kTessin, {0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x21, 0x20, 0x18, 0x40, 0x0F}, 0, &table);
  EXPECT_EQ(r.cell.Type, VKCODE_NONE);
  EXPECT_EQ(r.consumed, 1);
  // The Ardel form needs no conversion and is still written.
  EXPECT_EQ(Hex(Write(kArdel, letter, &table)), "81 38 FF 01 FF 01 20 40");
  ASSERT_EQ(1, VkCodeBindMongolianLibrary(QUORVIK_STUB_FULL));
  // Once a library is bound again, the full ten-byte escape is written.
  EXPECT_EQ(Write(kTessin, letter, &table).size(), 10u);
}

TEST_F(TessinTest, FontNamesOverThirtyOneBytesAreRefused) {
  // The name is exactly VKEXTFONT_MAXNAME bytes, the longest AddExtFont accepts. One more byte
  // makes AddExtFont return -1 and add nothing.
  const std::string longest(VKEXTFONT_MAXNAME, 'n');
  EXPECT_EQ(2, table.AddExtFont(longest.c_str()));
  EXPECT_EQ(-1, table.AddExtFont((longest + "n").c_str()));
  // The escape is seven bytes longer than the name: SO, FE, the length byte, three code bytes and
  // SI. For "ExtSymbol" that is 16 bytes.
  EXPECT_EQ(Write(kTessin, Cell(VKCODE_EXTFONT, 2, 0x41), &table).size(), VKEXTFONT_MAXNAME + 7u);
  // A longer name that reached the table some other way has no escape.
  table.FontNames->Add(longest + "n");
  EXPECT_EQ(Write(kTessin, Cell(VKCODE_EXTFONT, 3, 0x41), &table).size(), 0u);
}

TEST_F(TessinTest, WriterChecksTheRoom) {
  // The B-library form is eight bytes long, so a write at position 4 needs a buffer of 12 bytes.
  const tagVkCode blib = Cell(VKCODE_BLIB, 0, 0x1234);
  char buffer[16];
  std::memset(buffer, 0x55, sizeof buffer);
  int written = -1;
  // One byte short: nothing written, the length needed told.
  EXPECT_EQ(0, VkCodeWriteToText(kTessin, buffer, 11, 4, blib, &table, written));
  EXPECT_EQ(written, 8);
  for (char ch : buffer) EXPECT_EQ(static_cast<BYTE>(ch), 0x55);
  // With exactly enough room the result is 2 and the form fills bytes 4 through 11, leaving byte
  // 12 untouched.
  EXPECT_EQ(2, VkCodeWriteToText(kTessin, buffer, 12, 4, blib, &table, written));
  EXPECT_EQ(static_cast<BYTE>(buffer[4]), 0x0E);
  EXPECT_EQ(static_cast<BYTE>(buffer[11]), 0x0F);
  EXPECT_EQ(static_cast<BYTE>(buffer[12]), 0x55);
  // Negative positions and sizes are refused.
  EXPECT_EQ(0, VkCodeWriteToText(kTessin, buffer, 16, -1, blib, &table, written));
  // A refused position reports 0 bytes needed, unlike a buffer that is merely too small.
  EXPECT_EQ(written, 0);
  EXPECT_EQ(0, VkCodeWriteToText(kTessin, buffer, -16, 0, blib, &table, written));
  // A cell without a form fits anywhere.
  EXPECT_EQ(2, VkCodeWriteToText(kTessin, nullptr, 0, 0, Cell(VKCODE_NONE, 0, 0), &table, written));
  EXPECT_EQ(written, 0);
  // A cell that has a form but gets no buffer is refused with its full length, just like a buffer
  // that is too small.
  EXPECT_EQ(0, VkCodeWriteToText(kTessin, nullptr, 0, 0, blib, &table, written));
  EXPECT_EQ(written, 8);
}

// ---- Reading ----------------------------------------------------------------

struct ReadCase {
  // The case name, the text kind and bytes read at position 0, the result and byte count the
  // reader must report, and the cell it must give.
  const char* what;
  int kind;
  Bytes text;
  int result, consumed;
  tagVkCode cell;
};

TEST_F(TessinTest, ReaderOneCharacter) {
  // This empty cell is what the reader gives for bytes it drops and for escapes it refuses.
  const tagVkCode empty = Cell(VKCODE_NONE, 0, 0);
  const tagVkCode lineBreak = Cell(VKCODE_CONTROL, VKSUB_LINEBREAK, 0);
  const tagVkCode invalid8139 = Cell(VKCODE_WDBC, VKSUB_INVALID, 0x8139);
  const tagVkCode invalid8138 = Cell(VKCODE_WDBC, VKSUB_INVALID, 0x8138);
  const Bytes mng = {0x0E, 0xFC, 0x01, 0xFF, 0x01, 0x21, 0x20, 0x18, 0x40, 0x0F};
  // Returns a copy with one byte replaced, to damage a single field of an otherwise valid form.
  auto withByte = [](Bytes b, int at, BYTE v) {
    b[at] = v;
    return b;
  };
  // This is the GBK Ardel form of Mongolian code 0x0020 with script 0: bytes 2 and 4 are not
  // checked, byte 3 is the type, byte 5 the script plus one, byte 6 the selector, and byte 7 the
  // low byte plus 0x20.
  const Bytes ardelMng = {0x81, 0x38, 0xFF, 0x01, 0xFF, 0x01, 0x20, 0x40};
  // CR LF and LF LF are always one two-byte break. In Tessin text, LF CR and CR CR are too, while
  // elsewhere only the first byte is taken. Result 0 marks a character the reader could not read
  // whole or clean. The cell may still hold a line break or an invalid pair, as with a CR at the
  // end, where a following LF cannot be ruled out. A refused escape gives result 2, one byte
  // consumed and an empty cell.
  const ReadCase cases[] = {
      {"CR LF", kTessin, {0x0D, 0x0A, 0x41}, 2, 2, lineBreak},
      {"LF LF", kPlain, {0x0A, 0x0A}, 2, 2, lineBreak},
      {"LF CR in Tessin", kTessin, {0x0A, 0x0D}, 2, 2, lineBreak},
      {"LF CR outside", kPlain, {0x0A, 0x0D}, 2, 1, lineBreak},
      {"CR CR in Tessin", kTessin, {0x0D, 0x0D}, 2, 2, lineBreak},
      {"CR CR outside", kArdel, {0x0D, 0x0D}, 2, 1, lineBreak},
      {"CR then a letter", kTessin, {0x0D, 0x41}, 2, 1, lineBreak},
      {"CR at the end", kTessin, {0x0D}, 0, 1, lineBreak},
      {"tab", kTessin, {0x09}, 2, 1, Cell(VKCODE_CONTROL, VKSUB_TAB, 0)},
      {"space", kTessin, {0x20}, 2, 1, Cell(VKCODE_ASCII, 0, 0x20)},
      {"control byte", kTessin, {0x01}, 2, 1, empty},
      {"DEL", kTessin, {0x7F}, 2, 1, empty},
      {"0x80", kTessin, {0x80, 0x41}, 2, 1, empty},
      {"0xFF", kTessin, {0xFF, 0x41}, 2, 1, empty},
      {"lone SI", kTessin, {0x0F}, 2, 1, empty},
      {"lone lead byte", kTessin, {0xB0}, 0, 1, empty},
      {"81 39 without Ardel", kTessin, {0x81, 0x39, 0x12, 0x34}, 0, 2, invalid8139},
      {"81 39 in both", kBoth, {0x81, 0x39, 0x12, 0x34}, 2, 4, Cell(VKCODE_BLIB, 0, 0x1234)},
      {"Ardel B-library cut", kArdel, {0x81, 0x39, 0x12}, 0, 2, invalid8139},
      {"Ardel pairs in GB2312", kArdel2312, {0xFA, 0xA0, 0x12, 0x34}, 2, 2, Cell(VKCODE_WDBC, VKSUB_CHINESE, 0xFAA0)},
      {"Ardel Mongolian cut", kArdel, {0x81, 0x38, 0xFF, 0x01, 0xFF, 0x01, 0x20}, 0, 2, invalid8138},
      {"Ardel Mongolian bytes 2 and 4 ignored", kArdel, withByte(withByte(ardelMng, 2, 0x00), 4, 0x7E), 2, 8,
       Cell(VKCODE_MONGOLIAN, 0, 0x0020)},
      {"Ardel type byte 02", kArdel, withByte(ardelMng, 3, 0x02), 0, 2, invalid8138},
      {"Ardel type byte 00", kArdel, withByte(ardelMng, 3, 0x00), 0, 2, invalid8138},
      {"Ardel script byte 00", kArdel, withByte(ardelMng, 5, 0x00), 0, 2, invalid8138},
      {"Ardel script byte 05", kArdel, withByte(ardelMng, 5, 0x05), 0, 2, invalid8138},
      {"Ardel selector byte 21", kArdel, withByte(ardelMng, 6, 0x21), 0, 2, invalid8138},
      {"Ardel selector byte 2E", kArdel, withByte(ardelMng, 6, 0x2E), 0, 2, invalid8138},
      {"Ardel code byte 1F", kArdel, withByte(ardelMng, 7, 0x1F), 0, 2, invalid8138},
      {"Ardel code byte D0", kArdel, withByte(ardelMng, 7, 0xD0), 0, 2, invalid8138},
      {"Ardel code byte CF", kArdel, withByte(ardelMng, 7, 0xCF), 2, 8, Cell(VKCODE_MONGOLIAN, 0, 0x00AF)},
      {"SO outside Tessin", kArdel, mng, 2, 1, empty},
      {"display-glyph escape", kTessin, {0x0E, 0xFD, 0x41, 0x42, 0x43, 0x44, 0x45, 0x0F}, 2, 1, empty},
      {"paragraph escape", kTessin, {0x0E, 0xFF, 0xF0, 0xFD, 0x01, 0x00, 0x00, 0x0F}, 2, 1, empty},
      {"SO at the end", kTessin, {0x0E}, 0, 1, empty},
      {"short escape at the end", kTessin, {0x0E, 0xFF, 0xF0, 0xFE, 0x01, 0x12, 0x34}, 0, 1, empty},
      {"B-library byte 4 ignored", kTessin, {0x0E, 0xFF, 0xF0, 0xFE, 0x77, 0x12, 0x34, 0x0F}, 2, 8,
       Cell(VKCODE_BLIB, 0, 0x1234)},
      {"B-library without SI", kTessin, {0x0E, 0xFF, 0xF0, 0xFE, 0x01, 0x12, 0x34, 0x41}, 2, 1, empty},
      {"Corlin sub-library byte 01", kTessin, {0x0E, 0xFF, 0xF0, 0xFF, 0x01, 0x12, 0x34, 0x0F}, 2, 1, empty},
      {"Corlin sub-library byte 05", kTessin, {0x0E, 0xFF, 0xF0, 0xFF, 0x05, 0x12, 0x34, 0x0F}, 2, 1, empty},
      {"Corlin sub-library byte FF", kTessin, {0x0E, 0xFF, 0xF0, 0xFF, 0xFF, 0x12, 0x34, 0x0F}, 2, 1, empty},
      {"Mongolian without offset mark", kTessin, withByte(withByte(mng, 5, 0x20), 8, 0x20), 2, 10,
       Cell(VKCODE_MONGOLIAN, 0, 0x0020)},
      {"Mongolian any other mark means offset", kTessin, withByte(mng, 5, 0x99), 2, 10,
       Cell(VKCODE_MONGOLIAN, 0, 0x0020)},
      {"Mongolian type byte 02", kTessin, withByte(mng, 2, 0x02), 2, 1, empty},
      {"Mongolian type byte FF", kTessin, withByte(mng, 2, 0xFF), 2, 1, empty},
      {"Mongolian script byte 00", kTessin, withByte(mng, 4, 0x00), 2, 1, empty},
      {"Mongolian script byte 05", kTessin, withByte(mng, 4, 0x05), 2, 1, empty},
      {"Mongolian script byte 04", kTessin, withByte(mng, 4, 0x04), 2, 10, Cell(VKCODE_MONGOLIAN, 0, 0x0020, 3)},
      {"Mongolian selector byte 1F", kTessin, withByte(mng, 6, 0x1F), 2, 1, empty},
      {"Mongolian selector byte 2A", kTessin, withByte(mng, 6, 0x2A), 2, 1, empty},
      {"Mongolian selector byte 2E", kTessin, withByte(mng, 6, 0x2E), 2, 1, empty},
      {"Mongolian selector byte 2C", kTessin, withByte(mng, 6, 0x2C), 2, 10, Cell(VKCODE_MONGOLIAN, 0, 0x0C20)},
      {"Mongolian below U+1800", kTessin, withByte(withByte(mng, 7, 0x17), 8, 0xFF), 2, 1, empty},
      {"Mongolian U+18B0", kTessin, withByte(mng, 8, 0xD0), 2, 1, empty},
      {"Mongolian U+18AF", kTessin, withByte(mng, 8, 0xCF), 2, 10, Cell(VKCODE_MONGOLIAN, 0, 0x00AF)},
      {"Mongolian low byte below the offset", kTessin, withByte(mng, 8, 0x1F), 2, 1, empty},
      {"Mongolian U+0020", kTessin, withByte(mng, 7, 0x00), 2, 1, empty},
      {"Mongolian without SI", kTessin, withByte(mng, 9, 0x0E), 2, 1, empty},
      {"Mongolian cut at 9 bytes", kTessin, Bytes(mng.begin(), mng.begin() + 9), 0, 1, empty},
      {"Mongolian cut at 8 bytes", kTessin, Bytes(mng.begin(), mng.begin() + 8), 0, 1, empty},
      {"empty-name font escape at the end", kTessin, {0x0E, 0xFE, 0x80, 0x41, 0x40, 0x70, 0x0F}, 2, 7,
       Cell(VKCODE_EXTFONT, 1, 0x0001)},
      {"font escape cut", kTessin, {0x0E, 0xFE, 0x80, 0x41, 0x40, 0x70}, 0, 1, empty},
      {"font escape closing byte ignored", kTessin, {0x0E, 0xFE, 0x80, 0x41, 0x40, 0x70, 0x41}, 2, 7,
       Cell(VKCODE_EXTFONT, 1, 0x0001)},
      {"font escape without bit 7", kTessin, {0x0E, 0xFE, 0x00, 0x41, 0x40, 0x70, 0x0F, 0x0F}, 2, 1, empty},
      {"font name length 32", kTessin, Cat(Cat({0x0E, 0xFE, 0xA0}, Bytes(32, 'n')), {0x40, 0x40, 0x70, 0x0F}), 2, 1,
       empty},
      {"font name length 127", kTessin, Cat(Cat({0x0E, 0xFE, 0xFF}, Bytes(127, 'n')), {0x40, 0x40, 0x70, 0x0F}), 2,
       1, empty},
      {"font name with a zero byte", kTessin, {0x0E, 0xFE, 0x82, 0x41, 0x00, 0x40, 0x40, 0x70, 0x0F}, 2, 1, empty},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Attribute is preset to 0x1234, which the reader must keep whatever it reads.
    ReadResult r = ReadAt(c.kind, c.text, 0, &table, 0x1234);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.consumed, c.consumed);
    ExpectSameCell(r.cell, c.cell);
    // Attribute survives, Reserved is cleared, the derived fields are set.
    EXPECT_EQ(+r.cell.Attribute, 0x1234);
    EXPECT_EQ(r.cell.Reserved[0] | r.cell.Reserved[1], 0);
    // Applying Finished to the read cell must change nothing, so every field Finished derives was
    // already set by the reader.
    const tagVkCode derived = Finished(r.cell);
    EXPECT_EQ(0, std::memcmp(&derived, &r.cell, sizeof derived));
  }
  // The only name any case refers to is the empty one at index 1, which is already in the table,
  // so the count stays at 2.
  EXPECT_EQ(table.GetExtFontCount(), 2);  // no name was added by a refused escape
}

TEST_F(TessinTest, ReaderRefusesBadPositions) {
  const Bytes text = Str("AB");
  const struct {
    int pos, length, result;
  } cases[] = {{-1, 2, 0}, {0, -1, 0}, {2, 2, 2}, {5, 2, 2}, {-100000, 2, 0}};
  for (const auto& c : cases) {
    tagVkCode cell = Cell(VKCODE_ASCII, 0, 'x');
    int consumed = 0;
    EXPECT_EQ(c.result, VkCodeReadFromText(kTessin, reinterpret_cast<const char*>(text.data()), c.length, c.pos,
                                           cell, consumed, &table));
    // Every one of these reads still gives an empty cell and one byte consumed, so a caller
    // stepping by the consumed count always moves forward.
    EXPECT_EQ(cell.Type, VKCODE_NONE);
    EXPECT_EQ(consumed, 1);
  }
  tagVkCode cell{};
  int consumed = 0;
  EXPECT_EQ(0, VkCodeReadFromText(kTessin, nullptr, 4, 0, cell, consumed, &table));
  EXPECT_EQ(consumed, 1);
}

TEST_F(TessinTest, ReaderFillsTheFontTable) {
  CVkExtFontTable fresh;
  // Three symbol escapes with codes 1, 2 and 3 (0x41, 0x42, 0x43 minus 0x40), each ten bytes long.
  Bytes text = Cat(Cat({0x0E, 0xFE, 0x83}, Str("Abc")), {0x41, 0x40, 0x70, 0x0F});
  text = Cat(text, Cat(Cat({0x0E, 0xFE, 0x83}, Str("abc")), {0x42, 0x40, 0x70, 0x0F}));
  text = Cat(text, Cat(Cat({0x0E, 0xFE, 0x83}, Str("Abc")), {0x43, 0x40, 0x70, 0x0F}));
  auto cells = ReadAll(kTessin, text, &fresh);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0].SubType, 0);
  EXPECT_EQ(cells[1].SubType, 1);  // names differ in case
  EXPECT_EQ(cells[2].SubType, 0);
  EXPECT_EQ(+cells[2].Code, 3);
  // The third escape found "Abc" at index 0, so only two names were added.
  EXPECT_EQ(fresh.GetExtFont(1), "abc");
  // Without a table the symbols cannot be addressed and are dropped.
  ReadResult r = ReadAt(kTessin, text, 0, nullptr);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.consumed, 10);
  EXPECT_EQ(r.cell.Type, VKCODE_NONE);
  EXPECT_EQ(ReadAll(kTessin, text, nullptr).size(), 0u);
}

TEST_F(TessinTest, FullFontTableDropsNewSymbols) {
  CVkExtFontTable full;
  // Each name added to a table not yet full gets the next index.
  for (int i = 0; i < VKEXTFONT_MAXCOUNT; ++i) ASSERT_EQ(i, full.AddExtFont(("F" + std::to_string(i)).c_str()));
  const Bytes known = Cat(Cat({0x0E, 0xFE, 0x84}, Str("F255")), {0x41, 0x40, 0x70, 0x0F});
  const Bytes fresh = Cat(Cat({0x0E, 0xFE, 0x84}, Str("G256")), {0x41, 0x40, 0x70, 0x0F});
  // A name already in the full table is found without adding it, so its symbol is still read.
  ReadResult r = ReadAt(kTessin, known, 0, &full);
  EXPECT_EQ(r.result, 2);
  EXPECT_EQ(r.cell.Type, VKCODE_EXTFONT);
  EXPECT_EQ(r.cell.SubType, 255);
  // A new name cannot be added: its whole eleven-byte escape is consumed, the result is 0 and the
  // cell is empty.
  r = ReadAt(kTessin, fresh, 0, &full);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.consumed, 11);
  EXPECT_EQ(r.cell.Type, VKCODE_NONE);
  // In a whole text the refused escape is dropped and reading goes on, so only 'x' and the known
  // symbol remain.
  auto cells = ReadAll(kTessin, Cat(Cat(fresh, Str("x")), known), &full);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(+cells[0].Code, 'x');
  EXPECT_EQ(cells[1].SubType, 255);
}

// ---- Whole texts --------------------------------------------------------------

TEST_F(TessinTest, WholeTextsOfTheEdgeCases) {
  const struct {
    const char* what;
    int kind;
    Bytes text;
    std::vector<tagVkCode> cells;
  } cases[] = {
      {"letters, line break, tab",
       kTessin,
       Str("AB\r\n\t"),
       {Cell(2, 0, 'A'), Cell(2, 0, 'B'), Cell(1, 0, 0), Cell(1, 1, 0)}},
      {"LF CR outside Tessin", kPlain, {0x0A, 0x0D}, {Cell(1, 0, 0), Cell(1, 0, 0)}},
      {"CR CR in Tessin", kTessin, {0x0D, 0x0D}, {Cell(1, 0, 0)}},
      {"text ends in CR", kTessin, Str("A\r"), {Cell(2, 0, 'A'), Cell(1, 0, 0)}},
      {"text ends in a lead byte", kTessin, {0x41, 0xB0}, {Cell(2, 0, 'A')}},
      {"invalid pairs kept", kTessin, {0x81, 0x39, 0x41}, {Cell(3, 5, 0x8139), Cell(2, 0, 'A')}},
      {"bytes that encode nothing dropped", kTessin, {0x00, 0x41, 0x7F, 0x80, 0xFF, 0x0F, 0x42},
       {Cell(2, 0, 'A'), Cell(2, 0, 'B')}},
      {"glyph escape read as characters", kTessin, {0x0E, 0xFD, 0x41, 0x0F}, {Cell(3, 2, 0xFD41)}},
      {"GB2312 Ardel lead pairs are Chinese", kArdel2312, {0xFA, 0xA1, 0xB0, 0xA1},
       {Cell(3, 2, 0xFAA1), Cell(3, 2, 0xB0A1)}},
      {"SO in Ardel text dropped", kArdel, {0x0E, 0x41}, {Cell(2, 0, 'A')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto cells = ReadAll(c.kind, c.text, &table);
    ASSERT_EQ(cells.size(), c.cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
      ExpectSameCell(cells[i], c.cells[i]);
      // Cells read by the whole-text reader start with Attribute 0.
      EXPECT_EQ(+cells[i].Attribute, 0);
    }
  }
}

TEST_F(TessinTest, ConvertersEmptyAndRefusedInput) {
  // The block is preset to a non-null value, so the check that each refusal resets it to null
  // means something.
  HGLOBAL block = reinterpret_cast<HGLOBAL>(1);
  int n = -1;
  // An empty text gives result 1 with no block and no cells. A negative length or a null text
  // gives 0.
  EXPECT_EQ(1, VkCodeTextRevConvert(kTessin, "", 0, block, n, &table));
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(0, VkCodeTextRevConvert(kTessin, "abc", -3, block, n, &table));
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(0, VkCodeTextRevConvert(kTessin, nullptr, 3, block, n, &table));

  tagVkCode cells[3] = {Cell(0, 0, 0), Cell(0, 0, 0), Cell(0, 0, 0)};
  // A count of 0 is refused, with the block reset and the length set to 0. A negative count and a
  // null array are refused too.
  EXPECT_EQ(0, VkCodeTextConvert(kTessin, cells, 0, &table, block, n));
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(0, VkCodeTextConvert(kTessin, cells, -2, &table, block, n));
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(0, VkCodeTextConvert(kTessin, nullptr, 3, &table, block, n));
  // Cells that are all empty: an empty text in a block with its zero.
  EXPECT_EQ(1, VkCodeTextConvert(kTessin, cells, 3, &table, block, n));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_GE(GlobalSize(block), 1u);
  EXPECT_EQ(static_cast<char*>(GlobalLock(block))[0], 0);
  GlobalUnlock(block);
  // GlobalFree returns null when it frees the block.
  EXPECT_EQ(GlobalFree(block), nullptr);
}

// A mixed document of every kind of cell goes to text and back unchanged, and
// the text it gives goes to cells and back byte for byte.
TEST_F(TessinTest, MixedDocumentRoundTrips) {
  std::vector<tagVkCode> doc;
  const tagVkCode pieces[] = {
      Cell(2, 0, 'H'),      Cell(2, 0, 'i'),       Cell(3, 2, 0xB0A1),        Cell(3, 0, 0xA1A1),
      Cell(3, 1, 0xA2AB),   Cell(3, 3, 0xA580),    Cell(3, 4, 0xAEA1),        Cell(4, 0, 0x1234),
      Cell(5, 1, 0xBEEF),   Cell(6, 0, 0x0FFF),    Cell(6, 1, 0xF00D),        Cell(7, 0, 0x0020, 0),
      Cell(7, 0, 0x0B21, 1), Cell(7, 0, 0x000E, 0), Cell(7, 0, 0x000F, 2),     Cell(1, 1, 0),
      Cell(1, 0, 0),        Cell(2, 0, ' '),       Cell(3, 5, 0x8139),        Cell(2, 0, '~'),
  };
  // Fifty copies of the pieces pass through Finished, so every derived field is set and the byte
  // comparison below covers them too.
  for (int round = 0; round < 50; ++round)
    for (const auto& p : pieces) doc.push_back(Finished(p));
  // Each kind with the cells it has forms for.  An invalid pair whose bytes are
  // an Ardel lead pair has no form in Ardel text (it would read as the start
  // of a B-library or Mongolian form).
  auto only = [&](bool ardel, bool tessin) {
    std::vector<tagVkCode> cells;
    for (const auto& c : doc) {
      // In Ardel kinds every invalid pair is left out, not only those whose bytes are a lead pair.
      if (ardel && c.Type == VKCODE_WDBC && c.SubType == VKSUB_INVALID) continue;
      // Outside Tessin text there are no extra areas.
      if (!tessin && (c.Type == VKCODE_CORLIN || c.Type == VKCODE_EXTFONT ||
                      (c.Type == VKCODE_WDBC && (c.SubType == VKSUB_VEXTSYMBOL || c.SubType == VKSUB_VEXTCHINESE))))
        continue;
      cells.push_back(c);
    }
    return cells;
  };
  const struct {
    int kind;
    std::vector<tagVkCode> cells;
  } kinds[] = {{kTessin, only(false, true)}, {kBoth, only(true, true)}, {kArdel, only(true, false)}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    Bytes text = WriteAll(k.kind, k.cells, &table);
    auto back = ReadAll(k.kind, text, &table);
    ASSERT_EQ(back.size(), k.cells.size());
    for (size_t i = 0; i < back.size(); ++i) {
      SCOPED_TRACE(i);
      ExpectSameCell(back[i], k.cells[i]);
      // Byte-for-byte equality also covers Attribute, Reserved and the derived fields.
      EXPECT_EQ(0, std::memcmp(&back[i], &k.cells[i], sizeof(tagVkCode)));
    }
    // Writing the cells read back gives the same text again.
    EXPECT_EQ(Hex(WriteAll(k.kind, back, &table)), Hex(text));
  }
}

TEST_F(TessinTest, ConvertKeepsEveryCellsForm) {
  // Forms of every length, so that the block grows in the middle of a form.
  std::vector<tagVkCode> cells;
  Bytes expected;
  // A 31-byte name at index 2 makes each symbol's form 38 bytes.
  ASSERT_EQ(2, table.AddExtFont(std::string(31, 'w').c_str()));
  for (int i = 0; i < 300; ++i) {
    // The cells repeat font symbol, ASCII letter, Mongolian letter, with forms of 38, 1 and 10
    // bytes.
    tagVkCode c = i % 3 == 0 ? Cell(VKCODE_EXTFONT, 2, static_cast<WORD>(i))
                             : i % 3 == 1 ? Cell(VKCODE_ASCII, 0, 'a') : Cell(VKCODE_MONGOLIAN, 0, 0x0021);
    cells.push_back(c);
    // The expected text is built from single-cell writes, so the whole-text writer must give
    // exactly their concatenation.
    expected = Cat(expected, Write(kTessin, c, &table));
  }
  EXPECT_EQ(Hex(WriteAll(kTessin, cells, &table)), Hex(expected));
}

TEST_F(TessinTest, ConvertersRaiseMemoryErrorsWithoutLeaks) {
  // A thousand B-library cells make an 8000-byte text for the reader test.
  std::vector<tagVkCode> cells(1000, Cell(VKCODE_BLIB, 0, 0x1234));
  Bytes text = WriteAll(kTessin, cells, &table);
  for (int fail = 1; fail <= 2; ++fail) {
    // The live block count is taken before each attempt, so a leaked block shows up as a
    // difference.
    const long live = PlatformLiveBlockCount();
    HGLOBAL block = nullptr;
    int n = 0;
    // The first allocation succeeds, a later growth fails.
    bool thrown = false;
    PlatformFailNextAllocations(0);
    try {
      if (fail == 1) {
        PlatformFailNextAllocations(1);
        VkCodeTextConvert(kTessin, cells.data(), static_cast<int>(cells.size()), &table, block, n);
      } else {
        PlatformFailNextAllocations(1);
        VkCodeTextRevConvert(kTessin, reinterpret_cast<const char*>(text.data()), static_cast<int>(text.size()),
                             block, n, &table);
      }
    } catch (CMemoryException* e) {
      thrown = true;
      e->Delete();
    }
    PlatformFailNextAllocations(0);
    EXPECT_TRUE(thrown);
    // After the failure the caller's block stays null, and the live count matches, so no block was
    // left behind.
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(PlatformLiveBlockCount(), live);
  }
}

// ---- Hostile text ---------------------------------------------------------------

// Reads every prefix of a text at every position: each read stays inside the
// text, consumes at least one byte and no more than is left, and a character
// cut by the end reports 0.
TEST_F(TessinTest, TruncatedAtEveryLength) {
  std::vector<tagVkCode> doc = {Cell(2, 0, 'A'),       Cell(3, 2, 0xB0A1),  Cell(4, 0, 0x1234),
                                Cell(5, 2, 0x5678),    Cell(6, 0, 0x1234),  Cell(6, 1, 0x0001),
                                Cell(7, 0, 0x0B20, 0), Cell(1, 0, 0),       Cell(1, 1, 0)};
  // Each kind has its own forms, so the cut points differ from kind to kind.
  for (int kind : {kTessin, kArdel, kBoth}) {
    const Bytes text = WriteAll(kind, doc, &table);
    // The loop includes the empty prefix and the whole text.
    for (size_t len = 0; len <= text.size(); ++len) {
      const Bytes prefix(text.begin(), text.begin() + len);
      for (size_t pos = 0; pos < len; ++pos) {
        // ReadAt copies exactly the prefix, so a read past its end is caught by the address
        // sanitizer.
        ReadResult r = ReadAt(kind, prefix, static_cast<int>(pos), &table);
        ASSERT_GE(r.consumed, 1);
        ASSERT_LE(r.consumed, static_cast<int>(len - pos));
        // No read returns anything but 0 or 2.
        ASSERT_TRUE(r.result == 0 || r.result == 2);
      }
      // ReadAll runs on every prefix for its own checks: result 1, and a null block only with no
      // cells.
      ReadAll(kind, prefix, &table);
    }
    // A prefix that ends inside a character's form reads that character as cut off.
    size_t start = 0;
    // start is the offset of the current cell's form in the text. A cell with no form in this kind
    // writes nothing and leaves start where it was, just as WriteAll skips it.
    for (const auto& c : doc) {
      const Bytes form = Write(kind, c, &table);
      // Every cut strictly inside a form must give result 0. One-byte forms have no such cut.
      for (size_t cut = 1; cut < form.size(); ++cut) {
        const Bytes prefix(text.begin(), text.begin() + start + cut);
        ReadResult r = ReadAt(kind, prefix, static_cast<int>(start), &table);
        EXPECT_EQ(r.result, 0) << Hex(form) << " cut " << cut;
      }
      start += form.size();
    }
  }
}

// Random bytes: nothing is read outside the text, and what is read is stable:
// every cell that has a form, written and read again, gives the same cell in
// the same place, and the text it gives writes back byte for byte.
TEST_F(TessinTest, RandomBytesReadStably) {
  // A fixed seed makes every failing text reproducible.
  std::mt19937 rng(20261215);
  // These are bytes from the escapes, lead pairs and line breaks above, plus a few that encode
  // nothing.
  const BYTE interesting[] = {0x0E, 0x0F, 0xFE, 0xFF, 0xFC, 0xF0, 0x81, 0x38,
                              0x39, 0x0D, 0x0A, 0x20, 0x2B, 0x18, 0x01, 0x80};
  const int kinds[] = {kTessin, kArdel, kBoth, kPlain, kArdel2312, kTessin2312};
  for (int round = 0; round < 3000; ++round) {
    const int kind = kinds[round % 6];
    // Texts are 0 to 63 bytes long.
    Bytes text(rng() % 64);
    // About half the bytes come from the list above, and the rest are random.
    for (auto& b : text) b = rng() % 2 ? interesting[rng() % sizeof interesting] : static_cast<BYTE>(rng());
    // Each round starts with an empty table, which the reader fills from the escapes it finds.
    CVkExtFontTable fonts;
    const auto cells = ReadAll(kind, text, &fonts);
    std::vector<tagVkCode> written;
    for (const auto& c : cells) {
      char form[VKTEXT_MAXFORM];
      int n = 0;
      // Every cell the reader gives must be accepted by the writer with result 2. The cells that
      // produce bytes are the ones expected back, in order.
      ASSERT_EQ(2, VkCodeWriteToText(kind, form, sizeof form, 0, c, &fonts, n));
      if (n > 0) written.push_back(c);
    }
    // Cells without a form drop out of this text, which is why it is compared with the collected
    // cells rather than all of them.
    const Bytes again = WriteAll(kind, cells, &fonts);
    const auto cells2 = ReadAll(kind, again, &fonts);
    ASSERT_EQ(cells2.size(), written.size()) << std::hex << kind << ": " << Hex(text);
    for (size_t i = 0; i < written.size(); ++i)
      ASSERT_EQ(0, std::memcmp(&written[i], &cells2[i], sizeof(tagVkCode))) << std::hex << kind << ": " << Hex(text);
    // The last check is skipped when no cells came back, because WriteAll expects result 0 and no
    // block for an empty array.
    if (!cells2.empty()) {
      ASSERT_EQ(Hex(WriteAll(kind, cells2, &fonts)), Hex(again));
    }
  }
}

}  // namespace
