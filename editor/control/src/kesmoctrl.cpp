// The editor control: construction, window creation, opening and starting
// texts, the persisted properties, the keyboard filter, object safety and
// destruction.
#include "kesmo/KesmoCtrl.h"

#include <memory>

#include "kesmo/ControlModule.h"
#include "kesmo/EditHistory.h"
#include "kesmo/KesmoPersist.h"
#include "kesmo/TextExchange.h"
#include "ostrel/Ostrel.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/filedialog.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/waitcursor.h"

namespace {

std::string Ansi(const char* utf8) { return PlatformUtf8ToCodePage(utf8, 936); }

const char kOpenFilter[] =
    "Varnok蒙文Tessin文件 (*.kql)|*.kql|UCS纯文本文件 (*.txt)|*.txt|VarnokUNICODE编码纯文本文件 (*.wqx;*.xml)|*.wqx;*.xml||";
const char kNewFilter[] =
    "Varnok蒙文Tessin文件 (*.kql)|*.kql|UCS纯文本文件 (*.txt)|*.txt|VarnokUNICODE编码文件 (*.wqx;*.xml)|*.wqx;*.xml||";

// The modules' profile section and entry names.
const char kViewParam[] = "ViewParam";
const char kShowHscroll[] = "ShowHscroll";
const char kBackgroundColor[] = "BackgroundColor";

// The last system colour index an OLE colour may name.
const int kLastSystemColour = 30;

const DWORD kSafeOptions = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;

CWinApp* ModuleApp() { return AfxGetApp(); }

}  // namespace

IMPLEMENT_DYNCREATE(CKesmoCtrl, CActiveXDocControl)

BEGIN_MESSAGE_MAP(CKesmoCtrl, CActiveXDocControl)
ON_WM_CREATE()
ON_WM_PAINT()
ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivate)
END_MESSAGE_MAP()

CKesmoCtrl::CKesmoCtrl() : m_xObjectSafety(this), m_connections(GetControllingUnknown(), {DIID__DKesmoEvents}) {
  SetInitialSize(200, 200);
  SetDocTemplate(new CControlDocTemplate(RUNTIME_CLASS(CVkWEditDoc), RUNTIME_CLASS(CMainFrame),
                                         RUNTIME_CLASS(CVkWEditView)));
}

CKesmoCtrl::~CKesmoCtrl() {
  // The window goes first (with the document, which may hold a temporary
  // file open), then every temporary file the control made.
  DestroyWindow();
  for (const std::string& name : m_tempFiles)
    if (IsFileExist(name.c_str())) DeleteFileA(name.c_str());
}

// ---- Window creation -------------------------------------------------------------------------

int CKesmoCtrl::OnCreate(LPCREATESTRUCT create) {
  // A module that could not start makes no control window.
  if (!KesmoModuleStarted()) return -1;
  if (CActiveXDocControl::OnCreate(create) == -1) return -1;
  m_nFontSize = 14;
  m_nRowGap = 0;
  m_strFontName = "Ulvar Plain";
  m_nTopMargin = m_nBottomMargin = m_nLeftMargin = m_nRightMargin = 0;
  m_bShowToolBar = FALSE;
  m_bShowStatusBar = FALSE;
  SetShowHscroll(m_bShowHscroll);
  New();
  OnActivateInPlace(TRUE, nullptr);
  if (m_pView != nullptr) m_pView->Control = this;
  CWinApp* app = ModuleApp();
  const UINT colour = app != nullptr ? app->GetProfileInt(kBackgroundColor, kBackgroundColor, 0xFFFFFF) : 0xFFFFFF;
  SetBackgroundColor(colour);
  return 0;
}

void CKesmoCtrl::OnPaint() {
  ++m_nPaints;
  CActiveXDocControl::OnPaint();
}

void CKesmoCtrl::RepaintNow() {
  if (GetSafeHwnd() == nullptr) return;
  Invalidate();
  UpdateWindow();
}

LRESULT CKesmoCtrl::OnMouseActivate(WPARAM wParam, LPARAM lParam) {
  if (!IsUIActive()) OnActivateInPlace(TRUE, nullptr);
  return DefWindowProc(WM_MOUSEACTIVATE, wParam, lParam);
}

