// Control bars and their idle update, frames laying out bars and routing
// commands, file attributes, components hosted in a site, key routing
// before dispatch and timers around a window's destruction.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/bars.h"
#include "platform/clock.h"
#include "platform/connpoint.h"
#include "platform/file.h"
#include "platform/frame.h"
#include "platform/gdi.h"
#include "platform/msgloop.h"
#include "platform/olecontrol.h"
#include "platform/paint.h"
#include "platform/statusbar.h"
#include "platform/stream.h"
#include "testing/TempFolder.h"

namespace {

// Shared by every test: handlers push what they received, and each fixture's SetUp clears it, so a
// test compares the whole sequence in order, duplicates included.
std::vector<std::string> g_log;

// ---- File attributes -------------------------------------------------------------------------

TEST(FileAttributes, WhatThePathNames) {
  // Every path below is made inside this folder through Path, so each case names a name relative
  // to it.
  testsupport::TempFolder folder;
  testsupport::WriteWholeFile(folder.Path("file"), "x");
  testsupport::WriteWholeFile(folder.Path("ro-file"), "x");
  // Mode 0444 clears every write bit, and the table expects the read-only attribute from that
  // alone.
  chmod(folder.Path("ro-file").c_str(), 0444);
  mkdir(folder.Path("dir").c_str(), 0755);
  // Mode 0555 gives a directory that reports both the directory and read-only attributes.
  mkdir(folder.Path("ro-dir").c_str(), 0555);
  // Each symbolic link is judged by its target: link-dir reads as a directory, link-ro-file as
  // read-only, and dangling, whose target "none" is never made, as invalid.
  symlink(folder.Path("dir").c_str(), folder.Path("link-dir").c_str());
  symlink(folder.Path("ro-file").c_str(), folder.Path("link-ro-file").c_str());
  symlink(folder.Path("none").c_str(), folder.Path("dangling").c_str());
  // One expectation per path: the name under the folder and the exact attribute word
  // GetFileAttributesA must return.
  struct Case {
    const char* name;  // null: the null path
    DWORD attributes;
  };
  // The first five entries name nothing that exists. "file/below" asks for a child of a regular
  // file, so it fails even though "file" exists.
  const Case cases[] = {
      {nullptr, INVALID_FILE_ATTRIBUTES},
      {"", INVALID_FILE_ATTRIBUTES},
      {"none", INVALID_FILE_ATTRIBUTES},
      {"dangling", INVALID_FILE_ATTRIBUTES},
      {"file/below", INVALID_FILE_ATTRIBUTES},
      {"file", FILE_ATTRIBUTE_NORMAL},
      {"ro-file", FILE_ATTRIBUTE_READONLY},  // read-only even for a privileged caller
      {"link-ro-file", FILE_ATTRIBUTE_READONLY},
      {"dir", FILE_ATTRIBUTE_DIRECTORY},
      {"link-dir", FILE_ATTRIBUTE_DIRECTORY},
      {"ro-dir", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY},
  };
  for (const Case& c : cases) {
    // An empty name maps to an empty string rather than to the folder itself, so the "" case
    // really passes an empty path; a null name also gives an empty string, but that string is not
    // used.
    const std::string path = c.name == nullptr ? std::string() : *c.name ? folder.Path(c.name) : std::string();
    // For the null case the pointer itself is null, not the empty string built above.
    EXPECT_EQ(GetFileAttributesA(c.name == nullptr ? nullptr : path.c_str()), c.attributes)
        << (c.name ? c.name : "(null)");
  }
  // Write permission goes back on ro-dir so that entries in it can be removed again when the
  // folder is cleaned up.
  chmod(folder.Path("ro-dir").c_str(), 0755);
}

// ---- Frames with bars -----------------------------------------------------------------------

const UINT kButtons[] = {ID_FILE_NEW, ID_SEPARATOR, ID_FILE_SAVE, ID_EDIT_COPY};
// The toolbar and its 48 x 15 bitmap are registered under this id in the Bars SetUp.
constexpr UINT kToolBarId = 300;
// Nothing is ever registered under this id, so loading it must fail.
constexpr UINT kNoSuchToolBar = 301;

// A frame handling Save (enabled by a flag) and Copy (checked), logging
// commands that reach it.
class BarFrame : public CFrameWnd {
  DECLARE_DYNCREATE(BarFrame)
 public:
  // Read by OnUpdateFileSave on every update pass, so a test changes it between idle updates to
  // flip the Save button.
  BOOL saveEnabled = FALSE;
  // These style bits are cleared after the base class has filled in its defaults.
  DWORD removeStyle = 0;
  // When set, PreCreateWindow fails before the base class runs, so Create makes no window.
  BOOL refuse = FALSE;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    // The base call comes first so that its default styles are in cs before removeStyle masks
    // them. Masking first would be undone by the defaults.
    if (refuse || !CFrameWnd::PreCreateWindow(cs)) return FALSE;
    cs.style &= ~static_cast<LONG>(removeStyle);
    return TRUE;
  }
  void OnFileSave() { g_log.push_back("frame save"); }
  // Save is enabled only while the flag is set. Copy's update only checks the button, so Copy
  // stays enabled because a handler exists for it.
  void OnUpdateFileSave(CCmdUI* ui) { ui->Enable(saveEnabled); }
  void OnEditCopy() { g_log.push_back("frame copy"); }
  void OnUpdateEditCopy(CCmdUI* ui) { ui->SetCheck(1); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(BarFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(BarFrame, CFrameWnd)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
END_MESSAGE_MAP()

class Bars : public ::testing::Test {
 protected:
  // Each test gets a fresh log, released keys, a four-button toolbar resource with its bitmap, and
  // a visible 300 x 200 frame.
  void SetUp() override {
    g_log.clear();
    // Key states set through PlatformSetKeyState persist, so they are released before and after
    // each test.
    PlatformReleaseAllKeys();
    // Four ids with one separator; the buttons are 16 x 15.
    ASSERT_TRUE(PlatformRegisterToolBarResource(PLATFORM_THIS_MODULE(), kToolBarId, 16, 15, kButtons, 4));
    // Three images 16 x 15 side by side: red, green, blue.
    std::vector<DWORD> rows(48 * 15);
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 48; ++x) rows[static_cast<size_t>(y) * 48 + x] = x < 16 ? 0xFF0000 : x < 32 ? 0x00FF00 : 0x0000FF;
    ASSERT_TRUE(PlatformRegisterBitmapResource(PLATFORM_THIS_MODULE(), kToolBarId, 48, 15, 32, rows.data()));
    // The frame is created with new and set to auto-delete, so destroying its window also frees
    // the object. TearDown therefore only destroys the window.
    frame = new BarFrame;
    frame->m_bAutoDelete = TRUE;
    ASSERT_TRUE(frame->Create(nullptr, "bars", WS_VISIBLE, RECT{0, 0, 300, 200}));
  }
  void TearDown() override {
    if (frame != nullptr && frame->GetSafeHwnd()) frame->DestroyWindow();
    PlatformReleaseAllKeys();
  }
  BarFrame* frame = nullptr;
};

// Loading needs a created bar. A failed load leaves no buttons, and a good load gives four buttons
// but only three images, because the separator takes none.
TEST_F(Bars, ATooBarLoadsItsButtonsAndImagesAndRefusesBadInput) {
  CToolBar bar;
  EXPECT_FALSE(bar.LoadToolBar(kToolBarId)) << "no window yet";
  ASSERT_TRUE(bar.CreateEx(frame));
  // An unknown resource fails and leaves the empty bar untouched.
  EXPECT_FALSE(bar.LoadToolBar(kNoSuchToolBar));
  EXPECT_EQ(bar.GetCount(), 0);
  ASSERT_TRUE(bar.LoadToolBar(kToolBarId));
  ASSERT_EQ(bar.GetCount(), 4);
  EXPECT_EQ(bar.GetItemID(1), static_cast<UINT>(ID_SEPARATOR));
  EXPECT_EQ(bar.GetButtonStyle(1), static_cast<UINT>(TBBS_SEPARATOR));
  // Indexes count the separator, so Copy, the fourth entry, is index 3. A command that is not on
  // the bar gives -1.
  EXPECT_EQ(bar.CommandToIndex(ID_EDIT_COPY), 3);
  EXPECT_EQ(bar.CommandToIndex(ID_EDIT_CUT), -1);
  // Out-of-range indexes, past the end or negative, answer 0 instead of failing.
  EXPECT_EQ(bar.GetItemID(4), 0u);
  EXPECT_EQ(bar.GetButtonState(-1), 0u);
  EXPECT_EQ(bar.GetImageSize().cx, 16);
  CImageList* images = bar.GetToolBarCtrl().GetImageList();
  ASSERT_NE(images, nullptr);
  // The 48-pixel-wide bitmap is cut into 16-pixel images: 48 / 16 = 3.
  ASSERT_EQ(images->GetImageCount(), 3);
  EXPECT_EQ(images->GetPixel(2, 5, 5), RGB(0, 0, 255));  // the third button's image
  // Image 3 does not exist, so the pixel query answers CLR_INVALID.
  EXPECT_EQ(images->GetPixel(3, 0, 0), CLR_INVALID);

  // Rejected: a null array with a non-zero count, and a negative count. A null array with count 0
  // is accepted and clears the bar.
  EXPECT_FALSE(bar.SetButtons(nullptr, 2));
  EXPECT_FALSE(bar.SetButtons(kButtons, -1));
  EXPECT_EQ(bar.GetCount(), 4) << "a refused change keeps the buttons";
  EXPECT_TRUE(bar.SetButtons(nullptr, 0));
  EXPECT_EQ(bar.GetCount(), 0);

  // Sizes past 16 bits or below 1 are clamped.
  bar.SetSizes(SIZE{0, -5}, SIZE{70000, 40000});
  EXPECT_EQ(bar.GetButtonSize().cx, 1);
  EXPECT_EQ(bar.GetButtonSize().cy, 1);
  EXPECT_EQ(bar.GetImageSize().cx, 32767);
}

// The idle update asks the frame's update handlers for each button. The message's wParam decides
// whether a button with no handler is disabled, and only enabled, non-separator buttons send their
// command when clicked.
TEST_F(Bars, TheIdleUpdateSetsTheButtonsThroughTheFrameAndClicksSendEnabledCommands) {
  CToolBar bar;
  ASSERT_TRUE(bar.CreateEx(frame));
  ASSERT_TRUE(bar.LoadToolBar(kToolBarId));
  struct Case {
    BOOL disableIfNoHandler;
    BOOL saveEnabled;
    bool newEnabled, saveOn, copyOn;
  };
  const Case cases[] = {
      {TRUE, FALSE, false, false, true},  // New has no handler: disabled
      {TRUE, TRUE, false, true, true},
      {FALSE, TRUE, true, true, true},    // without the flag, New keeps its state
  };
  for (const Case& c : cases) {
    // New has no handler anywhere, so nothing else sets its state. It is re-enabled before each
    // case so the third case can see that the update left it alone.
    bar.SetButtonState(0, TBSTATE_ENABLED);
    frame->saveEnabled = c.saveEnabled;
    // wParam carries disableIfNoHandler; lParam is unused here.
    bar.SendMessage(WM_IDLEUPDATECMDUI, c.disableIfNoHandler, 0);
    EXPECT_EQ(bar.IsButtonEnabled(0) != 0, c.newEnabled);
    EXPECT_EQ(bar.IsButtonEnabled(2) != 0, c.saveOn);
    EXPECT_EQ(bar.IsButtonEnabled(3) != 0, c.copyOn);
    // Copy's update handler checks it on every pass, while Save's only enables it, so Save is
    // never checked.
    EXPECT_TRUE(bar.IsButtonChecked(3));
    EXPECT_FALSE(bar.IsButtonChecked(2));
  }
  frame->saveEnabled = FALSE;
  // With the flag cleared this pass disables Save, setting up the refused click below.
  bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
  EXPECT_FALSE(bar.ClickButton(2)) << "a disabled button sends nothing";
  EXPECT_FALSE(bar.ClickButton(1)) << "nor a separator";
  EXPECT_FALSE(bar.ClickButton(9));
  // Only this click reaches the frame's Copy handler, so the log holds exactly one entry.
  EXPECT_TRUE(bar.ClickButton(3));
  EXPECT_EQ(g_log, std::vector<std::string>{"frame copy"});

  // A hidden bar is not updated.
  frame->ShowControlBar(&bar, FALSE, FALSE);
  frame->saveEnabled = TRUE;
  bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
  EXPECT_FALSE(bar.IsButtonEnabled(2));
}

// Indicator panes show their text only while their key's toggle is on. Pane 0, a separator, holds
// free text that the update leaves alone.
TEST_F(Bars, TheStatusBarShowsItsKeyIndicatorsWhileTheirKeysAreOn) {
  CStatusBar status;
  ASSERT_TRUE(status.Create(frame));
  const UINT ids[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
  // A null id array with a non-zero count is refused.
  EXPECT_FALSE(status.SetIndicators(nullptr, 1));
  ASSERT_TRUE(status.SetIndicators(ids, 4));
  // Each indicator pane starts with the framework string for its id.
  EXPECT_EQ(status.GetPaneText(1), AfxLoadFrameworkString(ID_INDICATOR_CAPS));
  EXPECT_EQ(status.GetPaneText(1), "\xB4\xF3\xD0\xB4");  // "大写"
  EXPECT_EQ(status.GetPaneText(3), "\xB9\xF6\xB6\xAF");  // "滚动"
  // Num Lock pressed once: on; Caps Lock pressed twice: off.
  for (int key : {VK_NUMLOCK, VK_CAPITAL, VK_CAPITAL}) {
    PlatformSetKeyState(key, TRUE);
    PlatformSetKeyState(key, FALSE);
  }
  status.SetPaneText(0, "ready");
  // The update blanks the text of the indicators whose toggle is off.
  status.SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
  EXPECT_EQ(status.GetPaneText(0), "ready") << "the message pane is not an indicator";
  EXPECT_EQ(status.GetPaneText(1), "");
  EXPECT_EQ(status.GetPaneText(2), "\xCA\xFD\xD7\xD6");  // "数字"
  EXPECT_EQ(status.GetPaneText(3), "");

  // Painted: the indicators keep their places at the right whether shown or
  // not, the message pane takes the rest, and only the panes' texts are
  // written, each inside its pane.
  frame->RecalcLayout();
  RECT client, panes[4];
  status.GetClientRect(&client);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(status.GetItemRect(i, &panes[i]));
  // There are only four panes, so index 4 fails.
  EXPECT_FALSE(status.GetItemRect(4, &panes[0]));
  EXPECT_EQ(panes[0].left, client.left + 2);
  EXPECT_EQ(panes[3].right, client.right - 2);
  // The panes are strictly ordered with gaps between them, and each indicator stays more than 8
  // pixels wide even with blank text.
  for (int i = 0; i < 3; ++i) {
    EXPECT_LT(panes[i].right, panes[i + 1].left) << i;
    EXPECT_GT(panes[i + 1].right - panes[i + 1].left, 8) << i;
  }
  // Only the repaint forced below is recorded. UpdateWindow paints at once, so the calls are
  // complete before recording stops.
  PlatformRecordDrawCalls(TRUE);
  status.InvalidateRect(nullptr, TRUE);
  UpdateWindow(status.GetSafeHwnd());
  const std::vector<PlatformDrawCall> calls = PlatformDrawCalls();
  PlatformRecordDrawCalls(FALSE);
  std::vector<std::string> written;
  for (const PlatformDrawCall& call : calls) {
    if (call.kind != PLATFORM_DRAW_EXTTEXTOUT) continue;
    written.push_back(call.text);
    // Only two texts are expected: "ready" from pane 0 and the Num Lock text from pane 2. The
    // blank indicators write nothing.
    const RECT& pane = panes[call.text == "ready" ? 0 : 2];
    EXPECT_GE(call.x, pane.left) << call.text;
    EXPECT_LT(call.x, pane.right) << call.text;
  }
  EXPECT_EQ(written, (std::vector<std::string>{"ready", "\xCA\xFD\xD7\xD6"}));
}

// Top bars stack downward in creation order, the status bar takes the bottom, and the pane with id
// AFX_IDW_PANE_FIRST gets what is left.
TEST_F(Bars, TheFrameStacksItsVisibleBarsAndGivesTheViewTheRest) {
  CToolBar top1, top2;
  CStatusBar status;
  CWnd pane;
  ASSERT_TRUE(top1.CreateEx(frame));
  ASSERT_TRUE(top1.LoadToolBar(kToolBarId));
  ASSERT_TRUE(status.Create(frame));
  ASSERT_TRUE(top2.CreateEx(frame));  // the same id as top1: reached by member
  ASSERT_TRUE(top2.LoadToolBar(kToolBarId));
  // This id marks the child that the frame's layout treats as its view.
  ASSERT_TRUE(pane.Create("Pane", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 1}, frame, AFX_IDW_PANE_FIRST));
  frame->RecalcLayout();
  RECT r1, r2, s, p;
  top1.GetWindowRect(&r1);
  top2.GetWindowRect(&r2);
  status.GetWindowRect(&s);
  pane.GetWindowRect(&p);
  // Both toolbars share one height, h. Expected: top1 from 0 to h, top2 from h to 2h, the status
  // bar ending at 200, and the pane between 2h and the status bar's top, 300 wide. These numbers
  // show the client area filling the frame's 300 x 200 rectangle.
  const int h = top1.CalcHeight();
  EXPECT_EQ(r1.top, 0);
  EXPECT_EQ(r1.bottom, h);
  EXPECT_EQ(r2.top, h);
  EXPECT_EQ(s.bottom, 200);
  EXPECT_EQ(s.top, 200 - status.CalcHeight());
  EXPECT_EQ(p.top, 2 * h);
  EXPECT_EQ(p.bottom, s.top);
  EXPECT_EQ(p.right, 300);

  // Hiding a bar lays the frame out again without a RecalcLayout call, so the pane moves up to
  // top2's bottom at h.
  frame->ShowControlBar(&top1, FALSE, FALSE);
  pane.GetWindowRect(&p);
  EXPECT_EQ(p.top, h);
  // A frame too small for its bars gives them what there is, in the order
  // they were made, and the view nothing.
  frame->MoveWindow(0, 0, 300, 10);
  pane.GetWindowRect(&p);
  EXPECT_EQ(p.bottom - p.top, 0);
  status.GetWindowRect(&s);
  EXPECT_EQ(s.bottom - s.top, 10);
  top2.GetWindowRect(&r2);
  EXPECT_EQ(r2.bottom - r2.top, 0);

  // Docking only where both allow.
  frame->EnableDocking(CBRS_ALIGN_TOP);
  top2.EnableDocking(CBRS_ALIGN_BOTTOM);
  EXPECT_FALSE(frame->DockControlBar(&top2));
  top2.EnableDocking(CBRS_ALIGN_ANY);
  EXPECT_TRUE(frame->DockControlBar(&top2));
  EXPECT_TRUE(top2.IsDocked());
  EXPECT_EQ(top2.GetBarStyle() & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_TOP));
}

// A PreCreateWindow override can remove styles or stop creation outright.
TEST_F(Bars, PreCreateWindowShapesOrStopsTheFrame) {
  auto* styled = new BarFrame;
  styled->m_bAutoDelete = TRUE;
  // The thick frame is removed, while the caption and the extended client edge set by the defaults
  // remain.
  styled->removeStyle = WS_THICKFRAME;
  ASSERT_TRUE(styled->Create(nullptr, "styled"));
  EXPECT_EQ(styled->GetStyle() & WS_THICKFRAME, 0u);
  EXPECT_NE(styled->GetStyle() & WS_CAPTION, 0u);
  EXPECT_EQ(styled->GetExStyle() & WS_EX_CLIENTEDGE, static_cast<DWORD>(WS_EX_CLIENTEDGE));
  // With auto-delete set, destroying the window frees styled, so no delete follows.
  styled->DestroyWindow();

  // On the stack: creation is refused, so no window exists to auto-delete it.
  BarFrame refused;
  refused.refuse = TRUE;
  EXPECT_FALSE(refused.Create(nullptr, "refused"));
  EXPECT_EQ(refused.GetSafeHwnd(), nullptr);
}

// A view and an application object, each logging the commands they handle.
class RouteView : public CView {
  DECLARE_DYNCREATE(RouteView)
 public:
  void OnEditCopy() { g_log.push_back("view copy"); }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RouteView, CView)
BEGIN_MESSAGE_MAP(RouteView, CView)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
END_MESSAGE_MAP()

class RouteApp : public CWinApp {
 public:
  // The application object lives for the test. Commands that neither the view nor the frame handle
  // reach its map last.
  RouteApp() : CWinApp("route") {}
  void OnFileNew() { g_log.push_back("app new"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(RouteApp, CWinApp)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
END_MESSAGE_MAP()

TEST_F(Bars, CommandsGoToTheViewThenTheFrameThenTheApplication) {
  RouteApp app;
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(RouteView);
  // The context names RouteView, so the frame creates that class as its view.
  ASSERT_NE(frame->CreateView(&context), nullptr);
  // This makes the new view active, so commands are offered to it first.
  frame->InitialUpdateFrame(nullptr, FALSE);
  ASSERT_NE(frame->GetActiveView(), nullptr);
  frame->saveEnabled = TRUE;  // a menu command its update handler disables is dropped
  // Copy goes to the view, even though the frame also handles it. Save goes to the frame, New to
  // the application, and Open, handled by nobody, leaves no entry.
  for (UINT id : {ID_EDIT_COPY, ID_FILE_SAVE, ID_FILE_NEW, ID_FILE_OPEN}) frame->SendMessage(WM_COMMAND, id, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"view copy", "frame save", "app new"}));
}

// ---- Images -----------------------------------------------------------------------------------

// ---- Pictures written as character maps ----------------------------------------------------

TEST(Pictures, CharacterMapsBecomeRowsOfTheirPaletteColoursOrNothing) {
  const char* const first[] = {"kr.", "wgb", "yyy"};
  const char* const second[] = {"Gc.", "...", "oWB"};
  const char* const* both[] = {first, second};
  // The arguments are 2 pictures, 3 wide, 2 high and a strip 8 wide. Row 0 is "kr." followed by
  // "Gc." and two face pixels, giving the first eight values below.
  const std::vector<DWORD> rows = PlatformPictureRows(both, 2, 3, 2, 8);
  // Two rows (the third of each picture is not read) eight wide: the
  // pictures side by side, the rest face; 0x00RRGGBB as the rows take them.
  const std::vector<DWORD> expected = {0x000000, 0xE00000, 0xC0C0C0, 0x00C000, 0x80E0FF, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0,
                                       0xFFFFFF, 0x808080, 0x000080, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0};
  EXPECT_EQ(rows, expected);
  // Without a strip width the rows are 2 × 3 = 6 wide, so 6 × 3 rows = 18 values.
  EXPECT_EQ(PlatformPictureRows(both, 2, 3, 3).size(), 18u) << "as wide as the pictures by default";
  // A single character's colour comes back as a COLORREF, and a character outside the palette
  // gives CLR_INVALID.
  EXPECT_EQ(PlatformPictureColor('l'), RGB(223, 223, 223));
  EXPECT_EQ(PlatformPictureColor('?'), CLR_INVALID);

  const char* const shortRow[] = {"kr.", "wg", "yyy"};
  const char* const longRow[] = {"kr.", "wgbb", "yyy"};
  const char* const unknown[] = {"kr.", "wgx", "yyy"};
  // The second picture pointer is null.
  const char* const* const none[] = {first, nullptr};
  const struct {
    const char* what;
    const char* const* picture;
    int width, height, strip;
  } bad[] = {
      {"a row too short", shortRow, 3, 3, 0}, {"a row too long", longRow, 3, 3, 0},
      {"a character of no colour", unknown, 3, 3, 0}, {"a strip narrower than the picture", first, 3, 3, 2},
      {"no width", first, 0, 3, 0}, {"no height", first, 3, 0, 0},
  };
  // Each bad input fails both when building the rows and when registering, so registration adds
  // nothing. Strip 0 is passed where the case's own fault should be the only one.
  for (const auto& b : bad) {
    const char* const* one[] = {b.picture};
    EXPECT_TRUE(PlatformPictureRows(one, 1, b.width, b.height, b.strip).empty()) << b.what;
    EXPECT_FALSE(PlatformRegisterPictureResource(PLATFORM_THIS_MODULE(), 320, one, 1, b.width, b.height, b.strip))
        << b.what;
  }
  EXPECT_TRUE(PlatformPictureRows(none, 2, 3, 3).empty()) << "a missing picture";
  // Every attempt to register id 320 above failed, so no bitmap exists for it.
  EXPECT_EQ(LoadBitmapA(PLATFORM_THIS_MODULE(), MAKEINTRESOURCEA(320)), nullptr) << "nothing registered";
}

// Each standard command has a 16 x 16 picture that is distinct from the others, not all face, and
// blank in its last row.
TEST(Pictures, EveryStandardCommandHasAPictureOfItsOwnWithAFaceRowLast) {
  const UINT commands[] = {ID_FILE_NEW,  ID_FILE_OPEN,  ID_FILE_SAVE, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_EDIT_CUT,
                           ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_UNDO, ID_EDIT_REDO,  ID_EDIT_FIND,          ID_EDIT_REPLACE};
  std::vector<std::vector<DWORD>> seen;
  for (UINT id : commands) {
    const char* const* picture = PlatformCommandPicture(id);
    ASSERT_NE(picture, nullptr) << id;
    const char* const* one[] = {picture};
    const std::vector<DWORD> rows = PlatformPictureRows(one, 1, 16, 16);
    ASSERT_EQ(rows.size(), 256u) << id << ": 16 rows of 16 palette characters";
    // Bars here are 15 pixels high, so they drop row 15. A blank last row means the drop loses no
    // drawing.
    EXPECT_EQ(std::string(picture[15]), std::string(16, '.')) << id << ": a bar 15 high loses nothing";
    EXPECT_GT(std::count_if(rows.begin(), rows.end(), [](DWORD p) { return p != 0xC0C0C0; }), 0) << id;
    // Every picture is compared with all of the earlier ones, so any two identical pictures fail.
    for (const std::vector<DWORD>& other : seen) EXPECT_NE(other, rows) << id;
    seen.push_back(rows);
  }
  // Commands without a picture answer null.
  EXPECT_EQ(PlatformCommandPicture(ID_APP_EXIT), nullptr);
  EXPECT_EQ(PlatformCommandPicture(ID_SEPARATOR), nullptr);
}

// A module's pictures are used before the framework's: for its own command id 700, and in place of
// the framework's Copy picture.
TEST_F(Bars, ATooBarsPicturesAreTheModulesOwnBeforeTheFrameworks) {
  // Two rows of the module's own: one for a command of its own, one in
  // place of the framework's for Copy.
  const std::string red(16, 'r'), navy(16, 'b');
  const char* const own[] = {red.c_str(), red.c_str()};
  const char* const copy[] = {navy.c_str(), navy.c_str()};
  const PlatformCommandPictureEntry entries[] = {{700, own}, {ID_EDIT_COPY, copy}};
  const UINT ids[] = {ID_FILE_NEW, ID_SEPARATOR, 700, ID_EDIT_COPY};
  // Images are 16 wide and 2 high, for four button ids with one separator, using the two module
  // entries.
  ASSERT_TRUE(PlatformRegisterToolBarPictures(PLATFORM_THIS_MODULE(), 321, 16, 2, ids, 4, entries, 2));
  CToolBar bar;
  ASSERT_TRUE(bar.CreateEx(frame));
  ASSERT_TRUE(bar.LoadToolBar(321));
  EXPECT_EQ(bar.GetCount(), 4);
  const CImageList* images = bar.GetToolBarCtrl().GetImageList();
  // Three images, for New, 700 and Copy; the separator takes none.
  ASSERT_EQ(images->GetImageCount(), 3) << "the separator takes none";
  // New's top two rows (face, the system's), then the module's two.
  const char* const* newPicture = PlatformCommandPicture(ID_FILE_NEW);
  for (int i = 0; i < 3; ++i) {
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 16; ++x) {
        // Image 0 is the framework's New picture, but its '.' pixels take the current system
        // button face rather than the fixed grey that PlatformPictureRows uses. Images 1 and 2
        // come only from the module's rows.
        const COLORREF expected = i == 1   ? RGB(224, 0, 0)
                                  : i == 2 ? RGB(0, 0, 128)
                                  : newPicture[y][x] == '.' ? GetSysColor(COLOR_BTNFACE)
                                                            : PlatformPictureColor(newPicture[y][x]);
        EXPECT_EQ(images->GetPixel(i, x, y), expected) << i << " " << x << " " << y;
      }
    }
  }

