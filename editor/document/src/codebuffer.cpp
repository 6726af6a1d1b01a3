// The text buffer of a document: cells in one locked movable global block,
// changed only by splicing, and re-shaped around every change.
#include "kesmo/CodeBuffer.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "byteindex.h"
#include "platform/memory.h"
#include "platform/contract.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "platform/waitcursor.h"
#include "zentor/VkFind.h"
#include "zentor/VkGlobal.h"
#include "zentor/VkTessin.h"
#include "zentor/VkVary.h"

CVkExtFontTable g_ExtFontTable;

namespace {

const int kCellSize = static_cast<int>(sizeof(tagVkCode));

// Cells are moved and cleared as raw bytes: one block move per change.  A
// few cells moved down (a word re-shaped, the space after it) are copied
// one by one in order, which is safe as the target starts at or before the
// source, without a call for each.
const int kFewCells = 16;
void MoveCells(tagVkCode* to, const tagVkCode* from, int n) {
  if (n <= 0) return;
  if (n <= kFewCells && to <= from) {
    for (int i = 0; i < n; ++i) {
      unsigned char cell[kCellSize];
      std::memcpy(cell, static_cast<const void*>(from + i), kCellSize);
      std::memcpy(static_cast<void*>(to + i), cell, kCellSize);
    }
    return;
  }
  std::memmove(static_cast<void*>(to), from, static_cast<size_t>(n) * kCellSize);
}
void ZeroCells(tagVkCode* at, int n) {
  if (n > 0) std::memset(static_cast<void*>(at), 0, static_cast<size_t>(n) * kCellSize);
}

// The Tessin text of `n` cells from `cells` in a block of its own, its
// length in `length` (no block and 0 for none).
CGlobalBlock TessinBlock(int textKind, const tagVkCode* cells, int n, int& length) {
  length = 0;
  CGlobalBlock block;
  if (n <= 0 || !cells) return block;
  if (!VkCodeTextConvert(textKind, cells, n, &g_ExtFontTable, block.Out(), length) || length <= 0) {
    length = 0;
    block.Reset();
  }
  return block;
}

// The shaped cells of the words a long re-shaping met, by the script and
// codes of the cells they were shaped from.  Shaping reads nothing of a
// word's cells but their type (Mongolian, for every word), script, codes and
// attributes, and the buffer's parameters, which stay as they are through
// one re-shaping; so words without attributes whose script and codes are
// the same shape alike.  Words of real text follow a steep frequency: the
// words met first are the common ones, and a table of a bounded number of
// them, in a few blocks taken once, answers most words of a long text.
class ShapedWords {
 public:
  ShapedWords() : slots_(kSlots, 0) {
    words_.reserve(1024);
    codes_.reserve(8192);
    shaped_.reserve(8192);
  }

  // Where the shaped cells of the word are, or null when it was not met.
  // `hash` receives what Remember takes for the word.
  const tagVkCode* Find(const tagVkCode* cells, int n, int& count, uint32_t& hash) const {
    hash = 0;
    if (n > kLongestWord) return nullptr;
    uint32_t h = 0x811C9DC5u ^ cells[0].Script;
    for (int i = 0; i < n; ++i) {
      if (cells[i].Attribute != 0) return nullptr;
      h = (h ^ cells[i].Code) * 0x01000193u;
    }
    hash = h | 1u;  // never 0, which says "not to be remembered"
    for (uint32_t k = hash & (kSlots - 1);; k = (k + 1) & (kSlots - 1)) {
      const uint32_t at = slots_[k];
      if (at == 0) return nullptr;
      const Word& w = words_[at - 1];
      if (w.hash == hash && w.length == n && w.script == cells[0].Script && SameCodes(cells, n, w.codesAt)) {
        count = w.shapedCount;
        return shaped_.data() + w.shapedAt;
      }
    }
  }

  // Takes the codes of a word that Find did not find, before it is shaped
  // over them; false when the word is not to be remembered.
  bool Stage(uint32_t hash, const tagVkCode* cells, int n) {
    if (hash == 0 || words_.size() >= kMostWords) return false;
    staged_ = {hash, static_cast<uint32_t>(codes_.size()), 0, static_cast<uint8_t>(n), 0, cells[0].Script};
    for (int i = 0; i < n; ++i) codes_.push_back(static_cast<WORD>(cells[i].Code));  // a copy: the field is packed
    return true;
  }
  // Remembers the staged word with the cells it was shaped into.
  void Remember(const tagVkCode* shaped, int count) {
    staged_.shapedAt = static_cast<uint32_t>(shaped_.size());
    staged_.shapedCount = static_cast<uint8_t>(count);
    words_.push_back(staged_);
    uint32_t k = staged_.hash & (kSlots - 1);
    while (slots_[k] != 0) k = (k + 1) & (kSlots - 1);
    slots_[k] = static_cast<uint32_t>(words_.size());
    shaped_.insert(shaped_.end(), shaped, shaped + count);
  }
  // Forgets the staged word (its shaping gave nothing to remember).
  void Drop() { codes_.resize(staged_.codesAt); }

