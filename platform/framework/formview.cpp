// The form view.
#include "platform/formview.h"

#include "dialogitems.h"
#include "platform/wndmsg.h"

// Presents a dialog template as a view: creating the window builds the template's controls on it,
// and its total size is the template's size. Data moves between the controls and the members
// through DoDataExchange, from members to controls on the initial update. Focus given to the view
// passes to its first visible, enabled tab-stop control.
IMPLEMENT_DYNAMIC(CFormView, CView)

BEGIN_MESSAGE_MAP(CFormView, CView)
ON_WM_CREATE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CFormView::CFormView(UINT templateId) : m_nIDTemplate(templateId) {}

CFormView::~CFormView() {
  // The controls go before the objects that hold them.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

SIZE CFormView::GetTotalSize() const {
  SIZE size{0, 0};
  platform_dialog::TemplateSize(PlatformModuleOf(GetRuntimeClass()), m_nIDTemplate, size);
  return size;
}

int CFormView::OnCreate(LPCREATESTRUCT create) {
  if (CView::OnCreate(create) == -1) return -1;
  // If the controls cannot be built, the window's creation fails; m_bound and m_owned are filled
  // by this call.
  if (!platform_dialog::CreateTemplateItems(PlatformModuleOf(GetRuntimeClass()), m_nIDTemplate, this, m_bound,
                                            m_owned))
    return -1;
  return 0;
}

void CFormView::OnSetFocus(CWnd* oldWnd) {
  CView::OnSetFocus(oldWnd);
  // The focus goes on to the first control that takes the tab key.
  for (CWnd* child : GetChildren()) {
    if ((child->GetStyle() & WS_TABSTOP) && child->IsWindowVisible() && child->IsWindowEnabled()) {
      child->SetFocus();
      return;
    }
  }
}

void CFormView::OnInitialUpdate() {
  // FALSE moves the members into the controls, and this happens before the base class's own
  // initial update runs.
  UpdateData(FALSE);
  CView::OnInitialUpdate();
}

BOOL CFormView::UpdateData(BOOL saveAndValidate) {
  return platform_dialog::ExchangeData(this, saveAndValidate, [this](CDataExchange* dx) { DoDataExchange(dx); });
}
