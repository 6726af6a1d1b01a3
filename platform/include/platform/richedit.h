#pragma once
// The rich edit control, class "RICHEDIT", as version 1.0 behaves: its text
// is bytes of code page 936 (positions count bytes), each byte with a
// character format of its own; the selection, replacing it, formats of the
// selection, the change notification, the component callback that a drop
// asks, and caret keys that step by code-page character.
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/wnd.h"

// Styles.
#define ES_MULTILINE 0x0004L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L

// Messages.
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_REPLACESEL 0x00C2
#define EM_CANUNDO 0x00C6
#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_GETCHARFORMAT (WM_USER + 58)
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_SETCHARFORMAT (WM_USER + 68)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_SETOLECALLBACK (WM_USER + 70)

// Notifications (WM_COMMAND to the parent) and the event mask.
#define EN_CHANGE 0x0300
#define ENM_NONE 0x00000000
#define ENM_CHANGE 0x00000001

// EM_SETCHARFORMAT / EM_GETCHARFORMAT targets.
#define SCF_DEFAULT 0x0000
#define SCF_SELECTION 0x0001
#define SCF_ALL 0x0004

// What a format sets (dwMask) and its effects (dwEffects).
#define CFM_BOLD 0x00000001
#define CFM_ITALIC 0x00000002
#define CFM_UNDERLINE 0x00000004
#define CFM_STRIKEOUT 0x00000008
#define CFM_PROTECTED 0x00000010
#define CFM_SIZE 0x80000000
#define CFM_COLOR 0x40000000
#define CFM_FACE 0x20000000
#define CFM_OFFSET 0x10000000
#define CFM_CHARSET 0x08000000
#define CFM_ALL_RE1 (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_SIZE | \
                     CFM_COLOR | CFM_FACE | CFM_OFFSET | CFM_CHARSET)
#define CFE_BOLD 0x0001
#define CFE_ITALIC 0x0002
#define CFE_UNDERLINE 0x0004
#define CFE_STRIKEOUT 0x0008
#define CFE_PROTECTED 0x0010
#define CFE_AUTOCOLOR 0x40000000

// Drop effects.
#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2

struct CHARFORMATA {
  UINT cbSize;
  DWORD dwMask;
  DWORD dwEffects;
  LONG yHeight;  // twips
  LONG yOffset;
  COLORREF crTextColor;
  BYTE bCharSet;
  BYTE bPitchAndFamily;
  char szFaceName[32];  // code page 936, zero-terminated
};
static_assert(sizeof(CHARFORMATA) == 60, "a CHARFORMAT is 60 bytes");
typedef CHARFORMATA CHARFORMAT;

struct CHARRANGE {
  LONG cpMin;
  LONG cpMax;
};

// ---- The component callback ---------------------------------------------------------
class IStorage;
class IOleObject;
class IDataObject;
class IOleInPlaceFrame;
class IOleInPlaceUIWindow;
struct OLEINPLACEFRAMEINFO;
struct HMENU__;
typedef WORD CLIPFORMAT;

extern "C" PLATFORM_API const IID IID_IRichEditOleCallback;

class PLATFORM_API IRichEditOleCallback : public IUnknown {
 public:
  virtual HRESULT GetNewStorage(IStorage** storage) = 0;
  virtual HRESULT GetInPlaceContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                    OLEINPLACEFRAMEINFO* frameInfo) = 0;
  virtual HRESULT ShowContainerUI(BOOL show) = 0;
  virtual HRESULT QueryInsertObject(CLSID* clsid, IStorage* storage, LONG cp) = 0;
  virtual HRESULT DeleteObject(IOleObject* object) = 0;
  virtual HRESULT QueryAcceptData(IDataObject* data, CLIPFORMAT* format, DWORD reco, BOOL really,
                                  HGLOBAL metaPict) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL enterMode) = 0;
  virtual HRESULT GetClipboardData(CHARRANGE* range, DWORD reco, IDataObject** data) = 0;
  virtual HRESULT GetDragDropEffect(BOOL drag, DWORD keyState, DWORD* effect) = 0;
  virtual HRESULT GetContextMenu(WORD selType, IOleObject* object, CHARRANGE* range, HMENU__** menu) = 0;
};

// ---- The control ---------------------------------------------------------------------
// The window's own processing is its DefWindowProc, so a derived class's
// handlers pass messages on with Default() as to the system's control.
class PLATFORM_API CRichEditCtrl : public CWnd {
  DECLARE_DYNAMIC(CRichEditCtrl)

 public:
  CRichEditCtrl();
  ~CRichEditCtrl() override;

  // A "RICHEDIT" window.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  using CWnd::Create;

  void GetSel(CHARRANGE& range) const;
  void SetSel(LONG start, LONG end);
  void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE);
  void Clear();
  DWORD GetSelectionCharFormat(CHARFORMATA& format) const;
  BOOL SetSelectionCharFormat(const CHARFORMATA& format);
  DWORD SetEventMask(DWORD mask);
  BOOL SetOLECallback(IRichEditOleCallback* callback);

  // What the window shows, for tests and painting: the bytes and the
  // format of each.
  const std::string& DisplayBytes() const { return m_bytes; }
  const std::vector<CHARFORMATA>& DisplayFormats() const { return m_formats; }
  // Whether the last replacement was marked as undoable.
  BOOL LastChangeCanUndo() const { return m_bCanUndo; }
  // The callback EM_SETOLECALLBACK registered (not AddRef'ed), or null.
  IRichEditOleCallback* GetOLECallback() const { return m_pCallback; }

  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Paints the bytes, a run of one format at a time, through the drawing layer.
  void OnPaint() override;

 private:
  void Replace(LONG from, LONG to, const std::string& text, BOOL canUndo);
  void SetSelection(LONG anchor, LONG caret);
  void ApplyFormat(CHARFORMATA& target, const CHARFORMATA& source) const;
  CHARFORMATA FormatAt(LONG pos) const;
  LONG NextChar(LONG pos) const;
  LONG PrevChar(LONG pos) const;
  void KeyDown(UINT key);
  void Paint();

  std::string m_bytes;
  std::vector<CHARFORMATA> m_formats;
  LONG m_anchor = 0;
  LONG m_caret = 0;
  CHARFORMATA m_default;
  CHARFORMATA m_insertion;  // the format the next text at an empty selection takes
  bool m_hasInsertion = false;
  DWORD m_eventMask = ENM_NONE;
  BOOL m_bCanUndo = FALSE;
  IRichEditOleCallback* m_pCallback = nullptr;
  int m_scrollX = 0;  // ES_AUTOHSCROLL: pixels scrolled off on the left
};

extern "C" {
// A drop of `text` onto the window at display position `pos`, as a drag
// and drop driver makes it: the window's callback is asked
// GetDragDropEffect (no drag, the effects copy and move offered); the text
// goes in only when an effect remains.  TRUE when it went in.
PLATFORM_API BOOL PlatformDropText(HWND window, LPCSTR text, LONG pos);
}
