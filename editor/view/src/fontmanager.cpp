// Display fonts: the choice of face per kind of cell, the process's font
// cache with its width tables, and the measuring of one code.
#include "kesmo/FontManager.h"

#include <algorithm>
#include <cstring>

#include "kesmo/CodeBuffer.h"
#include "platform/codepage.h"
#include "platform/module.h"
#include "platform/stringtable.h"
#include "zentor/VkVary.h"

namespace {

const PlatformStringEntry kFaceStrings[] = {
    {IDS_FACE_GBK_DEFAULT, "宋体"},       {IDS_FACE_ASCII, "Arial"},
    {IDS_FACE_GB_VEXT, "R-VN"},          {IDS_FACE_GB_USER, "Tormel_GBK"},
    {IDS_FACE_BLIB, "Lurin_S"},          {IDS_FACE_BLIB_ARDEL, "OQ-TM"},
    {IDS_FACE_CORLIN_A, "DramelA"},      {IDS_FACE_CORLIN_B, "DramelB"},
    {IDS_FACE_CORLIN_C, "DramelC"},      {IDS_FACE_MONGOLIAN, "Ulvar Plain"},
    {IDS_FACE_BLIB_PREFIX, "OQ-"},
};
PLATFORM_STRING_TABLE(kFaceStrings);
// The Big5 bytes of the default face of text without GBK, as read through
// code page 936; they have no UTF-8 form there.
const PlatformStringBytesEntry kFaceBytes[] = {{IDS_FACE_BIG5_DEFAULT, "\xB2\xD3\xA9\xFA\xC5\xE9"}};
PLATFORM_STRING_BYTES_TABLE(kFaceBytes);

// The first byte ranges of the two-byte width tables: trails run 0x40 .. 0xFF.
const WORD kGbSymbolFirst = 0xA140, kGbSymbolLast = 0xADFF;
const WORD kMongolianFirst = 0xB040, kMongolianLast = 0xB3FF;

// Copies a face into a field of LF_FACESIZE bytes: at most 31 bytes, cut
// at a character boundary, zero behind it.
void CopyFace(char* field, const char* face) {
  std::memset(field, 0, LF_FACESIZE);
  if (!face) return;
  size_t n = PlatformCutText936(face, std::strlen(face), LF_FACESIZE - 1);
  std::memcpy(field, face, n);
}

// The DC given, or the screen's for as long as this lives.
class MeasuringDC {
 public:
  explicit MeasuringDC(CDC* dc) : m_pDC(dc) {
    if (!m_pDC) {
      m_screen.Attach(GetDC(nullptr));
      m_pDC = &m_screen;
    }
  }
  CDC* operator->() const { return m_pDC; }
  CDC* Get() const { return m_pDC; }

 private:
  CDC* m_pDC;
  CDC m_screen;
};

// Selects a font into a DC and puts the one before back.
class SelectedFont {
 public:
  SelectedFont(CDC* dc, CFont& font) : m_pDC(dc), m_hOld(dc->SelectObject(font.GetSafeHandle())) {}
  ~SelectedFont() {
    if (m_hOld) m_pDC->SelectObject(m_hOld);
  }
  SelectedFont(const SelectedFont&) = delete;
  SelectedFont& operator=(const SelectedFont&) = delete;

 private:
  CDC* m_pDC;
  HGDIOBJ m_hOld;
};

int Truncate(double v) { return static_cast<int>(v); }

}  // namespace

const char* KesmoFaceString(UINT id) {
  const char* s = PlatformGetString(PLATFORM_THIS_MODULE(), id);
  return s ? s : "";
}

int PointsToPixels(int points) {
  HDC dc = GetDC(nullptr);
  int y = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return MulDiv(points, y, 72);
}

// ---- CFontCacheEntry ----

CFontCacheEntry::CFontCacheEntry() { std::memset(&LogFont, 0, sizeof LogFont); }
CFontCacheEntry::~CFontCacheEntry() = default;

