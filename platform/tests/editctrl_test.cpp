// The edit and up-down controls, notifications offered to the child that
// sent them, the combo box's selection and the dialog's data exchange.
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/codepage.h"
#include "platform/editctrl.h"
#include "platform/gdi.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/msgloop.h"
#include "platform/richedit.h"
#include "uifont.h"

namespace {

// A parent that logs the notifications that reach its own handler and
// answers them with `m_answer`.
class LoggingParent : public CWnd {
 public:
  // Each notification's lParam is read as an NMUPDOWN and its copy is appended to m_seen.
  // Returning TRUE marks it handled, and *result carries m_answer back to the control that sent
  // it.
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override {
    // The whole NMUPDOWN is copied, not only its header. This relies on the up-down control being
    // the only child in these tests that notifies this parent.
    m_seen.push_back(*reinterpret_cast<const NMUPDOWN*>(lParam));
    *result = m_answer;
    return TRUE;
  }
  // The notifications in the order they arrived. The test checks the count, the first entry and
  // back().
  std::vector<NMUPDOWN> m_seen;
  // Per the test, zero lets a click move the position and non-zero keeps it where it was.
  LRESULT m_answer = 0;
};

// An up-down control that takes its own notifications when told to.
class TakingSpin : public CSpinButtonCtrl {
 public:
  // Each offer is counted in m_offered. While m_take is false, the notification goes on to the
  // base class, and the parent's OnNotify still sees it. While m_take is true, the control answers
  // m_result itself, and the parent's m_seen does not grow (it stays at 2 in the test).
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    ++m_offered;
    if (!m_take) return CSpinButtonCtrl::OnChildNotify(message, wParam, lParam, result);
    *result = m_result;
    return TRUE;
  }
  // Counts every offer, whether the control took the notification or passed it on.
  int m_offered = 0;
  bool m_take = false;
  // The answer given while m_take is set: 1 keeps the position, 0 lets the click move it.
  LRESULT m_result = 0;
};

