#pragma once
// The form view: a view whose client area holds the controls of a dialog
// template, made with the view's window.
#include <map>
#include <memory>
#include <vector>

#include "platform/dialog.h"
#include "platform/module.h"
#include "platform/document.h"

class PLATFORM_API CFormView : public CView {
  DECLARE_DYNAMIC(CFormView)

 public:
  // The template `templateId` of the module that defines the view's class.
  explicit CFormView(UINT templateId);
  ~CFormView() override;

  UINT GetTemplateId() const { return m_nIDTemplate; }
  // The template's size in pixels; (0, 0) when there is none.
  SIZE GetTotalSize() const;

  // The controls into the members (UpdateData (FALSE)), then the view's
  // update.
  void OnInitialUpdate() override;
  // Runs DoDataExchange in the direction given; FALSE when a check failed.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  // WM_CREATE: the view joins its document, then the template's controls
  // are made; a control that cannot be made fails the creation (-1).
  int OnCreate(LPCREATESTRUCT create);
  // WM_SETFOCUS: the focus goes on to the first visible, enabled control
  // with a tab stop, as a dialog gives it.
  void OnSetFocus(CWnd* oldWnd);

 protected:
  virtual void DoDataExchange(CDataExchange* dx) { (void)dx; }
  // Makes control `id` of the template into `control` instead of a window
  // of the template's class.  Call it from the constructor.
  void BindControl(int id, CWnd* control) { m_bound[id] = control; }

 private:
  UINT m_nIDTemplate;
  std::map<int, CWnd*> m_bound;
  std::vector<std::unique_ptr<CWnd>> m_owned;

  DECLARE_MESSAGE_MAP()
};
