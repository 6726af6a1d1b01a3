// The caret, the selection and navigation; the key composer; every way a
// typed character reaches the text; the insert messages.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <string>
#include <vector>

#include "ViewCells.h"
#include "ViewFixture.h"
#include "kesmo/CodeBuffer.h"
#include "kesmo/VkWTextView.h"
#include "platform/frame.h"
#include "platform/ime.h"
#include "platform/msgbox.h"
#include "platform/statusbar.h"
#include "testing/DocumentView.h"
#include "zentor/VkClassify.h"

#if defined(__SANITIZE_ADDRESS__)
#define TYPING_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TYPING_TEST_ASAN 1
#endif
#endif
#ifdef TYPING_TEST_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using viewtest::ViewWithDocument;

// The bytes held in allocated blocks now, the process's whole heap (the
// sanitizer's allocator when it replaces the C library's).
size_t HeapBytesInUse() {
#ifdef TYPING_TEST_ASAN
  // Under the address sanitizer, its allocator holds the heap, so its own count is used.
  return __sanitizer_get_current_allocated_bytes();
#else
  // With glibc, uordblks counts the bytes in ordinary allocated chunks and hblkhd the bytes in
  // mmapped blocks, so their sum is all the memory in use.
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

// The text as one byte a cell (the low byte of each code), '\n' for breaks.
std::string Text(CVkWTextDoc& doc) {
  std::string s;
  CCodeBuffer& b = doc.GetCodeBuffer();
  for (int i = 0; i < b.GetCount(); ++i) {
    // A line break becomes '\n', a WDBC cell becomes its code in decimal in brackets (0xB2E2 gives
    // [45794]), a VKCODE_MONGOLIAN cell becomes its code in angle brackets (0x41 gives <65>), and
    // any other cell becomes its low byte.
    const tagVkCode* c = b.GetAt(i);
    if (c->Type == VKCODE_CONTROL && c->SubType == VKSUB_LINEBREAK)
      s += '\n';
    else if (c->Type == VKCODE_WDBC)
      s += "[" + std::to_string(c->Code) + "]";
    else if (c->Type == VKCODE_MONGOLIAN)
      s += "<" + std::to_string(c->Code) + ">";
    else
      s += static_cast<char>(c->Code & 0xFF);
  }
  return s;
}

// Holds Ctrl and Shift for one scope; the destructor releases every key, so no key stays held into
// the next case.
class HeldKeys {
 public:
  HeldKeys(bool ctrl, bool shift) {
    PlatformSetKeyState(VK_CONTROL, ctrl);
    PlatformSetKeyState(VK_SHIFT, shift);
  }
  ~HeldKeys() { PlatformReleaseAllKeys(); }
};

// A view as the control's edit view will be: read-only and overwrite on
// request, and a default procedure that inserts an unmarked WM_CHAR and
// takes WM_IME_CHAR itself.
class CEditLikeView : public CVkWTextView {
 public:
  BOOL IsReadOnly() override { return ReadOnly; }
  BOOL IsOverwriteMode() override { return Overwrite; }
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CHAR) {
      // An unmarked WM_CHAR was passed on by OnChar without being inserted, so it is inserted here
      // with the low 16 bits of lParam as its repeat count. CHAR_TAKEN means OnChar already
      // inserted it, so it is only counted.
      if (PassedOnCharMark == CHAR_UNMARKED) {
        HandleTypedChar(static_cast<BYTE>(wParam), static_cast<UINT>(lParam & 0xFFFF));
        ++Changed;
      } else if (PassedOnCharMark == CHAR_TAKEN) {
        ++Changed;  // the text changed once, in OnChar
      }
      return 0;
    }
    if (message == WM_IME_CHAR) {
      // Changed is counted only when HandleImeChar reports an insertion.
      if (HandleImeChar(wParam, lParam)) ++Changed;
      return 0;
    }
    return CVkWTextView::DefWindowProc(message, wParam, lParam);
  }
  BOOL ReadOnly = FALSE;
  BOOL Overwrite = FALSE;
  // Counts text changes, so a test can tell that one character made exactly one change.
  int Changed = 0;
};

struct EditLike : testsupport::DocumentWithView<CEditLikeView> {
  explicit EditLike(int width = 300, int height = 200) { Show(RECT{0, 0, width, height}); }
  void SetText(const std::string& text) {
    std::vector<tagVkCode> cells = viewtest::Cells(text);
    // Replaces the whole text: it deletes GetCodeCount codes from offset 0 and pastes the new
    // cells.
    doc.EditCodes(EDITOP_PASTE, 0, doc.GetCodeCount(), 0, cells.data(), static_cast<int>(cells.size()), &view, TRUE);
  }
};