BOOL CFontCacheEntry::Init(CDC* dc, const LOGFONTA& logFont, BOOL vertical) {
  MeasuringDC on(dc);
  LogFont = logFont;
  IsTurned = vertical ? 1 : 0;
  ResolutionX = on->GetDeviceCaps(LOGPIXELSX);
  ResolutionY = on->GetDeviceCaps(LOGPIXELSY);
  LOGFONTA working = logFont;
  if (working.lfFaceName[0] == '@') {
    char face[LF_FACESIZE];
    std::memcpy(face, working.lfFaceName + 1, LF_FACESIZE - 1);
    face[LF_FACESIZE - 1] = 0;
    CopyFace(working.lfFaceName, face);
  }
  working.lfEscapement = working.lfOrientation = vertical ? 2700 : 0;
  if (!Font.CreateFontIndirect(&working)) return FALSE;
  if (vertical) return TRUE;

  SelectedFont selected(on.Get(), Font);
  TEXTMETRICA tm{};
  if (on->GetTextMetrics(&tm)) {
    CellAscent = tm.tmAscent;
    CellDescent = tm.tmDescent;
    CellWidth = tm.tmCharSet == GB2312_CHARSET || tm.tmCharSet == CHINESEBIG5_CHARSET ? tm.tmMaxCharWidth
                                                                                        : tm.tmAveCharWidth;
    FirstChar = tm.tmFirstChar;
    LastChar = tm.tmLastChar;
  }
  int space = 0;
  if (on->GetCharWidth(32, 32, &space)) SpaceCharWidth = space;
  return TRUE;
}

const CFontCacheEntry::WidthTable* CFontCacheEntry::BuildTable(CDC* dc, WORD first, WORD last, int twoByte) {
  for (const WidthTable& t : Tables)
    if (t.First == first && t.Last == last && t.TwoByte == twoByte) return &t;
  MeasuringDC on(dc);
  SelectedFont selected(on.Get(), Font);
  WidthTable t{first, last, twoByte, {}};
  if (!twoByte) {
    t.Widths.resize(static_cast<size_t>(last - first + 1));
    if (!on->GetCharWidth(first, last, t.Widths.data())) return nullptr;
  } else {
    // Indexed by the code itself: the trails outside the range read
    // CellWidth, as codes outside the table do.
    t.Widths.assign(static_cast<size_t>(last - first + 1), CellWidth);
    for (int lead = first >> 8; lead <= last >> 8; ++lead) {
      for (int trail = first & 0xFF; trail <= (last & 0xFF); ++trail) {
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        SIZE size{0, 0};
        if (!GetTextExtentPoint32A(on->GetSafeHdc(), pair, 2, &size)) return nullptr;
        t.Widths[static_cast<size_t>(((lead << 8) | trail) - first)] = size.cx;
      }
    }
  }
  Tables.push_back(std::move(t));
  return &Tables.back();
}

inline int CFontCacheEntry::RangeOf(int type, int subType, WORD& first, WORD& last, int& twoByte) const {
  twoByte = 0;
  switch (type) {
    case VKCODE_ASCII:
      first = 32;
      last = 126;
      return 0;
    case VKCODE_WDBC:
      if (subType != VKSUB_SYMBOL && subType != VKSUB_VEXTSYMBOL) return -1;
      first = kGbSymbolFirst;
      last = kGbSymbolLast;
      twoByte = 1;
      return 1;
    case VKCODE_EXTFONT:
      if (LastChar < FirstChar) return -1;  // a font without a range has no table
      first = static_cast<WORD>(FirstChar);
      last = static_cast<WORD>(LastChar);
      return 2;
    case VKCODE_MONGOLIAN:
      first = kMongolianFirst;
      last = kMongolianLast;
      twoByte = 1;
      return 3;
    default:
      return -1;
  }
}

inline const CFontCacheEntry::WidthTable* CFontCacheEntry::TableOfRange(int range, WORD first, WORD last,
                                                                        int twoByte) const {
  const int built = m_tableOfRange[range];
  const size_t at = static_cast<size_t>(built);
  if (built < 0 || at >= Tables.size() || Tables[at].First != first || Tables[at].Last != last ||
      Tables[at].TwoByte != twoByte)
    return nullptr;
  return &Tables[at];
}

