// The escaped-text combo box: its field, its texts and items, its keys and
// the drawing of its items piece by piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "TessinEscapes.h"
#include "halvex/Halvex.h"
#include "kesmo/TessinTextComboBox.h"
#include "kesmo/VkWTextView.h"
#include "platform/codepage.h"
#include "platform/editctrl.h"
#include "platform/gdi.h"
#include "platform/ime.h"
#include "platform/paint.h"
#include "platform/realfonts.h"
#include "quorvik/quorvik.h"
#include "testing/Reference.h"
#include "testing/TessinCells.h"

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

const std::string kSong = PlatformUtf8ToCodePage("宋体", 936);
const std::string& kPara = viewtest::kParaEscape;
using viewtest::Escape8;
using viewtest::ExtFont;
std::string Mng(int inner) { return MongolianEscape(inner); }
// The display bytes of shaped glyphs, markers of glyphs drawn by a neighbour left out.
std::string Bytes(const std::vector<WORD>& glyphs) {
  std::string out;
  for (WORD g : glyphs)
    if (g != 0xFFFE && g != 0xFFFD) out += std::string{static_cast<char>(g >> 8), static_cast<char>(g & 0xFF)};
  return out;
}

// A parent that logs the control notifications (id, code) reaching it.
class Parent : public CWnd {
 public:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (lParam != 0) seen.emplace_back(LOWORD(wParam), HIWORD(wParam));
    return CWnd::OnCommand(wParam, lParam);
  }
  int EditChanges() const {
    int n = 0;
    for (const auto& s : seen) n += s.second == CBN_EDITCHANGE ? 1 : 0;
    return n;
  }
  std::vector<std::pair<int, int>> seen;
};

constexpr DWORD kComboStyle = WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_TABSTOP;

class Combo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.Create("Static", "", WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    ASSERT_TRUE(plain.Create("ComboBox", "", kComboStyle, RECT{10, 10, 210, 34}, &parent, 1000));
    ASSERT_TRUE(combo.AttachDlgItem(1000, &parent));
    parent.seen.clear();
  }
  std::string FieldText() {
    std::string t;
    combo.Field.GetText(t);
    return t;
  }
  std::vector<std::string> Items() {
    std::vector<std::string> v;
    for (int i = 0; i < combo.GetCount(); ++i) {
      std::string t;
      combo.GetLBText(i, t);
      v.push_back(t);
    }
    return v;
  }
  BOOL Key(UINT key) {
    MSG msg{combo.Field.GetSafeHwnd(), WM_KEYDOWN, key, 1, 0, {0, 0}, 0};
    return combo.PreTranslateMessage(&msg);
  }

  Parent parent;
  CComboBox plain;
  CTessinTextComboBox combo;
};