// The physical key that makes the logical move `logical` in the view's
// orientation.
UINT PhysicalKey(const CVkWTextView& v, UINT logical) {
  // Searches the four arrow keys for the one that the view maps to the logical move. If no arrow
  // key maps to it, the logical key is returned unchanged.
  for (UINT k = VK_LEFT; k <= VK_DOWN; ++k)
    if (v.MapArrowKey(k) == logical) return k;
  return logical;
}

}  // namespace

// ---- Selection, caret and navigation ----

TEST(Navigation, KeysInEveryOrientation) {
  // Bit 1 of orientation is the first SetProStyle argument and bit 0 the second, so all four
  // combinations are run, each on a fresh view and document.
  for (int orientation = 0; orientation < 4; ++orientation) {
    ViewWithDocument t(300, 300);
    CVkWTextView& v = t.view;
    v.SetProStyle(orientation >= 2, orientation & 1);
    t.SetText("abc def\nghijklm\nno");
    struct Case {
      UINT key;  // logical
      bool ctrl, shift;
      CVkPos from;
      CVkPos anchor, caret;
      bool keepsGoal;
    } cases[] = {
        {VK_RIGHT, false, false, {0, 1}, {0, 2}, {0, 2}, false},
        {VK_RIGHT, false, true, {0, 1}, {0, 1}, {0, 2}, false},
        {VK_LEFT, false, false, {1, 0}, {0, 7}, {0, 7}, false},
        {VK_RIGHT, true, false, {0, 1}, v.Layout.WordRightPos({0, 1}), v.Layout.WordRightPos({0, 1}), false},
        {VK_LEFT, true, true, {0, 6}, {0, 6}, v.Layout.WordLeftPos({0, 6}), false},
        {VK_DOWN, false, false, {0, 2}, {1, 2}, {1, 2}, true},
        {VK_UP, false, true, {1, 3}, {1, 3}, {0, 3}, true},
        {VK_UP, false, false, {0, 3}, {0, 3}, {0, 3}, false},  // line 0: stays, no goal made
        {VK_DOWN, false, false, {2, 1}, {2, 1}, {2, 1}, false},
        {VK_HOME, false, false, {1, 4}, {1, 0}, {1, 0}, false},
        {VK_END, false, true, {1, 4}, {1, 4}, {1, 7}, false},
        {VK_HOME, true, true, {1, 4}, {1, 4}, {0, 0}, false},
        {VK_END, true, false, {0, 0}, {2, 2}, {2, 2}, false},
        {VK_UP, true, true, {1, 4}, {1, 4}, {1, 4}, false},    // Ctrl+Up: Shift ignored, collapsed
        {VK_DOWN, true, false, {0, 2}, {1, 2}, {1, 2}, false},  // on the first line shown: moves with the text
    };
    for (const Case& c : cases) {
      // Each case resets the selection and the scroll position, so no case depends on the one
      // before.
      v.SetSel(c.from, c.from, FALSE, nullptr);
      v.ScrollPos = POINT{0, 0};
      HeldKeys keys(c.ctrl, c.shift);
      // Only arrow keys are translated; Home, End and the others mean the same in every
      // orientation.
      const UINT key = c.key >= VK_LEFT && c.key <= VK_DOWN ? PhysicalKey(v, c.key) : c.key;
      EXPECT_TRUE(v.MoveCaretByKey(key, 1));
      const std::string what = std::to_string(orientation) + " key " + std::to_string(c.key) + " ctrl " +
                               std::to_string(c.ctrl) + " shift " + std::to_string(c.shift);
      EXPECT_TRUE(v.Anchor == c.anchor) << what << " anchor " << v.Anchor.Line << "," << v.Anchor.Column;
      EXPECT_TRUE(v.Caret == c.caret) << what << " caret " << v.Caret.Line << "," << v.Caret.Column;
      // A GoalExtent of -1 means no goal. A vertical move keeps the extent of the column it
      // started from.
      EXPECT_EQ(v.GoalExtent != -1, c.keepsGoal) << what;
      if (c.keepsGoal) {
        EXPECT_EQ(v.GoalExtent, v.ColumnToExtent(c.from)) << what;
      }
      if (c.key == VK_DOWN && c.ctrl) {
        EXPECT_EQ(v.ScrollPos.y, 1) << what;
      }
    }
    // Any other key: nothing.
    const CVkPos before = v.Caret;
    // A key that is not a move returns FALSE and leaves the caret where it was.
    EXPECT_FALSE(v.MoveCaretByKey('A', 1));
    EXPECT_TRUE(v.Caret == before);
  }
}

