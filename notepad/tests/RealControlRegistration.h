#pragma once
// The editor control's own self-registration run from its library, which
// writes its class into the registry of the configuration folder
// ($XDG_CONFIG_HOME), as the run command's registration does.
#include <gtest/gtest.h>

#include "platform/com.h"
#include "platform/module.h"

inline void RegisterTheRealControl() {
  HMODULE library = LoadLibraryA(KESMO_LIBRARY_PATH);
  ASSERT_NE(library, nullptr) << PlatformLastModuleError();
  using Entry = HRESULT (*)();
  auto reg = reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(library, "DllRegisterServer")));
  ASSERT_NE(reg, nullptr);
  ASSERT_EQ(reg(), S_OK);
}
