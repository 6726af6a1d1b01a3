#pragma once
// The edit view: the concrete view of the editor control.  It adds to the
// text view the edit commands with their update handlers, the context menu
// with the paragraph-mark phrases, the accelerators of every key-down, the
// font settings shared with the frame inside the control, the read-only
// flag, the insertion message every inserted typesetting text runs through,
// and the character statistics.  Every edit made through it tells the
// control through `Control`.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kesmo/VkWTextView.h"

// The registered message "KzEX_InsertString2View" (lParam an
// InsertStringBlock*), registered when the library is loaded (0 until then).
extern UINT g_nMsgInsertString2View;

// What KzEX_InsertString2View carries in lParam: a text of `Length` bytes
// and the byte offset that decides where the caret goes (every sender sets
// it equal to the length).  In-process only.
extern "C" {
struct InsertStringBlock {
  int32_t Length;
  int32_t CaretSplit;
  const char* Text;
  int32_t Reserved;  // 0
};
}

// Character statistics, six counts in this order.
struct tagTextStatistics {
  int32_t TotalCount;
  int32_t MongolianCount;
  int32_t NonMongolianCount;
  int32_t ControlCount;
  int32_t OtherCount;
  int32_t MongolianWordCount;
};

// What the view needs of the control that hosts it: its events, its symbol
// tool bar, and (for the frame's symbol buttons) its focus and insertion.
class CVkWEditControlSink {
 public:
  virtual ~CVkWEditControlSink() = default;
  virtual void FireTextChanged() = 0;
  virtual void FireEndPrintPreview() = 0;
  virtual void ShowSymbolToolBar(BOOL show) = 0;
  // Gives the control's view the keyboard focus; the window that had it.
  virtual CWnd* SetFocus() = 0;
  // Inserts typesetting text at the caret and raises TextChanged.
  virtual void InsertString(const char* text) = 0;
};

// The display settings of the frame inside the control, which the view
// takes when a document is opened and writes back when they change.  The
// view finds them on its nearest ancestor window that has them.
class CVkWEditFrameSettings {
 public:
  virtual ~CVkWEditFrameSettings() = default;
  // The language format, index 0-3.
  virtual int GetLanguageFormat() const = 0;
  // The vertical and direction flags of a language-format index (both 0
  // for an index outside 0-3).
  virtual void GetFormatFlags(int index, int* vertical, int* direction) const = 0;
  virtual int GetFrameFontSize() const = 0;
  virtual void SetFrameFontSize(int points) = 0;
  virtual int GetFrameRowGap() const = 0;
  virtual void SetFrameRowGap(int gap) = 0;
  // The Mongolian face, NUL-terminated, at most 31 bytes.
  virtual const char* GetFrameFaceName() const = 0;
  virtual void SetFrameFaceName(const char* face) = 0;
  virtual BOOL GetFrameForcedLigature() const = 0;
  virtual void SetFrameForcedLigature(BOOL on) = 0;
  virtual void SaveSettings() = 0;
};

// Command ids of the view's own commands (the framework's edit ids are in
// platform/framework.h).
#define ID_EDIT_COPY_PLAIN_TEXT 32811
#define ID_EDIT_FIND_NEXT 49450
#define ID_EDIT_FIND_UP 49448
#define ID_EDIT_FIND_DOWN 49449
#define ID_EDIT_GOTO 49451
#define ID_CASE_UPPER 49472
#define ID_CASE_LOWER 49473
#define ID_CASE_CAPITALIZE 49474
#define ID_CASE_TOGGLE 49475
#define ID_SHOW_NOMINAL_CODES 32771
#define ID_SET_MNG_FONT 32775
#define ID_TOGGLE_UNDERLINE 32810
#define ID_SHOW_SYMBOL_BAR 32812
#define ID_PARA_MARK_FIRST 32776  // phrase 1 .. 32: 32776 .. 32807
#define ID_PARA_MARK_LAST 32807
#define ID_LANGUAGE_FORMAT_FIRST 49488  // 49488 .. 49491, the frame's commands
#define ID_LANGUAGE_FORMAT_LAST 49491
#define ID_WRAP_MODE_FIRST 49504  // 49504 .. 49506, the frame's commands
#define ID_WRAP_MODE_LAST 49506
// The context menu and the accelerator table of the view's module.
#define IDR_EDIT_CONTEXT_MENU 201
#define IDR_EDIT_ACCELERATORS 128

class CVkWEditView : public CVkWTextView {
  DECLARE_DYNCREATE(CVkWEditView)
  DECLARE_MESSAGE_MAP()

 public:
  CVkWEditView();
  ~CVkWEditView() override;

  // ---- Members the control reads and writes ----
  std::string ParaMarks;                     // phrases separated by ";"
  CVkWEditControlSink* Control = nullptr;    // the hosting control, or none
  char FaceName[32] = {};                    // Mongolian face, at most 31 bytes
  int ForcedLigature = 0;
  int FontSize = 14;                         // points
  int ReadOnly = 0;

  // ---- Overrides ----
  // WM_CHAR and WM_IME_CHAR that reach the default procedure unconsumed
  // are inserted here (once: a character OnChar took is not inserted again).
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The base's initial update (which loads the frame settings), then a
  // reformat with every flag.
  void OnInitialUpdate() override;
  // Painting is the text view's WM_PAINT; nothing to draw here.
  void OnDraw(CDC* dc) override { (void)dc; }
  // The print preview ended: the printing ends (the base), then the
  // control is told.
  void OnEndPrintPreview(CDC* dc, CPrintInfo* info) override;
  BOOL IsReadOnly() override { return ReadOnly; }
  // The frame's format, font size, row gap, face and ligature flag.
  void LoadFrameSettings() override;

