#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace {

// glibc's answer for a byte string, as UTF-16 units; empty when it refuses.
std::vector<WCHAR> Glibc(const char* from, const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-16LE", from);
  std::vector<WCHAR> w;
  if (cd == reinterpret_cast<iconv_t>(-1)) return w;
  std::string out(bytes.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(bytes.data());
  char* dst = &out[0];
  size_t srcLeft = bytes.size(), dstLeft = out.size();
  size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return w;
  for (size_t i = 0; i + 1 < out.size() - dstLeft; i += 2)
    w.push_back(static_cast<WCHAR>(static_cast<unsigned char>(out[i]) | static_cast<unsigned char>(out[i + 1]) << 8));
  return w;
}

std::vector<WCHAR> Decode(UINT cp, const std::string& bytes, DWORD flags = 0) {
  int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::vector<WCHAR> w(static_cast<size_t>(n > 0 ? n : 0));
  if (n > 0) {
    EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), w.data(), n), n);
  }
  return w;
}

std::string Encode(UINT cp, const std::vector<WCHAR>& w, BOOL* usedDefault = nullptr) {
  int n = WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    EXPECT_EQ(WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr, usedDefault), n);
  }
  return s;
}

bool UserDefined(int b, int t) {
  return (b >= 0xAA && b <= 0xAF && t >= 0xA1) || (b >= 0xF8 && t >= 0xA1) ||
         (b >= 0xA1 && b <= 0xA7 && t <= 0xA0);
}

}  // namespace

TEST(CodePage936, AgreesWithGlibcGbkOutsideTheDifferences) {
  int checked = 0;
  for (int b = 0x81; b <= 0xFE; ++b) {
    for (int t = 0x40; t <= 0xFE; ++t) {
      if (t == 0x7F || UserDefined(b, t)) continue;
      std::string pair{static_cast<char>(b), static_cast<char>(t)};
      std::vector<WCHAR> glibc = Glibc("GBK", pair);
      if (glibc.size() != 1) continue;
      std::vector<WCHAR> ours = Decode(936, pair);
      ASSERT_EQ(ours, glibc) << std::hex << b << ' ' << t;
      ASSERT_EQ(Encode(936, ours), pair) << std::hex << b << ' ' << t;
      ++checked;
    }
  }
  EXPECT_GT(checked, 21000);  // the whole of GBK's characters
  for (int c = 0; c < 0x80; ++c) {
    std::string one(1, static_cast<char>(c));
    EXPECT_EQ(Decode(936, one), std::vector<WCHAR>{static_cast<WCHAR>(c)});
  }
}

TEST(CodePage936, WindowsDifferencesBothWays) {
  struct Case {
    std::string bytes;
    WCHAR unit;
  } cases[] = {
      {"\x80", 0x20AC},       {"\xFF", 0xF8F5},
      {"\xAA\xA1", 0xE000},   {"\xAF\xFE", 0xE233},   // user-defined area 1
      {"\xF8\xA1", 0xE234},   {"\xFE\xFE", 0xE4C5},   // user-defined area 2
      {"\xA1\x40", 0xE4C6},   {"\xA1\x7E", 0xE4C6 + 62},
      {"\xA1\x80", 0xE4C6 + 63}, {"\xA7\xA0", 0xE765},  // user-defined area 3, 0x7F left out
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(936, c.bytes), std::vector<WCHAR>{c.unit}) << std::hex << c.unit;
    EXPECT_EQ(Encode(936, {c.unit}), c.bytes) << std::hex << c.unit;
  }
  // Every private-use unit of the three areas goes back to its own pair.
  for (WCHAR u = 0xE000; u < 0xE766; ++u) {
    std::string b = Encode(936, {u});
    ASSERT_EQ(b.size(), 2u) << std::hex << u;
    ASSERT_EQ(Decode(936, b), std::vector<WCHAR>{u}) << std::hex << u;
  }
}

