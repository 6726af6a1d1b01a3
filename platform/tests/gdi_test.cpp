/*
 * Tests the emulated GDI layer. It covers font metrics and character widths worked out from a
 * font's height, character set and device resolution, and the capabilities of screen and device
 * DCs. It also covers font enumeration over a replaceable catalogue, font creation under a failure
 * hook, the record of calls, and how selected and deleted objects live and die. Font builds the
 * LOGFONTs and Measured pairs a device DC with one selected font. The Gdi fixture's TearDown puts
 * back the global screen caps, catalogue, hook and recording switch, so the tests do not depend on
 * their order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace {

// Builds a zeroed LOGFONTA with only height, character set and face set; copying at most
// LF_FACESIZE - 1 bytes into the zeroed array leaves the face terminated even when the given face
// is longer.
LOGFONTA Font(LONG height, BYTE charset, const char* face = "Arial") {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfCharSet = charset;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

// Every test leaves the screen, the catalogue and the hooks as it found them.
class Gdi : public ::testing::Test {
 protected:
  // Each call undoes a global that some test changes; PlatformSetScreenCaps(nullptr) brings back
  // the default screen of 96 dpi, 1920 by 1080 and 32 bits that DeviceCapabilities reads, and 0
  // turns the failure hook off.
  void TearDown() override {
    PlatformSetScreenCaps(nullptr);
    PlatformResetFontCatalogue();
    PlatformFailFontCreation(0);
    PlatformRecordGdiCalls(FALSE);
  }
};

// A DC of the given resolution with a font of the LOGFONT selected.
struct Measured {
  Measured(const PlatformDeviceCaps& caps, const LOGFONTA& lf) {
    dc = PlatformCreateDeviceDC(&caps);
    font = CreateFontIndirectA(&lf);
    SelectObject(dc, font);
  }
  // Releases the DC before the font that was selected into it.
  ~Measured() {
    DeleteDC(dc);
    DeleteObject(font);
  }
  HDC dc;
  HFONT font;
};

// The fields are, in order, logical pixels per inch across and down, horizontal and vertical
// resolution, and bits per pixel, as DeviceCapabilities reads them back from kWide.
const PlatformDeviceCaps k96 = {96, 96, 1920, 1080, 32};
const PlatformDeviceCaps k144 = {144, 144, 1920, 1080, 32};
const PlatformDeviceCaps kWide = {200, 100, 1700, 1100, 1};  // pixels twice as high as wide

}  // namespace

// The cases trace the rules. The sign of lfHeight is ignored (-20 and 20 both give 20), height 0
// becomes 16, and the average width is half the height rounded down (19 gives 9). A single-byte
// set's maximum is the average plus one, a double-byte set's is the height plus one (19 gives 20,
// 25 gives 26). DEFAULT_CHARSET reports GB2312_CHARSET, square 144 dpi changes nothing, and kWide
// doubles both widths.
TEST_F(Gdi, MetricsFollowTheHeightTheCharacterSetAndTheResolution) {
  struct Case {
    LONG height;
    BYTE charset;
    PlatformDeviceCaps caps;
    LONG tmHeight, ascent, descent, ave, max;
    BYTE tmCharSet;
  } cases[] = {
      {-20, ANSI_CHARSET, k96, 20, 15, 5, 10, 11, ANSI_CHARSET},
      {20, ANSI_CHARSET, k96, 20, 15, 5, 10, 11, ANSI_CHARSET},
      {0, ANSI_CHARSET, k96, 16, 12, 4, 8, 9, ANSI_CHARSET},
      {-19, GB2312_CHARSET, k96, 19, 15, 4, 9, 20, GB2312_CHARSET},
      {-25, CHINESEBIG5_CHARSET, k96, 25, 19, 6, 12, 26, CHINESEBIG5_CHARSET},
      {-19, DEFAULT_CHARSET, k96, 19, 15, 4, 9, 20, GB2312_CHARSET},
      {-19, SYMBOL_CHARSET, k144, 19, 15, 4, 9, 10, SYMBOL_CHARSET},
      {-19, GB2312_CHARSET, kWide, 19, 15, 4, 18, 40, GB2312_CHARSET},  // widths doubled, heights kept
  };
  // Each case gets its own Measured, so its DC and font are gone before the next case is measured.
  for (const Case& c : cases) {
    LOGFONTA lf = Font(c.height, c.charset);
    Measured m(c.caps, lf);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(m.dc, &tm));
    EXPECT_EQ(tm.tmHeight, c.tmHeight) << c.height;
    EXPECT_EQ(tm.tmAscent, c.ascent) << c.height;
    EXPECT_EQ(tm.tmDescent, c.descent) << c.height;
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_EQ(tm.tmInternalLeading + tm.tmExternalLeading, 0);
    EXPECT_EQ(tm.tmAveCharWidth, c.ave) << c.height;
    EXPECT_EQ(tm.tmMaxCharWidth, c.max) << c.height;
    EXPECT_EQ(tm.tmCharSet, c.tmCharSet) << c.height;
    EXPECT_EQ(tm.tmFirstChar, 32);
    EXPECT_EQ(tm.tmLastChar, 255);
  }
}

// At height 20 in GB2312 a single byte measures 10 and an odd code 11; a code whose high byte is a
// lead byte measures 20, plus the same pixel when odd.
TEST_F(Gdi, WidthsOfSingleAndDoubleByteCodes) {
  {
    Measured m(k96, Font(-20, GB2312_CHARSET));
    int w[4] = {0, 0, 0, 0};
    ASSERT_TRUE(GetCharWidthA(m.dc, 'a', 'd', w));  // odd codes a pixel wider
    EXPECT_EQ(std::vector<int>(w, w + 4), (std::vector<int>{11, 10, 11, 10}));
    int d[2] = {0, 0};
    ASSERT_TRUE(GetCharWidthA(m.dc, 0xB040, 0xB041, d));  // a lead byte: one character
    EXPECT_EQ(d[0], 20);
    EXPECT_EQ(d[1], 21);
    ASSERT_TRUE(GetCharWidthA(m.dc, 0x2041, 0x2041, d));  // no lead byte: by its low byte
    EXPECT_EQ(d[0], 11);

    SIZE s{};
    // Traced: 0xB041 is one character of 21, 'a' is 11 and 0xCBCE is an even double-byte code of
    // 20, so five bytes give 52; cy is the font height.
    ASSERT_TRUE(GetTextExtentPoint32A(m.dc, "\xB0\x41" "a" "\xCB\xCE", 5, &s));
    EXPECT_EQ(s.cx, 21 + 11 + 20);
    EXPECT_EQ(s.cy, 20);
    ASSERT_TRUE(GetTextExtentPoint32A(m.dc, "a\xB0", 2, &s));  // a lead byte at the end stands alone
    EXPECT_EQ(s.cx, 11 + 10);
    ASSERT_TRUE(GetTextExtentPoint32A(m.dc, "", 0, &s));
    EXPECT_EQ(s.cx, 0);
    // A negative count and a range whose first code is above its last are refused with FALSE
    // instead of being measured.
    EXPECT_FALSE(GetTextExtentPoint32A(m.dc, "a", -1, &s));
    EXPECT_FALSE(GetCharWidthA(m.dc, 'b', 'a', w));
  }
  {
    Measured m(k96, Font(-20, ANSI_CHARSET));  // single-byte: every byte is a character
    SIZE s{};
    ASSERT_TRUE(GetTextExtentPoint32A(m.dc, "\xB0\x41", 2, &s));
    EXPECT_EQ(s.cx, 10 + 11);
    int d = 0;
    // Under a single-byte set a code above 0xFF is measured by its low byte alone, so 0xB041 gives
    // 11, the width of an odd single byte.
    ASSERT_TRUE(GetCharWidthA(m.dc, 0xB041, 0xB041, &d));
    EXPECT_EQ(d, 11);
  }
  {
    Measured m(kWide, Font(-20, GB2312_CHARSET));  // scaled per character
    int w = 0;
    ASSERT_TRUE(GetCharWidthA(m.dc, 'a', 'a', &w));
    // kWide has twice as many pixels per inch across as down, so 11 becomes 22 and the double-byte
    // 21 becomes 42, while the height stays 20.
    EXPECT_EQ(w, 22);
    SIZE s{};
    ASSERT_TRUE(GetTextExtentPoint32A(m.dc, "a\xB0\x41", 3, &s));
    EXPECT_EQ(s.cx, 22 + 42);
    EXPECT_EQ(s.cy, 20);
  }
}

// A screen DC answers from the current screen caps at the time of the query, while a DC made by
// CreateDeviceDC keeps the caps it was made with, so resetting the screen leaves the printer's
// values alone.
TEST_F(Gdi, DeviceCapabilitiesOfTheScreenAndOfADevice) {
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1920);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 1080);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  // An index these caps do not cover answers 0.
  EXPECT_EQ(GetDeviceCaps(screen, 14), 0);
  const PlatformDeviceCaps caps = {120, 144, 800, 600, 16};
  PlatformSetScreenCaps(&caps);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 120);  // a screen DC follows the screen
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 144);
  // ReleaseDC answers 1, and afterwards the handle is dead, so any capability read through it
  // gives 0.
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 0);  // released

  CDC printer;
  ASSERT_TRUE(printer.CreateDeviceDC(kWide));
  EXPECT_FALSE(printer.CreateDeviceDC(kWide));  // holds one already
  PlatformSetScreenCaps(nullptr);
  EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSX), 200);  // a device keeps its own
  EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSY), 100);
  EXPECT_EQ(printer.GetDeviceCaps(HORZRES), 1700);
  EXPECT_EQ(printer.GetDeviceCaps(BITSPIXEL), 1);
  HDC h = printer.GetSafeHdc();
  // DeleteDC through the CDC frees the handle, so the raw copy in h then reads 0 and cannot be
  // deleted a second time.
  EXPECT_TRUE(printer.DeleteDC());
  EXPECT_EQ(GetDeviceCaps(h, LOGPIXELSX), 0);
  EXPECT_FALSE(DeleteDC(h));
}

namespace {
// Holds what the enumeration reports; stopAfter of -1 never equals the positive count of collected
// fonts, so the callback then lets the run finish.
struct Listed {
  std::vector<LOGFONTA> fonts;
  std::vector<TEXTMETRICA> metrics;
  int stopAfter = -1;
};
// Data carries the Listed; returning 0 once the collected count reaches stopAfter stops the
// enumeration, and every catalogue face is expected to arrive as TrueType.
int Collect(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM data) {
  auto* l = reinterpret_cast<Listed*>(data);
  EXPECT_EQ(type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
  l->fonts.push_back(*lf);
  l->metrics.push_back(*tm);
  return static_cast<int>(l->fonts.size()) == l->stopAfter ? 0 : 1;
}
// Enumerates on a screen DC with a LOGFONT of height 0, which is why enumerated metrics show the
// default height 16; answer gets EnumFontFamiliesExA's result.
Listed Enumerate(const char* face, BYTE charset, int stopAfter = -1, int* answer = nullptr) {
  Listed l;
  l.stopAfter = stopAfter;
  LOGFONTA lf = Font(0, charset, face);
  HDC dc = GetDC(nullptr);
  int a = EnumFontFamiliesExA(dc, &lf, Collect, reinterpret_cast<LPARAM>(&l), 0);
  ReleaseDC(nullptr, dc);
  if (answer) *answer = a;
  return l;
}
std::vector<std::string> Faces(const Listed& l) {
  std::vector<std::string> out;
  for (const LOGFONTA& lf : l.fonts) out.push_back(lf.lfFaceName);
  return out;
}
}  // namespace

// ASCII faces match without regard to case and come back in the catalogue's spelling.
// DEFAULT_CHARSET gives one entry for each set a face has, while a named set gives that one set or
// nothing. A leading @ is kept in front of the catalogue's name, and an empty face lists the whole
// catalogue in order. A finished run answers 1.
TEST_F(Gdi, EnumerationListsTheCatalogueFacesThatMatch) {
  // "\x81\x41" and "\x81\x61" differ only in a trail byte that looks like a letter.
  PlatformSetFontCatalogue({{"Alpha", {ANSI_CHARSET, GB2312_CHARSET}, VARIABLE_PITCH | FF_SWISS, 32, 255},
                            {"\x81\x41", {GB2312_CHARSET}, FF_MODERN, 32, 255},
                            {"Beta", {SYMBOL_CHARSET}, 0, 40, 90}});
  struct Case {
    const char* face;
    BYTE charset;
    std::vector<std::string> faces;
    std::vector<int> charsets;
  } cases[] = {
      {"alpha", DEFAULT_CHARSET, {"Alpha", "Alpha"}, {ANSI_CHARSET, GB2312_CHARSET}},
      {"ALPHA", GB2312_CHARSET, {"Alpha"}, {GB2312_CHARSET}},
      {"Alpha", CHINESEBIG5_CHARSET, {}, {}},
      {"@alpha", GB2312_CHARSET, {"@Alpha"}, {GB2312_CHARSET}},
      {"\x81\x41", DEFAULT_CHARSET, {"\x81\x41"}, {GB2312_CHARSET}},
      {"\x81\x61", DEFAULT_CHARSET, {}, {}},
      {"Gamma", DEFAULT_CHARSET, {}, {}},
      {"", DEFAULT_CHARSET, {"Alpha", "Alpha", "\x81\x41", "Beta"},
       {ANSI_CHARSET, GB2312_CHARSET, GB2312_CHARSET, SYMBOL_CHARSET}},
  };
  for (const Case& c : cases) {
    int answer = -5;
    Listed l = Enumerate(c.face, c.charset, -1, &answer);
    EXPECT_EQ(Faces(l), c.faces) << c.face;
    std::vector<int> sets;
    for (const LOGFONTA& lf : l.fonts) sets.push_back(lf.lfCharSet);
    EXPECT_EQ(sets, c.charsets) << c.face;
    EXPECT_EQ(answer, 1) << c.face;
  }
  int answer = -5;
  // With stopAfter 2 the callback returns 0 on its second call, so exactly two entries come back
  // and the run answers 0.
  EXPECT_EQ(Enumerate("", DEFAULT_CHARSET, 2, &answer).fonts.size(), 2u);  // the callback stops it
  EXPECT_EQ(answer, 0);

  Listed beta = Enumerate("beta", DEFAULT_CHARSET);
  ASSERT_EQ(beta.metrics.size(), 1u);
  EXPECT_EQ(beta.metrics[0].tmFirstChar, 40);
  EXPECT_EQ(beta.metrics[0].tmLastChar, 90);
  // Beta's first and last characters come from its catalogue entry, and its height is the default
  // 16 because Enumerate asks with height 0.
  EXPECT_EQ(beta.metrics[0].tmHeight, 16);
}

// Resets to the default catalogue and then compares the whole LOGFONTA byte for byte, so every
// field left unset in want, and every face byte after the terminator, must be zero.
TEST_F(Gdi, AnEnumeratedLogFontHasExactBytes) {
  PlatformResetFontCatalogue();
  Listed l = Enumerate("arial", DEFAULT_CHARSET);
  ASSERT_EQ(l.fonts.size(), 1u);
  LOGFONTA want{};
  want.lfHeight = 16;
  want.lfWeight = FW_NORMAL;
  want.lfCharSet = ANSI_CHARSET;
  want.lfOutPrecision = OUT_STROKE_PRECIS;
  want.lfClipPrecision = CLIP_STROKE_PRECIS;
  want.lfQuality = DRAFT_QUALITY;
  want.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  std::memcpy(want.lfFaceName, "Arial", 5);
  EXPECT_EQ(std::memcmp(&l.fonts[0], &want, sizeof want), 0);  // zero after the face's terminator

  // The default catalogue holds the faces the view asks for, the Big5 one as its bytes.
  EXPECT_EQ(Faces(Enumerate("\xB2\xD3\xA9\xFA\xC5\xE9", CHINESEBIG5_CHARSET)),
            std::vector<std::string>{"\xB2\xD3\xA9\xFA\xC5\xE9"});
  EXPECT_EQ(Faces(Enumerate("\xCB\xCE\xCC\xE5", GB2312_CHARSET)), std::vector<std::string>{"\xCB\xCE\xCC\xE5"});
  // Each of these faces must appear exactly once in the default catalogue under GB2312.
  for (const char* face : {"R-VN", "Tormel_GBK", "Lurin_S", "OQ-TM", "DramelA", "DramelB", "DramelC", "Ulvar Plain"})
    EXPECT_EQ(Faces(Enumerate(face, GB2312_CHARSET)).size(), 1u) << face;
}

// Creation cuts a face that fills all 32 bytes so that the double-byte character is not split.
// GetLogFont returns 60, the size of a LOGFONTA, and the face comes back as the 30 letters with
// its last byte zero.
TEST_F(Gdi, CreationCutsTheFaceAndTheHookMakesItFail) {
  LOGFONTA lf = Font(-12, GB2312_CHARSET, "");
  // 30 letters and a double-byte character: the character does not fit in 31 bytes.
  std::memset(lf.lfFaceName, 'x', 30);
  lf.lfFaceName[30] = '\xCB';
  lf.lfFaceName[31] = '\xCE';  // and no terminator at all
  PlatformRecordGdiCalls(TRUE);
  CFont font;
  ASSERT_TRUE(font.CreateFontIndirect(&lf));
  LOGFONTA back{};
  EXPECT_EQ(font.GetLogFont(&back), 60);
  EXPECT_EQ(std::string(back.lfFaceName), std::string(30, 'x'));
  EXPECT_EQ(back.lfFaceName[31], 0);
  EXPECT_EQ(back.lfHeight, -12);

  // The hook fails the next n creations whether they come through CreateFontIndirectA or CFont.
  // With 2, two creations are refused and the third succeeds; with -1, every creation is refused
  // until the hook is set back to 0.
  PlatformFailFontCreation(2);
  EXPECT_EQ(CreateFontIndirectA(&lf), nullptr);
  CFont refused;
  EXPECT_FALSE(refused.CreateFontIndirect(&lf));
  EXPECT_EQ(refused.GetSafeHandle(), nullptr);
  HFONT third = CreateFontIndirectA(&lf);  // the hook has run out
  EXPECT_NE(third, nullptr);
  PlatformFailFontCreation(-1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CreateFontIndirectA(&lf), nullptr);
  PlatformFailFontCreation(0);
  EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);

  std::vector<PlatformGdiCall> calls = PlatformGdiCalls();
  // A null LOGFONT returns nullptr without adding a record. That leaves seven records: one
  // success, two failures, one success, and the three failures under -1.
  ASSERT_EQ(calls.size(), 7u);
  std::vector<int> failed;
  for (const PlatformGdiCall& c : calls) {
    EXPECT_EQ(c.kind, PLATFORM_GDI_CREATEFONT);
    failed.push_back(c.failed);
  }
  EXPECT_EQ(failed, (std::vector<int>{0, 1, 1, 0, 1, 1, 1}));
  DeleteObject(third);
}

// Each record keeps the call's kind and arguments along with its DC's resolution and selected font
// at that moment, here kWide and the -20 font.
TEST_F(Gdi, RecordOfMeasuringCalls) {
  PlatformRecordGdiCalls(TRUE);
  {
    Measured m(kWide, Font(-20, GB2312_CHARSET));
    TEXTMETRICA tm;
    int w[3];
    SIZE s;
    GetTextMetricsA(m.dc, &tm);
    GetCharWidthA(m.dc, 32, 34, w);
    GetTextExtentPoint32A(m.dc, "\xB0\x40", 2, &s);
  }
  std::vector<PlatformGdiCall> calls = PlatformGdiCalls();
  // There are four records: one from Measured's setup and then the three measuring calls in order,
  // which is why the checks start at index 1.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1].kind, PLATFORM_GDI_TEXTMETRICS);
  EXPECT_EQ(calls[2].kind, PLATFORM_GDI_CHARWIDTH);
  EXPECT_EQ(calls[2].first, 32u);
  EXPECT_EQ(calls[2].last, 34u);
  EXPECT_EQ(calls[3].kind, PLATFORM_GDI_TEXTEXTENT);
  EXPECT_EQ(calls[3].text, "\xB0\x40");
  for (size_t i = 1; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].logPixelsX, 200);
    EXPECT_EQ(calls[i].logPixelsY, 100);
    EXPECT_EQ(calls[i].font.lfHeight, -20);
  }
  PlatformRecordGdiCalls(FALSE);
  HDC dc = GetDC(nullptr);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  ReleaseDC(nullptr, dc);
  EXPECT_TRUE(PlatformGdiCalls().empty());  // not recording
}

// The live-object count is taken first so the test can show that the created font is the only
// object it adds.
TEST_F(Gdi, SelectingAndDeletingFonts) {
  const long live = PlatformLiveGdiObjectCount();
  CDC dc;
  ASSERT_TRUE(dc.Attach(GetDC(nullptr)));
  TEXTMETRICA tm{};
  ASSERT_TRUE(dc.GetTextMetrics(&tm));  // a DC starts with the system font
  EXPECT_EQ(tm.tmHeight, 16);
  HGDIOBJ system = GetStockObject(SYSTEM_FONT);
  EXPECT_NE(system, nullptr);
  EXPECT_EQ(GetStockObject(99), nullptr);

  LOGFONTA lf = Font(-30, ANSI_CHARSET);
  CFont font;
  ASSERT_TRUE(font.CreateFontIndirect(&lf));
  EXPECT_EQ(PlatformLiveGdiObjectCount(), live + 1);
  // SelectObject returns the object that was selected before: nullptr while the system font is in,
  // and the font's handle when the system font replaces it.
  EXPECT_EQ(dc.SelectObject(&font), nullptr);  // the system font has no object of its own
  EXPECT_EQ(dc.SelectObject(system), font.GetSafeHandle());
  EXPECT_EQ(dc.SelectObject(&font), nullptr);
  // FromHandle on a live handle gives back the CFont that owns it; once the font is deleted it
  // gives nullptr.
  EXPECT_EQ(CFont::FromHandle(font), &font);
  ASSERT_TRUE(dc.GetTextMetrics(&tm));
  EXPECT_EQ(tm.tmHeight, 30);

  HGDIOBJ stale = font.GetSafeHandle();
  EXPECT_TRUE(font.DeleteObject());  // while selected: the DC falls back to the system font
  EXPECT_EQ(CGdiObject::FromHandle(stale), nullptr);
  ASSERT_TRUE(dc.GetTextMetrics(&tm));
  EXPECT_EQ(tm.tmHeight, 16);
  EXPECT_FALSE(DeleteObject(stale));
  EXPECT_EQ(dc.SelectObject(stale), nullptr);  // a stale handle is not selected
  LOGFONTA back{};
  EXPECT_EQ(GetObjectA(stale, sizeof back, &back), 0);
  EXPECT_TRUE(DeleteObject(system));  // a stock object stays
  EXPECT_NE(GetObjectA(system, sizeof back, &back), 0);
  // Only the created font counted as live, so after its deletion the count is back where it began.
  EXPECT_EQ(PlatformLiveGdiObjectCount(), live);

  HDC h = dc.GetSafeHdc();
  {
    CDC other;
    // Detach hands the handle over, so dc no longer owns it and only other's destructor frees it.
    other.Attach(dc.Detach());
  }  // destroying the object frees its DC
  // The freed handle and a null DC are both refused.
  EXPECT_FALSE(GetTextMetricsA(h, &tm));
  EXPECT_FALSE(GetTextMetricsA(nullptr, &tm));
}
