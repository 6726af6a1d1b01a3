// The rich edit control: bytes with a format each, the selection, formats of
// the selection, the change notification, keys, the drop and painting; the
// walk before dispatch; the clipboard and the input context.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/codepage.h"
#include "platform/gdi.h"
#include "platform/imm.h"
#include "platform/memory.h"
#include "platform/paint.h"
#include "platform/richedit.h"

namespace {

class Parent : public CWnd {
 public:
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(wParam);
    return TRUE;
  }
  std::vector<WPARAM> commands;
};

CHARFORMATA Format(DWORD mask, DWORD effects, LONG height, COLORREF colour, BYTE charset, const char* face) {
  CHARFORMATA f{};
  f.cbSize = sizeof f;
  f.dwMask = mask;
  f.dwEffects = effects;
  f.yHeight = height;
  f.crTextColor = colour;
  f.bCharSet = charset;
  std::strncpy(f.szFaceName, face, sizeof f.szFaceName - 1);
  return f;
}

class RichEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_.Create("Static", "", WS_VISIBLE, RECT{0, 0, 300, 100}, nullptr, 1);
    ASSERT_TRUE(edit_.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 30}, &parent_, 0x125));
  }
  CHARRANGE Sel() {
    CHARRANGE r{};
    edit_.SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    return r;
  }
  Parent parent_;
  CRichEditCtrl edit_;
};

// ReplaceSel of the four-byte string leaves the caret at 4, so positions count bytes and the
// two-byte character takes two of them; passing TRUE makes the change undoable, while the later
// FALSE leaves nothing to undo.
TEST_F(RichEdit, SelectionAndReplacementCountBytes) {
  edit_.ReplaceSel("a\xB0\xA1" "b", TRUE);
  EXPECT_EQ(edit_.DisplayBytes(), "a\xB0\xA1" "b");
  EXPECT_EQ(Sel().cpMin, 4);
  EXPECT_TRUE(edit_.SendMessage(EM_CANUNDO));
  // Positions 1 to 3 cover exactly the two bytes of the pair, so "xy" replaces the whole character
  // and the text stays four bytes long.
  edit_.SetSel(1, 3);
  edit_.ReplaceSel("xy", FALSE);
  EXPECT_EQ(edit_.DisplayBytes(), "axyb");
  EXPECT_FALSE(edit_.SendMessage(EM_CANUNDO));
  struct Case {
    LONG a, b, min, max;
  } cases[] = {{0, -1, 0, 4}, {3, 1, 1, 3}, {2, 99, 2, 4}, {-1, 0, 4, 4}};
  for (const Case& c : cases) {
    edit_.SetSel(c.a, c.b);
    EXPECT_EQ(Sel().cpMin, c.min) << c.a << "," << c.b;
    EXPECT_EQ(Sel().cpMax, c.max) << c.a << "," << c.b;
  }
  edit_.SetSel(1, 2);
  edit_.Clear();
  EXPECT_EQ(edit_.DisplayBytes(), "ayb");
  // Three bytes hold two characters and the terminator, so WM_GETTEXT copies "ay" and returns 2,
  // while WM_GETTEXTLENGTH still reports all 3 bytes.
  char out[3];
  EXPECT_EQ(edit_.SendMessage(WM_GETTEXT, sizeof out, reinterpret_cast<LPARAM>(out)), 2);
  EXPECT_STREQ(out, "ay");
  EXPECT_EQ(edit_.SendMessage(WM_GETTEXTLENGTH), 3);
}

