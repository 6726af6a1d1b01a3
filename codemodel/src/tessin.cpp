// The Tessin text reader and writer.
#include "zentor/VkTessin.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mngbind.h"
#include "platform/memory.h"
#include "tessinpath.h"
#include "textkind.h"
#include "platform/memory.h"
#include "zentor/VkClassify.h"
#include "zentor/VkExtFont.h"
#include "zentor/VkGlobal.h"

namespace {

const BYTE SO = 0x0E;
const BYTE SI = 0x0F;

// Lead pairs of the Ardel forms, in GBK text and in GB2312 text.
const unsigned kArdelBLibGBK = 0x8139, kArdelBLibGB2312 = 0xFAA0;
const unsigned kArdelMngGBK = 0x8138, kArdelMngGB2312 = 0xFAA1;

// Byte 5 of a Mongolian escape: 0x21 says that 0x20 was added to the low byte
// of the Unicode value (the writer always adds it), 0x20 that it was not.
const BYTE kMngOffsetMark = 0x21;
const BYTE kMngNoOffsetMark = 0x20;

struct TextKind {
  bool tessin, ardel, gbk;
  explicit TextKind(int kind)
      : tessin(zentor::IsTessinKind(kind)), ardel(zentor::IsArdelKind(kind)), gbk(zentor::IsGBKKind(kind)) {}
};

bool between(unsigned v, unsigned first, unsigned last) { return v >= first && v <= last; }

// The byte that carries the variation selector of a Mongolian code: 0x20 for
// none, 0x2B-0x2D for FVS1-FVS3.
bool isSelectorByte(unsigned b) { return b == 0x20 || between(b, 0x2B, 0x2D); }

// A Mongolian cell has a form only when every field is one the reader takes back.
bool isWritableMongolian(const tagVkCode& code) {
  unsigned selector = code.Code >> 8, inner = code.Code & 0xFF;
  return code.Script <= VKSCRIPT_MANCHU && (selector == 0 || between(selector, 0x0B, 0x0D)) && inner <= 0xAF;
}

// Reads the fields of a Mongolian escape (SO FC t FF s mark f uh ul SI).
// False when a field is outside what the writer produces.
bool readMongolianEscape(const BYTE* b, tagVkCode& code) {
  if (b[2] != 0x01 || !between(b[4], 0x01, 0x04) || !isSelectorByte(b[6])) return false;
  int unicode = b[7] << 8 | b[8];
  if (b[5] != kMngNoOffsetMark) unicode -= 0x20;
  if (!between(static_cast<unsigned>(unicode), 0x1800, 0x18AF) || !zentor::IsMngCodeLibraryBound()) return false;
  code.Type = static_cast<BYTE>(b[2] + 6);
  code.Script = static_cast<BYTE>(b[4] - 1);
  WORD inner = zentor::MngUNICodeToInnerCode(static_cast<WORD>(unicode)) & 0xFF;
  code.Code = static_cast<WORD>((b[6] - 0x20) << 8 | inner);
  return true;
}

// Reads the fields of an Ardel Mongolian form (lead pair, FF t FF s f g).
bool readArdelMongolian(const BYTE* b, tagVkCode& code) {
  if (b[3] != 0x01 || !between(b[5], 0x01, 0x04) || !isSelectorByte(b[6]) || !between(b[7], 0x20, 0xCF))
    return false;
  code.Type = static_cast<BYTE>(b[3] + 6);
  code.Script = static_cast<BYTE>(b[5] - 1);
  code.Code = static_cast<WORD>((b[6] - 0x20) << 8 | (b[7] - 0x20));
  return true;
}

// One double-byte pair (or an Ardel form that starts with its lead pair).
int readDoubleByte(const TextKind& kind, const BYTE* b, int avail, tagVkCode& code, int& consumed) {
  if (avail < 2) return VKTEXT_RESULT_FAILED;  // a lone lead byte at the end
  const WORD c = static_cast<WORD>(b[0] << 8 | b[1]);
  consumed = 2;
  int area = -1;
  if (VkIsWDBCChinese(c, kind.gbk))
    area = VKSUB_CHINESE;
  else if (VkIsWDBCSymbol(c, kind.gbk, kind.tessin))
    area = VKSUB_SYMBOL;
  else if (VkIsWDBCVExtSymbol(c, kind.gbk, kind.tessin))
    area = VKSUB_VEXTSYMBOL;
  else if (VkIsWDBCVExtChinese(c, kind.gbk, kind.tessin))
    area = VKSUB_VEXTCHINESE;
  else if (VkIsWDBCUser(c, kind.gbk, kind.tessin))
    area = VKSUB_USER;
  if (area >= 0) {
    code.Type = VKCODE_WDBC;
    code.SubType = static_cast<BYTE>(area);
    code.Code = c;
    return VKTEXT_RESULT_COMPLETE;
  }
  if (kind.ardel && c == (kind.gbk ? kArdelBLibGBK : kArdelBLibGB2312) && avail >= 4) {
    code.Type = VKCODE_BLIB;
    code.Code = static_cast<WORD>(b[2] << 8 | b[3]);
    consumed = 4;
    return VKTEXT_RESULT_COMPLETE;
  }
  if (kind.ardel && c == (kind.gbk ? kArdelMngGBK : kArdelMngGB2312) && avail >= 8 && readArdelMongolian(b, code)) {
    consumed = 8;
    return VKTEXT_RESULT_COMPLETE;
  }
  // Kept as an invalid code, so that no text is lost.
  code.Type = VKCODE_WDBC;
  code.SubType = VKSUB_INVALID;
  code.Code = c;
  code.Script = 0;
  return VKTEXT_RESULT_FAILED;
}

// The symbol code of an external-font escape with a name of n bytes.
WORD extFontCode(const BYTE* b, int n) {
  return static_cast<WORD>((b[n + 3] & 0x3F) | (b[n + 4] & 0x3F) << 6 | (b[n + 5] & 0x0F) << 12);
}

// An escape sequence of Tessin text; b[0] is SO.  An unknown or malformed
// sequence leaves the cell empty and takes only the SO.
int readEscape(const BYTE* b, int avail, tagVkCode& code, int& consumed, CVkExtFontTable* fontTable) {
  if (avail >= 2 && b[1] == 0xFC) {
    if (avail < 10) return VKTEXT_RESULT_FAILED;  // cut off by the end of the text
    if (b[3] == 0xFF && b[9] == SI && readMongolianEscape(b, code)) {
      consumed = 10;
      return VKTEXT_RESULT_COMPLETE;
    }
    return VKTEXT_RESULT_COMPLETE;  // unknown sequence
  }
  // The external-font escape is the only one that may be shorter than 8
  // bytes: SO FE 80 c1 c2 c3 SI, with an empty name, is 7.
  if (avail >= 3 && b[1] == 0xFE && (b[2] & 0x80)) {
    const int n = b[2] & 0x7F;
    if (n > VKEXTFONT_MAXNAME) return VKTEXT_RESULT_COMPLETE;  // unknown sequence
    if (avail < n + 7) return VKTEXT_RESULT_FAILED;
    if (std::memchr(b + 3, 0, static_cast<size_t>(n))) return VKTEXT_RESULT_COMPLETE;  // unknown sequence
    consumed = n + 7;
    char name[VKEXTFONT_MAXNAME + 1];
    std::memcpy(name, b + 3, static_cast<size_t>(n));
    name[n] = 0;
    // Without a table, or with a full one, the symbol cannot be addressed:
    // it is dropped.
    const int index = fontTable ? fontTable->AddExtFont(name) : -1;
    if (index < 0 || index > 0xFF) return VKTEXT_RESULT_FAILED;
    code.Type = VKCODE_EXTFONT;
    code.SubType = static_cast<BYTE>(index);
    code.Code = extFontCode(b, n);
    return VKTEXT_RESULT_COMPLETE;
  }
  if (avail < 8) return VKTEXT_RESULT_FAILED;
  if (b[7] == SI && b[1] == 0xFF && b[2] == 0xF0 && b[3] == 0xFF && between(b[4], 0x02, 0x04)) {
    code.Type = VKCODE_CORLIN;
    code.SubType = static_cast<BYTE>(b[4] - 2);
    code.Code = static_cast<WORD>(b[5] << 8 | b[6]);
    consumed = 8;
    return VKTEXT_RESULT_COMPLETE;
  }
  if (b[7] == SI && b[1] == 0xFF && b[2] == 0xF0 && b[3] == 0xFE) {
    code.Type = VKCODE_BLIB;
    code.Code = static_cast<WORD>(b[5] << 8 | b[6]);
    consumed = 8;
    return VKTEXT_RESULT_COMPLETE;
  }
  return VKTEXT_RESULT_COMPLETE;  // unknown sequence: the paragraph and glyph escapes among them
}

int readOne(int textKind, const BYTE* text, int length, int pos, tagVkCode& code, int& consumed,
            CVkExtFontTable* fontTable) {
  if (!text && length > 0) return VKTEXT_RESULT_FAILED;
  if (length < 0 || pos < 0) return VKTEXT_RESULT_FAILED;
  if (pos >= length) return VKTEXT_RESULT_COMPLETE;
  const TextKind kind(textKind);
  const BYTE* b = text + pos;
  const int avail = length - pos;
  const BYTE c = b[0];
  if (between(c, 0x20, 0x7E)) {
    code.Type = VKCODE_ASCII;
    code.Code = c;
    return VKTEXT_RESULT_COMPLETE;
  }
  if (between(c, 0x81, 0xFE)) return readDoubleByte(kind, b, avail, code, consumed);
  if (c == 0x09) {
    code.Type = VKCODE_CONTROL;
    code.SubType = VKSUB_TAB;
    return VKTEXT_RESULT_COMPLETE;
  }
  if (c == 0x0A || c == 0x0D) {
    code.Type = VKCODE_CONTROL;
    code.SubType = VKSUB_LINEBREAK;
    if (avail < 2) return VKTEXT_RESULT_FAILED;  // the pair may be incomplete
    if (b[1] == 0x0A || (b[1] == 0x0D && kind.tessin)) consumed = 2;
    return VKTEXT_RESULT_COMPLETE;
  }
  if (c == SO && kind.tessin) return readEscape(b, avail, code, consumed, fontTable);
  return VKTEXT_RESULT_COMPLETE;  // a byte that encodes nothing
}

// The external font names the writer asks for: straight from the table each
// time, or, through one conversion of many cells, each name fetched once.
class FontNames {
 public:
  FontNames(CVkExtFontTable* table, bool remember) : table_(table), remember_(remember) {}
  CVkExtFontTable* table() const { return table_; }
  const std::string& at(int index) {
    if (!remember_) return scratch_ = table_->GetExtFont(index);
    const size_t i = static_cast<size_t>(index);
    if (i >= names_.size()) {
      names_.resize(i + 1);
      known_.resize(i + 1, false);
    }
    if (!known_[i]) {
      names_[i] = table_->GetExtFont(index);
      known_[i] = true;
    }
    return names_[i];
  }

