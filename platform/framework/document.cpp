// The framework's document: view list, modified flag, names, and loading and
// saving through an archive.
#include "platform/document.h"

#include "docpath.h"

#include "platform/frame.h"
#include "platform/print.h"
#include "position.h"
#include "wndstate.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

// ---- View ------------------------------------------------------------------------

extern UINT g_nPlatformMsgOpenPrintPreview;  // print.cpp

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivateMessage)
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
ON_REGISTERED_MESSAGE(g_nPlatformMsgOpenPrintPreview, OnOpenPrintPreview)
END_MESSAGE_MAP()

CView::~CView() {
  // The view leaves in three steps: an open print preview is abandoned, the frame stops naming
  // this view as its active one, and the document drops it from its list. That last step can close
  // an auto-deleting document whose last view this was.
  if (m_pPrintPreview != nullptr) m_pPrintPreview->Abandon();
  LeaveFrame();
  if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
}

int CView::OnCreate(LPCREATESTRUCT create) {
  if (CWnd::OnCreate(create) == -1) return -1;
  // The create context, when there is one, names the document the view joins. A view created
  // without one has no document until AddView is called on it.
  auto* context = create ? static_cast<CCreateContext*>(create->lpCreateParams) : nullptr;
  if (context != nullptr && context->m_pCurrentDoc != nullptr) context->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnDestroy() {
  // The frame's active-view pointer is cleared here as well as in the destructor, so the frame
  // stops naming the view once its window is destroyed.
  LeaveFrame();
  CWnd::OnDestroy();
}

LRESULT CView::OnMouseActivateMessage(WPARAM, LPARAM) {
  // The default handling answers first. The view becomes the frame's active view and takes the
  // focus only when that answer allows activation and the window still exists.
  const LRESULT answer = Default();
  if (answer == MA_NOACTIVATE || answer == MA_NOACTIVATEANDEAT || GetSafeHwnd() == nullptr) return answer;
  CFrameWnd* frame = GetParentFrame();
  if (frame != nullptr && frame->GetActiveView() != this) frame->SetActiveView(this, FALSE);
  if (!platform_wnd::HoldsFocus(this)) SetFocus();
  return answer;
}

// The frame's pointer is cleared only when it names this view; another active view is left alone.
void CView::LeaveFrame() {
  CFrameWnd* frame = GetParentFrame();
  if (frame != nullptr && frame->m_pViewActive == this) frame->m_pViewActive = nullptr;
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) {}

BOOL CView::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  // The print commands share a handler and tell print direct by its id.
  const UINT outer = m_nCommandInHand;
  // Only a real command dispatch records its id; a query that fills handlerInfo does not. The
  // outer id is restored afterwards, so a nested command leaves the outer one as it was.
  if (code == CN_COMMAND && handlerInfo == nullptr) m_nCommandInHand = id;
  const BOOL handled = CCmdTarget::OnCmdMsg(id, code, extra, handlerInfo);
  m_nCommandInHand = outer;
  if (handled) return TRUE;
  // A command the view does not handle goes on to its document, if the view has one.
  return m_pDocument != nullptr && m_pDocument->OnCmdMsg(id, code, extra, handlerInfo);
}

// ---- Document ----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

using platform_doc::FileNameOf;
using platform_doc::FullPath;

CDocument::CDocument() = default;

CDocument::~CDocument() {
  // The template forgets the document, and each view's document pointer is nulled. A view
  // destroyed later then does not call RemoveView on a deleted document.
  if (m_pDocTemplate != nullptr) m_pDocTemplate->RemoveDocument(this);
  for (CView* view : m_viewList) view->m_pDocument = nullptr;
  m_viewList.clear();
}

