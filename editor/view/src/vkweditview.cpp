// The edit view's shell: construction, the registered insertion message,
// the overrides, characters and keys, insertion and the font settings.
#include "kesmo/VkWEditView.h"

#include "kesmo/TextExchange.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "kesmo/FontManager.h"
#include "kesmo/MngFontDlg.h"
#include "platform/codepage.h"
#include "platform/menu.h"
#include "platform/msgbox.h"

// Registered when the library is loaded, as the text view's own names are;
// never written after that, so any thread may read it.
UINT g_nMsgInsertString2View = RegisterWindowMessage("KzEX_InsertString2View");

namespace {

// A repeat count of 0 (a message sent with lParam 0) is one key press.
UINT RepeatOf(UINT repeat) { return repeat == 0 ? 1 : repeat; }

// Font sizes are kept within 1 .. 500 points, row gaps at 0 or more.
int ClampFontSize(int points) { return std::clamp(points, 1, 500); }
int ClampRowGap(int gap) { return std::max(gap, 0); }

// A face into a 32-byte field: at most 31 bytes, cut at a character
// boundary, zeros behind it.
void CopyFaceName(char (&field)[32], const char* face) {
  std::memset(field, 0, sizeof field);
  if (!face) return;
  const size_t n = PlatformCutText936(face, std::strlen(face), sizeof field - 1);
  std::memcpy(field, face, n);
}

}  // namespace

IMPLEMENT_DYNCREATE(CVkWEditView, CVkWTextView)

CVkWEditView::CVkWEditView() {
  // The control shows Mongolian columns by default.
  Vertical = 1;
  Direction = 1;
  RowGap = 0;
}

CVkWEditView::~CVkWEditView() = default;

void CVkWEditView::FireTextChanged() {
  if (Control) Control->FireTextChanged();
}

int CVkWEditView::CodeCount() const { return HasText() ? Layout.Text->GetCount() : 0; }

// ---- Overrides ----

void CVkWEditView::OnInitialUpdate() {
  // A second initial update finds the drop target registered: it is
  // revoked so that the text view's registers it again.
  DropTarget.Revoke();
  CVkWTextView::OnInitialUpdate();
  Reformat(TRUE, TRUE, TRUE, TRUE, TRUE, TRUE);
}

void CVkWEditView::OnEndPrintPreview(CDC* dc, CPrintInfo* info) {
  CVkWTextView::OnEndPrintPreview(dc, info);
  if (Control) Control->FireEndPrintPreview();
}

LRESULT CVkWEditView::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_IME_CHAR) {
    if (ReadOnly) {
      MessageBeep(0);
      return 1;
    }
    if (HandleImeChar(wParam, lParam)) {
      FireTextChanged();
      return 1;
    }
  } else if (message == WM_CHAR) {
    // OnChar passes each character on marked: one it took is in the text
    // already and is only told; an unmarked one did not pass through it.
    if (PassedOnCharMark == CHAR_TAKEN) {
      if (!ComposerWaiting()) FireTextChanged();
      return 1;
    }
    if (PassedOnCharMark == CHAR_UNMARKED) {
      if (ReadOnly) {
        MessageBeep(0);
        return 1;
      }
      if (wParam <= 0xFF && HandleTypedChar(static_cast<BYTE>(wParam), RepeatOf(LOWORD(lParam)))) {
        if (!ComposerWaiting()) FireTextChanged();
        return 1;
      }
    }
  }
  return CVkWTextView::DefWindowProc(message, wParam, lParam);
}

BOOL CVkWEditView::ComposerWaiting() const { return Composer.LeadByte != 0 || Composer.Prefix != 0; }

// ---- Keys and characters ----

BOOL CVkWEditView::HasStringBytes() const {
  // GetString is not empty exactly when some cell gives display bytes.
  const int n = CodeCount();
  char bytes[3];
  for (int i = 0; i < n; ++i)
    if (CellDisplayBytes(*Layout.Text->GetAt(i), bytes) > 0) return TRUE;
  return FALSE;
}

void CVkWEditView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  const BOOL hadText = HasStringBytes();
  static const HACCEL table = LoadAccelerators(PLATFORM_THIS_MODULE(), MAKEINTRESOURCE(IDR_EDIT_ACCELERATORS));
  MSG msg{GetSafeHwnd(), WM_KEYDOWN, key, static_cast<LPARAM>(MAKELONG(repeat, flags)), 0, POINT{0, 0}, 0};
  if (table && TranslateAccelerator(GetSafeHwnd(), table, &msg)) return;
  CVkWTextView::OnKeyDown(key, repeat, flags);
  if (hadText && (key == VK_DELETE || key == VK_BACK)) FireTextChanged();
}

