// The Mongolian font dialog, run as a user would, and the Mongolian face
// table with the ligatures of its faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "kesmo/MngFontDlg.h"
#include "ostrel/Ostrel.h"
#include "platform/codepage.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/paint.h"
#include "quorvik/quorvik.h"
#include "testing/Gbk.h"

namespace {

using testsupport::Gbk;

// The items of the dialog's face list.
std::vector<std::string> Offered(CDialog& dialog) {
  // A dialog without the face combo yields an empty list, so the comparison fails instead of
  // crashing.
  auto* combo = DYNAMIC_DOWNCAST(CComboBox, dialog.GetDlgItem(IDC_MNG_FACE));
  std::vector<std::string> items;
  if (combo == nullptr) return items;
  for (int i = 0; i < combo->GetCount(); ++i) {
    std::string item;
    combo->GetLBText(i, item);
    items.push_back(item);
  }
  return items;
}

class MngFontDlgTest : public ::testing::Test {
 protected:
  // Undoes each test's catalogue so a custom set of faces does not reach the next test.
  void TearDown() override { PlatformResetFontCatalogue(); }
  // Builds an installed face whose name goes through Gbk, with a single charset; the type defaults
  // to TrueType, so only the raster and device entries pass one.
  static PlatformFontFace Face(const char* utf8, BYTE charset, DWORD type = TRUETYPE_FONTTYPE) {
    PlatformFontFace f{Gbk(utf8), {charset}, VARIABLE_PITCH | FF_MODERN, 32, 255};
    f.fontType = type;
    return f;
  }
  CEdit& SizeText(CDialog& d) { return *DYNAMIC_DOWNCAST(CEdit, d.GetDlgItem(IDC_MNG_SIZE)); }

  // m_dialogs plays the scripted user on each modal dialog and records each one shown; m_boxes
  // records message boxes instead of showing them.
  PlatformScriptedDialogs m_dialogs;
  PlatformScriptedMessageBoxes m_boxes;
};

TEST_F(MngFontDlgTest, OffersOnlyUprightMongolianFacesOfTheChineseSet) {
  PlatformSetFontCatalogue({
      Face("蒙文黑体", GB2312_CHARSET),
      Face("@蒙文白体", GB2312_CHARSET),               // turned for vertical lines
      Face("蒙文标题", ANSI_CHARSET),                  // another set
      Face("宋体", GB2312_CHARSET),                    // another prefix
      Face("Ulvar Plain", GB2312_CHARSET),             // the control's face, no prefix either
      Face("蒙文书体", GB2312_CHARSET, RASTER_FONTTYPE),  // raster fonts count
      Face("蒙文粗体", GB2312_CHARSET, DEVICE_FONTTYPE),  // device fonts do not
      Face("蒙文白体", GB2312_CHARSET),
  });
  std::vector<std::string> offered;
  // The script runs inside DoModal, while the dialog is up, and reads the list before pressing
  // Cancel.
  m_dialogs.Script([&](CDialog& d) {
    offered = Offered(d);
    PlatformClickButton(d, IDCANCEL);
  });
  CMngFontDlg dlg;
  dlg.FaceName = "Ulvar Plain";
  dlg.FontSize = 12;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The face named twice in the catalogue is offered once; the expected list is sorted
  // case-insensitively, the order the combo must show.
  std::vector<std::string> expected{Gbk("蒙文黑体"), Gbk("蒙文书体"), Gbk("蒙文白体")};
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) < 0;
  });
  EXPECT_EQ(offered, expected);
  ASSERT_EQ(m_dialogs.m_shown.size(), 1u);
  EXPECT_EQ(m_dialogs.m_shown[0].templateId, static_cast<UINT>(IDD_MNG_FONT));
  EXPECT_EQ(m_dialogs.m_shown[0].caption, Gbk("设置蒙文字体"));
  // Cancel hands back both fields as they were set.
  EXPECT_EQ(dlg.FaceName, "Ulvar Plain");
  EXPECT_EQ(dlg.FontSize, 12);
}