TEST(CodePage936, PositionsGbkLeavesOpenTakeThePrivateUseAreaInCodeOrder) {
  // GB18030-2000's assignment of the 255 positions: first, last and a few
  // between (the external-font escape's FE 80-9F among them).
  struct Case {
    std::string bytes;
    WCHAR unit;
  } cases[] = {
      {"\xA2\xAB", 0xE766}, {"\xA2\xE3", 0xE76C}, {"\xA6\xD9", 0xE78D}, {"\xD7\xFE", 0xE814},
      {"\xFE\x50", 0xE815}, {"\xFE\x80", 0xE844}, {"\xFE\x9F", 0xE863}, {"\xFE\xA0", 0xE864},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(936, c.bytes), std::vector<WCHAR>{c.unit}) << std::hex << c.unit;
    EXPECT_EQ(Encode(936, {c.unit}), c.bytes) << std::hex << c.unit;
  }
  // Every pair of a lead byte and a trail byte 40-FE other than 7F is one
  // character, each its own, and goes back to the same pair; the units
  // taken for the open positions are exactly E766-E864, in code order.
  std::vector<bool> seen(0x10000, false);
  WCHAR lastOpen = 0xE765;
  int open = 0;
  for (int b = 0x81; b <= 0xFE; ++b) {
    for (int t = 0x40; t <= 0xFE; ++t) {
      if (t == 0x7F) continue;
      std::string pair{static_cast<char>(b), static_cast<char>(t)};
      std::vector<WCHAR> w = Decode(936, pair, MB_ERR_INVALID_CHARS);
      ASSERT_EQ(w.size(), 1u) << std::hex << b << ' ' << t;
      ASSERT_FALSE(seen[w[0]]) << std::hex << b << ' ' << t;
      seen[w[0]] = true;
      ASSERT_EQ(Encode(936, w), pair) << std::hex << b << ' ' << t;
      if (w[0] >= 0xE766 && w[0] <= 0xE864) {
        ASSERT_EQ(w[0], lastOpen + 1) << std::hex << b << ' ' << t;
        lastOpen = w[0];
        ++open;
      }
    }
  }
  EXPECT_EQ(open, 255);
}

TEST(CodePage936, InvalidAndTruncatedPairs) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<WCHAR> units;
  } cases[] = {
      {"lead byte at the end", "A\x81", {'A', '?'}},
      // A lead byte and the byte after it are one character or one '?'.
      {"lead before a digit", "\x81" "0" "1", {'?', '1'}},
      {"lead before 0x7F", "\x81\x7F" "B", {'?', 'B'}},
      {"lead before a control byte", "\xB0\x0E\x0F", {'?', 0x0F}},
      {"lead before 0x80", "\xB0\x80\x81", {0x769C, '?'}},
      {"trail 0xFF", "\x81\xFF", {'?'}},
      {"lead before a lead", "\xB0\xB0\xA1", {0x978D, '?'}},
      {"two leads at the end", "\xB0\xA1\xB0", {0x554A, '?'}},
      // The NUL is never a trail byte: it may end the text.
      {"lead before a NUL", std::string("\xB0\x00", 2), {'?', 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(936, c.bytes), c.units) << c.what;
    // Asked to refuse invalid input, the call fails.
    WCHAR w[8];
    EXPECT_EQ(MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()), w, 8),
              0)
        << c.what;
  }
}

TEST(CodePage936, UnmappableUnitsGiveTheDefaultCharacter) {
  BOOL used = FALSE;
  EXPECT_EQ(Encode(936, {'a', 0x0E01, 'b'}, &used), "a?b");  // Thai is not in GBK
  EXPECT_TRUE(used);
  EXPECT_EQ(Encode(936, {0xD83D, 0xDE00}, &used), "?");  // one character, one default
  EXPECT_EQ(Encode(936, {'x'}, &used), "x");
  EXPECT_FALSE(used);
  WCHAR w[] = {0x0E01, 0};
  char out[4];
  EXPECT_EQ(WideCharToMultiByte(936, 0, w, -1, out, sizeof out, "#", nullptr), 2);
  EXPECT_STREQ(out, "#");
}

