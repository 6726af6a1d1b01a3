// The special-character table: its file, its list, its painting and picking.
#include "tavrel/browscode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FreshFolder.h"
#include "platform/msgbox.h"
#include "platform/paint.h"

namespace {

// The table file's bytes for the codes, as the table writes them.
std::string FileOf(const std::vector<WORD>& codes) {
  // The mark is the UTF-16LE byte order mark, and each entry is one little-endian code unit
  // followed by CR and LF as UTF-16LE units; for example, 0x5715 gives the bytes 15 57 0D 00 0A
  // 00.
  std::string bytes("\xFF\xFE", 2);
  for (WORD c : codes) bytes += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8), '\r', 0, '\n', 0};
  return bytes;
}

// Copies the codes in list order with duplicates kept, so a test can compare both the order and
// the count.
std::vector<WORD> CodesOf(const CBrowsCode& table) {
  std::vector<WORD> codes;
  for (const CBrowsCode::Entry& e : table.GetEntries()) codes.push_back(e.code);
  return codes;
}

class Table : public InFreshFolder {
 protected:
  void SetUp() override {
    InFreshFolder::SetUp();
    ASSERT_TRUE(m_parent.Create("Dialog", "", WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    // The rectangle and size given here do not hold: AttachedItPlacesItselfWhateverTheItemSaid
    // expects the table at (20, 10), 320 by 100. Every coordinate in these tests rests on that
    // size.
    ASSERT_TRUE(m_table.Create("Static", "", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, RECT{5, 5, 50, 50}, &m_parent, 1016));
  }
  void TearDown() override {
    // The child table is destroyed before its parent.
    m_table.DestroyWindow();
    m_parent.DestroyWindow();
    InFreshFolder::TearDown();
  }
  // The table painted afresh, its drawing calls recorded.
  std::vector<PlatformDrawCall> Paint() {
    // Invalidating first makes UpdateWindow really paint. Recording is on only around that call,
    // so the returned calls are those of this one paint.
    m_table.Invalidate();
    PlatformRecordDrawCalls(TRUE);
    m_table.UpdateWindow();
    std::vector<PlatformDrawCall> calls = PlatformDrawCalls();
    PlatformRecordDrawCalls(FALSE);
    return calls;
  }
  // Only a button-down is sent, straight to the table. Its client coordinates are packed with x in
  // the low word and y in the high word.
  void Click(int x, int y) { m_table.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(x, y)); }

  CWnd m_parent;
  CBrowsCode m_table;
  // The message boxes are recorded rather than shown, so tests can check their text, caption and
  // type.
  PlatformScriptedMessageBoxes m_boxes;
};

// Reading skips the mark only at the very start. It drops 0x000D and 0x000A units wherever they
// stand and ignores a final odd byte. The byte pair 0D 0A is read as the single unit 0x0A0D.
TEST(TableFile, ReadsCodesFromAnyBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<WORD> codes;
  } cases[] = {
      {"empty", "", {}},
      {"only the mark", std::string("\xFF\xFE", 2), {}},
      {"two entries", FileOf({0x5715, 0xE000}), {0x5715, 0xE000}},
      {"an odd last byte is ignored", FileOf({0x5715}) + "\x41", {0x5715}},
      {"no mark: the first unit is an entry", std::string("\x15\x57\x0D\x00\x0A\x00\x00\xE0", 8), {0x5715, 0xE000}},
      {"a mark later is an entry", std::string("\xFF\xFE\xFF\xFE", 4), {0xFEFF}},
      {"CR and LF anywhere are left out", std::string("\xFF\xFE\x0A\x00\x15\x57\x0D\x00\x0D\x00\x00\xE0", 12),
       {0x5715, 0xE000}},
      {"a CR LF pair of bytes is no separator", std::string("\xFF\xFE\x0D\x0A", 4), {0x0A0D}},
  };
  // Each case streams its name, so a failure says which case it was.
  for (const Case& c : cases) EXPECT_EQ(tavrel::ParseCodeFile(c.bytes), c.codes) << c.name;
  // 0x000B is kept like any other code, since only CR and LF units are separators.
  EXPECT_EQ(tavrel::CodeFileOf({0x5715, 0x000B}), FileOf({0x5715, 0x000B}));
}