__attribute__((always_inline)) inline int CFontCacheEntry::ReadWidth(CDC* dc, int type, int subType, WORD code) {
  WORD first = 0, last = 0;
  int twoByte = 0;
  const int range = RangeOf(type, subType, first, last, twoByte);
  if (range < 0 || code < first || code > last) return CellWidth;
  const WidthTable* table = TableOfRange(range, first, last, twoByte);
  if (!table && !(table = NewTable(dc, range, first, last, twoByte))) return CellWidth;
  return table->Widths[static_cast<size_t>(code - first)];
}

const CFontCacheEntry::WidthTable* CFontCacheEntry::NewTable(CDC* dc, int range, WORD first, WORD last,
                                                             int twoByte) {
  const WidthTable* table = BuildTable(dc, first, last, twoByte);
  if (table) m_tableOfRange[range] = static_cast<int>(table - Tables.data());
  return table;
}

CFontCacheEntry::KindWidths::KindWidths(CFontCacheEntry& font, CDC* dc, int type, int subType)
    : m_font(font), m_pDC(dc) {
  m_range = font.RangeOf(type, subType, m_first, m_last, m_twoByte);
  if (m_range < 0) return;
  if (const WidthTable* table = font.TableOfRange(m_range, m_first, m_last, m_twoByte)) {
    m_widths = table->Widths.data();
    m_count = static_cast<unsigned>(table->Widths.size());
  }
}

inline int CFontCacheEntry::KindWidths::operator()(WORD code) {
  const unsigned i = static_cast<unsigned>(code) - m_first;
  return i < m_count ? m_widths[i] : Outside(code);
}

int CFontCacheEntry::KindWidths::Outside(WORD code) {
  if (m_range < 0 || code < m_first || code > m_last) return m_font.CellWidth;
  // Inside the range, so the table is not built yet.
  const WidthTable* table = m_font.NewTable(m_pDC, m_range, m_first, m_last, m_twoByte);
  if (!table) return m_font.CellWidth;
  m_widths = table->Widths.data();
  m_count = static_cast<unsigned>(table->Widths.size());
  return m_widths[code - m_first];
}

int CFontCacheEntry::CharWidth(CDC* dc, int type, int subType, WORD code) { return ReadWidth(dc, type, subType, code); }

// ---- CFontCache ----

CFontCache::CFontCache() = default;
CFontCache::~CFontCache() = default;

CFontCache& CFontCache::Instance() {
  // The process's fonts: used on the user-interface thread only (no lock
  // guards the entries).
  static CFontCache cache;
  return cache;
}

CFontCacheEntry* CFontCache::Get(CDC* dc, const LOGFONTA& logFont, BOOL vertical) {
  return Instance().Lookup(dc, logFont, vertical);
}

CFontCacheEntry* CFontCache::Lookup(CDC* dc, const LOGFONTA& logFont, BOOL vertical) {
  int x, y;
  {
    MeasuringDC on(dc);
    x = on->GetDeviceCaps(LOGPIXELSX);
    y = on->GetDeviceCaps(LOGPIXELSY);
  }
  const int turned = vertical ? 1 : 0;
  for (size_t i = Entries.size(); i-- > 0;) {
    CFontCacheEntry* e = Entries[i].get();
    if (e->IsTurned != turned || e->ResolutionX != x || e->ResolutionY != y ||
        std::memcmp(&e->LogFont, &logFont, sizeof(LOGFONTA)) != 0)
      continue;
    if (i + 1 != Entries.size()) std::rotate(Entries.begin() + static_cast<long>(i), Entries.begin() + static_cast<long>(i) + 1, Entries.end());
    return e;
  }
  auto entry = std::make_unique<CFontCacheEntry>();
  if (!entry->Init(dc, logFont, vertical)) return nullptr;
  Entries.push_back(std::move(entry));
  return Entries.back().get();
}

// ---- CKindFontSpec ----

CKindFontSpec::CKindFontSpec() { std::memset(Face, 0, sizeof Face); }
CKindFontSpec::~CKindFontSpec() = default;

