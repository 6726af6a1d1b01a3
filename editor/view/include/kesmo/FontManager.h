#pragma once
// Display fonts: one font setting (face, size, character set) per
// (Type, SubType) of a cell, the process-wide cache of created fonts with their metrics and width tables,
// and the measuring of one code for line breaking and painting.
#include <array>
#include <memory>
#include <vector>

#include "platform/gdi.h"
#include "zentor/VkCode.h"

// Texts of the font choice.
#define IDS_FACE_GBK_DEFAULT 5032   // the default face of GBK text
#define IDS_FACE_BIG5_DEFAULT 5033  // the default face of other text (its Big5 bytes)
#define IDS_FACE_ASCII 5034
#define IDS_FACE_GB_VEXT 5035       // GB symbols of SubType 1 and 3
#define IDS_FACE_GB_USER 5036       // GB user-defined characters
#define IDS_FACE_BLIB 5037          // B-library characters
#define IDS_FACE_BLIB_ARDEL 5038    // B-library characters of Ardel text
#define IDS_FACE_CORLIN_A 5039
#define IDS_FACE_CORLIN_B 5040
#define IDS_FACE_CORLIN_C 5041
#define IDS_FACE_MONGOLIAN 5042
#define IDS_FACE_BLIB_PREFIX 5043   // a face beginning with it is a B-library face

// The texts above in code page 936 (empty when missing).
const char* KesmoFaceString(UINT id);

// A font as created for one LOGFONT, orientation and device resolution,
// with what was measured of it.  Owned by the font cache.
class CFontCacheEntry {
 public:
  CFontCacheEntry();
  virtual ~CFontCacheEntry();
  CFontCacheEntry(const CFontCacheEntry&) = delete;
  CFontCacheEntry& operator=(const CFontCacheEntry&) = delete;

  // Stores the key and creates the font from a working copy of the LOGFONT:
  // one leading at sign dropped from the face, turned by 2700 when vertical.
  // A horizontal entry reads its metrics on the DC (the screen's when
  // null).  FALSE when the font cannot be created.
  BOOL Init(CDC* dc, const LOGFONTA& logFont, BOOL vertical);
  // The width of a code in the table that serves the Type (built on first
  // use); CellWidth for a code outside it or a Type without a table.
  int CharWidth(CDC* dc, int type, int subType, WORD code);

  LOGFONTA LogFont;
  CFont Font;
  int IsTurned = 0;
  int ResolutionX = 0;  // LOGPIXELSX and LOGPIXELSY of the device: part of the key
  int ResolutionY = 0;
  int CellAscent = 0;
  int CellDescent = 0;
  int CellWidth = 0;
  int SpaceCharWidth = 0;
  int FirstChar = 0;  // tmFirstChar .. tmLastChar, the range of the external-font table
  int LastChar = -1;

  // The widths of one code range First .. Last, indexed by code - First.
  // Single-byte, or two-byte with leads and trails each running from the
  // bytes of First to those of Last: a two-byte code inside First .. Last
  // whose trail lies outside holds CellWidth, as a code outside the range
  // reads.
  struct WidthTable {
    WORD First;
    WORD Last;
    int TwoByte;
    std::vector<int> Widths;
  };
  std::vector<WidthTable> Tables;

 private:
  friend class CFontManager;  // measures through ReadWidth
  // CharWidth, inlined into the measuring of a code.
  inline int ReadWidth(CDC* dc, int type, int subType, WORD code);
  // The range whose table serves a Type and SubType (its place in
  // m_tableOfRange) with its codes; -1 for a kind without a table.
  inline int RangeOf(int type, int subType, WORD& first, WORD& last, int& twoByte) const;
  // The table of a range when built, else null.
  inline const WidthTable* TableOfRange(int range, WORD first, WORD last, int twoByte) const;
  const WidthTable* BuildTable(CDC* dc, WORD first, WORD last, int twoByte);
  // Builds the table of a range on the first code asked for of it; null
  // when it cannot be measured (asked again next time).
  __attribute__((noinline)) const WidthTable* NewTable(CDC* dc, int range, WORD first, WORD last, int twoByte);

  // The widths of one Type and SubType's codes as CharWidth reads them,
  // for a run of codes of that kind: the kind's table is found once and
  // read by the code.
  class KindWidths {
   public:
    KindWidths(CFontCacheEntry& font, CDC* dc, int type, int subType);
    inline int operator()(WORD code);

   private:
    // A code outside the table, or the first of the range before its table.
    __attribute__((noinline)) int Outside(WORD code);
    CFontCacheEntry& m_font;
    CDC* m_pDC;
    const int* m_widths = nullptr;  // the table's, by code - m_first; null before it is built
    unsigned m_count = 0;
    WORD m_first = 0, m_last = 0;
    int m_twoByte = 0;
    int m_range = -1;
  };

  // The place in Tables of the table of each range (ASCII, GB symbols,
  // external font, Mongolian) once built, -1 before: a width is then read
  // without searching the tables.
  int m_tableOfRange[4] = {-1, -1, -1, -1};
};

// The fonts of the process, most recently used last; never evicted.
class CFontCache {
 public:
  CFontCache();
  virtual ~CFontCache();
  CFontCache(const CFontCache&) = delete;
  CFontCache& operator=(const CFontCache&) = delete;