TEST(Navigation, TheGoalExtentCrossesAShortLine) {
  ViewWithDocument t(300, 300);
  CVkWTextView& v = t.view;
  t.SetText("abcdefgh\nab\nabcdefgh");
  v.SetSel(CVkPos(0, 6), CVkPos(0, 6), FALSE, nullptr);
  v.MoveCaretByKey(VK_DOWN, 1);
  EXPECT_TRUE(v.Caret == CVkPos(1, 2));
  v.MoveCaretByKey(VK_DOWN, 1);
  EXPECT_TRUE(v.Caret == CVkPos(2, 6));  // back at its column
  v.MoveCaretByKey(VK_UP, 2);            // repeat count 2
  EXPECT_TRUE(v.Caret == CVkPos(0, 6));
  const int goal = v.GoalExtent;
  v.MoveCaretByKey(VK_UP, 1);  // on line 0: the caret stays, the goal is kept
  EXPECT_TRUE(v.Caret == CVkPos(0, 6));
  EXPECT_EQ(v.GoalExtent, goal);
  // Lost after Left, a click (any SetSel) and an edit.
  struct Case {
    const char* name;
    void (*lose)(ViewWithDocument&);
  } cases[] = {
      {"left", [](ViewWithDocument& w) { w.view.MoveCaretByKey(VK_LEFT, 1); }},
      {"click", [](ViewWithDocument& w) { w.view.SetSel(CVkPos(1, 2), CVkPos(1, 2), FALSE, nullptr); }},
      {"edit",
       [](ViewWithDocument& w) {
         std::vector<tagVkCode> x = viewtest::Cells("z");
         // The text "abcdefgh\nab\nabcdefgh" is 8+1+2+1+8 = 20 codes, so this types at the very
         // end.
         w.doc.EditCodes(EDITOP_TYPE, 20, 0, 20, x.data(), 1, &w.view, TRUE);
       }},
  };
  for (const Case& c : cases) {
    // Each case first makes a goal by moving down from (0,6), so that losing it can be seen.
    v.SetSel(CVkPos(0, 6), CVkPos(0, 6), FALSE, nullptr);
    v.MoveCaretByKey(VK_DOWN, 1);
    EXPECT_NE(v.GoalExtent, -1) << c.name;
    c.lose(t);
    EXPECT_EQ(v.GoalExtent, -1) << c.name;
  }
}

TEST(Navigation, PageStepsFollowTheVisibleLines) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line\n";
  struct Case {
    int height;  // pitch 25
    int visible, step;
  } cases[] = {{25, 1, 1}, {50, 2, 1}, {250, 10, 9}};
  for (const Case& c : cases) {
    ViewWithDocument t(200, c.height);
    CVkWTextView& v = t.view;
    t.SetText(text);
    ASSERT_EQ(v.VisibleLineCount(), c.visible);
    v.SetSel(CVkPos(15, 2), CVkPos(15, 2), FALSE, nullptr);
    const int top = v.ScrollPos.y;
    v.MoveCaretByKey(VK_NEXT, 1);
    EXPECT_EQ(v.Caret.Line, 15 + c.step) << c.height;
    EXPECT_EQ(v.Caret.Column, 2) << c.height;
    EXPECT_GE(v.ScrollPos.y, top + c.step) << c.height;  // the text scrolls with the caret
    v.MoveCaretByKey(VK_PRIOR, 1);
    EXPECT_EQ(v.Caret.Line, 15) << c.height;
    v.SetSel(CVkPos(0, 0), CVkPos(0, 0), FALSE, nullptr);
    v.MoveCaretByKey(VK_PRIOR, 1);  // clamped at line 0
    EXPECT_TRUE(v.Caret == CVkPos(0, 0));
  }
}

TEST(Navigation, SelectAllAndClampedPositions) {
  ViewWithDocument t(300, 200);
  CVkWTextView& v = t.view;
  t.SetText("ab\ncd");
  v.SelectAll();
  EXPECT_TRUE(v.Anchor == CVkPos(0, 0));
  EXPECT_TRUE(v.Caret == v.Layout.GetEndPos());
  // Both ends are clamped into the text; (40,40) becomes the end position.
  v.SetSel(CVkPos(-3, 9), CVkPos(40, 40), FALSE, nullptr);
  EXPECT_TRUE(v.Anchor == v.Layout.ClampPos(CVkPos(-3, 9)));
  EXPECT_TRUE(v.Caret == v.Layout.GetEndPos());
  v.CaretTextStart();
  EXPECT_TRUE(v.Caret == CVkPos(0, 0));
  v.CaretTextEnd();
  EXPECT_TRUE(v.Caret == v.Layout.GetEndPos());
}

