// The text document: the single edit operation, its undo ranges, undo and
// redo, the journal of edits and the views' notifications and selections.
#include "kesmo/VkWTextDoc.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/module.h"
#include "platform/msgbox.h"
#include "platform/stringtable.h"

IMPLEMENT_DYNCREATE(CVkWTextDoc, CDocument)

BEGIN_MESSAGE_MAP(CVkWTextDoc, CDocument)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, OnUpdateFileSave)
END_MESSAGE_MAP()

namespace {

const PlatformStringEntry kDocumentStrings[] = {
    {IDS_EDIT_WITHOUT_UNDO, "本次编辑操作需要占用大量的内存空间，无法恢复。\n是否继续操作？"},
    {IDS_BYTES_NOT_TEXT, "文件 %1 含有 %2 个不是文本的字节，保存时将不再保留它们。"},
};
PLATFORM_STRING_TABLE(kDocumentStrings);

CVkWTextDocViewSink* SinkOf(CView* view) { return dynamic_cast<CVkWTextDocViewSink*>(view); }

// [position, position + n) lies within a text of `count` cells.
bool InText(int position, int n, int count) {
  return position >= 0 && n >= 0 && position <= count && n <= count - position;
}

// Cells [from, from + n) of the buffer copied to `to`; the cell after them.
tagVkCode* CopyCells(tagVkCode* to, CCodeBuffer& buffer, int from, int n) {
  return n > 0 ? std::copy(buffer.GetAt(from), buffer.GetAt(from) + n, to) : to;
}

// TRUE when [from, to) and [start, end) share a Mongolian cell, one that
// shaping may change.
bool ShareShapedCells(const CCodeBuffer& buffer, int from, int to, int start, int end) {
  for (int i = std::max(from, start); i < std::min(to, end); ++i)
    if (VkCodeIsKindVary(*buffer.GetAt(i))) return true;
  return false;
}

}  // namespace

CVkWTextDoc::CVkWTextDoc() = default;

CVkWTextDoc::~CVkWTextDoc() = default;

void CVkWTextDoc::Serialize(CArchive& ar) { m_CodeBuffer.Serialize(ar); }

BOOL CVkWTextDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return FALSE;
  ResetContents();
  return TRUE;
}

BOOL CVkWTextDoc::OnOpenDocument(LPCSTR pathName) {
  ResetContents();
  if (!CDocument::OnOpenDocument(pathName)) return FALSE;
  // The reader leaves out the bytes that are not text; the user learns of
  // them now, before a save writes the file without them.
  const int dropped = m_CodeBuffer.GetDroppedByteCount();
  if (dropped > 0) {
    LPCSTR message = PlatformGetString(PLATFORM_THIS_MODULE(), IDS_BYTES_NOT_TEXT);
    std::string text = message != nullptr ? message : "";
    // The count first: the path may hold a "%2" of its own.
    const std::pair<const char*, std::string> args[] = {{"%2", std::to_string(dropped)}, {"%1", pathName}};
    for (const auto& arg : args) {
      const size_t at = text.find(arg.first);
      if (at != std::string::npos) text.replace(at, 2, arg.second);
    }
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
  }
  return TRUE;
}

void CVkWTextDoc::ResetContents() {
  // Both are emptied before either gets its new block, so that memory
  // running out here leaves an empty document, never a text beside the
  // undo records of another.
  // The undo store keeps a block it has: a document opened or made new
  // again and again does not pay for a fresh one each time.
  m_UndoBuffer.Clear();
  std::vector<tagVkCode>().swap(m_SavedBlock);
  m_NewBlock.reset();
  m_nNewBlockCells = 0;
  m_CodeBuffer.ResetContent();
  if (m_UndoBuffer.GetBlock() == nullptr) m_UndoBuffer.InitBlock();
}

BOOL CVkWTextDoc::OnSaveDocument(LPCSTR pathName) {
  if (!CDocument::OnSaveDocument(pathName)) return FALSE;
  m_UndoBuffer.MarkSavePoint();
  return TRUE;
}

void CVkWTextDoc::OnUpdateFileSave(CCmdUI* ui) { ui->Enable(IsModified()); }