TEST_F(RichEdit, FormatsOfTheSelectionAndTheInsertionPoint) {
  edit_.ReplaceSel("ab");
  // At an empty selection the format waits for the next text.
  edit_.SetSelectionCharFormat(Format(CFM_COLOR | CFM_FACE | CFM_CHARSET, 0, 0, RGB(255, 0, 0), 2, "Sym"));
  edit_.ReplaceSel("cd");
  // There is one format per byte, so "abcd" gives four; bytes 0 and 1 keep the default face and
  // automatic colour, and byte 2 ('c') takes the pending format.
  const auto& f = edit_.DisplayFormats();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(std::string(f[0].szFaceName), PlatformUtf8ToCodePage("宋体", 936));
  EXPECT_EQ(f[0].dwEffects & CFE_AUTOCOLOR, static_cast<DWORD>(CFE_AUTOCOLOR));
  EXPECT_EQ(std::string(f[2].szFaceName), "Sym");
  EXPECT_EQ(f[2].crTextColor, RGB(255, 0, 0));
  EXPECT_EQ(f[2].bCharSet, 2);
  EXPECT_EQ(f[2].yHeight, 200);  // not in the mask: kept
  // A selection over two formats reports only what they share.
  edit_.SetSel(1, 3);
  CHARFORMATA got{};
  // The returned mask keeps only the members that are equal over the whole selection; bytes 1 and
  // 2 differ in face, colour and charset but share the height 200.
  const DWORD mask = edit_.GetSelectionCharFormat(got);
  EXPECT_EQ(mask & (CFM_FACE | CFM_COLOR | CFM_CHARSET), 0u);
  EXPECT_EQ(mask & CFM_SIZE, static_cast<DWORD>(CFM_SIZE));
  // Setting it on a selection changes those bytes.
  edit_.SetSelectionCharFormat(Format(CFM_BOLD | CFM_SIZE, CFE_BOLD, 500, 0, 0, ""));
  // Selection 1..3 covers bytes 1 and 2 only, so byte 3 keeps its height of 200.
  EXPECT_EQ(edit_.DisplayFormats()[1].yHeight, 500);
  EXPECT_EQ(edit_.DisplayFormats()[1].dwEffects & CFE_BOLD, static_cast<DWORD>(CFE_BOLD));
  EXPECT_EQ(edit_.DisplayFormats()[3].yHeight, 200);
  // A wrong size is refused.
  CHARFORMATA bad = Format(CFM_SIZE, 0, 1, 0, 0, "");
  bad.cbSize = 10;
  EXPECT_FALSE(edit_.SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&bad)));
}

TEST_F(RichEdit, ChangesAreNotifiedWhenTheMaskAsks) {
  edit_.ReplaceSel("a");
  EXPECT_TRUE(parent_.commands.empty());
  // The first ReplaceSel ran under the default mask and sent nothing; SetEventMask returns the
  // previous mask.
  EXPECT_EQ(edit_.SetEventMask(ENM_CHANGE), static_cast<DWORD>(ENM_NONE));
  edit_.ReplaceSel("b");
  edit_.SetSel(0, 0);  // a selection is no change
  // Only the insertion of "b" produced a command; the notification packs the control id 0x125 in
  // the low word and EN_CHANGE in the high word.
  ASSERT_EQ(parent_.commands.size(), 1u);
  EXPECT_EQ(parent_.commands[0], static_cast<WPARAM>(MAKELONG(0x125, EN_CHANGE)));
}

TEST_F(RichEdit, CaretKeysStepByCodePageCharacter) {
  edit_.ReplaceSel("a\xB0\xA1" "b");
  edit_.SetFocus();
  struct Step {
    UINT key;
    bool shift;
    LONG min, max;
  } steps[] = {{VK_HOME, false, 0, 0},  {VK_RIGHT, false, 1, 1}, {VK_RIGHT, false, 3, 3},
               {VK_LEFT, true, 1, 3},   {VK_LEFT, false, 1, 1},  {VK_END, true, 1, 4},
               {VK_RIGHT, false, 4, 4}, {VK_LEFT, false, 3, 3}};
  for (const Step& s : steps) {
    // The shift state is set before each press, and every key is released afterwards, so each step
    // starts from a clean key state.
    PlatformSetKeyState(VK_SHIFT, s.shift);
    PlatformPressKeyAtFocus(s.key);
    PlatformReleaseAllKeys();
    EXPECT_EQ(Sel().cpMin, s.min) << s.key;
    EXPECT_EQ(Sel().cpMax, s.max) << s.key;
  }
  // The steps left the caret at 3, just after the pair.
  PlatformPressKeyAtFocus(VK_BACK);  // the whole pair
  EXPECT_EQ(edit_.DisplayBytes(), "ab");
  edit_.SetSel(0, 0);
  PlatformPressKeyAtFocus(VK_DELETE);
  EXPECT_EQ(edit_.DisplayBytes(), "b");
  // ES_READONLY stops Delete and typed characters, but not changes the program makes.
  edit_.ModifyStyle(0, ES_READONLY);
  PlatformPressKeyAtFocus(VK_DELETE);
  edit_.SendMessage(WM_CHAR, 'z');
  EXPECT_EQ(edit_.DisplayBytes(), "b");
  edit_.ReplaceSel("p");  // the program still changes it
  EXPECT_EQ(edit_.DisplayBytes(), "pb");
}