 private:
  static constexpr int kLongestWord = 32;
  static constexpr size_t kMostWords = 1 << 14;
  static constexpr uint32_t kSlots = 1 << 15;  // twice the words: probes stay short
  struct Word {
    uint32_t hash, codesAt, shapedAt;
    uint8_t length, shapedCount, script;
  };
  bool SameCodes(const tagVkCode* cells, int n, uint32_t at) const {
    const WORD* codes = codes_.data() + at;
    for (int i = 0; i < n; ++i)
      if (cells[i].Code != codes[i]) return false;
    return true;
  }
  std::vector<uint32_t> slots_;  // a word's index + 1, or 0
  std::vector<Word> words_;
  std::vector<WORD> codes_;
  std::vector<tagVkCode> shaped_;
  Word staged_{};
};

// Ranges from this length on remember the words they shaped.
const int kRememberedRange = 1024;

// A cell that shaping takes: VkCodeIsKindVary, asked only of Mongolian
// cells, as no other cell is one.
bool IsShaped(const tagVkCode& c) { return c.Type == VKCODE_MONGOLIAN && VkCodeIsKindVary(c); }

// Clamps [position, position + n) to a text of `count` cells; false when
// nothing is left.
bool ClampRange(int count, int& position, int& n) {
  if (n <= 0) return false;
  if (position < 0) position = 0;
  if (position > count) position = count;
  if (n > count - position) n = count - position;
  return n > 0;
}

}  // namespace

CCodeBuffer::CCodeBuffer() : m_pByteIndex(new CCodeByteIndex) { InitData(); }

CCodeBuffer::~CCodeBuffer() { ClearData(); }

void CCodeBuffer::InitData() {
  m_nMemoryKind = 0;
  m_hCodes = nullptr;
  m_pCodes = nullptr;
  m_nCapacity = 0;
  ClearData();
  m_nTextKind = VKTEXT_DEFAULT;
}

void CCodeBuffer::ClearData() {
  if (m_hCodes) {
    GlobalUnlock(m_hCodes);
    GlobalFree(m_hCodes);
  }
  m_hCodes = nullptr;
  m_pCodes = nullptr;
  m_nCount = 0;
  m_pByteIndex->Invalidate();
}

void CCodeBuffer::ResetContent() {
  ClearData();
  m_nDroppedBytes = 0;
  SetBufferSize(1, -1, 0);
}

void CCodeBuffer::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    WriteText(ar);
  } else {
    ClearData();
    ReadText(ar);
  }
}

int CCodeBuffer::SetBufferSize(int needed, int granuleHint, int exact) {
  if (m_hCodes && m_nCapacity >= needed && !exact) return 1;
  // An exact size below the count would cut off cells in use.
  if (exact && needed < m_nCount) return 0;
  int granule = VKGLOBAL_GRANULE;
  LPVOID locked = m_pCodes;
  int result =
      VkGlobalSetBufferSize(m_hCodes, locked, m_nCapacity, granule, needed, granuleHint, kCellSize, exact);
  m_pCodes = static_cast<tagVkCode*>(locked);
  return result;
}

void CCodeBuffer::SetCount(int n) {
  if (n < 0 || n > m_nCapacity || (n > 0 && !m_pCodes)) return;
  if (n < m_nCount) ZeroCells(m_pCodes + n, m_nCount - n);
  // Cells dropped behind the new count, or cells behind the old one taken in.
  const int kept = n < m_nCount ? n : m_nCount;
  m_pByteIndex->Replace(kept, m_nCount - kept, n - kept);
  m_nCount = n;
}

