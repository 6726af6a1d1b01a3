// The notepad's view and its file commands.
#include "TavrelView.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "KesmoIds.h"
#include "MainFrm.h"
#include "Resource.h"
#include "TavrelApp.h"
#include "TavrelDoc.h"
#include "DataFile.h"
#include "platform/codepage.h"
#include "tavrel/batchremove.h"
#include "tavrel/batchreplacedlg.h"
#include "platform/colordlg.h"
#include "platform/filedialog.h"
#include "platform/framework.h"
#include "platform/msgbox.h"
#include "platform/paint.h"

IMPLEMENT_DYNCREATE(CTavrelView, CFormView)

BEGIN_MESSAGE_MAP(CTavrelView, CFormView)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
ON_COMMAND(ID_EDIT_REDO, OnEditRedo)
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_COMMAND(ID_EDIT_SELECT_ALL_TEXT, OnEditSelectAll)
ON_COMMAND(ID_EDIT_DELETE_SELECTION, OnEditDelete)
ON_COMMAND(ID_EDIT_CLEAR_ALL, OnEditClearAll)
ON_COMMAND(ID_EDIT_FIND, OnEditFind)
ON_COMMAND(ID_EDIT_REPLACE, OnEditReplace)
ON_COMMAND(ID_SET_FONT, OnSetFont)
ON_COMMAND(ID_SET_BACKGROUND_COLOR, OnSetBackgroundColor)
ON_COMMAND(ID_DELETE_SPECIAL_SYMBOLS, OnDeleteSpecialSymbols)
ON_COMMAND(ID_BATCH_DELETE_SPECIAL, OnBatchDeleteSpecial)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, OnUpdateEditRedo)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateNeedSelection)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateNeedSelection)
ON_UPDATE_COMMAND_UI(ID_EDIT_DELETE_SELECTION, OnUpdateNeedSelection)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
END_MESSAGE_MAP()

namespace {

using tavrel::Ansi;

const char kOpenFilter[] =
    "Varnok蒙文Tessin文件 (*.kql)|*.kql|UCS纯文本文件 (*.txt)|*.txt|VarnokUNICODE编码纯文本文件 (*.wqx;*.xml)|*.wqx;*.xml||";
const char kSaveFilter[] =
    "Varnok蒙文Tessin文件 (*.kql)|*.kql|UCS纯文本文件 (*.txt)|*.txt|VarnokUNICODE编码纯文本文件 (*.wqx)|*.wqx||";

// The same file: both names resolve to one path (a missing one compares as
// it is written).
bool SamePath(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  char ra[PATH_MAX], rb[PATH_MAX];
  const std::string x = ::realpath(a.c_str(), ra) ? std::string(ra) : a;
  const std::string y = ::realpath(b.c_str(), rb) ? std::string(rb) : b;
  return x == y;
}

// The folder of the text's file, where the file dialogs start; empty (the
// working folder) for a text without a file.
std::string FolderOfText(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The file type a file opened through the application takes: one that
// starts with FF FE is UCS text with ".txt", else Unicode text; any other
// is Tessin text.
short TypeOfFile(const std::string& path) {
  unsigned char mark[2] = {0, 0};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kTessinFile;
  const ssize_t got = ::read(fd, mark, 2);
  ::close(fd);
  if (got != 2 || mark[0] != 0xFF || mark[1] != 0xFE) return kTessinFile;
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  const bool txt = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
                   lstrcmpiA(path.c_str() + dot, ".txt") == 0;
  return txt ? kUcsFile : kUnicodeFile;
}

// The inner code of a Mongolian character of UTF-16 text, -1 for any other:
// U+1800-U+18AF less 0x1800, and U+202F, U+200C, U+200D as 0xAD, 0x1E,
// 0x1F, the codes that typed text gives them.
int MongolianInnerCode(char16_t u) {
  if (u >= 0x1800 && u <= 0x18AF) return u - 0x1800;
  switch (u) {
    case 0x202F: return 0xAD;
    case 0x200C: return 0x1E;
    case 0x200D: return 0x1F;
    default: return -1;
  }
}

// The control's UTF-16 text takes a Mongolian character only as its
// quadruple 0x007F, a, b, 0x007F (a the selector byte 0x20 or 0x2B-0x2D,
// b the Unicode value plus 0x20, 0x1820-0x18CF); a Mongolian unit by
// itself would become '?'.  So each Mongolian character of a UTF-16 file
// becomes its quadruple without a selector, and the quadruples of the
// control's own files pass as they are.
std::u16string MongolianAsQuadruples(const std::u16string& units) {
  constexpr char16_t kMark = 0x007F;
  auto isQuadruple = [&units](size_t at) {
    if (units.size() - at < 4 || units[at] != kMark || units[at + 3] != kMark) return false;
    const char16_t a = units[at + 1], b = units[at + 2];
    return (a == 0x20 || (a >= 0x2B && a <= 0x2D)) && b >= 0x1820 && b <= 0x18CF;
  };
  std::u16string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    if (isQuadruple(i)) {
      out.append(units, i, 4);
      i += 3;
      continue;
    }
    const int inner = MongolianInnerCode(units[i]);
    if (inner < 0) {
      out.push_back(units[i]);
      continue;
    }
    out += {kMark, 0x20, static_cast<char16_t>(0x1800 + inner + 0x20), kMark};
  }
  return out;
}

}  // namespace