void CKindFontSpec::Init(int textKind, int size) {
  SelectFace(textKind);
  Size = size;
  if (Type == VKCODE_MONGOLIAN) {
    ScaleFrom = 1080;
    ScaleTo = 1440;
  } else {
    ScaleFrom = ScaleTo = 1;
  }
}

void CKindFontSpec::SelectFace(int textKind) {
  const bool ardel = VkIsTextArdel(textKind) != 0;
  const bool gbk = VkIsTextGBK(textKind) != 0;
  BYTE charset = gbk ? GB2312_CHARSET : CHINESEBIG5_CHARSET;
  const char* face = KesmoFaceString(gbk ? IDS_FACE_GBK_DEFAULT : IDS_FACE_BIG5_DEFAULT);
  std::string external;
  switch (Type) {
    case VKCODE_ASCII:
      if (!ardel) {
        charset = ANSI_CHARSET;
        face = KesmoFaceString(IDS_FACE_ASCII);
      }
      break;
    case VKCODE_WDBC:
      if (ardel) break;
      if (SubType == VKSUB_VEXTSYMBOL || SubType == VKSUB_VEXTCHINESE) {
        charset = GB2312_CHARSET;
        face = KesmoFaceString(IDS_FACE_GB_VEXT);
      } else if (SubType == VKSUB_USER) {
        charset = GB2312_CHARSET;
        face = KesmoFaceString(IDS_FACE_GB_USER);
      }
      break;
    case VKCODE_BLIB:
      charset = GB2312_CHARSET;
      face = KesmoFaceString(ardel ? IDS_FACE_BLIB_ARDEL : IDS_FACE_BLIB);
      break;
    case VKCODE_CORLIN:
      charset = GB2312_CHARSET;
      if (SubType <= VKSUB_CORLIN_C) face = KesmoFaceString(IDS_FACE_CORLIN_A + SubType);
      break;
    case VKCODE_EXTFONT:
      charset = SYMBOL_CHARSET;
      external = g_ExtFontTable.GetExtFont(SubType);
      face = external.c_str();
      break;
    case VKCODE_MONGOLIAN:
      charset = GB2312_CHARSET;
      face = KesmoFaceString(IDS_FACE_MONGOLIAN);
      break;
    default:
      break;
  }
  Charset = charset;
  CopyFace(Face, face);
}

int CKindFontSpec::ScaledSize() const {
  if (ScaleFrom == ScaleTo || ScaleFrom == 0) return Size;
  return Truncate(static_cast<double>(Size) * ScaleTo / ScaleFrom + 0.5);
}

int CKindFontSpec::Unscale(int v) const {
  if (ScaleFrom == ScaleTo || ScaleTo == 0) return v;
  return Truncate(static_cast<double>(v) * ScaleFrom / ScaleTo + 0.5);
}

namespace {
int TakeFirstFont(const LOGFONTA* found, const TEXTMETRICA*, DWORD, LPARAM data) {
  *reinterpret_cast<LOGFONTA*>(data) = *found;
  return 0;
}
}  // namespace

LOGFONTA CKindFontSpec::MakeLogFont(CDC* dc) const {
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  lf.lfCharSet = Charset;
  lf.lfPitchAndFamily = 0;
  CopyFace(lf.lfFaceName, Face);
  LOGFONTA found = lf;
  {
    MeasuringDC on(dc);
    EnumFontFamiliesExA(on->GetSafeHdc(), &lf, TakeFirstFont, reinterpret_cast<LPARAM>(&found), 0);
  }
  found.lfHeight = -ScaledSize();
  found.lfWidth = 0;
  return found;
}

void CKindFontSpec::CreateFonts(CDC* dc) {
  LOGFONTA lf = MakeLogFont(dc);
  Horizontal = CFontCache::Get(dc, lf, FALSE);
  VerticalFont = CFontCache::Get(dc, lf, TRUE);
}

BOOL CKindFontSpec::EnsureFonts(CDC* dc) {
  if (!Horizontal) CreateFonts(dc);
  return Horizontal != nullptr;
}

