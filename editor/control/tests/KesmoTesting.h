#pragma once
// What the editor control's tests share: a folder per test that is also
// the configuration folder, the module's class objects registered once, and
// a host window whose site makes the control by class id.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "kesmo/KesmoCtrl.h"
#include "platform/codepage.h"
#include "platform/msgloop.h"
#include "testing/EnvVar.h"
#include "testing/FolderTest.h"
#include "testing/Gbk.h"
#include "zentor/VkCode.h"

// The module's class objects, registered once for the whole program.
inline void RegisterClassObjects() {
  struct Registration {
    Registration() : result(KesmoRegisterClassObjects(&control, &page)) {}
    ~Registration() {
      if (control != 0) CoRevokeClassObject(control);
      if (page != 0) CoRevokeClassObject(page);
    }
    DWORD control = 0, page = 0;
    HRESULT result;
  };
  static const Registration registered;
  ASSERT_EQ(registered.result, S_OK);
}

namespace {

using testsupport::Gbk;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test has a folder of its own, which is also the configuration folder
// (the module's profile and the registry live there).
class KesmoTest : public testsupport::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    PlatformResetMessageLoop();
    PlatformReleaseAllKeys();
    m_xdg.reset(new testsupport::EnvVar("XDG_CONFIG_HOME", Path("config").c_str()));
    ASSERT_EQ(1, VkCodeIsLibraryReady());
    RegisterClassObjects();
  }
  void TearDown() override {
    PlatformResetMessageLoop();
    PlatformReleaseAllKeys();
    m_xdg.reset();
  }
  std::unique_ptr<testsupport::EnvVar> m_xdg;
};

// A host window with a site that makes the control by class id.
// With `sink`, the site connects it to the control's events before the
// control starts.
struct Host {
  CWnd window;
  CWnd site;
  bool ok = false;
  explicit Host(const std::string* initData = nullptr, IUnknown* sink = nullptr) {
    window.Create("Host", "", WS_VISIBLE, RECT{0, 0, 640, 480}, nullptr, 0);
    if (sink != nullptr) site.SetControlEventSink(DIID__DKesmoEvents, sink);
    ok = site.CreateControl(CLSID_Kesmo, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &window, 100,
                            initData ? reinterpret_cast<const BYTE*>(initData->data()) : nullptr,
                            initData ? initData->size() : 0);
  }
  CKesmoCtrl* Control() const { return dynamic_cast<CKesmoCtrl*>(site.GetHostedWindow()); }
};

}  // namespace
