#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ViewCells.h"
#include "kesmo/CodeBuffer.h"
#include "kesmo/FontManager.h"
#include "kesmo/ViewTextLayout.h"
#include "platform/codepage.h"
#include "platform/gdi.h"
#include "platform/realfonts.h"
#include "testing/Reference.h"
#include "zentor/VkVary.h"

namespace {

const std::string kSong = PlatformUtf8ToCodePage("宋体", 936);
const std::string kBig5 = "\xB2\xD3\xA9\xFA\xC5\xE9";

void SetScreen(int dpiX, int dpiY) {
  PlatformDeviceCaps caps = {dpiX, dpiY, 1920, 1080, 32};
  PlatformSetScreenCaps(&caps);
}

LOGFONTA Font(LONG height, BYTE charset, const std::string& face) {
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = height;
  lf.lfCharSet = charset;
  std::memcpy(lf.lfFaceName, face.data(), face.size());
  return lf;
}

std::vector<PlatformGdiCall> CallsOf(int kind) {
  std::vector<PlatformGdiCall> out;
  for (const PlatformGdiCall& c : PlatformGdiCalls())
    if (c.kind == kind) out.push_back(c);
  return out;
}

// The screen at 96 pixels per inch, the default faces, nothing failing and
// nothing recorded, before and after every test.
class Fonts : public ::testing::Test {
 protected:
  void SetUp() override { Restore(); }
  void TearDown() override { Restore(); }
  static void Restore() {
    PlatformSetScreenCaps(nullptr);
    PlatformResetFontCatalogue();
    PlatformFailFontCreation(0);
    PlatformRecordGdiCalls(FALSE);
  }
};

}  // namespace

TEST_F(Fonts, PointsToPixelsOfTheScreen) {
  struct Case {
    int dpi, points, pixels;
  } cases[] = {{96, 14, 19}, {144, 14, 28}, {120, 14, 23}, {72, 14, 14}, {96, 10, 13}, {96, 0, 0}};
  for (const Case& c : cases) {
    SetScreen(c.dpi + 40, c.dpi);  // only LOGPIXELSY counts
    EXPECT_EQ(PointsToPixels(c.points), c.pixels) << c.dpi << " " << c.points;
  }
}

TEST_F(Fonts, FaceStrings) {
  EXPECT_EQ(std::string(KesmoFaceString(IDS_FACE_GBK_DEFAULT)), kSong);
  EXPECT_EQ(std::string(KesmoFaceString(IDS_FACE_BIG5_DEFAULT)), kBig5);
  EXPECT_STREQ(KesmoFaceString(IDS_FACE_BLIB_PREFIX), "OQ-");
  EXPECT_STREQ(KesmoFaceString(IDS_FACE_MONGOLIAN), "Ulvar Plain");
  EXPECT_STREQ(KesmoFaceString(1), "");
}

TEST_F(Fonts, DefaultFontSettingsPerTextKind) {
  struct Spec {
    int type, sub;
    int charset;
    std::string face;
  };
  const std::vector<Spec> gbk = {
      {2, 0, 0, "Arial"},         {3, 0, 134, kSong},     {3, 1, 134, "R-VN"},    {3, 2, 134, kSong},
      {3, 3, 134, "R-VN"},        {3, 4, 134, "Tormel_GBK"}, {3, 5, 134, kSong},  {4, 0, 134, "Lurin_S"},
      {5, 0, 134, "DramelA"},     {5, 1, 134, "DramelB"}, {5, 2, 134, "DramelC"}, {7, 0, 134, "Ulvar Plain"},
      {7, 1, 134, "Ulvar Plain"}, {7, 2, 134, "Ulvar Plain"}, {7, 3, 134, "Ulvar Plain"},
  };
  std::vector<Spec> big5 = gbk, ardelGbk = gbk, ardelBig5 = gbk;
  for (int i : {1, 3, 6}) big5[static_cast<size_t>(i)] = {3, big5[static_cast<size_t>(i)].sub, 136, kBig5};
  for (int i = 0; i <= 6; ++i) {
    ardelGbk[static_cast<size_t>(i)].charset = 134;
    ardelGbk[static_cast<size_t>(i)].face = kSong;
    ardelBig5[static_cast<size_t>(i)].charset = 136;
    ardelBig5[static_cast<size_t>(i)].face = kBig5;
  }
  ardelGbk[7].face = ardelBig5[7].face = "OQ-TM";
  struct Kind {
    int textKind;
    const std::vector<Spec>* specs;
  } kinds[] = {{0x8041, &gbk}, {0x8040, &big5}, {0x8021, &ardelGbk}, {0x8061, &ardelGbk}, {0x8020, &ardelBig5},
               {0x80C0, &ardelBig5}};
  for (int dpi : {96, 144}) {
    SetScreen(dpi, dpi);
    const int size = dpi == 96 ? 19 : 28;
    for (const Kind& k : kinds) {
      CFontManager m;
      EXPECT_EQ(m.DefaultSize, 200);
      m.SetDefaults(k.textKind);
      EXPECT_EQ(m.DefaultSize, size);
      ASSERT_EQ(m.Specs.size(), k.specs->size());
      for (size_t i = 0; i < m.Specs.size(); ++i) {
        const CKindFontSpec& s = *m.Specs[i];
        const Spec& want = (*k.specs)[i];
        SCOPED_TRACE(testing::Message() << std::hex << k.textKind << " " << want.type << "/" << want.sub);
        EXPECT_EQ(s.Id, static_cast<int>(i));
        EXPECT_EQ(s.Type, want.type);
        EXPECT_EQ(s.SubType, want.sub);
        EXPECT_EQ(s.Charset, want.charset);
        EXPECT_EQ(std::string(s.Face), want.face);
        EXPECT_EQ(s.Size, size);
        EXPECT_EQ(s.ScaleFrom, want.type == 7 ? 1080 : 1);
        EXPECT_EQ(s.ScaleTo, want.type == 7 ? 1440 : 1);
        // Mongolian is made at 4/3 of the size: 25 pixels at 96 dpi, 37 at 144.
        EXPECT_EQ(s.ScaledSize(), want.type == 7 ? (dpi == 96 ? 25 : 37) : size);
        EXPECT_EQ(s.Horizontal, nullptr);
      }
      EXPECT_EQ(m.NextSpecId, 15);
    }
  }
}

