// The text buffer: growth of its block, loading and storing Tessin text,
// replacement with re-shaping through the built Mongolian library, and the
// byte offsets of the history.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "testing/BufferText.h"
#include "kesmo/CodeBuffer.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "platform/memory.h"
#include "platform/module.h"
#include "platform/waitcursor.h"
#include "testing/CellBlock.h"
#include "zentor/VkCode.h"
#include "zentor/VkTessin.h"
#include "zentor/VkVary.h"

namespace {

const int M = VKCODE_MONGOLIAN;

// The buffer with its block in view.
class TestBuffer : public CCodeBuffer {
 public:
  int Capacity() const { return m_nCapacity; }
  HGLOBAL Block() const { return m_hCodes; }
  // True when every cell from the count to the capacity is zero.
  bool SpareCellsZero() const {
    if (!m_pCodes) return true;
    const BYTE* p = reinterpret_cast<const BYTE*>(m_pCodes + m_nCount);
    for (size_t i = 0; i < static_cast<size_t>(m_nCapacity - m_nCount) * sizeof(tagVkCode); ++i)
      if (p[i]) return false;
    return true;
  }
};

// A finished cell, as the reader or the key composer makes it.
tagVkCode Cell(int type, int subType, WORD code, WORD attribute = 0, int script = 0) {
  tagVkCode c{};
  c.Type = static_cast<BYTE>(type);
  c.SubType = static_cast<BYTE>(subType);
  c.Code = code;
  c.Script = static_cast<BYTE>(script);
  VkCodeSetVaryCode(c);
  VkCodeSetKind(c);
  VkCodeSetProperty(c);
  c.Attribute = attribute;
  return c;
}
tagVkCode Latin(char ch, WORD attribute = 0) { return Cell(VKCODE_ASCII, 0, static_cast<BYTE>(ch), attribute); }
tagVkCode Mng(WORD code, WORD attribute = 0) { return Cell(M, 0, code, attribute); }

std::vector<tagVkCode> Latins(const std::string& s) {
  std::vector<tagVkCode> v;
  for (char ch : s) v.push_back(Latin(ch));
  return v;
}

// The cells of a Tessin text as the codec reads it, unshaped.
std::vector<tagVkCode> Decoded(const std::string& text) {
  HGLOBAL block = nullptr;
  int count = 0;
  EXPECT_EQ(1, VkCodeTextRevConvert(VKTEXT_DEFAULT, text.data(), static_cast<int>(text.size()), block, count,
                                    &g_ExtFontTable));
  return testsupport::TakeCells(block, count);
}

// What a cell is, with its attribute, for comparisons.
struct Seen {
  int type, code, vary, attribute;
  bool operator==(const Seen& o) const {
    return type == o.type && code == o.code && vary == o.vary && attribute == o.attribute;
  }
};
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{" << s.type << ", 0x" << std::hex << s.code << ", 0x" << s.vary << std::dec << ", " << s.attribute
            << "}";
}
std::vector<Seen> Contents(const CCodeBuffer& buffer) {
  std::vector<Seen> v;
  for (int i = 0; i < buffer.GetCount(); ++i) {
    const tagVkCode* c = buffer.GetAt(i);
    v.push_back({c->Type, c->Code, c->VaryCode, c->Attribute});
  }
  return v;
}

// The display code of a vary-form code, as the bridge stores it: asked of
// the Mongolian library by name, as the code model binds it.
WORD Form(WORD varyForm) {
  typedef WORD (*Convert)(WORD);
  static const Convert convert = [] {
    Convert f = nullptr;
    FARPROC found = GetProcAddress(LoadLibraryA(QUORVIK_LIBRARY), "VkCMngVaryFormCodeToDisplayCode");
    static_assert(sizeof found == sizeof f, "one function pointer for another");
    std::memcpy(&f, &found, sizeof f);
    return f;
  }();
  return convert ? convert(varyForm) : 0;
}

class CodeBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(1, VkCodeIsLibraryReady()) << "the Mongolian library is bound at load"; }
};

// ---- growth -----------------------------------------------------------------