TEST_F(MngFontDlgTest, TheDefaultCatalogueOffersRowsOneToTwentySix) {
  std::vector<std::string> offered;
  m_dialogs.Script([&](CDialog& d) { offered = Offered(d); });
  CMngFontDlg dlg;
  dlg.FontSize = 12;
  dlg.DoModal();
  std::set<std::string> rows;
  // Row 0 is left out since its face lacks the prefix, so the default catalogue offers rows from 1
  // up.
  for (int row = 1; row < kMngFaceCount; ++row) rows.insert(MngFaceName(row));
  EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()), rows);
  // Equal sizes show that no row is offered twice.
  EXPECT_EQ(offered.size(), rows.size());
  EXPECT_TRUE(std::is_sorted(offered.begin(), offered.end(), [](const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) < 0;
  }));
}

TEST_F(MngFontDlgTest, SizesAreShownInTheirRange) {
  // Each pair is the FontSize given and the text shown: 3 and 120 show as 5 and 100, the ends of
  // the range, while 5, 100 and 14 show unchanged.
  for (auto c : {std::make_pair(3, "5"), {120, "100"}, {5, "5"}, {100, "100"}, {14, "14"}}) {
    std::string shown;
    m_dialogs.Script([&](CDialog& d) { shown = SizeText(d).GetWindowText(); });
    CMngFontDlg dlg;
    dlg.FontSize = c.first;
    dlg.DoModal();
    EXPECT_EQ(shown, c.second) << c.first;
    // The script presses no button, so nothing is taken back into FontSize.
    EXPECT_EQ(dlg.FontSize, c.first) << "cancelled: the size stays";
  }
}

TEST_F(MngFontDlgTest, OkWithABadSizeStaysOpenWithTheTextSelected) {
  bool stayedOpen = false;
  std::string boxText;
  int selStart = -1, selEnd = -1;
  bool focused = false;
  m_dialogs.Script([&](CDialog& d) {
    SizeText(d).SetWindowText("4");
    PlatformClickButton(d, IDOK);
    stayedOpen = !d.IsEnded();
    if (!m_boxes.m_boxes.empty()) boxText = m_boxes.m_boxes.back().text;
    // Read after the box while the dialog is still up: the refused text must be focused and
    // selected for retyping.
    SizeText(d).GetSel(selStart, selEnd);
    focused = CWnd::GetFocus() == &SizeText(d);
    // Then the user mends it.
    SizeText(d).SetWindowText("36");
    PlatformClickButton(d, IDOK);
  });
  CMngFontDlg dlg;
  dlg.FaceName = "Ulvar Plain";
  dlg.FontSize = 12;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(boxText, Gbk("请输入 5 到 100 之间的整数。"));
  ASSERT_EQ(m_boxes.m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes.m_boxes[0].caption, GetStockString(OSTREL_STOCK_NUMEDIT_CAPTION));
  EXPECT_EQ(m_boxes.m_boxes[0].type, static_cast<UINT>(MB_ICONERROR));
  EXPECT_TRUE(focused);
  EXPECT_EQ(selStart, 0);
  // 0..1 covers the whole of the one-character text "4".
  EXPECT_EQ(selEnd, 1);
  EXPECT_EQ(dlg.FontSize, 36);
  // Nothing was picked: the face stays the one the control started with.
  EXPECT_EQ(dlg.FaceName, "Ulvar Plain");
  EXPECT_EQ(dlg.ForcedLigature, 0);
}