TEST_F(Fonts, FacesOfKindsOutsideTheDefaults) {
  const int index = g_ExtFontTable.AddExtFont("Gamma Symbols");
  ASSERT_GE(index, 0);
  struct Case {
    int type, sub, textKind, charset;
    std::string face;
  } cases[] = {
      {5, 3, 0x8041, 134, kSong}, {5, 7, 0x8040, 134, kBig5},  // Corlin beyond C: the default face
      {0, 0, 0x8041, 134, kSong}, {1, 1, 0x8040, 136, kBig5}, {8, 0, 0x8021, 134, kSong},
      {6, index, 0x8041, 2, "Gamma Symbols"}, {6, index, 0x8021, 2, "Gamma Symbols"},
      {6, 250, 0x8041, 2, ""},  // no such external font
      {4, 0, 0, 134, "Lurin_S"},  // an invalid kind is neither GBK nor Ardel
      {2, 0, 0, 0, "Arial"},
  };
  for (const Case& c : cases) {
    CKindFontSpec s;
    s.Type = static_cast<BYTE>(c.type);
    s.SubType = static_cast<BYTE>(c.sub);
    s.Init(c.textKind, 20);
    EXPECT_EQ(s.Charset, c.charset) << c.type << "/" << c.sub;
    EXPECT_EQ(std::string(s.Face), c.face) << c.type << "/" << c.sub;
    EXPECT_EQ(s.ScaledSize(), 20);
  }
}

TEST_F(Fonts, MetricsPerResolution) {
  struct Case {
    int screenX, screenY;
    PlatformDeviceCaps device;  // logPixelsX 0: measure on the screen
    int ascent, descent, maxCodeWidth, spaceWidth;
  } cases[] = {
      {96, 96, {0, 0, 0, 0, 0}, 19, 6, 20, 9},
      {144, 144, {0, 0, 0, 0, 0}, 28, 9, 29, 14},
      {96, 96, {192, 96, 4000, 3000, 1}, 19, 6, 40, 18},  // widths twice as wide, heights kept
      {96, 96, {96, 192, 4000, 3000, 1}, 19, 6, 10, 5},  // 4.5 rounded
  };
  for (const Case& c : cases) {
    SetScreen(c.screenX, c.screenY);
    CFontManager m;
    m.SetDefaults(VKTEXT_DEFAULT);
    CDC device;
    CDC* dc = nullptr;
    if (c.device.logPixelsX) {
      ASSERT_TRUE(device.CreateDeviceDC(c.device));
      dc = &device;
    }
    m.RecomputeMetrics(dc);
    SCOPED_TRACE(testing::Message() << c.screenY << " " << c.device.logPixelsX << "x" << c.device.logPixelsY);
    EXPECT_EQ(m.GetAscent(), c.ascent);
    EXPECT_EQ(m.Descent, c.descent);
    EXPECT_EQ(m.GetLineHeight(), c.ascent + c.descent);
    EXPECT_EQ(m.GetMaxCodeWidth(), c.maxCodeWidth);
    EXPECT_EQ(m.SpaceWidth, c.spaceWidth);
    for (const auto& s : m.Specs) {
      ASSERT_NE(s->Horizontal, nullptr);
      ASSERT_NE(s->VerticalFont, nullptr);
      EXPECT_EQ(s->Horizontal->ResolutionX, dc ? c.device.logPixelsX : c.screenX);
      EXPECT_EQ(s->Horizontal->IsTurned, 0);
      EXPECT_EQ(s->VerticalFont->IsTurned, 1);
    }
  }
}

TEST_F(Fonts, TheLogFontIsTheEnumeratedOneWithTheSize) {
  CFontManager m;
  m.SetDefaults(VKTEXT_DEFAULT);
  CKindFontSpec* mongolian = m.FindSpec(VKCODE_MONGOLIAN, 0);
  ASSERT_NE(mongolian, nullptr);
  LOGFONTA want = Font(-25, GB2312_CHARSET, "Ulvar Plain");
  want.lfWeight = FW_NORMAL;
  want.lfOutPrecision = OUT_STROKE_PRECIS;
  want.lfClipPrecision = CLIP_STROKE_PRECIS;
  want.lfQuality = DRAFT_QUALITY;
  want.lfPitchAndFamily = VARIABLE_PITCH | FF_MODERN;
  LOGFONTA got = mongolian->MakeLogFont(nullptr);
  EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0);

  // Faces compare case-blind: the catalogue's spelling comes back, so both
  // spellings make one font.
  CKindFontSpec* ascii = m.FindSpec(VKCODE_ASCII, 0);
  ascii->SetFace("ARIAL");
  LOGFONTA upper = ascii->MakeLogFont(nullptr);
  EXPECT_STREQ(upper.lfFaceName, "Arial");
  EXPECT_EQ(upper.lfHeight, -19);
  ascii->CreateFonts(nullptr);
  CFontCacheEntry* first = ascii->Horizontal;
  ascii->SetFace("Arial");
  ascii->CreateFonts(nullptr);
  EXPECT_EQ(ascii->Horizontal, first);

  // A face the catalogue lacks keeps the face it was given.
  ascii->SetFace("Nowhere Sans");
  ascii->SetCharset(SYMBOL_CHARSET);
  LOGFONTA bare = ascii->MakeLogFont(nullptr);
  LOGFONTA expected = Font(-19, SYMBOL_CHARSET, "Nowhere Sans");
  EXPECT_EQ(std::memcmp(&bare, &expected, sizeof expected), 0);
}

TEST_F(Fonts, AnAtSignFaceIsMadeWithoutItAndTurned) {
  CFontManager m;
  m.SetDefaults(VKTEXT_DEFAULT);
  CKindFontSpec* s = m.FindSpec(VKCODE_WDBC, VKSUB_SYMBOL);
  s->SetFace(("@" + kSong).c_str());
  s->SetSize(53);
  PlatformRecordGdiCalls(TRUE);
  s->CreateFonts(nullptr);
  ASSERT_NE(s->Horizontal, nullptr);
  ASSERT_NE(s->VerticalFont, nullptr);
  EXPECT_EQ(std::string(s->VerticalFont->LogFont.lfFaceName), "@" + kSong);  // the key keeps it
  std::vector<PlatformGdiCall> made = CallsOf(PLATFORM_GDI_CREATEFONT);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(std::string(made[0].font.lfFaceName), kSong);
  EXPECT_EQ(made[0].font.lfEscapement, 0);
  EXPECT_EQ(std::string(made[1].font.lfFaceName), kSong);
  EXPECT_EQ(made[1].font.lfEscapement, 2700);
  EXPECT_EQ(made[1].font.lfOrientation, 2700);
  EXPECT_EQ(made[1].font.lfHeight, -53);
  EXPECT_EQ(CallsOf(PLATFORM_GDI_TEXTMETRICS).size(), 1u);  // only the horizontal one is measured

  CFontCacheEntry* h = s->Horizontal;
  CFontCacheEntry* v = s->VerticalFont;
  PlatformClearGdiCalls();
  s->CreateFonts(nullptr);  // asking again: the same entries
  EXPECT_EQ(s->Horizontal, h);
  EXPECT_EQ(s->VerticalFont, v);
  EXPECT_TRUE(PlatformGdiCalls().empty());
}

