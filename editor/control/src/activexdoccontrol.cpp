// A control that owns one document, frame and view, and its template.
#include "kesmo/ActiveXDocControl.h"

#include <algorithm>

#include "platform/file.h"
#include "platform/msgloop.h"
#include "platform/waitcursor.h"

namespace {

// Whether `child` is still one of `parent`'s children: a frame the template
// made may be gone (its window destroys and deletes itself), so the pointer
// is compared, never followed, until it is found there.
bool IsChildOf(const CWnd* parent, const CWnd* child) {
  if (parent == nullptr || child == nullptr || parent->GetSafeHwnd() == nullptr) return false;
  const std::vector<CWnd*>& children = parent->GetChildren();
  return std::find(children.begin(), children.end(), child) != children.end();
}

}  // namespace

// ---- The control ----------------------------------------------------------------------------

// Process-wide: touched only on the user-interface thread, where controls
// are made.
BOOL CActiveXDocControl::s_bDocManager = FALSE;
int CActiveXDocControl::s_nDocManagerInits = 0;

IMPLEMENT_DYNAMIC(CActiveXDocControl, COleControl)

BEGIN_MESSAGE_MAP(CActiveXDocControl, COleControl)
ON_WM_CREATE()
ON_WM_SIZE()
ON_MESSAGE(WM_TIMER, OnTimerMessage)
ON_WM_DESTROY()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CActiveXDocControl::CActiveXDocControl() {
  // The framework's templates need no set-up of a document manager here;
  // the flag keeps the once-per-process step where it belongs.
  if (!s_bDocManager) {
    ++s_nDocManagerInits;
    s_bDocManager = TRUE;
  }
}

CActiveXDocControl::~CActiveXDocControl() {
  // The window (and with it the frame, the view and the document) goes
  // before the template that made them.
  DestroyWindow();
  delete m_pDocTemplate;
  m_pDocTemplate = nullptr;
}

void CActiveXDocControl::SetDocTemplate(CControlDocTemplate* docTemplate) {
  if (docTemplate == m_pDocTemplate) return;
  delete m_pDocTemplate;
  m_pDocTemplate = docTemplate;
}

void CActiveXDocControl::OnSetFocus(CWnd* oldWnd) {
  COleControl::OnSetFocus(oldWnd);
  if (CFrameWnd* frame = GetDocFrame()) frame->SetFocus();
}

CFrameWnd* CActiveXDocControl::GetDocFrame() const {
  return IsChildOf(this, m_pFrameWnd) ? m_pFrameWnd : nullptr;
}

int CActiveXDocControl::OnCreate(LPCREATESTRUCT create) {
  if (COleControl::OnCreate(create) == -1) return -1;
  m_pFrameWnd = m_pDocTemplate != nullptr ? m_pDocTemplate->CreateDocFrame(this) : nullptr;
  // A window made at its size gets no WM_SIZE: the frame covers it now.
  CoverClientArea();
  SetBorderStyle(1);
  SetTimer(GetSafeHwnd(), ACTIVEXDOC_UPDATE_TIMER, ACTIVEXDOC_UPDATE_PERIOD, nullptr);
  return 0;
}

void CActiveXDocControl::OnSize(UINT type, int cx, int cy) {
  COleControl::OnSize(type, cx, cy);
  CoverClientArea();
}

void CActiveXDocControl::CoverClientArea() {
  CFrameWnd* frame = GetDocFrame();
  if (frame == nullptr) return;
  RECT client;
  GetClientRect(&client);
  // Sizes stay within what a window's coordinates hold.
  const LONG width = std::min<LONG>(std::max<LONG>(client.right - client.left, 0), 32767);
  const LONG height = std::min<LONG>(std::max<LONG>(client.bottom - client.top, 0), 32767);
  frame->MoveWindow(0, 0, width, height, TRUE);
}

LRESULT CActiveXDocControl::OnTimerMessage(WPARAM, LPARAM) {
  if (!IsBeingDestroyed()) PlatformSendIdleUpdate(this);
  return Default();
}

