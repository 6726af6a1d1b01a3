#pragma once
// The editor's text document.  It owns the text (a buffer of character
// cells), the undo store and the history of its file, and makes every change
// of the text through one operation, EditCodes: it records the change for
// undo, journals it when the document has a version file, changes the
// buffer (which re-shapes the touched Mongolian words), tells every view
// what changed and moves every view's selection.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kesmo/CodeBuffer.h"
#include "kesmo/EditHistory.h"
#include "kesmo/UndoBuffer.h"
#include "platform/document.h"

// The operation codes of EditCodes, kept in every undo record.
enum EditOp {
  EDITOP_DELETE = 0,       // deletes a range
  EDITOP_TYPE = 1,         // inserts typed cells, replacing the selection
  EDITOP_OVERTYPE = 2,     // the same in overwrite mode
  EDITOP_REPLACESEL = 3,   // replaces the selection by cells
  EDITOP_PASTE = 4,        // pastes from the clipboard
  EDITOP_DROP = 5,         // drops dragged text; the insert position may lie after the deleted range
  EDITOP_REPLACEALL = 6,   // replaces matches of a search
  EDITOP_INSERTTEXT = 7,   // inserts a block of cells
  EDITOP_CHANGECASE = 8,   // converts the case of the selection
  EDITOP_ATTRIBUTE = 9,    // changes the underline attribute of the selection
};

// The question asked when an edit is too large to be undone (Yes goes on).
constexpr UINT IDS_EDIT_WITHOUT_UNDO = 5000;
// Told at open when the file held bytes that are not text (%1 the file, %2
// how many bytes): the text opens without them.
constexpr UINT IDS_BYTES_NOT_TEXT = 5001;

// What the document needs of a view that shows its text.  The text view
// implements it; a view without it is not told of changes and keeps its
// selection as it is.
class CVkWTextDocViewSink {
 public:
  virtual ~CVkWTextDocViewSink() = default;
  // The document replaced `removed` cells at `position` by `now` cells (the
  // change of length from re-shaping included); re-shaping also touched
  // *before cells ahead of them and *after cells behind them.
  virtual int OnTextReplaced(int position, int removed, int now, int* before, int* after) = 0;
  // The selection as two cell offsets; the anchor may lie after the caret.
  virtual void GetSelOffsets(int* anchor, int* caret) = 0;
  virtual void SetSelOffsets(int anchor, int caret) = 0;
};

class CVkWTextDoc : public CDocument {
  DECLARE_DYNCREATE(CVkWTextDoc)

 public:
  CVkWTextDoc();
  ~CVkWTextDoc() override;

  // The buffer reads or writes itself as Tessin text.
  void Serialize(CArchive& ar) override;
  // A new document: an empty text and an empty undo store.
  BOOL OnNewDocument() override;
  // The text and the undo store are emptied first, so a failed open leaves
  // an empty document.
  BOOL OnOpenDocument(LPCSTR pathName) override;
  // After a successful save the undo records learn which text was saved.
  BOOL OnSaveDocument(LPCSTR pathName) override;

  // The one change of the text: delete `b` cells at `a`, insert the `n`
  // `cells` at `c` (both positions in the text before the edit; c = a
  // whenever b > 0, except for a drop).  `view` is the editing view (may be
  // null); with `updateSelections` every view's selection follows the
  // change.  The insert position and count in the changed text go to the
  // out arguments given.  1 when the edit was made; 0 when it changes
  // nothing, is out of range, or the user declined to go on without undo.
  // The caller's cells may get the underline of the cell before them.
  virtual int EditCodes(int op, int a, int b, int c, tagVkCode* cells, int n, CView* view,
                        BOOL updateSelections, int* outInsertPos = nullptr, int* outInsertCount = nullptr);
  // Whether there is an edit to undo (a record before the current index)
  // and an undone one to redo (a record at it).
  BOOL CanUndo() const { return m_UndoBuffer.HasUndo(); }
  BOOL CanRedo() const { return m_UndoBuffer.HasRedo(); }
  // Undoes the record before the current index (1), or does nothing (0).
  // *caret gets the end of the restored cells.
  virtual int Undo(CView* view, BOOL updateSelections, int* caret = nullptr);
  // Redoes the record at the current index (1), or does nothing (0).
  // *caret gets the end of the inserted cells.
  virtual int Redo(CView* view, BOOL updateSelections, int* caret = nullptr);
  // Splits a change into an outer range (a pure deletion outside the
  // re-shaped words) and a word range (from the start of the first touched
  // word to the end of the last, with its old cells and all its new cells).
  // TRUE when either range has content.
  virtual BOOL GetUndoRanges(int a, int b, int c, const tagVkCode* cells, int n, CUndoRange& outer,
                             CUndoRange& word);