TEST_F(Fonts, TheCacheMovesAHitLast) {
  CFontCache& cache = CFontCache::Instance();
  const size_t before = cache.Entries.size();
  const LOGFONTA a = Font(-71, ANSI_CHARSET, "Arial"), b = Font(-72, ANSI_CHARSET, "Arial");
  PlatformRecordGdiCalls(TRUE);
  CFontCacheEntry* ea = CFontCache::Get(nullptr, a, FALSE);
  ASSERT_NE(ea, nullptr);
  std::vector<PlatformGdiCall> calls = PlatformGdiCalls();
  ASSERT_EQ(calls.size(), 3u);  // made, metrics, the space's width
  EXPECT_EQ(calls[0].kind, PLATFORM_GDI_CREATEFONT);
  EXPECT_EQ(calls[1].kind, PLATFORM_GDI_TEXTMETRICS);
  EXPECT_EQ(calls[2].kind, PLATFORM_GDI_CHARWIDTH);
  EXPECT_EQ(calls[2].first, 32u);
  EXPECT_EQ(calls[2].last, 32u);
  EXPECT_EQ(ea->CellAscent, 54);
  EXPECT_EQ(ea->CellDescent, 17);
  EXPECT_EQ(ea->CellWidth, 35);  // a single-byte set: the average width
  EXPECT_EQ(ea->SpaceCharWidth, 35);

  PlatformClearGdiCalls();
  EXPECT_EQ(CFontCache::Get(nullptr, a, FALSE), ea);
  EXPECT_TRUE(PlatformGdiCalls().empty());  // a hit makes nothing
  CFontCacheEntry* eb = CFontCache::Get(nullptr, b, FALSE);
  EXPECT_EQ(cache.Entries.back().get(), eb);
  EXPECT_EQ(CFontCache::Get(nullptr, a, FALSE), ea);
  EXPECT_EQ(cache.Entries.back().get(), ea);
  EXPECT_EQ(cache.Entries[cache.Entries.size() - 2].get(), eb);

  PlatformClearGdiCalls();
  CFontCacheEntry* turned = CFontCache::Get(nullptr, a, TRUE);  // the other orientation is another font
  ASSERT_NE(turned, nullptr);
  EXPECT_NE(turned, ea);
  EXPECT_EQ(turned->CellAscent, 0);  // turned fonts are not measured
  ASSERT_EQ(PlatformGdiCalls().size(), 1u);
  EXPECT_EQ(PlatformGdiCalls()[0].font.lfEscapement, 2700);
  EXPECT_EQ(cache.Entries.size(), before + 3);
}

// The key holds the device's resolution, so a font made for a printer never
// reuses the metrics and widths measured on the screen.
TEST_F(Fonts, OneLogFontOnTheScreenAndOnAPrinterMakesTwoEntries) {
  CFontCache& cache = CFontCache::Instance();
  const size_t before = cache.Entries.size();
  const LOGFONTA lf = Font(-73, GB2312_CHARSET, kSong);
  CDC printer, wide, sameAsScreen;
  ASSERT_TRUE(printer.CreateDeviceDC({600, 600, 4960, 7016, 1}));
  ASSERT_TRUE(wide.CreateDeviceDC({192, 96, 4000, 3000, 1}));
  ASSERT_TRUE(sameAsScreen.CreateDeviceDC({96, 96, 800, 600, 1}));
  PlatformRecordGdiCalls(TRUE);
  CFontCacheEntry* screen = CFontCache::Get(nullptr, lf, FALSE);
  CFontCacheEntry* onPrinter = CFontCache::Get(&printer, lf, FALSE);
  CFontCacheEntry* onWide = CFontCache::Get(&wide, lf, FALSE);
  ASSERT_TRUE(screen && onPrinter && onWide);
  EXPECT_NE(screen, onPrinter);
  EXPECT_NE(screen, onWide);
  EXPECT_EQ(CFontCache::Get(&sameAsScreen, lf, FALSE), screen);  // the same resolution shares
  EXPECT_EQ(cache.Entries.size(), before + 3);
  EXPECT_EQ(screen->ResolutionX, 96);
  EXPECT_EQ(onPrinter->ResolutionY, 600);
  EXPECT_EQ(screen->CellWidth, 74);
  EXPECT_EQ(onWide->CellWidth, 148);

  EXPECT_EQ(screen->CharWidth(nullptr, VKCODE_ASCII, 0, 'a'), 37);
  EXPECT_EQ(onPrinter->CharWidth(&printer, VKCODE_ASCII, 0, 'a'), 37);
  EXPECT_EQ(onWide->CharWidth(&wide, VKCODE_ASCII, 0, 'a'), 74);
  EXPECT_EQ(onWide->CharWidth(&wide, VKCODE_MONGOLIAN, 0, 0xB041), 148);
  // Each entry built its own table, on its own device.
  std::vector<PlatformGdiCall> tables;
  for (const PlatformGdiCall& c : CallsOf(PLATFORM_GDI_CHARWIDTH))
    if (c.first == 32 && c.last == 126) tables.push_back(c);
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].logPixelsX, 96);
  EXPECT_EQ(tables[1].logPixelsX, 600);
  EXPECT_EQ(tables[2].logPixelsX, 192);
}