BOOL TavrelFileExistsOrTell(const std::string& path) {
  struct stat st;
  if (!path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return TRUE;
  const std::string text = Ansi("文件 [ ") + path + Ansi(" ] 不存在");
  AfxMessageBox(text.c_str(), MB_OK);
  return FALSE;
}

BOOL TavrelReadUnicodeFile(const std::string& path, long long maxBytes, std::u16string& units,
                           TavrelUnicodeFault* fault) {
  units.clear();
  TavrelUnicodeFault ignored;
  TavrelUnicodeFault& why = fault ? *fault : ignored;
  why = TavrelUnicodeFault::kUnreadable;
  // Read only: the user's file is never created or changed by opening it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FALSE;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return FALSE;
  }
  if (st.st_size > maxBytes) {
    ::close(fd);
    why = TavrelUnicodeFault::kTooBig;
    return FALSE;
  }
  unsigned char mark[2];
  const ssize_t got = st.st_size < 2 ? 0 : ::read(fd, mark, 2);
  if (got < 0) {
    ::close(fd);
    return FALSE;
  }
  if (got != 2 || mark[0] != 0xFF || mark[1] != 0xFE) {
    ::close(fd);
    why = TavrelUnicodeFault::kNoMark;
    return FALSE;
  }
  // The rest in chunks, never more than the size said.
  const size_t want = static_cast<size_t>(st.st_size) - 2;
  std::vector<unsigned char> bytes;
  bytes.reserve(want);
  unsigned char chunk[2047];
  while (bytes.size() < want) {
    const size_t ask = std::min(sizeof chunk, want - bytes.size());
    const ssize_t got = ::read(fd, chunk, ask);
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  ::close(fd);
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit != 0) units.push_back(unit);
  }
  why = TavrelUnicodeFault::kNone;
  return TRUE;
}

// The control's events reach the view from the control's start: the sink
// is given to the site before the form makes the control, and the site
// connects it before the control loads.  The frame is looked up at each
// event, as the view outlives no frame.
CTavrelView::CTavrelView() : CFormView(IDD_TAVREL_FORM) {
  BindControl(IDC_KESMO, &m_ctrl);
  PlatformEventSink* sink = PlatformEventSink::New(
      DIID__DKesmoEvents,
      {{1,
        [this](const DISPPARAMS&) {
          if (auto* frame = DYNAMIC_DOWNCAST(CMainFrame, GetParentFrame())) frame->HideMenuAndBars();
        }},
       {2, [this](const DISPPARAMS&) {
          if (auto* frame = DYNAMIC_DOWNCAST(CMainFrame, GetParentFrame())) frame->RestoreMenuAndBars();
        }}});
  m_ctrl.SetControlEventSink(DIID__DKesmoEvents, sink);
  sink->Release();
}

CTavrelView::~CTavrelView() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

CTavrelDoc* CTavrelView::GetDocument() const {
  CDocument* doc = CFormView::GetDocument();
  return DYNAMIC_DOWNCAST(CTavrelDoc, doc);
}

