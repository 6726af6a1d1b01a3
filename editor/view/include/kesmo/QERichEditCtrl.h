#pragma once
// The escaped-text rich edit field: a rich edit window that shows Tessin
// text (escapes for Mongolian, Corlin, B-library and external-font
// characters, paragraph escapes) each piece in its own font, Mongolian runs
// shaped, and keeps beside the display the whole content in Tessin form,
// `Shadow`.  Every change goes through the field so that the two stay
// parallel; what the window hands out is `Shadow`.
#include <string>
#include <vector>

#include "platform/richedit.h"

// The kinds of the pieces of a text, and of the runs they are shown in.
enum {
  RUNKIND_BREAK = 0,
  RUNKIND_TEXT = 1,
  RUNKIND_GBKSYMBOL = 2,
  RUNKIND_CORLIN = 3,
  RUNKIND_BLIB = 4,
  RUNKIND_GBKUSER = 5,
  RUNKIND_PARAGRAPH = 6,
  RUNKIND_EXTFONT = 7,
  RUNKIND_MONGOLIAN = 8,
};

class CQERichEditCtrl : public CRichEditCtrl {
  DECLARE_DYNCREATE(CQERichEditCtrl)

 public:
  CQERichEditCtrl();
  ~CQERichEditCtrl() override;

  void SetText(const std::string& text);
  void GetText(std::string& out) const;
  // Replaces the selection by `text` in `Shadow` and in the display.
  void InsertText(const char* text, BOOL canUndo);
  // `Shadow` in front of and behind the display selection.
  void SplitShadow(std::string& before, std::string& after);
  // The bytes of `Shadow` under the display selection, paragraph escapes as CR LF.
  std::string GetSelectedShadowText();
  // A Delete or Backspace key: the piece after (before) the caret, or the
  // selection, leaves `Shadow` and the display together.
  void ShadowDeleteForward();
  void ShadowDeleteBackward();
  void CopyShadowText();
  void PasteShadowText();

  BOOL PreTranslateMessage(MSG* msg) override;

  std::string Shadow;
  BYTE PendingLead = 0;

  // The component part registered with the window.
  class XRichEditOleCallback : public IRichEditOleCallback {
   public:
    explicit XRichEditOleCallback(CQERichEditCtrl* outer) : m_pOuter(outer) {}
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetNewStorage(IStorage** storage) override;
    HRESULT GetInPlaceContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                              OLEINPLACEFRAMEINFO* frameInfo) override;
    HRESULT ShowContainerUI(BOOL show) override;
    HRESULT QueryInsertObject(CLSID* clsid, IStorage* storage, LONG cp) override;
    HRESULT DeleteObject(IOleObject* object) override;
    HRESULT QueryAcceptData(IDataObject* data, CLIPFORMAT* format, DWORD reco, BOOL really,
                            HGLOBAL metaPict) override;
    HRESULT ContextSensitiveHelp(BOOL enterMode) override;
    HRESULT GetClipboardData(CHARRANGE* range, DWORD reco, IDataObject** data) override;
    HRESULT GetDragDropEffect(BOOL drag, DWORD keyState, DWORD* effect) override;
    HRESULT GetContextMenu(WORD selType, IOleObject* object, CHARRANGE* range, HMENU__** menu) override;

   private:
    CQERichEditCtrl* m_pOuter;
  } m_xRichEditOleCallback{this};

  // The object's interface map and reference count.
  HRESULT InternalQueryInterface(REFIID iid, void** object);
  ULONG m_dwRef = 1;

 protected:
  LRESULT OnCreateField(WPARAM wParam, LPARAM lParam);
  LRESULT OnCharField(WPARAM wParam, LPARAM lParam);
  LRESULT OnImeChar(WPARAM wParam, LPARAM lParam);
  LRESULT OnImeComposition(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetTextField(WPARAM wParam, LPARAM lParam);
  LRESULT OnGetTextField(WPARAM wParam, LPARAM lParam);
  LRESULT OnGetTextLengthField(WPARAM wParam, LPARAM lParam);

 private:
  // Replaces bytes [from, to) of `Shadow` (piece boundaries) by `text`.
  void ReplaceShadowRange(size_t from, size_t to, const std::string& text, BOOL canUndo);
  void InsertPieces(const std::string& text, BOOL canUndo);
  bool IsMultiLine() const { return (GetStyle() & ES_MULTILINE) != 0; }
  bool IsReadOnly() const { return (GetStyle() & ES_READONLY) != 0; }
  void SelectionBytes(size_t& from, size_t& to);

  DECLARE_MESSAGE_MAP()
};

// ---- Module functions (shared with the escaped-text combo box) ------------------------
// The position after the character at p, an escape counting as one character.
const char* EscCharNext(const char* p);
// The start of the character in front of p, walking from `start`.
const char* EscCharPrev(const char* start, const char* p);
// Every CR, LF and CR LF outside an escape becomes one paragraph escape.
std::string CrLfToParaEscape(const std::string& text);
// Every paragraph escape becomes CR LF.
std::string ParaEscapeToCrLf(const std::string& text);
// The display codes of a Mongolian run of `codes` (inner code | FVS << 8)
// in `script`: one per code, 0xFFFE and 0xFFFD for codes drawn by a
// neighbour's glyph.
std::vector<WORD> ShapeMongolianRun(int script, const std::vector<WORD>& codes);

// ---- The piece walker ----------------------------------------------------------------
// One piece of a text: the unit that the field inserts, shows, maps,
// deletes and converts as a whole.
enum QEPieceType {
  QEPIECE_BYTE,       // one byte
  QEPIECE_DOUBLE,     // a byte with bit 7 set and the byte after it
  QEPIECE_ESCAPE8,    // SO .. SI of 8 bytes (Corlin, B-library, paragraph, unknown)
  QEPIECE_MONGOLIAN,  // a Mongolian escape as the Tessin reader reads it
  QEPIECE_EXTFONT,    // an external-font escape as the Tessin reader reads it
  QEPIECE_BREAK,      // CR, LF or CR LF
  QEPIECE_GLYPH,      // a display-glyph escape (never kept)
};
struct QEPiece {
  size_t pos = 0;
  size_t len = 0;
  int type = QEPIECE_BYTE;
  int kind = RUNKIND_TEXT;  // -1: an unknown 8-byte escape, which keeps the kind before it
  int script = 0;           // a Mongolian piece's script and code (inner code | FVS << 8)
  WORD code = 0;
  std::string face;         // an external-font piece's font name
  std::string shown;        // the bytes the display shows for it
  int bind = 0;             // -1: drawn with the piece before it, 1: with the piece after it
};
// The pieces of `text`, with what each shows (Mongolian runs shaped).
std::vector<QEPiece> QEWalkPieces(const std::string& text, bool multiLine);
// The face a piece is shown in, by its kind (a Corlin piece's from the
// character-set utilities, "宋体" when they name none).
std::string QEPieceFace(const QEPiece& p);
