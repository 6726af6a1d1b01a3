#pragma once
// The editor control CKesmoCtrl: one edit document, its frame and view
// inside a control, the properties its container persists, the texts it
// opens and starts, the keys it takes from its container; and the module
// around it: the application object, the property page, the class objects
// and the registration.
#include <string>
#include <vector>

#include "kesmo/ActiveXDocControl.h"
#include "kesmo/KesmoPersist.h"
#include "kesmo/export.h"
#include "kesmo/ControlFrame.h"
#include "kesmo/VkWEditDoc.h"
#include "kesmo/VkWEditView.h"
#include "platform/connpoint.h"
#include "platform/dispatchtable.h"
#include "platform/olecontrol.h"
#include "platform/typelib.h"

extern "C" {
extern const CLSID CLSID_Kesmo;
extern const CLSID CLSID_KesmoPropPage;
extern const GUID LIBID_KESMOLib;
extern const IID DIID__DKesmo;
extern const IID DIID__DKesmoEvents;
}

// The miscellaneous status.
#define KESMO_MISC_STATUS 0x20191
// The property page's template and caption string; the type name strings.
#define IDD_PROPPAGE_KESMO 200
#define IDS_KESMO_PPG_CAPTION 200
#define IDS_KESMO 1
#define IDS_KESMO_PPG 2
#define IDB_KESMO 1

class CKesmoCtrl : public CActiveXDocControl, public CVkWEditControlSink {
  DECLARE_DYNCREATE(CKesmoCtrl)

 public:
  CKesmoCtrl();
  ~CKesmoCtrl() override;

  // What the save step of OpenFile and New came to.
  enum SaveOutcome { saved, cancelled, failed };

  // ---- The text ----
  // Asks to save a modified text, then opens `path` (empty, missing or a
  // folder: a new untitled text) and applies the stored settings.  TRUE when
  // a document came back; FALSE when the user kept the text (Cancel, or Yes
  // and then no save) or the open failed.
  BOOL OpenFile(LPCSTR path);
  // A new untitled text with the persisted initial texts applied.  FALSE
  // when the user kept the text.
  BOOL New();
  // Writes the text to `path`: Tessin text (0), UCS text (1) or Unicode
  // text (2).  TRUE when it wrote.
  BOOL SaveFileAs(LPCSTR path, short fileType);

  // ---- Members the automation interface is made of ----
  void InsertString(LPCSTR text) override;
  void SetString(LPCSTR text);
  void SetUnicodeString(const WCHAR* text);
  void SetBackgroundColor(DWORD oleColor);
  BOOL GetShowHscroll() const { return m_bShowHscroll; }
  void SetShowHscroll(BOOL show);
  BOOL GetVertical();
  void SetVertical(BOOL vertical);
  BOOL GetReadOnly();
  void SetReadOnly(BOOL readOnly);
  std::string GetUserName() const { return m_strUserName; }
  void SetUserName(LPCSTR name);
  std::string GetVarnokMngText() const;
  void SetVarnokMngText(LPCSTR text);
  short GetFontSize() const { return m_nFontSize; }
  void SetFontSize(short size);
  void SetHeaderInfo(LPCSTR text) { m_strHeaderInfo = text ? text : ""; }
  // The path name of the document ("" without one); setting it stores it
  // and gives it to the document ("" makes the text untitled).
  std::string GetTextFileName() const;
  void SetTextFileName(LPCSTR path);
  // Unpacks a raw-data bundle into temporary files and opens its document:
  // TRUE only when that document was opened.
  BOOL OpenRawData2(LPCSTR bundlePath);
  // Saves the document with a new version and packs it with its side
  // files: TRUE when the bundle was written.
  BOOL SaveRawData2(LPCSTR bundlePath);
  // OpenFile with `path`, then the frame's print-direct command when the
  // path was opened.
  void PrintFile(LPCSTR path);
  // The view's preview; BeginPrintPreview when it started.
  void PrintPreview();
  // Every occurrence of `text` replaced in one modification, by
  // `replacement` when given, else by the shared find settings' text.  The
  // number replaced, -1 when none was looked for (no view, a read-only
  // view); the view shows the count only with `report` set.
  LONG ReplaceString(LPCSTR text, const char* replacement, BOOL report);