void CVkWEditView::ForwardChar(UINT ch, UINT repeat, UINT flags) {
  if (ReadOnly) {
    MessageBeep(0);
    return;
  }
  if (ch == 13 && PlatformKeyHeld(VK_SHIFT)) return;
  CVkWTextView::OnChar(ch, repeat, flags);
}

void CVkWEditView::ForwardKeyDown(UINT key, UINT repeat, UINT flags) { CVkWTextView::OnKeyDown(key, repeat, flags); }

CVkPos CVkWEditView::GetCaretParaPos() const { return HasText() ? Layout.PosToParagraphPos(Caret) : CVkPos(0, 0); }

// ---- Insertion ----

void CVkWEditView::InsertString(const char* text) {
  const int n = text ? static_cast<int>(std::strlen(text)) : 0;
  InsertStringBlock block{n, n, text, 0};
  SendMessage(g_nMsgInsertString2View, 0, reinterpret_cast<LPARAM>(&block));
}

void CVkWEditView::AppendString(const char* text) {
  if (HasText()) MoveCaret(CARET_TEXT_END, false);
  InsertString(text);
}

LRESULT CVkWEditView::OnInsertString2View(WPARAM, LPARAM lParam) {
  if (IsReadOnly()) {
    MessageBeep(0);
    return -1;
  }
  const auto* block = reinterpret_cast<const InsertStringBlock*>(lParam);
  CVkWTextDoc* doc = GetDocument();
  if (!block || !block->Text || block->Length <= 0 || !HasText() || !doc) return 0;
  const int n = static_cast<int>(std::strlen(block->Text));
  const int length = std::min<int>(block->Length, n);
  const int split = std::clamp<int>(block->CaretSplit, 0, length);
  const int kind = Layout.Text->GetTextKind();
  tagVkCode* raw = nullptr;
  int count = 0;
  StringToCodes(kind, block->Text, n, &raw, &count);
  std::unique_ptr<tagVkCode[]> cells(raw);
  // The caret stands after the codes of the first `split` bytes (all of
  // them when the split is the whole text).
  int caretCount = count;
  if (split < n) {
    tagVkCode* head = nullptr;
    StringToCodes(kind, block->Text, split, &head, &caretCount);
    delete[] head;
  }
  caretCount = std::min(caretCount, count);
  if (count <= 0) return 0;
  int start = 0, selected = 0;
  GetSelRange(Anchor, Caret, nullptr, nullptr, &start, nullptr, &selected);
  int pos = start, inserted = count;
  if (!doc->EditCodes(IsOverwriteMode() ? EDITOP_OVERTYPE : EDITOP_TYPE, start, selected, start, cells.get(), count,
                      this, TRUE, &pos, &inserted))
    return 0;  // nothing changed: the caret and the modified flag stay
  const int caret = pos + std::min(caretCount, inserted);
  SetSelOffsets(caret, caret);
  ReformatAfterInsertion();
  doc->SetModifiedFlag(TRUE);
  return 0;
}

void CVkWEditView::ReformatAfterInsertion() {
  // The edit relaid out the paragraphs it touched; the rest of a full
  // reformat is done here: the geometry, the bitmaps, the caret and the
  // first displayed code kept at the top with the view scrolled to the
  // start of the lines.  Only a line box that changed needs every line
  // broken again.
  const LONG extent = LineBoxSize.cx;
  RecalcLayoutRect();
  if (WrapMode != 0 && LineBoxSize.cx != extent) {
    Reformat(TRUE, TRUE, TRUE, TRUE, TRUE, TRUE);
    return;
  }
  CVkPos topPos;
  ExtentToColumn(&topPos, ScrollPos.y, ScrollPos.x);
  ScrollPos.y = Layout.ClampLine(Layout.OffsetToPos(Layout.PosToOffset(topPos)).Line);
  ScrollPos.x = 0;
  Reformat(FALSE, FALSE, TRUE, TRUE, TRUE, FALSE);
}

// ---- Font settings ----

CVkWEditFrameSettings* CVkWEditView::FindFrameSettings() const {
  for (CWnd* w = GetParent(); w != nullptr; w = w->GetParent())
    if (auto* settings = dynamic_cast<CVkWEditFrameSettings*>(w)) return settings;
  return nullptr;
}