TEST_F(MngFontDlgTest, APickedFaceComesBackWithSizeAndLigature) {
  const std::string picked = MngFaceName(12);
  m_dialogs.Script([&](CDialog& d) {
    auto* combo = DYNAMIC_DOWNCAST(CComboBox, d.GetDlgItem(IDC_MNG_FACE));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCurSel(), CB_ERR);  // "Ulvar Plain" is not in the list
    const std::vector<std::string> items = Offered(d);
    const auto at = std::find(items.begin(), items.end(), picked);
    ASSERT_NE(at, items.end());
    combo->SetCurSel(static_cast<int>(at - items.begin()));
    // Checking the ligature box is what makes ForcedLigature come back as 1.
    PlatformClickButton(d, IDC_MNG_LIGATURE);
    // Two clicks on the spin's up arrow: 12, 13, 14.
    auto* spin = DYNAMIC_DOWNCAST(CSpinButtonCtrl, d.GetDlgItem(IDC_MNG_SIZE_SPIN));
    ASSERT_NE(spin, nullptr);
    spin->ClickArrow(TRUE);
    spin->ClickArrow(TRUE);
    PlatformClickButton(d, IDOK);
  });
  CMngFontDlg dlg;
  dlg.FaceName = "Ulvar Plain";
  dlg.FontSize = 12;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.FaceName, picked);
  // The picked row's name maps back to its row number, as MngFaceTable checks for every row.
  EXPECT_EQ(MngFontIdFromFace(dlg.FaceName.c_str()), 12);
  EXPECT_EQ(dlg.FontSize, 14);
  EXPECT_EQ(dlg.ForcedLigature, 1);
  EXPECT_TRUE(m_boxes.m_boxes.empty());
}

TEST_F(MngFontDlgTest, TheFaceListOpensOverTheDialogAndLeavesItsControlsReachableWhenClosed) {
  std::vector<int> reached;
  RECT face{}, list{};
  m_dialogs.Script([&](CDialog& d) {
    auto* combo = DYNAMIC_DOWNCAST(CComboBox, d.GetDlgItem(IDC_MNG_FACE));
    ASSERT_NE(combo, nullptr);
    // What a click at the middle of each control below the face list reaches.
    for (int id : {IDC_MNG_SIZE, IDC_MNG_LIGATURE}) {
      RECT r;
      d.GetDlgItem(id)->GetWindowRect(&r);
      // The controls are hit-tested before the list opens, so the closed combo must not cover
      // them.
      CWnd* at = d.ChildWindowFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
      reached.push_back(at != nullptr ? at->GetDlgCtrlID() : 0);
    }
    combo->ShowDropDown(TRUE);
    ::GetWindowRect(combo->GetSafeHwnd(), &face);
    if (combo->GetListWindow() != nullptr) ::GetWindowRect(combo->GetListWindow()->GetSafeHwnd(), &list);
    combo->ShowDropDown(FALSE);
    PlatformClickButton(d, IDCANCEL);
  });
  CMngFontDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(reached, (std::vector<int>{IDC_MNG_SIZE, IDC_MNG_LIGATURE}));
  // The open list hangs directly under the face box, left edges aligned, with some height of its
  // own.
  EXPECT_EQ(list.top, face.bottom);
  EXPECT_EQ(list.left, face.left);
  EXPECT_GT(list.bottom, list.top);
}

TEST_F(MngFontDlgTest, AGivenFaceIsSelectedAndAFaceTooLongIsRefused) {
  const std::string given = MngFaceName(3);
  const std::string tooLong(32, 'M');
  bool selectedGiven = false, stayedOpen = false;
  m_dialogs.Script([&](CDialog& d) {
    auto* combo = DYNAMIC_DOWNCAST(CComboBox, d.GetDlgItem(IDC_MNG_FACE));
    ASSERT_NE(combo, nullptr);
    // The face from row 3 is found in the list and shown when the dialog opens.
    selectedGiven = combo->GetWindowText() == given;
    // A face of 32 bytes (none is installed; put one in the list) does not
    // fit the owners' 32-byte fields with the terminator.
    combo->SetCurSel(combo->AddString(tooLong.c_str()));
    PlatformClickButton(d, IDOK);
    stayedOpen = !d.IsEnded();
    PlatformClickButton(d, IDCANCEL);
  });
  CMngFontDlg dlg;
  dlg.FaceName = given;
  dlg.FontSize = 20;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(selectedGiven);
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(m_boxes.m_boxes.size(), 1u);
  // The only box is the length refusal, its text in code page 936.
  EXPECT_EQ(m_boxes.m_boxes[0].text, PlatformUtf8ToCodePage("请输入不超过 31 个字符。", 936));
  // The refused face never reaches FaceName, and Cancel keeps the given one.
  EXPECT_EQ(dlg.FaceName, given);
}

