// Deleting, the clipboard, case conversion and the cells as text.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ViewEditFixture.h"
#include "platform/ime.h"
#include "platform/memory.h"
#include "testing/TessinCells.h"
#include "zentor/VkClassify.h"
#include "zentor/VkTessin.h"

namespace {

using viewtest::EditViews;

}  // namespace

TEST_F(EditViews, DeleteAndBackspace) {
  struct Case {
    const char* name;
    const char* text;
    int width;  // of the view: narrow ones wrap
    int anchor, caret;
    CVkPos caretPos;  // used when anchor is -1
    UINT key, repeat;
    BOOL readOnly;
    const char* after;
    int changes, beeps;
  } cases[] = {
      {"Delete at the end of the text", "abc", 300, 3, 3, {}, VK_DELETE, 1, FALSE, "abc", 0, 0},
      {"Backspace at the start", "abc", 300, 0, 0, {}, VK_BACK, 1, FALSE, "abc", 0, 0},
      {"Delete takes the code after the caret", "abc", 300, 1, 1, {}, VK_DELETE, 1, FALSE, "ac", 1, 0},
      {"Backspace the code before", "abc", 300, 1, 1, {}, VK_BACK, 1, FALSE, "bc", 1, 0},
      {"a repeat of three", "abcdef", 300, 1, 1, {}, VK_DELETE, 3, FALSE, "aef", 3, 0},
      {"Backspace repeated past the start", "abcdef", 300, 2, 2, {}, VK_BACK, 5, FALSE, "cdef", 2, 0},
      {"a selection, either way round", "abcdef", 300, 4, 1, {}, VK_DELETE, 1, FALSE, "aef", 1, 0},
      {"Backspace of a selection", "abcdef", 300, 1, 4, {}, VK_BACK, 1, FALSE, "aef", 1, 0},
      {"Backspace after a line break joins the paragraphs", "ab\ncd", 300, -1, 0, {1, 0}, VK_BACK, 1, FALSE,
       "abcd", 1, 0},
      {"Delete at the end of a wrapped line takes the next line's first code", "aaaa bbbb cccc", 60, -1, 0,
       {0, -1}, VK_DELETE, 1, FALSE, "aaaabbbb cccc", 1, 0},
      {"read-only: a beep per repeat", "abcdef", 300, 1, 1, {}, VK_DELETE, 3, TRUE, "abcdef", 0, 3},
      {"read-only Backspace", "abcdef", 300, 1, 3, {}, VK_BACK, 2, TRUE, "abcdef", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a.MoveWindow(0, 0, c.width, 200);
    SetText(c.text);
    if (c.anchor >= 0) {
      Select(a, c.anchor, c.caret);
    } else {
      // Column -1: the end of a line that wraps ("aaaa", the space begins the next).
      CVkPos pos = c.caretPos;
      if (pos.Column < 0) {
        int start = 0, count = 0, brk = 0;
        a.Layout.GetLineInfo(pos.Line, &start, &count, nullptr, &brk);
        ASSERT_EQ(count, 4);
        ASSERT_EQ(brk, 0);
        pos.Column = count;
        ASSERT_EQ(a.Layout.PosToOffset(pos), a.Layout.PosToOffset(CVkPos(pos.Line + 1, 0)));
      }
      a.SetSel(pos, pos, FALSE, nullptr);
    }
    a.ReadOnly = c.readOnly;
    PlatformScriptedMessageBoxes boxes;
    PlatformPressKey(a.GetSafeHwnd(), c.key, c.repeat);
    EXPECT_EQ(Text(), c.after);
    EXPECT_EQ(a.Changes, c.changes);
    EXPECT_EQ(boxes.m_beeps.size(), static_cast<size_t>(c.beeps));
    a.ReadOnly = FALSE;
  }
  EXPECT_FALSE(a.HandleDeleteKey('A', 1));
  EXPECT_FALSE(a.HandleDeleteKey(VK_INSERT, 1));
}

TEST_F(EditViews, DeleteSelectionAndRange) {
  SetText("abcdef");
  Select(a, 2, 2);
  a.DeleteSelection();  // empty: nothing
  EXPECT_EQ(Text(), "abcdef");
  a.DeleteRange(a.Layout.OffsetToPos(4), a.Layout.OffsetToPos(1));
  EXPECT_EQ(Text(), "aef");
  EXPECT_EQ(Sel(a), std::make_pair(1, 1));
  // DeleteRange does not ask read-only; DeleteSelection beeps.
  a.ReadOnly = TRUE;
  PlatformScriptedMessageBoxes boxes;
  Select(a, 0, 1);
  a.DeleteSelection();
  EXPECT_EQ(Text(), "aef");
  EXPECT_EQ(boxes.m_beeps.size(), 1u);
  a.DeleteRange(CVkPos(0, 0), CVkPos(0, 1));
  EXPECT_EQ(Text(), "ef");
}

TEST_F(EditViews, ConvertCase) {
  struct Case {
    int mode, from, to;
    const char* after;
  } cases[] = {
      {CVkWTextView::CaseUpper, 2, 11, "hELLO WORLD"},
      {CVkWTextView::CaseLower, 0, 5, "hello wORLD"},
      {CVkWTextView::CaseCapitalize, 0, 11, "Hello World"},
      // Inside a word its first selected letter begins no word: small.
      {CVkWTextView::CaseCapitalize, 2, 11, "hEllo World"},
      {CVkWTextView::CaseCapitalize, 11, 6, "hELLO World"},
      {CVkWTextView::CaseInvert, 0, 11, "Hello World"},
      {CVkWTextView::CaseUpper, 3, 3, "hELLO wORLD"},  // no selection
      {4, 0, 11, "hELLO wORLD"},                       // no such mode
      {-1, 0, 11, "hELLO wORLD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.from) + " " + std::to_string(c.to));
    SetText("hELLO wORLD");
    Select(a, c.from, c.to);
    a.ReadOnly = TRUE;  // not asked
    a.ConvertCase(c.mode);
    a.ReadOnly = FALSE;
    EXPECT_EQ(Text(), c.after);
    if (std::string(c.after) != "hELLO wORLD") {
      const int end = std::max(c.from, c.to);
      EXPECT_EQ(Sel(a), std::make_pair(end, end));  // after the range, nothing selected
      EXPECT_EQ(a.Changes, 1);
      a.Undo();
      EXPECT_EQ(Text(), "hELLO wORLD");
    }
  }
}

TEST(CodesToString, ExactlyTheConvertedBytes) {
  std::string out = "old";
  std::vector<tagVkCode> empty(3);  // empty cells write nothing
  CVkWTextView::CodesToString(VKTEXT_DEFAULT, empty.data(), 3, &out);
  EXPECT_EQ(out, "");
  out = "old";
  CVkWTextView::CodesToString(VKTEXT_DEFAULT, nullptr, 0, &out);
  EXPECT_EQ(out, "");
  std::vector<tagVkCode> cells = viewtest::Cells("a\tb\nc");
  cells.insert(cells.begin() + 1, tagVkCode{});
  CVkWTextView::CodesToString(VKTEXT_DEFAULT, cells.data(), static_cast<int>(cells.size()), &out);
  EXPECT_EQ(out, "a\tb\r\nc");
  CVkWTextView::CodesToString(VKTEXT_DEFAULT, cells.data(), 1, nullptr);  // nowhere to write: nothing
}

TEST_F(EditViews, CopyAndPasteBetweenTwoViewsKeepCodesAndFontNames) {
  Open(b);
  const int font = g_ExtFontTable.AddExtFont("Symbols of the test");
  ASSERT_GE(font, 0);
  tagVkCode symbol{};
  symbol.Type = VKCODE_EXTFONT;
  symbol.SubType = static_cast<BYTE>(font);
  symbol.Code = 0x41;
  VkCodeSetVaryCode(symbol);
  VkCodeSetKind(symbol);
  VkCodeSetProperty(symbol);
  std::vector<tagVkCode> cells =
      TessinCells("x" + MongolianEscape(0x20) + MongolianEscape(0x21) + MongolianEscape(0x22) + " y");
  cells.insert(cells.begin() + 1, symbol);
  SetCells(cells);
  const std::vector<tagVkCode> before(doc.GetCodeBuffer().GetAt(0), doc.GetCodeBuffer().GetAt(0) + doc.GetCodeCount());
  const int n = doc.GetCodeCount();
  Select(a, 1, n - 2);  // the symbol and the Mongolian word
  a.Copy();
  std::string expected;
  CVkWTextView::CodesToString(doc.GetTextKind(), before.data() + 1, n - 3, &expected);
  EXPECT_EQ(PlatformClipboardText(), expected);
  EXPECT_NE(expected.find("Symbols of the test"), std::string::npos);  // the name travels with the code
  Select(b, n, n);
  b.Paste();
  ASSERT_EQ(doc.GetCodeCount(), 2 * n - 3);
  for (int i = 0; i < n - 3; ++i) {
    const tagVkCode& copied = *doc.GetCodeBuffer().GetAt(n + i);
    const tagVkCode& source = before[static_cast<size_t>(1 + i)];
    // (Packed fields are copied out, never bound to references.)
    EXPECT_EQ(int{copied.Type}, int{source.Type}) << i;
    EXPECT_EQ(int{copied.SubType}, int{source.SubType}) << i;
    EXPECT_EQ(int{copied.Code}, int{source.Code}) << i;
    EXPECT_EQ(int{copied.VaryCode}, int{source.VaryCode}) << i;
  }
  EXPECT_EQ(Sel(b), std::make_pair(2 * n - 3, 2 * n - 3));
  EXPECT_TRUE(a.CanPaste());
}

TEST_F(EditViews, ABusyClipboardChangesNothing) {
  Open(b);
  SetText("abcdef");
  PlatformSetClipboardText("XY");
  // Another window holds the clipboard open.
  ASSERT_TRUE(OpenClipboard(b.GetSafeHwnd()));
  Select(a, 1, 3);
  a.Copy();
  a.Cut();
  a.Paste();
  EXPECT_EQ(Text(), "abcdef");
  EXPECT_EQ(Sel(a), std::make_pair(1, 3));
  CloseClipboard();
  EXPECT_EQ(PlatformClipboardText(), "XY");
  // The test hook's busy clipboard likewise.
  for (void (CVkWTextView::*op)() : {&CVkWTextView::Copy, &CVkWTextView::Cut, &CVkWTextView::Paste}) {
    PlatformFailClipboardOpens(1);
    (a.*op)();
    EXPECT_EQ(Text(), "abcdef");
    EXPECT_EQ(PlatformClipboardText(), "XY");
  }
  // A block the clipboard refuses is freed (the fixture counts the blocks),
  // and Cut keeps the selection.
  PlatformFailClipboardSets(1);
  a.Cut();
  EXPECT_EQ(Text(), "abcdef");
  EXPECT_EQ(PlatformClipboardText(), "");  // emptied before the refusal
  EXPECT_EQ(a.Changes, 0);
  // The clipboard was closed on every path: it opens for anyone.
  ASSERT_TRUE(OpenClipboard(nullptr));
  CloseClipboard();
}

TEST_F(EditViews, CutCopyAndPaste) {
  SetText("abcdef");
  Select(a, 4, 1);
  EXPECT_TRUE(a.CanCopy());
  a.Cut();
  EXPECT_EQ(Text(), "aef");
  EXPECT_EQ(PlatformClipboardText(), "bcd");
  Select(a, 3, 3);
  a.Paste();
  EXPECT_EQ(Text(), "aefbcd");
  EXPECT_EQ(Sel(a), std::make_pair(6, 6));
  // Pasting over a selection replaces it; one undo brings it back.
  Select(a, 0, 2);
  a.Paste();
  EXPECT_EQ(Text(), "bcdfbcd");
  a.Undo();
  EXPECT_EQ(Text(), "aefbcd");
  // An empty selection copies nothing: the clipboard keeps its text.
  Select(a, 2, 2);
  EXPECT_FALSE(a.CanCopy());
  EXPECT_FALSE(a.CopyToClipboard());
  EXPECT_EQ(PlatformClipboardText(), "bcd");

  // Read-only: Cut and Paste beep and change nothing, Copy copies.
  a.ReadOnly = TRUE;
  PlatformScriptedMessageBoxes boxes;
  Select(a, 0, 2);
  a.Cut();
  a.Paste();
  EXPECT_EQ(Text(), "aefbcd");
  EXPECT_EQ(PlatformClipboardText(), "bcd");
  EXPECT_EQ(boxes.m_beeps.size(), 2u);
  a.Copy();
  EXPECT_EQ(PlatformClipboardText(), "ae");
}

namespace {

// The clipboard's formats in its order.
std::vector<UINT> ClipboardFormats() {
  std::vector<UINT> formats;
  if (!OpenClipboard(nullptr)) return formats;
  for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) formats.push_back(f);
  CloseClipboard();
  return formats;
}

// The cells of the document as (type, script, code, vary code).
std::vector<std::vector<int>> Shaped(CVkWTextDoc& doc) {
  std::vector<std::vector<int>> cells;
  for (int i = 0; i < doc.GetCodeCount(); ++i) {
    const tagVkCode* c = doc.GetCodeBuffer().GetAt(i);
    cells.push_back({int{c->Type}, int{c->Script}, int{c->Code}, int{c->VaryCode}});
  }
  return cells;
}

}  // namespace

TEST_F(EditViews, OtherProgramsReadAndGiveTheMongolianLettersAsUnicode) {
  Open(b);
  // Latin, Mongolian letters (one with its first variation selector folded
  // into it, one of the Manchu script), the narrow no-break space, ZWNJ and
  // ZWJ, and Chinese.
  const std::string zhong = "\xD6\xD0";
  SetCells(TessinCells("x" + MongolianEscape(0x2E) + MongolianEscape(0x20, 0x0B) + MongolianEscape(0xAD) +
                       MongolianEscape(0x1E) + MongolianEscape(0x44, 0, VKSCRIPT_MANCHU) + MongolianEscape(0x1F) +
                       zhong + "b"));
  const int n = doc.GetCodeCount();
  ASSERT_EQ(n, 9) << "a cell for each character";
  const std::vector<std::vector<int>> copied = Shaped(doc);
  Select(a, 0, n);
  a.Copy();
  EXPECT_EQ(PlatformClipboardUnicode(), u"x\u182E\u1820\u180B\u202F\u200C\u1844\u200D\u4E2Db");
  EXPECT_EQ(ClipboardFormats(), (std::vector<UINT>{CF_TEXT, CF_UNICODETEXT}));
  // Pasted here, the bytes put first are read: the script stays, which
  // Unicode does not carry.
  Select(b, n, n);
  b.Paste();
  std::vector<std::vector<int>> twice = copied;
  twice.insert(twice.end(), copied.begin(), copied.end());
  EXPECT_EQ(Shaped(doc), twice);

  // Another program's Unicode text only: the letters become Mongolian cells
  // (of the traditional script), shaped as the same characters written by
  // the document.
  SetCells(TessinCells("x" + MongolianEscape(0x2E) + MongolianEscape(0x20) + MongolianEscape(0x0B) +
                       MongolianEscape(0xAD) + MongolianEscape(0x1E) + MongolianEscape(0x44) + MongolianEscape(0x1F) +
                       zhong + "b"));
  const std::vector<std::vector<int>> written = Shaped(doc);
  PlatformResetClipboard();
  PlatformSetClipboardUnicode(u"x\u182E\u1820\u180B\u202F\u200C\u1844\u200D\u4E2Db");
  EXPECT_TRUE(a.CanPaste());
  Select(a, 0, doc.GetCodeCount());
  EXPECT_TRUE(a.PasteFromClipboard());
  EXPECT_EQ(Shaped(doc), written);
}

TEST_F(EditViews, PastedBytesOfAnyKind) {
  struct Case {
    const char* name;
    std::string bytes;
    bool raw;  // put as they stand, no zero after them
    const char* after;
  } cases[] = {
      {"only control bytes delete the selection", std::string("\x01\x02", 2), true, "af"},
      {"no zero after the text", "XYZ", true, "aXYZf"},
      {"the text ends at its first zero", std::string("XY\0Z", 4), true, "aXYf"},
      {"length 0", "", true, "af"},
      {"a cut escape is read as far as it goes", "Q\x0E\xFC", true, "aQf"},
      {"a lone lead byte", "R\xB2", true, "aRf"},
      {"line breaks", "1\r\n2", false, "a1\n2f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText("abcdef");
    Select(a, 1, 5);
    if (c.raw)
      PlatformSetClipboardBytes(c.bytes);
    else
      PlatformSetClipboardText(c.bytes);
    EXPECT_TRUE(a.PasteFromClipboard());
    EXPECT_EQ(Text(), c.after);
  }
  // Nothing there, or a handle of no live block: FALSE.
  PlatformResetClipboard();
  EXPECT_FALSE(a.CanPaste());
  EXPECT_FALSE(a.PasteFromClipboard());
  PlatformSetClipboardText("abc");
  ASSERT_TRUE(OpenClipboard(nullptr));
  GlobalFree(GetClipboardData(CF_TEXT));  // freed behind the clipboard's back
  CloseClipboard();
  EXPECT_FALSE(a.PasteFromClipboard());
  PlatformResetClipboard();
}

namespace {

// Runs the operation with the next allocation failing; whether it threw
// the framework's memory exception.
bool ThrowsWhenMemoryRunsOut(const std::function<void()>& operation) {
  bool thrown = false;
  PlatformFailNextAllocations(1);
  try {
    operation();
  } catch (CMemoryException* e) {
    thrown = true;
    e->Delete();
  }
  PlatformFailNextAllocations(0);
  return thrown;
}

}  // namespace

TEST_F(EditViews, AMemoryExceptionLeavesTheClipboardClosedAndAsItWas) {
  SetText("abcdef");
  PlatformSetClipboardText("kept");
  Select(a, 1, 4);
  // The conversion's block cannot be had: the exception goes on out, and
  // the clipboard is closed and keeps its text.
  EXPECT_TRUE(ThrowsWhenMemoryRunsOut([this] { a.Copy(); }));
  EXPECT_EQ(PlatformClipboardText(), "kept");
  ASSERT_TRUE(OpenClipboard(nullptr));
  CloseClipboard();
  // Cut after such a copy deletes nothing.
  EXPECT_TRUE(ThrowsWhenMemoryRunsOut([this] { a.Cut(); }));
  EXPECT_EQ(Text(), "abcdef");
  // Paste: the cells' block cannot be had; the clipboard's block is
  // unlocked again.
  EXPECT_TRUE(ThrowsWhenMemoryRunsOut([this] { a.Paste(); }));
  EXPECT_EQ(Text(), "abcdef");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GlobalFlags(GetClipboardData(CF_TEXT)) & 0xFF, 0u);
  CloseClipboard();
}