// References are only counted, never freed, so a test can read refs after a release;
// GetDragDropEffect narrows the offered effect to answer_ and counts each call, and every other
// method reports E_NOTIMPL.
class Callback : public IRichEditOleCallback {
 public:
  explicit Callback(DWORD answer) : answer_(answer) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  HRESULT GetNewStorage(IStorage**) override { return E_NOTIMPL; }
  HRESULT GetInPlaceContext(IOleInPlaceFrame**, IOleInPlaceUIWindow**, OLEINPLACEFRAMEINFO*) override {
    return E_NOTIMPL;
  }
  HRESULT ShowContainerUI(BOOL) override { return E_NOTIMPL; }
  HRESULT QueryInsertObject(CLSID*, IStorage*, LONG) override { return E_NOTIMPL; }
  HRESULT DeleteObject(IOleObject*) override { return E_NOTIMPL; }
  HRESULT QueryAcceptData(IDataObject*, CLIPFORMAT*, DWORD, BOOL, HGLOBAL) override { return E_NOTIMPL; }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT GetClipboardData(CHARRANGE*, DWORD, IDataObject**) override { return E_NOTIMPL; }
  HRESULT GetDragDropEffect(BOOL, DWORD, DWORD* effect) override {
    ++asked;
    *effect &= answer_;
    return S_OK;
  }
  HRESULT GetContextMenu(WORD, IOleObject*, CHARRANGE*, HMENU__**) override { return E_NOTIMPL; }
  int refs = 0;
  int asked = 0;

 private:
  DWORD answer_;
};

TEST_F(RichEdit, ADropAsksTheCallback) {
  edit_.ReplaceSel("ab");
  Callback refuse(DROPEFFECT_NONE), accept(DROPEFFECT_COPY);
  // SetOLECallback adds a reference to the new callback and releases the previous one, as refs
  // shows on both callbacks.
  edit_.SetOLECallback(&refuse);
  EXPECT_EQ(refuse.refs, 1);
  EXPECT_FALSE(PlatformDropText(edit_.GetSafeHwnd(), "zz", 1));
  EXPECT_EQ(refuse.asked, 1);
  EXPECT_EQ(edit_.DisplayBytes(), "ab");
  edit_.SetOLECallback(&accept);
  EXPECT_EQ(refuse.refs, 0);
  EXPECT_TRUE(PlatformDropText(edit_.GetSafeHwnd(), "zz", 1));
  EXPECT_EQ(edit_.DisplayBytes(), "azzb");
  edit_.DestroyWindow();
  EXPECT_EQ(accept.refs, 0);  // released with the window
}

// "ab" keeps the default format and "cd" takes the red "R-VN" format, so painting issues one
// ExtTextOut per run, with the second run drawn to the right of the first.
TEST_F(RichEdit, PaintsEachRunInItsFormat) {
  edit_.ReplaceSel("ab");
  edit_.SetSelectionCharFormat(Format(CFM_COLOR | CFM_FACE, 0, 0, RGB(255, 0, 0), 0, "R-VN"));
  edit_.ReplaceSel("cd");
  PlatformRecordDrawCalls(TRUE);
  edit_.UpdateWindow();
  std::vector<PlatformDrawCall> texts;
  // Only text calls are kept, so other recorded drawing, such as the background, does not disturb
  // the count.
  for (const PlatformDrawCall& c : PlatformDrawCalls()) {
    if (c.kind == PLATFORM_DRAW_EXTTEXTOUT) texts.push_back(c);
  }
  PlatformRecordDrawCalls(FALSE);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "ab");
  EXPECT_EQ(std::string(texts[0].font.lfFaceName), PlatformUtf8ToCodePage("宋体", 936));
  EXPECT_EQ(texts[0].textColor, GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(texts[1].text, "cd");
  EXPECT_EQ(std::string(texts[1].font.lfFaceName), "R-VN");
  EXPECT_EQ(texts[1].textColor, RGB(255, 0, 0));
  EXPECT_GT(texts[1].x, texts[0].x);
}