TEST_F(CodeBufferTest, GrowthFollowsTheHintsOfEachCaller) {
  TestBuffer b;
  EXPECT_EQ(b.Block(), nullptr);
  EXPECT_EQ(b.GetCount(), 0);
  EXPECT_EQ(b.GetTextKind(), VKTEXT_DEFAULT);
  EXPECT_TRUE(b.IsGlobalMemory());

  b.ResetContent();
  ASSERT_NE(b.Block(), nullptr);
  EXPECT_EQ(b.Capacity(), 4096);
  EXPECT_TRUE(b.SpareCellsZero());

  // A change that fits fills the block exactly.
  std::vector<tagVkCode> text = Latins(std::string(4096, 'a'));
  int before, after;
  b.ReplaceCodes(0, 0, text.data(), 4096, before, after);
  EXPECT_EQ(b.GetCount(), 4096);
  EXPECT_EQ(b.Capacity(), 4096);

  // One typed cell into the full block: capacity count + 2; the next fits.
  tagVkCode x = Latin('x');
  b.ReplaceCodes(2000, 0, &x, 1, before, after);
  EXPECT_EQ(b.Capacity(), 4098);
  EXPECT_TRUE(b.SpareCellsZero());
  b.ReplaceCodes(2000, 0, &x, 1, before, after);
  EXPECT_EQ(b.GetCount(), 4098);
  EXPECT_EQ(b.Capacity(), 4098);
  b.ReplaceCodes(b.GetCount(), 0, &x, 1, before, after);
  EXPECT_EQ(b.Capacity(), 4100);

  // Ten cells into a full-ish block: steps of ten.
  std::vector<tagVkCode> ten = Latins("0123456789");
  b.ReplaceCodes(1, 0, ten.data(), 10, before, after);  // 4099 + 10 > 4100
  EXPECT_EQ(b.GetCount(), 4109);
  EXPECT_EQ(b.Capacity(), 10 * (4109 / 10 + 1));
  EXPECT_TRUE(b.SpareCellsZero());
}

TEST_F(CodeBufferTest, LoadingGrowsInStepsOfHalfTheFile) {
  TestBuffer b;
  Load(b, std::string(100, 'q'));
  EXPECT_EQ(b.GetCount(), 100);
  // Steps of 50 cells: 50, then 100 once the 51st cell is decoded.
  EXPECT_EQ(b.Capacity(), 100);

  Load(b, std::string(101, 'q'));
  EXPECT_EQ(b.GetCount(), 101);
  EXPECT_EQ(b.Capacity(), 150);
  EXPECT_TRUE(b.SpareCellsZero());
}

TEST_F(CodeBufferTest, EmptyFileLeavesNoBlockUntilTheFirstInsertion) {
  TestBuffer b;
  b.ResetContent();
  Load(b, "");
  EXPECT_EQ(b.Block(), nullptr);
  EXPECT_EQ(b.GetCount(), 0);
  EXPECT_EQ(Save(b), "");
  tagVkCode x = Latin('x');
  int before, after;
  b.ReplaceCodes(0, 0, &x, 1, before, after);
  ASSERT_NE(b.Block(), nullptr);
  EXPECT_EQ(b.GetCount(), 1);
  EXPECT_EQ(b.Capacity(), 2);
}

TEST_F(CodeBufferTest, DeletingTheLastCellLeavesAZeroedBlock) {
  TestBuffer b;
  b.ResetContent();
  std::vector<tagVkCode> text = Latins("ab");
  int before, after;
  b.ReplaceCodes(0, 0, text.data(), 2, before, after);
  b.ReplaceCodes(1, 1, nullptr, 0, before, after);
  b.ReplaceCodes(0, 1, nullptr, 0, before, after);
  EXPECT_EQ(b.GetCount(), 0);
  EXPECT_NE(b.Block(), nullptr);
  EXPECT_TRUE(b.SpareCellsZero());
}

// ---- loading and storing ------------------------------------------------------

