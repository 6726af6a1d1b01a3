// Fonts, device contexts and measuring on the font backend (the
// deterministic one's formulas are in the header).
#include "platform/gdi.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "gdistate.h"
#include "platform/codepage.h"

namespace platform_gdi {

const PlatformDeviceCaps kDefaultScreen = {96, 96, 1920, 1080, 32};

// The state is made on first use and never freed, so it stays valid even while static objects are
// destroyed.
GdiState& State() {
  // Any thread, under the state's lock.
  static auto* s = [] {
    auto* state = new GdiState();
    state->screen = kDefaultScreen;
    return state;
  }();
  return *s;
}

uintptr_t NewHandle(GdiState& s) {
  // Handles step by 4 from nextHandle and are never reused, so each object gets its own key while
  // the counter does not wrap.
  uintptr_t h = s.nextHandle;
  s.nextHandle += 4;
  return h;
}

uintptr_t SystemFont(GdiState& s) {
  // The system font is made once, on first need, and marked stock. Its face "System" ends in a
  // zero because f{} zeroed the field.
  if (!s.systemFont) {
    FontObject f{};
    f.logFont.lfHeight = 16;
    f.logFont.lfWeight = FW_NORMAL;
    f.logFont.lfCharSet = GB2312_CHARSET;
    std::memcpy(f.logFont.lfFaceName, "System", 6);
    f.stock = true;
    s.systemFont = NewHandle(s);
    s.fonts[s.systemFont] = f;
  }
  return s.systemFont;
}

uintptr_t NewDc(GdiState& s, int kind, const PlatformDeviceCaps& caps) {
  uintptr_t h = NewHandle(s);
  DcObject d{};
  d.kind = kind;
  d.caps = caps;
  // Every new DC starts with the system font, the white brush and the black pen. Only memory DCs
  // get the default bitmap.
  d.state.font = SystemFont(s);
  d.state.brush = StockObject(s, WHITE_BRUSH);
  d.state.pen = StockObject(s, BLACK_PEN);
  if (kind == PLATFORM_DC_MEMORY) d.state.bitmap = s.defaultBitmap;
  s.dcs[h] = std::move(d);
  return h;
}

const PlatformDeviceCaps& CapsOf(const GdiState& s, const DcObject& dc) {
  // Screen and window DCs read the current screen caps each time, so PlatformSetScreenCaps changes
  // them after creation. Other DCs keep the caps they were made with.
  return dc.kind == PLATFORM_DC_SCREEN || dc.kind == PLATFORM_DC_WINDOW ? s.screen : dc.caps;
}

DcObject* FindDc(GdiState& s, HDC dc) {
  auto d = s.dcs.find(Key(dc));
  // The pointer stays valid only until that DC is erased from the map.
  return d == s.dcs.end() ? nullptr : &d->second;
}

// It reads at most LF_FACESIZE bytes, so a face field without a terminator still gives a bounded
// string.
std::string FaceOf(const LOGFONTA& lf) { return std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE)); }

