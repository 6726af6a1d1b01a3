#pragma once
// The framework's document and the view base that documents talk to: the
// document keeps its views in a list, tells them of changes, keeps the
// modified flag, path name and title, and reads and writes itself through an
// archive on its file.
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/file.h"
#include "platform/framework.h"
#include "platform/wnd.h"

class CDocument;
class CDocTemplate;
class CDC;
class CPrintInfo;
class CPrintPreview;

// A position in a list; null past the end.
struct POSITION__;
typedef POSITION__* POSITION;

// Drag and drop (dragdrop.h).
class COleDataObject;
typedef DWORD DROPEFFECT;

// What a document shows itself in: a window that knows its document, takes
// its updates and routes commands to it.
class PLATFORM_API CView : public CWnd {
  DECLARE_DYNAMIC(CView)

 public:
  CView() = default;
  // Leaves its frame and the document's view list (which may close an
  // auto-delete document left without views).
  ~CView() override;
  CView(const CView&) = delete;
  CView& operator=(const CView&) = delete;

  CDocument* GetDocument() const { return m_pDocument; }

  // First update once the view is attached: OnUpdate (none, 0, none).
  virtual void OnInitialUpdate();
  // The document changed; `sender` is the view that made the change.
  virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);

  // The view's own handlers first, then the document's.
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

  // WM_CREATE: a view made with a creation context joins its document.
  int OnCreate(LPCREATESTRUCT create);
  // WM_DESTROY: the view stops being its frame's active view.
  void OnDestroy();
  // WM_MOUSEACTIVATE: the parents answer first; unless they answer not to
  // activate, the view becomes its frame's active view and takes the focus
  // (when neither it nor a window inside it has it).
  LRESULT OnMouseActivateMessage(WPARAM wParam, LPARAM lParam);

  // ---- Leaving the document ----
  // Called by RemoveView while the view is still the document's: the view
  // lets go of whatever it holds of the document's contents, which may be
  // freed next.  Not called from the view's own destructor.
  virtual void OnLeaveDocument() {}

  // ---- Drop notifications ----
  // What the window's drop target (dragdrop.h) passes on; a view that
  // takes no drops answers DROPEFFECT_NONE and refuses the drop.
  virtual DROPEFFECT OnDragEnter(COleDataObject* data, DWORD keys, POINT point) {
    (void)data, (void)keys, (void)point;
    return 0;
  }
  virtual DROPEFFECT OnDragOver(COleDataObject* data, DWORD keys, POINT point) {
    (void)data, (void)keys, (void)point;
    return 0;
  }
  virtual void OnDragLeave() {}
  virtual BOOL OnDrop(COleDataObject* data, DROPEFFECT effect, POINT point) {
    (void)data, (void)effect, (void)point;
    return FALSE;
  }
  // ---- Printing and print preview (print.h) ----
  // Draws the view's contents; the base draws nothing.
  virtual void OnDraw(CDC* dc) { (void)dc; }
  // Before a job: the base runs DoPreparePrinting.  FALSE ends the job
  // before it begins.
  virtual BOOL OnPreparePrinting(CPrintInfo* info);
  virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info) {
    (void)dc;
    (void)info;
  }
  // Before each page: the base lets the job go on for page 1, and for a
  // later page only when the maximum page is known and not passed.
  virtual void OnPrepareDC(CDC* dc, CPrintInfo* info);
  // One page into info->m_rectDraw: the base runs OnDraw.
  virtual void OnPrint(CDC* dc, CPrintInfo* info);
  virtual void OnEndPrinting(CDC* dc, CPrintInfo* info) {
    (void)dc;
    (void)info;
  }
  // A preview ends: the base runs OnEndPrinting.
  virtual void OnEndPrintPreview(CDC* dc, CPrintInfo* info);
  // For a job with m_bDirect or m_bPreview, the current printer as it is;
  // else the print dialog, whose range goes into info.  FALSE when the
  // dialog was cancelled or there is no printer DC to be had.
  BOOL DoPreparePrinting(CPrintInfo* info);
  // The framework's print commands: print (57607, through the print
  // dialog), print direct (57608, no dialog) and print preview (57609).
  // Printing: OnPreparePrinting; OnBeginPrinting; then from the range's
  // first page to its last, stopping at the maximum page: OnPrepareDC,
  // stop when m_bContinuePrinting is FALSE, m_rectDraw = the printable
  // part (HORZRES by VERTRES through DPtoLP), StartPage, OnPrint, EndPage;
  // OnEndPrinting once begun, on every path; the job ends with EndDoc (or
  // AbortDoc when a page could not be started).  Preview: m_bPreview, then
  // OnPreparePrinting and OnBeginPrinting, and the preview opens (print.h).
  void OnFilePrint();
  void OnFilePrintPreview();
  // The preview open on this view, or null.
  CPrintPreview* GetPrintPreview() const { return m_pPrintPreview; }
  // The registered message that opens a preview from the message loop.
  LRESULT OnOpenPrintPreview(WPARAM, LPARAM);

 protected:
  CDocument* m_pDocument = nullptr;
  friend class CDocument;
  // The command being routed to the view (OnCmdMsg), 0 outside one.
  UINT m_nCommandInHand = 0;
  CPrintPreview* m_pPrintPreview = nullptr;
  friend class CPrintPreview;

 private:
  void LeaveFrame();

  DECLARE_MESSAGE_MAP()
};

