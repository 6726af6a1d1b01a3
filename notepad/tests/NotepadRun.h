#pragma once
// A run of the notepad program in the test's process: a folder of its own
// that is also the configuration folder (profile and registry), the
// application started with a command line up to its message loop, and its
// frame, view and commands.  The control it hosts is whatever is registered
// under the control's class id.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "MainFrm.h"
#include "TavrelApp.h"
#include "TavrelView.h"
#include "platform/codepage.h"
#include "platform/msgloop.h"
#include "testing/EnvVar.h"
#include "testing/FolderTest.h"
#include "testing/Gbk.h"

namespace {

using testsupport::Gbk;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class NotepadRun : public testsupport::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    m_config.reset(new testsupport::EnvVar("XDG_CONFIG_HOME", dir_.c_str()));
  }
  void TearDown() override {
    Close();
    m_config.reset();
  }
  // A run of the program up to its message loop.
  BOOL Start(const std::vector<std::string>& args = {}) {
    Close();
    m_app.reset(new CTavrelApp);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    m_app->SetCommandLine(static_cast<int>(argv.size()), argv.data());
    return m_app->InitInstance();
  }
  void Close() {
    if (m_app && m_app->m_pMainWnd != nullptr) {
      // Whatever the text, the window goes without asking.
      if (View()) View()->m_ctrl.SetIsModified(FALSE);
      m_app->m_pMainWnd->DestroyWindow();
    }
    m_app.reset();
  }
  CMainFrame* Frame() const { return m_app ? DYNAMIC_DOWNCAST(CMainFrame, m_app->m_pMainWnd) : nullptr; }
  CTavrelView* View() const {
    CMainFrame* frame = Frame();
    CView* view = frame ? frame->GetActiveView() : nullptr;
    return DYNAMIC_DOWNCAST(CTavrelView, view);
  }
  void Command(UINT id) { Frame()->SendMessage(WM_COMMAND, id); }
  // A key pressed in `window`, routed as the message loop does (the walk
  // before dispatch, translation and dispatch).  TRUE when the walk took it.
  static BOOL RouteKey(HWND window, UINT key, bool ctrl) {
    PlatformSetKeyState(VK_CONTROL, ctrl);
    MSG msg{};
    msg.hwnd = window;
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    const BOOL taken = PlatformRouteMessage(&msg);
    PlatformSetKeyState(VK_CONTROL, FALSE);
    return taken;
  }

  std::unique_ptr<testsupport::EnvVar> m_config;
  std::unique_ptr<CTavrelApp> m_app;
};

}  // namespace