TEST_F(Fonts, WidthsInsideAndOutsideEachTable) {
  std::vector<PlatformFontFace> faces = PlatformGetFontCatalogue();
  faces.push_back({"Beta", {SYMBOL_CHARSET}, 0, 40, 90});
  faces.push_back({"Backwards", {SYMBOL_CHARSET}, 0, 90, 40});
  PlatformSetFontCatalogue(faces);
  PlatformRecordGdiCalls(TRUE);

  // h = 20 in a double-byte set: single-byte codes 10 or 11, pairs 20 or 21,
  // CellWidth 21 (the widest).  Codes outside a table read CellWidth, so the
  // cases pick codes whose own width would differ.
  CFontCacheEntry* song = CFontCache::Get(nullptr, Font(-20, GB2312_CHARSET, kSong), FALSE);
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(song->CellWidth, 21);
  struct Case {
    int type, sub;
    WORD code;
    int width;
  } cases[] = {
      {2, 0, 'a', 11},    {2, 0, 'b', 10},    {2, 0, 32, 10},     {2, 0, 126, 10},  {2, 0, 127, 21},
      {2, 0, 30, 21},     {2, 5, 'b', 10},    {3, 0, 0xA140, 20}, {3, 1, 0xA141, 21}, {3, 0, 0xA1A2, 20},
      {3, 0, 0xADFE, 20}, {3, 0, 0xA13E, 21}, {3, 0, 0xAE40, 21}, {3, 0, 0xA040, 21}, {3, 0, 0x0040, 21},
      {3, 2, 0xA140, 21}, {3, 4, 0xA140, 21}, {7, 0, 0xB040, 20}, {7, 3, 0xB1A2, 20}, {7, 0, 0xB3FE, 20},
      {7, 0, 0xB440, 21}, {7, 0, 0xAF40, 21}, {7, 0, 0xB03E, 21}, {4, 0, 0xA140, 21}, {5, 0, 0xA140, 21},
      {0, 0, 'b', 21},    {1, 0, 'b', 21},    {8, 0, 'b', 21},
  };
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases)
      EXPECT_EQ(song->CharWidth(nullptr, c.type, c.sub, c.code), c.width)
          << c.type << "/" << c.sub << " " << std::hex << c.code;
  // Each table was built once, when a code of its range was first asked for.
  int ascii = 0, extents = 0;
  for (const PlatformGdiCall& c : PlatformGdiCalls()) {
    if (c.kind == PLATFORM_GDI_CHARWIDTH && c.first == 32 && c.last == 126) ++ascii;
    if (c.kind == PLATFORM_GDI_TEXTEXTENT) ++extents;
  }
  EXPECT_EQ(ascii, 1);
  EXPECT_EQ(extents, (13 + 4) * 192);
  EXPECT_EQ(song->Tables.size(), 3u);

  // The external-font table runs over the font's own first .. last code.
  CFontCacheEntry* beta = CFontCache::Get(nullptr, Font(-20, SYMBOL_CHARSET, "Beta"), FALSE);
  ASSERT_NE(beta, nullptr);
  EXPECT_EQ(beta->CellWidth, 10);
  for (Case c : std::vector<Case>{{6, 0, 40, 10}, {6, 0, 41, 11}, {6, 0, 'A', 11}, {6, 0, 90, 10},
                                  {6, 0, 39, 10}, {6, 0, 91, 10}, {6, 0, 0x2041, 10}})
    EXPECT_EQ(beta->CharWidth(nullptr, c.type, c.sub, c.code), c.width) << c.code;
  ASSERT_EQ(beta->Tables.size(), 1u);
  EXPECT_EQ(beta->Tables[0].First, 40);
  EXPECT_EQ(beta->Tables[0].Last, 90);

  // A font whose last code lies below its first gets no table.
  CFontCacheEntry* backwards = CFontCache::Get(nullptr, Font(-20, SYMBOL_CHARSET, "Backwards"), FALSE);
  ASSERT_NE(backwards, nullptr);
  PlatformClearGdiCalls();
  for (WORD code : {40, 65, 90, 91}) EXPECT_EQ(backwards->CharWidth(nullptr, VKCODE_EXTFONT, 0, code), 10) << code;
  EXPECT_TRUE(backwards->Tables.empty());
  EXPECT_TRUE(PlatformGdiCalls().empty());
}

namespace {

using viewtest::Mongolian;

tagVkCode Plain(BYTE type, BYTE sub, WORD code, DWORD property = 0) {
  tagVkCode c{};
  c.Type = type;
  c.SubType = sub;
  c.Code = code;
  c.VaryCode = code;
  c.Property = property;
  return c;
}

// The width of a display code in the Mongolian font of 25 pixels.
int UlvarWidth(WORD d) {
  const int lead = d >> 8, trail = d & 0xFF;
  return lead >= 0xB0 && lead <= 0xB3 && trail >= 0x40 ? 25 + (trail & 1) : 26;
}

}  // namespace