TEST(UpDown, ClicksNotifyAndMoveOnlyWhenAllowed) {
  LoggingParent parent;
  ASSERT_TRUE(parent.Create("Static", "", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
  TakingSpin spin;
  ASSERT_TRUE(spin.Create("msctls_updown32", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 11, 16}, &parent, 207));
  int lower = 0, upper = 0;
  spin.GetRange32(lower, upper);
  EXPECT_EQ(lower, 100);  // the default range is reversed
  EXPECT_EQ(upper, 0);

  // Under the reversed default range 100..0, up means -1. So from 10, one up click notifies with
  // iPos 10 and iDelta -1, and the position becomes 9.
  spin.SetPos32(10);
  ASSERT_TRUE(spin.ClickArrow(TRUE));
  ASSERT_EQ(parent.m_seen.size(), 1u);
  EXPECT_EQ(parent.m_seen[0].hdr.code, UDN_DELTAPOS);
  EXPECT_EQ(parent.m_seen[0].hdr.idFrom, 207u);
  EXPECT_EQ(parent.m_seen[0].hdr.hwndFrom, spin.GetSafeHwnd());
  // iPos is the position before the move; the new position is iPos + iDelta.
  EXPECT_EQ(parent.m_seen[0].iPos, 10);
  EXPECT_EQ(parent.m_seen[0].iDelta, -1);  // up under the reversed range
  EXPECT_EQ(spin.GetPos32(), 9);
  EXPECT_EQ(spin.m_offered, 1);

  // A parent answering non-zero keeps the position.
  parent.m_answer = 1;
  // Down would move 9 to 10, but the parent answers 1, so the position stays at 9.
  spin.ClickArrow(FALSE);
  EXPECT_EQ(spin.GetPos32(), 9);
  parent.m_answer = 0;

  // The child that takes its notification decides alone.
  spin.m_take = true;
  spin.m_result = 1;
  spin.ClickArrow(FALSE);
  EXPECT_EQ(parent.m_seen.size(), 2u);
  EXPECT_EQ(spin.GetPos32(), 9);
  spin.m_result = 0;
  // With m_result 0 the click goes through: down under the reversed range is +1, so 9 becomes 10.
  spin.ClickArrow(FALSE);
  EXPECT_EQ(spin.GetPos32(), 10);
  spin.m_take = false;

  // A range in order: up raises, and the ends hold.
  spin.SetRange32(INT_MIN, INT_MAX);
  spin.SetPos32(INT_MAX);
  spin.ClickArrow(TRUE);
  EXPECT_EQ(parent.m_seen.back().iDelta, 1);
  EXPECT_EQ(spin.GetPos32(), INT_MAX);
  // Arrow keys only with UDS_ARROWKEYS.
  spin.SendMessage(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(spin.GetPos32(), INT_MAX);
  spin.ModifyStyle(0, UDS_ARROWKEYS);
  spin.SendMessage(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(spin.GetPos32(), INT_MAX - 1);

  // The buddy: the previous one answered, a window that went is none.
  auto* edit = new CEdit;
  ASSERT_TRUE(edit->Create("Edit", "", WS_CHILD, RECT{0, 0, 10, 10}, &parent, 206));
  // SetBuddy returns the previous buddy, which is none at first.
  EXPECT_EQ(spin.SetBuddy(edit), nullptr);
  EXPECT_EQ(spin.GetBuddy(), edit);
  EXPECT_EQ(spin.SetBuddy(nullptr), edit);
  spin.SetBuddy(edit);
  // After the buddy window is destroyed, GetBuddy reports none rather than the stale pointer, and
  // clearing the buddy then returns nullptr.
  delete edit;
  EXPECT_EQ(spin.GetBuddy(), nullptr);
  EXPECT_EQ(spin.SetBuddy(nullptr), nullptr);
}

TEST(Edit, LimitSelectionTextAndTyping) {
  // Each refused keystroke shows up as an entry in boxes.m_beeps, which the test counts.
  PlatformScriptedMessageBoxes boxes;
  CWnd parent;
  ASSERT_TRUE(parent.Create("Static", "", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
  CEdit edit;
  ASSERT_TRUE(edit.Create("Edit", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 60, 14}, &parent, 206));
  EXPECT_EQ(edit.GetLimitText(), 32767u);
  // A limit of 0 does not mean "nothing". It becomes the largest limit, 0x7FFFFFFE.
  edit.SetLimitText(0);
  EXPECT_EQ(edit.GetLimitText(), 0x7FFFFFFEu);
  edit.SetLimitText(5);

  edit.SetWindowText("abc");
  struct Sel {
    int start, end, wantStart, wantEnd;
  } sels[] = {{0, -1, 0, 3}, {2, 1, 1, 2}, {-5, 99, 0, 3}, {1, 1, 1, 1}, {-1, 0, 1, 1}};
  for (const Sel& s : sels) {
    edit.SetSel(s.start, s.end);
    // The -9 sentinels show whether GetSel wrote both outputs.
    int a = -9, b = -9;
    edit.GetSel(a, b);
    EXPECT_EQ(a, s.wantStart) << s.start << "," << s.end;
    EXPECT_EQ(b, s.wantEnd) << s.start << "," << s.end;
  }
  // Typing replaces the selection; without ES_NUMBER letters are fine.
  edit.SetSel(1, 2);
  // "b" is selected, so typing 'X' replaces it.
  edit.Type('X');
  EXPECT_EQ(edit.GetWindowText(), "aXc");
  // Backspace removes the byte before the caret, the 'X', leaving "ac" with the caret at 1.
  edit.Type('\b');
  EXPECT_EQ(edit.GetWindowText(), "ac");
  // Typing at caret 1 under limit 5: "adc", "adec", "adefc". The 'g' would make six bytes, so it
  // is refused with one beep.
  for (char c : std::string("defg")) edit.Type(c);
  EXPECT_EQ(edit.GetWindowText(), "adefc");  // the fifth byte fills the limit, the sixth is refused
  EXPECT_EQ(boxes.m_beeps.size(), 1u);
  // Under ES_NUMBER, 'x' is refused with the second beep. '7' replaces the whole selection.
  edit.ModifyStyle(0, ES_NUMBER);
  edit.SetSel(0, -1);
  edit.Type('x');
  edit.Type('7');
  EXPECT_EQ(edit.GetWindowText(), "7");
  EXPECT_EQ(boxes.m_beeps.size(), 2u);

  // Room for two bytes and the terminator.
  char small[3];
  // WM_SETTEXT ignores the typing limit of 5 and stores all 8 bytes.
  EXPECT_EQ(edit.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("12345678")), TRUE);  // past the limit: set whole
  EXPECT_EQ(edit.SendMessage(WM_GETTEXTLENGTH), 8);
  // With a 3-byte buffer, WM_GETTEXT copies 2 bytes plus NUL and returns the count copied, not the
  // full length.
  EXPECT_EQ(edit.SendMessage(WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 2);
  EXPECT_STREQ(small, "12");
}

// ---- The edit's keys, mouse and clipboard ----

// One thing the user does to an edit: a key (with Shift and Ctrl held as
// given) or a typed byte.
struct EditInput {
  enum Kind { kKey, kChar } kind;
  // A virtual-key code for kKey, or the typed byte for kChar.
  UINT code;
  bool shift = false;
  bool ctrl = false;
};
// Aggregate initialisation leaves shift and ctrl false.
EditInput Key(UINT vk) { return {EditInput::kKey, vk}; }
EditInput ShiftKey(UINT vk) { return {EditInput::kKey, vk, true}; }
EditInput CtrlKey(UINT vk) { return {EditInput::kKey, vk, false, true}; }
EditInput CtrlShiftKey(UINT vk) { return {EditInput::kKey, vk, true, true}; }
EditInput Char(BYTE c) { return {EditInput::kChar, c}; }

// Sets Shift and Ctrl before sending, so the edit reads the modifiers from the key state during
// the message. Releases every key afterwards, so the next input starts with none held. lParam 1 is
// a repeat count of one.
void Apply(CEdit& edit, const EditInput& in) {
  PlatformSetKeyState(VK_SHIFT, in.shift ? TRUE : FALSE);
  PlatformSetKeyState(VK_CONTROL, in.ctrl ? TRUE : FALSE);
  // Ctrl shortcuts such as Ctrl+A, C, X and V are sent as control bytes (0x01, 0x03, 0x18, 0x16)
  // through WM_CHAR, not as key-downs.
  edit.SendMessage(in.kind == EditInput::kKey ? WM_KEYDOWN : WM_CHAR, in.code, 1);
  PlatformReleaseAllKeys();
}

// The selection as EM_GETSEL answers it.
std::pair<int, int> SelOf(CEdit& edit) {
  // The 99 sentinels show whether EM_GETSEL filled both outputs.
  DWORD start = 99, end = 99;
  edit.SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return {static_cast<int>(start), static_cast<int>(end)};
}

// An edit in a parent that counts the changes it is told of.
class EditFixture : public ::testing::Test {
 protected:
  class Parent : public CWnd {
   public:
    // Only EN_CHANGE, carried in HIWORD(wParam) of WM_COMMAND, is counted. Every command is
    // reported as handled.
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
      if (HIWORD(wParam) == EN_CHANGE) ++changes;
      return TRUE;
    }
    int changes = 0;
  };
  void SetUp() override {
    // Each test starts from a known empty clipboard.
    PlatformResetClipboard();
    ASSERT_TRUE(parent.Create("Static", "", WS_VISIBLE, RECT{0, 0, 300, 100}, nullptr, 0));
    ASSERT_TRUE(edit.Create("Edit", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 20}, &parent, 206));
  }
  void TearDown() override {
    // Clears any key state that a failed Apply may have left set, so it cannot leak into the next
    // test.
    PlatformReleaseAllKeys();
    PlatformResetClipboard();
  }
  // The text with the anchor and caret placed.
  void Start(const std::string& text, int anchor, int caret) {
    // The text is set before the selection, because the selection is clamped to the text that is
    // present.
    edit.SetWindowText(text.c_str());
    edit.SetSel(anchor, caret);
    // Reset after setting the text, so changes counts only what the case's inputs do.
    parent.changes = 0;
  }
  PlatformScriptedMessageBoxes boxes;
  Parent parent;
  // Members are destroyed in reverse order, so the edit goes before its parent.
  CEdit edit;
};

const std::string kZhong = "\xD6\xD0";  // a double-byte character of code page 936

TEST_F(EditFixture, KeysMoveTheCaretExtendTheSelectionAndEdit) {
  // One run of inputs from a starting text and selection. wantStart/wantEnd are the ordered
  // selection and wantCaret is the moving end.
  struct Case {
    const char* what;
    std::string text;
    int anchor, caret;
    std::vector<EditInput> inputs;
    std::string wantText;
    int wantStart, wantEnd, wantCaret;
  } cases[] = {
      {"Delete at the start", "255", 0, 0, {Key(VK_DELETE)}, "55", 0, 0, 0},
      {"Home, Shift+End, typing", "255", 1, 1, {Key(VK_HOME), ShiftKey(VK_END), Char('2'), Char('4'), Char('0')},
       "240", 3, 3, 3},
      {"End then Backspace", "255", 0, 0, {Key(VK_END), Char('\b'), Char('4')}, "254", 3, 3, 3},
      {"Left and Right step", "abc", 0, 0, {Key(VK_RIGHT), Key(VK_RIGHT), Key(VK_LEFT)}, "abc", 1, 1, 1},
      {"Left stops at the start", "abc", 0, 0, {Key(VK_LEFT)}, "abc", 0, 0, 0},
      {"Shift+Left twice from the end", "255", 3, 3, {ShiftKey(VK_LEFT), ShiftKey(VK_LEFT)}, "255", 1, 3, 1},
      {"Shift+Right back over the anchor", "abcd", 2, 2, {ShiftKey(VK_LEFT), ShiftKey(VK_RIGHT), ShiftKey(VK_RIGHT)},
       "abcd", 2, 3, 3},
      {"Shift+Home from the middle", "abcd", 2, 2, {ShiftKey(VK_HOME)}, "abcd", 0, 2, 0},
      {"Left collapses a selection to its start", "abcd", 1, 3, {Key(VK_LEFT)}, "abcd", 1, 1, 1},
      {"Right collapses a selection to its end", "abcd", 3, 1, {Key(VK_RIGHT)}, "abcd", 3, 3, 3},
      {"Ctrl+Right by words", "ab cd ef", 0, 0, {CtrlKey(VK_RIGHT), CtrlKey(VK_RIGHT)}, "ab cd ef", 6, 6, 6},
      {"Ctrl+Left by words", "ab cd ef", 8, 8, {CtrlKey(VK_LEFT), CtrlKey(VK_LEFT)}, "ab cd ef", 3, 3, 3},
      {"Ctrl+Shift+Left selects a word", "ab cd", 5, 5, {CtrlShiftKey(VK_LEFT)}, "ab cd", 3, 5, 3},
      {"Delete removes the selection", "hello", 1, 4, {Key(VK_DELETE)}, "ho", 1, 1, 1},
      {"Backspace removes the selection", "hello", 4, 1, {Char('\b')}, "ho", 1, 1, 1},
      {"Backspace at the start", "ab", 0, 0, {Char('\b')}, "ab", 0, 0, 0},
      {"Delete at the end", "ab", 2, 2, {Key(VK_DELETE)}, "ab", 2, 2, 2},
      {"typing replaces the selection", "hello", 1, 4, {Char('X')}, "hXo", 2, 2, 2},
      {"Ctrl+A selects everything", "hello", 2, 2, {Char(0x01)}, "hello", 0, 5, 5},
      {"Ctrl+A then typing", "hello", 2, 2, {Char(0x01), Char('z')}, "z", 1, 1, 1},
      {"a double-byte character is one step right", "a" + kZhong + "b", 1, 1, {Key(VK_RIGHT)},
       "a" + kZhong + "b", 3, 3, 3},
      {"and one step left", "a" + kZhong + "b", 3, 3, {ShiftKey(VK_LEFT)}, "a" + kZhong + "b", 1, 3, 1},
      {"Backspace removes both its bytes", "a" + kZhong + "b", 3, 3, {Char('\b')}, "ab", 1, 1, 1},
      {"Delete removes both its bytes", "a" + kZhong + "b", 1, 1, {Key(VK_DELETE)}, "ab", 1, 1, 1},
      {"typed as its two bytes", "ab", 1, 1, {Char(0xD6), Char(0xD0), Key(VK_LEFT)}, "a" + kZhong + "b", 1, 1, 1},
  };
  // Every case starts again from its own text, so cases do not depend on each other.
  for (const Case& c : cases) {
    Start(c.text, c.anchor, c.caret);
    for (const EditInput& in : c.inputs) Apply(edit, in);
    EXPECT_EQ(edit.GetWindowText(), c.wantText) << c.what;
    EXPECT_EQ(SelOf(edit), std::make_pair(c.wantStart, c.wantEnd)) << c.what;
    EXPECT_EQ(edit.GetCaret(), c.wantCaret) << c.what;
    // An EN_CHANGE must arrive exactly when the text differs. Moves and refused deletions at
    // either end send none.
    EXPECT_EQ(parent.changes > 0, c.wantText != c.text) << c.what;
  }
  // None of these inputs is refused, so no case beeps.
  EXPECT_TRUE(boxes.m_beeps.empty());
}

TEST_F(EditFixture, SelectionMessagesKeepDoubleByteCharactersWhole) {
  // The text is four bytes: 'a', the two bytes of kZhong, and 'b'.
  Start("a" + kZhong + "b", 0, 0);
  struct Case {
    int start, end, wantStart, wantEnd, wantCaret;
  } cases[] = {
      {0, -1, 0, 4, 4},  // all
      {2, 2, 1, 1, 1},   // inside the pair: before it
      {4, 2, 1, 4, 1},   // the caret at the start
      {-1, 3, 1, 1, 1},  // -1: the selection goes, the caret stays
  };
  for (const Case& c : cases) {
    // EM_SETSEL takes the start in wParam and the end in lParam. A boundary inside the pair is
    // moved to the pair's start, byte 1.
    edit.SendMessage(EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
    EXPECT_EQ(SelOf(edit), std::make_pair(c.wantStart, c.wantEnd)) << c.start << "," << c.end;
    EXPECT_EQ(edit.GetCaret(), c.wantCaret) << c.start << "," << c.end;
  }
  // EM_REPLACESEL puts text at the selection and tells the parent.
  edit.SetSel(1, 3);
  // The selection 1..3 is exactly the pair, so "xyz" replaces it and the caret ends after the
  // insert, at 4.
  edit.SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("xyz"));
  EXPECT_EQ(edit.GetWindowText(), "axyzb");
  EXPECT_EQ(SelOf(edit), std::make_pair(4, 4));
  EXPECT_EQ(parent.changes, 1);
}

TEST_F(EditFixture, ClipboardNumbersLimitAndReadOnly) {
  struct Case {
    const char* what;
    DWORD style;
    UINT limit;
    std::string text;
    int anchor, caret;
    std::string clipboardBefore;
    std::vector<EditInput> inputs;
    std::string wantText;
    std::string wantClipboard;
    size_t wantBeeps;
  } cases[] = {
      {"Ctrl+C copies", 0, 100, "hello", 0, 2, "old", {Char(0x03)}, "hello", "he", 0},
      {"Ctrl+Insert copies", 0, 100, "hello", 3, 5, "old", {CtrlKey(VK_INSERT)}, "hello", "lo", 0},
      {"Ctrl+C without a selection keeps the clipboard", 0, 100, "hello", 2, 2, "old", {Char(0x03)}, "hello", "old",
       0},
      {"Ctrl+X cuts", 0, 100, "hello", 1, 3, "old", {Char(0x18)}, "hlo", "el", 0},
      {"Shift+Delete cuts", 0, 100, "hello", 1, 3, "old", {ShiftKey(VK_DELETE)}, "hlo", "el", 0},
      {"Ctrl+V pastes over the selection", 0, 100, "hello", 1, 4, "XY", {Char(0x16)}, "hXYo", "XY", 0},
      {"Shift+Insert pastes", 0, 100, "ab", 2, 2, "cd", {ShiftKey(VK_INSERT)}, "abcd", "cd", 0},
      {"a paste stops at a line break", 0, 100, "", 0, 0, "one\r\ntwo", {Char(0x16)}, "one", "one\r\ntwo", 0},
      {"a double-byte character is copied whole", 0, 100, "a" + kZhong, 0, 3, "", {Char(0x03)}, "a" + kZhong,
       "a" + kZhong, 0},
      {"ES_NUMBER refuses a letter", ES_NUMBER, 100, "12", 2, 2, "", {Char('x'), Char('3')}, "123", "", 1},
      {"ES_NUMBER refuses a paste with a letter", ES_NUMBER, 100, "12", 2, 2, "3a", {Char(0x16)}, "12", "3a", 1},
      {"ES_NUMBER takes a paste of digits", ES_NUMBER, 100, "12", 2, 2, "34", {Char(0x16)}, "1234", "34", 0},
      {"the limit refuses typing", 0, 3, "abc", 3, 3, "", {Char('d')}, "abc", "", 1},
      {"typing over a selection fits the limit", 0, 3, "abc", 0, 1, "", {Char('d')}, "dbc", "", 0},
      {"the limit cuts a paste", 0, 4, "ab", 2, 2, "cdef", {Char(0x16)}, "abcd", "cdef", 1},
      {"the limit never splits a pair", 0, 4, "ab", 2, 2, "c" + kZhong + kZhong, {Char(0x16)}, "abc",
       "c" + kZhong + kZhong, 1},
      {"read-only refuses typing and cutting", ES_READONLY, 100, "abc", 0, 3, "", {Char('x'), Char(0x18)}, "abc",
       "", 2},
      {"read-only still copies and moves", ES_READONLY, 100, "abc", 0, 0, "", {ShiftKey(VK_END), Char(0x03)},
       "abc", "abc", 0},
  };
  for (const Case& c : cases) {
    // Both ES_NUMBER and ES_READONLY are cleared before the case's style is added, so neither
    // carries over from an earlier case.
    edit.ModifyStyle(ES_NUMBER | ES_READONLY, c.style);
    // The limit is set before Start, so each case's starting text is measured against its own
    // limit.
    edit.SetLimitText(c.limit);
    Start(c.text, c.anchor, c.caret);
    PlatformSetClipboardText(c.clipboardBefore);
    // Beeps are counted per case.
    boxes.m_beeps.clear();
    // From the table: limit 4 with "ab" lets only "cd" of "cdef" in and beeps. With a pair after
    // 'c', the pair would need bytes 4 and 5, so only "c" goes in.
    for (const EditInput& in : c.inputs) Apply(edit, in);
    EXPECT_EQ(edit.GetWindowText(), c.wantText) << c.what;
    EXPECT_EQ(PlatformClipboardText(), c.wantClipboard) << c.what;
    EXPECT_EQ(boxes.m_beeps.size(), c.wantBeeps) << c.what;
  }
  // The clipboard messages do as the keys.
  edit.ModifyStyle(ES_NUMBER | ES_READONLY, 0);
  edit.SetLimitText(100);
  Start("hello", 1, 3);
  // Selection 1..3 of "hello", so "el" is copied and the text is unchanged.
  edit.SendMessage(WM_COPY);
  EXPECT_EQ(PlatformClipboardText(), "el");
  edit.SendMessage(WM_CUT);
  EXPECT_EQ(edit.GetWindowText(), "hlo");
  // 'h' is selected, so pasting "el" over it gives "ello".
  edit.SetSel(0, 1);
  edit.SendMessage(WM_PASTE);
  EXPECT_EQ(edit.GetWindowText(), "ello");
  edit.SetSel(1, 3);
  // WM_CLEAR deletes "ll" without copying, so the clipboard still holds "el".
  edit.SendMessage(WM_CLEAR);
  EXPECT_EQ(edit.GetWindowText(), "eo");
  EXPECT_EQ(PlatformClipboardText(), "el");
}

// The left of byte `bytes` of the text as the field paints it: 3 pixels in,
// in the dialog font.
int FieldX(const std::string& text, int bytes) {
  // A memory DC in the dialog font measures the first `bytes` bytes as the field would paint them.
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  dc.SelectObject(platform_ui::DialogFont());
  // A measure of zero bytes is skipped, so byte 0 lies at x 3.
  return 3 + (bytes > 0 ? static_cast<int>(dc.GetTextExtent(text.c_str(), bytes).cx) : 0);
}

TEST_F(EditFixture, TheMousePlacesTheCaretDragsAndSelectsWords) {
  const std::string text = "hello world " + kZhong + "x";
  // One pixel right of the boundary's left, at y 8 inside the 20-pixel-high field. The cases
  // expect this point to map to that boundary.
  auto at = [&](int bytes) { return MAKELONG(FieldX(text, bytes) + 1, 8); };
  struct Step {
    UINT message;
    WPARAM flags;
    int at;  // a byte boundary of the text
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int wantStart, wantEnd, wantCaret;
  } cases[] = {
      {"a click places the caret", {{WM_LBUTTONDOWN, MK_LBUTTON, 3}, {WM_LBUTTONUP, 0, 3}}, 3, 3, 3},
      {"a drag selects", {{WM_LBUTTONDOWN, MK_LBUTTON, 1}, {WM_MOUSEMOVE, MK_LBUTTON, 3}, {WM_MOUSEMOVE, MK_LBUTTON, 8},
        {WM_LBUTTONUP, 0, 8}}, 1, 8, 8},
      {"a drag to the left", {{WM_LBUTTONDOWN, MK_LBUTTON, 8}, {WM_MOUSEMOVE, MK_LBUTTON, 2}, {WM_LBUTTONUP, 0, 2}},
       2, 8, 2},
      {"a move without the button selects nothing",
       {{WM_LBUTTONDOWN, MK_LBUTTON, 1}, {WM_LBUTTONUP, 0, 1}, {WM_MOUSEMOVE, 0, 8}}, 1, 1, 1},
      {"Shift and a click extend", {{WM_LBUTTONDOWN, MK_LBUTTON, 2}, {WM_LBUTTONUP, 0, 2},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 9}, {WM_LBUTTONUP, MK_SHIFT, 9}}, 2, 9, 9},
      {"a double click selects the word", {{WM_LBUTTONDOWN, MK_LBUTTON, 7}, {WM_LBUTTONUP, 0, 7},
        {WM_LBUTTONDBLCLK, MK_LBUTTON, 7}, {WM_LBUTTONUP, 0, 7}}, 6, 11, 11},
      {"a click past the end goes to the end", {{WM_LBUTTONDOWN, MK_LBUTTON, 15}, {WM_LBUTTONUP, 0, 15}}, 15, 15, 15},
      {"a double-byte character is selected whole",
       {{WM_LBUTTONDOWN, MK_LBUTTON, 12}, {WM_MOUSEMOVE, MK_LBUTTON, 14}, {WM_LBUTTONUP, 0, 14}}, 12, 14, 14},
  };
  for (const Case& c : cases) {
    ::SetFocus(nullptr);
    Start(text, 0, 0);
    for (const Step& s : c.steps) {
      LPARAM where = at(s.at);
      // 15 is the text's length (12 + 2 + 1 bytes). Its case clicks at x 190 instead, near the
      // right of the 200-pixel field, to test a click beyond the last character.
      if (s.at == 15) where = MAKELONG(190, 8);
      edit.SendMessage(s.message, s.flags, where);
    }
    EXPECT_EQ(SelOf(edit), std::make_pair(c.wantStart, c.wantEnd)) << c.what;
    EXPECT_EQ(edit.GetCaret(), c.wantCaret) << c.what;
    EXPECT_EQ(CWnd::GetFocus(), &edit) << c.what;
    // Capture taken by a button press must be released by its button-up.
    EXPECT_EQ(::GetCapture(), nullptr) << c.what;
  }
  // A click between the bytes of a pair lands on one side of it.
  Start(text, 0, 0);
  // Halfway between the pair's left (byte 12) and its right (byte 14). Clicks one pixel either
  // side of it must land on 12 or 14, never on 13 inside the pair.
  const int middle = (FieldX(text, 12) + FieldX(text, 14)) / 2;
  for (int x = middle - 1; x <= middle + 1; ++x) {
    edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(x, 8));
    edit.SendMessage(WM_LBUTTONUP, 0, MAKELONG(x, 8));
    EXPECT_NE(edit.GetCaret(), 13) << x;
  }
}