int CKindFontSpec::CodeWidth(CDC* dc, WORD code) {
  return EnsureFonts(dc) ? Horizontal->CharWidth(dc, Type, SubType, code) : 0;
}

int CKindFontSpec::Height(CDC* dc) { return EnsureFonts(dc) ? Horizontal->CellAscent + Horizontal->CellDescent : 0; }

BOOL CKindFontSpec::SetSize(int size) {
  if (Size == size) return FALSE;
  Size = size;
  return TRUE;
}

int CKindFontSpec::SetFace(const char* face) {
  char old[LF_FACESIZE];
  std::memcpy(old, Face, sizeof old);
  CopyFace(Face, face);
  return std::memcmp(old, Face, sizeof old) != 0;
}

BOOL CKindFontSpec::SetCharset(BYTE charset) {
  if (Charset == charset) return FALSE;
  Charset = charset;
  return TRUE;
}

// ---- CFontManager ----

CFontManager::CFontManager() { Reset(); }
CFontManager::~CFontManager() = default;

void CFontManager::Reset() {
  Specs.clear();
  m_kindIndex.fill(nullptr);
  DefaultSize = 200;
  NextSpecId = 0;
  Ascent = Descent = MaxCodeWidth = SpaceWidth = 0;
}

void CFontManager::SetDefaults(int textKind) {
  Reset();
  DefaultSize = PointsToPixels(14);
  static const struct {
    BYTE type, firstSub, lastSub;
  } kKinds[] = {
      {VKCODE_ASCII, 0, 0}, {VKCODE_WDBC, 0, 5},   {VKCODE_BLIB, 0, 0},
      {VKCODE_CORLIN, 0, 2}, {VKCODE_MONGOLIAN, 0, 3},
  };
  for (const auto& k : kKinds)
    for (int sub = k.firstSub; sub <= k.lastSub; ++sub)
      Specs[static_cast<size_t>(AddSpec(k.type, static_cast<BYTE>(sub)))]->Init(textKind, DefaultSize);
}

int CFontManager::AddSpec(BYTE type, BYTE subType) {
  auto spec = std::make_unique<CKindFontSpec>();
  spec->Id = NextSpecId++;
  spec->Type = type;
  spec->SubType = subType;
  // The newest font setting of a kind is the one nearest the end.
  if (CKindFontSpec** known = IndexOf(type, subType)) *known = spec.get();
  Specs.push_back(std::move(spec));
  return static_cast<int>(Specs.size()) - 1;
}

CKindFontSpec** CFontManager::IndexOf(BYTE type, BYTE subType) {
  if (type >= kIndexedTypes || subType >= kIndexedSubTypes) return nullptr;
  return &m_kindIndex[static_cast<size_t>(type * kIndexedSubTypes + subType)];
}

CKindFontSpec* CFontManager::FindSpec(BYTE type, BYTE subType) {
  CKindFontSpec** known = IndexOf(type, subType);
  // The kind asked for last is last already: nothing moves.
  if (known && *known && Specs.back().get() == *known) return *known;
  return FindAndMoveSpec(type, subType, known);
}

CKindFontSpec* CFontManager::FindAndMoveSpec(BYTE type, BYTE subType, CKindFontSpec** known) {
  CKindFontSpec* spec = known ? *known : nullptr;
  // The place of the hit, searched from the end: by the index's answer when
  // there is one, else by the kind.
  size_t i = Specs.size();
  if (spec) {
    while (i-- > 0 && Specs[i].get() != spec) {
    }
  } else {
    while (i-- > 0 && (Specs[i]->Type != type || Specs[i]->SubType != subType)) {
    }
  }
  if (i < Specs.size()) {
    if (i + 1 != Specs.size()) {
      std::unique_ptr<CKindFontSpec> hit = std::move(Specs[i]);
      std::move(Specs.begin() + static_cast<long>(i) + 1, Specs.end(), Specs.begin() + static_cast<long>(i));
      Specs.back() = std::move(hit);
    }
    spec = Specs.back().get();
    if (known) *known = spec;
    return spec;
  }
  if (type != VKCODE_EXTFONT) return nullptr;
  spec = Specs[static_cast<size_t>(AddSpec(type, subType))].get();
  spec->Init(0, DefaultSize);
  return spec;
}