 private:
  CVkExtFontTable* table_;
  bool remember_;
  std::string scratch_;
  std::vector<std::string> names_;
  std::vector<bool> known_;
};

// Builds the form of one cell into `out`; returns its length.
int formOf(const TextKind& kind, const tagVkCode& code, FontNames& fonts, BYTE* out) {
  CVkExtFontTable* const fontTable = fonts.table();
  const BYTE hi = static_cast<BYTE>(code.Code >> 8), lo = static_cast<BYTE>(code.Code & 0xFF);
  switch (code.Type) {
    case VKCODE_CONTROL:
      if (code.SubType == VKSUB_LINEBREAK) {
        out[0] = 0x0D;
        out[1] = 0x0A;
        return 2;
      }
      if (code.SubType == VKSUB_TAB) {
        out[0] = 0x09;
        return 1;
      }
      return 0;
    case VKCODE_ASCII:
      out[0] = lo;
      return 1;
    case VKCODE_WDBC:
      // In Ardel text an invalid pair that is a lead pair (what is left of a
      // cut-off form) would read back as the start of a form: it has none.
      if (kind.ardel && code.SubType == VKSUB_INVALID &&
          (code.Code == (kind.gbk ? kArdelBLibGBK : kArdelBLibGB2312) ||
           code.Code == (kind.gbk ? kArdelMngGBK : kArdelMngGB2312)))
        return 0;
      out[0] = hi;
      out[1] = lo;
      return 2;
    case VKCODE_BLIB:
      if (kind.tessin) {
        const BYTE form[] = {SO, 0xFF, 0xF0, 0xFE, 0x01, hi, lo, SI};
        std::memcpy(out, form, sizeof form);
        return sizeof form;
      }
      if (kind.ardel) {
        const unsigned lead = kind.gbk ? kArdelBLibGBK : kArdelBLibGB2312;
        const BYTE form[] = {static_cast<BYTE>(lead >> 8), static_cast<BYTE>(lead & 0xFF), hi, lo};
        std::memcpy(out, form, sizeof form);
        return sizeof form;
      }
      return 0;
    case VKCODE_CORLIN:
      // Only sub-libraries A-C have a form.
      if (kind.tessin && code.SubType <= VKSUB_CORLIN_C) {
        const BYTE form[] = {SO, 0xFF, 0xF0, 0xFF, static_cast<BYTE>(code.SubType + 2), hi, lo, SI};
        std::memcpy(out, form, sizeof form);
        return sizeof form;
      }
      return 0;
    case VKCODE_EXTFONT: {
      // A symbol whose index is outside the table, or whose name is longer
      // than an escape can hold, has no form.
      if (!kind.tessin || !fontTable || code.SubType >= fontTable->GetExtFontCount()) return 0;
      const std::string& name = fonts.at(code.SubType);
      const int n = static_cast<int>(name.size());
      if (n > VKEXTFONT_MAXNAME) return 0;
      out[0] = SO;
      out[1] = 0xFE;
      out[2] = static_cast<BYTE>(0x80 | n);
      std::memcpy(out + 3, name.data(), name.size());
      out[n + 3] = static_cast<BYTE>(0x40 | (code.Code & 0x3F));
      out[n + 4] = static_cast<BYTE>(0x40 | ((code.Code >> 6) & 0x3F));
      out[n + 5] = static_cast<BYTE>(0x70 | ((code.Code >> 12) & 0x0F));
      out[n + 6] = SI;
      return n + 7;
    }
    case VKCODE_MONGOLIAN: {
      if (!isWritableMongolian(code)) return 0;
      const BYTE script = static_cast<BYTE>(code.Script + 1);
      const BYTE selector = static_cast<BYTE>(hi + 0x20);
      if (kind.tessin) {
        if (!zentor::IsMngCodeLibraryBound()) return 0;
        const WORD unicode = zentor::MngInnerCodeToUNICode(lo);
        const BYTE form[] = {SO,       0xFC,           0x01,         0xFF, script, kMngOffsetMark,
                             selector, static_cast<BYTE>(unicode >> 8), static_cast<BYTE>((unicode & 0xFF) + 0x20),
                             SI};
        std::memcpy(out, form, sizeof form);
        return sizeof form;
      }
      if (kind.ardel) {
        const unsigned lead = kind.gbk ? kArdelMngGBK : kArdelMngGB2312;
        const BYTE form[] = {static_cast<BYTE>(lead >> 8), static_cast<BYTE>(lead & 0xFF), 0xFF, 0x01, 0xFF,
                             script, selector, static_cast<BYTE>(lo + 0x20)};
        std::memcpy(out, form, sizeof form);
        return sizeof form;
      }
      return 0;
    }
    default:
      return 0;
  }
}

// ---- The loops over whole texts ----------------------------------------------
// One loop for each direction serves both the general per-cell path and the
// fast one: they differ only in how one cell is read or written.

// `read(pos, slot, consumed)` decodes the character at pos into the slot.
// `run(pos, slots, room, dropped)` may first read a run of characters into
// at most room slots: it moves pos past them, adds the bytes that gave no
// cell to dropped and gives the number of cells (the general path reads no
// runs).  The bytes that give no cell are counted into *dropped when given.
template <typename ReadCell, typename ReadRun>
int RevConvertWith(const char* text, int length, HGLOBAL& codes, int& count, int* dropped, ReadCell read,
                   ReadRun run) {
  codes = nullptr;
  count = 0;
  if (dropped) *dropped = 0;
  if (length == 0) return 1;
  if (length < 0 || !text) return 0;
  // The block is held locked while it fills and freed by its owner when
  // anything throws.
  CGlobalBlock block;
  void* locked = nullptr;
  int capacity = 0, granule = 0, cells = 0, lost = 0;
  const int step = length / 2 > 0 ? length / 2 : 4096;
  for (int pos = 0; pos < length;) {
    if (cells + 1 > capacity)
      VkGlobalSetBufferSize(block.Handle(), locked, capacity, granule, cells + 1, step, sizeof(tagVkCode), 0);
    // A run stops where the block is full, so that the block grows just
    // where it grows reading cell by cell; the character after it is read
    // alone.
    cells += run(pos, static_cast<tagVkCode*>(locked) + cells, capacity - cells, lost);
    if (pos >= length || cells + 1 > capacity) continue;
    tagVkCode* slot = static_cast<tagVkCode*>(locked) + cells;
    int consumed = 1;
    read(pos, *slot, consumed);
    if (slot->Type != VKCODE_NONE)
      ++cells;
    else
      lost += consumed;
    pos += consumed;
  }
  // An empty cell read last carries derived fields (an empty cell counts as
  // upright): cleared, so that the block is zero behind the cells.
  if (cells < capacity) std::memset(static_cast<void*>(static_cast<tagVkCode*>(locked) + cells), 0, sizeof(tagVkCode));
  GlobalUnlock(block.Get());
  codes = block.Release();
  count = cells;
  if (dropped) *dropped = lost;
  return 1;
}

// `write(buffer, size, pos, code, written)` behaves as VkCodeWriteToText.
template <typename WriteCell>
int ConvertWith(const tagVkCode* codes, int count, HGLOBAL& text, int& length, WriteCell write) {
  text = nullptr;
  length = 0;
  if (!codes || count <= 0) return 0;
  CGlobalBlock block;  // freed on every way out but the last
  void* locked = nullptr;
  int capacity = 0, granule = 0;
  // Grow by two bytes a cell, within what an int can count.
  const int step = count > (1 << 28) ? (1 << 29) : 2 * count;
  int result = 0, used = 0;
  for (int i = 0; i < count; ++i) {
    // (The block is left as it is while it is large enough.)
    if (used + 1 > capacity) VkGlobalSetBufferSize(block.Handle(), locked, capacity, granule, used + 1, step, 1, 0);
    result = 1;
    const tagVkCode& code = codes[i];
    if (code.Type == VKCODE_NONE) continue;
    int written = 0;
    int r = write(static_cast<char*>(locked), capacity - 1, used, code, written);
    if (r == VKTEXT_RESULT_FAILED && written > 0 && used + written > capacity - 1) {
      // Too small: grow for this one form and write it again.
      if (used > 0x7FFFFFFF - VKTEXT_MAXFORM - 1) return 0;
      VkGlobalSetBufferSize(block.Handle(), locked, capacity, granule, used + written + 1, step, 1, 0);
      r = write(static_cast<char*>(locked), capacity - 1, used, code, written);
    }
    if (r != VKTEXT_RESULT_COMPLETE) return 0;
    used += written;
  }
  GlobalUnlock(block.Get());
  text = block.Release();
  length = used;
  return result;
}

// Places a form of n bytes at pos of the buffer as VkCodeWriteToText does.
int PlaceForm(const BYTE* form, int n, char* buffer, int size, int pos, int& written) {
  written = n;
  if (n == 0) return VKTEXT_RESULT_COMPLETE;
  if (!buffer || static_cast<long long>(pos) + n > size) return VKTEXT_RESULT_FAILED;
  std::memcpy(buffer + pos, form, static_cast<size_t>(n));
  return VKTEXT_RESULT_COMPLETE;
}

// ---- The fast path -------------------------------------------------------------
// Most characters of a text are a printable ASCII byte, a GBK pair or a
// Mongolian escape, whose cells depend on nothing but their bytes (and, for
// Mongolian, on the bound library).  Their cells and forms are learnt once
// from the general path and then copied; everything else goes the general
// way.  Tables hold only what the general path gave, so the two cannot part.

// Every field of a cell before Attribute, which the reader keeps.
constexpr size_t kCellBody = offsetof(tagVkCode, Attribute);
static_assert(kCellBody + sizeof(WORD) == sizeof(tagVkCode), "Attribute ends the cell");

void PutBody(tagVkCode& code, const tagVkCode& from) { std::memcpy(static_cast<void*>(&code), &from, kCellBody); }

// The text kind word of Tessin text or plain text, GBK or GB2312.
int KindWord(bool tessin, bool gbk) { return VKTEXT_VALID | (tessin ? VKTEXT_TESSIN : 0) | (gbk ? VKTEXT_GBK : 0); }

// The general reader on a few bytes of their own.
int Learn(int textKind, const BYTE* bytes, int n, tagVkCode& cell, int& consumed) {
  consumed = 1;
  cell = tagVkCode{};
  return zentor::ReadCellGeneral(textKind, reinterpret_cast<const char*>(bytes), n, 0, cell, consumed, nullptr);
}

// True when the general reader took all n bytes as one complete character.
bool ReadWhole(int textKind, const BYTE* bytes, int n, tagVkCode& cell) {
  int consumed = 1;
  return Learn(textKind, bytes, n, cell, consumed) == VKTEXT_RESULT_COMPLETE && consumed == n;
}

// The cells of the bytes that are read alone (printable ASCII, tab, bytes
// that encode nothing), and of CR and LF by the byte after them, in Tessin
// text or other text.
struct ByteCells {
  tagVkCode cell[256];
  bool alone[256];
  tagVkCode lineBreak[2][256];  // CR, LF
  BYTE lineBreakTaken[2][256];  // bytes consumed
  explicit ByteCells(bool tessin) : cell(), alone(), lineBreak(), lineBreakTaken() {
    const int kind = VKTEXT_VALID | (tessin ? VKTEXT_TESSIN : 0) | VKTEXT_GBK;
    for (int c = 0; c < 256; ++c) {
      const BYTE b = static_cast<BYTE>(c);
      if (c == 0x0A || c == 0x0D || between(b, 0x81, 0xFE) || (tessin && b == SO)) continue;
      alone[c] = ReadWhole(kind, &b, 1, cell[c]);
    }
    for (int k = 0; k < 2; ++k)
      for (int next = 0; next < 256; ++next) {
        const BYTE bytes[2] = {static_cast<BYTE>(k == 0 ? 0x0D : 0x0A), static_cast<BYTE>(next)};
        int consumed = 1;
        if (Learn(kind, bytes, 2, lineBreak[k][next], consumed) == VKTEXT_RESULT_COMPLETE)
          lineBreakTaken[k][next] = static_cast<BYTE>(consumed);
      }
  }
};

const ByteCells& Bytes(bool tessin) {
  if (tessin) {
    static const ByteCells cells(true);
    return cells;
  }
  static const ByteCells cells(false);
  return cells;
}

// The cells of the double-byte pairs in the areas of one kind of code space
// (Tessin or not, GBK or GB2312).  A pair's cell is the body of its class
// with Code and VaryCode the pair; class 0 leaves the pair to the general
// reader (no area: invalid codes and the Ardel lead pairs).  Ardel text reads
// a pair of an area as any other text does: the lead pairs have none.
struct PairCells {
  BYTE classOf[0x10000];
  std::vector<tagVkCode> body;  // body[0] unused
  PairCells(bool tessin, bool gbk) : classOf(), body(1) {
    const int kind = KindWord(tessin, gbk);
    for (unsigned c = 0x8100; c <= 0xFEFF; ++c) {
      const BYTE pair[2] = {static_cast<BYTE>(c >> 8), static_cast<BYTE>(c & 0xFF)};
      tagVkCode cell;
      if (!ReadWhole(kind, pair, 2, cell) || cell.Type != VKCODE_WDBC || cell.Code != c || cell.VaryCode != c)
        continue;
      cell.Code = 0;
      cell.VaryCode = 0;
      size_t k = 1;
      while (k < body.size() && std::memcmp(&body[k], &cell, sizeof cell) != 0) ++k;
      if (k == body.size()) {
        if (k > 0xFF) continue;
        body.push_back(cell);
      }
      classOf[c] = static_cast<BYTE>(k);
    }
  }
};

const PairCells& Pairs(bool tessin, bool gbk) {
  switch ((tessin ? 2 : 0) | (gbk ? 1 : 0)) {
    case 0: {
      static const PairCells cells(false, false);
      return cells;
    }
    case 1: {
      static const PairCells cells(false, true);
      return cells;
    }
    case 2: {
      static const PairCells cells(true, false);
      return cells;
    }
    default: {
      static const PairCells cells(true, true);
      return cells;
    }
  }
}

// Mongolian escapes and forms of Tessin text for one binding of the
// Mongolian library: by script (0-3), selector (none, FVS1-FVS3) and inner
// code or Unicode offset (0-0xAF).
constexpr int kMngScripts = 4, kMngSelectors = 4, kMngCodes = 0xB0;
constexpr BYTE kSelectorHigh[kMngSelectors] = {0x00, 0x0B, 0x0C, 0x0D};
constexpr BYTE kFormOfDecides = 0xFF;

struct MngEscapes {
  unsigned generation;
  // The cell of SO FC 01 FF s mark f uh ul SI, by s - 1, f and the Unicode
  // value less 0x1800; Type 0 where the general reader decides.
  tagVkCode cell[kMngScripts][kMngSelectors][kMngCodes];
  // The Tessin form of a Mongolian cell, by script, selector and inner code.
  BYTE formLength[kMngScripts][kMngSelectors][kMngCodes];
  BYTE form[kMngScripts][kMngSelectors][kMngCodes][10];