class PLATFORM_API CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)

 public:
  CDocument();
  // Leaves its template and detaches the views that are still attached.
  ~CDocument() override;
  CDocument(const CDocument&) = delete;
  CDocument& operator=(const CDocument&) = delete;

  // ---- Name ----
  const std::string& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCSTR title);
  const std::string& GetPathName() const { return m_strPathName; }
  // Makes the path absolute and takes its file name as the title.
  virtual void SetPathName(LPCSTR pathName, BOOL addToMRU = TRUE);
  virtual void ClearPathName();

  // ---- Modified flag ----
  virtual BOOL IsModified();
  virtual void SetModifiedFlag(BOOL modified = TRUE);

  // The template that made the document (or that it was added to), or null.
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

  // ---- Views, in the order they were added ----
  POSITION GetFirstViewPosition() const;
  CView* GetNextView(POSITION& pos) const;
  int GetViewCount() const { return static_cast<int>(m_viewList.size()); }
  void AddView(CView* view);
  void RemoveView(CView* view);
  // Calls OnUpdate of every view but `sender`.
  void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);
  // After a view came or went: an auto-delete document left without views
  // closes.
  virtual void OnChangedViewList();

  // ---- Contents and files ----
  // Empties the document's data; the base has none.
  virtual void DeleteContents();
  // A fresh untitled document: contents deleted, no path, not modified.
  virtual BOOL OnNewDocument();
  // Opens the file for reading, deletes the contents and serialises the file
  // into the document (an empty file is not serialised).  A failure is
  // reported and leaves the contents deleted.  Not modified afterwards.
  virtual BOOL OnOpenDocument(LPCSTR pathName);
  // Serialises the document into a new file that replaces the named one only
  // when it is complete.  A failure is reported and leaves the file as it
  // was.  Not modified afterwards.
  virtual BOOL OnSaveDocument(LPCSTR pathName);
  // Destroys the views' windows (a view's frame window when it has one;
  // the framework's own frames and views delete themselves), detaches the
  // views that are left, deletes the contents and, for an auto-delete
  // document, deletes the document.
  virtual void OnCloseDocument();
  // Shows what went wrong in a load or save, with `defaultPrompt` (a
  // framework text) when the exception tells nothing better.
  virtual void ReportSaveLoadException(LPCSTR pathName, CException* e, BOOL saving, UINT defaultPrompt);
  // The file a load or save uses: for writing a file that replaces its
  // target only on completion, for reading the file itself.  Null on failure,
  // with the cause in *error.
  virtual CFile* GetFile(LPCSTR fileName, UINT openFlags, CFileException* error);
  // Closes (or aborts) and deletes the file.  A close that throws leaves the
  // file to the caller, who releases it again with abort.
  virtual void ReleaseFile(CFile* file, BOOL abort);
  // Asks whether to save a modified document: TRUE to go on (saved or not),
  // FALSE when the user cancels or the save fails.
  virtual BOOL SaveModified();
  // Saves under `pathName`; with none, under a name the user chooses (none
  // here: there is no Save As dialog, so FALSE).  `replace` makes the path
  // the document's.
  virtual BOOL DoSave(LPCSTR pathName, BOOL replace = TRUE);
  // Saves under the document's path, or as a new file when the document has
  // none or its file is missing or read-only.
  virtual BOOL DoFileSave();

  // Whether the document deletes itself when closed (and when its last view
  // goes).
  BOOL m_bAutoDelete = TRUE;

 protected:
  void OnFileClose();
  void OnFileSave();
  void OnFileSaveAs();

  std::string m_strTitle;
  std::string m_strPathName;
  BOOL m_bModified = FALSE;
  std::vector<CView*> m_viewList;
  CDocTemplate* m_pDocTemplate = nullptr;
  friend class CDocTemplate;
  friend class CSingleDocTemplate;

 private:
  // Serialises the document from or into `file` through an archive and
  // releases the file.  A failure aborts the file, deletes the contents of a
  // document being loaded and is reported: FALSE.
  BOOL SerializeFile(LPCSTR pathName, CFile* file, BOOL saving);

  DECLARE_MESSAGE_MAP()
};