BOOL CVkWEditView::ApplyFontSpecs() {
  CFontManager& fonts = Layout.FontManager;
  const int pixels = PointsToPixels(FontSize);
  BOOL changed = fonts.SetDefaultSize(pixels);
  for (const auto& spec : fonts.Specs) {
    if (spec->SetSize(pixels)) changed = TRUE;
    // An empty face keeps the text kind's own Mongolian face.
    if (spec->Type == VKCODE_MONGOLIAN && spec->SubType <= 1 && FaceName[0] != 0 && spec->SetFace(FaceName))
      changed = TRUE;
  }
  return changed;
}

void CVkWEditView::ApplyShapingFont() {
  CVkWTextDoc* doc = GetDocument();
  if (!HasText() || !doc) return;
  // The layout only reads the text; the document's buffer is shaped again.
  CCodeBuffer& text = doc->GetCodeBuffer();
  text.SetMngFontLigature(ForcedLigature);
  text.SetMngFontID(MngFontIdFromFace(FaceName));
  const int before = text.GetCount();
  text.VaryCodeRange(0, before);
  if (text.GetCount() != before) Layout.RebuildParagraphs();
}

void CVkWEditView::CaretToTextStart() {
  if (HasText()) MoveCaret(CARET_TEXT_START, false);
}

void CVkWEditView::FinishFontChange(CVkWEditFrameSettings* frame) {
  if (GetSafeHwnd()) {
    InvalidateRect(nullptr, TRUE);
    UpdateWindow();
  }
  CaretToTextStart();
  if (frame) frame->SaveSettings();
}

void CVkWEditView::LoadFrameSettings() {
  CVkWTextView::LoadFrameSettings();
  if (CVkWEditFrameSettings* frame = FindFrameSettings()) {
    int vertical = 0, direction = 0;
    frame->GetFormatFlags(frame->GetLanguageFormat(), &vertical, &direction);
    Vertical = vertical != 0;
    Direction = direction != 0;
    FontSize = ClampFontSize(frame->GetFrameFontSize());
    RowGap = ClampRowGap(frame->GetFrameRowGap());
    CopyFaceName(FaceName, frame->GetFrameFaceName());
    ForcedLigature = frame->GetFrameForcedLigature() != 0;
  }
  ApplyFontSpecs();
  ApplyShapingFont();
}

void CVkWEditView::SetFontSize(int points) {
  FontSize = ClampFontSize(points);
  if (!ApplyFontSpecs()) return;
  UpdateFontMetrics();
  ScrollPos.x = 0;
  Reformat(TRUE, TRUE, TRUE, TRUE, TRUE, TRUE);
  CVkWEditFrameSettings* frame = FindFrameSettings();
  if (frame) frame->SetFrameFontSize(FontSize);
  FinishFontChange(frame);
}

void CVkWEditView::SetRowGap(int gap) {
  RowGap = ClampRowGap(gap);
  Reformat(TRUE, TRUE, TRUE, TRUE, TRUE, TRUE);
  CVkWEditFrameSettings* frame = FindFrameSettings();
  if (frame) frame->SetFrameRowGap(RowGap);
  FinishFontChange(frame);
}

void CVkWEditView::SetFontFace(const std::string& face, BOOL ligature) {
  ForcedLigature = ligature != 0;
  CopyFaceName(FaceName, face.c_str());
  ApplyShapingFont();
  if (ApplyFontSpecs()) UpdateFontMetrics();
  ScrollPos.x = 0;
  Reformat(TRUE, TRUE, TRUE, TRUE, TRUE, TRUE);
  if (CVkWEditFrameSettings* frame = FindFrameSettings()) frame->SaveSettings();
}

void CVkWEditView::SetFontName(const std::string& face) {
  SetFontFace(face, ForcedLigature);
  CaretToTextStart();
}

void CVkWEditView::SetFontInfo(const std::string& face, int points, BOOL forcedLigature) {
  FontSize = ClampFontSize(points);
  CopyFaceName(FaceName, face.c_str());
  CVkWEditFrameSettings* frame = FindFrameSettings();
  if (frame) {
    frame->SetFrameFontSize(FontSize);
    frame->SetFrameFaceName(FaceName);
    frame->SetFrameForcedLigature(forcedLigature != 0);
  }
  ApplyFontSpecs();
  UpdateFontMetrics();
  SetFontFace(FaceName, forcedLigature);
  FinishFontChange(frame);
}

void CVkWEditView::OnSetMngFont() {
  CMngFontDlg dialog(this);
  dialog.FaceName = FaceName;
  dialog.ForcedLigature = ForcedLigature;
  dialog.FontSize = FontSize;
  if (dialog.DoModal() == IDOK) SetFontInfo(dialog.FaceName, dialog.FontSize, dialog.ForcedLigature);
}