// ---- The edit ----------------------------------------------------------------------

int CVkWTextDoc::EditCodes(int op, int a, int b, int c, tagVkCode* cells, int n, CView* view,
                           BOOL updateSelections, int* outInsertPos, int* outInsertCount) {
  const int count = m_CodeBuffer.GetCount();
  // Refuse what does not fit the text: a range past its end, negative
  // counts, cells missing, or an operation the document does not know.
  if (op < EDITOP_DELETE || op > EDITOP_ATTRIBUTE) return 0;
  if (!InText(a, b, count) || c < 0 || c > count || n < 0 || (n > 0 && cells == nullptr)) return 0;

  CUndoRecord record;
  record.m_bModifiedBefore = IsModified();
  record.m_nOp = op;
  record.m_nDeletePos = a;
  record.m_nDeleteCount = b;

  // Typed and pasted cells continue an underline they are put behind.
  if (op != EDITOP_REPLACESEL && op != EDITOP_DROP && op != EDITOP_REPLACEALL && op != EDITOP_ATTRIBUTE && c > 0) {
    int p = c > a ? c - b : c;
    if (p > 0 && m_CodeBuffer.GetAt(p - 1)->Attribute == 1) {
      for (int i = 0; i < n; ++i) cells[i].Attribute = 1;
    }
  }

  // The old cells of the ranges are not copied here: applying the ranges
  // gives the record the old cells of the whole region that changed, and
  // whether the store can hold it is a matter of counts.
  if (!SplitUndoRanges(a, b, c, cells, n, record.m_OuterRange, record.m_WordRange, FALSE)) return 0;

  // The ranges as split only grow as they are applied (re-shaping may take
  // in cells on either side): one too large already is asked about now,
  // before anything changes.
  const CUndoRange& o = record.m_OuterRange;
  const CUndoRange& w = record.m_WordRange;
  const uint64_t size = CUndoBuffer::GetRecordSize(o.m_nOldCount, o.m_nNewCount, w.m_nOldCount, w.m_nNewCount);
  const BOOL asked = size > m_UndoBuffer.GetBlockSize();
  if (asked && !AskEditWithoutUndo()) return 0;

  std::vector<int> anchors, carets;
  if (updateSelections) SaveViewSelections(anchors, carets);

  int pos = c, cnt = n;
  if (!ApplyEdit(record, c, n, pos, cnt, IsJournaling(), asked)) return 0;

  if (updateSelections) RestoreViewSelections(anchors, carets, view, a, b, pos, cnt);
  if (outInsertPos != nullptr) *outInsertPos = pos;
  if (outInsertCount != nullptr) *outInsertCount = cnt;
  if (op == EDITOP_ATTRIBUTE && SinkOf(view) != nullptr) SinkOf(view)->SetSelOffsets(pos, pos + cnt);
  SetModifiedFlag();
  return 1;
}

BOOL CVkWTextDoc::GetUndoRanges(int a, int b, int c, const tagVkCode* cells, int n, CUndoRange& outer,
                                CUndoRange& word) {
  return SplitUndoRanges(a, b, c, cells, n, outer, word, TRUE);
}