// A view of a new document in a frame with a status bar of two panes, as
// the editor shows it.
class ViewInFrame : public ::testing::Test, public testsupport::DocumentWithView<CVkWTextView> {
 protected:
  void SetUp() override {
    // The frame and a two-pane status bar are made first, so the view, created as child 1 of the
    // frame, has a status pane to write to.
    frame.Create(nullptr, "frame");
    ASSERT_TRUE(bar.CreateBar(&frame, 2));
    Show(RECT{0, 0, 200, 100}, WS_CHILD | WS_VISIBLE, &frame, 1);
  }
  // The view's window goes before the frame's.
  void TearDown() override {
    // Closes the document and view pair first, then destroys the view's window.
    Close();
    v.DestroyWindow();
  }

  CFrameWnd frame;
  CStatusBar bar;
  CVkWTextView& v = view;
};

TEST_F(ViewInFrame, TheStatusPaneDescribesTheCodeAfterTheCaret) {
  std::vector<tagVkCode> cells = viewtest::Cells("ab\n");
  doc.EditCodes(EDITOP_PASTE, 0, 0, 0, cells.data(), 3, &v, TRUE);
  // The paste leaves the caret after the last code, where there is no code to describe.
  EXPECT_EQ(bar.GetPaneText(0), "");  // at the end of the text
  v.SetSel(CVkPos(0, 2), CVkPos(0, 2), FALSE, nullptr);
  char expected[VKCODE_DESCRIPTION_SIZE] = {};
  // The expected text is built with the same description call for the code at offset 2, the line
  // break after "ab".
  VkCodeGetDescription(VKTEXT_DEFAULT, *doc.GetCodeBuffer().GetAt(2), &g_ExtFontTable, expected);
  EXPECT_NE(std::string(expected), "");
  EXPECT_EQ(bar.GetPaneText(0), expected);  // the line break
  std::string d;
  // A position past the text gives an empty description.
  v.GetCodeDescription(&d, CVkPos(9, 9));
  EXPECT_EQ(d, "");
}

TEST(Navigation, TheCaretFollowsTheSelectionWhileFocused) {
  ViewWithDocument t(300, 200);
  CVkWTextView& v = t.view;
  t.SetText("abc\ndef");
  v.SetFocus();
  for (const CVkPos& p : {CVkPos(0, 2), CVkPos(1, 1)}) {
    v.SetSel(p, p, FALSE, nullptr);
    PlatformCaret caret{};
    // Each selection change must move the system caret, which the view owns, to CaretOrigin of the
    // new position, 1 pixel wide and one line high.
    ASSERT_TRUE(PlatformGetCaret(&caret));
    const POINT o = v.CaretOrigin(p);
    EXPECT_EQ(caret.owner, v.GetSafeHwnd());
    EXPECT_EQ(caret.position.x, o.x);
    EXPECT_EQ(caret.position.y, o.y);
    EXPECT_TRUE(caret.visible);
    EXPECT_EQ(caret.width, 1);
    EXPECT_EQ(caret.height, v.LineHeight);
    EXPECT_FALSE(caret.grey);
  }
  ::SetFocus(nullptr);
  PlatformCaret caret{};
  // Once focus is gone, no caret exists.
  EXPECT_FALSE(PlatformGetCaret(&caret) && caret.exists);
}

// A long editing session: every caret move updates the caret, the status
// pane and the scroll bars, and none of it may leave memory behind.
TEST_F(ViewInFrame, ManyCaretMovesLeaveTheViewsMemoryWhereItWas) {
  std::vector<tagVkCode> cells = viewtest::Cells("abc\ndef");
  doc.EditCodes(EDITOP_PASTE, 0, 0, 0, cells.data(), static_cast<int>(cells.size()), &v, TRUE);
  v.SetFocus();
  // To the end of the text and back, over the line break.
  auto moves = [&](int n) {
    // The text "abc\ndef" has 7 codes, so 7 Right moves reach the end and 7 Left moves come back
    // to (0,0).
    for (int i = 0; i < n; ++i) v.MoveCaretByKey(i % 14 < 7 ? VK_RIGHT : VK_LEFT, 1);
  };
  // 140 moves are 10 round trips.
  moves(140);  // whatever is made on first use is made now
  ASSERT_TRUE(v.Caret == CVkPos(0, 0));
  // Measured only after the warm-up, so memory made once on first use is not counted against the
  // moves.
  const size_t before = HeapBytesInUse();
  // 7143 round trips of 14 moves each, each ending at (0,0).
  moves(14 * 7143);  // 100,002 moves
  EXPECT_TRUE(v.Caret == CVkPos(0, 0));
  // A byte kept per move would be more than this.
  EXPECT_LT(HeapBytesInUse(), before + 64 * 1024) << "held before the moves: " << before;
  ::SetFocus(nullptr);
}

// ---- The key composer ----

