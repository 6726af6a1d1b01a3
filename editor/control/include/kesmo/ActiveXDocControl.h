#pragma once
// A control that owns one document, one frame and one view: the control
// base CActiveXDocControl and its single-document template
// CControlDocTemplate, whose frame is a visible child of the control.
//
// The control makes its document, frame and view when its window is made,
// keeps the frame over its client area and, every 300 ms, sends the idle
// command update to every window inside it, so that its bars follow the
// document although a container gives a control no idle time.
#include <string>

#include "platform/frame.h"
#include "platform/olecontrol.h"

class CControlDocTemplate;

// The period and the id of the control's update timer.
#define ACTIVEXDOC_UPDATE_TIMER 0x363
#define ACTIVEXDOC_UPDATE_PERIOD 300

class CActiveXDocControl : public COleControl {
  DECLARE_DYNAMIC(CActiveXDocControl)

 public:
  // The first control of the process also runs the framework's one-time
  // set-up of document templates (nothing is needed for it here, so the
  // flag only records that it ran).
  CActiveXDocControl();
  // Deletes the template.
  ~CActiveXDocControl() override;

  // The control owns the template from now on (called once, from the
  // derived control's constructor).
  void SetDocTemplate(CControlDocTemplate* docTemplate);
  CControlDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  // The frame the template made, or null (none made, or made and gone).
  CFrameWnd* GetDocFrame() const;

  // Whether the one-time set-up ran (it runs at most once per process).
  static BOOL IsDocManagerInitialised() { return s_bDocManager; }
  static int DocManagerInitialisations() { return s_nDocManagerInits; }

  int OnCreate(LPCREATESTRUCT create);
  void OnSize(UINT type, int cx, int cy) override;
  LRESULT OnTimerMessage(WPARAM id, LPARAM proc);
  void OnDestroy();
  // WM_SETFOCUS: the focus goes on to the frame, which gives it to its
  // view, so that the keys a host sends the control reach the text.
  void OnSetFocus(CWnd* oldWnd);

 protected:
  // Moves the frame over the whole client area (sizes kept within 0..32767).
  void CoverClientArea();

  CControlDocTemplate* m_pDocTemplate = nullptr;
  CFrameWnd* m_pFrameWnd = nullptr;

 private:
  static BOOL s_bDocManager;
  static int s_nDocManagerInits;

  DECLARE_MESSAGE_MAP()
};

// The single-document template of a control: resource 0x7FFF (none exists,
// so nothing is loaded), its frame a visible child of the control, reused
// by every later open.
class CControlDocTemplate : public CSingleDocTemplate {
  DECLARE_DYNAMIC(CControlDocTemplate)

 public:
  CControlDocTemplate(CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
  ~CControlDocTemplate() override;

  // Makes the document, frame and view for the control window `parent`:
  // the frame, shown, or null (the reason was shown to the user).
  CFrameWnd* CreateDocFrame(CWnd* parent);
  // The frame factory: a frame of the template's class made as a visible
  // child of the parent window, with no title, at the default rectangle,
  // making its view of the template's view class on `doc`.  Null when it
  // cannot be made.
  CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other) override;
  // Opens `path` into the single document (made on the first call), or
  // makes it a new untitled one when there is no path or, with `checkPath`,
  // when the path names nothing or exactly a folder.  The document, or null
  // when the user kept the current text (Cancel on the save question), it
  // could not be made (message 61700), or the open failed (the document's
  // own report; the document is then a new untitled one and the view shows
  // it).
  virtual CDocument* OpenDocumentFile(LPCSTR path, BOOL checkPath = TRUE);

  CWnd* GetParentWnd() const { return m_pParentWnd; }
  CFrameWnd* GetFrame() const { return m_pFrameWnd; }
  // The single document, once made.
  CDocument* GetOnlyDocument() const { return m_pOnlyDoc; }
  const std::string& GetLastPath() const { return m_strLastPath; }
  // The frame made on this template's behalf is gone.
  void FrameGone(CFrameWnd* frame) {
    if (frame == m_pFrameWnd) m_pFrameWnd = nullptr;
  }

 protected:
  CWnd* m_pParentWnd = nullptr;
  CFrameWnd* m_pFrameWnd = nullptr;
  std::string m_strLastPath;
};