BOOL CVkWTextDoc::SplitUndoRanges(int a, int b, int c, const tagVkCode* cells, int n, CUndoRange& outer,
                                  CUndoRange& word, BOOL oldCells) {
  outer.Clear();
  word.Clear();
  if (b <= 0 && n <= 0) return FALSE;

  // Cells of the old text that stay in the word range around the new ones.
  int head = 0, middle = 0, rest = 0, tail = 0;
  int ws, we;
  if (n <= 0) {
    ws = m_CodeBuffer.FindWordStart(a);
    we = m_CodeBuffer.FindWordEnd(a + b);
    head = a - ws;
    tail = we - (a + b);
  } else {
    ws = m_CodeBuffer.FindWordStart(c);
    we = m_CodeBuffer.FindWordEnd(c);
    head = c - ws;
    rest = we - c;
    bool apart = a + b < ws || a >= we;
    // Re-shaping after the deletion takes in the words on either side of it:
    // when one of them is a Mongolian word of the word region, the deletion
    // may change cells that the word range is made from (a selector it brings
    // to a letter folds into it), so both are made as one range.
    if (apart && b > 0)
      apart = !ShareShapedCells(m_CodeBuffer, m_CodeBuffer.FindWordStart(a), m_CodeBuffer.FindWordEnd(a + b), ws, we);
    if (apart) {
      outer.m_nPosition = a;
      outer.m_nOldCount = b;
    } else {
      ws = std::min(ws, a);
      we = std::max(we, a + b);
      head = c - ws;
      rest = we - c;
      if (b > 0) {
        if (a + b < c) {
          head = a - ws;
          middle = c - (a + b);
        } else if (a >= c) {
          rest = a - c;
          tail = we - (a + b);
        } else {
          head = a - ws;
          rest = 0;
          tail = we - (a + b);
        }
      }
    }
  }

  // The new cells of the word range, put together in their array at once.
  word.m_nPosition = ws;
  const int newCount = head + middle + std::max(n, 0) + rest + tail;
  // An edit's own ranges take the block an earlier edit kept when it is
  // large enough (the range's array then has the block's cells).
  int made = newCount;
  tagVkCode* newCells = nullptr;
  if (newCount > 0 && !oldCells && m_nNewBlockCells >= newCount) {
    made = m_nNewBlockCells;
    newCells = m_NewBlock.release();
    m_nNewBlockCells = 0;
  } else if (newCount > 0) {
    newCells = new tagVkCode[newCount];
  }
  tagVkCode* to = newCells;
  to = CopyCells(to, m_CodeBuffer, ws, head);
  to = CopyCells(to, m_CodeBuffer, c - middle, middle);
  if (n > 0) to = std::copy(cells, cells + n, to);
  to = CopyCells(to, m_CodeBuffer, c, rest);
  CopyCells(to, m_CodeBuffer, we - tail, tail);
  word.m_pNewCodes.Reset(newCells, made);
  word.m_nNewCount = newCount;

  if (oldCells) {
    tagVkCode* old = nullptr;
    if (we - ws > 0) m_CodeBuffer.CopyCodes(ws, we - ws, old);
    word.SetOldCodes(old, old != nullptr ? we - ws : 0);
    if (outer.m_nOldCount > 0) {
      tagVkCode* outerOld = nullptr;
      m_CodeBuffer.CopyCodes(outer.m_nPosition, outer.m_nOldCount, outerOld);
      outer.SetOldCodes(outerOld, outerOld != nullptr ? outer.m_nOldCount : 0);
    }
  } else {
    // The counts alone, for the size of the record.
    word.m_nOldCount = we - ws;
  }
  return outer.HasContent() || word.HasContent();
}

BOOL CVkWTextDoc::AskEditWithoutUndo() {
  if (m_bEditWithoutUndoAgreed) return TRUE;
  LPCSTR text = PlatformGetString(PLATFORM_THIS_MODULE(), IDS_EDIT_WITHOUT_UNDO);
  return AfxMessageBox(text, MB_YESNO) == IDYES;
}

BOOL CVkWTextDoc::ApplyEdit(CUndoRecord& record, int c, int n, int& pos, int& cnt, BOOL journal, BOOL asked) {
  pos = c;
  cnt = n;
  // Everything that can fail for memory comes before the text changes or
  // is taken back: the undo store gets its block first, and the log holds
  // room for both ranges.
  if (m_UndoBuffer.GetBlock() == nullptr) m_UndoBuffer.InitBlock();
  CChangeLog log;
  log.m_regions.reserve(2);
  bool refused = false;
  try {
    ApplyRanges(record, c, pos, cnt, journal, log);
    // The record as it will be stored: a record whose ranges were left
    // without their cells is one the store cannot hold, and pushing it
    // empties the store, which only the user's Yes allows.
    uint64_t size = 0;
    refused = !asked && !m_UndoBuffer.CanHold(record, size) && !AskEditWithoutUndo();
    if (!refused) m_UndoBuffer.Push(record);
  } catch (...) {
    TakeBack(log);
    throw;
  }
  if (refused) {
    TakeBack(log);
    return FALSE;
  }
  WriteJournal(log);
  KeepSavedBlock(log);
  return TRUE;
}