void CFontManager::SetSpec(BYTE type, BYTE subType, int size, BYTE charset, const char* face, int scaleFrom,
                           int scaleTo) {
  CKindFontSpec* spec = FindSpec(type, subType);
  if (!spec) return;
  spec->Size = size;
  spec->Charset = charset;
  CopyFace(spec->Face, face);
  spec->ScaleFrom = scaleFrom < 2 ? 1 : scaleFrom;
  spec->ScaleTo = scaleTo < 2 ? 1 : scaleTo;
}

BOOL CFontManager::SetDefaultSize(int size) {
  if (DefaultSize == size) return FALSE;
  DefaultSize = size;
  return TRUE;
}

void CFontManager::RecomputeMetrics(CDC* dc) {
  Ascent = Descent = MaxCodeWidth = SpaceWidth = 0;
  for (const auto& spec : Specs) {
    spec->CreateFonts(dc);
    const CFontCacheEntry* h = spec->Horizontal;
    if (!h) continue;
    if (spec->Type == VKCODE_ASCII || spec->Type == VKCODE_WDBC || spec->Type == VKCODE_MONGOLIAN) {
      Ascent = std::max(Ascent, h->CellAscent);
      Descent = std::max(Descent, h->CellDescent);
    }
    if (spec->Type == VKCODE_WDBC && spec->SubType == VKSUB_CHINESE) MaxCodeWidth = std::max(MaxCodeWidth, h->CellWidth);
    if (spec->Type == VKCODE_ASCII && spec->SubType == 0) SpaceWidth = std::max(SpaceWidth, h->SpaceCharWidth);
  }
}

namespace {

// The display code a Mongolian code is measured by and how it joins its
// neighbours (VkCodeGetVaryCodeType's answer, 0 when the forms are hidden).
struct MongolianForm {
  WORD display;
  WORD join;
  bool hidden;  // shown unshaped, a little wider
};

__attribute__((always_inline)) inline MongolianForm MongolianFormOf(const tagVkCode& code, const tagVkCode* previous,
                                                                    const tagVkCode* next, BOOL hideVaryCode,
                                                                    BOOL printing) {
  if (hideVaryCode) return {VkCodeGetDisplayCode(code, 0), 0, true};
  const WORD t = VkCodeGetVaryCodeType(code, previous, next, printing, 0);
  WORD d = code.VaryCode;  // the shaped display code, as VkCodeGetDisplayCode(code, 1) gives it
  switch (t & 0xFF) {
    case 1: d = VkCodeGetDisplayCode(*previous, 1); break;
    case 2: d = VkCodeGetDisplayCode(*next, 1); break;
    case 3:
    case 4: d = VkCodeGetDisplayCode(code, 0); break;
    default:
      // A joined code whose partner is not beside it (a line broke the
      // pair) shows its nominal form, never its marker.
      if (code.VaryCode == VKVARY_MERGED_PREV || code.VaryCode == VKVARY_MERGED_NEXT) d = VkCodeGetDisplayCode(code, 0);
      break;
  }
  return {d, t, false};
}

// The space count of a Mongolian space shown with a width of its own, else 0.
inline int OwnSpace(WORD join) { return (join & 0xFF) == 4 ? (join >> 8) & 0x0F : 0; }

// The advance of a code of advance `cx` that joins as `join`: a glyph that
// stands for two codes gives three quarters of its width to its own code
// and a quarter to the other.
__attribute__((always_inline)) inline LONG JoinedAdvance(LONG cx, WORD join, bool hidden, int maxCodeWidth) {
  switch (join & 0xFF) {
    case 0: {
      const LONG quarter = cx / 4;
      if (join & 0x100) cx -= quarter;
      if (join & 0x200) cx -= quarter;
      break;
    }
    case 1:
    case 2: cx /= 4; break;
    default: break;
  }
  if (hidden) cx += maxCodeWidth / 12;
  return cx;
}

}  // namespace