TEST(MngFaceTable, RowsAreDistinctFitAndAreInstalled) {
  EXPECT_STREQ(MngFaceName(0), "Ulvar Plain");
  // Rows outside 0..kMngFaceCount - 1 have no name.
  EXPECT_EQ(MngFaceName(-1), nullptr);
  EXPECT_EQ(MngFaceName(kMngFaceCount), nullptr);
  const std::string prefix = Gbk("蒙文");
  std::set<std::string> seen;
  PlatformResetFontCatalogue();
  const std::vector<PlatformFontFace> catalogue = PlatformGetFontCatalogue();
  for (int row = 0; row < kMngFaceCount; ++row) {
    const std::string face = MngFaceName(row);
    EXPECT_TRUE(seen.insert(face).second) << row;
    // 31 bytes leave room for the terminator in a 32-byte field, the same limit the dialog
    // enforces.
    EXPECT_LE(face.size(), 31u) << row;
    if (row > 0) {
      EXPECT_EQ(face.compare(0, prefix.size(), prefix), 0) << row;
    }
    // Names and ids round-trip: each row's name gives back that row.
    EXPECT_EQ(MngFontIdFromFace(face.c_str()), row) << row;
    const auto installed = std::find_if(catalogue.begin(), catalogue.end(),
                                        [&](const PlatformFontFace& f) { return f.face == face; });
    ASSERT_NE(installed, catalogue.end()) << row;
    EXPECT_EQ(installed->charsets, std::vector<BYTE>{GB2312_CHARSET}) << row;
    EXPECT_EQ(installed->fontType, static_cast<DWORD>(TRUETYPE_FONTTYPE)) << row;
  }
  // Lookup is exact: a case change, a trailing space, an empty name or null all give 0, the same
  // id as row 0.
  for (const char* unknown : {"", "ulvar plain", "Ulvar Plain ", "Arial", static_cast<const char*>(nullptr)})
    EXPECT_EQ(MngFontIdFromFace(unknown), 0) << (unknown ? unknown : "null");
}

TEST(MngFaceTable, TheLigatureFacesShapeWithTheirRowsIds) {
  constexpr WORD PREV = VKVARY_MERGED_PREV;
  struct Case {
    int row;
    std::vector<WORD> input;
    std::vector<WORD> shaped;
  } cases[] = {
      // a m l a: the medial m and l join in the faces of fonts 5 and 13.
      {5, {0x20, 0x2E, 0x2F, 0x20}, {0x104, 0x30A, PREV, 0x108}},
      {13, {0x20, 0x2E, 0x2F, 0x20}, {0x104, 0x30A, PREV, 0x108}},
      {0, {0x20, 0x2E, 0x2F, 0x20}, {0x104, 0x120, 0x122, 0x108}},
      // a a(FVS1) a a: the second form of a joins the a after it in font 12's face.
      {12, {0x20, 0x0B20, 0x20, 0x20}, {0x104, 0x333, PREV, 0x108}},
      {0, {0x20, 0x0B20, 0x20, 0x20}, {0x104, 0x106, 0x105, 0x108}},
  };
  for (const Case& c : cases) {
    // The face name is turned back into an id, so which shaping applies follows from the table's
    // order.
    const int id = MngFontIdFromFace(MngFaceName(c.row));
    EXPECT_EQ(id, c.row);
    std::vector<WORD> out(c.input.size());
    int count = 0;
    // Only the id differs between cases, so the joined forms come from the face's row alone.
    ASSERT_EQ(VkCMngWordVary(0, c.input.data(), static_cast<int>(c.input.size()), 1, id, out.data(), &count, nullptr),
              1);
    // out holds one word per input word and is cut to what the call wrote; a joined letter keeps
    // its place as PREV, so all these stay four words long.
    out.resize(static_cast<size_t>(count));
    EXPECT_EQ(out, c.shaped) << "row " << c.row;
  }
}

}  // namespace
