// Typing: characters from WM_CHAR bytes and input-method characters through
// the key composer into the text, and the two insert messages.
#include <algorithm>
#include <memory>

#include "kesmo/CodeBuffer.h"
#include "kesmo/VkWTextView.h"
#include "platform/msgbox.h"

namespace {

// A repeat count of 0 (a message sent with lParam 0) is one key press.
UINT RepeatOf(UINT repeat) { return repeat == 0 ? 1 : repeat; }

// Sets a value for the length of a scope and puts the old one back.
class ScopedMark {
 public:
  ScopedMark(int& mark, int value) : m_mark(mark), m_saved(mark) { mark = value; }
  ~ScopedMark() { m_mark = m_saved; }
  ScopedMark(const ScopedMark&) = delete;
  ScopedMark& operator=(const ScopedMark&) = delete;

 private:
  int& m_mark;
  int m_saved;
};

}  // namespace

void CVkWTextView::OnChar(UINT code, UINT repeat, UINT flags) {
  if (code > 0xFF) return;  // one byte a message: anything wider is no byte
  if (IsReadOnly()) {
    MessageBeep(0);
    return;
  }
  if (PlatformKeyHeld(VK_CONTROL) || PlatformKeyHeld(VK_MENU)) return;  // eaten, not passed on
  BOOL taken = FALSE;
  if (HasText()) taken = HandleTypedChar(static_cast<BYTE>(code), RepeatOf(repeat));
  // Passed on marked, so that a default procedure that inserts characters
  // of its own knows this one is in the text already.  Outside a dispatch
  // Default does nothing.
  ScopedMark mark(PassedOnCharMark, taken ? CHAR_TAKEN : CHAR_NOT_TAKEN);
  (void)flags;
  Default();
}

BOOL CVkWTextView::HandleTypedChar(BYTE b, UINT repeat) {
  if (!HasText()) return FALSE;
  Composer.AddByte(b, Layout.Text->GetTextKind(), &g_ExtFontTable);
  if (!Composer.HasCode) return TRUE;  // a lead byte or lead pair waits
  const tagVkCode cell = Composer.Cell;
  Composer.Reset();
  if (cell.Type == VKCODE_NONE) return FALSE;
  if (IsOverwriteMode() && cell.Type == VKCODE_CONTROL && cell.SubType == VKSUB_LINEBREAK) {
    // Enter in overwrite mode moves to the start of a later line.
    CVkPos q = Caret;
    if (q.Line < Layout.GetLastLine())
      q = CVkPos(std::min(q.Line + static_cast<int>(std::min<UINT>(RepeatOf(repeat), 0x7FFFFFFF)),
                          Layout.GetLastLine()),
                 0);
    SetSel(q, q, FALSE, nullptr);
    return TRUE;
  }
  InsertTypedCode(&cell, static_cast<int>(std::min<UINT>(RepeatOf(repeat), 0xFFFF)));
  return TRUE;
}

BOOL CVkWTextView::HandleImeChar(WPARAM wParam, LPARAM lParam) {
  if (!HasText() || wParam > 0xFFFF) return FALSE;
  if (IsReadOnly()) {
    MessageBeep(0);
    return TRUE;  // nothing more is done with it
  }
  Composer.SetImeChar(wParam, lParam);
  if (!Composer.HasCode) return FALSE;
  const tagVkCode cell = Composer.Cell;
  Composer.Reset();
  if (cell.Type == VKCODE_NONE) return FALSE;
  InsertTypedCode(&cell, 1);
  return TRUE;
}

void CVkWTextView::InsertTypedCode(const tagVkCode* cell, int repeat) {
  CVkWTextDoc* doc = GetDocument();
  if (!cell || !HasText() || !doc) return;
  repeat = std::max(repeat, 1);
  const int n = cell->Type == VKCODE_CONTROL || cell->Type == VKCODE_ASCII ? repeat : 1;
  std::unique_ptr<tagVkCode[]> cells(new tagVkCode[static_cast<size_t>(n)]);
  for (int i = 0; i < n; ++i) cells[static_cast<size_t>(i)] = *cell;
  CVkPos startPos, endPos;
  int s = 0, e = 0, c = 0;
  GetSelRange(Anchor, Caret, &startPos, &endPos, &s, &e, &c);
  const BOOL overwrite = IsOverwriteMode();
  if (overwrite && c == 0) {
    // The new codes overwrite as many, but never the paragraph's break.
    const int p = Layout.FindParagraphOfLine(endPos.Line);
    int limit = Layout.GetParagraphStart(p) + Layout.GetParagraphLength(p);
    if (p != Layout.GetLastParagraph()) --limit;
    e = std::max(std::min(e + n, limit), s);
    c = e - s;
  }
  doc->EditCodes(overwrite ? EDITOP_OVERTYPE : EDITOP_TYPE, s, c, s, cells.get(), n, this, TRUE);
}

BOOL CVkWTextView::InsertCodesAtSel(const CCodeArrayBuffer* buffer) {
  CVkWTextDoc* doc = GetDocument();
  if (!buffer || !HasText() || !doc) return FALSE;
  if (buffer->Count < 0 || (buffer->Count > 0 && !buffer->Codes) || buffer->CaretAdvance < 0 ||
      buffer->CaretAdvance > buffer->Count)
    return FALSE;
  int s = 0, c = 0;
  GetSelRange(Anchor, Caret, nullptr, nullptr, &s, nullptr, &c);
  if (buffer->Count == 0 && c == 0) return FALSE;
  // The document may change the cells it is given (attributes): a copy.
  std::unique_ptr<tagVkCode[]> cells(new tagVkCode[static_cast<size_t>(std::max(buffer->Count, 1))]);
  std::copy(buffer->Codes, buffer->Codes + buffer->Count, cells.get());
  if (!doc->EditCodes(EDITOP_INSERTTEXT, s, c, s, cells.get(), buffer->Count, this, TRUE)) return FALSE;
  SetSelOffsets(s + buffer->CaretAdvance, s + buffer->CaretAdvance);
  return TRUE;
}

LRESULT CVkWTextView::OnInsertVkCodeText(WPARAM wParam, LPARAM) {
  auto* buffer = reinterpret_cast<const CCodeArrayBuffer*>(wParam);
  if (!buffer || !HasText()) return 0;
  if (IsReadOnly()) {
    MessageBeep(0);
    return 0;
  }
  InsertCodesAtSel(buffer);
  return 0;
}

LRESULT CVkWTextView::OnInsertText(WPARAM wParam, LPARAM) {
  auto* text = reinterpret_cast<const CCharBuffer*>(wParam);
  if (!text || !HasText()) return 0;
  if (IsReadOnly()) {
    MessageBeep(0);
    return 0;
  }
  if (!text->Text || text->Length < 0 || text->Split < 0 || text->Split > text->Length) return 0;
  CCodeArrayBuffer cells;
  if (cells.SetFromText(GetPasteKind(), text->Text, text->Length, text->Split)) InsertCodesAtSel(&cells);
  return 0;
}

int CVkWTextView::GetPasteKind() const {
  if (!HasText()) return VKTEXT_DEFAULT;
  return (Layout.Text->GetTextKind() & ~(VKTEXT_TESSIN | VKTEXT_ARDEL)) | VKTEXT_BOTH;
}
