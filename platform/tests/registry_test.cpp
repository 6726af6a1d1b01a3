// The registry: keys and values kept in one text file of the configuration
// folder, every change written through the safe save.
#include "platform/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file.h"
#include "testing/EnvVar.h"
#include "testing/FolderTest.h"

namespace {

// Each test points XDG_CONFIG_HOME at a config folder inside the test folder, and the tests expect
// the registry to keep its text file at config/registry there, which File returns.
class RegistryTest : public testsupport::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    // Held by m_xdg so the variable stays set until TearDown resets it.
    m_xdg.reset(new testsupport::EnvVar("XDG_CONFIG_HOME", Path("config").c_str()));
  }
  void TearDown() override { m_xdg.reset(); }

  std::string File() const { return Path("config/registry"); }
  std::string ReadFile() const {
    std::ifstream in(File(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The folder is made first because no registry call may have created it yet, and mkdir failing
  // on an existing folder is ignored; trunc makes the text replace the old content byte for byte.
  void WriteFile(const std::string& text) {
    ::mkdir(Path("config").c_str(), 0700);
    std::ofstream out(File(), std::ios::binary | std::ios::trunc);
    out << text;
  }

  // Any failed query gives "<missing>" and any type other than REG_SZ gives "<type N>", so a
  // mismatch shows in the assertion text; size counts the stored 0, so for "hello" it is 6 and
  // size - 1 keeps five characters.
  static std::string QueryString(HKEY key, LPCSTR name) {
    char buffer[512];
    DWORD size = sizeof buffer, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS)
      return "<missing>";
    if (type != REG_SZ) return "<type " + std::to_string(type) + ">";
    return std::string(buffer, size - 1);
  }
  // The length is size + 1, so the terminating 0 is stored with the string.
  static LSTATUS SetString(HKEY key, LPCSTR name, const std::string& value) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
  }
  static LSTATUS SetDword(HKEY key, LPCSTR name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  }

  std::unique_ptr<testsupport::EnvVar> m_xdg;
};