TEST_F(EditFixture, ALongTextScrollsToKeepTheCaretInView) {
  // At 60 pixels wide, the forty 'w's cannot all be shown, so the field must scroll.
  edit.MoveWindow(0, 0, 60, 20);
  const std::string text(40, 'w');
  Start(text, 0, 0);
  RECT client;
  edit.GetClientRect(&client);
  struct Case {
    EditInput key;
    int caret;
  } cases[] = {{Key(VK_END), 40}, {Key(VK_LEFT), 39}, {Key(VK_HOME), 0}, {CtrlKey(VK_RIGHT), 40}};
  for (const Case& c : cases) {
    Apply(edit, c.key);
    ASSERT_EQ(edit.GetCaret(), c.caret);
    const int x = edit.PosFromChar(c.caret);
    EXPECT_GE(x, 0) << c.caret;
    EXPECT_LT(x, client.right) << c.caret;
    // The mouse finds the character where it is shown.
    EXPECT_EQ(edit.CharFromPos(x), c.caret);
  }
  // Scrolled to the end, the start of the text is out of view.
  EXPECT_LT(edit.PosFromChar(0), 0);
}

TEST(ComboBox, SortedListAndSelection) {
  CWnd parent;
  ASSERT_TRUE(parent.Create("Static", "", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
  CComboBox combo;
  ASSERT_TRUE(
      combo.Create("ComboBox", "", WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, RECT{0, 0, 50, 100}, &parent, 1023));
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);
  // AddString returns the index where sorting placed the string. "Alpha" goes before "beta", at 0.
  EXPECT_EQ(combo.AddString("beta"), 0);
  EXPECT_EQ(combo.AddString("Alpha"), 0);
  EXPECT_EQ(combo.SetCurSel(1), 1);  // beta
  // "alphabet" lands at 1 and pushes "beta" to 2. The selection follows the item, not the index.
  EXPECT_EQ(combo.AddString("alphabet"), 1);
  EXPECT_EQ(combo.GetCurSel(), 2);  // still beta, moved down
  EXPECT_EQ(combo.GetWindowText(), "beta");

  // Matching is by prefix with case ignored. Start -1 searches from the top.
  EXPECT_EQ(combo.SelectString(-1, "ALPHA"), 0);  // from the top, case ignored
  EXPECT_EQ(combo.GetWindowText(), "Alpha");
  // The search begins after the given index and wraps round to the start, as the next line shows.
  EXPECT_EQ(combo.SelectString(0, "alpha"), 1);  // after item 0
  EXPECT_EQ(combo.SelectString(1, "alpha"), 0);  // round to the start
  // A failed search returns CB_ERR and leaves the selection as it was.
  EXPECT_EQ(combo.SelectString(-1, "gamma"), CB_ERR);
  EXPECT_EQ(combo.GetCurSel(), 0);  // unchanged
  // SetCurSel(-1) clears the selection, returns CB_ERR and empties the shown text.
  EXPECT_EQ(combo.SetCurSel(-1), CB_ERR);
  EXPECT_EQ(combo.GetWindowText(), "");
  combo.ResetContent();
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);
  EXPECT_EQ(combo.SelectString(-1, ""), CB_ERR);
}