  // Id 701 has no picture in the module or the framework, so registration fails and bitmap 322 is
  // never made.
  const UINT unknown[] = {ID_FILE_NEW, 701};
  EXPECT_FALSE(PlatformRegisterToolBarPictures(PLATFORM_THIS_MODULE(), 322, 16, 16, unknown, 2, nullptr, 0))
      << "a button of no picture";
  EXPECT_EQ(LoadBitmapA(PLATFORM_THIS_MODULE(), MAKEINTRESOURCEA(322)), nullptr);
  // Width 0 is refused even with a count of 1, where only New, which has a picture, is listed.
  EXPECT_FALSE(PlatformRegisterToolBarPictures(PLATFORM_THIS_MODULE(), 323, 0, 16, unknown, 1, nullptr, 0));
}

TEST(Images, ButtonGreysBecomeTheSystemsAndListsCutWholeImages) {
  constexpr UINT kGreys = 310;
  // Three button greys and one other colour, as a 4 x 1 bitmap.
  const DWORD rows[4] = {0x808080, 0xC0C0C0, 0xDFDFDF, 0x123456};
  ASSERT_TRUE(PlatformRegisterBitmapResource(PLATFORM_THIS_MODULE(), kGreys, 4, 1, 32, rows));
  PlatformSetSysColor(COLOR_BTNSHADOW, RGB(1, 2, 3));
  PlatformSetSysColor(COLOR_BTNFACE, RGB(4, 5, 6));
  PlatformSetSysColor(COLOR_3DLIGHT, RGB(7, 8, 9));
  CBitmap mapped, plain;
  // LR_LOADMAP3DCOLORS replaces the greys with the current shadow, face and light colours. The
  // plain load keeps the stored pixels.
  ASSERT_TRUE(mapped.Attach(LoadImageA(PLATFORM_THIS_MODULE(), MAKEINTRESOURCEA(kGreys), IMAGE_BITMAP, 0, 0,
                                       LR_CREATEDIBSECTION | LR_LOADMAP3DCOLORS)));
  ASSERT_TRUE(plain.Attach(LoadImageA(PLATFORM_THIS_MODULE(), MAKEINTRESOURCEA(kGreys), IMAGE_BITMAP, 0, 0, 0)));
  // Id 311 is not registered.
  EXPECT_EQ(LoadImageA(PLATFORM_THIS_MODULE(), MAKEINTRESOURCEA(311), IMAGE_BITMAP, 0, 0, 0), nullptr);
  // A size other than the bitmap's own 4 x 1 gives no image.
  EXPECT_EQ(LoadImageA(PLATFORM_THIS_MODULE(), MAKEINTRESOURCEA(kGreys), IMAGE_BITMAP, 8, 8, 0), nullptr);

  CImageList list;
  // A zero width is refused, and a second Create on a list already made is refused.
  EXPECT_FALSE(list.Create(0, 1, ILC_COLOR32, 1, 1));
  ASSERT_TRUE(list.Create(1, 1, ILC_COLOR32, 4, 1));
  EXPECT_FALSE(list.Create(1, 1, ILC_COLOR32, 4, 1)) << "made once";
  // Add cuts the bitmap into 1 x 1 images and returns the index of the first one. The mapped
  // bitmap fills 0 to 3, so the plain one starts at 4.
  EXPECT_EQ(list.Add(&mapped, nullptr), 0);
  EXPECT_EQ(list.Add(&plain, nullptr), 4);
  ASSERT_EQ(list.GetImageCount(), 8);
  // The mapped greys became the three system colours set above, and 0x123456 is left as it was in
  // both copies.
  const COLORREF expected[8] = {RGB(1, 2, 3),       RGB(4, 5, 6),       RGB(7, 8, 9),       RGB(0x12, 0x34, 0x56),
                                RGB(128, 128, 128), RGB(192, 192, 192), RGB(223, 223, 223), RGB(0x12, 0x34, 0x56)};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(list.GetPixel(i, 0, 0), expected[i]) << i;
  PlatformResetSysColors();

  CImageList wide;
  ASSERT_TRUE(wide.Create(3, 1, ILC_COLOR32, 1, 1));
  // Only whole images are cut: 4 pixels hold one image 3 wide, and the last column is dropped.
  EXPECT_EQ(wide.Add(&mapped, nullptr), 0) << "4 pixels hold one image of 3";
  EXPECT_EQ(wide.GetImageCount(), 1);
  CImageList tooWide;
  ASSERT_TRUE(tooWide.Create(5, 1, ILC_COLOR32, 1, 1));
  // The result is -1 when not even one 5-wide image fits, and -1 for a null bitmap.
  EXPECT_EQ(tooWide.Add(&mapped, nullptr), -1);
  EXPECT_EQ(tooWide.Add(static_cast<HBITMAP>(nullptr), nullptr), -1);
}