TEST_F(RegistryTest, ValuesOfEveryTypeSurviveInTheDocumentedForm) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // Creating a three-level path also creates the missing CLSID and {AB} keys, and each of them
  // gets its own section in the file.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{AB}\\InprocServer32", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  // A null name sets the key's default value, which the file writes as @.
  EXPECT_EQ(SetString(key, nullptr, "/usr/lib/libKesmo.so"), ERROR_SUCCESS);
  // Bytes the form must escape, and code page 936 bytes it keeps.
  EXPECT_EQ(SetString(key, "odd \"name\"=[x]", "100% \"\xCC\xE1\xCA\xBE\"\n\t"), ERROR_SUCCESS);
  // Written as eight lowercase hex digits: 0x14 becomes dword:00000014.
  EXPECT_EQ(SetDword(key, "Count", 0x14), ERROR_SUCCESS);
  const BYTE bits[] = {0x01, 0xFF, 0x00};
  // Binary data is written as hex(3), each byte as two lowercase hex digits joined by commas, so
  // the bytes 0x01, 0xFF, 0x00 become 01,ff,00.
  EXPECT_EQ(RegSetValueExA(key, "Bits", 0, REG_BINARY, bits, 3), ERROR_SUCCESS);
  // Zero bytes with null data are accepted and written with nothing after the colon.
  EXPECT_EQ(RegSetValueExA(key, "Nothing", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  HKEY user = nullptr;
  // A key without any value still gets a section line.
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software", &user), ERROR_SUCCESS);
  RegCloseKey(user);

  // A header comes first, then one bracketed section per key, each followed by its values in the
  // order they were set; inside quotes the characters %, ", =, [, ], newline and tab become % plus
  // two hex digits, so 100% becomes 100%25.
  EXPECT_EQ(ReadFile(),
            "PLATFORM REGISTRY 1\n"
            "[HKEY_CLASSES_ROOT\\CLSID]\n"
            "[HKEY_CLASSES_ROOT\\CLSID\\{AB}]\n"
            "[HKEY_CLASSES_ROOT\\CLSID\\{AB}\\InprocServer32]\n"
            "@=sz:\"/usr/lib/libKesmo.so\"\n"
            "\"odd %22name%22%3D%5Bx%5D\"=sz:\"100%25 %22\xCC\xE1\xCA\xBE%22%0A%09\"\n"
            "\"Count\"=dword:00000014\n"
            "\"Bits\"=hex(3):01,ff,00\n"
            "\"Nothing\"=hex(3):\n"
            "[HKEY_CURRENT_USER\\Software]\n");

  // Another process writes the file in place: the next call reads it anew,
  // and a hand-written file with the same form reads the same.
  const std::string text = ReadFile();
  // Removing the file and writing it again gives a new file with the same bytes.
  ASSERT_EQ(::unlink(File().c_str()), 0);
  WriteFile(text);
  // Key names match without regard to case.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "clsid\\{ab}\\INPROCSERVER32", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(key, nullptr), "/usr/lib/libKesmo.so");
  // A null name and an empty name both address the default value.
  EXPECT_EQ(QueryString(key, ""), "/usr/lib/libKesmo.so");
  EXPECT_EQ(QueryString(key, "odd \"name\"=[x]"), "100% \"\xCC\xE1\xCA\xBE\"\n\t");
  DWORD type = 0, value = 0, size = 4;
  // Value names match without regard to case too, so "count" finds "Count".
  EXPECT_EQ(RegQueryValueExA(key, "count", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value, 0x14u);
  BYTE got[8] = {};
  size = sizeof got;
  EXPECT_EQ(RegQueryValueExA(key, "Bits", nullptr, &type, got, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(std::memcmp(got, bits, 3), 0);
  RegCloseKey(key);

  // This replaces the whole file, so the CLSID keys written above are gone.
  WriteFile("PLATFORM REGISTRY 1\n[HKEY_LOCAL_MACHINE\\A\\B]\n\"x\"=sz:\"y\"\n");
  std::string s;
  // The root, the subkey path and the value name all match without regard to case, and the found
  // string is stored in s.
  EXPECT_TRUE(PlatformRegistryGetString(HKEY_LOCAL_MACHINE, "a\\b", "X", s));
  EXPECT_EQ(s, "y");
  // This is false because the replaced file has no CLSID key.
  EXPECT_FALSE(PlatformRegistryGetString(HKEY_CLASSES_ROOT, "CLSID", nullptr, s));
}

TEST_F(RegistryTest, QueriesReportLengthsAndRoomAsTheSystemDoes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Q", &key), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "s", "hello"), ERROR_SUCCESS);
  // A string set without its 0, or with bytes after an early 0.
  EXPECT_EQ(RegSetValueExA(key, "cut", 0, REG_SZ, reinterpret_cast<const BYTE*>("ab\0cd"), 5), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, "raw", 0, REG_SZ, reinterpret_cast<const BYTE*>("xyz"), 3), ERROR_SUCCESS);
  // The five bytes a, b, 0, c, d read back as "ab": the query reported size 3, so the data ends at
  // the first 0.
  EXPECT_EQ(QueryString(key, "cut"), "ab");
  // Three bytes without a 0 read back as "xyz", so the query reported size 4, with a 0 added.
  EXPECT_EQ(QueryString(key, "raw"), "xyz");

  DWORD size = 0, type = 0;
  // With no data buffer the size is still filled in: five characters plus the 0 make 6.
  EXPECT_EQ(RegQueryValueExA(key, "s", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 6u);
  char small[4];
  size = sizeof small;
  // A 4-byte buffer is too small, so the call returns ERROR_MORE_DATA and size reports the 6 bytes
  // needed.
  EXPECT_EQ(RegQueryValueExA(key, "s", nullptr, &type, reinterpret_cast<LPBYTE>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(RegQueryValueExA(key, "s", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(key, "absent", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // A dword given only two bytes is refused.
  EXPECT_EQ(RegSetValueExA(key, "d", 0, REG_DWORD, reinterpret_cast<const BYTE*>("12"), 2), ERROR_INVALID_PARAMETER);

  // The default value through the subkey calls: made with its key, "" for a
  // key without one.
  EXPECT_EQ(RegSetValueA(key, "Sub\\Deeper", REG_SZ, "def", 0), ERROR_SUCCESS);
  char buffer[16];
  // room goes in as the buffer size and comes back as the bytes written with the 0, so "def" gives
  // 4.
  LONG room = sizeof buffer;
  EXPECT_EQ(RegQueryValueA(key, "Sub\\Deeper", buffer, &room), ERROR_SUCCESS);
  EXPECT_STREQ(buffer, "def");
  EXPECT_EQ(room, 4);
  room = sizeof buffer;
  // Sub was made only on the way to Deeper and has no default value, yet the call succeeds with an
  // empty string.
  EXPECT_EQ(RegQueryValueA(key, "Sub", buffer, &room), ERROR_SUCCESS);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(RegQueryValueA(key, "Missing", buffer, &room), ERROR_FILE_NOT_FOUND);
  // Any type other than REG_SZ, here REG_DWORD, is refused.
  EXPECT_EQ(RegSetValueA(key, "Sub", REG_DWORD, "x", 0), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(RegistryTest, EnumerationGivesKeysByNameAndValuesInTheirOrder) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "E", &key), ERROR_SUCCESS);
  for (const char* name : {"beta", "Alpha", "gamma", "ALPHA2"}) {
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyA(key, name, &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
  }
  ASSERT_EQ(SetString(key, "z", "1"), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "a", 2), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, nullptr, "d"), ERROR_SUCCESS);
  // "Z" matches "z" without regard to case, so it replaces the data of "z", keeps the lower-case
  // name and takes the size of "again" plus 0, which is 6.
  ASSERT_EQ(SetString(key, "Z", "again"), ERROR_SUCCESS);  // the same value: its place stays

  std::vector<std::string> keys;
  char name[64];
  for (DWORD i = 0;; ++i) {
    // chars goes in and out, so it is reset to the buffer size on every pass; on success it
    // returns the length without the 0.
    DWORD chars = sizeof name;
    const LSTATUS status = RegEnumKeyExA(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(status, ERROR_SUCCESS);
    EXPECT_EQ(chars, std::strlen(name));
    keys.push_back(name);
  }
  // Keys come sorted by name without regard to case, with the shorter Alpha before ALPHA2, not in
  // the order they were created.
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "gamma"}));
  DWORD chars = 5;  // "Alpha" needs 6 with its 0
  EXPECT_EQ(RegEnumKeyExA(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  std::vector<std::string> values;
  for (DWORD i = 0;; ++i) {
    DWORD nameChars = sizeof name, type = 0, size = 0;
    // The data pointer is null, but size still receives each value's data size.
    const LSTATUS status = RegEnumValueA(key, i, name, &nameChars, nullptr, &type, nullptr, &size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(status, ERROR_SUCCESS);
    values.push_back(std::string(name) + ":" + std::to_string(type) + ":" + std::to_string(size));
  }
  // Values keep the order in which they were first set, so the default value with its empty name
  // comes last; type 1 is REG_SZ and type 4 is REG_DWORD, and "d" plus 0 gives size 2.
  EXPECT_EQ(values, (std::vector<std::string>{"z:1:6", "a:4:4", ":1:2"}));
  RegCloseKey(key);
}

TEST_F(RegistryTest, DeletingKeysAndValues) {
  HKEY key = nullptr, sub = nullptr;
  // This one call makes D, D\Inner and D\Inner\Leaf, and sub is the handle for Leaf.
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "D\\Inner\\Leaf", &sub), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "D", &key), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "v", "1"), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteValueA(key, "v"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "v"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(key, "Inner"), ERROR_ACCESS_DENIED);  // it has a subkey
  EXPECT_EQ(RegDeleteKeyA(key, "Missing"), ERROR_FILE_NOT_FOUND);
  // A null subkey is refused here, while RegDeleteTreeA further down takes null to mean the
  // handle's own key.
  EXPECT_EQ(RegDeleteKeyA(key, nullptr), ERROR_INVALID_PARAMETER);
  // A path of several levels deletes only its last key, Leaf.
  EXPECT_EQ(RegDeleteKeyA(key, "Inner\\Leaf"), ERROR_SUCCESS);
  // The handle of a deleted key fails from then on, also for making keys.
  EXPECT_EQ(SetString(sub, "x", "y"), ERROR_KEY_DELETED);
  HKEY again = nullptr;
  EXPECT_EQ(RegCreateKeyA(sub, "New", &again), ERROR_KEY_DELETED);
  EXPECT_EQ(again, nullptr);
  RegCloseKey(sub);

  ASSERT_EQ(RegCreateKeyA(key, "Inner\\Leaf2\\Deep", &sub), ERROR_SUCCESS);
  RegCloseKey(sub);
  // "d" matches D without regard to case, and the whole tree goes with it: Inner, Leaf2 and Deep.
  EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "d"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "D", &sub), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "D"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // The handle of a key whose tree was deleted still closes once; a second close finds no handle.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  // No keys remain under either root, so the file holds only its header.
  EXPECT_EQ(ReadFile(), "PLATFORM REGISTRY 1\n");

  // A tree without a subkey empties the handle's own key and keeps it.
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "T\\U", &key), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "v", "1"), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "T", &key), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeA(key, nullptr), ERROR_SUCCESS);
  // U is gone, and T stays as an empty section.
  EXPECT_EQ(ReadFile(), "PLATFORM REGISTRY 1\n[HKEY_CURRENT_USER\\T]\n");
  RegCloseKey(key);
}