void CCodeBuffer::ReadText(CArchive& ar) {
  CWaitCursor wait;
  // Decoding starts from an empty text, so no cell of an earlier text stays
  // behind the new count.  The byte index is built afresh when it is asked.
  if (m_nCount > 0) SetCount(0);
  m_pByteIndex->Invalidate();
  m_nDroppedBytes = 0;

  CFile* file = ar.GetFile();
  ULONGLONG fileLength = file ? file->GetLength() : 0;
  // The byte buffer is twice the file's length: a text beyond that cannot be
  // addressed.
  if (fileLength > static_cast<ULONGLONG>(INT_MAX / 2)) AfxThrowMemoryException();
  const int length = static_cast<int>(fileLength);

  // The whole text in one pass of the code model's reader.  Its block grows
  // by the steps cell-by-cell decoding would take (half the byte count), and
  // its cells are the ones that decoding gives, the block zero behind them;
  // it becomes the text's block.  Memory running out leaves the text empty.
  CGlobalBlock decoded;
  int n = 0, dropped = 0;
  {
    // The bytes, always followed by zero bytes; freed before shaping.
    CGlobalBlock bytesBlock;
    LPVOID bytesLocked = nullptr;
    int bytesCapacity = 0, bytesGranule = VKGLOBAL_GRANULE;
    VkGlobalSetBufferSize(bytesBlock.Handle(), bytesLocked, bytesCapacity, bytesGranule, length, length, 1, 0);
    const int read = length > 0 ? static_cast<int>(ar.Read(bytesLocked, static_cast<UINT>(length))) : 0;
    if (read <= 0) return;
    VkCodeTextRevConvert(m_nTextKind, static_cast<const char*>(bytesLocked), read, decoded.Out(), n,
                         &g_ExtFontTable, dropped);
  }
  m_nDroppedBytes = dropped;
  if (!decoded) return;
  LPVOID cells = GlobalLock(decoded.Get());
  if (!cells) AfxThrowMemoryException();
  ClearData();
  m_hCodes = decoded.Release();
  m_pCodes = static_cast<tagVkCode*>(cells);
  m_nCapacity = static_cast<int>(GlobalSize(m_hCodes) / kCellSize);
  m_nCount = n;
  m_pByteIndex->Invalidate();
  try {
    VaryCodeRange(0, n);
  } catch (...) {
    // A load is whole or nothing: a text shaped in part would pass for the
    // document.
    SetCount(0);
    m_nDroppedBytes = 0;
    throw;
  }
}

void CCodeBuffer::WriteText(CArchive& ar) {
  if (m_nCount <= 0) return;
  CGlobalBlock block;
  int length = 0;
  if (!VkCodeTextConvert(m_nTextKind, m_pCodes, m_nCount, &g_ExtFontTable, block.Out(), length) ||
      !block || length <= 0)
    return;
  CGlobalLock<const void> bytes(block.Get());
  if (!bytes.Get()) AfxThrowMemoryException();
  ar.Write(bytes.Get(), static_cast<UINT>(length));
}

void CCodeBuffer::CopyCodes(int position, int n, tagVkCode*& out) const {
  out = nullptr;
  if (!ClampRange(m_nCount, position, n)) return;
  out = new tagVkCode[n];
  MoveCells(out, m_pCodes + position, n);
}

int CCodeBuffer::GetByteOffset(int n) const {
  if (n <= 0 || n > m_nCount || !m_pCodes) return 0;
  // A text too long for an int of bytes cannot be converted either.
  const int64_t bytes = m_pByteIndex->BytesBefore(m_pCodes, m_nCount, m_nTextKind, n);
  return bytes <= INT_MAX ? static_cast<int>(bytes) : 0;
}

int CCodeBuffer::GetCellOfByte(int byteOffset) const {
  if (byteOffset < 0 || m_nCount <= 0 || !m_pCodes) return 0;
  return m_pByteIndex->CellAtByte(m_pCodes, m_nCount, m_nTextKind, byteOffset);
}

void CCodeBuffer::CodesChanged(int position, int n) {
  if (!ClampRange(m_nCount, position, n)) return;
  m_pByteIndex->Changed(position, n);
}

void CCodeBuffer::GetCodesString(int position, int n, std::string& text) const {
  int length = 0;
  text = GetCodesText(position, n, length).TakeBytes(static_cast<size_t>(length));
}

CGlobalBlock CCodeBuffer::GetCodesText(int position, int n, int& length) const {
  length = 0;
  if (!ClampRange(m_nCount, position, n)) return CGlobalBlock();
  return TessinBlock(m_nTextKind, m_pCodes + position, n, length);
}

void CCodeBuffer::GetCellsString(const tagVkCode* cells, int n, std::string& text) const {
  int length = 0;
  text = TessinBlock(m_nTextKind, cells, n, length).TakeBytes(static_cast<size_t>(length));
}

// The word of the cell before the position is always taken in, also when
// the cell at the position is a Mongolian cell of another word (of another
// script, say): that word then starts at the position itself, after the word
// before it.  So the result depends on the cells before the position only.
int CCodeBuffer::FindWordStart(int position) const {
  if (position > m_nCount) position = m_nCount;
  if (position <= 0) return position;
  return VkCodeFindWordStart(m_pCodes, m_nCount, position - 1);
}

