// Deleting, the clipboard and case conversion: every change goes through
// the document's EditCodes on the ordered selection.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "kesmo/CodeBuffer.h"
#include "kesmo/TextExchange.h"
#include "kesmo/VkWTextView.h"
#include "platform/clipboard.h"
#include "platform/msgbox.h"
#include "platform/waitcursor.h"
#include "zentor/VkClassify.h"
#include "zentor/VkFind.h"
#include "zentor/VkTessin.h"

namespace {

// The clipboard held open for a scope: it is closed on every way out, a
// memory exception thrown through the scope included, or before it ends.
class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND owner) : m_open(OpenClipboard(owner) != FALSE) {}
  ~OpenedClipboard() { Close(); }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  bool IsOpen() const { return m_open; }
  void Close() {
    if (m_open) CloseClipboard();
    m_open = false;
  }

 private:
  bool m_open;
};

}  // namespace

// ---- Deleting ----

BOOL CVkWTextView::HandleDeleteKey(UINT key, UINT repeat) {
  if (key != VK_DELETE && key != VK_BACK) return FALSE;
  for (UINT i = 0; i < std::max<UINT>(repeat, 1); ++i) {
    if (key == VK_DELETE)
      DeleteForward();
    else
      DeleteBackward();
  }
  return TRUE;
}

void CVkWTextView::DeleteForward() { DeleteSelectionOrStep(1); }
void CVkWTextView::DeleteBackward() { DeleteSelectionOrStep(-1); }
void CVkWTextView::DeleteSelection() { DeleteSelectionOrStep(0); }

void CVkWTextView::DeleteSelectionOrStep(int step) {
  if (IsReadOnly()) {
    MessageBeep(0);
    return;
  }
  if (!HasText()) return;
  CVkPos s, e;
  GetSelRange(Anchor, Caret, &s, &e, nullptr, nullptr, nullptr);
  if (IsSameOffset(s, e)) {
    // At the end (the start) of the text the step stays where it is.
    if (step > 0)
      e = Layout.NextPos(e);
    else if (step < 0)
      s = Layout.PrevPos(s);
    else
      return;
  }
  DeleteRange(s, e);
}

void CVkWTextView::DeleteRange(const CVkPos& from, const CVkPos& to) {
  CVkWTextDoc* doc = GetDocument();
  if (!HasText() || !doc) return;
  int o = 0, c = 0;
  GetSelRange(from, to, nullptr, nullptr, &o, nullptr, &c);
  if (c <= 0) return;
  doc->EditCodes(EDITOP_DELETE, o, c, o, nullptr, 0, this, TRUE);  // 0: the selection stays
  InvalidateRect(nullptr, TRUE);
}

// ---- The clipboard ----

BOOL CVkWTextView::CanPaste() const {
  return IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_UNICODETEXT);
}

void CVkWTextView::Cut() {
  if (IsReadOnly()) {
    MessageBeep(0);
    return;
  }
  // A busy clipboard must not cost the selection.
  if (CopyToClipboard()) DeleteSelection();
}

void CVkWTextView::Paste() {
  if (IsReadOnly()) {
    MessageBeep(0);
    return;
  }
  PasteFromClipboard();
}

BOOL CVkWTextView::CopyToClipboard() {
  CWaitCursor wait;
  if (!HasText()) return FALSE;
  int o = 0, c = 0;
  GetSelRange(Anchor, Caret, nullptr, nullptr, &o, nullptr, &c);
  if (c <= 0) return FALSE;
  OpenedClipboard board(GetSafeHwnd());
  if (!board.IsOpen()) return FALSE;
  CGlobalBlock text;
  int length = 0;
  VkCodeTextConvert(Layout.Text->GetTextKind(), Layout.Text->GetAt(o), c, &g_ExtFontTable, text.Out(), length);
  if (!text) return FALSE;  // nothing to offer: the clipboard keeps what it held
  // The same text as other programs read it, made while the block is ours.
  CGlobalBlock units;
  {
    CGlobalLock<const char> lock(text.Get());
    if (lock.Get() && length > 0) units.Reset(TessinToUnicodeBlock(lock.Get(), static_cast<size_t>(length)));
  }
  if (!EmptyClipboard()) return FALSE;
  if (!SetClipboardData(CF_TEXT, text.Get())) return FALSE;  // refused: the block is freed here
  text.Release();  // the clipboard's now
  // CF_TEXT comes first: it is what the programs of this system read.
  if (units && SetClipboardData(CF_UNICODETEXT, units.Get())) units.Release();
  return TRUE;
}

