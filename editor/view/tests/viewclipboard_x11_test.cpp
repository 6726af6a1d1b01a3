// The view's clipboard on an X display of the test's own (Xvfb), against
// another X client: what it copies other programs read as UTF-8 letters,
// and their UTF-8 text pastes as cells.  Skipped where Xvfb is not
// installed.
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ViewEditFixture.h"
#include "platform/display.h"
#include "platform/msgloop.h"
#include "testing/TessinCells.h"
#include "testing/X11ClipboardPeer.h"
#include "testing/Reference.h"
#include "testing/XvfbServer.h"

namespace {

// The edit views' document and views, made on the display.
class ViewsOnTheDisplay : public viewtest::EditViews {
 protected:
  static void SetUpTestSuite() { server_ = new testsupport::XvfbServer; }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    REQUIRE_REFERENCE(server_->Running(), "Xvfb");
    const char* old = std::getenv("DISPLAY");
    hadDisplay_ = old != nullptr;
    oldDisplay_ = old ? old : "";
    setenv("DISPLAY", server_->Name().c_str(), 1);
    std::string why;
    ASSERT_TRUE(PlatformOpenDisplay(&why)) << why;
    other_ = XOpenDisplay(server_->Name().c_str());
    ASSERT_NE(other_, nullptr);
    EditViews::SetUp();
  }

  void TearDown() override {
    if (!server_->Running()) return;
    EditViews::TearDown();
    if (other_) XCloseDisplay(other_);
    PlatformCloseDisplay();
    if (hadDisplay_)
      setenv("DISPLAY", oldDisplay_.c_str(), 1);
    else
      unsetenv("DISPLAY");
    PlatformResetMessageLoop();
  }

  // Lets the loop answer what the display brings for a while.
  void Pump() {
    XSync(other_, False);
    usleep(10000);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    PlatformSyncDisplay();
  }

  static testsupport::XvfbServer* server_;
  Display* other_ = nullptr;  // the other program's connection
  std::string oldDisplay_;
  bool hadDisplay_ = false;
};

testsupport::XvfbServer* ViewsOnTheDisplay::server_ = nullptr;

TEST_F(ViewsOnTheDisplay, MongolianChineseAndLatinCrossToAndFromOtherPrograms) {
  // Two Mongolian letters, a narrow no-break space, Chinese and Latin.
  const std::string tessin =
      MongolianEscape(0x2E) + MongolianEscape(0x20) + MongolianEscape(0xAD) + "\xD6\xD0\xCE\xC4" + "ok";
  const std::string utf8 = "\xE1\xA0\xAE\xE1\xA0\xA0\xE2\x80\xAF\xE4\xB8\xAD\xE6\x96\x87ok";
  SetCells(TessinCells(tessin));
  const std::string cells = Text();
  Select(a, 0, doc.GetCodeCount());
  a.Copy();
  std::string got;
  ASSERT_TRUE(testsupport::ReadClipboard(other_, "UTF8_STRING", [this] { Pump(); }, &got));
  EXPECT_EQ(got, utf8);

  // Their text, with the clipboard theirs, is pasted as the same cells.
  SetText("");
  {
    testsupport::ClipboardOwner owner(server_->Name(), utf8);
    Pump();
    Select(a, 0, 0);
    EXPECT_TRUE(a.CanPaste());
    EXPECT_TRUE(a.PasteFromClipboard());
  }
  EXPECT_EQ(Text(), cells);
}

}  // namespace