int CCodeBuffer::FindWordEnd(int position) const {
  if (position >= m_nCount) return position;
  if (position < 0) position = 0;
  int from = position;
  if (!VkCodeIsKindVary(m_pCodes[position])) from = position + 1;
  return VkCodeFindWordEnd(m_pCodes, m_nCount, from);
}

// Without a saved region of its own, the buffer saves the region below.
int CCodeBuffer::ReplaceCodes(int position, int oldCount, const tagVkCode* cells, int newCount, int& before,
                              int& after) {
  return ReplaceCodes(position, oldCount, cells, newCount, before, after, CSavedRegion());
}

int CCodeBuffer::ReplaceCodes(int position, int oldCount, const tagVkCode* cells, int newCount, int& before,
                              int& after, const CSavedRegion& given) {
  before = after = 0;
  if (newCount <= 0 && oldCount <= 0) return 0;
  const int count = m_nCount;
  if (position < 0 || position > count || oldCount < 0 || oldCount > count - position || newCount < 0 ||
      (newCount > 0 && !cells))
    return 0;
  if (static_cast<int64_t>(count) - oldCount + newCount > INT_MAX) return 0;
  // Re-shaping stays inside the words around the change, whose bounds the
  // splice keeps in place: that region is all a failure can leave changed.
  const int low = FindWordStart(position), high = FindWordEnd(position + oldCount);
  CSavedRegion own;
  const bool fits = given.m_nStart == low && given.m_nBehind == count - high &&
                    given.m_cells.size() == static_cast<size_t>(high - low);
  if (!fits) own = SaveRegion(low, high);
  const CSavedRegion& saved = fits ? given : own;
  try {
    SpliceCodes(position, oldCount, cells, newCount);
    const int ws = FindWordStart(position);
    const int we = FindWordEnd(position + newCount);
    const int delta = VaryCodeRange(ws, we - ws);
    before = position - ws;
    after = we - position - newCount;
    return delta;
  } catch (...) {
    RestoreRegion(saved);
    before = after = 0;
    throw;
  }
}

CCodeBuffer::CSavedRegion CCodeBuffer::SaveRegion(int start, int end) const {
  CSavedRegion saved;
  SaveRegion(start, end, saved);
  return saved;
}

void CCodeBuffer::SaveRegion(int start, int end, CSavedRegion& saved) const {
  start = start < 0 ? 0 : (start > m_nCount ? m_nCount : start);
  end = end < start ? start : (end > m_nCount ? m_nCount : end);
  saved.m_nStart = start;
  saved.m_nBehind = m_nCount - end;
  saved.m_cells.clear();
  if (end > start) saved.m_cells.assign(m_pCodes + start, m_pCodes + end);
}

void CCodeBuffer::RestoreRegion(const CSavedRegion& saved) {
  const int now = m_nCount - saved.m_nBehind - saved.m_nStart;
  PLATFORM_ASSERT(saved.m_nStart >= 0 && now >= 0);
  const int n = static_cast<int>(saved.m_cells.size());
  // The count goes back to one the block held: the splice needs no growth.
  PLATFORM_ASSERT(n - now <= m_nCapacity - m_nCount);
  SpliceCodes(saved.m_nStart, now, saved.m_cells.data(), n);
}

int CCodeBuffer::SpliceCodes(int position, int oldCount, const tagVkCode* cells, int newCount) {
  const int count = m_nCount;
  if (position < 0 || position > count || oldCount < 0 || oldCount > count - position || newCount < 0 ||
      (newCount > 0 && !cells))
    return 0;
  if (static_cast<int64_t>(count) - oldCount + newCount > INT_MAX) return 0;

  // New cells that lie in the block itself would move with the gap.
  std::vector<tagVkCode> own;
  if (newCount > 0 && m_pCodes && cells + newCount > m_pCodes && cells < m_pCodes + m_nCapacity) {
    own.assign(cells, cells + newCount);
    cells = own.data();
  }

  const int diff = newCount - oldCount;
  if (diff > 0) MoveUp(position + oldCount, diff);
  if (diff < 0) MoveDown(position + newCount, -diff);
  MoveCells(m_pCodes + position, cells, newCount);
  m_nCount += diff;
  m_pByteIndex->Replace(position, oldCount, newCount);
  return diff;
}