TEST_F(RegistryTest, BadNamesAndHandlesAreRefused) {
  // Seeded with a non-null value so that each refusal is seen to clear it.
  HKEY key = reinterpret_cast<HKEY>(1);
  const std::string longName(256, 'n');
  // The refused paths are a leading backslash, an empty name between two backslashes, a trailing
  // backslash, and one name of 256 characters.
  for (const std::string& path : {std::string("\\A"), std::string("A\\\\B"), std::string("A\\"), longName}) {
    EXPECT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, path.c_str(), &key), ERROR_INVALID_PARAMETER) << path;
    EXPECT_EQ(key, nullptr);
  }
  // An unknown handle value gives ERROR_INVALID_HANDLE, and a null out pointer gives
  // ERROR_INVALID_PARAMETER.
  EXPECT_EQ(RegCreateKeyA(reinterpret_cast<HKEY>(0x12345), "A", &key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "A", nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExA(reinterpret_cast<HKEY>(0x12345), "v", nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_HANDLE);
  // No registry file exists afterwards, so refused calls write nothing.
  EXPECT_NE(::access(File().c_str(), F_OK), 0);  // nothing was written
}

TEST_F(RegistryTest, DamagedFileMakesCallsFailAndIsKept) {
  // The cases without notes are an escape with one hex digit, an escaped 0 byte, a dword of three
  // digits instead of eight, a byte of one digit, a trailing comma, an unknown type, a stray line
  // and an empty line.
  const std::string damaged[] = {
      "",                                                       // no header
      "PLATFORM REGISTRY 2\n",                                  // another form
      "PLATFORM REGISTRY 1\n\"v\"=sz:\"x\"\n",                  // a value outside any key
      "PLATFORM REGISTRY 1\n[HKEY_OTHER\\A]\n",                 // no such root
      "PLATFORM REGISTRY 1\n[HKEY_CLASSES_ROOT\\A\\\\B]\n",     // an empty key name
      "PLATFORM REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n\"v\"=sz:\"x",  // cut short
      "PLATFORM REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n\"v\"=sz:\"%4\"\n",
      "PLATFORM REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n\"v\"=sz:\"%00\"\n",
      "PLATFORM REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n\"v\"=dword:123\n",
      "PLATFORM REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n\"v\"=hex(3):1,2\n",
      "PLATFORM REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n\"v\"=hex(3):01,\n",
      "PLATFORM REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n\"v\"=qword:1\n",
      "PLATFORM REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\njunk\n",
      "PLATFORM REGISTRY 1\n\n",
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    WriteFile(text);
    HKEY key = nullptr;
    // Opening, creating, setting, deleting and enumerating all report ERROR_BADDB while the file
    // cannot be read.
    EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "A", &key), ERROR_BADDB);
    EXPECT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "B", &key), ERROR_BADDB);
    EXPECT_EQ(SetString(HKEY_CLASSES_ROOT, "v", "x"), ERROR_BADDB);
    EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "A"), ERROR_BADDB);
    char name[16];
    DWORD chars = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(HKEY_CLASSES_ROOT, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_BADDB);
    // The damaged file is kept exactly as it was: no call rewrites or repairs it.
    EXPECT_EQ(ReadFile(), text);
  }
  // Mended by hand, it works again.
  WriteFile("PLATFORM REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n");
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "A", &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, ChangeThatCannotBeWrittenChangesNothing) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "W", &key), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "v", "old"), ERROR_SUCCESS);
  const std::string before = ReadFile();

  // With the next file rename made to fail, the change reports ERROR_CANTWRITE; each change below
  // arms the failure again.
  PlatformFailNthNextFileRename(1);
  EXPECT_EQ(SetString(key, "v", "new"), ERROR_CANTWRITE);
  PlatformFailNthNextFileRename(1);
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyA(key, "Sub", &sub), ERROR_CANTWRITE);
  EXPECT_EQ(sub, nullptr);
  PlatformFailNthNextFileRename(1);
  EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "W"), ERROR_CANTWRITE);
  PlatformFailNthNextFileRename(0);

  // The stored value, the key list and the file bytes are all unchanged, so a failed save leaves
  // no part of the change applied.
  EXPECT_EQ(QueryString(key, "v"), "old");
  EXPECT_EQ(RegOpenKeyA(key, "Sub", &sub), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadFile(), before);
  RegCloseKey(key);

  // Without a configuration folder nothing can be kept: reads find nothing.
  testsupport::EnvVar xdg("XDG_CONFIG_HOME", nullptr);
  testsupport::EnvVar home("HOME", nullptr);
  EXPECT_EQ(PlatformRegistryPath(), "");
  EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "W", &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "W", &key), ERROR_CANTWRITE);
}

}  // namespace