// ---- Components hosted in a site ----------------------------------------------------------------

const CLSID kHostedClsid = {0x5A1B2C3D, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
// No factory is registered under this id, so creating a control from it fails.
const CLSID kRefusingClsid = {0x5A1B2C3D, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x67}};

// Counts its live objects so tests can see creation and destruction, and can make its window's
// creation fail on request.
class HostedControl : public COleControl {
 public:
  static int s_alive;
  static bool s_refuseWindow;
  HostedControl() { ++s_alive; }
  ~HostedControl() override { --s_alive; }
  // The factory's product: a new object, answered by its dispatch pointer.
  static IUnknown* Make() { return (new HostedControl)->GetIDispatch(FALSE); }
  // Returning -1 from OnCreate makes the window's creation fail.
  int OnCreate(LPCREATESTRUCT) { return s_refuseWindow ? -1 : 0; }
  // Logs the size so a test can see that resizing the site reached the control.
  void OnSize(UINT, int cx, int cy) override { g_log.push_back("control size " + std::to_string(cx) + "x" + std::to_string(cy)); }
  // Logs every offer but takes only the 'F' key, which stops it from being dispatched.
  BOOL PreTranslateMessage(MSG* msg) override {
    g_log.push_back("control filter");
    return msg->wParam == 'F';
  }
  // Reached through DoVerb(OLEIVERB_PROPERTIES).
  BOOL ShowPropertyPages() override {
    g_log.push_back("pages");
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};
int HostedControl::s_alive = 0;
bool HostedControl::s_refuseWindow = false;
BEGIN_MESSAGE_MAP(HostedControl, COleControl)
ON_WM_CREATE()
END_MESSAGE_MAP()

// A window that logs the keys offered to it before dispatch and those it gets.
class KeyWindow : public CWnd {
 public:
  std::string name;
  // The key this window claims in PreTranslateMessage; 0 claims none of the keys used here.
  UINT takes = 0;
  BOOL PreTranslateMessage(MSG* msg) override {
    g_log.push_back(name + " pre");
    // As a table would: it asks first, and reports the key it takes.
    if (msg->message == WM_KEYDOWN && PlatformAcceleratorMayTranslate(msg) && msg->wParam == takes)
      PlatformAcceleratorTranslated(msg);
    // TRUE ends the walk, and the message is not dispatched.
    return msg->wParam == takes;
  }
  // Builds a key-down for itself and asks whether a table may still translate it. The answer shows
  // whether any window earlier in the walk already met the key.
  void OnKeyDown(UINT key, UINT, UINT) {
    MSG m{GetSafeHwnd(), WM_KEYDOWN, key, 1, 0, {0, 0}, 0};
    g_log.push_back(name + (PlatformAcceleratorMayTranslate(&m) ? " key, table applies" : " key, table met"));
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(KeyWindow, CWnd)
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

class Hosting : public ::testing::Test {
 protected:
  // The factory is registered once for the whole suite. Registration holds its own reference, so
  // the creation reference is released straight away.
  static void SetUpTestSuite() {
    PlatformClassFactory* factory = PlatformClassFactory::New(&HostedControl::Make);
    CoRegisterClassObject(kHostedClsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &s_cookie);
    factory->Release();
  }
  static void TearDownTestSuite() { CoRevokeClassObject(s_cookie); }
  void SetUp() override {
    g_log.clear();
    // Messages left in the queue by an earlier test would be routed in this one.
    PlatformResetMessageLoop();
    HostedControl::s_refuseWindow = false;
    host.name = "host";
    // A top-level 400 x 300 window that hosts the sites and logs its own key offers as "host".
    host.Create("Host", "", WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0);
  }
  void TearDown() override { PlatformResetMessageLoop(); }
  static DWORD s_cookie;
  KeyWindow host;
};
DWORD Hosting::s_cookie = 0;

// The control's window fills its site, follows the site's size and dies with it.
TEST_F(Hosting, TheControlsWindowCoversItsSiteMovesAndGoesWithIt) {
  auto site = std::make_unique<CWnd>();
  // The site window is a 100 x 60 child of host with id 7, and the control object is made through
  // the registered factory.
  ASSERT_TRUE(site->CreateControl(kHostedClsid, "", WS_CHILD | WS_VISIBLE, RECT{5, 5, 105, 65}, &host, 7));
  ASSERT_EQ(HostedControl::s_alive, 1);
  auto* control = dynamic_cast<HostedControl*>(site->GetHostedWindow());
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->GetParent(), site.get());
  EXPECT_EQ(control->GetControlSite(), site.get());
  EXPECT_TRUE(control->IsInPlaceActive());
  RECT r;
  control->GetWindowRect(&r);
  // The control's window starts at the site's origin and has the site's 100 x 60 size.
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 60);
  EXPECT_EQ(site->GetControlDispatch(), control->GetIDispatch(FALSE));

