// The version list and the comparison window on their own, and the diff
// viewer: templates, the filter of one author's runs, enabled buttons,
// results, the title, the layout on resize, the viewer's call and its lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kesmo/VersionDialogs.h"
#include "kesmo/VersionDiffViewer.h"
#include "platform/codepage.h"
#include "platform/stringtable.h"
#include "testing/Gbk.h"
#include "testing/TempFolder.h"

namespace {

using testsupport::Gbk;

CVersionInfo Info(const char* author, DWORD time) {
  CVersionInfo v;
  v.m_strAuthor = author;
  v.m_time = time;
  return v;
}

class VersionDialogs : public testing::Test {
 protected:
  void SetUp() override {
    // Formatting dates in UTC keeps the expected strings the same on every machine; tzset makes
    // the C library reread TZ after setenv.
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // Keys held by PlatformSetKeyState stay down until released here, so they cannot carry into the
  // next test.
  void TearDown() override { PlatformReleaseAllKeys(); }
  // The function given to Script runs against the open dialog inside the next DoModal; if it
  // closes nothing, DoModal returns IDCANCEL, as FilterOfAuthorRuns relies on.
  PlatformScriptedDialogs dialogs;
};

TEST_F(VersionDialogs, ListTemplateAndColumns) {
  CVersionListDlg dlg;
  dlg.m_versions = {Info("amy", 0)};
  dialogs.Script([](CDialog& d) {
    EXPECT_EQ(d.GetWindowText(), Gbk("版本控制"));
    struct Control {
      int id;
      const char* text;
      bool visible, enabled;
    };
    const Control controls[] = {
        {IDC_VERSION_GET, "取得(&G)", true, false},  // enabled below: one item is selected
        {IDC_VERSION_COMPARE, "比较(&C)", true, false},
        {IDOK, "关闭", true, true},
        {IDC_VERSION_DETAILS, "详细信息(&I)", false, false},
        {IDC_VERSION_SAVE, "保存版本(&S)...", false, false},
        {IDC_VERSION_AUTOSAVE, "文件关闭时自动保存版本(&A)", false, false},
    };
    for (const Control& c : controls) {
      CWnd* w = d.GetDlgItem(c.id);
      ASSERT_NE(w, nullptr) << c.id;
      EXPECT_EQ(w->GetWindowText(), Gbk(c.text)) << c.id;
      EXPECT_EQ(w->IsWindowVisible() != FALSE, c.visible) << c.id;
      if (c.id != IDC_VERSION_GET) {
        EXPECT_EQ(w->IsWindowEnabled() != FALSE, c.enabled) << c.id;
      }
    }
    CListCtrl& list = static_cast<CVersionListDlg&>(d).GetList();
    EXPECT_NE(list.GetExtendedStyle() & LVS_EX_FULLROWSELECT, 0u);
    ASSERT_EQ(list.GetColumnCount(), 2);
    EXPECT_EQ(list.GetColumnHeading(0), Gbk("修改人"));
    EXPECT_EQ(list.GetColumnHeading(1), Gbk("日期"));
    RECT r;
    list.GetClientRect(&r);
    // Each of the two columns takes half the client width by integer division, so an odd width
    // leaves one pixel unused.
    EXPECT_EQ(list.GetColumnWidth(0), r.right / 2);
    EXPECT_EQ(list.GetColumnWidth(1), r.right / 2);
    EXPECT_EQ(list.GetItemText(0, 0), "amy");
    EXPECT_EQ(list.GetItemText(0, 1), "1970-01-01 00:00:00");
    EXPECT_TRUE(d.GetDlgItem(IDC_VERSION_GET)->IsWindowEnabled());
    EXPECT_TRUE(PlatformClickButton(d, IDOK));
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // Closing with "关闭" ends the dialog with IDOK but records no action.
  EXPECT_EQ(dlg.m_nResult, CVersionListDlg::resultNone);
}

// The times are seconds since 1970, one day apart; 1000000000 is 2001-09-09 01:46:40 UTC, so the
// newest, index 4, shows as 2001-09-13 01:46:40.
TEST_F(VersionDialogs, OneAuthorsRunShowsItsNewestUntilKeysAndDoubleClick) {
  CVersionListDlg dlg;
  for (DWORD i = 0; i < 5; ++i) dlg.m_versions.push_back(Info("amy", 1000000000 + i * 86400));
  dialogs.Script([](CDialog& d) {
    CListCtrl& list = static_cast<CVersionListDlg&>(d).GetList();
    ASSERT_EQ(list.GetItemCount(), 1);
    // Item data holds the version's index in m_versions, not its row.
    EXPECT_EQ(list.GetItemData(0), 4u);
    EXPECT_EQ(list.GetItemText(0, 1), "2001-09-13 01:46:40");
    // The only row starts selected and focused, which is what enables Get.
    EXPECT_NE(list.GetItemState(0, LVIS_SELECTED | LVIS_FOCUSED), 0u);
    // Two of the three keys are not enough.
    PlatformSetKeyState(VK_CONTROL, TRUE);
    PlatformSetKeyState(VK_SHIFT, TRUE);
    // (420,20) lies on the dialog itself, away from its controls, so only the missing Alt keeps
    // the list collapsed here.
    PlatformDoubleClick(&d, POINT{420, 20});
    EXPECT_EQ(list.GetItemCount(), 1);
    // A double click on a control is not the dialog's.
    PlatformSetKeyState(VK_MENU, TRUE);
    PlatformDoubleClick(&d, POINT{30, 50});
    EXPECT_EQ(list.GetItemCount(), 1);
    // With Ctrl, Shift and Alt all held, a double click on the dialog lists every version, newest
    // first: data 4, 3, 2, 1, 0.
    PlatformDoubleClick(&d, POINT{420, 20});
    ASSERT_EQ(list.GetItemCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.GetItemData(i), static_cast<uintptr_t>(4 - i));
    // Three selected: neither action.
    list.ClickItem(1, TRUE);
    list.ClickItem(2, TRUE);
    EXPECT_EQ(list.GetSelectedCount(), 3u);
    EXPECT_FALSE(d.GetDlgItem(IDC_VERSION_GET)->IsWindowEnabled());
    EXPECT_FALSE(d.GetDlgItem(IDC_VERSION_COMPARE)->IsWindowEnabled());
    // A disabled button cannot be clicked, so the dialog stays open.
    EXPECT_FALSE(PlatformClickButton(d, IDC_VERSION_COMPARE));
    // Rows 0 and 1 remain selected, versions 4 and 3: exactly two enables Compare, while Get needs
    // exactly one.
    list.ClickItem(2, TRUE);
    EXPECT_TRUE(d.GetDlgItem(IDC_VERSION_COMPARE)->IsWindowEnabled());
    EXPECT_FALSE(d.GetDlgItem(IDC_VERSION_GET)->IsWindowEnabled());
    EXPECT_TRUE(PlatformClickButton(d, IDC_VERSION_COMPARE));
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_nResult, CVersionListDlg::resultCompare);
  // The compared numbers follow row order, so the later version comes first.
  EXPECT_EQ(dlg.m_nCompareVersions[0], 4);
  EXPECT_EQ(dlg.m_nCompareVersions[1], 3);
}

TEST_F(VersionDialogs, FilterOfAuthorRuns) {
  struct Case {
    std::vector<const char*> authors;  // version 0 first
    std::vector<int> listed;           // newest first
  };
  // Each run of equal authors shows only its newest version. For amy, amy, bob, bob, amy the runs
  // end at 1, 3 and 4, listed as 4, 3, 1. For "", "", amy the empty run still lists 1; only an
  // empty author at the very newest place is dropped.
  const Case cases[] = {
      {{"amy", "amy", "bob", "bob", "amy"}, {4, 3, 1}},
      {{"amy", "bob", "amy"}, {2, 1, 0}},
      {{"amy", ""}, {0}},  // an empty newest author is not listed
      {{"", "", "amy"}, {2, 1}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    CVersionListDlg dlg;
    for (const char* a : c.authors) dlg.m_versions.push_back(Info(a, 0));
    std::vector<int> listed;
    // The flag starts true, so an empty list has to disable Get to pass.
    bool getEnabled = true;
    dialogs.Script([&](CDialog& d) {
      CListCtrl& list = static_cast<CVersionListDlg&>(d).GetList();
      for (int i = 0; i < list.GetItemCount(); ++i) listed.push_back(static_cast<int>(list.GetItemData(i)));
      getEnabled = d.GetDlgItem(IDC_VERSION_GET)->IsWindowEnabled() != FALSE;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(listed, c.listed);
    // Get is enabled exactly when some row is listed, since the first row starts selected.
    EXPECT_EQ(getEnabled, !c.listed.empty());
  }
}

TEST_F(VersionDialogs, GetTakesTheSelectedVersion) {
  CVersionListDlg dlg;
  // Alternating authors keep all three, listed as versions 2, 1, 0, so row 1 holds version 1.
  dlg.m_versions = {Info("amy", 0), Info("bob", 0), Info("amy", 0)};
  dialogs.Script([](CDialog& d) {
    static_cast<CVersionListDlg&>(d).GetList().ClickItem(1, FALSE);
    EXPECT_TRUE(PlatformClickButton(d, IDC_VERSION_GET));
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_nResult, CVersionListDlg::resultGet);
  EXPECT_EQ(dlg.m_nChosenVersion, 1);
}

// A document with two versions by the history itself.
class CompareDialog : public VersionDialogs {
 protected:
  void SetUp() override {
    VersionDialogs::SetUp();
    ASSERT_TRUE(folder.ok());
    path = dir + "/doc.kql";
    CEditHistory h;
    h.SetDocPath(path.c_str());
    const std::string v0 = "a\r\nb\r\n";
    // Version 0 is stored as full text; the journal entries below describe version 1 against it.
    h.AddVersion(Info("amy", 0), v0.data(), static_cast<DWORD>(v0.size()), {});
    // Version 1 = "a\r\nc\r\n": the change back to version 0.
    ASSERT_TRUE(h.AppendJournal(2, 3, "b", 1));
    ASSERT_TRUE(h.AppendJournal(1, 3, nullptr, 1));
    const std::string v1 = "a\r\nc\r\n";
    // The journal is committed with version 1's text before version 1 is added.
    ASSERT_TRUE(h.CommitJournal(v1.data(), static_cast<DWORD>(v1.size())));
    ASSERT_TRUE(h.AddVersion(Info("amy", 86400), v1.data(), static_cast<DWORD>(v1.size()), {}));
    // The document on disk holds version 1; the missing-file case below shows the comparison needs
    // this file.
    testsupport::WriteWholeFile(path, v1);
    // Registration lets the dialog and CoCreateInstance create the viewer; TearDown revokes it
    // with the cookie.
    ASSERT_EQ(CVersionDiffViewer::Register(&cookie), S_OK);
  }
  void TearDown() override {
    CoRevokeClassObject(cookie);
    VersionDialogs::TearDown();
  }
  // folder is declared before dir because members initialize in declaration order and dir reads
  // folder.path().
  testsupport::TempFolder folder{"versiondlg-"};
  const std::string dir = folder.path();
  std::string path;
  DWORD cookie = 0;
};

TEST_F(CompareDialog, TitleIconViewerAndLayout) {
  CVersionCompareDlg dlg(path.c_str(), 1, 0);
  dialogs.Script([&](CDialog& d) {
    auto& c = static_cast<CVersionCompareDlg&>(d);
    // The title names the later version's date first: 86400 is 1970-01-02, then version 0 at
    // 1970-01-01.
    EXPECT_EQ(d.GetWindowText(), "1970-01-02 00:00:00" + Gbk("版和") + "1970-01-01 00:00:00" + Gbk("版"));
    EXPECT_EQ(PlatformIconId(d.GetIcon(TRUE)), IDI_VERSION_COMPARE);
    EXPECT_EQ(PlatformIconId(d.GetIcon(FALSE)), IDI_VERSION_COMPARE);
    EXPECT_EQ(c.GetViewer().GetStyle() & WS_BORDER, 0u);
    EXPECT_EQ(c.GetViewer().GetDlgCtrlID(), IDC_DIFF_VIEWER);
    ASSERT_TRUE(c.HasShownDiff());
    auto* viewer = dynamic_cast<CVersionDiffViewer*>(c.GetViewer().GetControlDispatch());
    ASSERT_NE(viewer, nullptr);
    // The three lines are "a" kept, then "b" removed before "c" added.
    ASSERT_EQ(viewer->GetLines().size(), 3u);
    EXPECT_EQ(viewer->GetLines()[1].kind, CDiffLine::removed);
    EXPECT_EQ(viewer->GetLines()[1].text, "b");
    EXPECT_EQ(viewer->GetLines()[2].kind, CDiffLine::added);
    EXPECT_EQ(viewer->GetLines()[2].text, "c");

    RECT button;
    d.GetDlgItem(IDOK)->GetWindowRect(&button);
    // The button's size is taken before the resize to show that it only moves.
    const int bw = button.right - button.left, bh = button.bottom - button.top;
    d.MoveWindow(0, 0, 500, 400);
    d.GetDlgItem(IDOK)->GetWindowRect(&button);
    // After the 500×400 resize the button keeps a 10-pixel margin from the right and bottom edges.
    EXPECT_EQ(button.right, 490);
    EXPECT_EQ(button.bottom, 390);
    EXPECT_EQ(button.right - button.left, bw);
    EXPECT_EQ(button.bottom - button.top, bh);
    RECT v;
    c.GetViewer().GetWindowRect(&v);
    EXPECT_EQ(v.left, 10);
    EXPECT_EQ(v.top, 10);
    EXPECT_EQ(v.right, 490);
    // The viewer fills the width within 10-pixel margins and stops 10 pixels above the button.
    EXPECT_EQ(v.bottom, button.top - 10);
    EXPECT_TRUE(PlatformClickButton(d, IDOK));
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // The interface reports the viewer's class id, whose text form is
  // VERSION_DIFF_VIEWER_CLSID_TEXT.
  EXPECT_EQ(CDiffViewerInterface::GetClsid(), CLSID_VersionDiffViewer);
  EXPECT_EQ(PlatformGuidToString(CLSID_VersionDiffViewer), VERSION_DIFF_VIEWER_CLSID_TEXT);
}

TEST_F(CompareDialog, NumbersOutsideTheListOrNoFileLeaveTheViewerEmpty) {
  struct Case {
    const char* name;
    bool noFile;
    int a, b;
    bool titled;
  };
  const Case cases[] = {
      {"later past the list", false, 2, 0, false},
      {"earlier negative", false, 1, -1, false},
      {"earlier after later", false, 0, 1, false},
      {"document file missing", true, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // other.kql is never written, yet its history exists after the copy, so only the document file
    // is missing.
    std::string docPath = c.noFile ? dir + "/other.kql" : path;
    if (c.noFile) {
      // A version file beside a document that is not there.
      ASSERT_EQ(std::system(("cp '" + dir + "/doc.his' '" + dir + "/other.his'").c_str()), 0);
    }
    CVersionCompareDlg dlg(docPath.c_str(), c.a, c.b);
    dialogs.Script([&](CDialog& d) {
      auto& cd = static_cast<CVersionCompareDlg&>(d);
      EXPECT_FALSE(cd.HasShownDiff());
      auto* viewer = dynamic_cast<CVersionDiffViewer*>(cd.GetViewer().GetControlDispatch());
      ASSERT_NE(viewer, nullptr);
      // -1 means the viewer's compare method never ran.
      EXPECT_EQ(viewer->GetLater(), -1);  // never called
      // Invalid numbers keep the default title "版本比较结果"; a missing document still gets the dated
      // title but shows no diff.
      EXPECT_EQ(d.GetWindowText() != Gbk("版本比较结果"), c.titled);
    });
    dlg.DoModal();
  }
  // No path at all: the title stays, nothing is shown.
  CVersionCompareDlg none("", 0, 0);
  dialogs.Script([](CDialog& d) { EXPECT_FALSE(static_cast<CVersionCompareDlg&>(d).HasShownDiff()); });
  none.DoModal();
}

TEST_F(CompareDialog, ViewerCheckedThroughItsDispatchInterface) {
  IDispatch* viewer = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_VersionDiffViewer, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&viewer)),
            S_OK);
  // DISPPARAMS lists arguments in reverse, so args[2] is the path, args[1] the later version and
  // args[0] the earlier one.
  VARIANT args[3];
  for (VARIANT& v : args) VariantInit(&v);
  args[2].vt = VT_BSTR;
  args[2].bstrVal = PlatformAnsiToBstr(path.c_str());
  args[1].vt = VT_I2;
  args[1].iVal = 1;
  args[0].vt = VT_I2;
  args[0].iVal = 0;
  DISPPARAMS params{args, nullptr, 3, 0};
  // Dispatch id 1 is the compare method; it takes exactly these three arguments.
  EXPECT_EQ(viewer->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(static_cast<CVersionDiffViewer*>(viewer)->GetLines().size(), 3u);
  EXPECT_EQ(viewer->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  DISPPARAMS two{args, nullptr, 2, 0};
  EXPECT_EQ(viewer->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &two, nullptr, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
  // A failed compare also empties lines left from an earlier call.
  args[1].iVal = 5;  // no such version: an empty view
  EXPECT_EQ(viewer->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), E_INVALIDARG);
  EXPECT_TRUE(static_cast<CVersionDiffViewer*>(viewer)->GetLines().empty());
  args[0].vt = VT_BSTR;
  args[0].bstrVal = nullptr;
  UINT bad = 99;
  // The bad argument's index counts in reverse order, so 0 is the earlier version number.
  EXPECT_EQ(viewer->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, &bad), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(bad, 0u);
  // VariantClear frees the path string that PlatformAnsiToBstr made.
  for (VARIANT& v : args) VariantClear(&v);
  viewer->Release();
}

TEST(DiffLines, KeptRemovedAdded) {
  struct Case {
    const char* earlier;
    const char* later;
    const char* want;  // one letter a line: k kept, r removed, a added
  };
  // In "a b c d" against "b c e d", a is removed, b and c are kept, e is added before the kept d:
  // rkkak. Where lines change in place, the removed line comes before the added one, as in krak.
  const Case cases[] = {
      {"", "", ""},
      {"a\r\nb\r\n", "a\r\nb\r\n", "kk"},
      {"", "x\r\n", "a"},
      {"x\r\n", "", "r"},
      {"a\r\nb\r\nc", "a\r\nx\r\nc", "krak"},
      {"a\r\nb\r\nc\r\nd", "b\r\nc\r\ne\r\nd", "rkkak"},
      {"a\r\nb", "a\r\nb\r\n", "kk"},  // a final line end opens no line
      {"a\nb", "a\nc", "ra"},          // lines end only at CR LF
  };
  for (const Case& c : cases) {
    std::string got;
    for (const CDiffLine& l : DiffVersionLines(c.earlier, c.later))
      got += l.kind == CDiffLine::kept ? 'k' : l.kind == CDiffLine::removed ? 'r' : 'a';
    EXPECT_EQ(got, c.want) << c.earlier << " | " << c.later;
  }
}

}  // namespace