// Case-blind over code page 936 characters: only single-byte letters fold,
// never the trail byte of a double-byte character.
bool SameFace(const std::string& a, const std::string& b) {
  // Names of different byte length never match. "ARIAL" matches "arial", but a double-byte
  // character must match byte for byte.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    BYTE x = static_cast<BYTE>(a[i]), y = static_cast<BYTE>(b[i]);
    if (IsLeadByte(x) && i + 1 < a.size()) {
      if (x != y || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (x >= 'A' && x <= 'Z') x = static_cast<BYTE>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<BYTE>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace platform_gdi

using namespace platform_gdi;

namespace {

// The face cut to 31 bytes without splitting a double-byte character, the
// rest of the field zero.
void SetFace(LOGFONTA& lf, const char* face, size_t length) {
  // The face is cut first, and the memset clears the whole field, so the name is always followed
  // by zeros.
  size_t n = PlatformCutText936(face, length, LF_FACESIZE - 1);
  std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
  std::memcpy(lf.lfFaceName, face, n);
}

std::vector<PlatformFontFace> DefaultCatalogue() {
  auto face = [](const std::string& name, BYTE charset, BYTE pitch) {
    return PlatformFontFace{name, {charset}, pitch, 32, 255};
  };
  const BYTE kCjk = VARIABLE_PITCH | FF_MODERN;
  // Names are converted from UTF-8 to code page 936 so that they compare byte for byte with
  // LOGFONTA face names.
  std::vector<PlatformFontFace> faces{
      face(PlatformUtf8ToCodePage("宋体", 936), GB2312_CHARSET, kCjk),
      face("\xB2\xD3\xA9\xFA\xC5\xE9", CHINESEBIG5_CHARSET, kCjk),  // the Big5 bytes of its face name
      face("Arial", ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS),
      face("R-VN", GB2312_CHARSET, kCjk),
      face("Tormel_GBK", GB2312_CHARSET, kCjk),
      face("Lurin_S", GB2312_CHARSET, kCjk),
      face("OQ-TM", GB2312_CHARSET, kCjk),
      face("DramelA", GB2312_CHARSET, kCjk),
      face("DramelB", GB2312_CHARSET, kCjk),
      face("DramelC", GB2312_CHARSET, kCjk),
      face("Ulvar Plain", GB2312_CHARSET, kCjk),
  };
  // The installed Mongolian faces (Ulvar Plain above is the first of them),
  // TrueType with the GB2312 set.
  static const char* const kMongolian[] = {
      "蒙文白体", "蒙文黑体", "蒙文标题", "蒙文书体", "蒙文合体甲", "蒙文细体", "蒙文粗体",
      "蒙文圆体", "蒙文楷体", "蒙文宋体", "蒙文仿宋", "蒙文合体乙", "蒙文合体丙", "蒙文报刊",
      "蒙文综艺", "蒙文艺术", "蒙文美术", "蒙文新体", "蒙文古体", "蒙文草体", "蒙文行体",
      "蒙文隶体", "蒙文魏体", "蒙文琥珀", "蒙文彩云", "蒙文竖排"};
  for (const char* name : kMongolian) faces.push_back(face(PlatformUtf8ToCodePage(name, 936), GB2312_CHARSET, kCjk));
  return faces;
}

std::vector<PlatformFontFace>& Catalogue(GdiState& s) {
  // catalogueSet tells an empty catalogue that was set on purpose apart from one never built, so
  // an empty list is not replaced by the default.
  if (!s.catalogueSet) {
    s.catalogue = DefaultCatalogue();
    s.catalogueSet = true;
  }
  return s.catalogue;
}

// The catalogue face a font is made from; null when there is none.
const PlatformFontFace* FindFace(GdiState& s, const LOGFONTA& lf) {
  std::string face = FaceOf(lf);
  if (!face.empty() && face[0] == '@') face.erase(0, 1);
  // The first matching face wins. The returned pointer points into the catalogue vector and is no
  // longer valid once the catalogue is replaced.
  for (const PlatformFontFace& f : Catalogue(s))
    if (SameFace(f.face, face)) return &f;
  return nullptr;
}

TEXTMETRICA MetricsOf(GdiState& s, const LOGFONTA& lf, const PlatformDeviceCaps& caps) {
  // These metrics use the catalogue face. Measuring and DrawGlyphs pass no face, so their height
  // can differ from GetTextMetricsA.
  return Fonts().Metrics(lf, caps, FindFace(s, lf));
}

// What a measuring call works with: the font selected into the DC and the
// DC's resolution.
struct Selected {
  const LOGFONTA* font;
  PlatformDeviceCaps caps;
  int h;
  bool dbcs;
  // The widths of one single-byte code and of one double-byte character.
  int Single(UINT c) const { return Fonts().Width(*font, caps, c & 0xFF); }
  int Double(BYTE lead, BYTE trail) const { return Fonts().Width(*font, caps, static_cast<UINT>(lead) << 8 | trail); }
};

// False when the DC does not exist.
bool Measuring(GdiState& s, HDC dc, Selected& out) {
  DcObject* d = FindDc(s, dc);
  if (!d) return false;
  auto f = s.fonts.find(d->state.font);
  // A DC whose selected font handle is no longer in the table counts as failing, the same as an
  // unknown DC.
  if (f == s.fonts.end()) return false;
  out.font = &f->second.logFont;
  out.caps = CapsOf(s, *d);
  out.h = Fonts().Metrics(*out.font, out.caps, nullptr).tmHeight;
  out.dbcs = IsDoubleByteCharset(CharsetOf(*out.font));
  return true;
}

void Record(GdiState& s, int kind, const LOGFONTA& font, const PlatformDeviceCaps* caps, UINT first, UINT last,
            std::string text = std::string(), BOOL failed = FALSE) {
  // Nothing is recorded unless recording is on. A call without caps records a resolution of 0.
  if (!s.recording) return;
  PlatformGdiCall c{};
  c.kind = kind;
  c.font = font;
  c.logPixelsX = caps ? caps->logPixelsX : 0;
  c.logPixelsY = caps ? caps->logPixelsY : 0;
  c.first = first;
  c.last = last;
  c.text = std::move(text);
  c.failed = failed;
  s.record.push_back(std::move(c));
}

}  // namespace

namespace {
// The extent of a text: `widths` sums its characters' widths with the DC's
// font, the height is the font's.  FALSE when the DC does not exist.
template <typename Widths>
BOOL TextExtent(HDC dc, SIZE* size, Widths widths, const std::string* recorded) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  Selected m;
  if (!Measuring(s, dc, m)) return FALSE;
  size->cx = widths(m);
  size->cy = m.h;
  // Only callers that pass text are recorded, so the wide extent leaves no record.
  if (recorded) Record(s, PLATFORM_GDI_TEXTEXTENT, *m.font, &m.caps, 0, 0, *recorded);
  return TRUE;
}
}  // namespace

extern "C" {

HDC GetDC(HWND window) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // A null window gives a screen DC. A window that no longer exists gives null.
  if (!window) return HandleOf<HDC>(NewDc(s, PLATFORM_DC_SCREEN, s.screen));
  if (!LiveWindow(s, window)) return nullptr;
  uintptr_t h = NewDc(s, PLATFORM_DC_WINDOW, s.screen);
  s.dcs[h].window = window;
  return HandleOf<HDC>(h);
}

// The window argument is ignored; the DC alone decides.
int ReleaseDC(HWND, HDC dc) { return DeleteDC(dc); }

HDC CreateCompatibleDC(HDC dc) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  PlatformDeviceCaps caps = s.screen;
  // A null DC takes the screen caps, but a DC that does not exist fails instead of falling back to
  // them.
  if (dc) {
    DcObject* d = FindDc(s, dc);
    if (!d) return nullptr;
    caps = CapsOf(s, *d);
  }
  StockObject(s, WHITE_BRUSH);  // makes the default bitmap too
  return HandleOf<HDC>(NewDc(s, PLATFORM_DC_MEMORY, caps));
}

BOOL DeleteDC(HDC dc) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  auto d = s.dcs.find(Key(dc));
  if (d == s.dcs.end()) return FALSE;
  auto b = s.bitmaps.find(d->second.state.bitmap);
  // The bitmap is released only if this DC holds it, so a bitmap selected elsewhere since then is
  // left alone.
  if (b != s.bitmaps.end() && b->second.selectedIn == d->first) b->second.selectedIn = 0;
  // A window DC leaves what it may have drawn to be shown.
  if (d->second.window != nullptr) {
    if (WindowPaint* w = PaintOf(s, d->second.window)) {
      const RECT whole{0, 0, w->surface.width, w->surface.height};
      // A painting DC marks only its paint clip as drawn. Any other window DC marks the whole
      // surface.
      if (d->second.painting) {
        for (const RECT& r : d->second.paintClip) Add(w->drawn, r);
      } else {
        Add(w->drawn, whole);
      }
    }
  }
  // The printer hook runs while the DC entry still exists, before it is erased.
  if (d->second.printer) PrinterDcDeleted(s, d->second);
  s.dcs.erase(d);
  return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  DcObject* d = FindDc(s, dc);
  if (!d) return 0;
  // Printer DCs answer through PrinterDeviceCaps. Other DCs return 0 for any index not listed.
  if (d->kind == PLATFORM_DC_PRINTER) return PrinterDeviceCaps(s, dc, *d, index);
  const PlatformDeviceCaps& caps = CapsOf(s, *d);
  switch (index) {
    case HORZRES: return caps.horzRes;
    case VERTRES: return caps.vertRes;
    case BITSPIXEL: return caps.bitsPixel;
    case LOGPIXELSX: return caps.logPixelsX;
    case LOGPIXELSY: return caps.logPixelsY;
    default: return 0;
  }
}