TEST(FontEnumeration, GivesEachFaceItsType) {
  PlatformFontFace raster{"Raster", {GB2312_CHARSET}, FF_MODERN, 32, 255};
  // Only the raster face sets fontType. The other face's default is expected to be reported as
  // TRUETYPE_FONTTYPE.
  raster.fontType = RASTER_FONTTYPE;
  PlatformFontFace trueType{"Outline", {GB2312_CHARSET}, FF_MODERN, 32, 255};
  PlatformSetFontCatalogue({raster, trueType});
  std::vector<std::pair<std::string, DWORD>> seen;
  LOGFONTA all{};
  // DEFAULT_CHARSET asks for faces of every character set.
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExA(
      nullptr, &all,
      [](const LOGFONTA* lf, const TEXTMETRICA*, DWORD type, LPARAM data) {
        // The captureless lambda converts to the callback pointer. The result vector travels
        // through the LPARAM, and returning 1 keeps the enumeration going.
        reinterpret_cast<std::vector<std::pair<std::string, DWORD>>*>(data)->emplace_back(lf->lfFaceName, type);
        return 1;
      },
      reinterpret_cast<LPARAM>(&seen), 0);
  // The catalogue is restored before the checks, so other tests see the usual faces.
  PlatformResetFontCatalogue();
  const std::vector<std::pair<std::string, DWORD>> expected{{"Raster", RASTER_FONTTYPE},
                                                             {"Outline", TRUETYPE_FONTTYPE}};
  EXPECT_EQ(seen, expected);
}