void CTavrelView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  CFrameWnd* frame = GetParentFrame();
  if (frame != nullptr) frame->RecalcLayout();

  m_ctrl.SetShowHscroll(TRUE);
  m_ctrl.SetShowStatusBar(FALSE);
  m_ctrl.SetShowToolBar(FALSE);

  if (frame != nullptr) {
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    frame->MoveWindow(cx / 2 - 300, cy / 2 - 200, 600, 400, TRUE);
  }

  auto* app = dynamic_cast<CTavrelApp*>(AfxGetApp());
  const std::string path = app ? app->GetLastOpenedPath() : std::string();
  CTavrelDoc* doc = GetDocument();
  if (!path.empty()) {
    // The file becomes the view's, so that Save writes it and no other.
    OpenPath(path, TypeOfFile(path));
    RefreshTitle();
  } else if (doc != nullptr) {
    doc->SetTitle(Ansi("未命名").c_str());
  }
  m_ctrl.SetFocus();
}

BOOL CTavrelView::OpenPath(const std::string& path, short type) {
  BOOL opened = FALSE;
  if (type == kUcsFile || type == kUnicodeFile) {
    opened = LoadUnicodeFile(path, type);
  } else {
    m_ctrl.OpenFile(path);
    // A failed open leaves the control with another file (or none).
    opened = SamePath(m_ctrl.GetTextFileName(), path) ? TRUE : FALSE;
  }
  if (opened) {
    m_strPath = path;
    m_nFileType = type;
  }
  return opened;
}

BOOL CTavrelView::LoadUnicodeFile(const std::string& path, short type) {
  std::u16string units;
  TavrelUnicodeFault fault = TavrelUnicodeFault::kNone;
  if (!TavrelReadUnicodeFile(path, kTavrelMaxUnicodeFile, units, &fault)) {
    if (fault == TavrelUnicodeFault::kTooBig) {
      const std::string text = Ansi("文件 [ ") + path + Ansi(" ] 超过 256 MB，无法打开");
      AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
    } else if (fault == TavrelUnicodeFault::kNoMark && type == kUcsFile) {
      // Told as the framework tells a document it cannot read as its type.
      std::string text;
      AfxFormatString1(text, AFX_IDP_FAILED_INVALID_FORMAT, path.c_str());
      AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION, AFX_IDP_FAILED_INVALID_FORMAT);
    }
    return FALSE;
  }
  m_ctrl.SetUnicodeString(MongolianAsQuadruples(units));
  // The control's text now belongs to the path; the user's file is not
  // rewritten before the user saves.
  m_ctrl.SetTextFileName(path);
  m_ctrl.SetIsModified(FALSE);
  return TRUE;
}

void CTavrelView::RefreshTitle() {
  if (CTavrelDoc* doc = GetDocument()) doc->SetTitle(m_ctrl.GetTextFileName().c_str());
}

BOOL CTavrelView::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr && msg->message == WM_KEYDOWN && m_ctrl.GetSafeHwnd() != nullptr) {
    if (msg->wParam == VK_RETURN) {
      m_ctrl.InsertString("\n");
      return TRUE;
    }
    if (msg->wParam == VK_TAB) {
      m_ctrl.InsertString("\t");
      return TRUE;
    }
  }
  return CFormView::PreTranslateMessage(msg);
}

void CTavrelView::OnSize(UINT type, int cx, int cy) {
  CFormView::OnSize(type, cx, cy);
  if (m_ctrl.GetSafeHwnd() != nullptr) m_ctrl.MoveWindow(0, 0, cx, cy, TRUE);
}

// ---- File commands ----

void CTavrelView::OnFileNew() {
  // The control asks first whether to save a changed text; when the user
  // cancels there it keeps the text on its file, and so does the view: the
  // path, the type and the title stay.
  const std::string before = m_ctrl.GetTextFileName();
  m_ctrl.New();
  if (!before.empty() && SamePath(m_ctrl.GetTextFileName(), before)) return;
  m_strPath.clear();
  if (CTavrelDoc* doc = GetDocument()) doc->SetTitle(Ansi("未命名").c_str());
}

