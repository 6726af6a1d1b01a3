// The notepad's document.
#include "TavrelDoc.h"

#include <string>

#include "TavrelView.h"
#include "DataFile.h"
#include "platform/msgbox.h"

IMPLEMENT_DYNCREATE(CTavrelDoc, CDocument)

using tavrel::Ansi;

// Success here lets the framework go on. The view's OnInitialUpdate then loads the text from the
// path that CTavrelApp::OpenDocumentFile remembered.
BOOL CTavrelDoc::OnOpenDocument(LPCSTR path) { return TavrelFileExistsOrTell(path ? path : ""); }

BOOL CTavrelDoc::SaveModified() {
  POSITION pos = GetFirstViewPosition();
  CView* first = pos ? GetNextView(pos) : nullptr;
  auto* view = DYNAMIC_DOWNCAST(CTavrelView, first);
  // With no view, or with a control that has no window yet, there is no text to lose, so closing
  // is allowed.
  if (view == nullptr || view->m_ctrl.GetSafeHwnd() == nullptr) return TRUE;
  if (!view->m_ctrl.GetIsModified()) return TRUE;
  const std::string text = Ansi("是否保存所作的修改？");
  const std::string caption = Ansi("提示");
  switch (MessageBoxA(view->GetSafeHwnd(), text.c_str(), caption.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      view->OnFileSave();
      // OnFileSave can fall through to Save As, where the user may cancel. The text then stays
      // modified, and closing is refused.
      return view->m_ctrl.GetIsModified() ? FALSE : TRUE;
    case IDNO:
      view->m_ctrl.SetIsModified(FALSE);
      return TRUE;
    default:
      return FALSE;
  }
}