// A window that takes keys before its child sees them.
class Taker : public CWnd {
 public:
  // Every message's wParam is recorded; returning TRUE for 'T' consumes it before dispatch.
  BOOL PreTranslateMessage(MSG* msg) override {
    seen.push_back(msg->wParam);
    return msg->wParam == 'T';
  }
  std::vector<WPARAM> seen;
};

TEST(PreTranslate, TheFocusWindowThenItsParentsAreAsked) {
  Taker top;
  top.Create("Static", "", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 1);
  CRichEditCtrl edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 20}, &top, 2));
  edit.SetFocus();
  // VK_END is also offered to the parent first, but the parent returns FALSE for it, so it still
  // reaches the control.
  PlatformPressKeyAtFocus('T');  // taken by the parent: the control never sees it
  PlatformSetKeyState(VK_SHIFT, FALSE);
  PlatformPressKeyAtFocus(VK_END);
  EXPECT_EQ(top.seen, (std::vector<WPARAM>{'T', VK_END}));
  // A message with no window has no chain to walk, so nothing takes it; a null message is refused
  // the same way.
  MSG none{nullptr, WM_KEYDOWN, 'T', 0, 0, {0, 0}, 0};
  EXPECT_FALSE(PlatformPreTranslateMessage(&none));
  EXPECT_FALSE(PlatformPreTranslateMessage(nullptr));
}

// Emptying needs the clipboard open; while it is closed the data can be listed but not fetched;
// one forced failure affects only the next open; and the same block comes back after reopening, so
// the clipboard keeps the block it was given.
TEST(Clipboard, OneOwnerAtATimeAndBlocksItOwns) {
  PlatformResetClipboard();
  EXPECT_FALSE(EmptyClipboard());  // not open
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(EmptyClipboard());
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3);
  std::memcpy(GlobalLock(block), "hi", 3);
  GlobalUnlock(block);
  EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // closed
  EXPECT_EQ(PlatformClipboardText(), "hi");
  PlatformFailClipboardOpens(1);
  EXPECT_FALSE(OpenClipboard(nullptr));
  EXPECT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardData(CF_TEXT), block);
  CloseClipboard();
  PlatformResetClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST(InputContext, TheResultStringOfAWindow) {
  CWnd w;
  w.Create("Static", "", WS_VISIBLE, RECT{0, 0, 10, 10}, nullptr, 1);
  PlatformImmSetResultString(w.GetSafeHwnd(), "\xC4\xE3" "a");
  HIMC context = ImmGetContext(w.GetSafeHwnd());
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(PlatformImmContextsInUse(), 1);
  char buffer[8] = {};
  // With a null buffer and size 0 the call returns the full length of the result, 3 bytes.
  EXPECT_EQ(ImmGetCompositionStringA(context, GCS_RESULTSTR, nullptr, 0), 3);
  // A two-byte buffer receives two bytes and no terminator, so the zeroed buffer ends the string.
  EXPECT_EQ(ImmGetCompositionStringA(context, GCS_RESULTSTR, buffer, 2), 2);
  EXPECT_EQ(std::string(buffer), "\xC4\xE3");
  EXPECT_EQ(ImmGetCompositionStringA(context, GCS_COMPSTR, buffer, 8), 0);
  // Each ImmGetContext must be paired with ImmReleaseContext; the in-use count goes back to 0
  // after the release.
  EXPECT_TRUE(ImmReleaseContext(w.GetSafeHwnd(), context));
  EXPECT_EQ(PlatformImmContextsInUse(), 0);
  EXPECT_EQ(ImmGetContext(nullptr), nullptr);
}

}  // namespace