// The file dialogs are owned by the frame: they stand over it, centred on
// it, and it waits while they are open.
void CTavrelView::OnFileOpen() {
  const std::string filter = Ansi(kOpenFilter);
  CFileDialog dlg(TRUE, "kql", "*.kql", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(), GetParentFrame());
  const std::string folder = FolderOfText(m_ctrl.GetTextFileName());
  if (!folder.empty()) dlg.m_ofn.lpstrInitialDir = folder.c_str();
  if (dlg.DoModal() != IDOK) {
    RefreshTitle();
    return;
  }
  const std::string path = dlg.GetPathName();
  if (!TavrelFileExistsOrTell(path)) return;
  short type = m_nFileType;
  const DWORD index = dlg.m_ofn.nFilterIndex;
  if (index >= 1 && index <= 3) type = static_cast<short>(index - 1);
  OpenPath(path, type);
  RefreshTitle();
}

void CTavrelView::OnFileSaveAs() {
  const std::string filter = Ansi(kSaveFilter);
  CFileDialog dlg(FALSE, "kql", "*.kql", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(), GetParentFrame());
  const std::string folder = FolderOfText(m_ctrl.GetTextFileName());
  if (!folder.empty()) dlg.m_ofn.lpstrInitialDir = folder.c_str();
  if (dlg.DoModal() != IDOK) return;
  m_strPath = dlg.GetPathName();
  const DWORD index = dlg.m_ofn.nFilterIndex;
  if (index >= 1 && index <= 3) m_nFileType = static_cast<short>(index - 1);
  m_ctrl.SaveFileAs(m_strPath, m_nFileType);
  RefreshTitle();
}

void CTavrelView::OnFileSave() {
  if (m_strPath.empty()) {
    OnFileSaveAs();
    return;
  }
  m_ctrl.SaveFileAs(m_strPath, m_nFileType);
  RefreshTitle();
}

// ---- Editing commands, forwarded ----

void CTavrelView::OnFilePrint() { m_ctrl.Print(); }
void CTavrelView::OnFilePrintPreview() { m_ctrl.PrintPreview(); }
void CTavrelView::OnEditUndo() { m_ctrl.Undo(); }
void CTavrelView::OnEditRedo() { m_ctrl.Redo(); }
void CTavrelView::OnEditCut() { m_ctrl.Cut(); }
void CTavrelView::OnEditCopy() { m_ctrl.Copy(); }
void CTavrelView::OnEditPaste() { m_ctrl.Paste(); }
void CTavrelView::OnEditSelectAll() { m_ctrl.SelectAll(); }
void CTavrelView::OnEditDelete() { m_ctrl.Delete(); }
void CTavrelView::OnEditClearAll() { m_ctrl.ClearContent(); }
void CTavrelView::OnEditFind() { m_ctrl.Find(); }
void CTavrelView::OnEditReplace() { m_ctrl.Replace(); }
void CTavrelView::OnSetFont() { m_ctrl.ShowSetFontDialog(); }

void CTavrelView::OnSetBackgroundColor() {
  CColorDialog dlg(RGB(255, 255, 255), CC_FULLOPEN, nullptr);
  if (dlg.DoModal() == IDOK) m_ctrl.SetBackgroundColor(dlg.GetColor());
}

// The batch-removal dialog, made afresh each time: it reads the table and
// the list from their files when it opens.
void CTavrelView::OnDeleteSpecialSymbols() {
  CReplaceSpecialCodeDlg dlg(this);
  dlg.DoModal();
}

// Every string of the list deleted from the text: the empty replacement is
// given, so that whatever the find settings last held is never inserted,
// and the control reports no count: the batch reports them all at its end.
void CTavrelView::OnBatchDeleteSpecial() {
  static const WCHAR kNothing[] = {0};
  BatchRemoveSpecialCodes(this, [this](LPCWSTR text) { return m_ctrl.ReplaceString(text, kNothing, FALSE); });
}

void CTavrelView::OnUpdateEditUndo(CCmdUI* cmdUI) { cmdUI->Enable(m_ctrl.GetCanUndo()); }
void CTavrelView::OnUpdateEditRedo(CCmdUI* cmdUI) { cmdUI->Enable(m_ctrl.GetCanRedo()); }
void CTavrelView::OnUpdateNeedSelection(CCmdUI* cmdUI) { cmdUI->Enable(m_ctrl.GetHaveSelection()); }
void CTavrelView::OnUpdateEditPaste(CCmdUI* cmdUI) { cmdUI->Enable(m_ctrl.GetCanPaste()); }
