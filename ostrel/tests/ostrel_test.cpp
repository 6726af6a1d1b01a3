/*
 * Exercises each exported function with table cases, mostly through the platform layer's test
 * hooks. PlatformLiveBlockCount, read before and after, shows that no global block leaks.
 * PlatformFailNextAllocations forces an allocation to fail. PlatformScriptedMessageBoxes answers
 * and records message boxes. PlatformRegisterStringTable gives the test module its own entries.
 * The last test loads the built library through OSTREL_LIBRARY_PATH and checks that its stock
 * texts match the linked ones.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "ostrel/Ostrel.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/module.h"
#include "platform/stringtable.h"

namespace {
// Library texts are code page 936 bytes, so they are converted before being compared with this
// source's literals.
std::string Utf8(const char* cp936) { return PlatformCodePageToUtf8(cp936, 936); }
}  // namespace

// The cases cover blanks, signs, leading zeros, both 32-bit limits and trailing text. Units such
// as 12pt are rejected as not a number.
TEST(OstrelStrToInt, Table) {
  struct Case {
    const char* text;
    int result;
    int value;  // when result is 0
  } cases[] = {
      {"0", 0, 0},
      {"42", 0, 42},
      {"  42  ", 0, 42},
      {"\t-17\r\n", 0, -17},
      {"+5", 0, 5},
      {"0007", 0, 7},
      {"2147483647", 0, INT_MAX},
      {"-2147483648", 0, INT_MIN},
      {"2147483648", -1, 0},
      {"-2147483649", -1, 0},
      {"99999999999999999999999", -1, 0},
      {"", -2, 0},
      {"   ", -2, 0},
      {"-", -2, 0},
      {"+", -2, 0},
      {"- 5", -2, 0},
      {"--5", -2, 0},
      {"+-5", -2, 0},
      {"abc", -2, 0},
      {"12ab", -2, 0},
      {"12 3", -2, 0},
      {"1.5", -2, 0},
      {"99999999999x", -2, 0},
      {"12pt", -2, 0},
  };
  for (const Case& c : cases) {
    // This marker value proves that a failed parse leaves *value alone.
    int v = 12345;
    EXPECT_EQ(OstrelStrToInt(c.text, &v), c.result) << '"' << c.text << '"';
    EXPECT_EQ(v, c.result == 0 ? c.value : 12345) << '"' << c.text << '"';
  }
  int v = 0;
  EXPECT_EQ(OstrelStrToInt(nullptr, &v), -3);
  EXPECT_EQ(OstrelStrToInt("1", nullptr), -3);
}

// The buffer is filled with 'X' first, so buf[size] still holding 'X' proves nothing was written
// past size. INT_MAX needs 10 digits plus the terminator, which fit in 12 bytes; -12345 in 3 bytes
// keeps "-1".
TEST(IntToStr, CutsAndAlwaysTerminates) {
  struct Case {
    int value;
    int size;
    const char* want;
  } cases[] = {
      {0, 16, "0"},         {123, 16, "123"},   {-45, 16, "-45"},
      {INT_MIN, 64, "-2147483648"}, {INT_MAX, 12, "2147483647"},
      {12345, 4, "123"},    {-12345, 3, "-1"},  {7, 1, ""},
  };
  for (const Case& c : cases) {
    char buf[80];
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(IntToStr(c.value, buf, c.size), buf);
    EXPECT_STREQ(buf, c.want) << c.value << " in " << c.size;
    EXPECT_EQ(buf[c.size], 'X') << "wrote past the size";
  }
  char one = 'X';
  // With size 0, not even a terminator is written.
  IntToStr(5, &one, 0);  // no room: nothing written
  EXPECT_EQ(one, 'X');
}

// The formatted text is 10 bytes: five for the number part, two double-byte pairs and '!'. With
// size 9, eight bytes would end inside the second pair, so only seven are kept; with size 7, six
// would split the first pair, so five are kept.
TEST(FormatString, FormatsAndCutsWithoutSplittingAPair) {
  struct Case {
    int size;
    const char* want;
  } cases[] = {
      {64, "n=12 \xD6\xD0\xCE\xC4!"},
      {9, "n=12 \xD6\xD0"},      // 8 bytes fit
      {8, "n=12 \xD6\xD0"},      // 7 bytes: the whole first pair
      {7, "n=12 "},              // 6 bytes would split the pair
      {1, ""},
  };
  for (const Case& c : cases) {
    char buf[80];
    std::memset(buf, 'X', sizeof buf);
    int n = FormatString(buf, "n=%d %s!", c.size, 12, "\xD6\xD0\xCE\xC4");
    EXPECT_STREQ(buf, c.want) << c.size;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.want)));
    EXPECT_EQ(buf[c.size], 'X');
  }
  char b[4] = "abc";
  // With destSize 0 the buffer is left as it was and the result is 0.
  EXPECT_EQ(FormatString(b, "x", 0), 0);
  EXPECT_STREQ(b, "abc");
}

TEST(StockStrings, NumericEditTextsInChinese) {
  for (int n : {3, 4, 5, 6}) EXPECT_STRNE(GetStockString(n), "") << n;
  EXPECT_EQ(Utf8(GetStockString(3)), "数值输入错误");
  // The range message has two %s fields that the numeric edit sets off with
  // blanks and fills with the bounds.
  char format[512];
  // The first pass writes " %s " into both fields of the stock range text, giving a new format.
  // The second pass fills that format with the bounds.
  FormatString(format, GetStockString(4), sizeof format, " %s ", " %s ");
  char text[512];
  FormatString(text, format, sizeof text, "1", "10");
  EXPECT_EQ(Utf8(text), "请输入 1 到 10 之间的整数。");
  // 0 and 99 have no entries; -1 is rejected by the sign check before any lookup.
  EXPECT_STREQ(GetStockString(0), "");
  EXPECT_STREQ(GetStockString(99), "");
  EXPECT_STREQ(GetStockString(-1), "");
}

TEST(GetString, GivesTheModulesEntryAsCodePage936) {
  static const PlatformStringEntry table[] = {{100, "蒙古文"}, {101, "ASCII"}};
  HINSTANCE self = PLATFORM_THIS_MODULE();
  // Registering a table for the test module adds entries: the stock id 3 is still found
  // afterwards.
  PlatformRegisterStringTable(self, table, 2);
  EXPECT_STREQ(GetString(self, 3), GetStockString(3));  // the stock texts stay
  // The entry written in this source's literal comes back as code page 936 bytes.
  EXPECT_STREQ(GetString(self, 100), "\xC3\xC9\xB9\xC5\xCE\xC4");
  EXPECT_STREQ(GetString(self, 101), "ASCII");
  // Unlike GetStockString, a missing entry gives a null pointer, not an empty text.
  EXPECT_EQ(GetString(self, 102), nullptr);
  // A module handle without a table also gives a null pointer.
  EXPECT_EQ(GetString(reinterpret_cast<HINSTANCE>(0x10), 100), nullptr);
}

TEST(MessagePrintf, ShowsTheFormattedTextThroughTheMessageBoxes) {
  PlatformScriptedMessageBoxes boxes;
  // Only the first box gets a scripted answer; the second box, an MB_OK box, is expected to return
  // IDOK.
  boxes.Answer(IDYES);
  HWND owner = reinterpret_cast<HWND>(0x77);
  EXPECT_EQ(MessagePrintf(owner, "cap", MB_YESNO | MB_ICONERROR, "from %s to %d", "a", 9), IDYES);
  // The 3000 bytes show that MessagePrintf passes long texts whole.
  std::string longText(3000, 'z');
  EXPECT_EQ(MessagePrintf(nullptr, "cap", MB_OK, "%s", longText.c_str()), IDOK);
  ASSERT_EQ(boxes.m_boxes.size(), 2u);
  EXPECT_EQ(boxes.m_boxes[0].owner, owner);
  EXPECT_EQ(boxes.m_boxes[0].text, "from a to 9");
  EXPECT_EQ(boxes.m_boxes[0].caption, "cap");
  EXPECT_EQ(boxes.m_boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONERROR));
  EXPECT_EQ(boxes.m_boxes[1].text, longText);  // never cut
}

TEST(ReplaceExt, Table) {
  struct Case {
    const char* path;
    const char* ext;
    const char* want;
    BOOL result;
  } cases[] = {
      {"/d/doc.kql", "his", "/d/doc.his", TRUE},
      {"/d/doc.kql", "HI1", "/d/doc.HI1", TRUE},
      {"/d/doc", "hi2", "/d/doc.hi2", TRUE},          // no extension
      {"/d.x/doc", "his", "/d.x/doc.his", TRUE},      // dot in a folder name
      {"/d.x/doc.kql", "his", "/d.x/doc.his", TRUE},
      {"doc.", "his", "doc.his", TRUE},
  };
  for (const Case& c : cases) {
    char buf[MAX_PATH];
    std::strcpy(buf, c.path);
    EXPECT_EQ(ReplaceExt(buf, c.ext), c.result) << c.path;
    EXPECT_STREQ(buf, c.want);
  }
  // A result longer than the buffer leaves the path alone.
  char buf[MAX_PATH];
  // MAX_PATH - 3 letters plus ".his" make MAX_PATH + 1 bytes without the terminator, so the call
  // fails and the buffer keeps the name.
  std::string name(MAX_PATH - 3, 'a');
  std::strcpy(buf, name.c_str());
  EXPECT_FALSE(ReplaceExt(buf, "his"));
  EXPECT_EQ(std::string(buf), name);
}

// The cases cover a missing slash, a doubled slash, a root path, an empty path, and a name with
// wildcards.
TEST(CombinePathAndFileName, JoinsWithOneSlash) {
  struct Case {
    const char* path;
    const char* name;
    const char* want;
  } cases[] = {
      {"/a/b", "c.txt", "/a/b/c.txt"}, {"/a/b/", "c.txt", "/a/b/c.txt"}, {"/a/b", "/c", "/a/b/c"},
      {"/", "x", "/x"},                {"", "x", "x"},                   {"/a", "*.*", "/a/*.*"},
  };
  for (const Case& c : cases) {
    char buf[512];
    std::strcpy(buf, c.path);
    EXPECT_EQ(CombinePathAndFileName(buf, c.name), buf);
    EXPECT_STREQ(buf, c.want);
  }
}

TEST(CompareStringNoCase, Table) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"BUTTON", "button", 0},
      {"Button", "BUTTON", 0},
      {"", "", 0},
      {"abc", "abd", -1},
      {"abd", "ABC", 1},
      {"ab", "abc", -1},
      {"\xD6\xD0" "A", "\xD6\xD0" "a", 0},  // letters after a pair still fold
      {"\x81\x41", "\x81\x61", -1},           // trail bytes are not letters
      {"[", "a", -1},                          // folding is to lower case
  };
  for (const Case& c : cases) {
    int r = CompareStringNoCase(c.a, c.b);
    // Only the sign of the result is specified, so it is reduced to -1, 0 or 1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
  }
  EXPECT_EQ(CompareStringNoCase(nullptr, nullptr), 0);
  // A null text and an empty text are not equal.
  EXPECT_NE(CompareStringNoCase(nullptr, ""), 0);
}

TEST(IsFileExist, FilesOnly) {
  char folder[MAX_PATH];
  ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
  std::string f = std::string(folder) + "exist-test";
  std::ofstream(f) << "x";
  EXPECT_NE(IsFileExist(f.c_str()), 0);
  // The temp folder exists but is a folder, so the result is 0.
  EXPECT_EQ(IsFileExist(folder), 0);
  EXPECT_EQ(IsFileExist((f + "-missing").c_str()), 0);
  EXPECT_EQ(IsFileExist(nullptr), 0);
  std::remove(f.c_str());
}

// INT_MAX / 2 is 1073741823 with remainder 1, so the result is 1073741824 and the computation does
// not overflow. (1 << 30) + 1 and INT_MAX both need k = 31, the loop's cap.
TEST(IntegerHelpers, CeilDivAndCeilPowerBy2) {
  struct Div {
    int a, b, want;
  } divs[] = {{1, 1, 1}, {16, 16, 1}, {17, 16, 2}, {32, 16, 2}, {1, 16, 1}, {INT_MAX, 1, INT_MAX},
              {INT_MAX, 2, 1073741824}, {0, 5, 0}, {5, 0, 0}, {-4, 2, 0}};
  for (const Div& d : divs) EXPECT_EQ(CeilDiv(d.a, d.b), d.want) << d.a << "/" << d.b;
  struct Pow {
    int n, k;
  } pows[] = {{1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4}, {1024, 10}, {1025, 11},
              {1 << 30, 30}, {(1 << 30) + 1, 31}, {INT_MAX, 31}, {0, 0}, {-7, 0}};
  for (const Pow& p : pows) EXPECT_EQ(GetCeilPowerBy2(p.n), p.k) << p.n;
}

// Only the last write is checked, because other tests may already have set the flag.
TEST(ErrorFlag, KeepsTheLastCode) {
  SetErrorFlag(3);
  EXPECT_EQ(GetErrorFlag(), 3);
  SetErrorFlag(0);
  EXPECT_EQ(GetErrorFlag(), 0);
}

TEST(GlobalMem, GetChangeFree) {
  long before = PlatformLiveBlockCount();
  HGLOBAL h = nullptr;
  auto* p = static_cast<unsigned char*>(GlobalGetMem(&h, 64, 0, 1));
  ASSERT_NE(p, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 64u);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
  // The low byte of GlobalFlags is the lock count, here the single lock from GlobalGetMem.
  EXPECT_EQ(GlobalFlags(h) & 0xff, 1u);  // returned locked
  std::memcpy(p, "keep", 4);
  p = static_cast<unsigned char*>(GlobalChangeMem(&h, 4096, 0, 1));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GlobalSize(h), 4096u);
  EXPECT_EQ(std::memcmp(p, "keep", 4), 0);
  // Growing with zero 1 clears bytes 64 to 4095 and keeps the first four.
  for (int i = 64; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
  // GlobalChangeMem balances its own lock, so a caller's single lock stays single.
  EXPECT_EQ(GlobalFlags(h) & 0xff, 1u);  // still one lock
  // A failed growth leaves the block and the variable alone.
  HGLOBAL old = h;
  // The next allocation fails, so the growth fails, leaving both the handle and the 4096-byte
  // block unchanged.
  PlatformFailNextAllocations(1);
  EXPECT_EQ(GlobalChangeMem(&h, 1 << 20, 0, 0), nullptr);
  EXPECT_EQ(h, old);
  EXPECT_EQ(GlobalSize(h), 4096u);
  GlobalFreeMem(&h);
  EXPECT_EQ(h, nullptr);
  GlobalFreeMem(&h);  // harmless on 0
  // A variable holding 0 gets a new block.
  EXPECT_NE(GlobalChangeMem(&h, 16, 0, 0), nullptr);
  EXPECT_NE(h, nullptr);
  GlobalFreeMem(&h);
  // A failed allocation reports 0 in the variable.
  PlatformFailNextAllocations(1);
  // A non-null start value proves that a failed GlobalGetMem writes 0 into the variable.
  h = reinterpret_cast<HGLOBAL>(0x1);
  EXPECT_EQ(GlobalGetMem(&h, 16, 0, 0), nullptr);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(PlatformLiveBlockCount(), before);
}

TEST(WriteBuffers, AppendLittleEndianAndHandOverTheBlock) {
  long before = PlatformLiveBlockCount();
  // The buffer starts at 4 bytes, so the 1010 bytes written force several growths.
  WORD n = AllocBuff(0, 4);  // small start: the writes must grow it
  ASSERT_NE(n, 0);
  WORD other = AllocBuff(0, 1024);
  ASSERT_NE(other, 0);
  EXPECT_NE(n, other);
  EXPECT_TRUE(WriteLong(n, 0x0100));
  EXPECT_TRUE(WriteShort(n, -2));
  EXPECT_TRUE(WriteLong(n, -1));
  std::string bits(1000, '\x5A');
  EXPECT_TRUE(WriteBuff(n, bits.data(), static_cast<DWORD>(bits.size())));
  EXPECT_TRUE(WriteShort(other, 0x1234));
  HGLOBAL h = nullptr;
  ASSERT_TRUE(FreeBuff(n, &h));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 4u + 2 + 4 + 1000);
  EXPECT_EQ(GlobalFlags(h) & 0xff, 1u);  // locked once, for the caller to unlock
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  // WriteLong(0x0100) gives 00 01 00 00, WriteShort(-2) gives FE FF, and WriteLong(-1) gives four
  // FF bytes. The 0x5A bytes then fill offsets 10 to 1009.
  const unsigned char head[] = {0x00, 0x01, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(p, head, sizeof head), 0);
  EXPECT_EQ(p[10], 0x5A);
  EXPECT_EQ(p[1009], 0x5A);
  GlobalUnlock(h);
  // Two unlocks: one for FreeBuff's lock and one for the lock taken at 729.
  GlobalUnlock(h);
  GlobalFree(h);
  // A closed number is unknown.
  EXPECT_FALSE(WriteShort(n, 1));
  EXPECT_FALSE(FreeBuff(n, &h));
  // An unknown number also sets the handle variable to 0.
  EXPECT_EQ(h, nullptr);
  HGLOBAL h2 = nullptr;
  ASSERT_TRUE(FreeBuff(other, &h2));
  // Though it started at 1024 bytes, the block is shrunk to the two bytes written.
  EXPECT_EQ(GlobalSize(h2), 2u);
  GlobalFree(h2);
  EXPECT_EQ(PlatformLiveBlockCount(), before);
}

TEST(WriteBuffers, AFailedGrowthSpoilsTheBuffer) {
  long before = PlatformLiveBlockCount();
  WORD n = AllocBuff(0, 4);
  ASSERT_NE(n, 0);
  EXPECT_TRUE(WriteLong(n, 1));
  PlatformFailNextAllocations(1);
  // The first WriteLong filled all 4 bytes, so this write must grow the block, and the forced
  // failure spoils the buffer.
  EXPECT_FALSE(WriteLong(n, 2));  // needs to grow: fails
  // Later writes fail even though memory is available, so no gap appears in the data.
  EXPECT_FALSE(WriteLong(n, 3));  // and stays failed: no hole in the data
  HGLOBAL h = reinterpret_cast<HGLOBAL>(0x1);
  // A spoiled buffer frees its block, gives no handle, and leaves the live count where it started.
  EXPECT_FALSE(FreeBuff(n, &h));
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(PlatformLiveBlockCount(), before);
}

TEST(SharedLibrary, StockStringsComeFromItsOwnStringTable) {
  HMODULE lib = LoadLibraryA(OSTREL_LIBRARY_PATH);
  ASSERT_NE(lib, nullptr) << PlatformLastModuleError();
  // The detour through a plain function pointer type turns the GetProcAddress result into the
  // signatures needed.
  auto stock = reinterpret_cast<LPCSTR (*)(int)>(reinterpret_cast<void (*)()>(GetProcAddress(lib, "GetStockString")));
  auto get = reinterpret_cast<LPCSTR (*)(HINSTANCE, UINT)>(reinterpret_cast<void (*)()>(GetProcAddress(lib, "GetString")));
  ASSERT_NE(stock, nullptr);
  ASSERT_NE(get, nullptr);
  for (int n : {3, 4, 5, 6}) {
    EXPECT_STREQ(stock(n), GetStockString(n)) << n;
    // GetString with the library's own handle finds the same stock entries as GetStockString.
    EXPECT_STREQ(get(lib, static_cast<UINT>(n)), GetStockString(n)) << n;
  }
  FreeLibrary(lib);
}