// With no file present, loading creates one holding just the mark, gives an empty list and shows
// no box.
TEST_F(Table, AMissingFileIsMadeHoldingOnlyTheMark) {
  m_table.LoadCodes();
  EXPECT_TRUE(m_table.GetEntries().empty());
  EXPECT_EQ(Bytes(SPECIAL_CODE_FILE), std::string("\xFF\xFE", 2));
  EXPECT_TRUE(m_boxes.m_boxes.empty());
  // The empty grid: no code is drawn.
  for (const PlatformDrawCall& c : Paint()) EXPECT_NE(c.kind, PLATFORM_DRAW_EXTTEXTOUTW);
}

// 400 six-byte entries plus the two-byte mark make 2402 bytes. The codes 0x4E00 to 0x4F8F are all
// distinct, so a lost or reordered entry would show.
TEST_F(Table, FourHundredEntriesAllLoadAcrossTheReadBlocks) {
  std::vector<WORD> codes;
  for (WORD i = 0; i < 400; ++i) codes.push_back(static_cast<WORD>(0x4E00 + i));
  Write(SPECIAL_CODE_FILE, FileOf(codes));
  m_table.LoadCodes();
  EXPECT_EQ(CodesOf(m_table), codes);
  EXPECT_EQ(Bytes(SPECIAL_CODE_FILE), FileOf(codes)) << "loading leaves the file as it is";
}

// Adding appends even a code already present. Deleting removes every entry equal to the code, from
// both the list and the file.
TEST_F(Table, AddingTwiceShowsTheCodeTwiceAndDeletingRemovesBoth) {
  m_table.LoadCodes();
  m_table.AddCode(0x5715);
  m_table.AddCode(0xE000);
  m_table.AddCode(0x5715);
  EXPECT_EQ(CodesOf(m_table), (std::vector<WORD>{0x5715, 0xE000, 0x5715}));
  EXPECT_EQ(Bytes(SPECIAL_CODE_FILE), FileOf({0x5715, 0xE000, 0x5715}));
  m_table.DeleteCode(0x5715);
  EXPECT_EQ(CodesOf(m_table), (std::vector<WORD>{0xE000}));
  EXPECT_EQ(Bytes(SPECIAL_CODE_FILE), FileOf({0xE000}));
  m_table.DeleteCode(0xE000);
  EXPECT_EQ(Bytes(SPECIAL_CODE_FILE), FileOf({}));
  EXPECT_TRUE(m_boxes.m_boxes.empty());
}

TEST_F(Table, ChangesStartFromTheFileNotFromTheList) {
  Write(SPECIAL_CODE_FILE, FileOf({0x5715, 0x0041}));
  m_table.LoadCodes();
  // Another dialog or program adds a code meanwhile; a stray odd byte ends the file.
  Write(SPECIAL_CODE_FILE, FileOf({0x5715, 0x0041, 0xE001}) + "\x01");
  // Deleting rereads the file first, so 0xE001, written after the load, appears in the list, and
  // the stray odd byte is not written back.
  m_table.DeleteCode(0x0041);
  EXPECT_EQ(Bytes(SPECIAL_CODE_FILE), FileOf({0x5715, 0xE001}));
  EXPECT_EQ(CodesOf(m_table), (std::vector<WORD>{0x5715, 0xE001}));
  Write(SPECIAL_CODE_FILE, FileOf({0x5715, 0xE001, 0xE002}) + "\x01");
  // Adding appends to the file as it was reread, 0xE002 included. The list only gains 0x0042, so
  // it no longer matches the file.
  m_table.AddCode(0x0042);
  EXPECT_EQ(Bytes(SPECIAL_CODE_FILE), FileOf({0x5715, 0xE001, 0xE002, 0x0042}))
      << "the new entry lands whole, after every entry of the file";
  EXPECT_EQ(CodesOf(m_table), (std::vector<WORD>{0x5715, 0xE001, 0x0042})) << "the list only appends";
}

