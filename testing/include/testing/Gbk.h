#pragma once
// Texts written in UTF-8 in the tests, in the bytes of code page 936 that
// the system's texts and Chinese strings use.
#include <string>

#include "platform/codepage.h"

namespace testsupport {

inline std::string Gbk(const std::string& utf8) { return PlatformUtf8ToCodePage(utf8, 936); }

}  // namespace testsupport