  explicit MngEscapes(unsigned gen) : generation(gen), cell(), formLength(), form() {
    const TextKind tessin(VKTEXT_DEFAULT);
    FontNames none(nullptr, false);
    for (int s = 0; s < kMngScripts; ++s)
      for (int f = 0; f < kMngSelectors; ++f)
        for (int u = 0; u < kMngCodes; ++u) {
          const int unicode = 0x1800 + u;
          const BYTE escape[10] = {SO,
                                   0xFC,
                                   0x01,
                                   0xFF,
                                   static_cast<BYTE>(s + 1),
                                   kMngNoOffsetMark,
                                   static_cast<BYTE>(kSelectorHigh[f] + 0x20),
                                   static_cast<BYTE>(unicode >> 8),
                                   static_cast<BYTE>(unicode & 0xFF),
                                   SI};
          tagVkCode& c = cell[s][f][u];
          if (!ReadWhole(VKTEXT_DEFAULT, escape, 10, c) || c.Type != VKCODE_MONGOLIAN) c = tagVkCode{};
          tagVkCode code{};
          code.Type = VKCODE_MONGOLIAN;
          code.Script = static_cast<BYTE>(s);
          code.Code = static_cast<WORD>(kSelectorHigh[f] << 8 | u);
          BYTE out[VKTEXT_MAXFORM];
          const int n = formOf(tessin, code, none, out);
          // Kept: no form, or one of 10 bytes; any other is left to formOf.
          formLength[s][f][u] = static_cast<BYTE>(n == 0 || n == 10 ? n : kFormOfDecides);
          if (n == 10) std::memcpy(form[s][f][u], out, 10);
        }
  }
};

// Selector index of the byte that carries it in an escape (0x20, 0x2B-0x2D),
// or of the high byte of a cell's code (0, 0x0B-0x0D); -1 for any other.
int SelectorIndex(unsigned high) {
  if (high == 0) return 0;
  return high >= 0x0B && high <= 0x0D ? static_cast<int>(high - 0x0A) : -1;
}

// The table of the library bound now.
const MngEscapes& Mongolian() { return zentor::LearntFromBinding<MngEscapes>(); }

// A byte read alone (printable ASCII, tab, a byte that encodes nothing) or a
// double-byte pair of an area: true when the character was one of them and
// is read.
__attribute__((always_inline)) inline bool ReadCommon(const ByteCells& bytes, const PairCells& pairs, const char* text,
                                                      int length, int pos, tagVkCode& code, int& consumed) {
  if (!text || pos < 0 || pos >= length) return false;
  const BYTE* b = reinterpret_cast<const BYTE*>(text) + pos;
  const BYTE c = b[0];
  if (bytes.alone[c]) {
    PutBody(code, bytes.cell[c]);
    consumed = 1;
    return true;
  }
  if (length - pos < 2 || !between(c, 0x81, 0xFE)) return false;
  const unsigned pair = static_cast<unsigned>(c) << 8 | b[1];
  const BYTE cls = pairs.classOf[pair];
  if (!cls) return false;
  PutBody(code, pairs.body[cls]);
  code.Code = static_cast<WORD>(pair);
  code.VaryCode = static_cast<WORD>(pair);
  consumed = 2;
  return true;
}

// Reads and writes cells of one text kind, the tables looked up once.
class FastPath {
 public:
  FastPath(int textKind, CVkExtFontTable* fontTable, bool remember)
      : textKind_(textKind),
        kind_(textKind),
        fonts_(fontTable, remember),
        remember_(remember),
        bytes_(Bytes(kind_.tessin)),
        pairs_(Pairs(kind_.tessin, kind_.gbk)),
        mng_(kind_.tessin ? &Mongolian() : nullptr) {}

