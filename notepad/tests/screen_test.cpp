// The notepad's window on a virtual X server of the test's own against the
// picture the program writes without a display: the same composition of the
// whole window (menu bar, tool bar, the view on the real control, its scroll
// bar, the status bar), pixel for pixel.  Without Xvfb it is skipped, or
// fails where the references are required.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "MainFrm.h"
#include "NotepadRun.h"
#include "RealControlRegistration.h"
#include "platform/display.h"
#include "platform/msgloop.h"
#include "platform/paint.h"
#include "platform/print.h"
#include "testing/Gbk.h"
#include "testing/Reference.h"
#include "testing/XWindowPixels.h"
#include "testing/XvfbServer.h"

namespace {

class NotepadScreen : public NotepadRun {
 protected:
  static void SetUpTestSuite() { server_ = new testsupport::XvfbServer; }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    NotepadRun::SetUp();
    REQUIRE_REFERENCE(server_->Running(), "Xvfb");
    PlatformResetMessageLoop();
    PlatformReleaseAllKeys();
    RegisterTheRealControl();
    if (HasFatalFailure()) return;
    display_.reset(new testsupport::EnvVar("DISPLAY", server_->Name().c_str()));
    std::string why;
    ASSERT_TRUE(PlatformOpenDisplay(&why)) << why;
    test_ = XOpenDisplay(server_->Name().c_str());
    ASSERT_NE(test_, nullptr);
  }

  void TearDown() override {
    Close();
    PlatformCloseDisplay();
    if (test_) XCloseDisplay(test_);
    display_.reset();
    PlatformResetMessageLoop();
    PlatformReleaseAllKeys();
    NotepadRun::TearDown();
  }

  // As the program's loop does until nothing more comes for a while: the
  // messages dispatched, the idle work (the bars' states), the display
  // brought up to date.
  void Settle() {
    int quiet = 0;
    for (int round = 0; round < 200 && quiet < 3; ++round) {
      XSync(test_, False);
      usleep(10000);
      int n = 0;
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        ++n;
      }
      m_app->OnIdle(0);
      PlatformSyncDisplay();
      quiet = n == 0 ? quiet + 1 : 0;
    }
  }

  static testsupport::XvfbServer* server_;
  std::unique_ptr<testsupport::EnvVar> display_;
  Display* test_ = nullptr;
};

testsupport::XvfbServer* NotepadScreen::server_ = nullptr;

TEST_F(NotepadScreen, TheWindowOnTheScreenIsThePictureWrittenWithoutADisplay) {
  const std::string file = Path("shown.kql");
  WriteAll(file, testsupport::Gbk("窗口 text\r\nline two\r\n"));
  ASSERT_TRUE(Start({file}));
  CMainFrame* frame = Frame();
  ASSERT_NE(frame, nullptr);
  Settle();
  // The caret blinks on the screen and always shows in the picture: it is
  // hidden for the comparison.
  HideCaret(nullptr);
  Settle();
  const Window xid = PlatformDisplayWindowId(frame->GetSafeHwnd());
  ASSERT_NE(xid, 0u);
  const PlatformPixels screen = testsupport::XWindowPixels(test_, xid);
  ASSERT_FALSE(screen.pixels.empty());
  // Headless again, as the program is without a display.
  PlatformCloseDisplay();
  const std::string picture = std::string(PICTURE_FOLDER) + "/screen-headless.png";
  ASSERT_TRUE(PlatformWriteComposedPng(frame->GetSafeHwnd(), picture.c_str()));
  PlatformWritePixelsPng(screen, (std::string(PICTURE_FOLDER) + "/screen-x11.png").c_str());
  const PlatformPixels headless = PlatformGetComposedPixels(frame->GetSafeHwnd());
  EXPECT_EQ(testsupport::PixelsDiffer(headless, screen), 0);
  // The menu bar's strip is part of both, above the client area.
  RECT client;
  frame->GetClientRect(&client);
  EXPECT_GT(headless.height, client.bottom);
}

}  // namespace