// ---- Opening and starting texts ----------------------------------------------------------------

int CKesmoCtrl::AskToSave() {
  if (m_pDoc == nullptr || !m_pDoc->IsModified()) return IDNO;
  return MessageBoxA(GetSafeHwnd(), Ansi("是否保存文件？").c_str(), Ansi("提示").c_str(),
                     MB_YESNOCANCEL | MB_ICONQUESTION);
}

CKesmoCtrl::SaveOutcome CKesmoCtrl::SaveWithDialog(const char* utf8Filter) {
  const std::string filter = Ansi(utf8Filter);
  CFileDialog dialog(FALSE, "kql", "*.kql", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(), nullptr);
  if (dialog.DoModal() != IDOK) return cancelled;
  // The filter chosen decides the form: the third saves Unicode text, and
  // otherwise a ".txt" name UCS text, else Tessin text.
  std::string ext = dialog.GetFileExt();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  const short fileType = dialog.m_ofn.nFilterIndex == 3 ? 2 : (ext == "txt" ? 1 : 0);
  return SaveFileAs(dialog.GetPathName().c_str(), fileType) ? saved : failed;
}

BOOL CKesmoCtrl::MayReplaceText(const char* utf8Filter) {
  switch (AskToSave()) {
    case IDCANCEL: return FALSE;
    case IDYES:
      // A save the user gave up or that failed keeps the text: nothing is
      // opened over it.
      return SaveWithDialog(utf8Filter) == saved;
    default:
      if (m_pDoc != nullptr) m_pDoc->SetModifiedFlag(FALSE);
      return TRUE;
  }
}

BOOL CKesmoCtrl::OpenFile(LPCSTR path) {
  if (!MayReplaceText(kOpenFilter)) return FALSE;
  if (m_pDoc != nullptr) m_pDoc->SetModifiedFlag(FALSE);
  const bool first = m_pDoc == nullptr;
  CControlDocTemplate* docTemplate = GetDocTemplate();
  CDocument* opened = docTemplate != nullptr ? docTemplate->OpenDocumentFile(path ? path : "", TRUE) : nullptr;
  m_pDoc = DYNAMIC_DOWNCAST(CVkWEditDoc, opened);
  // A failed open left the template's document (a new untitled text) in
  // the view: the control stays on it, so that what is shown is what the
  // members work on.
  if (m_pDoc == nullptr && docTemplate != nullptr && !first)
    m_pDoc = DYNAMIC_DOWNCAST(CVkWEditDoc, docTemplate->GetOnlyDocument());
  if (m_pDoc != nullptr && first) {
    POSITION pos = m_pDoc->GetFirstViewPosition();
    CView* view = m_pDoc->GetNextView(pos);  // the cast looks at its argument twice
    m_pView = DYNAMIC_DOWNCAST(CVkWEditView, view);
    if (m_pView != nullptr) {
      CFrameWnd* frame = m_pView->GetParentFrame();
      m_pMainFrame = DYNAMIC_DOWNCAST(CMainFrame, frame);
      if (m_pMainFrame != nullptr) m_pMainFrame->m_pControl = this;
    }
  }
  if (m_pDoc != nullptr) m_pDoc->SetUserName(m_strUserName.c_str());
  if (m_pMainFrame != nullptr) {
    m_pMainFrame->m_bShowStatusBar = m_bShowStatusBar;
    m_pMainFrame->m_bShowToolBar = m_bShowToolBar;
    m_pMainFrame->ShowControlBar(&m_pMainFrame->GetToolBar(), m_bShowToolBar, FALSE);
    m_pMainFrame->ShowControlBar(&m_pMainFrame->GetStatusBar(), m_bShowStatusBar, FALSE);
    m_pMainFrame->RecalcLayout();
  }
  if (m_pView != nullptr) {
    m_pView->SetFontSize(m_nFontSize);
    m_pView->SetRowGap(m_nRowGap);
    m_pView->ParaMarks = m_strParaMarks;
    m_pView->ReadOnly = m_bReadOnly;
    if (!m_strFontName.empty()) m_pView->SetFontName(m_strFontName);
    SetVertical(m_bVertical);
  }
  if (opened != nullptr && m_pDoc->IsModified()) FireTextChanged();
  RepaintNow();
  return opened != nullptr && m_pDoc != nullptr;
}