void CDocument::SetTitle(LPCSTR title) {
  // A null title becomes empty, and every frame that shows a view of this document redraws its
  // title.
  m_strTitle = title ? title : "";
  for (CView* view : m_viewList)
    if (CFrameWnd* frame = view->GetParentFrame()) frame->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(LPCSTR pathName, BOOL addToMRU) {
  // The path is stored in full form, and the title becomes its file-name part. An empty path never
  // enters the recent list, even when addToMRU is set.
  m_strPathName = FullPath(pathName ? pathName : "");
  SetTitle(FileNameOf(m_strPathName).c_str());
  if (!addToMRU || m_strPathName.empty()) return;
  if (CWinApp* app = PlatformModuleApp(PlatformModuleOf(GetRuntimeClass())))
    app->AddToRecentFileList(m_strPathName.c_str());
}

void CDocument::ClearPathName() { m_strPathName.clear(); }

BOOL CDocument::IsModified() { return m_bModified; }

void CDocument::SetModifiedFlag(BOOL modified) { m_bModified = modified ? TRUE : FALSE; }

POSITION CDocument::GetFirstViewPosition() const { return platform_pos::First(m_viewList); }

CView* CDocument::GetNextView(POSITION& pos) const { return platform_pos::Next(m_viewList, pos); }

void CDocument::AddView(CView* view) {
  // Adding a view already on this document does nothing. A view on another document leaves that
  // one first, which may close it.
  if (view == nullptr || view->m_pDocument == this) return;
  if (view->m_pDocument != nullptr) view->m_pDocument->RemoveView(view);
  m_viewList.push_back(view);
  view->m_pDocument = this;
  OnChangedViewList();
}

void CDocument::RemoveView(CView* view) {
  auto it = std::find(m_viewList.begin(), m_viewList.end(), view);
  if (it == m_viewList.end()) return;
  // OnLeaveDocument may change the list, so the view is looked up again. If it is no longer
  // listed, nothing more is done.
  view->OnLeaveDocument();
  it = std::find(m_viewList.begin(), m_viewList.end(), view);  // the list as the view left it
  if (it == m_viewList.end()) return;
  m_viewList.erase(it);
  view->m_pDocument = nullptr;
  OnChangedViewList();  // may delete this document
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
  // A copy: a view may leave the list while it updates.
  std::vector<CView*> views = m_viewList;
  for (CView* view : views) {
    // A view is skipped when it is the sender or has moved to another document while earlier views
    // updated.
    if (view != sender && view->m_pDocument == this) view->OnUpdate(sender, hint, hintObject);
  }
}

void CDocument::OnChangedViewList() {
  // When the last view leaves an auto-deleting document, OnCloseDocument runs and deletes it.
  if (m_viewList.empty() && m_bAutoDelete) OnCloseDocument();
}

void CDocument::DeleteContents() {}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.clear();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCSTR pathName) {
  CFileException fe;
  // Opening for read with writes denied. On failure the open error chooses the prompt, with
  // AFX_IDP_FAILED_TO_OPEN_DOC as the fallback.
  CFile* file = GetFile(pathName, CFile::modeRead | CFile::shareDenyWrite, &fe);
  if (file == nullptr) {
    ReportSaveLoadException(pathName, &fe, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
    return FALSE;
  }
  DeleteContents();
  SetModifiedFlag();  // the contents are in between while they load
  // A failed load has already been released, cleared and reported by SerializeFile. The modified
  // flag stays set in that case.
  if (!SerializeFile(pathName, file, FALSE)) return FALSE;
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR pathName) {
  CFileException fe;
  // This open creates without modeNoTruncate, so GetFile gives a CSafeSaveFile for it.
  CFile* file = GetFile(pathName, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fe);
  if (file == nullptr) {
    ReportSaveLoadException(pathName, &fe, TRUE, AFX_IDP_INVALID_FILENAME);
    return FALSE;
  }
  if (!SerializeFile(pathName, file, TRUE)) return FALSE;
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::SerializeFile(LPCSTR pathName, CFile* file, BOOL saving) {
  CMemoryException memory;
  CException* error = nullptr;
  try {
    {
      // The archive lives in its own scope, so it is destroyed before the file is released.
      // bNoFlushOnDelete keeps its destruction from flushing.
      CArchive ar(file, (saving ? CArchive::store : CArchive::load) | CArchive::bNoFlushOnDelete);
      // Loading a zero-length file skips Serialize, so an empty file opens as an empty document.
      if (saving || file->GetLength() != 0) Serialize(ar);
      ar.Close();
    }
    // If Close throws here, the file is not yet deleted, and the catch below releases it with
    // abort.
    ReleaseFile(file, FALSE);
    return TRUE;
  } catch (CException* e) {
    error = e;
  } catch (const std::bad_alloc&) {
    // An allocation failure is reported through the local memory exception, which is never deleted
    // because it lives on the stack.
    error = &memory;
  }
  ReleaseFile(file, TRUE);
  // A failed load clears any half-read contents.
  if (!saving) DeleteContents();
  ReportSaveLoadException(pathName, error, saving, saving ? AFX_IDP_FAILED_TO_SAVE_DOC : AFX_IDP_FAILED_TO_OPEN_DOC);
  if (error != &memory) error->Delete();
  return FALSE;
}

void CDocument::OnCloseDocument() {
  // Keep this document alive while its views leave.
  BOOL autoDelete = m_bAutoDelete;
  m_bAutoDelete = FALSE;
  while (!m_viewList.empty()) {
    CView* view = m_viewList.back();
    // Closing a document closes the windows that show it: a view's frame
    // goes with the view inside it.  A window the framework made deletes
    // itself and leaves the list on its way.
    CFrameWnd* frame = view->GetParentFrame();
    // Destroying a view's frame destroys the view with it; a view without a frame is destroyed by
    // itself.
    if (frame != nullptr)
      frame->DestroyWindow();
    else
      view->DestroyWindow();
    // A view still listed (one that is not deleted with its window) is
    // detached; its pointer is only compared, never followed, until found.
    if (std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end()) RemoveView(view);
  }
  // The contents are cleared only once no views are left. Auto-delete is then restored, and the
  // delete comes last, so nothing touches the document after it.
  DeleteContents();
  m_bAutoDelete = autoDelete;
  if (m_bAutoDelete) delete this;
}

void CDocument::ReportSaveLoadException(LPCSTR pathName, CException* e, BOOL saving, UINT defaultPrompt) {
  UINT prompt = defaultPrompt;
  // A memory error wins first, then the file causes, then the archive causes; any other exception
  // keeps the caller's default. For example, a CFileException with diskFull while saving gives
  // AFX_IDP_FAILED_DISK_FULL.
  if (dynamic_cast<CMemoryException*>(e) != nullptr) {
    prompt = AFX_IDP_FAILED_MEMORY_ALLOC;
  } else if (auto* fe = dynamic_cast<CFileException*>(e)) {
    switch (fe->m_cause) {
      case CFileException::fileNotFound:
      case CFileException::badPath:
        prompt = AFX_IDP_FAILED_INVALID_PATH;
        break;
      case CFileException::diskFull:
        prompt = AFX_IDP_FAILED_DISK_FULL;
        break;
      case CFileException::accessDenied:
      case CFileException::sharingViolation:
      case CFileException::lockViolation:
        prompt = saving ? AFX_IDP_FAILED_ACCESS_WRITE : AFX_IDP_FAILED_ACCESS_READ;
        break;
      case CFileException::hardIO:
      case CFileException::badSeek:
      case CFileException::endOfFile:
        prompt = saving ? AFX_IDP_FAILED_IO_ERROR_WRITE : AFX_IDP_FAILED_IO_ERROR_READ;
        break;
      default:
        break;
    }
  } else if (auto* ae = dynamic_cast<CArchiveException*>(e)) {
    switch (ae->m_cause) {
      case CArchiveException::endOfFile:
      case CArchiveException::badIndex:
      case CArchiveException::badClass:
      case CArchiveException::badSchema:
        prompt = saving ? AFX_IDP_FAILED_IO_ERROR_WRITE : AFX_IDP_FAILED_INVALID_FORMAT;
        break;
      default:
        break;
    }
  }
  std::string text;
  AfxFormatString1(text, prompt, pathName);
  // If the formatted prompt comes out empty, the default prompt's string is shown instead.
  if (text.empty()) text = AfxLoadFrameworkString(defaultPrompt);
  AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION, prompt);
}

CFile* CDocument::GetFile(LPCSTR fileName, UINT openFlags, CFileException* error) {
  const bool writing = (openFlags & (CFile::modeWrite | CFile::modeReadWrite)) != 0;
  std::unique_ptr<CFile> file;
  // Only an open that writes, creates and truncates uses a CSafeSaveFile; every other open uses a
  // plain CFile. When Open fails, the unique_ptr deletes the object and the caller gets null with
  // the cause in error.
  if (writing && (openFlags & CFile::modeCreate) && !(openFlags & CFile::modeNoTruncate))
    file.reset(new CSafeSaveFile());
  else
    file.reset(new CFile());
  if (!file->Open(fileName, openFlags, error)) return nullptr;
  return file.release();
}

void CDocument::ReleaseFile(CFile* file, BOOL abort) {
  if (file == nullptr) return;
  if (abort) {
    file->Abort();
  } else {
    file->Close();  // throws on failure; the caller then releases with abort
  }
  // The file object is deleted whether it was closed or aborted.
  delete file;
}

BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  // An unnamed document is named by its title in the question.
  std::string name = m_strPathName.empty() ? m_strTitle : FileNameOf(m_strPathName);
  std::string prompt;
  AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, name.c_str());
  // Yes saves and returns that save's result. No lets the caller go on without saving, and Cancel
  // or any other answer stops it.
  switch (AfxMessageBox(prompt.c_str(), MB_YESNOCANCEL, AFX_IDP_ASK_TO_SAVE)) {
    case IDYES:
      return DoFileSave();
    case IDNO:
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CDocument::DoSave(LPCSTR pathName, BOOL replace) {
  // Without a name nothing is saved and FALSE comes back. On success with replace, the document
  // takes the saved name as its path and title.
  if (pathName == nullptr || *pathName == 0) return FALSE;  // the user would choose a name: no dialog here
  std::string name = pathName;
  if (!OnSaveDocument(name.c_str())) return FALSE;
  if (replace) SetPathName(name.c_str());
  return TRUE;
}

BOOL CDocument::DoFileSave() {
  CFileStatus status;
  const bool exists = !m_strPathName.empty() && CFile::GetStatus(m_strPathName.c_str(), status);
  // A missing path, a missing file or a read-only file leads to DoSave(nullptr), which returns
  // FALSE without saving.
  if (!exists || (status.m_attribute & CFile::readOnly)) return DoSave(nullptr);
  return DoSave(m_strPathName.c_str());
}

void CDocument::OnFileClose() {
  // The close stops when the user cancels the question or the save fails.
  if (!SaveModified()) return;
  OnCloseDocument();
}

void CDocument::OnFileSave() { DoFileSave(); }

// Save As passes no name, so it always returns FALSE without saving.
void CDocument::OnFileSaveAs() { DoSave(nullptr); }
