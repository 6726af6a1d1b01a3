// The edit view's shell: its members and construction, the registered
// insertion message, the message map and the overrides.
#include "kesmo/VkWEditView.h"

// Registered when the library is loaded, as the text view's own names are.
UINT g_nMsgInsertString2View = RegisterWindowMessage("KzEX_InsertString2View");

IMPLEMENT_DYNCREATE(CVkWEditView, CVkWTextView)

BEGIN_MESSAGE_MAP(CVkWEditView, CVkWTextView)
ON_WM_KEYDOWN()
ON_REGISTERED_MESSAGE(g_nMsgInsertString2View, OnInsertString2View)
END_MESSAGE_MAP()

CVkWEditView::CVkWEditView() {
  // The control shows Mongolian columns by default.
  Vertical = 1;
  Direction = 1;
  RowGap = 0;
}

CVkWEditView::~CVkWEditView() = default;

LRESULT CVkWEditView::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return CVkWTextView::DefWindowProc(message, wParam, lParam);
}

void CVkWEditView::OnInitialUpdate() { CVkWTextView::OnInitialUpdate(); }
void CVkWEditView::OnEndPrintPreview() {}
void CVkWEditView::LoadFrameSettings() {}

void CVkWEditView::OnEditCopy() {}
void CVkWEditView::OnEditCopyPlainText() {}
void CVkWEditView::OnEditCut() {}
void CVkWEditView::OnEditPaste() {}
void CVkWEditView::OnEditSelectAll() {}
void CVkWEditView::OnEditClear() {}
void CVkWEditView::OnEditUndo() {}
void CVkWEditView::OnEditRedo() {}
void CVkWEditView::OnEditFind() {}
void CVkWEditView::OnFindNext() {}
void CVkWEditView::OnFindUp() {}
void CVkWEditView::OnFindDown() {}
void CVkWEditView::OnEditReplace() {}
void CVkWEditView::OnEditGoto() {}
void CVkWEditView::OnCaseUpper() {}
void CVkWEditView::OnCaseLower() {}
void CVkWEditView::OnCaseCapitalize() {}
void CVkWEditView::OnCaseToggle() {}
void CVkWEditView::OnShowNominalCodes() {}
void CVkWEditView::OnSetMngFont() {}
void CVkWEditView::OnToggleUnderline() {}
void CVkWEditView::OnShowSymbolBar() {}
void CVkWEditView::OnParaMarkPhrase(UINT) {}

void CVkWEditView::OnUpdateNeedsSelection(CCmdUI*) {}
void CVkWEditView::OnUpdateNeedsEditableSelection(CCmdUI*) {}
void CVkWEditView::OnUpdateEditPaste(CCmdUI*) {}
void CVkWEditView::OnUpdateNeedsText(CCmdUI*) {}
void CVkWEditView::OnUpdateEditUndo(CCmdUI*) {}
void CVkWEditView::OnUpdateEditRedo(CCmdUI*) {}
void CVkWEditView::OnUpdateAlways(CCmdUI*) {}
void CVkWEditView::OnUpdateEditReplace(CCmdUI*) {}
void CVkWEditView::OnUpdateShowNominalCodes(CCmdUI*) {}
void CVkWEditView::OnUpdateShowSymbolBar(CCmdUI*) {}

void CVkWEditView::OnContextMenu(CWnd*, POINT) {}
void CVkWEditView::OnKeyDown(UINT key, UINT repeat, UINT flags) { CVkWTextView::OnKeyDown(key, repeat, flags); }
LRESULT CVkWEditView::OnInsertString2View(WPARAM, LPARAM) { return 0; }

void CVkWEditView::InsertString(const char*) {}
void CVkWEditView::AppendString(const char*) {}
void CVkWEditView::SetFontSize(int) {}
void CVkWEditView::SetRowGap(int) {}
void CVkWEditView::SetFontName(const std::string&) {}
void CVkWEditView::SetFontInfo(const std::string&, int, BOOL) {}
void CVkWEditView::CountCharacters(tagTextStatistics*) {}
void CVkWEditView::ClearTextStatistics(tagTextStatistics* stats) {
  if (stats) *stats = tagTextStatistics{0, 0, 0, 0, 0, 0};
}
CVkPos CVkWEditView::GetCaretParaPos() const { return HasText() ? Layout.PosToParagraphPos(Caret) : CVkPos(0, 0); }
void CVkWEditView::ForwardChar(UINT, UINT, UINT) {}
void CVkWEditView::ForwardKeyDown(UINT key, UINT repeat, UINT flags) { CVkWTextView::OnKeyDown(key, repeat, flags); }
void CVkWEditView::DoPrint() {}
BOOL CVkWEditView::DoPrintPreview() { return FALSE; }
BOOL CVkWEditView::HasStringBytes() const { return FALSE; }

BOOL CVkWEditView::ApplyFontSpecs() { return FALSE; }
void CVkWEditView::ApplyShapingFont() {}
void CVkWEditView::SetFontFace(const std::string&, BOOL) {}
CVkWEditFrameSettings* CVkWEditView::FindFrameSettings() const { return nullptr; }
void CVkWEditView::FireTextChanged() {
  if (Control) Control->FireTextChanged();
}