  // The common characters here, inline; the rest in ReadRest.
  __attribute__((always_inline)) int Read(const char* text, int length, int pos, tagVkCode& code,
                                          int& consumed) {
    if (ReadCommon(bytes_, pairs_, text, length, pos, code, consumed)) return VKTEXT_RESULT_COMPLETE;
    return ReadRest(text, length, pos, code, consumed);
  }

  // A run of bytes read alone, pairs of an area, line breaks and Mongolian
  // escapes whose cells are known, from pos, into at most room slots: the
  // cells Read gives them, without a call for each.  Moves pos past the run
  // and gives the number of cells (a byte that encodes nothing gives none
  // and is counted into dropped); stops before any other character, a lead
  // byte at the end among them.
  int ReadRun(const char* text, int length, int& pos, tagVkCode* slots, int room, int& dropped) const {
    if (!text || pos < 0) return 0;
    const BYTE* const b = reinterpret_cast<const BYTE*>(text);
    // The tables in locals, so that the loop keeps them in registers.
    const bool* const alone = bytes_.alone;
    const tagVkCode* const byteCell = bytes_.cell;
    const BYTE* const classOf = pairs_.classOf;
    const tagVkCode* const pairBody = pairs_.body.data();
    int p = pos, n = 0;
    while (n < room && p < length) {
      const BYTE c = b[p];
      if (alone[c]) {
        const tagVkCode& cell = byteCell[c];
        if (cell.Type != VKCODE_NONE)
          PutBody(slots[n++], cell);
        else
          ++dropped;
        ++p;
        continue;
      }
      if (p + 1 >= length) break;
      if (c == 0x0D || c == 0x0A) {
        const int k = c == 0x0D ? 0 : 1;
        const BYTE taken = bytes_.lineBreakTaken[k][b[p + 1]];
        if (!taken) break;
        PutBody(slots[n++], bytes_.lineBreak[k][b[p + 1]]);
        p += taken;
        continue;
      }
      if (c == SO) {
        if (length - p < 10 || b[p + 1] != 0xFC || !kind_.tessin || !ReadMongolian(b + p, slots[n])) break;
        ++n;
        p += 10;
        continue;
      }
      // No class outside the pairs of an area, single bytes among them.
      const unsigned pair = static_cast<unsigned>(c) << 8 | b[p + 1];
      const BYTE cls = classOf[pair];
      if (!cls) break;
      tagVkCode& slot = slots[n++];
      PutBody(slot, pairBody[cls]);
      slot.Code = static_cast<WORD>(pair);
      slot.VaryCode = static_cast<WORD>(pair);
      p += 2;
    }
    pos = p;
    return n;
  }