TEST(Composer, BytesMakeCharacters) {
  // Flags for text that is both GBK and Ardel, where a four-byte sequence can form one character.
  const int gbkArdel = VKTEXT_VALID | VKTEXT_ARDEL | VKTEXT_GBK;
  struct Case {
    const char* name;
    int kind;
    std::vector<BYTE> bytes;
    std::vector<int> finishedAfter;  // HasCode after each byte
    BYTE type;
    WORD code;
  } cases[] = {
      {"a Chinese pair", VKTEXT_DEFAULT, {0xB2, 0xE2}, {0, 1}, VKCODE_WDBC, 0xB2E2},
      {"Enter after a stray lead", VKTEXT_DEFAULT, {0xB2, 0x0D}, {0, 1}, VKCODE_CONTROL, 0},  // a break has code 0
      {"a digit after a stray lead", VKTEXT_DEFAULT, {0xB2, 0x31}, {0, 1}, VKCODE_ASCII, 0x31},
      {"an Ardel B-library character", gbkArdel, {0x81, 0x39, 0x81, 0x40}, {0, 0, 0, 1}, VKCODE_BLIB, 0x8140},
      {"81 39 outside Ardel text is no pair", VKTEXT_DEFAULT, {0x81, 0x39}, {0, 1}, VKCODE_ASCII, 0x39},
      {"a single byte", VKTEXT_DEFAULT, {'a'}, {1}, VKCODE_ASCII, 'a'},
  };
  for (const Case& c : cases) {
    CKeyComposer k;
    for (size_t i = 0; i < c.bytes.size(); ++i) {
      k.AddByte(c.bytes[i], c.kind, &g_ExtFontTable);
      // HasCode must stay 0 while a character is still incomplete and turn 1 on the byte that
      // finishes it.
      EXPECT_EQ(k.HasCode, c.finishedAfter[i]) << c.name << " byte " << i;
    }
    EXPECT_EQ(k.Cell.Type, c.type) << c.name;
    EXPECT_EQ(k.Cell.Code, c.code) << c.name;
    // Reset clears both the finished code and any pending lead byte.
    k.Reset();
    EXPECT_EQ(k.HasCode, 0);
    EXPECT_EQ(k.LeadByte, 0);
  }
  CKeyComposer k;
  // A composer that is still empty, so 0x7F is tested as a first byte.
  k.AddByte(0x7F, VKTEXT_DEFAULT, &g_ExtFontTable);
  EXPECT_EQ(k.HasCode, 1);  // 7F is a byte of its own, never a lead
  EXPECT_EQ(k.LeadByte, 0);
}

