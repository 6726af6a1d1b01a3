/*
 * Checks the per-module string tables: UTF-8 texts registered for a module handle come back
 * converted to code page 936, byte entries come back unchanged, and LoadStringA copies into a
 * caller's buffer. Each test registers under its own fake module, so tables of different tests
 * never mix. An id never registered, or registered with a null text, gives nullptr. A later table
 * for the same module overrides equal ids and adds new ones.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/module.h"
#include "platform/stringtable.h"

namespace {
// Makes a distinct handle value from n; each test uses its own n so its table stays apart.
HINSTANCE FakeModule(int n) { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x1000 + n)); }
}  // namespace

TEST(StringTable, TextsAreHandedOutInCodePage936) {
  const PlatformStringEntry t[] = {{7, "中文abc"}, {8, ""}, {9, nullptr}};
  PlatformRegisterStringTable(FakeModule(1), t, 3);
  EXPECT_STREQ(PlatformGetString(FakeModule(1), 7), "\xD6\xD0\xCE\xC4" "abc");
  EXPECT_STREQ(PlatformGetString(FakeModule(1), 8), "");
  EXPECT_EQ(PlatformGetString(FakeModule(1), 9), nullptr);
  EXPECT_EQ(PlatformGetString(FakeModule(1), 10), nullptr);
  EXPECT_EQ(PlatformGetString(FakeModule(2), 7), nullptr);  // tables are per module
}

TEST(StringTable, LoadStringCutsWithoutSplittingAPair) {
  const PlatformStringEntry t[] = {{1, "a中文"}};  // 61 D6 D0 CE C4
  PlatformRegisterStringTable(FakeModule(3), t, 1);
  // Each case is a buffer size with the bytes expected back. The text is 'a' then two 2-byte
  // pairs, and one byte is kept for the terminator. Size 5 leaves room for 4 bytes, but the fourth
  // would be the first half of the second pair, so 3 are copied; size 3 likewise stops after 'a'.
  struct Case {
    int size;
    int copied;
    const char* text;
  } cases[] = {
      {64, 5, "a\xD6\xD0\xCE\xC4"}, {6, 5, "a\xD6\xD0\xCE\xC4"}, {5, 3, "a\xD6\xD0"},
      {4, 3, "a\xD6\xD0"},          {3, 1, "a"},                 {2, 1, "a"},
      {1, 0, ""},
  };
  for (const Case& c : cases) {
    char buf[80];
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(LoadStringA(FakeModule(3), 1, buf, c.size), c.copied) << c.size;
    EXPECT_STREQ(buf, c.text) << c.size;
  }
  // A missing id copies nothing but still empties the buffer; size 0 returns 0.
  char buf[8] = "keep";
  EXPECT_EQ(LoadStringA(FakeModule(3), 2, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(LoadStringA(FakeModule(3), 1, buf, 0), 0);
}

TEST(StringTable, TablesOfOneModuleAddUp) {
  const PlatformStringEntry a[] = {{1, "one"}, {2, "two"}};
  const PlatformStringEntry b[] = {{1, "uno"}, {3, "tres"}};
  PlatformRegisterStringTable(FakeModule(4), a, 2);
  PlatformRegisterStringTable(FakeModule(4), b, 2);
  EXPECT_STREQ(PlatformGetString(FakeModule(4), 1), "uno");
  EXPECT_STREQ(PlatformGetString(FakeModule(4), 2), "two");
  EXPECT_STREQ(PlatformGetString(FakeModule(4), 3), "tres");
  PlatformRegisterStringTable(FakeModule(4), nullptr, 5);  // nothing to add
  EXPECT_STREQ(PlatformGetString(FakeModule(4), 2), "two");
}

TEST(StringTable, BytesEntriesAreTakenAsTheyStand) {
  // A9 FA has no character in code page 936, so these bytes have no UTF-8
  // form; they must come out exactly as given, beside converted entries.
  const PlatformStringBytesEntry bytes[] = {{5, "\xB2\xD3\xA9\xFA\xC5\xE9"}, {6, nullptr}};
  const PlatformStringEntry text[] = {{4, "宋体"}};
  PlatformRegisterStringTable(FakeModule(5), text, 1);
  PlatformRegisterStringBytes(FakeModule(5), bytes, 2);
  EXPECT_STREQ(PlatformGetString(FakeModule(5), 5), "\xB2\xD3\xA9\xFA\xC5\xE9");
  EXPECT_STREQ(PlatformGetString(FakeModule(5), 4), "\xCB\xCE\xCC\xE5");
  EXPECT_EQ(PlatformGetString(FakeModule(5), 6), nullptr);
  char buf[5];
  EXPECT_EQ(LoadStringA(FakeModule(5), 5, buf, sizeof buf), 4);  // cut between characters
  EXPECT_STREQ(buf, "\xB2\xD3\xA9\xFA");
}