  __attribute__((noinline)) int ReadRest(const char* text, int length, int pos, tagVkCode& code, int& consumed) {
    if (text && pos >= 0 && pos < length) {
      const BYTE* b = reinterpret_cast<const BYTE*>(text) + pos;
      const int avail = length - pos;
      const BYTE c = b[0];
      if (c == 0x0D || c == 0x0A) {
        const int k = c == 0x0D ? 0 : 1;
        if (avail >= 2 && bytes_.lineBreakTaken[k][b[1]]) {
          PutBody(code, bytes_.lineBreak[k][b[1]]);
          consumed = bytes_.lineBreakTaken[k][b[1]];
          return VKTEXT_RESULT_COMPLETE;
        }
      } else if (c == SO && kind_.tessin && avail >= 10 && b[1] == 0xFC) {
        if (ReadMongolian(b, code)) {
          consumed = 10;
          return VKTEXT_RESULT_COMPLETE;
        }
      } else if (c == SO && kind_.tessin && remember_ && avail >= 3 && b[1] == 0xFE && (b[2] & 0x80)) {
        return ReadExtFont(text, length, pos, code, consumed);
      }
    }
    return zentor::ReadCellGeneral(textKind_, text, length, pos, code, consumed, fonts_.table());
  }

  // The form of a cell into out (room for VKTEXT_MAXFORM); its length.
  int Form(const tagVkCode& code, BYTE* out) {
    switch (code.Type) {
      case VKCODE_ASCII:
        out[0] = static_cast<BYTE>(code.Code & 0xFF);
        return 1;
      case VKCODE_WDBC:
        if (code.SubType == VKSUB_INVALID) break;
        out[0] = static_cast<BYTE>(code.Code >> 8);
        out[1] = static_cast<BYTE>(code.Code & 0xFF);
        return 2;
      case VKCODE_MONGOLIAN: {
        const int f = SelectorIndex(code.Code >> 8u);
        const unsigned inner = code.Code & 0xFF;
        if (!mng_ || f < 0 || code.Script >= kMngScripts || inner >= kMngCodes) break;
        const BYTE n = mng_->formLength[code.Script][f][inner];
        if (n == 0) return 0;
        if (n != 10) break;
        std::memcpy(out, mng_->form[code.Script][f][inner], 10);
        return 10;
      }
      default:
        break;
    }
    return formOf(kind_, code, fonts_, out);
  }