TEST(CodePages, SizesTerminatorsAndSmallBuffers) {
  const char* text = "\xD6\xD0" "a";
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 3);  // with the terminator
  WCHAR w[3];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, w, 3), 3);
  EXPECT_EQ(w[0], 0x4E2D);
  EXPECT_EQ(w[2], 0);
  WCHAR small[2];
  EXPECT_EQ(MultiByteToWideChar(936, 0, text, -1, small, 2), 0);  // too small: failure
  EXPECT_EQ(MultiByteToWideChar(936, 0, text, 0, w, 3), 0);
  EXPECT_EQ(MultiByteToWideChar(12345, 0, text, -1, w, 3), 0);  // no such code page
  char b[4];
  EXPECT_EQ(WideCharToMultiByte(936, 0, w, -1, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(WideCharToMultiByte(936, 0, w, -1, b, 3, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(936, 0, w, -1, b, 4, nullptr, nullptr), 4);
  EXPECT_STREQ(b, text);
}

TEST(CodePage54936, AgreesWithGlibcAndReplacesBadInput) {
  std::string samples[] = {"abc", "\xD6\xD0\xCE\xC4", "\x81\x30\x81\x30", "\x95\x32\x82\x36" "x",
                           "\xA2\xE3", "\xFE\x50"};
  for (const std::string& s : samples) {
    std::vector<WCHAR> g = Glibc("GB18030", s);
    ASSERT_FALSE(g.empty());
    EXPECT_EQ(Decode(54936, s), g);
    EXPECT_EQ(Encode(54936, g), s);
  }
  EXPECT_EQ(Decode(54936, "a\x81\x30"), (std::vector<WCHAR>{'a', '?', '0'}));  // cut four-byte form
  EXPECT_EQ(Decode(54936, "a\x81"), (std::vector<WCHAR>{'a', '?'}));
  EXPECT_TRUE(Decode(54936, "a\x81", MB_ERR_INVALID_CHARS).empty());
  EXPECT_EQ(Encode(54936, {'a', 0xD800, 'b'}), "a?b");  // a lone surrogate
}

TEST(CodePageUtf8, BadBytesBecomeTheReplacementCharacter) {
  EXPECT_EQ(Decode(CP_UTF8, "a\xFF" "b"), (std::vector<WCHAR>{'a', 0xFFFD, 'b'}));
  EXPECT_EQ(Decode(CP_UTF8, "\xE4\xB8\xAD"), std::vector<WCHAR>{0x4E2D});
  EXPECT_EQ(Encode(CP_UTF8, {0x4E2D, 0xDC00}), "\xE4\xB8\xAD\xEF\xBF\xBD");
  EXPECT_EQ(PlatformUtf8ToCodePage("中\xFF", 936), "\xD6\xD0?");
  EXPECT_EQ(PlatformCodePageToUtf8("\xD6\xD0\x80", 936), "中€");
  EXPECT_EQ(PlatformUtf8ToCodePage("中", 54936), "\xD6\xD0");
}

TEST(CodePage936, LeadBytesAndWalking) {
  EXPECT_FALSE(IsDBCSLeadByte(0x80));
  EXPECT_TRUE(IsDBCSLeadByte(0x81));
  EXPECT_TRUE(IsDBCSLeadByte(0xFE));
  EXPECT_FALSE(IsDBCSLeadByte(0xFF));
  EXPECT_FALSE(IsDBCSLeadByteEx(CP_UTF8, 0xB0));
  EXPECT_EQ(GetACP(), 936u);
  const char* s = "a\xD6\xD0" "b\xB0";
  EXPECT_EQ(CharNextA(s), s + 1);
  EXPECT_EQ(CharNextA(s + 1), s + 3);
  EXPECT_EQ(CharNextA(s + 4), s + 5);  // a lead byte before the terminator
  EXPECT_EQ(CharNextA(s + 5), s + 5);
  EXPECT_EQ(CharPrevA(s, s + 3), s + 1);
  EXPECT_EQ(CharPrevA(s, s + 1), s);
  EXPECT_EQ(CharPrevA(s, s), s);
  // A trail byte that looks like a lead byte is not taken for one.
  const char* t = "\xB0\xB0\xB0\xB0";
  EXPECT_EQ(CharPrevA(t, t + 4), t + 2);
}

TEST(CodePage936, CutNeverSplitsAPair) {
  const char* s = "a\xD6\xD0" "b";
  struct Case {
    size_t max, want;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 4}, {9, 4}};
  for (const Case& c : cases) EXPECT_EQ(PlatformCutText936(s, 4, c.max), c.want) << c.max;
  EXPECT_EQ(PlatformCutText936("a\xB0", 2, 2), 2u);  // a lone lead byte at the end counts as one
}

TEST(CodePage, CaseBlindCompareFoldsOnlySingleByteLetters) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"Lurin_S", "lurin_s", 0},
      {"LURIN_S", "Lurin_T", -1},
      {"abc", "ab", 1},
      {"\xB0" "A", "\xB0" "a", -1},  // 'A' and 'a' here are trail bytes: compared as they stand
      {"\xB0\xA1x", "\xB0\xA1X", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    const int r = lstrcmpiA(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
  }
  EXPECT_EQ(lstrcmpiA(nullptr, nullptr), 0);
  EXPECT_LT(lstrcmpiA(nullptr, "a"), 0);
}