TEST_F(Fonts, MeasureCodePerTypeAndJoiningType) {
  CFontManager m;
  m.SetDefaults(VKTEXT_DEFAULT);
  m.RecomputeMetrics(nullptr);
  ASSERT_EQ(m.MaxCodeWidth, 20);
  ASSERT_EQ(m.GetLineHeight(), 25);
  ASSERT_EQ(m.SpaceWidth, 9);
  const int ext = g_ExtFontTable.AddExtFont("Gamma Symbols");
  ASSERT_GE(ext, 0);

  const tagVkCode letter = Mongolian(0x20, 0xB041);
  const tagVkCode ligature = Mongolian(0x21, 0xB143);
  const tagVkCode mergedPrev = Mongolian(0x22, VKVARY_MERGED_PREV);
  const tagVkCode mergedNext = Mongolian(0x23, VKVARY_MERGED_NEXT);
  const tagVkCode nextLetter = Mongolian(0x24, 0xB142);
  const tagVkCode zwj = Mongolian(0x1F, 0xB040, VKSUB_MNGSIW);
  const tagVkCode nnbsp = Mongolian(0xAD, 0xB0A0, VKSUB_MNGSIW);
  const tagVkCode fvs = Mongolian(0x0B, VKVARY_HIDDEN, VKSUB_MNGSIW);
  const WORD nominalNnbsp = VkCodeGetDisplayCode(nnbsp, 0);
  const WORD nominalFvs = VkCodeGetDisplayCode(fvs, 0);
  const WORD nominalLigature = VkCodeGetDisplayCode(ligature, 0);

  struct Case {
    const char* what;
    tagVkCode code;
    const tagVkCode* previous;
    const tagVkCode* next;
    BOOL vertical, hide, printing;
    int cx, cy;
  } cases[] = {
      {"line break", Plain(1, 0, 10), nullptr, nullptr, 0, 0, 0, 20, 25},
      {"tab", Plain(1, 1, 9), nullptr, nullptr, 0, 0, 0, 36, 25},
      {"ascii", Plain(2, 0, 'a'), nullptr, nullptr, 0, 0, 0, 10, 19},
      {"ascii turned", Plain(2, 0, 'a'), nullptr, nullptr, 1, 0, 0, 10, 19},
      {"ascii upright", Plain(2, 0, 'a', VKPROP_NOROTATE), nullptr, nullptr, 1, 0, 0, 19, 10},
      {"ascii upright in rows", Plain(2, 0, 'a', VKPROP_NOROTATE), nullptr, nullptr, 0, 0, 0, 10, 19},
      {"GB symbol", Plain(3, 0, 0xA1A3), nullptr, nullptr, 0, 0, 0, 20, 19},
      {"GB symbol upright", Plain(3, 0, 0xA1A3, VKPROP_NOROTATE), nullptr, nullptr, 1, 0, 0, 19, 20},
      {"vertical GB symbol", Plain(3, 1, 0xA1A4), nullptr, nullptr, 0, 0, 0, 19, 19},
      {"Chinese", Plain(3, 2, 0xB0A1), nullptr, nullptr, 0, 0, 0, 20, 25},
      {"user-defined", Plain(3, 4, 0xAAA1), nullptr, nullptr, 0, 0, 0, 20, 25},
      {"B-library", Plain(4, 0, 0xA1A1), nullptr, nullptr, 0, 0, 0, 20, 25},
      {"Corlin", Plain(5, 1, 0x8140), nullptr, nullptr, 0, 0, 0, 20, 25},
      {"empty cell", Plain(0, 0, 0), nullptr, nullptr, 0, 0, 0, 20, 25},
      {"unknown type", Plain(9, 0, 'a'), nullptr, nullptr, 0, 0, 0, 20, 25},
      {"external font", Plain(6, static_cast<BYTE>(ext), 'A'), nullptr, nullptr, 0, 0, 0, 10, 19},
      {"letter", letter, nullptr, nullptr, 0, 0, 0, 26, 25},
      {"letter in columns", letter, nullptr, nullptr, 1, 0, 0, 26, 25},
      {"draws the next code", ligature, nullptr, &mergedPrev, 0, 0, 0, 26 - 6, 25},
      {"drawn by the previous glyph", mergedPrev, &ligature, nullptr, 0, 0, 0, 26 / 4, 25},
      {"drawn by the next glyph", mergedNext, nullptr, &nextLetter, 0, 0, 0, 25 / 4, 25},
      {"draws the previous code", nextLetter, &mergedNext, nullptr, 0, 0, 0, 25 - 6, 25},
      {"draws both neighbours", ligature, &mergedNext, &mergedPrev, 0, 0, 0, 26 - 12, 25},
      {"joiner", zwj, &letter, &nextLetter, 0, 0, 0, 1, 25},
      {"joiner printed", zwj, &letter, &nextLetter, 0, 0, 1, 0, 25},
      {"narrow space", nnbsp, &letter, &nextLetter, 0, 0, 0, UlvarWidth(nominalNnbsp), 25},
      {"narrow space printed", nnbsp, &letter, &nextLetter, 0, 0, 1, UlvarWidth(nominalNnbsp), 25},
      {"variation selector", fvs, &letter, nullptr, 0, 0, 0, UlvarWidth(nominalFvs), 25},
      {"nominal forms shown", ligature, nullptr, &mergedPrev, 0, 1, 0, UlvarWidth(nominalLigature) + 20 / 12, 25},
  };
  for (const Case& c : cases) {
    SIZE s = m.MeasureCode(nullptr, c.code, c.previous, c.next, c.vertical, c.hide, c.printing, nullptr);
    EXPECT_EQ(s.cx, c.cx) << c.what;
    EXPECT_EQ(s.cy, c.cy) << c.what;
  }
  // The two codes of a ligature together measure as its glyph, up to the
  // truncation of the quarter.
  const int own = m.MeasureCode(nullptr, ligature, nullptr, &mergedPrev, 0, 0, 0, nullptr).cx;
  const int other = m.MeasureCode(nullptr, mergedPrev, &ligature, nullptr, 0, 0, 0, nullptr).cx;
  EXPECT_EQ(own + other, 26);

  // A given font setting is used as it stands.
  CKindFontSpec* big = m.FindSpec(VKCODE_ASCII, 0);
  CKindFontSpec copy;
  copy.Type = VKCODE_ASCII;
  copy.Init(VKTEXT_DEFAULT, 40);
  SIZE s = m.MeasureCode(nullptr, Plain(2, 0, 'a'), nullptr, nullptr, 0, 0, 0, &copy);
  EXPECT_EQ(s.cx, 21);
  EXPECT_EQ(s.cy, 40);
  EXPECT_EQ(big->Size, 19);

  // A tab is at least one pixel wide.
  m.SpaceWidth = 0;
  EXPECT_EQ(m.MeasureCode(nullptr, Plain(1, 1, 9), nullptr, nullptr, 0, 0, 0, nullptr).cx, 1);
}

// An upright code in columns and a Mongolian joiner ask the font's height
// first: without metrics computed the fonts are made then.
TEST_F(Fonts, MeasuringMakesMissingFontsAndFallsBackToTheDefaultBox) {
  {
    CFontManager m;
    m.SetDefaults(VKTEXT_DEFAULT);
    SIZE s = m.MeasureCode(nullptr, Plain(2, 0, 'a', VKPROP_NOROTATE), nullptr, nullptr, 1, 0, 0, nullptr);
    EXPECT_EQ(s.cx, 19);
    EXPECT_EQ(s.cy, 10);
    tagVkCode zwj = Mongolian(0x1F, 0xB040, VKSUB_MNGSIW);
    s = m.MeasureCode(nullptr, zwj, nullptr, nullptr, 0, 0, 0, nullptr);
    EXPECT_EQ(s.cx, 1);
    EXPECT_EQ(s.cy, 25);
    EXPECT_NE(m.FindSpec(VKCODE_MONGOLIAN, VKSUB_MNGSIW)->Horizontal, nullptr);
  }
  {
    CFontManager m;
    m.SetDefaults(VKTEXT_DEFAULT);
    for (const auto& spec : m.Specs) spec->SetSize(61);  // fonts not made before
    PlatformRecordGdiCalls(TRUE);
    PlatformFailFontCreation(-1);
    m.RecomputeMetrics(nullptr);
    EXPECT_EQ(m.Ascent + m.Descent + m.MaxCodeWidth + m.SpaceWidth, 0);
    for (const auto& spec : m.Specs) {
      EXPECT_EQ(spec->Horizontal, nullptr);
      EXPECT_EQ(spec->Height(), 0);
      EXPECT_EQ(spec->CodeWidth(nullptr, 'a'), 0);
    }
    m.MaxCodeWidth = 7;
    m.Ascent = 5;
    m.Descent = 2;
    for (const tagVkCode& code : {Plain(2, 0, 'a', VKPROP_NOROTATE), Mongolian(0x1F, VKVARY_HIDDEN, VKSUB_MNGSIW),
                                  Mongolian(0x20, 0xB041), Plain(3, 0, 0xA1A3)}) {
      SIZE s = m.MeasureCode(nullptr, code, nullptr, nullptr, 1, 0, 0, nullptr);
      EXPECT_EQ(s.cx, 7);  // the default box
      EXPECT_EQ(s.cy, 7);
    }
    std::vector<PlatformGdiCall> made = CallsOf(PLATFORM_GDI_CREATEFONT);
    ASSERT_FALSE(made.empty());
    for (const PlatformGdiCall& c : made) EXPECT_TRUE(c.failed);
    EXPECT_TRUE(CallsOf(PLATFORM_GDI_TEXTMETRICS).empty());

    PlatformFailFontCreation(0);  // fonts can be made again: measuring makes them
    SIZE s = m.MeasureCode(nullptr, Plain(2, 0, 'a'), nullptr, nullptr, 0, 0, 0, nullptr);
    EXPECT_EQ(s.cx, 31);
    EXPECT_EQ(s.cy, 61);
  }
}