std::string CKesmoCtrl::NewTemporaryFile() {
  char folder[MAX_PATH], name[MAX_PATH];
  if (GetTempPathA(sizeof folder, folder) == 0 || GetTempFileNameA(folder, "~Kz", 0, name) == 0) return std::string();
  return name;
}

std::string CKesmoCtrl::MakeTemporaryFile() {
  const std::string name = NewTemporaryFile();
  if (!name.empty()) m_tempFiles.push_back(name);
  return name;
}

BOOL CKesmoCtrl::OpenedFromPath(LPCSTR path) {
  return OpenFile(path) && m_pDoc != nullptr && !m_pDoc->GetPathName().empty();
}

std::vector<std::string> CKesmoCtrl::TemporaryDocumentFiles(const std::string& document) {
  std::vector<std::string> files{document};
  for (LPCSTR ext : {"his", "hi1", "hi2"}) {
    const std::string side = CEditHistory::SideFilePath(document, ext);
    if (!side.empty()) files.push_back(side);
  }
  return files;
}

void CKesmoCtrl::AddTemporaryDocument(const std::string& document) {
  for (const std::string& file : TemporaryDocumentFiles(document)) m_tempFiles.push_back(file);
}

BOOL CKesmoCtrl::New() {
  MakeTemporaryFile();
  if (!MayReplaceText(kNewFilter) || !OpenFile("")) return FALSE;
  if (!m_strHeaderInfo.empty()) InsertString(m_strHeaderInfo.c_str());
  if (!m_strHTMLText.empty()) SetVarnokMngText(m_strHTMLText.c_str());
  if (!m_strUnicodeText.empty()) {
    // Code page 936 to UTF-16, then as Tessin text at the caret as the
    // other initial texts are (never through a file opened over them).
    const int n = MultiByteToWideChar(936, 0, m_strUnicodeText.data(), static_cast<int>(m_strUnicodeText.size()),
                                      nullptr, 0);
    std::vector<WCHAR> wide(static_cast<size_t>(n) + 1, 0);
    MultiByteToWideChar(936, 0, m_strUnicodeText.data(), static_cast<int>(m_strUnicodeText.size()), wide.data(), n);
    InsertString(UnicodeToTessin(wide.data()).c_str());
  }
  if (!m_strAnsiText.empty()) SetString(m_strAnsiText.c_str());
  if (!m_strVarnokMngText.empty()) SetVarnokMngText(m_strVarnokMngText.c_str());
  return TRUE;
}

BOOL CKesmoCtrl::SaveFileAs(LPCSTR path, short fileType) {
  if (m_pDoc == nullptr || fileType < 0 || fileType > 2) return FALSE;
  const std::string target = path != nullptr ? path : "";
  if (target.empty()) {
    // No name to write to: the invalid-file-name report, nothing written.
    m_pDoc->ReportSaveLoadException(target.c_str(), nullptr, TRUE, AFX_IDP_INVALID_FILENAME);
    return FALSE;
  }
  if (fileType == 0) return m_pDoc->DoSave(target.c_str(), TRUE);
  if (m_pView == nullptr) return FALSE;
  // An empty text is written too (the mark alone): the file must not keep
  // an older text the user replaced by nothing.
  std::unique_ptr<WCHAR[]> text = m_pView->GetUnicodeString(fileType == 1 ? TRUE : FALSE);
  size_t length = 0;
  while (text && text[length] != 0) ++length;
  if (!WriteUnicodeFile(target.c_str(), text.get(), length)) return FALSE;
  m_pDoc->SetModifiedFlag(FALSE);
  SetTextFileName(target.c_str());
  return TRUE;
}