void CVkWTextDoc::KeepNewBlock(CUndoRange& range) {
  const int cells = range.m_pNewCodes.size();
  if (range.m_pNewCodes.get() == nullptr || cells <= m_nNewBlockCells ||
      !m_CodeBuffer.KeepsWorkingBlock(static_cast<size_t>(cells)))
    return;
  m_NewBlock.reset(range.m_pNewCodes.release());
  m_nNewBlockCells = cells;
  range.m_nNewCount = 0;
}

void CVkWTextDoc::KeepSavedBlock(CChangeLog& log) {
  // The largest block is kept, unless it is far larger than the text now.
  for (CCodeBuffer::CSavedRegion& r : log.m_regions)
    if (r.m_cells.capacity() > m_SavedBlock.capacity()) m_SavedBlock.swap(r.m_cells);
  if (!m_CodeBuffer.KeepsWorkingBlock(m_SavedBlock.capacity())) std::vector<tagVkCode>().swap(m_SavedBlock);
  m_SavedBlock.clear();
}

void CVkWTextDoc::ApplyRanges(CUndoRecord& record, int c, int& pos, int& cnt, BOOL journal, CChangeLog& log) {
  CUndoRange& outer = record.m_OuterRange;
  CUndoRange& word = record.m_WordRange;
  const int a = record.m_nDeletePos;
  const int b = record.m_nDeleteCount;
  // Re-shaping may change cells beyond either range (a variation selector
  // that the change brings next to a letter folds into it, a joiner between
  // two letters is dropped, a letter before the change takes another form):
  // each range of the record becomes the whole region the change made
  // different, with its old cells and its shaped new cells, so that undo
  // and redo give back exactly the texts before and after the edit.
  //
  // `room` is the cells the store could hold at most: a range that changed
  // more is given no cells of its own, as the record will not be kept.
  int64_t room = (static_cast<int64_t>(m_UndoBuffer.GetBlockSize()) - CUndoBuffer::kHeaderSize) /
                 CUndoBuffer::kCellSize;
  if (outer.HasContent()) {
    CUndoRange changed;
    int d1 = ApplyRange(outer, journal, &changed, FALSE, &log, room);
    room -= static_cast<int64_t>(changed.m_nOldCount) + changed.m_nNewCount;
    if (word.HasContent() && word.m_nPosition >= outer.m_nPosition + outer.m_nOldCount) {
      int shift = outer.m_nNewCount - outer.m_nOldCount + d1;
      word.m_nPosition += shift;
      pos += shift;
    }
    outer = std::move(changed);
  } else if (c > a && c < a + b) {
    pos = a;
  } else if (c >= a + b) {
    pos = c - b;
  }
  CUndoRange changed;
  int d2 = ApplyRange(word, journal, &changed, FALSE, &log, room);
  KeepNewBlock(word);
  word = std::move(changed);
  cnt += d2;
  if (cnt < 0) {
    // Re-shaping took away more cells than were inserted: the insert
    // position moves back over those before it, never before the region
    // that changed (those it took may also have stood behind it).
    pos = std::max(pos + cnt, word.m_nPosition);
    cnt = 0;
  }
  record.m_nInsertPos = pos;
  record.m_nInsertCount = cnt;
}