template <class SpecOf>
__attribute__((always_inline)) inline SIZE CFontManager::MeasureWith(CDC* dc, const tagVkCode& code,
                                                                  const tagVkCode* previous, const tagVkCode* next,
                                                                  BOOL vertical, BOOL hideVaryCode, BOOL printing,
                                                                  SpecOf specOf) {
  SIZE size{MaxCodeWidth, Ascent + Descent};  // the default box
  const BYTE type = code.Type;
  if (type == VKCODE_CONTROL) {
    if (code.SubType == VKSUB_TAB) size.cx = std::max(4 * SpaceWidth, 1);
    return size;
  }
  WORD d = code.VaryCode;
  bool upright = false;
  MongolianForm form{d, 0, false};
  switch (type) {
    case VKCODE_WDBC:
      if (code.SubType != VKSUB_SYMBOL && code.SubType != VKSUB_VEXTSYMBOL) return size;
      upright = vertical && (code.Property & VKPROP_NOROTATE);
      break;
    case VKCODE_ASCII:
      upright = vertical && (code.Property & VKPROP_NOROTATE);
      break;
    case VKCODE_EXTFONT:
      break;
    case VKCODE_MONGOLIAN:
      form = MongolianFormOf(code, previous, next, hideVaryCode, printing);
      d = form.display;
      break;
    default:
      return size;  // B-library, Corlin, empty cells and unknown Types
  }

  CKindFontSpec* spec = specOf(type, code.SubType);
  if (!spec) return size;  // no font: the default box
  // The font setting's CodeWidth and Height, read from its font directly.
  CFontCacheEntry* font = spec->Horizontal;
  const int height = font->CellAscent + font->CellDescent;
  const int n = OwnSpace(form.join);
  const int width = n ? VkCodeGetSpaceWidth(printing, spec->Size, n) : font->ReadWidth(dc, spec->Type, spec->SubType, d);
  if (upright) {
    size.cx = height;  // an upright code advances by the font's height
    size.cy = width;
  } else {
    size.cx = width;
    size.cy = height;
  }
  size.cx = JoinedAdvance(size.cx, form.join, form.hidden, MaxCodeWidth);
  return size;
}

SIZE CFontManager::MeasureCode(CDC* dc, const tagVkCode& code, const tagVkCode* previous, const tagVkCode* next,
                               BOOL vertical, BOOL hideVaryCode, BOOL printing, CKindFontSpec* spec) {
  return MeasureWith(dc, code, previous, next, vertical, hideVaryCode, printing, [&](BYTE type, BYTE subType) {
    if (!spec) spec = FindSpec(type, subType);
    return spec && spec->EnsureFonts(dc) ? spec : nullptr;
  });
}