void CActiveXDocControl::OnDestroy() {
  COleControl::OnDestroy();
  m_pFrameWnd = nullptr;  // it goes with the window
}

// ---- The template ----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CControlDocTemplate, CSingleDocTemplate)

CControlDocTemplate::CControlDocTemplate(CRuntimeClass* docClass, CRuntimeClass* frameClass,
                                         CRuntimeClass* viewClass)
    : CSingleDocTemplate(0x7FFF, docClass, frameClass, viewClass) {}

CControlDocTemplate::~CControlDocTemplate() = default;

CFrameWnd* CControlDocTemplate::CreateDocFrame(CWnd* parent) {
  m_pParentWnd = parent;
  m_pFrameWnd = nullptr;
  if (OpenDocumentFile(nullptr, TRUE) == nullptr) return nullptr;
  CFrameWnd* frame = IsChildOf(m_pParentWnd, m_pFrameWnd) ? m_pFrameWnd : nullptr;
  if (frame != nullptr) frame->ShowWindow(SW_SHOW);
  return frame;
}

CFrameWnd* CControlDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd* other) {
  if (m_pParentWnd == nullptr || m_pParentWnd->GetSafeHwnd() == nullptr) return nullptr;
  CCreateContext context;
  CFrameWnd* frame = NewFrameObject(doc, other, context);
  if (frame == nullptr) return nullptr;
  // A frame that fails to be made has deleted itself.
  if (!frame->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CFrameWnd::rectDefault, m_pParentWnd, nullptr, 0, &context))
    return nullptr;
  m_pFrameWnd = frame;
  return frame;
}

CDocument* CControlDocTemplate::OpenDocumentFile(LPCSTR path, BOOL checkPath) {
  m_strLastPath = path != nullptr ? path : "";
  LPCSTR open = m_strLastPath.empty() ? nullptr : m_strLastPath.c_str();
  if (open != nullptr && checkPath) {
    const DWORD attributes = GetFileAttributesA(open);
    if (attributes == INVALID_FILE_ATTRIBUTES || attributes == FILE_ATTRIBUTE_DIRECTORY) open = nullptr;
  }

  CDocument* doc = m_pOnlyDoc;
  CFrameWnd* frame = nullptr;
  bool created = false;
  if (doc != nullptr) {
    if (!doc->SaveModified()) return nullptr;
    frame = IsChildOf(m_pParentWnd, m_pFrameWnd) ? m_pFrameWnd : nullptr;
  } else {
    doc = CreateNewDocument();
    created = doc != nullptr;
  }
  if (doc == nullptr) {
    AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
    return nullptr;
  }
  bool frameCreated = false;
  if (frame == nullptr) {
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;  // a frame that fails must not take the document with its view
    frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (frame == nullptr) {
      AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
      delete doc;
      return nullptr;
    }
    frameCreated = true;
  }

  if (open == nullptr) {
    doc->SetTitle(AfxLoadFrameworkString(AFX_IDS_UNTITLED).c_str());
    if (!doc->OnNewDocument()) {
      if (frameCreated) frame->DestroyWindow();  // the document goes with its view
      return nullptr;
    }
  } else {
    BOOL opened;
    {
      CWaitCursor wait;
      doc->SetModifiedFlag(FALSE);
      opened = doc->OnOpenDocument(open);
    }
    if (!opened) {
      if (frameCreated) {
        frame->DestroyWindow();
      } else {
        // The text was emptied for the open: the document becomes a fresh
        // untitled one and the view shows it, so that no old path or layout
        // stands over an emptied text.
        doc->SetTitle(AfxLoadFrameworkString(AFX_IDS_UNTITLED).c_str());
        doc->OnNewDocument();
        InitialUpdateFrame(frame, doc, TRUE);
      }
      return nullptr;
    }
    doc->SetPathName(open);
  }

  if (created) {
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == nullptr) app->m_pMainWnd = frame;
  }
  InitialUpdateFrame(frame, doc, TRUE);
  return doc;
}