int CVkWTextDoc::ApplyRange(const CUndoRange& range, BOOL journal, CUndoRange* changed, BOOL replay,
                            CChangeLog* log, int64_t room) {
  if (changed != nullptr) changed->Clear();
  if (!range.HasContent()) return 0;
  const int position = range.m_nPosition;
  const int oldCount = range.m_nOldCount;
  const int newCount = range.m_nNewCount;
  const bool region = journal || changed != nullptr || replay || log != nullptr;
  // The buffer re-shapes from the start of the word before the range to the
  // end of the word behind it, bounds that the replacement keeps in place:
  // the old cells of that region are kept before the change (in the log,
  // which then can put them back).
  // The copy goes into the block an earlier operation kept, when it goes
  // into the log (from which the block comes back).
  CCodeBuffer::CSavedRegion saved;
  int low = position, high = position + oldCount;
  if (region) {
    low = m_CodeBuffer.FindWordStart(position);
    high = m_CodeBuffer.FindWordEnd(position + oldCount);
    if (log != nullptr) saved.m_cells.swap(m_SavedBlock);
    m_CodeBuffer.SaveRegion(low, high, saved);
  }
  int before = 0, after = 0;
  // A replacement that fails leaves the text as it was (from the same copy).
  int d = ReplaceCodes(position, oldCount, range.m_pNewCodes, newCount, &before, &after, &saved);
  if (!region) return d;
  if (log != nullptr) log->m_regions.push_back(std::move(saved));
  const std::vector<tagVkCode>& old = log != nullptr ? log->m_regions.back().m_cells : saved.m_cells;

  // The region the buffer re-shaped, as it reports it: [start, oldEnd) of the
  // old text became [start, newEnd).
  int start = position - std::min(before, position - low);
  const int behind = std::min(after, high - position - oldCount);
  int oldEnd = position + oldCount + behind;
  int newEnd = position + newCount + d + behind;
  if (replay && d != 0) {
    // The stored cells are a shaped result, which shaping again gives back,
    // except where the word filter kept the first of two joiners in a row: a
    // second filtering drops that one too.  The record holds the text as it
    // was, so the region gets the stored cells between its old ones, as
    // they were, and the records after this one still fit the text.
    std::vector<tagVkCode> exact(old.begin() + (start - low), old.begin() + (position - low));
    exact.insert(exact.end(), range.m_pNewCodes.get(), range.m_pNewCodes.get() + newCount);
    exact.insert(exact.end(), old.begin() + (position + oldCount - low), old.begin() + (oldEnd - low));
    const int now = static_cast<int>(exact.size());
    m_CodeBuffer.SpliceCodes(start, newEnd - start, exact.data(), now);
    TellViews(start, newEnd - start, now, 0, 0);
    newEnd = start + now;
    d = 0;
  }
  // Cells the change left as they were are trimmed off either end, but never
  // the range's own.
  auto same = [&](int o, int n) {
    return std::memcmp(&old[size_t(o - low)], m_CodeBuffer.GetAt(n), sizeof(tagVkCode)) == 0;
  };
  while (start < position && same(start, start)) ++start;
  const int newFloor = std::max(start, position + newCount + d);
  while (oldEnd > position + oldCount && newEnd > newFloor && same(oldEnd - 1, newEnd - 1)) {
    --oldEnd;
    --newEnd;
  }
  if (changed != nullptr && static_cast<int64_t>(oldEnd - start) + (newEnd - start) > room) {
    // Too many cells for the store: the place and the counts only.
    changed->m_nPosition = start;
    changed->m_nOldCount = oldEnd - start;
    changed->m_nNewCount = newEnd - start;
  } else if (changed != nullptr) {
    changed->m_nPosition = start;
    tagVkCode* oldCells = nullptr;
    if (oldEnd > start) {
      oldCells = new tagVkCode[oldEnd - start];
      std::copy(old.begin() + (start - low), old.begin() + (oldEnd - low), oldCells);
    }
    changed->SetOldCodes(oldCells, oldCells != nullptr ? oldEnd - start : 0);
    tagVkCode* newCells = nullptr;
    if (newEnd > start) m_CodeBuffer.CopyCodes(start, newEnd - start, newCells);
    changed->SetNewCodes(newCells, newCells != nullptr ? newEnd - start : 0);
  }
  if (journal) JournalChange(start, old.data() + (start - low), oldEnd - start, newEnd - start, log);
  return d;
}

void CVkWTextDoc::TakeBack(const CChangeLog& log) {
  for (auto it = log.m_regions.rbegin(); it != log.m_regions.rend(); ++it) {
    const int now = m_CodeBuffer.GetCount() - it->m_nBehind - it->m_nStart;
    m_CodeBuffer.RestoreRegion(*it);
    TellViews(it->m_nStart, now, static_cast<int>(it->m_cells.size()), 0, 0);
  }
}

void CVkWTextDoc::WriteJournal(const CChangeLog& log) {
  for (const CChangeLog::CJournalAppend& r : log.m_journal)
    m_History.AppendJournal(r.m_nType, r.m_nPosition, r.m_text.empty() ? nullptr : r.m_text.data(), r.m_nLength);
}