void CFontManager::MeasureAdvances(CDC* dc, const tagVkCode* cells, int from, int to, int end, BOOL vertical,
                                   BOOL hideVaryCode, BOOL printing, int* advances) {
  if (!cells || !advances || from >= to) return;
  // The kinds met in this run, with the place of the last code of each: a
  // kind whose fonts are made is found once and kept; one without fonts is
  // asked again at every stretch of its codes, as MeasureCode would ask at
  // every code.
  struct Kind {
    BYTE type, subType;
    CKindFontSpec* spec;  // null until found with its fonts made
    int lastUse;
  };
  constexpr int kMaxKinds = 16;
  Kind kinds[kMaxKinds];
  int kindCount = 0;
  signed char kindOf[kIndexedTypes * kIndexedSubTypes];
  std::memset(kindOf, -1, sizeof kindOf);
  bool byCode = false;  // more kinds than kept: the rest are found stretch by stretch
  // Measuring code by code moves each kind last when it is used: the kinds
  // end in the order of their last codes.
  const auto putInOrderOfUse = [&] {
    std::sort(kinds, kinds + kindCount, [](const Kind& a, const Kind& b) { return a.lastUse < b.lastUse; });
    for (int i = 0; i < kindCount; ++i) FindSpec(kinds[i].type, kinds[i].subType);
  };
  // The font setting of a kind whose last code so far is at `last`.
  const auto specOf = [&](BYTE type, BYTE subType, int last) -> CKindFontSpec* {
    if (byCode) {
      CKindFontSpec* spec = FindSpec(type, subType);
      return spec && spec->EnsureFonts(dc) ? spec : nullptr;
    }
    int k = -1;
    const bool indexed = type < kIndexedTypes && subType < kIndexedSubTypes;
    if (indexed) {
      k = kindOf[type * kIndexedSubTypes + subType];
    } else {
      for (int i = 0; i < kindCount && k < 0; ++i)
        if (kinds[i].type == type && kinds[i].subType == subType) k = i;
    }
    if (k < 0) {
      if (kindCount == kMaxKinds) {
        putInOrderOfUse();
        byCode = true;
        CKindFontSpec* spec = FindSpec(type, subType);
        return spec && spec->EnsureFonts(dc) ? spec : nullptr;
      }
      k = kindCount++;
      kinds[k] = Kind{type, subType, nullptr, last};
      if (indexed) kindOf[type * kIndexedSubTypes + subType] = static_cast<signed char>(k);
    }
    Kind& kind = kinds[k];
    kind.lastUse = last;
    if (kind.spec) return kind.spec;
    CKindFontSpec* spec = FindSpec(type, subType);
    if (!spec || !spec->EnsureFonts(dc)) return nullptr;
    kind.spec = spec;
    return spec;
  };
  // Stretch by stretch of codes of one Type and SubType: each stretch's
  // font setting, font and width table are found once, and its codes read
  // their widths from the table by their display codes.
  for (int at = from; at < to;) {
    const BYTE type = cells[at].Type, subType = cells[at].SubType;
    int stop = at + 1;
    while (stop < to && cells[stop].Type == type && cells[stop].SubType == subType) ++stop;
    int* out = advances + (at - from);
    const int n = stop - at;
    CKindFontSpec* spec = nullptr;
    switch (type) {
      case VKCODE_CONTROL:
        std::fill_n(out, n, subType == VKSUB_TAB ? std::max(4 * SpaceWidth, 1) : MaxCodeWidth);
        break;
      case VKCODE_WDBC:
      case VKCODE_ASCII:
      case VKCODE_EXTFONT: {
        if (type == VKCODE_WDBC && subType != VKSUB_SYMBOL && subType != VKSUB_VEXTSYMBOL) {
          std::fill_n(out, n, MaxCodeWidth);
          break;
        }
        if (!(spec = specOf(type, subType, stop - 1))) {
          std::fill_n(out, n, MaxCodeWidth);  // no font: the default box
          break;
        }
        CFontCacheEntry* font = spec->Horizontal;
        const int height = font->CellAscent + font->CellDescent;
        CFontCacheEntry::KindWidths widthOf(*font, dc, spec->Type, spec->SubType);
        // An upright code advances by the font's height.
        const bool turns = vertical && type != VKCODE_EXTFONT;
        for (int i = at; i < stop; ++i)
          out[i - at] = turns && (cells[i].Property & VKPROP_NOROTATE) ? height : widthOf(cells[i].VaryCode);
        break;
      }
      case VKCODE_MONGOLIAN: {
        if (!(spec = specOf(type, subType, stop - 1))) {
          std::fill_n(out, n, MaxCodeWidth);
          break;
        }
        CFontCacheEntry::KindWidths widthOf(*spec->Horizontal, dc, spec->Type, spec->SubType);
        for (int i = at; i < stop; ++i) {
          const MongolianForm form = MongolianFormOf(cells[i], i > 0 ? cells + i - 1 : nullptr,
                                                     i + 1 < end ? cells + i + 1 : nullptr, hideVaryCode, printing);
          const int spaces = OwnSpace(form.join);
          const int width = spaces ? VkCodeGetSpaceWidth(printing, spec->Size, spaces) : widthOf(form.display);
          out[i - at] = JoinedAdvance(width, form.join, form.hidden, MaxCodeWidth);
        }
        break;
      }
      default:
        std::fill_n(out, n, MaxCodeWidth);  // B-library, Corlin, empty cells and unknown Types
        break;
    }
    at = stop;
  }
  if (!byCode) putInOrderOfUse();
}