  // Moving the site to 250 x 120 resizes the control to match, and OnSize logs the new size.
  site->MoveWindow(0, 0, 250, 120);
  control->GetWindowRect(&r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 250);
  EXPECT_EQ(r.bottom, 120);
  EXPECT_EQ(g_log.back(), "control size 250x120");

  // The border style and the verbs.
  EXPECT_FALSE(control->SetBorderStyle(2));
  EXPECT_TRUE(control->SetBorderStyle(1));
  EXPECT_NE(control->GetStyle() & WS_BORDER, 0u);
  EXPECT_TRUE(control->SetBorderStyle(0));
  EXPECT_EQ(control->GetStyle() & WS_BORDER, 0u);
  EXPECT_EQ(control->DoVerb(OLEIVERB_PROPERTIES), S_OK);
  EXPECT_EQ(g_log.back(), "pages");
  EXPECT_EQ(control->DoVerb(OLEIVERB_INPLACEACTIVATE), S_OK);
  // Verbs that are not known are refused with OLEOBJ_E_NOVERBS.
  EXPECT_EQ(control->DoVerb(-99), OLEOBJ_E_NOVERBS);

  site.reset();  // destroys the site, the control's window and then the object
  EXPECT_EQ(HostedControl::s_alive, 0);
  EXPECT_TRUE(host.GetChildren().empty());
}

TEST_F(Hosting, AControlWhoseWindowFailsLeavesNoSiteAndNoObject) {
  // The control's window is refused, so the site is not made and the object made by the factory is
  // destroyed again.
  HostedControl::s_refuseWindow = true;
  CWnd site;
  EXPECT_FALSE(site.CreateControl(kHostedClsid, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &host, 7));
  EXPECT_EQ(site.GetSafeHwnd(), nullptr);
  EXPECT_EQ(HostedControl::s_alive, 0);
  EXPECT_TRUE(host.GetChildren().empty());
  EXPECT_FALSE(site.CreateControl(kRefusingClsid, "", WS_CHILD, RECT{0, 0, 10, 10}, &host, 7));
}

// A control with an event interface: it raises event 1 whenever its
// properties are started afresh or loaded, and member 5 echoes an unsigned
// argument and raises event 2.
const CLSID kEventfulClsid = {0x5A1B2C3D, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x68}};
const IID kEventsIid = {0x5A1B2C3D, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x69}};
// Connection points are built over the controlling unknown with one event interface. s_last points
// at the newest object, so a test can reach the one made inside CreateControl.
class EventfulControl : public COleControl {
 public:
  EventfulControl() : points(GetControllingUnknown(), {kEventsIid}) { s_last = this; }
  ~EventfulControl() override { s_last = nullptr; }
  static IUnknown* Make() { return (new EventfulControl)->GetIDispatch(FALSE); }
  // The base exchange runs first, then event 1 is raised, on each fresh start and each load.
  void DoPropExchange(CPropExchange* px) override {
    COleControl::DoPropExchange(px);
    points.FireEvent(1);
  }
  // The connection point container is the only extra interface offered; every other id gets null.
  void* QueryExtraInterface(REFIID iid) override {
    return iid == IID_IConnectionPointContainer ? points.GetContainer() : nullptr;
  }
  // Member 6 fills in the exception record and the argument index and fails. Member 5 needs
  // exactly one VT_UI4 argument, echoes it back and raises event 2. Any other member is not found.
  HRESULT InvokeMember(DISPID id, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                       UINT* argError) override {
    if (id == 6) {
      exception->scode = E_OUTOFMEMORY;
      *argError = 3;
      return DISP_E_EXCEPTION;
    }
    if (id != 5) return DISP_E_MEMBERNOTFOUND;
    if (params->cArgs != 1 || params->rgvarg[0].vt != VT_UI4) return DISP_E_TYPEMISMATCH;
    result->vt = VT_UI4;
    result->ulVal = params->rgvarg[0].ulVal;
    points.FireEvent(2);
    return S_OK;
  }
  PlatformConnectionPoints points;
  static EventfulControl* s_last;
};
EventfulControl* EventfulControl::s_last = nullptr;