int CVkWTextDoc::ReplaceCodes(int position, int oldCount, const tagVkCode* cells, int newCount, int* outBefore,
                              int* outAfter, const CCodeBuffer::CSavedRegion* saved) {
  int before = 0, after = 0;
  int d = saved != nullptr ? m_CodeBuffer.ReplaceCodes(position, oldCount, cells, newCount, before, after, *saved)
                           : m_CodeBuffer.ReplaceCodes(position, oldCount, cells, newCount, before, after);
  if (outBefore != nullptr) *outBefore = before;
  if (outAfter != nullptr) *outAfter = after;
  TellViews(position, oldCount, newCount + d, before, after);
  return d;
}

void CVkWTextDoc::TellViews(int position, int removed, int now, int before, int after) {
  std::vector<CView*> views;
  for (POSITION p = GetFirstViewPosition(); p != nullptr;) views.push_back(GetNextView(p));
  for (CView* v : views) {
    if (CVkWTextDocViewSink* sink = SinkOf(v)) {
      int vb = before, va = after;
      sink->OnTextReplaced(position, removed, now, &vb, &va);
    }
  }
}

// ---- Selections ---------------------------------------------------------------------

void CVkWTextDoc::SaveViewSelections(std::vector<int>& anchors, std::vector<int>& carets) {
  anchors.clear();
  carets.clear();
  for (POSITION p = GetFirstViewPosition(); p != nullptr;) {
    int anchor = 0, caret = 0;
    if (CVkWTextDocViewSink* sink = SinkOf(GetNextView(p))) sink->GetSelOffsets(&anchor, &caret);
    anchors.push_back(anchor);
    carets.push_back(caret);
  }
}

void CVkWTextDoc::RestoreViewSelections(const std::vector<int>& anchors, const std::vector<int>& carets, CView* view,
                                        int a, int b, int c, int d) {
  size_t k = 0;
  for (POSITION p = GetFirstViewPosition(); p != nullptr; ++k) {
    CView* v = GetNextView(p);
    CVkWTextDocViewSink* sink = SinkOf(v);
    if (sink == nullptr || k >= anchors.size()) continue;
    if (v == view) {
      sink->SetSelOffsets(c + d, c + d);
    } else {
      sink->SetSelOffsets(AdjustOffset(anchors[k], a, b, c, d), AdjustOffset(carets[k], a, b, c, d));
    }
  }
}

int CVkWTextDoc::AdjustOffset(int x, int a, int b, int c, int d) {
  if (x >= a) x = x < a + b ? a : x - b;
  if (x >= c) x += d;
  return x;
}

// ---- Journal ------------------------------------------------------------------------

BOOL CVkWTextDoc::IsJournaling() { return !GetPathName().empty() && HistoryFileExists(GetPathName().c_str()); }

void CVkWTextDoc::JournalChange(int position, const tagVkCode* oldCells, int oldCount, int newCount,
                                CChangeLog* pending) {
  // Cells whose text stayed the same (a letter that only took another form,
  // the word around a typed letter) are left out at either end; what is left
  // starts and ends on cell bounds, so a version retrieval can turn each
  // record's bytes back into cells.
  std::string oldText, newText;
  // Most often nothing of the text changed (an underline, a letter's form).
  m_CodeBuffer.GetCellsString(oldCells, oldCount, oldText);
  m_CodeBuffer.GetCodesString(position, newCount, newText);
  if (oldText == newText) return;
  auto sameText = [&](const tagVkCode& o, int n) {
    m_CodeBuffer.GetCellsString(&o, 1, oldText);
    m_CodeBuffer.GetCodesString(n, 1, newText);
    return oldText == newText;
  };
  int head = 0;
  while (head < oldCount && head < newCount && sameText(oldCells[head], position + head)) ++head;
  int tail = 0;
  while (tail < oldCount - head && tail < newCount - head &&
         sameText(oldCells[oldCount - 1 - tail], position + newCount - 1 - tail))
    ++tail;
  m_CodeBuffer.GetCellsString(oldCells + head, oldCount - head - tail, oldText);
  m_CodeBuffer.GetCodesString(position + head, newCount - head - tail, newText);
  if (oldText.empty() && newText.empty()) return;
  const DWORD at = static_cast<DWORD>(m_CodeBuffer.GetByteOffset(position + head));
  if (pending != nullptr) {
    if (!oldText.empty())
      pending->m_journal.push_back({JOURNAL_RECORD_INSERT, at, oldText, static_cast<DWORD>(oldText.size())});
    if (!newText.empty())
      pending->m_journal.push_back({JOURNAL_RECORD_DELETE, at, std::string(), static_cast<DWORD>(newText.size())});
    return;
  }
  if (!oldText.empty()) m_History.AppendJournal(2, at, oldText.data(), static_cast<DWORD>(oldText.size()));
  if (!newText.empty()) m_History.AppendJournal(1, at, nullptr, static_cast<DWORD>(newText.size()));
}