TEST_F(CodeBufferTest, MixedDocumentsLoadAndSaveByteForByte) {
  const std::string mongolianA = std::string("\x0E\xFC\x01\xFF\x01\x21\x20\x18\x40\x0F", 10);
  const std::string mongolianAFvs1 = std::string("\x0E\xFC\x01\xFF\x01\x21\x2B\x18\x40\x0F", 10);
  const std::string mongolianNa = std::string("\x0E\xFC\x01\xFF\x01\x21\x20\x18\x48\x0F", 10);
  const std::string blib = std::string("\x0E\xFF\xF0\xFE\x01\x12\x34\x0F", 8);
  const std::string corlin = std::string("\x0E\xFF\xF0\xFF\x04\x56\x78\x0F", 8);
  const std::string extFont = std::string("\x0E\xFE\x89" "FontNine!" "\x74\x48\x71\x0F", 16);
  const struct {
    const char* name;
    std::string bytes;
    int cells;
  } cases[] = {
      {"Latin, line breaks and a tab", "AB\r\n\tcd efg\r\n", 11},
      {"Chinese and symbols", "\xB0\xA1\xB0\xA2\xA1\xA1\xA3\xA1x", 5},
      {"special characters", blib + "a" + corlin + extFont, 4},
      {"a Mongolian word in Chinese text", "\xB0\xA1" + mongolianNa + mongolianA + mongolianAFvs1 + mongolianA +
                                               "\xB0\xA2\r\n",
       7},
      {"everything together", "Title\r\n" + mongolianA + mongolianA + " " + blib + "\xB0\xA1\t" + extFont + corlin +
                                  mongolianNa + "\r\n",
       16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CCodeBuffer b;
    Load(b, c.bytes);
    EXPECT_EQ(b.GetCount(), c.cells);
    EXPECT_EQ(Save(b), c.bytes);
    EXPECT_EQ(b.GetByteOffset(b.GetCount()), static_cast<int>(c.bytes.size()));
  }
}

TEST_F(CodeBufferTest, LoadingShapesTheWholeText) {
  CCodeBuffer b;
  const std::string a = std::string("\x0E\xFC\x01\xFF\x01\x21\x20\x18\x40\x0F", 10);
  Load(b, a + a + a + "x" + a);
  ASSERT_EQ(b.GetCount(), 5);
  EXPECT_EQ(b.GetAt(0)->VaryCode, Form(0x104));  // initial
  EXPECT_EQ(b.GetAt(2)->VaryCode, Form(0x108));  // final
  EXPECT_NE(b.GetAt(4)->VaryCode, Form(0x104));  // alone: not an initial
}

TEST_F(CodeBufferTest, CutOffFilesLoadWhatTheCodecReads) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"inside a Mongolian escape", std::string("AB\x0E\xFC\x01\xFF", 6)},
      {"inside a B-library escape", std::string("AB\x0E\xFF\xF0\xFE\x01\x12\x34", 9)},
      {"inside an external-font escape", std::string("AB\x0E\xFE\x89" "Font", 9)},
      {"on a lead byte", std::string("AB\xB0", 3)},
      {"on a carriage return", std::string("AB\r", 3)},
      {"on an escape that opens only", std::string("AB\x0E", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBuffer b;
    Load(b, c.bytes);
    std::vector<tagVkCode> expected = Decoded(c.bytes);
    ASSERT_EQ(b.GetCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < b.GetCount(); ++i)
      EXPECT_TRUE(VkCodeIsSame(*b.GetAt(i), expected[i])) << "cell " << i;
    EXPECT_TRUE(b.SpareCellsZero());
  }
}

TEST_F(CodeBufferTest, ReadingTextReplacesTheWholeOldText) {
  TestBuffer b;
  Load(b, "a long first text");
  CMemFile file;
  file.Write("short", 5);
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  b.ReadText(ar);  // without the emptying that Serialize does first
  EXPECT_EQ(b.GetCount(), 5);
  EXPECT_TRUE(b.SpareCellsZero());
  EXPECT_EQ(Save(b), "short");
}

// A file that checks the wait cursor while the buffer reads it.
class WatchedFile : public CMemFile {
 public:
  UINT Read(void* buffer, UINT count) override {
    depthSeen = PlatformWaitCursorDepth();
    return CMemFile::Read(buffer, count);
  }
  int depthSeen = -1;
};

TEST_F(CodeBufferTest, WaitCursorShowsWhileLoading) {
  WatchedFile file;
  file.Write("abc", 3);
  file.SeekToBegin();
  CCodeBuffer b;
  const int depth = PlatformWaitCursorDepth();
  {
    CArchive ar(&file, CArchive::load);
    b.Serialize(ar);
  }
  EXPECT_EQ(file.depthSeen, depth + 1);
  EXPECT_EQ(PlatformWaitCursorDepth(), depth);
}