  int Write(char* buffer, int size, int pos, const tagVkCode& code, int& written) {
    written = 0;
    if (pos < 0 || size < 0) return VKTEXT_RESULT_FAILED;
    if (buffer && size - pos >= VKTEXT_MAXFORM) {
      // Room for any form: straight into the buffer.
      written = Form(code, reinterpret_cast<BYTE*>(buffer) + pos);
      return VKTEXT_RESULT_COMPLETE;
    }
    BYTE form[VKTEXT_MAXFORM];
    return PlaceForm(form, Form(code, form), buffer, size, pos, written);
  }

 private:
  // A Mongolian escape SO FC 01 FF s mark f uh ul SI whose cell is known.
  bool ReadMongolian(const BYTE* b, tagVkCode& code) const {
    if (!mng_ || b[2] != 0x01 || b[3] != 0xFF || b[9] != SI || !between(b[4], 0x01, kMngScripts)) return false;
    const int f = b[6] == 0x20 ? 0 : SelectorIndex(b[6] - 0x20u);
    const int u = (b[7] << 8 | b[8]) - (b[5] != kMngNoOffsetMark ? 0x20 : 0) - 0x1800;
    if (f < 0 || u < 0 || u >= kMngCodes) return false;
    const tagVkCode& cell = mng_->cell[b[4] - 1][f][u];
    if (cell.Type == VKCODE_NONE) return false;
    PutBody(code, cell);
    return true;
  }