// A dialog whose members go to its controls and back.
const PlatformDialogItem kItems[] = {
    {"ComboBox", nullptr, 10, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 50, 50, nullptr},
    {"Button", "check", 11, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 60, 50, 10, nullptr},
    {"Edit", nullptr, 12, WS_CHILD | WS_VISIBLE, 0, 80, 50, 10, nullptr},
    {"Button", "OK", IDOK, WS_CHILD | WS_VISIBLE, 60, 0, 30, 10, nullptr},
};
// 4711 is the id that ExchangeDialog passes to CDialog, and 4 is the number of kItems.
const PlatformDialogTemplate kTemplate = {4711, "exchange", WS_POPUP, 100, 100, kItems, 4};
PLATFORM_DIALOG_TEMPLATE(kTemplate);

class ExchangeDialog : public CDialog {
 public:
  ExchangeDialog() : CDialog(4711) {}
  std::string m_text;
  int m_check = 0;

 protected:
  // The strings must be in the list before the base's OnInitDialog. The test expects m_text "th"
  // to select "three", which needs "three" to be present when data goes to the controls.
  BOOL OnInitDialog() override {
    auto* combo = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(10));
    combo->AddString("one");
    combo->AddString("three");
    return CDialog::OnInitDialog();
  }
  void DoDataExchange(CDataExchange* dx) override {
    DDX_CBString(dx, 10, m_text);
    // Placed right after the combo box's exchange, so a text longer than 4 bytes fails while
    // saving. The dialog then stays open with the combo box focused.
    DDV_MaxChars(dx, m_text, 4);
    DDX_Check(dx, 11, m_check);
  }
};