// ---- Undo and redo --------------------------------------------------------------------

int CVkWTextDoc::Undo(CView* view, BOOL updateSelections, int* caret) {
  if (!CanUndo()) return 0;
  return Replay(m_UndoBuffer.GetCurrent() - 1, TRUE, view, updateSelections, caret);
}

int CVkWTextDoc::Redo(CView* view, BOOL updateSelections, int* caret) {
  if (!CanRedo()) return 0;
  return Replay(m_UndoBuffer.GetCurrent(), FALSE, view, updateSelections, caret);
}

int CVkWTextDoc::Replay(int index, BOOL undo, CView* view, BOOL updateSelections, int* caret) {
  CUndoRecord record;
  if (!m_UndoBuffer.Read(index, record)) return 0;
  // An undo puts the word range back first, at its stored place, and then
  // the cells of the outer deletion; a redo makes the edit's own two steps.
  CUndoRange first = undo ? record.m_WordRange : record.m_OuterRange;
  CUndoRange second = undo ? record.m_OuterRange : record.m_WordRange;
  if (undo) {
    first.Swap();
    second.Swap();
  }
  // The record must still describe this text (it may not after a change
  // made outside the edit operation): each range's cells stand where it says.
  const int count = m_CodeBuffer.GetCount();
  if (!InText(first.m_nPosition, first.m_nOldCount, count)) return 0;
  if (!InText(second.m_nPosition, second.m_nOldCount, count - first.m_nOldCount + first.m_nNewCount)) return 0;

  // The roles of deletion and insertion are exchanged by an undo.
  const int removedAt = undo ? record.m_nInsertPos : record.m_nDeletePos;
  const int removed = undo ? record.m_nInsertCount : record.m_nDeleteCount;
  const int insertedAt = undo ? record.m_nDeletePos : record.m_nInsertPos;
  const int inserted = undo ? record.m_nDeleteCount : record.m_nInsertCount;

  std::vector<int> anchors, carets;
  if (updateSelections) SaveViewSelections(anchors, carets);
  if (caret != nullptr) *caret = insertedAt + inserted;

  const BOOL journal = IsJournaling();
  CChangeLog log;
  log.m_regions.reserve(2);
  try {
    ApplyRange(first, journal, nullptr, TRUE, &log);
    if (InText(second.m_nPosition, second.m_nOldCount, m_CodeBuffer.GetCount()))
      ApplyRange(second, journal, nullptr, TRUE, &log);
  } catch (...) {
    TakeBack(log);
    throw;
  }
  WriteJournal(log);
  KeepSavedBlock(log);

  if (updateSelections) RestoreViewSelections(anchors, carets, view, removedAt, removed, insertedAt, inserted);
  // An underline change selects the cells it gave their underline: the ones
  // put in, which an undo takes from the record's deleted range.
  if (record.m_nOp == EDITOP_ATTRIBUTE && SinkOf(view) != nullptr)
    SinkOf(view)->SetSelOffsets(insertedAt, insertedAt + inserted);
  m_UndoBuffer.SetCurrent(undo ? index : index + 1);
  // An undo brings back the flag the text had; a redo always marks it changed.
  SetModifiedFlag(undo ? record.m_bModifiedBefore : TRUE);
  return 1;
}