HFONT CreateFontIndirectA(const LOGFONTA* logFont) {
  if (!logFont) return nullptr;
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  FontObject f{};
  f.logFont = *logFont;
  SetFace(f.logFont, logFont->lfFaceName, strnlen(logFont->lfFaceName, LF_FACESIZE));
  // A positive count fails that many creations and then stops. A negative count fails every
  // creation until it is changed. Failures are recorded with failed set.
  if (s.failCreations != 0) {
    if (s.failCreations > 0) --s.failCreations;
    Record(s, PLATFORM_GDI_CREATEFONT, f.logFont, nullptr, 0, 0, std::string(), TRUE);
    return nullptr;
  }
  uintptr_t h = NewHandle(s);
  s.fonts[h] = f;
  Record(s, PLATFORM_GDI_CREATEFONT, f.logFont, nullptr, 0, 0);
  return reinterpret_cast<HFONT>(h);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // CreateFontIndirectA cuts the face to 31 bytes at a character boundary.
  if (face) memcpy(lf.lfFaceName, face, strnlen(face, LF_FACESIZE));
  return CreateFontIndirectA(&lf);
}

int EnumFontFamiliesExA(HDC dc, LPLOGFONTA logFont, FONTENUMPROCA proc, LPARAM data, DWORD) {
  // An empty face lists every catalogue face, and DEFAULT_CHARSET matches every charset. Each
  // face-and-charset pair gives one entry, and an '@' prefix is carried into the listed names.
  if (!logFont || !proc) return 0;
  struct Found {
    ENUMLOGFONTEXA elf;
    TEXTMETRICA tm;
    DWORD fontType;
  };
  std::vector<Found> found;
  {
    GdiState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    DcObject* d = FindDc(s, dc);
    // A DC that does not exist measures with the screen caps instead of failing.
    const PlatformDeviceCaps& caps = d ? CapsOf(s, *d) : s.screen;
    std::string wanted = FaceOf(*logFont);
    std::string prefix;
    if (!wanted.empty() && wanted[0] == '@') {
      prefix = "@";
      wanted.erase(0, 1);
    }
    for (const PlatformFontFace& f : Catalogue(s)) {
      if (!wanted.empty() && !SameFace(f.face, wanted)) continue;
      for (BYTE charset : f.charsets) {
        if (logFont->lfCharSet != DEFAULT_CHARSET && logFont->lfCharSet != charset) continue;
        Found e{};
        LOGFONTA& lf = e.elf.elfLogFont;
        lf.lfHeight = 16;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = charset;
        lf.lfOutPrecision = OUT_STROKE_PRECIS;
        lf.lfClipPrecision = CLIP_STROKE_PRECIS;
        lf.lfQuality = DRAFT_QUALITY;
        lf.lfPitchAndFamily = f.pitchAndFamily;
        std::string name = prefix + f.face;
        SetFace(lf, name.data(), name.size());
        // The full name copies the already cut face, so the two always agree.
        std::memcpy(e.elf.elfFullName, lf.lfFaceName, LF_FACESIZE);
        e.tm = MetricsOf(s, lf, caps);
        e.fontType = f.fontType;
        found.push_back(e);
      }
    }
  }
  // The callback runs without the lock: it may create fonts or measure.
  int answer = 1;
  for (const Found& e : found) {
    answer = proc(&e.elf.elfLogFont, &e.tm, e.fontType, data);
    if (answer == 0) break;
  }
  // The result is 1 when nothing matched. Otherwise it is the last callback's answer, and
  // enumeration stops at the first 0.
  return answer;
}

BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics) {
  if (!metrics) return FALSE;
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  Selected m;
  if (!Measuring(s, dc, m)) return FALSE;
  *metrics = MetricsOf(s, *m.font, m.caps);
  Record(s, PLATFORM_GDI_TEXTMETRICS, *m.font, &m.caps, 0, 0);
  return TRUE;
}

BOOL GetCharWidthA(HDC dc, UINT first, UINT last, LPINT widths) {
  // The widths array must hold last - first + 1 entries.
  if (!widths || last < first) return FALSE;
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  Selected m;
  if (!Measuring(s, dc, m)) return FALSE;
  // The loop tests for last before incrementing, so last = UINT_MAX ends without wrapping.
  for (UINT c = first;; ++c) {
    // A code above 0xFF whose high byte is a lead byte of a double-byte font is measured as a
    // pair. Any other code is measured by its low byte alone.
    widths[c - first] = c > 0xFF && m.dbcs && IsLeadByte(static_cast<BYTE>(c >> 8))
                            ? m.Double(static_cast<BYTE>(c >> 8), static_cast<BYTE>(c))
                            : m.Single(c);
    if (c == last) break;
  }
  Record(s, PLATFORM_GDI_CHARWIDTH, *m.font, &m.caps, first, last);
  return TRUE;
}


BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size) {
  if (!size || length < 0 || (!text && length > 0)) return FALSE;
  // The recorded copy is built before the lock is taken. An empty string stands in for a null text
  // of length 0.
  const std::string recorded(text ? text : "", static_cast<size_t>(length));
  return TextExtent(
      dc, size,
      [&](const Selected& m) {
        LONG cx = 0;
        for (int i = 0; i < length; ++i) {
          const BYTE b = static_cast<BYTE>(text[i]);
          // A lead byte with no following byte is measured as a single byte.
          if (m.dbcs && IsLeadByte(b) && i + 1 < length) {
            cx += m.Double(b, static_cast<BYTE>(text[i + 1]));
            ++i;
          } else {
            cx += m.Single(b);
          }
        }
        return cx;
      },
      &recorded);
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size) {
  if (!size || length < 0 || (!text && length > 0)) return FALSE;
  return TextExtent(
      dc, size,
      [&](const Selected& m) {
        LONG cx = 0;
        for (int i = 0; i < length; ++i) cx += Fonts().Width(*m.font, m.caps, kUnicodeCharacter | text[i]);
        return cx;
      },
      nullptr);
}

HDC PlatformCreateDeviceDC(const PlatformDeviceCaps* caps) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // Null caps give a device DC with the current screen caps.
  return HandleOf<HDC>(NewDc(s, PLATFORM_DC_DEVICE, caps ? *caps : s.screen));
}

void PlatformSetScreenCaps(const PlatformDeviceCaps* caps) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // Null restores the built-in screen caps.
  s.screen = caps ? *caps : kDefaultScreen;
}

void PlatformFailFontCreation(int count) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.failCreations = count;
}

}  // extern "C"

