#pragma once
// The module profile: a module's settings in an INI file named after it
// (libKesmo.so keeps them in Kesmo.ini, a program "tavrel" in tavrel.ini)
// in the user's configuration folder, $XDG_CONFIG_HOME when it is an
// absolute path, else $HOME/.config.  CWinApp's profile members (frame.h)
// read and write it.
//
// Reading follows the system's INI files: "[section]" lines open sections,
// "entry=value" lines hold values (section and entry names compared
// ignoring the case of ASCII letters, blanks around names and values
// dropped, one pair of matching quotes around a value taken off), lines
// starting with ';' are comments, and any other line is skipped.  A
// missing, unreadable or damaged file reads as empty, so every read gives
// its default.  The file is kept in memory and read again whenever it
// changed on disk, also when another process wrote it: a watch of the
// file's folder reports the change, and a read looks at the disk only after
// such a report (every read when the folder cannot be watched or the file
// is a symbolic link).
//
// A write changes the one line it concerns and leaves every other line
// (comments and skipped lines too) as it was; it replaces the file through
// the safe save, so a write that fails leaves the old file whole.
#include <string>

#include "platform/windef.h"

// The folder of the profiles ("" when neither variable gives one).
PLATFORM_API std::string PlatformProfileFolder();
// The profile file name of a module: its file name without a leading "lib"
// and without its extension, then ".ini".  The program for a null module.
PLATFORM_API std::string PlatformProfileNameOf(HINSTANCE module);

// The profile file `path` (a whole path).  A missing entry gives `def`; a
// value that does not start with a number (after blanks, one sign) gives 0;
// a number beyond 32 bits saturates.
PLATFORM_API int PlatformProfileGetInt(const std::string& path, LPCSTR section, LPCSTR entry, int def);
PLATFORM_API std::string PlatformProfileGetString(const std::string& path, LPCSTR section, LPCSTR entry,
                                                   LPCSTR def);
// Sets `entry` of `section` to `value`; a null value removes the entry, a
// null entry the whole section.  FALSE, with the file as it was, when the
// names cannot be stored (null or empty section, an entry that is empty or
// holds '=', a name or value that holds a line break, a section name that
// holds ']'), when the existing file cannot be read, or when the file
// cannot be written.
PLATFORM_API BOOL PlatformProfileWrite(const std::string& path, LPCSTR section, LPCSTR entry, LPCSTR value);

// Test hooks.  Takes the changes the watch has reported so far: a read after
// it sees every change made before the call to a watched profile's file.
PLATFORM_API void PlatformProfileTakeChanges();
// How often reads and writes have looked at a profile's file on disk.
PLATFORM_API long PlatformProfileDiskLooks();