  // An external-font escape SO FE (0x80 | n) name c1 c2 c3 SI.  Through one
  // conversion the cell of a name that was read before differs from the
  // first one only in its symbol code: the font table gave the name its
  // index then and keeps it.
  int ReadExtFont(const char* text, int length, int pos, tagVkCode& code, int& consumed) {
    const BYTE* b = reinterpret_cast<const BYTE*>(text) + pos;
    const int n = b[2] & 0x7F;
    if (n <= VKEXTFONT_MAXNAME && length - pos >= n + 7) {
      for (const ExtFontCell& known : extFonts_) {
        if (known.name.size() != static_cast<size_t>(n) || std::memcmp(known.name.data(), b + 3, known.name.size()))
          continue;
        PutBody(code, known.body);
        code.Code = extFontCode(b, n);
        code.VaryCode = code.Code;
        consumed = n + 7;
        return VKTEXT_RESULT_COMPLETE;
      }
    }
    const int result = zentor::ReadCellGeneral(textKind_, text, length, pos, code, consumed, fonts_.table());
    if (result == VKTEXT_RESULT_COMPLETE && code.Type == VKCODE_EXTFONT && consumed == n + 7 &&
        code.VaryCode == code.Code) {
      ExtFontCell learnt{std::string(reinterpret_cast<const char*>(b + 3), static_cast<size_t>(n)), code};
      learnt.body.Code = 0;
      learnt.body.VaryCode = 0;
      learnt.body.Attribute = 0;
      extFonts_.push_back(learnt);
    }
    return result;
  }