BOOL CVkWTextView::UnicodeBlockToCells(HGLOBAL block, CGlobalBlock& cells, int& count) {
  count = 0;
  cells.Reset();
  std::string text;
  if (!UnicodeBlockToTessin(block, text) || text.size() > static_cast<size_t>(INT_MAX)) return FALSE;
  return VkCodeTextRevConvert(GetPasteKind(), text.data(), static_cast<int>(text.size()), cells.Out(), count,
                              &g_ExtFontTable)
             ? TRUE
             : FALSE;
}

BOOL CVkWTextView::TextBlockToCells(HGLOBAL block, CGlobalBlock& cells, int& count) {
  count = 0;
  cells.Reset();
  if (!block) return FALSE;
  CGlobalLock<const char> lock(block);
  if (!lock.Get()) return FALSE;
  // Another program's block need not end in a zero: read within its size.
  const SIZE_T size = std::min<SIZE_T>(GlobalSize(block), INT_MAX);
  const int length = static_cast<int>(strnlen(lock.Get(), size));
  return VkCodeTextRevConvert(GetPasteKind(), lock.Get(), length, cells.Out(), count, &g_ExtFontTable) ? TRUE
                                                                                                       : FALSE;
}

BOOL CVkWTextView::PasteFromClipboard() {
  CVkWTextDoc* doc = GetDocument();
  if (!HasText() || !doc) return FALSE;
  OpenedClipboard board(GetSafeHwnd());
  if (!board.IsOpen()) return FALSE;
  CWaitCursor wait;
  int o = 0, c = 0;
  GetSelRange(Anchor, Caret, nullptr, nullptr, &o, nullptr, &c);
  CGlobalBlock cells;
  int count = 0;
  // Another program's text is read as Unicode, ours as the bytes we put.
  const BOOL read = ClipboardTextMadeIn() == CF_UNICODETEXT
                        ? UnicodeBlockToCells(GetClipboardData(CF_UNICODETEXT), cells, count)
                        : TextBlockToCells(GetClipboardData(CF_TEXT), cells, count);
  if (!read) return FALSE;
  board.Close();  // before the document changes
  CGlobalLock<tagVkCode> lock(cells.Get());
  // With no cells the selection is only deleted.
  doc->EditCodes(EDITOP_PASTE, o, c, o, lock.Get(), lock.Get() ? count : 0, this, TRUE);
  return TRUE;
}

// ---- Case ----

void CVkWTextView::ConvertCase(int mode) {
  CVkWTextDoc* doc = GetDocument();
  if (!HasText() || !doc || mode < CaseUpper || mode > CaseInvert) return;
  int o = 0, c = 0;
  GetSelRange(Anchor, Caret, nullptr, nullptr, &o, nullptr, &c);
  if (c < 1) return;
  tagVkCode* copied = nullptr;
  Layout.Text->CopyCodes(o, c, copied);
  std::unique_ptr<tagVkCode[]> copy(copied);
  if (!copy) return;
  // Capitalising looks at whether the selection begins a word.
  const int firstStartsWord = VkCodeFindWordStart(Layout.Text->GetAt(0), Layout.Text->GetCount(), o) == o;
  VkCodeConvCase(Layout.Text->GetTextKind(), mode, copy.get(), c, firstStartsWord);
  doc->EditCodes(EDITOP_CHANGECASE, o, c, o, copy.get(), c, this, TRUE);
}

void CVkWTextView::CodesToString(int textKind, const tagVkCode* cells, int count, std::string* out) {
  if (!out) return;
  out->clear();
  CGlobalBlock text;
  int length = 0;
  VkCodeTextConvert(textKind, cells, count, &g_ExtFontTable, text.Out(), length);
  if (length > 0) *out = text.TakeBytes(static_cast<size_t>(length));
}