  // ---- Commands ----
  void OnEditCopy();
  void OnEditCopyPlainText();
  void OnEditCut();
  void OnEditPaste();
  void OnEditSelectAll();
  void OnEditClear();
  void OnEditUndo();
  void OnEditRedo();
  void OnEditFind();
  void OnFindNext();
  void OnFindUp();
  void OnFindDown();
  void OnEditReplace();
  void OnEditGoto();
  void OnCaseUpper();
  void OnCaseLower();
  void OnCaseCapitalize();
  void OnCaseToggle();
  void OnShowNominalCodes();
  void OnSetMngFont();
  void OnToggleUnderline();
  void OnShowSymbolBar();
  void OnParaMarkPhrase(UINT id);

  // ---- Update handlers ----
  void OnUpdateNeedsSelection(CCmdUI* ui);          // copy, copy as plain text
  void OnUpdateNeedsEditableSelection(CCmdUI* ui);  // cut, delete, the case commands
  void OnUpdateEditPaste(CCmdUI* ui);
  void OnUpdateNeedsText(CCmdUI* ui);  // select all, find
  void OnUpdateEditUndo(CCmdUI* ui);
  void OnUpdateEditRedo(CCmdUI* ui);
  void OnUpdateAlways(CCmdUI* ui);  // find next, up, down
  void OnUpdateEditReplace(CCmdUI* ui);
  void OnUpdateShowNominalCodes(CCmdUI* ui);
  void OnUpdateShowSymbolBar(CCmdUI* ui);
  // The check marks of the frame's language formats and wrap modes, from
  // the view's own flags and wrap mode.
  void OnUpdateLanguageFormat(CCmdUI* ui);
  void OnUpdateWrapMode(CCmdUI* ui);
  // The language format (0-3) that the view's vertical and direction flags
  // make.
  int LanguageFormatIndex() const;

  // ---- Messages ----
  void OnContextMenu(CWnd* window, POINT point);
  // The accelerators first; else the text view's key handling, and
  // TextChanged after Delete or Backspace on a text that was not empty.
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  // lParam an InsertStringBlock*: -1 read-only, else 0.
  LRESULT OnInsertString2View(WPARAM wParam, LPARAM lParam);

  // ---- Operations the control calls ----
  // Inserts typesetting text at the selection through KzEX_InsertString2View.
  void InsertString(const char* text);
  // The caret to the end of the text, then InsertString.
  void AppendString(const char* text);
  void SetFontSize(int points);
  void SetRowGap(int gap);
  void SetFontName(const std::string& face);
  void SetFontInfo(const std::string& face, int points, BOOL forcedLigature);
  void CountCharacters(tagTextStatistics* stats);
  static void ClearTextStatistics(tagTextStatistics* stats);
  // The caret as (paragraph, code within the paragraph).
  CVkPos GetCaretParaPos() const;
  void ForwardChar(UINT ch, UINT repeat, UINT flags);
  void ForwardKeyDown(UINT key, UINT repeat, UINT flags);
  void DoPrint();
  BOOL DoPrintPreview();
  BOOL CanUndo() { return CVkWTextView::CanUndo(); }
  BOOL CanRedo() { return CVkWTextView::CanRedo(); }
  BOOL CanToggleUnderline() const { return CanCopy(); }
  BOOL IsVertical() const { return Vertical; }

  // ---- Text exchange: the control's string properties ----
  // The display bytes of the whole text (CellsToDisplayBytes; empty
  // without a document).
  std::string GetString() const;
  // Inserts Tessin text at the selection (InsertString); a null text
  // does nothing.
  void SetString(const char* text);
  // The whole text in UTF-16 (TessinToUnicode); null for an empty text.
  std::unique_ptr<WCHAR[]> GetUnicodeString(BOOL plain) const;
  // Writes a UTF-16 text as Tessin text into a new "~UN" temporary file
  // and answers its path (WriteUnicodeTempFile); empty when it failed.
  std::string SetUnicodeString(const WCHAR* text) const;
  // The whole text in the legacy Mongolian form (TessinToMngText).
  std::string GetMngText() const;
  // Inserts a legacy Mongolian text at the selection (MngTextToTessin,
  // then InsertString); a null text does nothing.
  void SetMngText(const char* text);

  // Whether the text gives at least one byte as a string: the first cell
  // that gives a byte is looked for, no string is built.
  BOOL HasStringBytes() const;

 private:
  // The screen fonts take FontSize and the Mongolian specs FaceName; TRUE
  // when the size or a face changed.
  BOOL ApplyFontSpecs();
  // The shaping parameters take FaceName's font id and ForcedLigature, and
  // the whole text is shaped again.
  void ApplyShapingFont();
  void SetFontFace(const std::string& face, BOOL ligature);
  // The frame settings of the nearest ancestor window that has them.
  CVkWEditFrameSettings* FindFrameSettings() const;
  void FireTextChanged();
  int CodeCount() const;
  BOOL HasCodes() const;
  // The key composer holds the first bytes of a character.
  BOOL ComposerWaiting() const;
  // What is left of a full reformat after an insertion relaid out its
  // paragraphs.
  void ReformatAfterInsertion();
  // The caret to the start of the text, the selection empty.
  void CaretToTextStart();
  // The end of every font setting: the window invalidated with erasing and
  // painted at once, the caret to the start, the frame's settings saved.
  void FinishFontChange(CVkWEditFrameSettings* frame);
  // The phrases of ParaMarks: the pieces between ";", empty ones skipped.
  std::vector<std::string> Phrases() const;
  // The selection's cells as plain bytes, in text order.
  std::string PlainTextOfSelection() const;
};