TEST_F(Hosting, TheHostsSinkHearsTheControlFromItsStartUntilTheSiteGoes) {
  DWORD cookie = 0;
  PlatformClassFactory* factory = PlatformClassFactory::New(&EventfulControl::Make);
  // Registered for this test only, and revoked at the end.
  ASSERT_EQ(CoRegisterClassObject(kEventfulClsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  factory->Release();
  std::vector<int> heard;
  // The sink records events 1 and 2 into heard by reference. It is reused for both loop passes and
  // released at the end.
  PlatformEventSink* sink = PlatformEventSink::New(
      kEventsIid, {{1, [&](const DISPPARAMS&) { heard.push_back(1); }}, {2, [&](const DISPPARAMS&) { heard.push_back(2); }}});

  for (bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "loaded" : "started afresh");
    heard.clear();
    auto site = std::make_unique<CWnd>();
    // The sink is given before CreateControl, so the control's events during start-up already
    // reach it.
    site->SetControlEventSink(kEventsIid, sink);
    // A standalone control with no site saves its state into a memory stream, and the bytes are
    // returned for the loaded pass.
    const std::string state = [] {
      EventfulControl control;
      IStream* stream = nullptr;
      PlatformCreateMemoryStream(nullptr, 0, &stream);
      control.SaveState(stream);
      std::string bytes;
      PlatformMemoryStreamBytes(stream, bytes);
      stream->Release();
      return bytes;
    }();
    heard.clear();  // the saving control's own exchange has no sink
    // The loaded pass hands the saved bytes to the control; the other passes null and 0, so the
    // control starts afresh.
    ASSERT_TRUE(site->CreateControl(kEventfulClsid, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, &host, 7,
                                    loaded ? reinterpret_cast<const BYTE*>(state.data()) : nullptr,
                                    loaded ? state.size() : 0));
    // The start's events arrive (a load exchanges twice: what is put back
    // on failure, then the stream).
    EXPECT_FALSE(heard.empty());
    // Every event heard during start-up is event 1, however many exchanges ran.
    EXPECT_EQ(heard, std::vector<int>(heard.size(), 1));
    heard.clear();
    EventfulControl* control = EventfulControl::s_last;
    ASSERT_NE(control, nullptr);
    // Exactly one connection is made, from the host's sink.
    EXPECT_EQ(control->points.GetConnectionCount(kEventsIid), 1u);

    // An unsigned argument passes through the helper both ways.
    ULONG echoed = 0;
    // 0x80000005 has its top bit set, so a sign change anywhere on the way in or out would alter
    // the echoed value.
    EXPECT_EQ(site->InvokeHelper(5, DISPATCH_METHOD, VT_UI4, &echoed, VTS_(VTS_UI4), static_cast<ULONG>(0x80000005u)),
              S_OK);
    EXPECT_EQ(echoed, 0x80000005u);
    EXPECT_EQ(heard, std::vector<int>{2});
    // The exception record and the argument index reach the member.
    IDispatch* dispatch = site->GetControlDispatch();
    // Member 6 takes no arguments.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXCEPINFO exception{};
    UINT argError = 0;
    EXPECT_EQ(dispatch->Invoke(6, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &exception, &argError),
              DISP_E_EXCEPTION);
    EXPECT_EQ(exception.scode, E_OUTOFMEMORY);
    EXPECT_EQ(argError, 3u);

    control->ExternalAddRef();  // outlives the site, to see the connection go
    site.reset();
    // Tearing down the site disconnects the sink even though the control is still alive.
    EXPECT_EQ(control->points.GetConnectionCount(kEventsIid), 0u);
    control->ExternalRelease();
  }

  // A control without the event interface refuses the sink: no control.
  CWnd refused;
  refused.SetControlEventSink(kEventsIid, sink);
  // HostedControl offers no connection point container, so the sink cannot connect. Creation fails
  // and no object is left behind.
  EXPECT_FALSE(refused.CreateControl(kHostedClsid, "", WS_CHILD, RECT{0, 0, 10, 10}, &host, 8));
  EXPECT_EQ(HostedControl::s_alive, 0);
  // Without a sink the same control is made.
  refused.SetControlEventSink(kEventsIid, nullptr);
  EXPECT_TRUE(refused.CreateControl(kHostedClsid, "", WS_CHILD, RECT{0, 0, 10, 10}, &host, 8));
  refused.DestroyWindow();

  sink->Release();
  CoRevokeClassObject(cookie);
}

// The window chain is host, hostView, site, control and inner. A key-down for inner is offered to
// the host windows from the site up, then to the control's filter, and inner's own windows are
// skipped.
TEST_F(Hosting, KeysInsideTheControlMeetTheHostFromTheSiteUpThenTheControl) {
  KeyWindow hostView;
  hostView.name = "host view";
  hostView.Create("HostView", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &host, 1);
  CWnd site;
  ASSERT_TRUE(site.CreateControl(kHostedClsid, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, &hostView, 7));
  KeyWindow inner;
  inner.name = "inner";
  // Inner is a child of the control's own window, so it lies inside the hosted control.
  inner.Create("Inner", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, site.GetHostedWindow(), 2);

  struct Case {
    UINT key;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      // The windows inside the control are skipped in the walk; the host's
      // table (the host's PreTranslateMessage here) saw the key first and
      // did not hold it, so the inner window's table still applies.
      {'K', {"host view pre", "host pre", "control filter", "inner key, table applies"}},
      {'F', {"host view pre", "host pre", "control filter"}},  // the control's filter takes it
  };
  for (const Case& c : cases) {
    g_log.clear();
    // Reset for each case so that no host window takes the key.
    hostView.takes = 0;
    // Posted, then pumped with only key-downs, so the key goes through PlatformRouteMessage's walk
    // and is then dispatched.
    PostMessage(inner.GetSafeHwnd(), WM_KEYDOWN, c.key, 1);
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) PlatformRouteMessage(&msg);
    PlatformResetMessageLoop();  // the characters the key posted
    EXPECT_EQ(g_log, c.log) << static_cast<char>(c.key);
  }
  // The host view takes it: nothing further.
  g_log.clear();
  // The host view takes 'K', so the walk stops at it and the route reports the key as handled.
  hostView.takes = 'K';
  MSG msg{inner.GetSafeHwnd(), WM_KEYDOWN, 'K', 1, 0, {0, 0}, 0};
  EXPECT_TRUE(PlatformRouteMessage(&msg));
  EXPECT_EQ(g_log, std::vector<std::string>{"host view pre"});
  // Sent, not routed: the window's own table applies.
  g_log.clear();
  // Sending skips the walk, so no table met the key and inner's table still applies.
  inner.SendMessage(WM_KEYDOWN, 'K', 1);
  EXPECT_EQ(g_log, std::vector<std::string>{"inner key, table applies"});
  // Outside a hosted control the walk is the window's and its parents'.
  g_log.clear();
  hostView.takes = 0;
  // Sent to hostView, outside any control: hostView and host are offered the key, neither takes
  // 'Q', and it is dispatched to hostView.
  MSG outside{hostView.GetSafeHwnd(), WM_KEYDOWN, 'Q', 1, 0, {0, 0}, 0};
  EXPECT_FALSE(PlatformRouteMessage(&outside));
  EXPECT_EQ(g_log, (std::vector<std::string>{"host view pre", "host pre", "host view key, table applies"}));
}