TEST_F(Fonts, FindingAndSettingFontSettings) {
  CFontManager m;
  m.SetDefaults(VKTEXT_DEFAULT);
  CKindFontSpec* chinese = m.FindSpec(VKCODE_WDBC, VKSUB_CHINESE);
  ASSERT_NE(chinese, nullptr);
  EXPECT_EQ(chinese->Id, 3);
  EXPECT_EQ(m.Specs.back().get(), chinese);  // a hit moves last
  EXPECT_EQ(m.FindSpec(VKCODE_ASCII, 0)->Id, 0);
  EXPECT_EQ(m.Specs.back()->Id, 0);
  EXPECT_EQ(m.Specs[m.Specs.size() - 2].get(), chinese);

  EXPECT_EQ(m.FindSpec(VKCODE_BLIB, 7), nullptr);
  EXPECT_EQ(m.Specs.size(), 15u);
  m.SetSpec(VKCODE_BLIB, 9, 30, 0, "Foo", 1, 1);  // missing: nothing
  EXPECT_EQ(m.Specs.size(), 15u);
  for (const auto& s : m.Specs) EXPECT_STRNE(s->Face, "Foo");

  // External-font settings are made on demand with the default size.
  const int ext = g_ExtFontTable.AddExtFont("Delta Symbols");
  CKindFontSpec* symbols = m.FindSpec(VKCODE_EXTFONT, static_cast<BYTE>(ext));
  ASSERT_NE(symbols, nullptr);
  EXPECT_EQ(symbols->Id, 15);
  EXPECT_EQ(m.NextSpecId, 16);
  EXPECT_STREQ(symbols->Face, "Delta Symbols");
  EXPECT_EQ(symbols->Charset, SYMBOL_CHARSET);
  EXPECT_EQ(symbols->Size, 19);
  EXPECT_EQ(m.FindSpec(VKCODE_EXTFONT, static_cast<BYTE>(ext)), symbols);

  m.SetSpec(VKCODE_ASCII, 0, 30, GB2312_CHARSET, "Foo", 0, 1);
  CKindFontSpec* ascii = m.FindSpec(VKCODE_ASCII, 0);
  EXPECT_EQ(ascii->Size, 30);
  EXPECT_EQ(ascii->Charset, GB2312_CHARSET);
  EXPECT_STREQ(ascii->Face, "Foo");
  EXPECT_EQ(ascii->ScaleFrom, 1);
  EXPECT_EQ(ascii->ScaleTo, 1);
  m.SetSpec(VKCODE_MONGOLIAN, 0, 20, GB2312_CHARSET, "X", 3, 4);
  CKindFontSpec* mongolian = m.FindSpec(VKCODE_MONGOLIAN, 0);
  EXPECT_EQ(mongolian->ScaleFrom, 3);
  EXPECT_EQ(mongolian->ScaleTo, 4);
  EXPECT_EQ(mongolian->ScaledSize(), 27);  // 26.67 rounded
  EXPECT_EQ(mongolian->Unscale(27), 20);   // 20.25 rounded
  EXPECT_EQ(ascii->Unscale(27), 27);
  m.SetSpec(VKCODE_EXTFONT, 200, 12, SYMBOL_CHARSET, "Made", 1, 1);  // made on demand, then set
  EXPECT_EQ(m.FindSpec(VKCODE_EXTFONT, 200)->Size, 12);

  // Setters report a change.
  EXPECT_FALSE(ascii->SetSize(30));
  EXPECT_TRUE(ascii->SetSize(31));
  EXPECT_FALSE(ascii->SetCharset(GB2312_CHARSET));
  EXPECT_TRUE(ascii->SetCharset(ANSI_CHARSET));
  EXPECT_EQ(ascii->SetFace("Foo"), 0);
  EXPECT_NE(ascii->SetFace("Bar"), 0);
  EXPECT_FALSE(m.SetDefaultSize(19));
  EXPECT_TRUE(m.SetDefaultSize(24));
  EXPECT_EQ(m.DefaultSize, 24);

  // A face holds 31 bytes, cut at a character boundary.
  const std::string longFace = std::string(30, 'x') + kSong;
  ascii->SetFace(longFace.c_str());
  EXPECT_EQ(std::string(ascii->Face), std::string(30, 'x'));
  const std::string fits = std::string(29, 'x') + kSong.substr(0, 2);
  ascii->SetFace(fits.c_str());
  EXPECT_EQ(std::string(ascii->Face), fits);

  m.RecomputeMetrics(nullptr);
  m.Reset();
  EXPECT_TRUE(m.Specs.empty());
  EXPECT_EQ(m.DefaultSize, 200);
  EXPECT_EQ(m.NextSpecId, 0);
  EXPECT_EQ(m.Ascent + m.Descent + m.MaxCodeWidth + m.SpaceWidth, 0);
}

TEST_F(Fonts, TheViewLayoutSetsUpFontsForItsText) {
  CCodeBuffer buffer;
  CViewTextLayout layout;
  layout.Text = &buffer;
  layout.RebuildParagraphs();
  layout.SetUpFonts();
  ASSERT_EQ(layout.FontManager.Specs.size(), 15u);
  EXPECT_EQ(layout.FontManager.DefaultSize, 19);
  ASSERT_EQ(buffer.GetTextKind(), VKTEXT_DEFAULT);
  EXPECT_STREQ(layout.FontManager.FindSpec(VKCODE_ASCII, 0)->Face, "Arial");
  EXPECT_EQ(std::string(layout.FontManager.FindSpec(VKCODE_WDBC, VKSUB_CHINESE)->Face), kSong);
  layout.FontManager.RecomputeMetrics(nullptr);
  EXPECT_EQ(layout.FontManager.GetLineHeight(), 25);
}