  // ---- The text, for the views ----
  int GetCodeCount() const { return m_CodeBuffer.GetCount(); }
  int GetTextKind() const { return m_CodeBuffer.GetTextKind(); }
  tagVkCode* GetCodeAt(int i) { return m_CodeBuffer.GetAt(i); }
  int GetByteOffset(int n) { return m_CodeBuffer.GetByteOffset(n); }
  void GetCodesString(int position, int n, std::string& text) { m_CodeBuffer.GetCodesString(position, n, text); }
  CGlobalBlock GetCodesText(int position, int n, int& length) const {
    return m_CodeBuffer.GetCodesText(position, n, length);
  }

  CCodeBuffer& GetCodeBuffer() { return m_CodeBuffer; }
  CUndoBuffer& GetUndoBuffer() { return m_UndoBuffer; }
  CEditHistory& GetHistory() { return m_History; }
  std::vector<DWORD>& GetRangePairs() { return m_RangePairs; }

 protected:
  // What an edit, an undo or a redo has changed so far, so that a failure
  // part-way takes all of it back (each region as it was before its
  // change), and the journal records it makes, which are written only once
  // the whole operation has succeeded.
  struct CChangeLog {
    struct CJournalAppend {
      int m_nType;
      DWORD m_nPosition;
      std::string m_text;  // the bytes of an insert record; empty for a delete record
      DWORD m_nLength;
    };
    std::vector<CCodeBuffer::CSavedRegion> m_regions;
    std::vector<CJournalAppend> m_journal;
  };