// A gap outside the text is a caller's fault (a contract); a gap of no cells
// changes nothing.
void CCodeBuffer::OpenGap(int p, int n) {
  PLATFORM_ASSERT(p >= 0 && p <= m_nCount && n >= 0);
  if (n > 0 && static_cast<int64_t>(m_nCount) + n > INT_MAX) AfxThrowMemoryException();  // cannot grow
  if (!MoveUp(p, n)) return;
  // n empty cells came in at p, and the last n cells went behind the count.
  m_pByteIndex->Replace(p, 0, n);
  m_pByteIndex->Replace(m_nCount, n, 0);
}

void CCodeBuffer::CloseGap(int p, int n) {
  PLATFORM_ASSERT(p >= 0 && p <= m_nCount && n >= 0 && n <= m_nCount - p);
  if (!MoveDown(p, n)) return;
  // The n cells at p went, and n empty cells came in at the end.
  m_pByteIndex->Replace(p, n, 0);
  m_pByteIndex->Replace(m_nCount - n, 0, n);
}

bool CCodeBuffer::MoveUp(int p, int n) {
  if (p < 0 || p > m_nCount || n <= 0) return false;
  if (static_cast<int64_t>(m_nCount) + n > INT_MAX) return false;
  SetBufferSize(m_nCount + n, n, 0);
  MoveCells(m_pCodes + p + n, m_pCodes + p, m_nCount - p);
  ZeroCells(m_pCodes + p, n);
  return true;
}

bool CCodeBuffer::MoveDown(int p, int n) {
  if (p < 0 || p > m_nCount || n <= 0 || n > m_nCount - p) return false;
  MoveCells(m_pCodes + p, m_pCodes + p + n, m_nCount - p - n);
  ZeroCells(m_pCodes + m_nCount - n, n);
  return true;
}

void CCodeBuffer::MoveTailDown(int from, int to) {
  if (from <= to) return;
  MoveCells(m_pCodes + to, m_pCodes + from, m_nCount - from);
  ZeroCells(m_pCodes + m_nCount - (from - to), from - to);
  m_nCount -= from - to;
  m_pByteIndex->Replace(to, from - to, 0);
}

// Shaping never lengthens a word (the filter only folds and drops codes), so
// the range is re-shaped in place: each word is shaped straight from where
// `in` reads it to where `out` writes (never after it), with no copy and no
// block of its own, or copied there from the words a long range met before;
// the cells behind the range move once at the end.
int CCodeBuffer::VaryCodeRange(int start, int length) {
  if (start < 0 || start > m_nCount || length <= 0 || !m_pCodes) return 0;
  const int end = length < m_nCount - start ? length : m_nCount - start;
  const int limit = start + end;  // end of the range still to read
  int in = start, out = start, total = 0;
  std::unique_ptr<ShapedWords> words(end >= kRememberedRange ? new ShapedWords : nullptr);
  try {
    while (in < limit) {
      if (!IsShaped(m_pCodes[in])) {
        // The cells up to the next word move down as one.
        int next = in + 1;
        while (next < limit && !IsShaped(m_pCodes[next])) ++next;
        if (out != in) MoveCells(m_pCodes + out, m_pCodes + in, next - in);
        out += next - in;
        in = next;
        continue;
      }
      const int w = VkCodeFindWordEnd(m_pCodes + in, limit - in, 0);
      int shapedCount = 0;
      uint32_t hash = 0;
      const tagVkCode* known = words ? words->Find(m_pCodes + in, w, shapedCount, hash) : nullptr;
      if (known) {
        MoveCells(m_pCodes + out, known, shapedCount);
      } else {
        // The word's codes are taken before the shaped cells are written
        // over them.
        const bool remember = words && words->Stage(hash, m_pCodes + in, w);
        const int change = VkCodeVaryCodeCells(m_pCodes + in, w, m_pCodes + out, shapedCount, this);
        // A count that the change of length does not account for (none
        // while the Mongolian library is not bound) is nothing written: the
        // word stays as it is rather than being lost.
        if (shapedCount != w + change) {
          if (out != in) MoveCells(m_pCodes + out, m_pCodes + in, w);
          shapedCount = w;
          if (remember) words->Drop();
        } else if (remember) {
          words->Remember(m_pCodes + out, shapedCount);
        }
      }
      in += w;
      out += shapedCount;
      total += shapedCount - w;
    }
  } catch (...) {
    // The text stays whole: the words shaped so far are kept.
    MoveTailDown(in, out);
    m_pByteIndex->Changed(start, out - start);
    throw;
  }
  MoveTailDown(in, out);
  // The shaped words were written over the range in place.
  m_pByteIndex->Changed(start, out - start);
  return total;
}
