#pragma once
// The registry form of a type library, written by whoever registers one
// (PlatformRegisterTypeLib, the application's AfxOleRegisterTypeLib) and
// read back by LoadRegTypeLib: one form, so that a library registered either
// way loads by its id.
#include <string>

#include "platform/com.h"

namespace platform_typelib {

// "<major>.<minor>" in hex, as the version key and an interface's
// "Version" value hold it.
std::string Version(WORD major, WORD minor);
// TypeLib\{libid}\<major>.<minor>
std::string VersionKey(REFGUID libid, WORD major, WORD minor);
// Writes the library's version key with `help` as its default value, the
// module's path under "0\linux", "FLAGS" and "HELPDIR"; false when a key
// could not be written.
bool WriteKeys(REFGUID libid, WORD major, WORD minor, const std::string& help, const std::string& path,
               const std::string& helpFolder);

}  // namespace platform_typelib