  struct ExtFontCell {
    std::string name;
    tagVkCode body;
  };

  const int textKind_;
  const TextKind kind_;
  FontNames fonts_;
  const bool remember_;
  const ByteCells& bytes_;
  std::vector<ExtFontCell> extFonts_;
  const PairCells& pairs_;
  const MngEscapes* mng_;
};

}  // namespace

// ---- The general per-cell path ------------------------------------------------

namespace zentor {

int ReadCellGeneral(int textKind, const char* text, int length, int pos, tagVkCode& code, int& consumed,
                    CVkExtFontTable* fontTable) {
  const WORD attribute = code.Attribute;
  std::memset(static_cast<void*>(&code), 0, sizeof code);
  consumed = 1;
  int result = readOne(textKind, reinterpret_cast<const BYTE*>(text), length, pos, code, consumed, fontTable);
  code.Attribute = attribute;
  VkCodeSetVaryCode(code);
  VkCodeSetKind(code);
  VkCodeSetProperty(code);
  return result;
}

int WriteCellGeneral(int textKind, char* buffer, int size, int pos, const tagVkCode& code,
                     CVkExtFontTable* fontTable, int& written) {
  written = 0;
  if (pos < 0 || size < 0) return VKTEXT_RESULT_FAILED;
  BYTE form[VKTEXT_MAXFORM];
  FontNames fonts(fontTable, false);
  return PlaceForm(form, formOf(TextKind(textKind), code, fonts, form), buffer, size, pos, written);
}

int TextConvertGeneral(int textKind, const tagVkCode* codes, int count, CVkExtFontTable* fontTable, HGLOBAL& text,
                       int& length) {
  return ConvertWith(codes, count, text, length,
                     [&](char* buffer, int size, int pos, const tagVkCode& code, int& written) {
                       return WriteCellGeneral(textKind, buffer, size, pos, code, fontTable, written);
                     });
}

int TextRevConvertGeneral(int textKind, const char* text, int length, HGLOBAL& codes, int& count,
                          CVkExtFontTable* fontTable, int* dropped) {
  return RevConvertWith(
      text, length, codes, count, dropped,
      [&](int pos, tagVkCode& slot, int& consumed) {
        ReadCellGeneral(textKind, text, length, pos, slot, consumed, fontTable);
      },
      [](int&, tagVkCode*, int, int&) { return 0; });
}

}  // namespace zentor

// ---- The exported functions: the fast path -------------------------------------

int VkCodeReadFromText(int textKind, const char* text, int length, int pos, tagVkCode& code, int& consumed,
                       CVkExtFontTable* fontTable) {
  const bool tessin = zentor::IsTessinKind(textKind);
  if (ReadCommon(Bytes(tessin), Pairs(tessin, zentor::IsGBKKind(textKind)), text, length, pos, code, consumed))
    return VKTEXT_RESULT_COMPLETE;
  return FastPath(textKind, fontTable, false).ReadRest(text, length, pos, code, consumed);
}

int VkCodeWriteToText(int textKind, char* buffer, int size, int pos, const tagVkCode& code,
                      CVkExtFontTable* fontTable, int& written) {
  return FastPath(textKind, fontTable, false).Write(buffer, size, pos, code, written);
}

int VkCodeTextConvert(int textKind, const tagVkCode* codes, int count, CVkExtFontTable* fontTable, HGLOBAL& text,
                      int& length) {
  FastPath path(textKind, fontTable, true);
  return ConvertWith(codes, count, text, length,
                     [&](char* buffer, int size, int pos, const tagVkCode& code, int& written) {
                       return path.Write(buffer, size, pos, code, written);
                     });
}

int VkCodeTextRevConvert(int textKind, const char* text, int length, HGLOBAL& codes, int& count,
                         CVkExtFontTable* fontTable) {
  int dropped = 0;
  return VkCodeTextRevConvert(textKind, text, length, codes, count, fontTable, dropped);
}

int VkCodeTextRevConvert(int textKind, const char* text, int length, HGLOBAL& codes, int& count,
                         CVkExtFontTable* fontTable, int& dropped) {
  FastPath path(textKind, fontTable, true);
  return RevConvertWith(
      text, length, codes, count, &dropped,
      [&](int pos, tagVkCode& slot, int& consumed) { path.Read(text, length, pos, slot, consumed); },
      [&](int& pos, tagVkCode* slots, int room, int& lost) {
        return path.ReadRun(text, length, pos, slots, room, lost);
      });
}