TEST_F(Table, AddingKeepsTheCurrentEntryLoadingAndDeletingDropIt) {
  Write(SPECIAL_CODE_FILE, FileOf({0x5715, 0x0041}));
  m_table.LoadCodes();
  Paint();
  // The second entry's text top is at column 1 × 20 + 10 = 30 and row top 4.
  Click(30, 4);
  EXPECT_EQ(m_table.GetCurrentCode(), 0x0041);
  m_table.AddCode(0x0042);
  EXPECT_EQ(m_table.GetCurrentCode(), 0x0041);
  // Deleting another code than the current one still clears the current code.
  m_table.DeleteCode(0x0042);
  EXPECT_EQ(m_table.GetCurrentCode(), 0);
  // Painted again before the click, as picking uses the places that painting sets.
  Paint();
  Click(10, 4);
  EXPECT_EQ(m_table.GetCurrentCode(), 0x5715);
  m_table.LoadCodes();
  EXPECT_EQ(m_table.GetCurrentCode(), 0);
}

TEST_F(Table, AFileThatCannotBeUsedChangesNothingAndSaysSo) {
  const std::string before = FileOf({0x5715});
  struct Case {
    const char* name;
    bool oversized;
  } cases[] = {{"held by another writer", false}, {"over 16 MiB", true}};
  // In the oversized case another writer holds an unrelated file, so the failure comes from the
  // size alone.
  for (const Case& c : cases) {
    Write(SPECIAL_CODE_FILE, before);
    m_table.LoadCodes();
    ASSERT_EQ(CodesOf(m_table), (std::vector<WORD>{0x5715}));
    std::string held;
    {
      if (c.oversized) WriteOversized(SPECIAL_CODE_FILE);
      held = Summary(SPECIAL_CODE_FILE);
      HeldByAnotherWriter other(c.oversized ? "unrelated.dat" : SPECIAL_CODE_FILE);
      // Cleared for each case, so the count of three below belongs to this case only.
      m_boxes.m_boxes.clear();
      m_table.AddCode(0x0041);
      m_table.DeleteCode(0x5715);
      // A failed add or delete leaves the list untouched, but a failed load empties it.
      EXPECT_EQ(CodesOf(m_table), (std::vector<WORD>{0x5715})) << c.name;
      m_table.LoadCodes();
      EXPECT_TRUE(m_table.GetEntries().empty()) << c.name;
    }
    // `other` has been released by now. The file still matches its summary taken before the
    // failing calls.
    EXPECT_EQ(Summary(SPECIAL_CODE_FILE), held) << c.name;
    // One box each for the add, the delete and the load, in that order.
    ASSERT_EQ(m_boxes.m_boxes.size(), 3u) << c.name;
    EXPECT_EQ(m_boxes.m_boxes[0].text, Gbk("添加失败！\n错误原因：打开文件 [ SpecialCode.dat ] 失败。"));
    EXPECT_EQ(m_boxes.m_boxes[1].text, Gbk("删除失败！\n错误原因：打开文件 [ SpecialCode.dat ] 失败。"));
    EXPECT_EQ(m_boxes.m_boxes[2].text, Gbk("打开文件 [ SpecialCode.dat ] 失败。"));
    for (const auto& box : m_boxes.m_boxes) {
      EXPECT_EQ(box.caption, Gbk("错误"));
      EXPECT_EQ(box.type, static_cast<UINT>(MB_OK));
    }
  }
}

TEST_F(Table, AttachedItPlacesItselfWhateverTheItemSaid) {
  RECT r;
  m_table.GetWindowRect(&r);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.right - r.left, 320);
  EXPECT_EQ(r.bottom - r.top, 100);
  // 320 pixels over cells 20 wide gives 16 columns.
  EXPECT_EQ(CBrowsCode::ColumnsOf(320), 16);
}