TEST(Composer, InputMethodCharacters) {
  struct Case {
    const char* name;
    WPARAM wParam;
    LPARAM lParam;
    int hasCode;
    BYTE type, subType, script;
    WORD code;
  } cases[] = {
      {"Mongolian Todo letter", 0x1234, PlatformMongolianImeParam(0x41, 2), 1, VKCODE_MONGOLIAN, 0, VKSCRIPT_TODO,
       0x41},
      {"Mongolian traditional", 0, PlatformMongolianImeParam(0x22, 1), 1, VKCODE_MONGOLIAN, 0,
       VKSCRIPT_TRADITIONAL, 0x22},
      {"Mongolian kind 2", 0, IME_MONGOLIAN_CHAR | (2 << 3) | 1 | (0x41 << 8), 1, VKCODE_NONE, 0, 0, 0x41},
      {"ASCII", 'q', 1, 1, VKCODE_ASCII, 0, 0, 'q'},
      {"Chinese", 0xB0A1, 1, 1, VKCODE_WDBC, VKSUB_CHINESE, 0, 0xB0A1},
      {"GBK symbol", 0xA1A2, 1, 1, VKCODE_WDBC, VKSUB_SYMBOL, 0, 0xA1A2},
      {"Corlin", 0x2041, 0x03, 1, VKCODE_CORLIN, 0x02, 0, 0x2041},
      {"low byte 0", 'q', 0x100, 0, VKCODE_NONE, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CKeyComposer k;
    k.SetImeChar(c.wParam, c.lParam);
    // The "low byte 0" case gives no code; the hand-built "kind 2" parameter gives a code of type
    // VKCODE_NONE.
    EXPECT_EQ(k.HasCode, c.hasCode) << c.name;
    EXPECT_EQ(k.Cell.Type, c.type) << c.name;
    EXPECT_EQ(k.Cell.Code, c.code) << c.name;
    // Script is checked only for VKCODE_MONGOLIAN cells, and SubType only for cells of another
    // known type.
    if (c.type == VKCODE_MONGOLIAN) {
      EXPECT_EQ(k.Cell.Script, c.script) << c.name;
    } else if (c.type != VKCODE_NONE) {
      EXPECT_EQ(k.Cell.SubType, c.subType) << c.name;
    }
  }
}

// ---- Typing into the view ----

TEST(Typing, CharactersThroughOnChar) {
  // Records beeps in place of real message boxes, so a refused edit can be counted.
  PlatformScriptedMessageBoxes boxes;
  struct Case {
    const char* name;
    void (*type)(EditLike&);
    std::string text;
    size_t beeps;
  } cases[] = {
      {"B2 E2 is one character",
       [](EditLike& e) {
         e.view.SendMessage(WM_CHAR, 0xB2, 1);
         e.view.SendMessage(WM_CHAR, 0xE2, 1);
       },
       "xy[45794]", 0},
      {"B2, a click, E2",
       [](EditLike& e) {
         e.view.SendMessage(WM_CHAR, 0xB2, 1);
         e.view.SetSelOffsets(0, 0);
         e.view.SendMessage(WM_CHAR, 0xE2, 1);
       },
       "[45794]xy", 0},
      {"B2 then Enter", [](EditLike& e) {
         // The pending lead byte is dropped, and Enter goes in as a line break.
         e.view.SendMessage(WM_CHAR, 0xB2, 1);
         e.view.SendMessage(WM_CHAR, 0x0D, 1);
       },
       "xy\n", 0},
      {"B2 then 1", [](EditLike& e) {
         e.view.SendMessage(WM_CHAR, 0xB2, 1);
         e.view.SendMessage(WM_CHAR, '1', 1);
       },
       "xy1", 0},
      {"repeat 3 on a", [](EditLike& e) { e.view.SendMessage(WM_CHAR, 'a', 3); }, "xyaaa", 0},
      {"repeat 3 on a Chinese character", [](EditLike& e) {
         // The repeat count does not apply to a two-byte character: the pair goes in once.
         e.view.SendMessage(WM_CHAR, 0xB2, 3);
         e.view.SendMessage(WM_CHAR, 0xE2, 3);
       },
       "xy[45794]", 0},
      {"repeat count 0 is 1", [](EditLike& e) { e.view.SendMessage(WM_CHAR, 'a', 0); }, "xya", 0},
      {"Ctrl held", [](EditLike& e) {
         PlatformSetKeyState(VK_CONTROL, TRUE);
         e.view.SendMessage(WM_CHAR, 'a', 1);
         PlatformReleaseAllKeys();
       },
       "xy", 0},
      {"Alt held", [](EditLike& e) {
         PlatformSetKeyState(VK_MENU, TRUE);
         e.view.SendMessage(WM_CHAR, 'a', 1);
         PlatformReleaseAllKeys();
       },
       "xy", 0},
      {"above a byte", [](EditLike& e) { e.view.SendMessage(WM_CHAR, 0x161, 1); }, "xy", 0},
      {"read-only", [](EditLike& e) {
         e.view.ReadOnly = TRUE;
         e.view.SendMessage(WM_CHAR, 'a', 1);
       },
       "xy", 1},
  };
  for (const Case& c : cases) {
    // A fresh view each time, so no pending lead byte carries over into the next case.
    EditLike e;
    e.SetText("xy");
    boxes.m_beeps.clear();
    c.type(e);
    EXPECT_EQ(Text(e.doc), c.text) << c.name;
    EXPECT_EQ(boxes.m_beeps.size(), c.beeps) << c.name;
  }
}

// Every path a character takes into the text inserts it once.
TEST(Typing, EveryPathInsertsOnce) {
  enum Path { kChar, kKeyboard, kImeToTextView, kImeToEditView, kImeDriver };
  struct Case {
    Path path;
    WORD character;  // a byte, a GBK pair, or 0 for a Mongolian letter
    std::string text;
  } cases[] = {
      {kChar, 'a', "a"},           {kChar, 0xB0A1, "[45217]"},
      {kKeyboard, 'a', "a"},       {kKeyboard, 0xB0A1, "[45217]"},
      {kImeToTextView, 'a', "a"},  {kImeToTextView, 0xB0A1, "[45217]"},
      {kImeToTextView, 0, ""},     // the Mongolian form is no character here
      {kImeToEditView, 'a', "a"},  {kImeToEditView, 0xB0A1, "[45217]"},
      {kImeToEditView, 0, "<65>"}, {kImeDriver, 'a', "a"},
      {kImeDriver, 0xB0A1, "[45217]"},
  };
  for (const Case& c : cases) {
    EditLike edit;
    ViewWithDocument plain(300, 200);
    // The input-method cases that go to the edit view, and the driver cases, need the
    // CEditLikeView default procedure. The other cases use a plain view.
    CVkWTextView& target = c.path == kImeToEditView || c.path == kImeDriver ? edit.view : plain.view;
    CVkWTextDoc& doc = &target == &edit.view ? edit.doc : plain.doc;
    const LPARAM mongolian = PlatformMongolianImeParam(0x41, 2);
    // High byte first, then low byte. A single byte uses only bytes[1].
    const char bytes[2] = {static_cast<char>(c.character >> 8), static_cast<char>(c.character & 0xFF)};
    const bool pair = c.character > 0xFF;
    switch (c.path) {
      case kChar:
        if (pair) target.SendMessage(WM_CHAR, static_cast<BYTE>(bytes[0]), 1);
        target.SendMessage(WM_CHAR, static_cast<BYTE>(bytes[1]), 1);
        break;
      case kKeyboard:
        PlatformTypeText(target.GetSafeHwnd(), pair ? bytes : bytes + 1, pair ? 2 : 1);
        break;
      case kImeToTextView:
      case kImeToEditView:
        // A character of 0 sends the VKCODE_MONGOLIAN parameter with wParam 0. The plain view
        // inserts nothing for it, while the edit view inserts <65>.
        target.SendMessage(WM_IME_CHAR, c.character, c.character ? 1 : mongolian);
        break;
      case kImeDriver: {
        PlatformScriptedIme ime;
        target.SetFocus();
        ime.Script(pair ? std::string(bytes, 2) : std::string(bytes + 1, 1));
        // The scripted input method commits exactly one character, as one message to the focused
        // view: WM_IME_CHAR for a pair, WM_CHAR for one byte.
        EXPECT_TRUE(ime.CommitNext());
        EXPECT_FALSE(ime.CommitNext());
        ASSERT_EQ(ime.m_log.size(), 1u);
        EXPECT_EQ(ime.m_log[0].window, target.GetSafeHwnd());
        EXPECT_EQ(ime.m_log[0].message, static_cast<UINT>(pair ? WM_IME_CHAR : WM_CHAR));
        ::SetFocus(nullptr);
        break;
      }
    }
    EXPECT_EQ(Text(doc), c.text) << c.path << " " << c.character;
    if (&target == &edit.view) {
      // One change for each inserted character, none when nothing went in.
      EXPECT_EQ(edit.view.Changed, c.text.empty() ? 0 : 1) << c.path << " " << c.character;
    }
  }
  // The Mongolian input method through the driver.
  EditLike edit;
  edit.view.SetFocus();
  PlatformScriptedIme ime;
  // Commits a VKCODE_MONGOLIAN letter to the focused view, which takes VKSCRIPT_TODO as its
  // script.
  EXPECT_TRUE(PlatformImeCommitMongolian(0x41, 2));
  EXPECT_EQ(Text(edit.doc), "<65>");
  EXPECT_EQ(edit.doc.GetCodeBuffer().GetAt(0)->Script, VKSCRIPT_TODO);
  ::SetFocus(nullptr);
  // With no focused window there is no receiver, so the commit fails.
  EXPECT_FALSE(PlatformImeCommitMongolian(0x41, 2));  // no focus: nothing sent
  // Outside a dispatch (the control's pre-translation) OnChar inserts once
  // and default processing does nothing.
  edit.view.OnChar('z', 1, 0);
  // A direct OnChar call still inserts the character once, and Changed stays 1.
  EXPECT_EQ(Text(edit.doc), "<65>z");
  EXPECT_EQ(edit.view.Changed, 1);
}

TEST(Typing, OverwriteKeepsTheParagraphBreak) {
  struct Case {
    const char* name;
    CVkPos at;
    BYTE ch;
    UINT repeat;
    std::string text;
    CVkPos caret;
  } cases[] = {
      {"overwrites one", {0, 1}, 'x', 1, "axc\ndef", {0, 2}},
      {"never the break", {0, 2}, 'x', 3, "abxxx\ndef", {0, 5}},
      {"at the end", {1, 3}, 'x', 1, "abc\ndefx", {1, 4}},
      {"Enter moves to a later line", {0, 1}, 0x0D, 5, "abc\ndef", {1, 0}},
      {"Enter on the last line stays", {1, 1}, 0x0D, 1, "abc\ndef", {1, 1}},
  };
  for (const Case& c : cases) {
    EditLike e;
    e.SetText("abc\ndef");
    e.view.Overwrite = TRUE;
    e.view.SetSel(c.at, c.at, FALSE, nullptr);
    e.view.SendMessage(WM_CHAR, c.ch, c.repeat);
    EXPECT_EQ(Text(e.doc), c.text) << c.name;
    EXPECT_TRUE(e.view.Caret == c.caret) << c.name << " " << e.view.Caret.Line << "," << e.view.Caret.Column;
  }
}

// ---- The insert messages ----

TEST(Typing, InsertMessages) {
  PlatformScriptedMessageBoxes boxes;
  struct Case {
    const char* name;
    const char* text;
    int length, split;
    std::string result;
    int caret;
  } texts[] = {
      {"split 0", "pqr", 3, 0, "xpqry", 1},
      {"split at the length", "pqr", 3, 3, "xpqry", 4},
      {"split inside", "pqr", 3, 1, "xpqry", 2},
      {"read for its length, never past it", "pq\0r", 3, 3, "xpqy", 3},
      {"null text", nullptr, 3, 0, "xy", 1},
      {"negative length", "pqr", -1, 0, "xy", 1},
      {"split past the length", "pqr", 3, 4, "xy", 1},
      {"negative split", "pqr", 3, -1, "xy", 1},
  };
  for (const Case& c : texts) {
    EditLike e;
    e.SetText("xy");
    // The caret sits between 'x' and 'y', so an insert lands between them.
    e.view.SetSelOffsets(1, 1);
    CCharBuffer buffer;
    // Eight zeroed bytes, of which four are copied: "pqr" with its terminator, or p, q, 0, r.
    buffer.Text = c.text ? new char[8]() : nullptr;
    if (c.text) std::memcpy(buffer.Text, c.text, 4);
    buffer.Length = c.length;
    buffer.Split = c.split;
    // The caret ends at the insertion point plus Split: split 1 gives 1 + 1 = 2. A null text, a
    // negative length, or a split below 0 or above the length inserts nothing.
    EXPECT_EQ(e.view.SendMessage(g_nMsgInsertText, reinterpret_cast<WPARAM>(&buffer), 0), 0) << c.name;
    EXPECT_EQ(Text(e.doc), c.result) << c.name;
    int a = 0, k = 0;
    e.view.GetSelOffsets(&a, &k);
    if (c.caret > 0) {
      EXPECT_EQ(k, c.caret) << c.name;
    }
  }
  struct CodesCase {
    const char* name;
    int count, advance;
    bool nullCodes;
    std::string result;
  } blocks[] = {
      {"a block", 2, 1, false, "xpqy"},
      {"negative count", -1, 0, false, "xy"},
      {"null cells", 2, 0, true, "xy"},
      {"advance past the count", 2, 3, false, "xy"},
      {"negative advance", 2, -1, false, "xy"},
  };
  for (const CodesCase& c : blocks) {
    EditLike e;
    e.SetText("xy");
    e.view.SetSelOffsets(1, 1);
    CCodeArrayBuffer buffer;
    std::vector<tagVkCode> cells = viewtest::Cells("pq");
    if (!c.nullCodes) {
      // Two cells are allocated, and Count is set apart from them, so a count that disagrees with
      // the cells can be tried.
      buffer.Codes = new tagVkCode[2];
      buffer.Codes[0] = cells[0];
      buffer.Codes[1] = cells[1];
    }
    buffer.Count = c.count;
    buffer.CaretAdvance = c.advance;
    // The caret moves CaretAdvance cells past the insertion point. A negative count, null cells,
    // or an advance below 0 or above the count inserts nothing.
    EXPECT_EQ(e.view.SendMessage(g_nMsgInsertVkCodeText, reinterpret_cast<WPARAM>(&buffer), 0), 0) << c.name;
    EXPECT_EQ(Text(e.doc), c.result) << c.name;
    if (c.result != "xy") {
      int a = 0, k = 0;
      e.view.GetSelOffsets(&a, &k);
      EXPECT_EQ(k, 1 + c.advance) << c.name;
    }
  }
  // Read-only: a beep, nothing changed, 0.
  EditLike e;
  e.SetText("xy");
  e.view.ReadOnly = TRUE;
  boxes.m_beeps.clear();
  CCharBuffer text;
  // Text "pq" of length 2, split 2.
  text.Set("pq", 2, 2);
  CCodeArrayBuffer codes;
  // Builds two cells from "pq" with a caret advance of 1.
  ASSERT_TRUE(codes.SetFromText(VKTEXT_DEFAULT, "pq", 2, 1));
  EXPECT_EQ(codes.Count, 2);
  EXPECT_EQ(codes.CaretAdvance, 1);
  EXPECT_EQ(e.view.SendMessage(g_nMsgInsertText, reinterpret_cast<WPARAM>(&text), 0), 0);
  EXPECT_EQ(e.view.SendMessage(g_nMsgInsertVkCodeText, reinterpret_cast<WPARAM>(&codes), 0), 0);
  EXPECT_EQ(Text(e.doc), "xy");
  // In read-only mode each insert message returns 0, changes nothing and beeps once, so two
  // messages give two beeps.
  EXPECT_EQ(boxes.m_beeps.size(), 2u);
}