// ---- Timers and updates around a window's destruction ------------------------------------------

class DyingWindow : public CWnd {
 public:
  // Starts at 99, so a 0 afterwards shows that SetTimer ran and failed.
  uintptr_t timerSetWhileDying = 99;
  int timers = 0;
  void OnDestroy() {
    // During OnDestroy: no timer may be set, and a timer message dispatched directly must not
    // reach the handler.
    timerSetWhileDying = ::SetTimer(GetSafeHwnd(), 5, 10, nullptr);
    MSG timer{GetSafeHwnd(), WM_TIMER, 5, 0, 0, {0, 0}, 0};
    DispatchMessageA(&timer);
    CWnd::OnDestroy();
  }
  LRESULT OnTimer(WPARAM, LPARAM) {
    ++timers;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(DyingWindow, CWnd)
ON_WM_DESTROY()
ON_MESSAGE(WM_TIMER, OnTimer)
END_MESSAGE_MAP()

TEST(Destruction, NoTimerIsSetForOrDeliveredToAWindowBeingDestroyed) {
  PlatformResetMessageLoop();
  // The test clock decides when timers fall due; Advance moves it forward.
  PlatformTestClock clock;
  DyingWindow w;
  ASSERT_TRUE(w.Create("Dying", "", WS_VISIBLE, RECT{0, 0, 10, 10}, nullptr, 0));
  // The answer is the timer id, 1.
  ASSERT_EQ(::SetTimer(w.GetSafeHwnd(), 1, 100, nullptr), 1u);
  clock.Advance(100);
  MSG msg;
  // After 100 the timer is due and its message is queued.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  DispatchMessageA(&msg);
  EXPECT_EQ(w.timers, 1);
  EXPECT_FALSE(w.IsBeingDestroyed());
  w.DestroyWindow();
  EXPECT_EQ(w.timerSetWhileDying, 0u);
  EXPECT_EQ(w.timers, 1) << "the timer taken while it was going did not reach it";
  // The destroying state lasts only during DestroyWindow.
  EXPECT_FALSE(w.IsBeingDestroyed());
  clock.Advance(1000);
  // Even after 1000 no timer message arrives, because timer 1 was removed with the window.
  EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) << "its timers went with it";
}

// A bar whose frame sends it the idle update while the frame goes.
class DyingFrame : public CFrameWnd {
 public:
  // Set by the test after the bar is created; OnDestroy uses it.
  CToolBar* bar = nullptr;
  void OnDestroy() {
    // New is enabled first, so an update that ran with the disable flag would leave it disabled,
    // since New has no handler.
    bar->SetButtonState(0, TBSTATE_ENABLED);
    bar->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    CFrameWnd::OnDestroy();
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(DyingFrame, CFrameWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST(Destruction, NoIdleUpdateReachesTheBarsOfAFrameBeingDestroyed) {
  // This test is not in the Bars fixture, so it registers the toolbar resource itself.
  ASSERT_TRUE(PlatformRegisterToolBarResource(PLATFORM_THIS_MODULE(), kToolBarId, 16, 15, kButtons, 4));
  DyingFrame frame;
  ASSERT_TRUE(frame.Create(nullptr, "dying", WS_VISIBLE, RECT{0, 0, 200, 100}));
  CToolBar bar;
  ASSERT_TRUE(bar.CreateEx(&frame));
  ASSERT_TRUE(bar.LoadToolBar(kToolBarId));
  frame.bar = &bar;
  // Destroying the frame runs OnDestroy, which sends the idle update while the frame is going.
  frame.DestroyWindow();
  EXPECT_TRUE(bar.IsButtonEnabled(0)) << "New, which nobody handles, was not updated";
}

}  // namespace