// The painting with the system font (16 pixels high, so a code's text top
// is (25 - 16) / 2 = 4 in its row).
TEST_F(Table, PaintsTheGridTheCodesAndTheCurrentOneEnlarged) {
  std::vector<WORD> codes;
  // Seventeen codes, so exactly one wraps to the second row.
  for (WORD i = 0; i < 17; ++i) codes.push_back(static_cast<WORD>(0x4E00 + i));
  Write(SPECIAL_CODE_FILE, FileOf(codes));
  m_table.LoadCodes();
  std::vector<PlatformDrawCall> calls = Paint();
  std::vector<RECT> rectangles;
  std::vector<std::vector<POINT>> lines;
  std::vector<PlatformDrawCall> texts;
  for (const PlatformDrawCall& c : calls) {
    if (c.kind == PLATFORM_DRAW_RECTANGLE) rectangles.push_back(c.rect);
    if (c.kind == PLATFORM_DRAW_LINETO) lines.push_back(c.points);
    if (c.kind == PLATFORM_DRAW_EXTTEXTOUTW) texts.push_back(c);
    // The border and the grid lines are all drawn with a one-pixel solid black pen.
    if (c.kind == PLATFORM_DRAW_RECTANGLE || c.kind == PLATFORM_DRAW_LINETO) {
      EXPECT_EQ(c.penColor, RGB(0, 0, 0));
      EXPECT_EQ(c.penWidth, 1);
      EXPECT_EQ(c.penStyle, PS_SOLID);
    }
  }
  ASSERT_EQ(rectangles.size(), 1u);
  EXPECT_EQ(rectangles[0].right, 320);
  EXPECT_EQ(rectangles[0].bottom, 100);
  // Rows at 0, 25, 50, 75 across, then columns at 0, 20, ... 300 down.
  ASSERT_EQ(lines.size(), 4u + 16u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(lines[static_cast<size_t>(k)][0].y, 25 * k);
    EXPECT_EQ(lines[static_cast<size_t>(k)][1].x, 320);
  }
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(lines[static_cast<size_t>(4 + k)][0].x, 20 * k);
    EXPECT_EQ(lines[static_cast<size_t>(4 + k)][1].y, 100);
  }
  // Sixteen columns; the 17th code starts the second row.
  ASSERT_EQ(texts.size(), 17u);
  // A text's x is its cell's centre, drawn with TA_CENTER. For example, i = 16 is column 0, so x =
  // 10, and it sits in row 1, so y = 4 + 25 = 29.
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].wideText, std::vector<WCHAR>{codes[i]});
    EXPECT_EQ(texts[i].x, static_cast<int>(i % 16) * 20 + 10) << i;
    EXPECT_EQ(texts[i].y, i < 16 ? 4 : 29) << i;
    EXPECT_EQ(texts[i].textAlign, static_cast<UINT>(TA_CENTER | TA_TOP));
    EXPECT_EQ(texts[i].bkMode, TRANSPARENT);
  }

  // The second row's first code picked: a 72 by 50 box around (10, 29 + 8),
  // its shadow two pixels deep, the code 48 high in 宋体 above its place.
  Click(10, 29);
  ASSERT_EQ(m_table.GetCurrentIndex(), 16);
  calls = Paint();
  rectangles.clear();
  lines.clear();
  texts.clear();
  for (const PlatformDrawCall& c : calls) {
    if (c.kind == PLATFORM_DRAW_RECTANGLE) rectangles.push_back(c.rect);
    if (c.kind == PLATFORM_DRAW_LINETO) lines.push_back(c.points);
    if (c.kind == PLATFORM_DRAW_EXTTEXTOUTW) texts.push_back(c);
  }
  // The box is centred on (10, 37): left 10 − 36 = −26, right 46, top 37 − 25 = 12, bottom 62.
  ASSERT_EQ(rectangles.size(), 2u);
  EXPECT_EQ(rectangles[1].left, -26);
  EXPECT_EQ(rectangles[1].right, 46);
  EXPECT_EQ(rectangles[1].top, 12);
  EXPECT_EQ(rectangles[1].bottom, 62);
  // The four shadow lines follow the twenty grid lines. They are the box's bottom and right edges,
  // then the same edges again one pixel down and to the right.
  ASSERT_EQ(lines.size(), 20u + 4u);
  const std::vector<std::vector<POINT>> shadow = {
      {{-26, 62}, {46, 62}}, {{46, 62}, {46, 12}}, {{-25, 63}, {47, 63}}, {{47, 63}, {47, 13}}};
  for (size_t k = 0; k < shadow.size(); ++k)
    for (size_t p = 0; p < 2; ++p) {
      EXPECT_EQ(lines[20 + k][p].x, shadow[k][p].x) << k;
      EXPECT_EQ(lines[20 + k][p].y, shadow[k][p].y) << k;
    }
  // The 17 grid texts come first, then the enlarged code last.
  ASSERT_EQ(texts.size(), 18u);
  const PlatformDrawCall& big = texts.back();
  EXPECT_EQ(big.wideText, std::vector<WCHAR>{codes[16]});
  EXPECT_EQ(big.x, 10);
  // 29 − (48 − 16) / 2 = 13, so the 48-pixel glyph rises 16 pixels above its place.
  EXPECT_EQ(big.y, 29 - (48 - 16) / 2);
  EXPECT_EQ(big.font.lfHeight, 48);
  EXPECT_EQ(std::string(big.font.lfFaceName), Gbk("宋体"));
  EXPECT_EQ(big.font.lfWeight, 0);
  EXPECT_EQ(big.font.lfCharSet, 0);
  EXPECT_EQ(PlatformLiveGdiObjectCount(), 0) << "the pen and the font are deleted";
}