// ---- replacing and re-shaping -------------------------------------------------

TEST_F(CodeBufferTest, ReplaceCodesReportsTheReshapedExtents) {
  // a a | a a: a Mongolian word with Latin text around it.
  const struct {
    const char* name;
    std::vector<tagVkCode> text;
    int position, oldCount;
    std::vector<tagVkCode> cells;
    int delta, before, after;
    std::vector<Seen> result;
  } cases[] = {
      {"nothing to do", Latins("abc"), 1, 0, {}, 0, 0, 0, {}},
      {"a letter inside a Latin word", Latins("abcd"), 2, 0, {Latin('x')}, 0, 2, 2, {}},
      // The region takes in the cell after the change and the word it begins.
      {"a letter at the end of a Latin word", Latins("ab cd"), 2, 0, {Latin('x')}, 0, 2, 3, {}},
      {"a letter at the end of the text", Latins("ab"), 2, 0, {Latin('x')}, 0, 2, 0, {}},
      {"a Mongolian letter inside a word",
       {Latin('x'), Mng(0x20, 1), Mng(0x20, 2), Latin('y')},
       2,
       0,
       {Mng(0x20, 9)},
       0,
       1,
       1,
       {{VKCODE_ASCII, 'x', 'x', 0},
        {M, 0x20, Form(0x104), 1},
        {M, 0x20, Form(0x105), 9},
        {M, 0x20, Form(0x108), 2},
        {VKCODE_ASCII, 'y', 'y', 0}}},
      {"a selector folds into its letter",
       {Mng(0x20, 1), Mng(0x20, 2), Mng(0x20, 3)},
       1,
       0,
       {Mng(0x0B, 0)},
       -1,
       1,
       2,
       {{M, 0x0B20, Form(0x104), 1}, {M, 0x20, Form(0x105), 2}, {M, 0x20, Form(0x108), 3}}},
      {"typing at the end re-shapes the word before",
       {Mng(0x20, 1), Mng(0x20, 2)},
       2,
       0,
       {Mng(0x20, 3)},
       0,
       2,
       0,
       {{M, 0x20, Form(0x104), 1}, {M, 0x20, Form(0x105), 2}, {M, 0x20, Form(0x108), 3}}},
      // The word before the position is taken in also when the cell at it
      // begins a Mongolian word of another script.
      {"deleting the letter before a word of another script",
       {Mng(0x20, 1), Mng(0x20, 2), Cell(M, 0, 0x44, 3, VKSCRIPT_TODO)},
       1,
       1,
       {},
       0,
       1,
       1,
       {{M, 0x20, 0xB060, 1}, {M, 0x44, 0xB085, 3}}},  // both words alone: isolated forms
      {"deleting a letter re-shapes both halves' word",
       {Mng(0x20, 1), Mng(0x20, 2), Mng(0x20, 3)},
       1,
       1,
       {},
       0,
       1,
       1,
       {{M, 0x20, Form(0x104), 1}, {M, 0x20, Form(0x108), 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CCodeBuffer b;
    b.ResetContent();
    int before = -1, after = -1;
    b.SpliceCodes(0, 0, c.text.data(), static_cast<int>(c.text.size()));
    const int count = b.GetCount();
    const int delta = b.ReplaceCodes(c.position, c.oldCount, c.cells.empty() ? nullptr : c.cells.data(),
                                     static_cast<int>(c.cells.size()), before, after);
    EXPECT_EQ(delta, c.delta);
    EXPECT_EQ(before, c.before);
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(b.GetCount(), count - c.oldCount + static_cast<int>(c.cells.size()) + delta);
    if (!c.result.empty()) {
      EXPECT_EQ(Contents(b), c.result);
    }
  }
}

TEST_F(CodeBufferTest, AttributesFollowTheirCellsThroughADroppedJoiner) {
  // a ZWJ FVS2 a: the joiner drops and the selector folds into the first
  // letter; the underline of the last letter stays on it.
  CCodeBuffer b;
  b.ResetContent();
  const tagVkCode text[] = {Mng(0x20, 1), Mng(0x1F, 0), Mng(0x0C, 0), Mng(0x20, 4), Latin('z', 5)};
  int before, after;
  const int delta = b.ReplaceCodes(0, 0, text, 5, before, after);
  EXPECT_EQ(delta, -2);
  const std::vector<Seen> want = {
      {M, 0x0C20, Form(0x104), 1}, {M, 0x20, Form(0x108), 4}, {VKCODE_ASCII, 'z', 'z', 5}};
  EXPECT_EQ(Contents(b), want);
}

TEST_F(CodeBufferTest, OutOfRangeChangesAreRefused) {
  const struct {
    const char* name;
    int position, oldCount, newCount;
  } cases[] = {
      {"negative position", -1, 0, 1},
      {"position past the end", 4, 0, 1},
      {"old count past the end", 2, 2, 1},
      {"negative old count", 1, -1, 1},
      {"negative new count", 1, 1, -1},
      {"cells missing", 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestBuffer b;
    b.ResetContent();
    std::vector<tagVkCode> text = Latins("abc");
    b.SpliceCodes(0, 0, text.data(), 3);
    const std::vector<Seen> old = Contents(b);
    tagVkCode x = Latin('x');
    int before = -1, after = -1;
    const tagVkCode* cells = std::strcmp(c.name, "cells missing") == 0 ? nullptr : &x;
    EXPECT_EQ(b.ReplaceCodes(c.position, c.oldCount, cells, c.newCount, before, after), 0);
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(b.SpliceCodes(c.position, c.oldCount, cells, c.newCount), 0);
    EXPECT_EQ(Contents(b), old);
    EXPECT_TRUE(b.SpareCellsZero());
  }
}

// ---- re-shaping ranges ------------------------------------------------------------

// The cells of a run as the bridge shapes it alone.
std::vector<Seen> ShapedAlone(const std::vector<tagVkCode>& run, const CVkVaryCodeParam* param) {
  HGLOBAL block = nullptr;
  int n = 0;
  VkCodeVaryCodeText(run.data(), static_cast<int>(run.size()), block, n, param);
  std::vector<Seen> v;
  if (!block) return v;
  const tagVkCode* p = static_cast<const tagVkCode*>(GlobalLock(block));
  for (int i = 0; i < n; ++i) v.push_back({p[i].Type, p[i].Code, p[i].VaryCode, p[i].Attribute});
  GlobalUnlock(block);
  GlobalFree(block);
  return v;
}

TEST_F(CodeBufferTest, WholeTextReshapesWordByWord) {
  // Words that shrink (folded selectors, a dropped joiner, selectors alone)
  // between cells that are no words, as spliced in without shaping.
  const std::vector<std::vector<tagVkCode>> words = {
      {Mng(0x20, 1), Mng(0x0B, 2), Mng(0x20, 3)},
      {Mng(0x20, 4), Mng(0x1F, 0), Mng(0x0C, 0), Mng(0x20, 5)},
      {Mng(0x0B, 0), Mng(0x0C, 0)},
      {Mng(0x28, 6), Mng(0x20, 7), Mng(0x2F, 8)},
      {Mng(0x2E, 9), Mng(0x21, 10), Mng(0x0B, 11)},
  };
  const std::vector<tagVkCode> between = {Latin(' ', 20), Cell(VKCODE_WDBC, VKSUB_CHINESE, 0xB0A1, 21),
                                          Cell(VKCODE_CONTROL, VKSUB_LINEBREAK, 0, 22)};
  std::vector<tagVkCode> text;
  std::vector<Seen> want;
  for (size_t w = 0; w < words.size(); ++w) {
    text.insert(text.end(), words[w].begin(), words[w].end());
    for (const Seen& s : ShapedAlone(words[w], nullptr)) want.push_back(s);
    const tagVkCode& gap = between[w % between.size()];
    text.push_back(gap);
    want.push_back({gap.Type, gap.Code, gap.VaryCode, gap.Attribute});
  }
  const tagVkCode tail[] = {Latin('e', 30), Latin('n', 31), Latin('d', 32)};
  for (const tagVkCode& c : tail) {
    text.push_back(c);
    want.push_back({c.Type, c.Code, c.VaryCode, c.Attribute});
  }

  TestBuffer b;
  b.ResetContent();
  b.SpliceCodes(0, 0, text.data(), static_cast<int>(text.size()));
  // The range ends before the last three cells; they move down once.
  const int delta = b.VaryCodeRange(0, static_cast<int>(text.size()) - 3);
  EXPECT_EQ(delta, static_cast<int>(want.size()) - static_cast<int>(text.size()));
  EXPECT_EQ(Contents(b), want);
  EXPECT_TRUE(b.SpareCellsZero());
  // Shaped again, nothing changes.
  EXPECT_EQ(b.VaryCodeRange(0, b.GetCount()), 0);
  EXPECT_EQ(Contents(b), want);
}

TEST_F(CodeBufferTest, ReshapingRangesAreCheckedAgainstTheText) {
  TestBuffer b;
  b.ResetContent();
  const tagVkCode text[] = {Latin('x'), Mng(0x20, 1), Mng(0x0B, 0), Mng(0x20, 2)};
  b.SpliceCodes(0, 0, text, 4);
  const std::vector<Seen> old = Contents(b);
  EXPECT_EQ(b.VaryCodeRange(-1, 4), 0);
  EXPECT_EQ(b.VaryCodeRange(5, 1), 0);
  EXPECT_EQ(b.VaryCodeRange(1, -3), 0);
  EXPECT_EQ(b.VaryCodeRange(4, 10), 0);
  EXPECT_EQ(Contents(b), old);
  // A length past the end is cut to the text.
  EXPECT_EQ(b.VaryCodeRange(1, 1000), -1);
  EXPECT_EQ(b.GetCount(), 3);
  EXPECT_TRUE(b.SpareCellsZero());
}

TEST_F(CodeBufferTest, TheBuffersParametersGovernShaping) {
  // a a FVS1 a a: with the ligature pass of font 12 the middle letters join.
  const std::vector<tagVkCode> word = {Mng(0x20, 0), Mng(0x20, 1), Mng(0x0B, 0), Mng(0x20, 0), Mng(0x20, 1)};
  CCodeBuffer b;
  b.ResetContent();
  int before, after;
  EXPECT_EQ(b.ReplaceCodes(0, 0, word.data(), 5, before, after), -1);
  CVkVaryCodeParam plain;
  EXPECT_EQ(Contents(b), ShapedAlone(word, &plain));

  b.SetMngFontLigature(1);
  b.SetMngFontID(12);
  EXPECT_EQ(b.VaryCodeRange(0, b.GetCount()), 0);
  const std::vector<Seen> ligatures = {{M, 0x20, Form(0x104), 0},
                                       {M, 0x0B20, Form(0x333), 1},
                                       {M, 0x20, VKVARY_MERGED_PREV, 0},
                                       {M, 0x20, Form(0x108), 1}};
  EXPECT_EQ(Contents(b), ligatures);
}

// While no Mongolian library is bound, shaping gives nothing: the words stay
// as they are, none is lost.
TEST_F(CodeBufferTest, ShapingWithoutTheMongolianLibraryKeepsTheWords) {
  TestBuffer b;
  b.ResetContent();
  const tagVkCode text[] = {Latin('x'), Mng(0x20, 1), Mng(0x0B, 0), Mng(0x20, 2), Latin(' '), Mng(0x21)};
  b.SpliceCodes(0, 0, text, 6);
  const std::vector<Seen> old = Contents(b);
  ASSERT_EQ(0, VkCodeBindMongolianLibrary("/nonexistent/libQuorvik.so"));
  const int delta = b.VaryCodeRange(0, b.GetCount());
  ASSERT_EQ(1, VkCodeBindMongolianLibrary(nullptr));
  EXPECT_EQ(delta, 0);
  EXPECT_EQ(Contents(b), old);
  EXPECT_TRUE(b.SpareCellsZero());
}

// Words are shaped in place, with no memory of their own: with allocations
// failing, a range is shaped as it is without.
TEST_F(CodeBufferTest, ShapingTakesNoMemory) {
  const tagVkCode text[] = {Mng(0x20, 1), Mng(0x0B, 0), Mng(0x20, 2), Latin('z'), Mng(0x2D), Mng(0x21), Mng(0x28)};
  TestBuffer shaped;
  shaped.ResetContent();
  shaped.SpliceCodes(0, 0, text, 7);
  const int change = shaped.VaryCodeRange(0, 7);
  TestBuffer b;
  b.ResetContent();
  b.SpliceCodes(0, 0, text, 7);
  PlatformFailNextAllocations(1000);
  bool thrown = false;
  int delta = 0;
  try {
    delta = b.VaryCodeRange(0, 7);
  } catch (CMemoryException* e) {
    thrown = true;
    e->Delete();
  }
  PlatformFailNextAllocations(0);
  EXPECT_FALSE(thrown);
  EXPECT_EQ(delta, change);
  EXPECT_EQ(Contents(b), Contents(shaped));
  EXPECT_TRUE(b.SpareCellsZero());
}

// A replacement that re-shapes several words, with the n-th allocation
// failing for n = 1, 2, ... until it runs through: every failure throws and
// leaves every byte of every cell, the byte offsets and the spare cells as
// they were.
TEST_F(CodeBufferTest, ReplacementFailingAtAnyAllocationLeavesTheTextAsItWas) {
  const tagVkCode text[] = {Mng(0x20, 1), Mng(0x21), Mng(0x22), Latin(' '), Mng(0x2D), Mng(0x20, 1), Latin('z')};
  const tagVkCode insert[] = {Mng(0x0B), Mng(0x20), Mng(0x2E), Latin(' '), Mng(0x21), Mng(0x22)};
  auto state = [](TestBuffer& b) {
    std::string cells(reinterpret_cast<const char*>(b.GetAt(0)), b.GetCount() * sizeof(tagVkCode));
    for (int i = 0; i <= b.GetCount(); ++i) cells += std::to_string(b.GetByteOffset(i)) + ",";
    return cells;
  };
  bool ranThrough = false;
  int failures = 0;
  for (int n = 1; n < 200 && !ranThrough; ++n) {
    TestBuffer b;
    b.ResetContent();
    b.SpliceCodes(0, 0, text, 7);
    b.VaryCodeRange(0, 7);
    // Latin cells up to the end of the block: the replacement, two cells
    // longer than what it replaces, grows the block.
    const std::vector<tagVkCode> filler(static_cast<size_t>(b.Capacity() - b.GetCount()), Latin('y'));
    b.SpliceCodes(b.GetCount(), 0, filler.data(), static_cast<int>(filler.size()));
    const std::string before = state(b);
    int ahead = -1, behind = -1;
    PlatformFailNthNextAllocation(n);
    bool thrown = false;
    try {
      b.ReplaceCodes(1, 4, insert, 6, ahead, behind);  // into the first word, across the space, into the second
    } catch (CMemoryException* e) {
      thrown = true;
      e->Delete();
    }
    ranThrough = PlatformFailNthNextAllocation(0) > 0;
    if (ranThrough) break;
    ++failures;
    EXPECT_TRUE(thrown) << "allocation " << n;
    EXPECT_EQ(state(b), before) << "allocation " << n;
    EXPECT_TRUE(b.SpareCellsZero()) << "allocation " << n;
  }
  EXPECT_TRUE(ranThrough);
  // Re-shaping takes no memory; the one allocation is the growth of the
  // block for the splice, so the failure above was one of the replacement.
  EXPECT_GE(failures, 1);
}

}  // namespace

// A gap outside the text is a caller's fault: where the contracts are
// checked it stops with the broken condition; elsewhere nothing changes.
TEST(CodeBufferContracts, GapOutsideTheTextIsACallersFault) {
  const struct {
    int p, n;
    bool open;
  } cases[] = {{3, 1, false}, {-1, 1, true}, {0, -2, true}, {1, 2, false}};
  for (const auto& c : cases) {
    auto misuse = [&] {
      CCodeBuffer b;
      b.SetBufferSize(4, -1, 0);
      b.SetCount(2);
      if (c.open)
        b.OpenGap(c.p, c.n);
      else
        b.CloseGap(c.p, c.n);
      return b.GetCount();
    };
#ifdef NDEBUG
    EXPECT_EQ(misuse(), 2) << c.p << " " << c.n;
#else
    EXPECT_DEATH(misuse(), "contract broken") << c.p << " " << c.n;
#endif
  }
}