TEST_F(Combo, AttachingHidesTheOwnEditAndMakesTheField) {
  EXPECT_FALSE(IsWindow(plain.GetSafeHwnd()));
  EXPECT_EQ(parent.GetDlgItem(1000), &combo);
  ASSERT_TRUE(combo.HasField());
  EXPECT_EQ(combo.Field.GetDlgCtrlID(), IDC_TESSIN_COMBO_FIELD);
  EXPECT_EQ(combo.Field.GetStyle() & (WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL),
            static_cast<DWORD>(WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL));
  RECT r;
  combo.Field.GetWindowRect(&r);
  EXPECT_EQ(r, (RECT{2, 2, 200 - 2 - 20, TESSIN_COMBO_ITEM_HEIGHT - 2}));  // the edges and the drop button of the field
  CWnd* own = combo.GetChildren().front();
  EXPECT_EQ(own->GetDlgCtrlID(), PLATFORM_COMBO_EDIT_ID);
  EXPECT_FALSE(own->IsWindowVisible());
  EXPECT_EQ(combo.GetItemHeight(-1), TESSIN_COMBO_ITEM_HEIGHT);
  EXPECT_EQ(combo.GetItemHeight(0), TESSIN_COMBO_ITEM_HEIGHT);
  EXPECT_FALSE(combo.AttachDlgItem(1000, &parent));  // a window already

  // The own edit asking for its colours while visible is hidden again.
  own->ShowWindow(SW_SHOW);
  own->SendMessage(WM_PAINT);
  EXPECT_FALSE(own->IsWindowVisible());

  // The focus given to the combo goes on to the field.
  combo.SetFocus();
  EXPECT_EQ(CWnd::GetFocus(), &combo.Field);

  // Made as a window it makes its field on WM_CREATE; a drop-down list gets none.
  CTessinTextComboBox made, list;
  ASSERT_TRUE(made.Create("ComboBox", "", kComboStyle, RECT{0, 40, 100, 64}, &parent, 1001));
  EXPECT_TRUE(made.HasField());
  ASSERT_TRUE(list.Create("ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                          RECT{0, 70, 100, 94}, &parent, 1002));
  EXPECT_FALSE(list.HasField());
  EXPECT_EQ(list.GetItemHeight(-1), TESSIN_COMBO_ITEM_HEIGHT);
}

TEST_F(Combo, TextsOfTheFieldAndTheirNotifications) {
  // SetEditText raises no edit change, even over an old text shown in several runs.
  combo.SetEditText("x" + Mng(0x20) + "y");
  combo.SetEditText("a" + kPara + "\xD6\xD0" + Mng(0x20));
  EXPECT_EQ(parent.EditChanges(), 0);
  EXPECT_FALSE(combo.SuppressChange);
  // Typing afterwards does (once for each change the field makes: beside a
  // Mongolian piece it shows the text again).
  PlatformTypeText(combo.Field.GetSafeHwnd(), "b", 1);
  EXPECT_GE(parent.EditChanges(), 1);
  EXPECT_EQ(parent.seen.back(), std::make_pair(1000, CBN_EDITCHANGE));
  EXPECT_EQ(FieldText(), "a\r\n\xD6\xD0" + Mng(0x20) + "b");

  // WM_SETTEXT is notified and answers 1.
  parent.seen.clear();
  EXPECT_EQ(combo.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("p\r\nq")), 1);
  EXPECT_GE(parent.EditChanges(), 1);

  // WM_GETTEXT gives the CR LF form and answers the bytes copied, cut at a character.
  char buffer[16];
  EXPECT_EQ(combo.SendMessage(WM_GETTEXTLENGTH), 4);
  EXPECT_EQ(combo.SendMessage(WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 4);
  EXPECT_STREQ(buffer, "p\r\nq");
  combo.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("ab\xD6\xD0"));
  EXPECT_EQ(combo.SendMessage(WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 2);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(combo.SendMessage(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);

  // InsertEditText replaces the field's selection.
  combo.Field.SetSel(2, 4);
  combo.InsertEditText("c", FALSE);
  EXPECT_EQ(FieldText(), "abc");
}

TEST_F(Combo, ItemsHoldParagraphEscapesWhoeverAddsThem) {
  CStringList history;
  history.AddTail("one\r\ntwo");
  history.AddTail("three\n");
  FillComboFromList(combo.GetSafeHwnd(), &history, "typed");
  combo.InsertTessinItem(0, "a\rb");
  combo.AddString("plain");
  const std::vector<std::string> items{"a" + kPara + "b", "one" + kPara + "two", "three" + kPara, "plain"};
  EXPECT_EQ(Items(), items);
  EXPECT_EQ(FieldText(), "typed");

  // Choosing an item puts it into the field (notified); it comes back as CR LF.
  parent.seen.clear();
  combo.ShowDropDown(TRUE);
  ASSERT_TRUE(combo.ClickItem(1));
  EXPECT_EQ(FieldText(), "one\r\ntwo");
  EXPECT_GE(parent.EditChanges(), 1);
  EXPECT_NE(std::find(parent.seen.begin(), parent.seen.end(), std::make_pair(1000, CBN_SELCHANGE)), parent.seen.end());
}

TEST_F(Combo, KeysOfTheList) {
  for (const char* item : {"first", "second", "third"}) combo.AddString(item);
  // Down in a closed list opens it and selects the first entry, focusing the combo.
  EXPECT_TRUE(Key(VK_DOWN));
  EXPECT_TRUE(combo.GetDroppedState());
  EXPECT_EQ(combo.GetCurSel(), 0);
  EXPECT_EQ(CWnd::GetFocus(), &combo.Field);  // the combo hands its focus on to the field
  EXPECT_TRUE(Key(VK_DOWN));
  EXPECT_TRUE(Key(VK_DOWN));
  EXPECT_EQ(combo.GetCurSel(), 2);
  EXPECT_FALSE(Key(VK_DOWN));  // the last entry: passed on
  EXPECT_FALSE(Key(VK_F4));    // F4 in an open list: passed on
  EXPECT_TRUE(Key(VK_UP));
  EXPECT_TRUE(Key(VK_DOWN));
  // Enter on the third entry: into the field, to the top, no edit change.
  parent.seen.clear();
  EXPECT_TRUE(Key(VK_RETURN));
  EXPECT_FALSE(combo.GetDroppedState());
  EXPECT_EQ(FieldText(), "third");
  EXPECT_EQ(Items(), (std::vector<std::string>{"third", "first", "second"}));
  EXPECT_EQ(parent.EditChanges(), 0);
  EXPECT_EQ(CWnd::GetFocus(), &combo.Field);
  // Enter on the first entry leaves the order.
  EXPECT_TRUE(Key(VK_F4));
  EXPECT_EQ(combo.GetCurSel(), 0);
  EXPECT_TRUE(Key(VK_RETURN));
  EXPECT_EQ(Items(), (std::vector<std::string>{"third", "first", "second"}));
  // Up in a closed list, Esc in a closed list, Enter in a closed list: passed on.
  EXPECT_FALSE(Key(VK_UP));
  EXPECT_FALSE(Key(VK_ESCAPE));
  EXPECT_FALSE(Key(VK_RETURN));
  // Esc closes an open list.
  EXPECT_TRUE(Key(VK_F4));
  EXPECT_TRUE(Key(VK_ESCAPE));
  EXPECT_FALSE(combo.GetDroppedState());
  // Keys with Ctrl, and Tab outside a dialog, are passed on.
  PlatformSetKeyState(VK_CONTROL, TRUE);
  EXPECT_FALSE(Key(VK_DOWN));
  PlatformSetKeyState(VK_CONTROL, FALSE);
  EXPECT_FALSE(Key(VK_TAB));
  PlatformSetKeyState(VK_SHIFT, TRUE);
  EXPECT_FALSE(Key(VK_DOWN));
  PlatformSetKeyState(VK_SHIFT, FALSE);
}

// ---- Drawing ---------------------------------------------------------------------------------

struct Drawn {
  std::string face;
  int charset;
  std::string text;
  COLORREF color;
};

std::vector<Drawn> TextsDrawn(const std::vector<PlatformDrawCall>& calls) {
  std::vector<Drawn> v;
  for (const PlatformDrawCall& c : calls)
    if (c.kind == PLATFORM_DRAW_EXTTEXTOUT)
      v.push_back(Drawn{std::string(c.font.lfFaceName, strnlen(c.font.lfFaceName, sizeof c.font.lfFaceName)),
                        c.font.lfCharSet, c.text, c.textColor});
  return v;
}

TEST_F(Combo, ItemsAreDrawnPieceByPieceInTheirFonts) {
  char corlin[HALVEX_FONTNAME_SIZE] = {};
  ASSERT_EQ(CBrevanCharSetFontNumToDisFontName(4, 1, corlin), 1);
  const WORD display = VkCMngVaryFormCodeToDisplayCode(0x20);
  const std::string text = "a\xD6\xD0" + kPara + Mng(0x20) + Escape8(0xFE, 1, 0xB0, 0xA1) + Escape8(0xFF, 2, 0xB1, 0xA2) +
                           Escape8(0x01, 1, 0x41, 0x42) + ExtFont("Sym", 0x1F41) + "\xA1\x40" + "\xF8\xA1";
  combo.AddString(text.c_str());
  combo.AddString("z");
  PlatformSetSysColor(COLOR_HIGHLIGHT, RGB(0, 0, 128));
  PlatformSetSysColor(COLOR_HIGHLIGHTTEXT, RGB(250, 250, 250));
  PlatformSetSysColor(COLOR_WINDOW, RGB(255, 255, 255));
  PlatformSetSysColor(COLOR_WINDOWTEXT, RGB(1, 2, 3));
  HDC dc = GetDC(nullptr);
  SetTextColor(dc, RGB(9, 9, 9));
  SetBkMode(dc, OPAQUE);
  PlatformRecordDrawCalls(TRUE);
  ASSERT_TRUE(combo.PaintItem(dc, 0, ODS_SELECTED));
  const std::vector<PlatformDrawCall> calls = PlatformDrawCalls();
  PlatformRecordDrawCalls(FALSE);
  // The old colour and mode are back.
  EXPECT_EQ(GetTextColor(dc), RGB(9, 9, 9));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].kind, PLATFORM_DRAW_FILLRECT);
  EXPECT_EQ(calls[0].brushColor, RGB(0, 0, 128));
  EXPECT_EQ(calls[0].rect, (RECT{0, 20, 200, 40}));

  const COLORREF sel = RGB(250, 250, 250), red = RGB(255, 0, 0);
  const std::vector<Drawn> expected{
      {kSong, 1, "a", sel},
      {kSong, 134, "\xD6\xD0", sel},
      {"R-VN", 1, "\xAA\xA5", red},
      {"Ulvar Plain", 134, std::string{static_cast<char>(display >> 8), static_cast<char>(display & 0xFF)}, sel},
      {"Lurin_S", 1, "\xB0\xA1", sel},
      {corlin, 1, "\xB1\xA2", sel},
      {corlin, 1, "\x41\x42", sel},  // an unknown kind keeps the font before it
      {"Sym", 2, "\x41\x1F", sel},
      {"R-VN", 134, "\xA1\x40", sel},
      {"Tormel_GBK", 134, "\xF8\xA1", sel},
  };
  const std::vector<Drawn> drawn = TextsDrawn(calls);
  ASSERT_EQ(drawn.size(), expected.size());
  int x = -1;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(drawn[i].face, expected[i].face) << i;
    EXPECT_EQ(drawn[i].charset, expected[i].charset) << i;
    EXPECT_EQ(drawn[i].text, expected[i].text) << i;
    EXPECT_EQ(drawn[i].color, expected[i].color) << i;
  }
  for (const PlatformDrawCall& c : calls)
    if (c.kind == PLATFORM_DRAW_EXTTEXTOUT) {
      EXPECT_GT(c.x, x);  // left to right
      EXPECT_EQ(c.font.lfHeight, 20);
      EXPECT_EQ(c.bkMode, TRANSPARENT);
      x = c.x;
    }

  // An item not selected is drawn in the window colours; item -1 is only filled.
  PlatformRecordDrawCalls(TRUE);
  combo.SetCurSel(-1);
  combo.PaintItem(dc, 1, 0);
  combo.PaintItem(dc, -1, 0);
  const std::vector<PlatformDrawCall> plainCalls = PlatformDrawCalls();
  PlatformRecordDrawCalls(FALSE);
  const std::vector<Drawn> plainDrawn = TextsDrawn(plainCalls);
  ASSERT_EQ(plainDrawn.size(), 1u);
  EXPECT_EQ(plainDrawn[0].color, RGB(1, 2, 3));
  int fills = 0;
  for (const PlatformDrawCall& c : plainCalls)
    if (c.kind == PLATFORM_DRAW_FILLRECT) {
      EXPECT_EQ(c.brushColor, RGB(255, 255, 255));
      ++fills;
    }
  EXPECT_EQ(fills, 2);
  ReleaseDC(nullptr, dc);
}