TEST_F(Table, OnlyCellsMeetingTheClientAreaAreDrawnAllArePlaced) {
  // Seventy codes: only four rows of sixteen meet the 100-pixel client area.
  std::vector<WORD> codes(70, 0x5715);
  Write(SPECIAL_CODE_FILE, FileOf(codes));
  m_table.LoadCodes();
  int drawn = 0;
  for (const PlatformDrawCall& c : Paint()) drawn += c.kind == PLATFORM_DRAW_EXTTEXTOUTW ? 1 : 0;
  EXPECT_EQ(drawn, 64) << "four rows of sixteen";
  const CBrowsCode::Entry& last = m_table.GetEntries().back();
  EXPECT_TRUE(last.placed);
  // Index 69 is column 69 % 16 = 5 and row 69 / 16 = 4, so it is placed at (110, 104), below the
  // area, though never drawn.
  EXPECT_EQ(last.x, 5 * 20 + 10);
  EXPECT_EQ(last.y, 4 + 4 * 25);
}

TEST_F(Table, PickingMeasuresFromTheTextTopStrictlyWithinTheDistances) {
  Write(SPECIAL_CODE_FILE, FileOf({0x5715, 0x0041}));
  m_table.LoadCodes();
  Click(10, 4);
  // Before the first paint no entry has a place, so a click picks nothing.
  EXPECT_EQ(m_table.GetCurrentIndex(), -1) << "nothing is placed before the first paint";
  Paint();
  // The second entry's text top is at (30, 4).
  struct Case {
    int dx, dy;
    int picked;
  } cases[] = {{0, 0, 1},   {9, 11, 1},  {-9, -4, 1}, {10, 0, -1}, {-10, 0, -1},
               {0, 12, -1}, {0, -12, -1}, {9, 12, -1}};
  // An entry is picked only when |dx| < 10 and |dy| < 12 from its text top: 9 and 11 pick it,
  // while 10 and 12 in either direction do not.
  for (const Case& c : cases) {
    Click(30 + c.dx, 4 + c.dy);
    EXPECT_EQ(m_table.GetCurrentIndex(), c.picked) << c.dx << ", " << c.dy;
  }
  // The first click picks entry 0, so the second click shows that a miss resets the pick to −1.
  Click(10, 4);
  Click(200, 80);
  EXPECT_EQ(m_table.GetCurrentIndex(), -1) << "a click on no entry picks none";
}

}  // namespace