// Measuring finds each kind's setting as FindSpec does, and leaves the
// settings in the order of their last use: after every step the order of
// Specs equals that of a plain list kept by the rule (searched from the
// end, a hit moved last), also with a kind added twice and after a reset.
TEST_F(Fonts, MeasuringKeepsTheSettingsInTheOrderOfUse) {
  CFontManager m;
  std::vector<std::pair<int, int>> model;  // (Type, SubType) per setting, in order
  const auto reference = [&](int type, int sub) {
    for (size_t i = model.size(); i-- > 0;)
      if (model[i] == std::make_pair(type, sub)) {
        model.push_back(model[i]);
        model.erase(model.begin() + static_cast<long>(i));
        return;
      }
  };
  const auto check = [&](const char* step) {
    ASSERT_EQ(m.Specs.size(), model.size()) << step;
    for (size_t i = 0; i < model.size(); ++i) {
      EXPECT_EQ(m.Specs[i]->Type, model[i].first) << step << " at " << i;
      EXPECT_EQ(m.Specs[i]->SubType, model[i].second) << step << " at " << i;
    }
  };
  const auto setDefaults = [&] {
    m.SetDefaults(VKTEXT_DEFAULT);
    m.RecomputeMetrics(nullptr);
    model.clear();
    for (const auto& s : m.Specs) model.emplace_back(s->Type, s->SubType);
  };
  const tagVkCode codes[] = {Plain(2, 0, 'a'), Plain(3, 0, 0xA1A2), Plain(2, 0, 'b'), Plain(7, 0, 0xB040),
                             Plain(3, 1, 0xA1A3), Plain(7, 0, 0xB041), Plain(2, 0, 'c'), Plain(3, 0, 0xA1A4)};
  for (int round = 0; round < 2; ++round) {
    setDefaults();
    for (const tagVkCode& c : codes) {
      const SIZE first = m.MeasureCode(nullptr, c, nullptr, nullptr, 0, 0, 0, nullptr);
      reference(c.Type, c.SubType);
      check("measure");
      // The same code measures the same when its kind is last and when
      // another kind was found in between.
      EXPECT_EQ(m.MeasureCode(nullptr, c, nullptr, nullptr, 0, 0, 0, nullptr).cx, first.cx);
      m.FindSpec(VKCODE_WDBC, VKSUB_CHINESE);
      reference(VKCODE_WDBC, VKSUB_CHINESE);
      EXPECT_EQ(m.MeasureCode(nullptr, c, nullptr, nullptr, 0, 0, 0, nullptr).cx, first.cx);
      reference(c.Type, c.SubType);
      check("measure again");
    }
    // A kind added twice: the newer setting serves it, the older one stays.
    const int again = m.AddSpec(VKCODE_ASCII, 0);
    m.Specs[static_cast<size_t>(again)]->Init(VKTEXT_DEFAULT, 40);
    model.emplace_back(VKCODE_ASCII, 0);
    EXPECT_EQ(m.FindSpec(VKCODE_MONGOLIAN, 0)->Type, VKCODE_MONGOLIAN);
    reference(VKCODE_MONGOLIAN, 0);
    CKindFontSpec* newer = m.FindSpec(VKCODE_ASCII, 0);
    reference(VKCODE_ASCII, 0);
    check("added twice");
    EXPECT_EQ(newer->Size, 40);
    EXPECT_EQ(newer->Id, again);
    m.MeasureCode(nullptr, codes[0], nullptr, nullptr, 0, 0, 0, nullptr);
    EXPECT_EQ(m.Specs.back().get(), newer);
    // After a reset nothing old is found.
    m.Reset();
    EXPECT_EQ(m.FindSpec(VKCODE_ASCII, 0), nullptr);
    const SIZE none = m.MeasureCode(nullptr, codes[0], nullptr, nullptr, 0, 0, 0, nullptr);
    EXPECT_EQ(none.cx, 0);  // no setting and no metrics: the default box of a reset manager
    EXPECT_TRUE(m.Specs.empty());
  }
}

// Measuring a run at once against measuring its codes one by one, on two
// managers set up alike: every advance, and the font settings (kinds made
// on demand included) in the same order afterwards.  The runs mix every
// Type, joined Mongolian pairs, more kinds than the run keeps at once, and
// fonts that cannot be made.
TEST_F(Fonts, MeasuringARunEqualsMeasuringEachCode) {
  for (int e = 0; e < 24; ++e) g_ExtFontTable.AddExtFont(("Run Symbols " + std::to_string(e)).c_str());
  const tagVkCode pool[] = {
      Plain(1, 0, 10), Plain(1, 1, 9), Plain(2, 0, 'a'), Plain(2, 0, 'b', VKPROP_NOROTATE), Plain(2, 0, 300),
      Plain(3, 0, 0xA1A3), Plain(3, 1, 0xA1A4, VKPROP_NOROTATE), Plain(3, 2, 0xB0A1), Plain(4, 0, 0xA1A1),
      Plain(5, 1, 0x8140), Plain(0, 0, 0), Plain(9, 0, 'a'), Mongolian(0x20, 0xB041), Mongolian(0x21, 0xB143),
      Mongolian(0x22, VKVARY_MERGED_PREV), Mongolian(0x23, VKVARY_MERGED_NEXT), Mongolian(0x24, 0xB142),
      Mongolian(0x1F, 0xB040, VKSUB_MNGSIW), Mongolian(0xAD, 0xB0A0, VKSUB_MNGSIW),
      Mongolian(0x0B, VKVARY_HIDDEN, VKSUB_MNGSIW), Mongolian(0x20, 0xB041, 20)};
  const int poolSize = static_cast<int>(sizeof pool / sizeof pool[0]);
  unsigned seed = 12345;
  const auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
  };
  for (int round = 0; round < 300; ++round) {
    CFontManager batch, single;
    for (CFontManager* m : {&batch, &single}) {
      m->SetDefaults(VKTEXT_DEFAULT);
      m->RecomputeMetrics(nullptr);
    }
    // Some rounds make no more fonts: the kinds met first in them have none.
    PlatformFailFontCreation(round % 5 == 4 ? -1 : 0);
    const bool many = round % 3 == 0;  // more external fonts than a run keeps
    const int kinds = many ? 24 : 3;
    std::vector<tagVkCode> cells(static_cast<size_t>(1 + next(many ? 120 : 60)));
    for (tagVkCode& c : cells)
      c = next(many ? 2 : 4) == 0 ? Plain(6, static_cast<BYTE>(next(kinds)), static_cast<WORD>('A' + next(3)))
                       : pool[next(poolSize)];
    const int count = static_cast<int>(cells.size());
    const int end = count - next(2);
    const int from = next(end + 1), to = from + next(end - from + 1);
    const BOOL vertical = next(2), hide = next(3) == 0, printing = next(2);
    // Twice, so that the second run starts from the order the first left.
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<int> advances(static_cast<size_t>(std::max(to - from, 1)), -7);
      batch.MeasureAdvances(nullptr, cells.data(), from, to, end, vertical, hide, printing, advances.data());
      for (int i = from; i < to; ++i) {
        const SIZE s = single.MeasureCode(nullptr, cells[static_cast<size_t>(i)],
                                          i > 0 ? &cells[static_cast<size_t>(i) - 1] : nullptr,
                                          i + 1 < end ? &cells[static_cast<size_t>(i) + 1] : nullptr, vertical, hide,
                                          printing, nullptr);
        ASSERT_EQ(advances[static_cast<size_t>(i - from)], s.cx) << "round " << round << " code " << i;
      }
      ASSERT_EQ(batch.Specs.size(), single.Specs.size()) << "round " << round;
      for (size_t k = 0; k < batch.Specs.size(); ++k) {
        EXPECT_EQ(batch.Specs[k]->Type, single.Specs[k]->Type) << "round " << round << " at " << k;
        EXPECT_EQ(batch.Specs[k]->SubType, single.Specs[k]->SubType) << "round " << round << " at " << k;
        EXPECT_EQ(batch.Specs[k]->Id, single.Specs[k]->Id) << "round " << round << " at " << k;
      }
      ASSERT_FALSE(HasFailure()) << "round " << round;
    }
    PlatformFailFontCreation(0);
  }
}