void PlatformSetFontCatalogue(const std::vector<PlatformFontFace>& faces) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.catalogue = faces;
  s.catalogueSet = true;
}

void PlatformResetFontCatalogue() {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.catalogue = DefaultCatalogue();
  s.catalogueSet = true;
}

std::vector<PlatformFontFace> PlatformGetFontCatalogue() {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // A copy is returned, so the caller's list does not follow later changes to the catalogue.
  return Catalogue(s);
}

void PlatformRecordGdiCalls(BOOL on) {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // Turning recording on or off also throws away the calls recorded so far.
  s.recording = on != FALSE;
  s.record.clear();
}

std::vector<PlatformGdiCall> PlatformGdiCalls() {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return s.record;
}

void PlatformClearGdiCalls() {
  GdiState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.record.clear();
}

// ---- Framework classes ----

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CDC, CObject)

namespace {
// The wrappers by handle.  Any thread, under g_wrapperLock.
std::mutex g_wrapperLock;
std::map<uintptr_t, CGdiObject*>& Wrappers() {
  // The wrapper map has its own lock, separate from the state's lock, so wrapper lookups never
  // wait on drawing.
  static auto* m = new std::map<uintptr_t, CGdiObject*>();
  return *m;
}
}  // namespace

// A wrapper deletes the handle it holds when destroyed, unless it was detached first.
CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::Attach(HGDIOBJ object) {
  // A wrapper that already holds a handle, or a null handle from a failed creation, makes Attach
  // fail. Registering the same handle again replaces the earlier wrapper.
  if (m_hObject || !object) return FALSE;
  m_hObject = object;
  std::lock_guard<std::mutex> g(g_wrapperLock);
  Wrappers()[Key(object)] = this;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (h) {
    std::lock_guard<std::mutex> g(g_wrapperLock);
    Wrappers().erase(Key(h));
  }
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  return ::DeleteObject(Detach());
}

// The wrapper is returned as a raw pointer; the caller does not own it.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ object) {
  std::lock_guard<std::mutex> g(g_wrapperLock);
  auto w = Wrappers().find(Key(object));
  return w == Wrappers().end() ? nullptr : w->second;
}

BOOL CFont::CreateFontIndirect(const LOGFONTA* logFont) { return Attach(CreateFontIndirectA(logFont)); }

int CFont::GetLogFont(LOGFONTA* logFont) const {
  return GetObjectA(m_hObject, static_cast<int>(sizeof(LOGFONTA)), logFont);
}

// The result is null when the handle has no wrapper or its wrapper is not a CFont.
CFont* CFont::FromHandle(HFONT font) { return DYNAMIC_DOWNCAST(CFont, CGdiObject::FromHandle(font)); }

CDC::~CDC() { DeleteDC(); }

// DC wrappers are not registered by handle, so there is no lookup from an HDC back to its CDC.
BOOL CDC::Attach(HDC dc) {
  if (m_hDC || !dc) return FALSE;
  m_hDC = dc;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = nullptr;
  return h;
}

BOOL CDC::CreateDeviceDC(const PlatformDeviceCaps& caps) {
  if (m_hDC) return FALSE;
  return Attach(PlatformCreateDeviceDC(&caps));
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  return ::DeleteDC(Detach());
}

CFont* CDC::SelectObject(CFont* font) {
  if (!font) return nullptr;
  // The previous font comes back only if a wrapper is registered for it. A font with no wrapper,
  // such as the system font, gives null.
  return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font->GetSafeHandle())));
}

// A failing call leaves the size at 0 by 0.
SIZE CDC::GetTextExtent(LPCSTR text, int length) const {
  SIZE size{0, 0};
  ::GetTextExtentPoint32A(m_hDC, text, length, &size);
  return size;
}

SIZE CDC::GetTextExtentW(LPCWSTR text, int length) const {
  SIZE size{0, 0};
  ::GetTextExtentPoint32W(m_hDC, text, length, &size);
  return size;
}