  // The automation interface: one row per member, in dispatch-id order
  // (the type library is made from it too), and the event interface's
  // members.
  static const PlatformDispatchTable<CKesmoCtrl>& DispatchTable();
  static const std::vector<PlatformDispatchMember>& EventMembers();
  HRESULT GetDispatchIDs(LPOLESTR* names, UINT count, DISPID* ids) override;
  HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                       UINT* argError) override;

  // ---- Events, raised to every connected sink of the event interface ----
  enum { eventBeginPrintPreview = 1, eventEndPrintPreview = 2, eventTextChanged = 3 };
  void FireTextChanged() override;
  void FireEndPrintPreview() override;
  void FireBeginPrintPreview();
  int TextChangedCount() const { return m_nTextChanged; }
  // The control's window paints counted (the repaint at once of the
  // editing methods shows here).
  int PaintCount() const { return m_nPaints; }

  // ---- The view's back calls ----
  void ShowSymbolToolBar(BOOL show) override;
  CWnd* SetFocus() override;

  // ---- Framework overrides ----
  BOOL PreTranslateMessage(MSG* msg) override;
  void DoPropExchange(CPropExchange* px) override;
  void OnResetState() override;
  void GetClassID(CLSID* clsid) override { *clsid = CLSID_Kesmo; }
  std::vector<CLSID> GetPropPageIDs() override { return {CLSID_KesmoPropPage}; }
  UINT GetUserTypeNameID() override { return IDS_KESMO; }
  DWORD GetMiscStatus() override { return KESMO_MISC_STATUS; }
  UINT GetTypeInfoCountOfControl() override { return 1; }
  HRESULT GetTypeInfoOfControl(UINT index, LCID lcid, ITypeInfo** info) override;
  void* QueryExtraInterface(REFIID iid) override;

  int OnCreate(LPCREATESTRUCT create);
  void OnPaint() override;
  LRESULT OnMouseActivate(WPARAM wParam, LPARAM lParam);

  // ---- What tests and the module look at ----
  CMainFrame* Frame() const { return m_pMainFrame; }
  CVkWEditDoc* Doc() const { return m_pDoc; }
  CVkWEditView* View() const { return m_pView; }
  const std::vector<std::string>& TemporaryFiles() const { return m_tempFiles; }
  // A new empty file of the private temporary folder ("~Kz" names); ""
  // when none could be made.
  static std::string NewTemporaryFile();
  // The same, listed at once for deletion with the control.
  std::string MakeTemporaryFile();
  // OpenFile, TRUE only when the text now shown came from `path` (not the
  // text kept after Cancel, nor a new one after a failed open).
  BOOL OpenedFromPath(LPCSTR path);
  // Lists a temporary document with its history side files (journal,
  // journal of undone edits, version store) for deletion with the control.
  void AddTemporaryDocument(const std::string& document);
  // A document with its history side files.
  static std::vector<std::string> TemporaryDocumentFiles(const std::string& document);

  // The stored property values.
  std::string m_strHeaderInfo;
  std::string m_strParaMarks;
  std::string m_strFontName;
  std::string m_strRawDataFileName;
  short m_nRowGap = 0;
  BOOL m_bShowToolBar = FALSE;
  BOOL m_bShowStatusBar = FALSE;
  short m_nTopMargin = 0, m_nBottomMargin = 0, m_nLeftMargin = 0, m_nRightMargin = 0;
  // The persisted initial texts (code page 936), applied by New.
  std::string m_strHTMLText;
  std::string m_strAnsiText;
  std::string m_strUnicodeText;
  std::string m_strVarnokMngText;

 private:
  // The control's IObjectSafety.
  class XObjectSafety : public IObjectSafety {
   public:
    explicit XObjectSafety(CKesmoCtrl* outer) : m_outer(outer) {}
    HRESULT QueryInterface(REFIID iid, void** object) override { return m_outer->ExternalQueryInterface(iid, object); }
    ULONG AddRef() override { return m_outer->ExternalAddRef(); }
    ULONG Release() override { return m_outer->ExternalRelease(); }
    HRESULT GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override;
    HRESULT SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) override;

   private:
    CKesmoCtrl* m_outer;
  };

  // The question before a modified text is replaced: IDYES, IDNO, IDCANCEL,
  // or IDNO when the text is not modified.
  int AskToSave();
  // The question and what its answer does (the save with `filter` for
  // Yes): TRUE when the text may be replaced.
  BOOL MayReplaceText(const char* utf8Filter);
  // The save dialog with `filter`, then the save.
  SaveOutcome SaveWithDialog(const char* utf8Filter);
  // The view's scroll bars as the stored ShowHscroll says.
  void ApplyShowHscroll();
  // The control's window invalidated and painted at once.
  void RepaintNow();
  // A frame bar shown or hidden, the frame laid out again.
  void ShowFrameBar(CControlBar* bar, BOOL show);
  // Copies `count` code units of `text` as UTF-16 little-endian after the
  // byte-order mark into `path`; the save/load report on failure.
  BOOL WriteUnicodeFile(LPCSTR path, const WCHAR* text, size_t count);

  XObjectSafety m_xObjectSafety;
  CMainFrame* m_pMainFrame = nullptr;
  CVkWEditDoc* m_pDoc = nullptr;
  CVkWEditView* m_pView = nullptr;
  std::vector<std::string> m_tempFiles;
  std::string m_strUserName;
  short m_nFontSize = 14;
  BOOL m_bReadOnly = FALSE;
  BOOL m_bShowHscroll = TRUE;
  BOOL m_bVertical = FALSE;
  int m_nTextChanged = 0;
  int m_nPaints = 0;
  PlatformConnectionPoints m_connections;

  DECLARE_MESSAGE_MAP()
};

// The property page: template 200, caption string 200 "General"; it
// exchanges no properties.
class CKesmoPropPage : public COlePropertyPage {
  DECLARE_DYNCREATE(CKesmoPropPage)

 public:
  CKesmoPropPage();
};

// The module's application object: its start binds the module (the
// Mongolian library must be ready).
class CKesmoApp : public CWinApp {
 public:
  CKesmoApp();
  BOOL InitInstance();
};

// The class factories of the module: the control's and the page's.
// Registers the control's class object in the process (as a host that
// links the module's code does); CLASS_E_CLASSNOTAVAILABLE while the module
// cannot start.
HRESULT KesmoRegisterClassObjects(DWORD* controlCookie, DWORD* pageCookie);

extern "C" {
// The module's entry points (exported).
KESMO_API HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
KESMO_API HRESULT DllRegisterServer();
KESMO_API HRESULT DllUnregisterServer();
}

#define SELFREG_E_TYPELIB ((HRESULT)0x80040200L)
#define SELFREG_E_CLASS ((HRESULT)0x80040201L)