BOOL CKesmoCtrl::WriteUnicodeFile(LPCSTR path, const WCHAR* text, size_t count) {
  CFileException error;
  // Created or truncated through the document's file access, which writes
  // beside the target and replaces it only when the write completed.
  CFile* file = m_pDoc->GetFile(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &error);
  if (file == nullptr) {
    m_pDoc->ReportSaveLoadException(path, &error, TRUE, AFX_IDP_INVALID_FILENAME);
    return FALSE;
  }
  try {
    CWaitCursor wait;
    std::string bytes("\xFF\xFE", 2);
    bytes.reserve(2 + count * 2);
    for (size_t i = 0; i < count; ++i) {
      bytes += static_cast<char>(text[i] & 0xFF);
      bytes += static_cast<char>(text[i] >> 8);
    }
    file->Write(bytes.data(), static_cast<UINT>(bytes.size()));
    m_pDoc->ReleaseFile(file, FALSE);
  } catch (CException* e) {
    m_pDoc->ReleaseFile(file, TRUE);
    m_pDoc->ReportSaveLoadException(path, e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

// ---- Members of the automation interface ------------------------------------------------------

void CKesmoCtrl::InsertString(LPCSTR text) {
  if (m_pView != nullptr && text != nullptr) m_pView->InsertString(text);
  FireTextChanged();
}

void CKesmoCtrl::SetString(LPCSTR text) {
  if (m_pView == nullptr) return;
  m_pView->SetString(text);
  FireTextChanged();
}

void CKesmoCtrl::SetUnicodeString(const WCHAR* text) {
  if (m_pView == nullptr) return;
  const std::string name = m_pView->SetUnicodeString(text);
  // The view could not write the text: nothing is opened (an empty name
  // would open a new untitled text over the current one).
  if (name.empty()) return;
  OpenFile(name.c_str());
  FireTextChanged();
  if (IsFileExist(name.c_str())) DeleteFileA(name.c_str());
}

void CKesmoCtrl::SetBackgroundColor(DWORD oleColor) {
  COLORREF colour;
  if ((oleColor & 0xFF000000u) == 0x80000000u) {
    const int index = static_cast<int>(oleColor & 0xFF);
    if (index > kLastSystemColour) return;  // no such system colour
    colour = GetSysColor(index);
  } else if ((oleColor & 0xFF000000u) == 0) {
    colour = oleColor;
  } else {
    return;  // no colour this control knows
  }
  if (m_pView == nullptr) return;
  if (CWinApp* app = ModuleApp()) app->WriteProfileInt(kBackgroundColor, kBackgroundColor, static_cast<int>(colour));
  m_pView->SetBackgroundColor(colour);
}

void CKesmoCtrl::SetShowHscroll(BOOL show) {
  m_bShowHscroll = show ? TRUE : FALSE;
  if (CWinApp* app = ModuleApp()) app->WriteProfileInt(kViewParam, kShowHscroll, m_bShowHscroll);
  ApplyShowHscroll();
}

void CKesmoCtrl::ApplyShowHscroll() {
  if (m_pView == nullptr) return;
  if (m_bShowHscroll)
    m_pView->UpdateScrollBars(0);
  else
    m_pView->ShowScrollBar(SB_BOTH, FALSE);
}

BOOL CKesmoCtrl::GetVertical() {
  if (m_pView == nullptr) return TRUE;
  m_bVertical = m_pView->IsVertical();
  return m_bVertical;
}

void CKesmoCtrl::SetVertical(BOOL vertical) {
  if (m_pView == nullptr) return;
  const int v = vertical ? 1 : 0;
  m_pView->SetProStyle(v, v);
  m_bVertical = vertical ? TRUE : FALSE;
}

BOOL CKesmoCtrl::GetReadOnly() {
  // Before the view exists the stored value is the answer.
  if (m_pView != nullptr) m_bReadOnly = m_pView->IsReadOnly() ? TRUE : FALSE;
  return m_bReadOnly;
}

void CKesmoCtrl::SetReadOnly(BOOL readOnly) {
  m_bReadOnly = readOnly ? TRUE : FALSE;
  if (m_pView != nullptr) m_pView->ReadOnly = m_bReadOnly;
}

void CKesmoCtrl::SetUserName(LPCSTR name) {
  m_strUserName = name ? name : "";
  if (m_pDoc != nullptr) m_pDoc->SetUserName(m_strUserName.c_str());
}

std::string CKesmoCtrl::GetVarnokMngText() const { return m_pView != nullptr ? m_pView->GetMngText() : ""; }

void CKesmoCtrl::SetVarnokMngText(LPCSTR text) {
  if (m_pView != nullptr) m_pView->SetMngText(text);
  FireTextChanged();
}

void CKesmoCtrl::SetFontSize(short size) {
  m_nFontSize = size;
  if (m_pView != nullptr) m_pView->SetFontSize(size);
}

// ---- The view's back calls -------------------------------------------------------------------

void CKesmoCtrl::ShowSymbolToolBar(BOOL show) {
  if (m_pMainFrame == nullptr) return;
  m_pMainFrame->ShowControlBar(&m_pMainFrame->GetSymbolBar(), show, FALSE);
  m_pMainFrame->RecalcLayout();
}

CWnd* CKesmoCtrl::SetFocus() {
  if (m_pView != nullptr) return m_pView->SetFocus();
  return CActiveXDocControl::SetFocus();
}

// ---- The keyboard filter ------------------------------------------------------------------------

BOOL CKesmoCtrl::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr) {
    const UINT key = static_cast<UINT>(msg->wParam);
    switch (msg->message) {
      case WM_KEYDOWN:
        if (m_pView != nullptr && (key == VK_TAB || (key >= VK_END && key <= VK_DOWN))) {
          m_pView->ForwardKeyDown(key, 1, 0);
          return TRUE;
        }
        break;
      case WM_CHAR:
        if (m_pView == nullptr) {
          FireTextChanged();
          break;
        }
        m_pView->ForwardChar(key, 1, 0);
        if (GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0 && key != 8) FireTextChanged();
        return TRUE;
      case WM_IME_CHAR: FireTextChanged(); break;
      default: break;
    }
  }
  return CActiveXDocControl::PreTranslateMessage(msg);
}

// ---- Persistence -------------------------------------------------------------------------------

void CKesmoCtrl::DoPropExchange(CPropExchange* px) {
  ExchangeVersion(px, KESMO_PERSIST_VERSION);
  COleControl::DoPropExchange(px);
  KesmoExchangeProperties(px, m_bVertical, m_strHTMLText, m_strUnicodeText, m_strAnsiText, m_strVarnokMngText,
                          m_bShowHscroll);
}

void CKesmoCtrl::OnResetState() { COleControl::OnResetState(); }

HRESULT CKesmoCtrl::GetTypeInfoOfControl(UINT index, LCID lcid, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  ITypeLib* library = nullptr;
  HRESULT hr = LoadRegTypeLib(LIBID_KESMOLib, 1, 0, lcid, &library);
  if (FAILED(hr)) return hr;
  hr = library->GetTypeInfoOfGuid(DIID__DKesmo, info);
  library->Release();
  return hr;
}

// ---- Object safety ------------------------------------------------------------------------------

void* CKesmoCtrl::QueryExtraInterface(REFIID iid) {
  if (iid == IID_IObjectSafety) return static_cast<IObjectSafety*>(&m_xObjectSafety);
  if (iid == IID_IConnectionPointContainer) return m_connections.GetContainer();
  return nullptr;
}

HRESULT CKesmoCtrl::XObjectSafety::GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) {
  if (supported == nullptr || enabled == nullptr) return E_POINTER;
  IUnknown* found = nullptr;
  const HRESULT hr = m_outer->ExternalQueryInterface(iid, reinterpret_cast<void**>(&found));
  if (SUCCEEDED(hr) && found != nullptr) found->Release();
  *supported = kSafeOptions;
  *enabled = kSafeOptions;
  return hr;
}

HRESULT CKesmoCtrl::XObjectSafety::SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) {
  IUnknown* found = nullptr;
  if (FAILED(m_outer->ExternalQueryInterface(iid, reinterpret_cast<void**>(&found))) || found == nullptr)
    return E_NOINTERFACE;
  found->Release();
  if ((mask & ~kSafeOptions) != 0) return E_FAIL;
  // Both options are always on: a request holds when it turns on only what
  // is on already, and nothing is stored.
  return (enabled & mask) == mask ? S_OK : E_FAIL;
}