TEST(DataExchange, MembersToControlsAndBackWithChecks) {
  PlatformScriptedDialogs dialogs;
  PlatformScriptedMessageBoxes boxes;
  bool loaded = false, stayedOpen = false, combo12 = false;
  dialogs.Script([&](CDialog& d) {
    auto* combo = DYNAMIC_DOWNCAST(CComboBox, d.GetDlgItem(10));
    auto* check = DYNAMIC_DOWNCAST(CButton, d.GetDlgItem(11));
    // "th" loaded as "three" and m_check 1 as checked show that the members reached the controls.
    loaded = combo->GetWindowText() == "three" && check->GetCheck() == BST_CHECKED;
    // combo12 is set when item 12 downcasts to CEdit.
    combo12 = DYNAMIC_DOWNCAST(CEdit, d.GetDlgItem(12)) != nullptr;
    // Five bytes fail the check: the box, and the dialog stays open with
    // the combo box focused.
    combo->SetCurSel(combo->AddString("seven"));
    // The box goes from checked to unchecked, so m_check comes back 0.
    check->Click();
    // "seven" is 5 bytes, so this OK fails DDV_MaxChars, shows one box, and does not end the
    // dialog.
    PlatformClickButton(d, IDOK);
    stayedOpen = !d.IsEnded() && CWnd::GetFocus() == combo;
    combo->SelectString(-1, "one");
    PlatformClickButton(d, IDOK);
  });
  ExchangeDialog dlg;
  dlg.m_text = "th";
  dlg.m_check = 1;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(combo12);
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(boxes.m_boxes.size(), 1u);
  // The box's text is compared after converting the UTF-8 literal to code page 936, the encoding
  // the message box holds.
  EXPECT_EQ(boxes.m_boxes[0].text, PlatformUtf8ToCodePage("请输入不超过 4 个字符。", 936));
  EXPECT_EQ(dlg.m_text, "one");
  EXPECT_EQ(dlg.m_check, 0);
}

TEST(DataExchange, NextControlMessageMovesTheFocusInsideTheDialog) {
  PlatformScriptedDialogs dialogs;
  bool moved = false, ignored = false;
  dialogs.Script([&](CDialog& d) {
    CWnd* edit = d.GetDlgItem(12);
    ::SetFocus(nullptr);
    // Focus is cleared first, so any move is visible. With lParam FALSE, the focus stays nowhere.
    d.SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit->GetSafeHwnd()), FALSE);
    ignored = CWnd::GetFocus() == nullptr;  // lParam FALSE: wParam is no handle
    // With lParam TRUE, wParam is the handle of the control to focus.
    d.SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit->GetSafeHwnd()), TRUE);
    moved = CWnd::GetFocus() == edit;
  });
  ExchangeDialog dlg;
  dlg.DoModal();
  EXPECT_TRUE(ignored);
  EXPECT_TRUE(moved);
}

}  // namespace