  static CFontCache& Instance();
  // The process cache's entry for the LOGFONT's 60 bytes, the orientation
  // and the resolution of the DC (the screen's when null); made when
  // missing.  Null when the font cannot be created.
  static CFontCacheEntry* Get(CDC* dc, const LOGFONTA& logFont, BOOL vertical);
  CFontCacheEntry* Lookup(CDC* dc, const LOGFONTA& logFont, BOOL vertical);

  std::vector<std::unique_ptr<CFontCacheEntry>> Entries;
};

// The font of one Type and SubType of cell.
class CKindFontSpec {
 public:
  CKindFontSpec();
  virtual ~CKindFontSpec();

  // Face and character set for the text kind, the size, and the scale
  // (1080, 1440) for Mongolian, else none.
  void Init(int textKind, int size);
  void SelectFace(int textKind);
  // Takes the fonts of both orientations from the cache.
  void CreateFonts(CDC* dc);
  LOGFONTA MakeLogFont(CDC* dc) const;
  // Makes the fonts when they are missing; FALSE when no font can be made.
  BOOL EnsureFonts(CDC* dc);
  // The width of a display code; 0 when no font can be made.
  int CodeWidth(CDC* dc, WORD code);
  // Ascent and descent of the font; 0 when no font can be made.  Both make
  // the fonts first when they are missing.
  int Height(CDC* dc = nullptr);
  BOOL SetSize(int size);
  int SetFace(const char* face);
  BOOL SetCharset(BYTE charset);
  // The size the font is made with, and a length of it back unscaled.
  int ScaledSize() const;
  int Unscale(int v) const;

  int Id = 0;
  BYTE Type = 0;
  BYTE SubType = 0;
  int Size = 0;
  int ScaleFrom = 1;
  int ScaleTo = 1;
  BYTE Charset = 0;
  char Face[LF_FACESIZE];  // at most 31 bytes, cut at a character boundary
  CFontCacheEntry* Horizontal = nullptr;    // not owned
  CFontCacheEntry* VerticalFont = nullptr;  // not owned
};

class CFontManager {
 public:
  CFontManager();
  virtual ~CFontManager();
  CFontManager(const CFontManager&) = delete;
  CFontManager& operator=(const CFontManager&) = delete;

  void Reset();
  // The font settings of a text of this kind, 14 points in size.
  void SetDefaults(int textKind);
  int AddSpec(BYTE type, BYTE subType);
  // Searched from the end, a hit moved last; a missing Type 6 one is made.
  CKindFontSpec* FindSpec(BYTE type, BYTE subType);
  // Sets the fields of a kind's font setting; nothing when FindSpec finds none.
  void SetSpec(BYTE type, BYTE subType, int size, BYTE charset, const char* face, int scaleFrom, int scaleTo);
  BOOL SetDefaultSize(int size);
  void RecomputeMetrics(CDC* dc);
  // The advance along the line (cx) and the size across it (cy) of a code
  // between its neighbours (either may be null).
  SIZE MeasureCode(CDC* dc, const tagVkCode& code, const tagVkCode* previous, const tagVkCode* next, BOOL vertical,
                   BOOL hideVaryCode, BOOL printing, CKindFontSpec* spec);

  // The advances (MeasureCode's cx) of codes from .. to - 1 of `cells` into
  // advances[0 .. to - from - 1], code i between cells[i - 1] (when i > 0)
  // and cells[i + 1] (when i + 1 < end).  The font settings end in the
  // order that measuring each code in turn leaves them in.
  void MeasureAdvances(CDC* dc, const tagVkCode* cells, int from, int to, int end, BOOL vertical, BOOL hideVaryCode,
                       BOOL printing, int* advances);

  int GetMaxCodeWidth() const { return MaxCodeWidth; }
  int GetLineHeight() const { return Ascent + Descent; }
  int GetAscent() const { return Ascent; }

  std::vector<std::unique_ptr<CKindFontSpec>> Specs;
  int DefaultSize = 200;
  int Ascent = 0;
  int Descent = 0;
  int MaxCodeWidth = 0;
  int SpaceWidth = 0;
  int NextSpecId = 0;

 private:
  // FindSpec's answer for each Type below 8 and SubType below 16, null until
  // asked, so that measuring a code finds its font setting by one array
  // read.  Reset, AddSpec and FindSpec, the members that change Specs, keep
  // it true; other kinds are searched in Specs.
  static constexpr int kIndexedTypes = 8, kIndexedSubTypes = 16;
  std::array<CKindFontSpec*, kIndexedTypes * kIndexedSubTypes> m_kindIndex{};
  CKindFontSpec** IndexOf(BYTE type, BYTE subType);
  // FindSpec past its first step: searches Specs, moves the hit last, makes
  // a missing Type 6 font setting.
  __attribute__((noinline)) CKindFontSpec* FindAndMoveSpec(BYTE type, BYTE subType, CKindFontSpec** known);
  // MeasureCode with the font setting of a kind from specOf(type, subType):
  // null for the default box, else one with its fonts made.
  template <class SpecOf>
  SIZE MeasureWith(CDC* dc, const tagVkCode& code, const tagVkCode* previous, const tagVkCode* next, BOOL vertical,
                   BOOL hideVaryCode, BOOL printing, SpecOf specOf);
};

// Points to pixels of the screen: MulDiv(points, LOGPIXELSY, 72).
int PointsToPixels(int points);
