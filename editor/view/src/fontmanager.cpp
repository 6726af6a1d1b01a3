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
    for (int lead = first >> 8; lead <= last >> 8; ++lead) {
      for (int trail = first & 0xFF; trail <= (last & 0xFF); ++trail) {
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        SIZE size{0, 0};
        if (!GetTextExtentPoint32A(on->GetSafeHdc(), pair, 2, &size)) return nullptr;
        t.Widths.push_back(size.cx);
      }
    }
  }
  Tables.push_back(std::move(t));
  return &Tables.back();
}

__attribute__((always_inline)) inline int CFontCacheEntry::ReadWidth(CDC* dc, int type, int subType, WORD code) {
  WORD first = 0, last = 0;
  int twoByte = 0;
  int range = 0;  // the place of the range's table in m_tableOfRange
  switch (type) {
    case VKCODE_ASCII:
      first = 32;
      last = 126;
      break;
    case VKCODE_WDBC:
      if (subType != VKSUB_SYMBOL && subType != VKSUB_VEXTSYMBOL) return CellWidth;
      first = kGbSymbolFirst;
      last = kGbSymbolLast;
      twoByte = 1;
      range = 1;
      break;
    case VKCODE_EXTFONT:
      if (LastChar < FirstChar) return CellWidth;  // a font without a range has no table
      first = static_cast<WORD>(FirstChar);
      last = static_cast<WORD>(LastChar);
      range = 2;
      break;
    case VKCODE_MONGOLIAN:
      first = kMongolianFirst;
      last = kMongolianLast;
      twoByte = 1;
      range = 3;
      break;
    default:
      return CellWidth;
  }
  size_t index;
  if (!twoByte) {
    if (code < first || code > last) return CellWidth;
    index = static_cast<size_t>(code - first);
  } else {
    const int lead = code >> 8, trail = code & 0xFF;
    const int firstLead = first >> 8, firstTrail = first & 0xFF, lastTrail = last & 0xFF;
    if (lead < firstLead || lead > (last >> 8) || trail < firstTrail || trail > lastTrail) return CellWidth;
    index = static_cast<size_t>((lead - firstLead) * (lastTrail - firstTrail + 1) + trail - firstTrail);
  }
  const int built = m_tableOfRange[range];
  const size_t at = static_cast<size_t>(built);
  if (built < 0 || at >= Tables.size() || Tables[at].First != first || Tables[at].Last != last ||
      Tables[at].TwoByte != twoByte)
    return WidthInNewTable(dc, range, first, last, twoByte, index);
  return Tables[at].Widths[index];
}

int CFontCacheEntry::WidthInNewTable(CDC* dc, int range, WORD first, WORD last, int twoByte, size_t index) {
  const WidthTable* table = BuildTable(dc, first, last, twoByte);
  if (!table) return CellWidth;  // not kept: asked again next time
  m_tableOfRange[range] = static_cast<int>(table - Tables.data());
  return table->Widths[index];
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
  WORD d = code.VaryCode;  // the shaped display code, as VkCodeGetDisplayCode(code, 1) gives it
  bool upright = false;
  bool hide = false;
  WORD t = 0;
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
      if (hideVaryCode) {
        d = VkCodeGetDisplayCode(code, 0);
        hide = true;
        break;
      }
      t = VkCodeGetVaryCodeType(code, previous, next, printing, 0);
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
      break;
    default:
      return size;  // B-library, Corlin, empty cells and unknown Types
  }

  CKindFontSpec* spec = specOf(type, code.SubType);
  if (!spec) return size;  // no font: the default box
  // The font setting's CodeWidth and Height, read from its font directly.
  CFontCacheEntry* font = spec->Horizontal;
  const int height = font->CellAscent + font->CellDescent;
  const int n = (t & 0xFF) == 4 ? (t >> 8) & 0x0F : 0;  // a Mongolian space of its own width
  const int width = n ? VkCodeGetSpaceWidth(printing, spec->Size, n) : font->ReadWidth(dc, spec->Type, spec->SubType, d);
  if (upright && (t & 0xFF) != 4) {
    size.cx = height;  // an upright code advances by the font's height
    size.cy = width;
  } else {
    size.cx = width;
    size.cy = height;
  }

  // A glyph that stands for two codes gives three quarters of its width to
  // its own code and a quarter to the other.
  switch (t & 0xFF) {
    case 0: {
      const LONG quarter = size.cx / 4;
      if (t & 0x100) size.cx -= quarter;
      if (t & 0x200) size.cx -= quarter;
      break;
    }
    case 1:
    case 2: size.cx /= 4; break;
    default: break;
  }
  if (hide) size.cx += MaxCodeWidth / 12;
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
  // asked again at every code, as MeasureCode does.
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
  bool byCode = false;  // more kinds than kept: the rest are found code by code
  int at = from;
  // Measuring code by code moves each kind last when it is used: the kinds
  // end in the order of their last codes.
  const auto putInOrderOfUse = [&] {
    std::sort(kinds, kinds + kindCount, [](const Kind& a, const Kind& b) { return a.lastUse < b.lastUse; });
    for (int i = 0; i < kindCount; ++i) FindSpec(kinds[i].type, kinds[i].subType);
  };
  const auto specOf = [&](BYTE type, BYTE subType) -> CKindFontSpec* {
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
      kinds[k] = Kind{type, subType, nullptr, at};
      if (indexed) kindOf[type * kIndexedSubTypes + subType] = static_cast<signed char>(k);
    }
    Kind& kind = kinds[k];
    kind.lastUse = at;
    if (kind.spec) return kind.spec;
    CKindFontSpec* spec = FindSpec(type, subType);
    if (!spec || !spec->EnsureFonts(dc)) return nullptr;
    kind.spec = spec;
    return spec;
  };
  for (; at < to; ++at)
    advances[at - from] = MeasureWith(dc, cells[at], at > 0 ? cells + at - 1 : nullptr,
                                      at + 1 < end ? cells + at + 1 : nullptr, vertical, hideVaryCode, printing, specOf)
                              .cx;
  if (!byCode) putInOrderOfUse();
}