  // Applies a record's ranges for an edit inserting n cells at c; gives the
  // insert position and count in the changed text, completes the record with
  // the shaped cells and stores it.  All or nothing: when anything fails
  // (memory running out), the text, the views and the undo store are as
  // they were, nothing is journaled, and the failure is thrown on.
  // Unless the user was `asked` already, a record that re-shaping made too
  // large for the store asks whether to edit without undo; No takes the
  // change back as a failure would, and gives FALSE.
  BOOL ApplyEdit(CUndoRecord& record, int c, int n, int& pos, int& cnt, BOOL journal, BOOL asked);
  // The two ranges of ApplyEdit, kept in the log as they are applied.
  void ApplyRanges(CUndoRecord& record, int c, int& pos, int& cnt, BOOL journal, CChangeLog& log);
  // Replaces a range's old cells by its new ones; the change of length from
  // re-shaping.  With `journal`, the journal gets the bytes that changed in
  // the whole region re-shaping took in around the range.  `changed`, when
  // given, receives the part of that region that changed (never less than
  // the range): its position, old cells and shaped new cells.  A `replay`
  // of a stored range gives back its cells exactly, also where shaping them
  // again would change them.
  // With a `log`, the region is kept there before it changes and the
  // journal records wait there (see CChangeLog).
  // When the changed part has more than `room` cells (old and new), which
  // no record the store holds can take, `changed` gets its position and
  // counts but no cells.
  int ApplyRange(const CUndoRange& range, BOOL journal = FALSE, CUndoRange* changed = nullptr,
                 BOOL replay = FALSE, CChangeLog* log = nullptr, int64_t room = INT64_MAX);
  // Keeps the largest cell block of the log's regions for the regions of
  // the next operation, as CCodeBuffer::KeepsWorkingBlock allows.
  void KeepSavedBlock(CChangeLog& log);
  // Keeps the array of an applied range's new cells for the next edit's
  // word range, when it is larger than the one kept (within the same
  // bounds); the range is left without it.
  void KeepNewBlock(CUndoRange& range);
  // Puts back every region of the log, newest first, and tells the views.
  void TakeBack(const CChangeLog& log);
  // Appends the log's journal records to the journal.
  void WriteJournal(const CChangeLog& log);
  // The buffer's replacement, told to every view.  `before` and `after`, when
  // given, receive how many cells ahead of and behind the new ones re-shaping
  // took in.
  // With `saved`, the buffer's copy of the region it works in (see
  // CCodeBuffer::ReplaceCodes) is not made again.
  int ReplaceCodes(int position, int oldCount, const tagVkCode* cells, int newCount, int* before = nullptr,
                   int* after = nullptr, const CCodeBuffer::CSavedRegion* saved = nullptr);
  // Tells every view that `removed` cells at `position` became `now` cells,
  // re-shaping having touched `before` cells ahead of them and `after`
  // behind them.
  void TellViews(int position, int removed, int now, int before, int after);
  void SaveViewSelections(std::vector<int>& anchors, std::vector<int>& carets);
  // The editing view gets a collapsed selection at c + d; every other view
  // its offsets moved across the deletion (a, b) and the insertion (c, d).
  void RestoreViewSelections(const std::vector<int>& anchors, const std::vector<int>& carets, CView* view, int a,
                             int b, int c, int d);
  static int AdjustOffset(int x, int a, int b, int c, int d);
  // Undoes (or redoes) record `index` through the same range machinery as
  // an edit; 0 when the record does not fit the text.  All or nothing, as
  // an edit is.
  int Replay(int index, BOOL undo, CView* view, BOOL updateSelections, int* caret);
  // TRUE when the document's version file exists, so that edits are journaled.
  BOOL IsJournaling();
  // Asks string 5000 (an edit that cannot be undone); TRUE for Yes.  TRUE
  // without asking while m_bEditWithoutUndoAgreed is set.
  BOOL AskEditWithoutUndo();
  // Journals a change of the text at cell `position`, where the `oldCount`
  // `oldCells` became the buffer's `newCount` cells there: an insert record
  // (type 2) of the text that went and a delete record (type 1) of the byte
  // count that came, both without the cells at either end whose text stayed
  // the same, at the byte offset of the first cell that differs; either is
  // left out when empty.  With `pending`, the records are kept there to be
  // written later.
  void JournalChange(int position, const tagVkCode* oldCells, int oldCount, int newCount,
                     CChangeLog* pending = nullptr);

  // GetUndoRanges; without `oldCells` the ranges get the counts of their
  // old cells but not the cells.
  BOOL SplitUndoRanges(int a, int b, int c, const tagVkCode* cells, int n, CUndoRange& outer, CUndoRange& word,
                       BOOL oldCells);

  void OnUpdateFileSave(CCmdUI* ui);
  // The buffer's ResetContent and the undo store's Reset.
  void ResetContents();

  CCodeBuffer m_CodeBuffer;
  CUndoBuffer m_UndoBuffer;
  // Set while the document makes edits of its own that are never kept for
  // undo (getting a version back): the question whether to edit without
  // undo is then answered Yes without asking.
  BOOL m_bEditWithoutUndoAgreed = FALSE;
  // The cell block of the regions saved before a change (see KeepSavedBlock).
  std::vector<tagVkCode> m_SavedBlock;
  // The array an edit's word range puts its new cells together in, kept
  // from the edit before (see KeepNewBlock), and its cells.
  std::unique_ptr<tagVkCode[]> m_NewBlock;
  int m_nNewBlockCells = 0;
  CEditHistory m_History;
  std::vector<DWORD> m_RangePairs;  // (start, end) cell offsets a version retrieval marked

  DECLARE_MESSAGE_MAP()
};