namespace {

// The width of `code` in `font` measured on the screen, as its kind's table
// holds it: a single-byte code by its character width, a two-byte code by
// the extent of its two bytes.
int MeasuredWidth(CFontCacheEntry& font, WORD code, bool twoByte) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font.Font.GetSafeHandle());
  int width = -1;
  if (twoByte) {
    const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    SIZE size{-1, -1};
    if (GetTextExtentPoint32A(screen, pair, 2, &size)) width = size.cx;
  } else {
    INT w = -1;
    if (GetCharWidthA(screen, code, code, &w)) width = w;
  }
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return width;
}

}  // namespace

// Every code of every kind with a width table, read through the font
// (CharWidth) and measured in a run of codes of its kind (MeasureAdvances),
// against the width measured directly in the kind's font: inside the
// kind's range (two-byte: lead and trail each inside) the measured width,
// outside it the font's CellWidth.  With the deterministic fonts and, where
// installed, the real ones.
TEST_F(Fonts, TableWidthsEqualTheDirectMeasurementForEveryCode) {
  std::vector<PlatformFontFace> faces = PlatformGetFontCatalogue();
  faces.push_back({"Table Symbols", {SYMBOL_CHARSET}, 0, 33, 200});
  PlatformSetFontCatalogue(faces);
  const int external = g_ExtFontTable.AddExtFont("Table Symbols");
  ASSERT_GE(external, 0);
  struct Kind {
    BYTE type, sub;
    int firstLead, lastLead;  // 0, 0 for single-byte codes
    int first, last;          // single-byte codes, or the trails of each lead
  } kinds[] = {
      {VKCODE_ASCII, 0, 0, 0, 32, 126},
      {VKCODE_WDBC, VKSUB_SYMBOL, 0xA1, 0xAD, 0x40, 0xFF},
      {VKCODE_WDBC, VKSUB_VEXTSYMBOL, 0xA1, 0xAD, 0x40, 0xFF},
      {VKCODE_EXTFONT, static_cast<BYTE>(external), 0, 0, 33, 200},
      {VKCODE_MONGOLIAN, 0, 0xB0, 0xB3, 0x40, 0xFF},
  };
  std::string why;
  bool realMeasured = false;
  for (const bool real : {false, true}) {
    if (real && !(realMeasured = PlatformUseRealFonts(&why))) continue;
    struct Deterministic {
      ~Deterministic() { PlatformUseDeterministicFonts(); }
    } after;
    SetScreen(real ? 103 : 101, real ? 103 : 101);  // fonts of their own in the cache
    for (const Kind& k : kinds) {
      CFontManager m;
      m.SetDefaults(VKTEXT_DEFAULT);
      m.RecomputeMetrics(nullptr);
      CKindFontSpec* spec = m.FindSpec(k.type, k.sub);
      ASSERT_NE(spec, nullptr);
      ASSERT_TRUE(spec->EnsureFonts(nullptr));
      CFontCacheEntry& font = *spec->Horizontal;
      // Every code but the joining markers, which a Mongolian run shapes.
      std::vector<tagVkCode> cells;
      for (int c = 0; c < VKVARY_HIDDEN; ++c) cells.push_back(Plain(k.type, k.sub, static_cast<WORD>(c)));
      const int count = static_cast<int>(cells.size());
      std::vector<int> advances(cells.size(), -1);
      m.MeasureAdvances(nullptr, cells.data(), 0, count, count, FALSE, FALSE, FALSE, advances.data());
      const bool twoByte = k.firstLead != 0;
      for (int c = 0; c < count; ++c) {
        const int lead = c >> 8, trail = c & 0xFF;
        const bool inside = twoByte ? lead >= k.firstLead && lead <= k.lastLead && trail >= k.first && trail <= k.last
                                    : c >= k.first && c <= k.last;
        const int expected = inside ? MeasuredWidth(font, static_cast<WORD>(c), twoByte) : font.CellWidth;
        ASSERT_EQ(font.CharWidth(nullptr, k.type, k.sub, static_cast<WORD>(c)), expected)
            << (real ? "real " : "") << int(k.type) << "/" << int(k.sub) << " " << std::hex << c;
        ASSERT_EQ(advances[static_cast<size_t>(c)], expected)
            << (real ? "real " : "") << int(k.type) << "/" << int(k.sub) << " " << std::hex << c;
      }
    }
  }
  REQUIRE_REFERENCE(realMeasured, "a font of the face table (" + why + ")");
}