TEST_F(Combo, TheFieldShowsTypedMongolianShapedWithinItsLine) {
  // The faces' own metrics decide where the ink falls.
  std::string why;
  const BOOL real = PlatformUseRealFonts(&why);
  struct Deterministic {
    ~Deterministic() { PlatformUseDeterministicFonts(); }
  } after;
  REQUIRE_REFERENCE(real, "a font of the face table (" + why + ")");
  // A word of three letters, shaped together, after a Latin letter.
  const std::string text = "a" + Mng(0x20) + Mng(0x21) + Mng(0x22);
  combo.Field.SetText(text);
  const std::string shown = combo.Field.DisplayBytes();
  ASSERT_EQ(shown.substr(1), Bytes(ShapeMongolianRun(0, {0x20, 0x21, 0x22})));
  PlatformRecordDrawCalls(TRUE);
  combo.Field.SendMessage(WM_PAINT);
  const std::vector<Drawn> drawn = TextsDrawn(PlatformDrawCalls());
  PlatformRecordDrawCalls(FALSE);
  std::string glyphs;
  for (const Drawn& d : drawn)
    if (d.face == "Ulvar Plain") glyphs += d.text;
  EXPECT_EQ(glyphs, shown.substr(1));  // the glyphs the field shaped, not each letter's own form

  // The word adds ink within the field's line to what the Latin letter
  // alone leaves there.
  const auto inked = [this](const std::string& t) {
    combo.Field.SetText(t);
    combo.Field.SendMessage(WM_PAINT);
    const PlatformPixels pixels = PlatformGetWindowPixels(combo.Field.GetSafeHwnd());
    const COLORREF paper = GetSysColor(COLOR_WINDOW);
    int n = 0;
    for (COLORREF c : pixels.pixels) n += c != paper ? 1 : 0;
    return n;
  };
  const int latin = inked("a"), word = inked(text);
  EXPECT_GT(latin, 0);
  EXPECT_GT(word, latin + 20);
}

TEST(ComboList, ADropDownListDrawsItsItemsWithoutAField) {
  Parent parent;
  ASSERT_TRUE(parent.Create("Static", "", WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
  CTessinTextComboBox list;
  ASSERT_TRUE(list.Create("ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                          RECT{0, 0, 100, 24}, &parent, 9));
  EXPECT_FALSE(list.HasField());
  list.AddString("x\r\n");
  HDC dc = GetDC(nullptr);
  PlatformRecordDrawCalls(TRUE);
  list.PaintItem(dc, 0, 0);
  const std::vector<Drawn> drawn = TextsDrawn(PlatformDrawCalls());
  PlatformRecordDrawCalls(FALSE);
  ReleaseDC(nullptr, dc);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1].face, "R-VN");
  EXPECT_EQ(drawn[1].color, RGB(255, 0, 0));
}

}  // namespace
