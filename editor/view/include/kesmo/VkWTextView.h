#pragma once
// The text view: the window that shows one text document and edits it.  It
// owns its layout (with the screen fonts) and the parameter block every
// relayout and measurement of it uses, and reads the text only through the
// layout's pointer to the document's buffer, which it holds from its
// initial update until it leaves the document.
//
// It paints each display line once into a bitmap kept by its line-bitmap
// cache and answers WM_PAINT by copying the cached bitmaps.  Every step of
// a reformat or a selection change is told to the step observer, when one
// is installed (tests install one to check what callers asked for; the
// view keeps no record of its own, so a long session costs nothing).
//
// Messages that arrive before the initial update (a frame sizes its view
// first) or after the view left its document keep the settings they give
// and touch neither layout nor selection.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kesmo/ViewTextLayout.h"
#include "kesmo/KeyComposer.h"
#include "kesmo/LineDibCache.h"
#include "kesmo/VkPos.h"
#include "kesmo/VkWTextDoc.h"
#include "platform/document.h"
#include "platform/dragdrop.h"
#include "platform/ime.h"
#include "platform/paint.h"
#include "platform/print.h"
#include "platform/strarray.h"
#include "platform/scrollbar.h"

// The marks of line breaks: return arrows of 9 x 9 pixels, one bit a pixel.
#define IDB_MARK_ROWS 4500
#define IDB_MARK_ROWS_MIRRORED 4501  // rows with Direction 1
#define IDB_MARK_COLUMNS 4502
// The I-beam lying on its side, shown over vertical text: 32 x 32, hot spot (10, 10).
#define IDC_VERTICAL_IBEAM 4401

// The framework's print commands.
#ifndef ID_FILE_PRINT
#define ID_FILE_PRINT 57607
#define ID_FILE_PRINT_DIRECT 57608
#define ID_FILE_PRINT_PREVIEW 57609
#endif

// The numbers of the view's registered messages, registered when the
// library is loaded (0 until then).
extern UINT g_nMsgSetProStyle;               // "VkWTextViewSetProStyle": vertical, direction
extern UINT g_nMsgSetProTextWrap;            // "VkWTextViewSetProTextWrap": mode 0-2
extern UINT g_nMsgSetProNotDisplayVaryCode;  // "VkWTextViewSetProNotDisplayVaryCode": flag
extern UINT g_nMsgReplaceFindRepeat;         // "VkWTextViewReplaceFindRepeat": the replace dialog
extern UINT g_nMsgReplaceCurrent;            // "VkWTextViewReplaceCurrent": the replace dialog
extern UINT g_nMsgReplaceAll;                // "VkWTextViewReplaceAll": the replace dialog
extern UINT g_nMsgInsertVkCodeText;          // "VkWTextViewInsertVkCodeText": a CCodeArrayBuffer*
extern UINT g_nMsgInsertText;                // "VkWTextViewInsertText": a CCharBuffer*

// Sends `message` to a set of views and answers TRUE when it reached at
// least one (their answers are not looked at); a null class is any class.
// Scope 0: every view of every document of every template of the calling
// module's application; 1: of the documents of docClass; 2: the views of
// viewClass; 3: the main frame's active frame's active view, when its
// active document is of docClass and the view of viewClass; 4: as 3
// without the document; any other scope sends nothing.
BOOL BroadcastViewMessage(int scope, CRuntimeClass* docClass, CRuntimeClass* viewClass, UINT message, WPARAM wParam,
                          LPARAM lParam);
// Empties a combo box, adds the strings in list order (none for a null
// list) and sets its text; nothing for a null combo box.
void FillComboFromList(HWND combo, const CStringList* items, const std::string& text);

class CVkWTextView : public CView, public CVkWTextDocViewSink {
  DECLARE_DYNCREATE(CVkWTextView)
  DECLARE_MESSAGE_MAP()

 public:
  CVkWTextView();
  ~CVkWTextView() override;

  CVkWTextDoc* GetDocument() const;
  // Points the layout at the document's text, sets up the fonts and lays
  // out every line; the selection becomes (0, 0).
  void OnInitialUpdate() override;
  // The document lets the view go: the layout drops its text first.
  void OnLeaveDocument() override;
  // Passes on to CWnd; here so that a derived view can replace it.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // ---- Message handlers ----
  void OnLButtonDown(UINT flags, POINT point);
  void OnLButtonDblClk(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point);
  void OnMouseMove(UINT flags, POINT point);
  // Default processing, the solid caret, the geometry recomputed (lines
  // redone only when wrapping and the line box changed), the caret placed.
  void OnSetFocus(CWnd* oldWnd);
  // WM_SIZE of a visible view: while the module-wide maximised flag is set
  // it is only cleared; else the geometry is recomputed keeping the first
  // displayed code at the top.  The flag then becomes IsZoomed.
  void OnSize(UINT type, int cx, int cy) override;
  // The arrow over hit tests 2 and 100, the scroll bars' own over 6 and 7,
  // else the I-beam (lying on its side for vertical text).
  BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  // MoveCaretByKey, then HandleDeleteKey, else default processing.
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  // A typed byte: a read-only view beeps; with Ctrl or Alt held nothing
  // happens; else HandleTypedChar, and the message passes on marked with
  // whether it was taken (PassedOnCharMark).  Bytes above 0xFF are dropped.
  void OnChar(UINT code, UINT repeat, UINT flags);
  // Default processing, no caret; the selection collapses to the caret.
  void OnKillFocus(CWnd* newWnd);
  // Fills the client area (as far as the DC's clip lets it) with the
  // background brush; TRUE.
  BOOL OnEraseBkgnd(CDC* dc);
  // The framework's print commands are CView's OnFilePrint and
  // OnFilePrintPreview (printing below).
  // The registered messages; each answers 0.
  LRESULT OnSetProStyle(WPARAM vertical, LPARAM direction);
  LRESULT OnSetProTextWrap(WPARAM mode, LPARAM);
  LRESULT OnSetProNotDisplayVaryCode(WPARAM hide, LPARAM);
  LRESULT OnReplaceFindRepeat(WPARAM dialog, LPARAM);
  LRESULT OnReplaceCurrent(WPARAM dialog, LPARAM);
  LRESULT OnReplaceAll(WPARAM dialog, LPARAM);
  LRESULT OnInsertVkCodeText(WPARAM buffer, LPARAM);
  LRESULT OnInsertText(WPARAM buffer, LPARAM);

  // ---- Typing ----
  // Takes a typed byte into the composer and inserts the finished
  // character; FALSE when the bytes make no character.
  BOOL HandleTypedChar(BYTE b, UINT repeat);
  // Takes an input method's character (WM_IME_CHAR's wParam and lParam);
  // TRUE when it was inserted.
  BOOL HandleImeChar(WPARAM wParam, LPARAM lParam);
  // Inserts the block at the selection and puts the caret CaretAdvance
  // cells after the insertion point.  A bad block (negative Count, null
  // Codes for a positive Count, CaretAdvance outside 0 .. Count) is
  // refused: FALSE, nothing changed.
  BOOL InsertCodesAtSel(const CCodeArrayBuffer* buffer);
  // The text kind with the Tessin and Ardel flags cleared and both escape
  // forms read: text from outside.
  int GetPasteKind() const;
  // How the character in hand while OnChar passes WM_CHAR on came: not
  // through OnChar, or through it taken or not by HandleTypedChar.  A
  // default procedure that inserts characters itself inserts only an
  // unmarked one.
  enum { CHAR_UNMARKED = -1, CHAR_NOT_TAKEN = 0, CHAR_TAKEN = 1 };
  int PassedOnCharMark = CHAR_UNMARKED;

  // The module-wide flag that a view was maximised when last sized.
  static BOOL s_bMaximized;

  // ---- The document's notifications ----
  // Relays out the edited region (or, for a notification that does not fit
  // the layout, everything) and refreshes the changed lines.  Null pointers
  // count as 0.  1 when the layout followed the edit; 0 when the view has no
  // text yet.
  int OnTextReplaced(int position, int removed, int now, int* before, int* after) override;
  virtual int OnTextDeleted(int position, int count, int* before, int* after);
  virtual int OnTextInserted(int position, int count, int* before, int* after);
  // The offsets of Anchor and Caret (the anchor may lie after the caret).
  void GetSelOffsets(int* anchor, int* caret) override;
  virtual void SetSel(const CVkPos& anchor, const CVkPos& caret, BOOL keepGoal, HWND keepOff);
  // The selection from two offsets, each clamped to 0 .. the code count.
  void SetSelOffsets(int anchor, int caret) override;
  virtual BOOL IsReadOnly() { return FALSE; }

  // ---- Display settings; any non-zero flag counts as 1 ----
  virtual void SetProStyle(int vertical, int direction);
  // Modes 0-2; another mode is refused and the current one kept.
  virtual void SetProTextWrap(int mode);
  virtual void SetProNotDisplayVaryCode(int hide);

  // ---- Editing (the commands arrive with their parts) ----
  // The description of the code after pos (what the status pane shows);
  // empty at the end of the text and outside it.
  virtual void GetCodeDescription(std::string* out, const CVkPos& pos);
  // The navigation keys (arrows mapped by the orientation, Home, End, Page
  // Up and Down; with Ctrl the word, text and scroll moves), `repeat` times;
  // Shift extends the selection.  FALSE, with nothing done, for other keys.
  virtual BOOL MoveCaretByKey(UINT key, UINT repeat);
  virtual BOOL IsOverwriteMode() { return FALSE; }
  // Inserts a typed cell at the selection: `repeat` copies of a control or
  // ASCII code, one of any other.
  virtual void InsertTypedCode(const tagVkCode* cell, int repeat);
  // ---- Find, replace and go-to (viewfind.cpp) ----
  // The selected cells as Tessin text of the text's kind; empty for an
  // empty selection.
  virtual void GetSelText(std::string* out);
  virtual BOOL HasSelText();
  // The cells of the pattern (which 0) or of the replacement (1), read with
  // the paste kind, in a new array the caller frees with delete[] (null and
  // 0 for none).
  void GetFindPattern(tagVkCode** cells, int* count, int which);
  // The commands: the find dialog (then find next), the replace dialog
  // (which acts while open), the go-to dialog.
  virtual void Find();
  virtual void Replace();
  virtual void GoTo();
  // Find next in the settings' direction; nothing without a pattern.
  // `dialog` is kept off the caret.
  void FindNext(HWND dialog);
  void FindDown(HWND dialog);
  void FindUp(HWND dialog);
  // From the selection's end (start) to the end (start) of the text, then,
  // when the wrap question allows it, over the whole text, so that a match
  // lying across the old start is found too.  The match is selected
  // (caret at its end); TRUE when one was found.
  BOOL FindForward(HWND dialog, int status, BOOL ask, BOOL report);
  BOOL FindBackward(HWND dialog, int status, BOOL ask, BOOL report);
  BOOL FindFromSelection(bool forward, HWND dialog, int status, BOOL ask, BOOL report);
  // The replace dialog's three buttons; `dialog` must name a live replace
  // dialog of this process, else nothing happens.
  virtual void ReplaceFindRepeat(HWND dialog);
  virtual void ReplaceCurrent(HWND dialog);
  virtual void ReplaceAll(HWND dialog);
  BOOL BeginReplace(HWND dialog);
  // Replaces the selection by the cells, which take the underline of the
  // first selected cell; one edit.
  virtual void ReplaceSel(const tagVkCode* cells, int count);
  // The control's replace method: every match of `text` in the whole text
  // becomes the current replacement (or `with`, for this call only), in one
  // edit; histories and dialogs are left alone.  A read-only view beeps.
  // The number of matches replaced (0: none was found), -1 when nothing
  // was looked for (a read-only view, an empty text, no text) or the edit
  // was refused.  The count or the not-found message is shown only with
  // `report` set; a caller that replaces several strings reports them
  // itself.
  virtual int ReplaceString(const std::string& text, const std::string* with = nullptr, BOOL report = TRUE);
  // A live find or replace dialog reloads the settings and its histories.
  virtual int RefreshFindDialog(HWND dialog);
  virtual BOOL ReportNotFound(BOOL show);
  virtual BOOL ReportMatchCount(BOOL show, int count, BOOL replaced);
  // The view's own searches wrap without asking (ask 0); with ask set the
  // user is asked and No answers 0.
  virtual int AskWrapAtStart(int status, BOOL ask);
  virtual int AskWrapAtEnd(int status, BOOL ask);
  // The selection is not empty and equals the pattern under the options.
  BOOL SelectionMatches(const tagVkCode* pattern, int count);
  // The matches in [lo, hi), each searched from the end of the one before.
  void CollectMatches(int lo, int hi, const tagVkCode* pattern, int count, std::vector<std::pair<int, int>>* out);
  // Every match of the pattern in [lo, hi) replaced in one edit (one undo
  // step), each replacement with its match's underline; the count (or that
  // nothing was found) reported when `report` is set.  The number of
  // matches replaced, 0 when nothing was found, -1 when the edit was
  // refused.  The replacement is the settings' replace text, or `with`
  // when given.
  int ReplaceMatches(int lo, int hi, const std::string* with = nullptr, BOOL report = TRUE);
  // The cells a replace-all puts together, kept for the next one as
  // CCodeBuffer::KeepsWorkingBlock allows.
  std::vector<tagVkCode> ReplaceBlock;
  // The go-to target: a layout position (ClampPos) or a paragraph position
  // (ClampParagraphPos), kept before a line's break as End keeps the caret.
  CVkPos GoToTarget(int mode, const CVkPos& paragraphPos, const CVkPos& layoutPos) const;

  // ---- Geometry ----
  // Layout arithmetic works in line coordinates: an extent along the line
  // (pixels from its start) and a line index.  Rows run left to right
  // (Direction 1: right to left) and follow each other downwards; columns
  // run downwards and follow each other leftwards from the right edge
  // (Direction 1: rightwards from the left edge).
  virtual void RecalcLayoutRect();
  virtual void LoadFrameSettings() {}
  virtual int ColumnToExtent(const CVkPos& pos);
  virtual void ExtentToColumn(CVkPos* out, int line, int extent);
  // Whole lines in the text area, at least 1.
  int VisibleLineCount() const;
  // LineHeight + RowGap (a gap below 0 counts as 0); a pitch of 0 counts as 1.
  int LinePitch() const;
  // Width and height of a line's bitmap: the text area along the line (and
  // one chunk more in wrap mode 0, so that a line scrolled along is in it)
  // by one pitch.
  SIZE LineBitmapSize() const;
  // The rectangle cut to the text area: from the client origin, or for
  // columns from the right against the client's right edge.
  RECT ClipToTextArea(const RECT& rect) const;
  // The client point of the corner of the line box where the code at
  // `extent` of `line` begins (its right edge in the orientations whose
  // lines or codes grow leftwards).
  POINT PosToClient(int extent, int line) const;
  // The inverse for a client pixel: x the extent (0 .. 31767), y the line
  // (clamped to the layout).  A pixel of a code's box gives that code's
  // line and an extent inside the code.
  POINT ClientToPos(POINT client) const;
  // Client rectangle of lines first .. last; -1 for first is the text area's
  // first edge, -1 for last its far edge.
  RECT LineRect(int first, int last) const;
  // The same widened by the margins along the lines.
  RECT LineRectWithMargins(int first, int last) const;
  // The client strip of the start margin (end 0) or of the end margin (1).
  RECT MarginStrip(int end) const;
  // The lines a client rectangle meets: none below 0, none after the last
  // line (an empty range, *last < *first, when the layout has no line).
  void LinesInRect(const RECT& rect, int* first, int* last) const;
  // Extents read from a client point stay within 0 .. 31767; rectangles
  // handed to the window system within -31768 .. 31767.
  static int ClampExtent(int x);
  static RECT ClampToCoordinates(const RECT& rect);

  // ---- Selection as ranges ----
  // The two positions ordered (the smaller first), their offsets and the
  // count between them; every output may be null.
  void GetSelRange(const CVkPos& from, const CVkPos& to, CVkPos* startPos, CVkPos* endPos, int* startOffset,
                   int* endOffset, int* count) const;
  // The same offset: equal positions, or the end of a wrapped line and the
  // start of the next one.
  BOOL IsSameOffset(const CVkPos& a, const CVkPos& b) const;
  BOOL CanCopy() const { return !IsSameOffset(Anchor, Caret); }
  // Undo and redo of the document through this view; a read-only view
  // beeps and changes nothing.
  BOOL CanUndo();
  BOOL CanRedo();
  void Undo();
  void Redo();
  BOOL IsVertical() const { return Vertical; }
  // The anchor at the start of the text, the caret at its end.
  void SelectAll();
  // The caret to the start or the end of the text (Shift extends).
  void CaretTextStart();
  void CaretTextEnd();
  // The sixteen caret moves of the navigation keys.
  enum CaretMove {
    CARET_PREV, CARET_NEXT, CARET_WORD_LEFT, CARET_WORD_RIGHT, CARET_LINE_UP, CARET_LINE_DOWN,
    CARET_LINE_START, CARET_LINE_END, CARET_TEXT_START, CARET_TEXT_END, CARET_PAGE_UP, CARET_PAGE_DOWN,
    SCROLL_LINE_UP, SCROLL_LINE_DOWN,
  };
  // Runs one move from Caret and sets the selection (Shift held: extended
  // from Anchor, else collapsed at the new caret).
  void MoveCaret(int move, bool extend);
  void MoveCaret(int move) { MoveCaret(move, PlatformKeyHeld(VK_SHIFT)); }
  // The status pane `pane` of the parent frame's message bar shows the
  // description of the code after the caret.
  void UpdateStatusPane(int pane);

  // ---- Caret, keys and scrolling ----
  // When this view has the focus: the caret at Caret, shown.
  void UpdateCaretIfFocused();
  void ShowCaretAt(const CVkPos& pos);
  // A caret one pixel thick across the lines and LineHeight long; grey
  // unless solid.
  void CreateLineCaret(BOOL solid);
  // The client point where the caret's rectangle begins for a position.
  POINT CaretOrigin(const CVkPos& pos);
  // The arrow key of the same logical move in left-to-right rows (Left the
  // previous code, Up the previous line); other keys unchanged.
  UINT MapArrowKey(UINT key) const;
  // The scroll position that shows pos: its line as the first or the last
  // displayed line when it lies outside, and in wrap mode 0 its extent.
  POINT ScrollTargetFor(const CVkPos& pos);
  // Sets (or, relative, moves) ScrollPos; when it changed, the line is
  // clamped and the client area invalidated without erasing.
  void ScrollTo(int x, int y, BOOL relative);
  // Drops the bitmaps of the lines from p to q (to the line before when q is
  // at the start of a later line) and invalidates them without erasing.
  void InvalidateRange(const CVkPos& p, const CVkPos& q);
  // At or after the selection's start and before its end.
  BOOL IsInSelection(const CVkPos& pos) const;
  // Scrolls the caret into view (moving what stays visible), repaints the
  // lines whose selection state changes and sets Anchor and Caret.
  void SetSelection(const CVkPos& anchor, const CVkPos& caret, BOOL keepGoal);
  // Keeps a dialog window from covering the caret: scrolls the caret's line
  // to the top when the dialog lies lower than the client area's top edge,
  // else moves the dialog up or down the screen.
  void KeepDialogOffCaret(HWND window);

  // ---- Painting ----
  // Lines drawn in a paint whose bitmaps have no slot in the cache: blocks
  // kept until their blit, and lines that went straight from the rendering
  // bitmap to the window because no block could be had.
  struct UncachedLines {
    std::map<int, CGlobalBlock> Blocks;
    std::set<int> Drawn;
  };
  // 0 and 3: the window-text colour; 1: BackgroundColor; 2: the window
  // colour; other indexes 0.
  virtual COLORREF GetDrawColor(int index);
  // WM_PAINT: draws the lines the update region meets that have no bitmap,
  // copies the bitmaps and fills the text area below the text.  Before the
  // layout has lines, only the paper.
  void OnPaint() override;
  // Draws the lines first .. last that have no cached bitmap into the shared
  // rendering bitmap and keeps each as a packed block (of 16 bits a pixel
  // at the least).  A line without a slot keeps its block in `uncached`, and
  // one without a block is copied to the paint DC at once.
  void RenderMissingLines(CDC* paintDC, int first, int last, UncachedLines* uncached);
  // Fills the line bitmap selected into dc with the background and draws
  // the line into it.
  virtual void RenderLine(CDC* dc, int line);
  // Copies each line's block to its line rectangle, scrolled along by
  // ScrollPos.x; what the block does not cover, and a line whose block is
  // missing or does not hold what its header says, gets the background.
  void BlitLines(CDC* paintDC, int first, int last, UncachedLines* uncached);
  // The same straight from a DC holding the line's bitmap.
  void BlitFromDC(CDC* paintDC, CDC* source, int line);
  // The text area from the line after the text, or after the last whole
  // line shown, to its far edge gets the background.
  void FillBelowText(CDC* dc);
  // Draws one line run by run at (x, y) in a box of width by height:
  // selected codes inverted unless the DC's colours are used (printing),
  // line breaks as marks when showMarks is set.
  virtual void DrawLineText(CDC* dc, int line, int start, int count, int x, int y, int width, int height,
                            int maxCodeWidth, int ascent, int lineHeight, BOOL useDCColours, BOOL showMarks,
                            const CLayoutParams& params);
  // Draws the return arrow of a line break in a box halfWidth long and
  // `thickness` across; *x or *y moves past it.
  void DrawParagraphMark(BOOL vertical, BOOL direction, CDC* dc, UINT bitmapId, int* x, int* y, int halfWidth,
                         int thickness, int ascent, int lineHeight, COLORREF text, COLORREF back);
  // A face of the B-library fonts, whose upright glyphs sit higher (the
  // glyph choice's IsBLibraryFace).
  static BOOL IsBLibraryFace(const char* face);
  // Stores the paper colour, makes its brush again and repaints everything.
  void SetBackgroundColor(COLORREF color);

  // ---- Layout ----
  // Copies the screen fonts' metrics into the view.
  void UpdateFontMetrics();
  void FillLayoutParams();
  // The common reformat of the settings, size, focus and font changes,
  // under the wait cursor.
  void Reformat(BOOL recalcGeometry, BOOL relayout, BOOL dropBitmaps, BOOL invalidate, BOOL recreateCaret,
                BOOL keepTopLine);
  // Relays out every line keeping the anchor and caret on their codes.
  void RelayoutKeepSelection();
  // After an edit: the line bitmaps of lines first .. last - delta are freed,
  // the cached lines after them move by delta, and the client area is
  // invalidated.
  void RefreshAfterEdit(int firstLine, int lastLine, int lineDelta);
  void ResetMembers();

  // ---- Scroll bars (viewscroll.cpp) ----
  // The two logical axes, numbered as UpdateScrollBars takes them.
  enum { AXIS_EXTENT = 1, AXIS_LINE = 2 };
  // The window bar (SB_HORZ or SB_VERT) that carries an axis.
  int BarFor(int axis) const;
  // Extent axis: the text area along the lines (pixels); line axis: the
  // whole lines shown.
  int PageSize(int axis) const;
  // Line axis: the last line; extent axis: the chunk extent less the widest
  // code in wrap mode 0, else 0 less it.
  int ScrollMax(int axis) const;
  // The bar's position of an axis; on a mirrored bar (M - page + 1) - v,
  // never below 0.
  int ScrollPosOf(int axis) const;
  // Whether the axis's bar runs against the axis: rows with Direction set
  // (extent axis), columns with Direction 0 (line axis).
  BOOL IsMirroredAxis(int axis) const;
  // which 0: both bars, 1: the extent axis, 2: the line axis.  Nothing when
  // the profile's "ViewParam"/"ShowHscroll" is 0 (or missing).
  void UpdateScrollBars(int which);
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  // The scroll of one axis by a bar's code (pos: the thumb's place on the
  // bar).  An unknown code changes nothing.
  void ScrollByBar(int axis, BOOL mirrored, UINT code, UINT pos);
  // The halvings that took each bar's values below 0x8000 (SB_HORZ, SB_VERT).
  int BarScale[2] = {0, 0};
  // WM_MOUSEWHEEL and WM_MOUSEHWHEEL: the wheel scrolls by the lines a notch
  // (SPI_GETWHEELSCROLLLINES), each as the arrow of a bar does.  The
  // vertical wheel moves along the lines (rows down, or columns on to the
  // later ones), a turn away from the user toward the text's start; the
  // horizontal wheel as the horizontal bar's arrows, to the right for a
  // turn to the right.  Parts of a notch add up; with Ctrl held the wheel
  // scrolls nothing.
  LRESULT OnMouseWheelMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnMouseHWheelMessage(WPARAM wParam, LPARAM lParam);
  // What of the turns was not scrolled yet (vertical, horizontal wheel).
  int WheelRest[2] = {0, 0};

  // ---- Deleting, the clipboard and case conversion (viewedit.cpp) ----
  // VK_DELETE: DeleteForward `repeat` times (a repeat of 0 counts as 1);
  // VK_BACK: DeleteBackward.  TRUE for those two; FALSE, nothing done, for
  // any other key.  Read-only is asked at every step: a beep per repeat.
  BOOL HandleDeleteKey(UINT key, UINT repeat);
  // The selection, or with an empty selection the code after (before) the
  // caret; a read-only view beeps.
  void DeleteForward();
  void DeleteBackward();
  // The selection when it is not empty; a read-only view beeps.
  void DeleteSelection();
  // The three above: the selection, or for an empty one with step 1 the
  // code after the caret, with -1 the code before, with 0 nothing.
  void DeleteSelectionOrStep(int step);
  // Deletes the codes between two positions (in either order) as one edit
  // and repaints the window; read-only is not asked here.
  virtual void DeleteRange(const CVkPos& from, const CVkPos& to);
  // The clipboard offers text.
  BOOL CanPaste() const;
  void Copy() { CopyToClipboard(); }
  // A read-only view beeps; else the selection is deleted only once its
  // text reached the clipboard.
  void Cut();
  // A read-only view beeps; else PasteFromClipboard.
  void Paste();
  // The selection as the document's text (CF_TEXT) on the clipboard, and
  // after it as Unicode text for other programs (CF_UNICODETEXT, Mongolian
  // as MongolianUnits::Letters).  TRUE when CF_TEXT is there; FALSE, the
  // clipboard as it was, for an empty selection, a busy clipboard or a
  // conversion that gave nothing.  A memory exception goes on out, the
  // clipboard closed.
  BOOL CopyToClipboard();
  // The clipboard's text, read within its block and in either escape form,
  // replaces the selection: CF_TEXT when it comes before CF_UNICODETEXT in
  // the clipboard's order (the programs of this system), else the Unicode
  // text of another program through UnicodeBlockToCells.  FALSE when the
  // clipboard is busy or holds no text (or a handle of no live block).
  BOOL PasteFromClipboard();
  // The case of the selected codes; modes CaseUpper .. CaseInvert (others
  // change nothing).  Read-only is not asked here.
  enum { CaseUpper = 0, CaseLower = 1, CaseCapitalize = 2, CaseInvert = 3 };
  void ConvertCase(int mode);
  // The cells as text of the kind: exactly the converted bytes; empty for
  // none or for cells that write nothing.
  static void CodesToString(int textKind, const tagVkCode* cells, int count, std::string* out);
  // The text of a block from outside (the clipboard's, a drop's), read
  // within the block's size up to a first zero and in either escape form,
  // as cells in a new block (none for a text that encodes nothing).  FALSE
  // when the block cannot be locked (no live block).
  BOOL TextBlockToCells(HGLOBAL block, CGlobalBlock& cells, int& count);
  // The same for a block of UTF-16 units (read within its size up to a
  // first 0 unit), Mongolian characters as other programs write them
  // (UnicodeToTessin with MongolianUnits::Letters).
  BOOL UnicodeBlockToCells(HGLOBAL block, CGlobalBlock& cells, int& count);

  // ---- The mouse (viewmouse.cpp) and drag and drop (viewdrag.cpp) ----
  // The position under a client point (points outside clamp to the text).
  CVkPos PosAtPoint(POINT point);
  // Selects the word at the position.
  void SelectWordAt(const CVkPos& pos);
  // A data source holding the selection as CF_TEXT; null for an empty
  // selection.  The caller deletes it.
  COleDataSource* CreateSelectionDataSource();
  // The first view of this view's document that runs a drag of its own.
  CVkWTextView* FindDragSourceView();
  DROPEFFECT OnDragEnter(COleDataObject* data, DWORD keys, POINT point) override;
  DROPEFFECT OnDragOver(COleDataObject* data, DWORD keys, POINT point) override;
  void OnDragLeave() override;
  BOOL OnDrop(COleDataObject* data, DROPEFFECT effect, POINT point) override;
  // Puts the dropped text at the point: copied, moved within the document
  // as one edit, or left where it lies when dropped onto itself.  FALSE for
  // a read-only view (a beep), data without text, or an edit that was due
  // and was not made.
  BOOL DropText(COleDataObject* data, DROPEFFECT effect, POINT point);
  // The grey caret at a position, the position scrolled into view.
  void ShowDropCaret(const CVkPos& pos);
  // The selection set again while this view holds the focus for the
  // moment (the window that had the focus gets it back).
  void SetSelWithFocus();
  COleDropTarget DropTarget;
  // ---- Printing and print preview (viewprint.cpp) ----
  // The print dialog (none for print direct and preview).
  BOOL OnPreparePrinting(CPrintInfo* info) override;
  // PageStarts from 0 alone, and the printer fonts built on a DC of the
  // current printer (the DC handed in only when none can be had).
  void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
  // A page whose start is not known yet is found by PaginateTo; when it does
  // not exist the job stops (m_bContinuePrinting FALSE).
  void OnPrepareDC(CDC* dc, CPrintInfo* info) override;
  // Prints page m_nCurPage into m_rectDraw from its known start (nothing
  // for a page whose start is not known); the last known page adds the
  // next page's start, or sets the maximum page when the text ends.
  void OnPrint(CDC* dc, CPrintInfo* info) override;
  // PageStarts emptied.
  void OnEndPrinting(CDC* dc, CPrintInfo* info) override;
  // One printer font setting per screen one, its size scaled to the
  // printer, and the printer metrics on that DC.
  void BuildPrinterFonts(CDC* printer);
  // MulDiv(size, LOGPIXELSY of the printer, LOGPIXELSY of the screen), at
  // least 1.
  static int ScaleToPrinter(int size, CDC* screen, CDC* printer);
  // Prints the lines from code s, before code e, that fit in `rect`
  // (wrapped keeping words at its width along the lines), at least one;
  // the rectangle is cut to the lines used.  The offset after the last
  // line printed.
  int PrintPage(CDC* dc, RECT* rect, int s, int e);
  // Renders the pages before info->m_nCurPage behind an empty clip until
  // that page's start is known; FALSE when the text ends before it.
  BOOL PaginateTo(CDC* dc, CPrintInfo* info);
  // The layout parameters of printing on a DC, lines `extent` long.
  CLayoutParams PrintingParams(CDC* dc, int extent) const;
  CUIntArray PageStarts;   // PageStarts[i]: the code offset where page i + 1 begins
  CFontManager PrinterFonts;

  // Told the name of each step of a reformat or a selection change as it
  // runs ("Reformat", "Relayout", "RecreateCaret", "UpdateCaretPos",
  // "UpdateStatusPane", "UpdateScrollBars", "UpdateCaretIfFocused").
  class CStepObserver {
   public:
    virtual ~CStepObserver() = default;
    virtual void OnStep(const char* step) = 0;
  };
  // None by default: the steps then go nowhere.
  CStepObserver* StepObserver = nullptr;
  void RecordStep(const char* step) {
    if (StepObserver != nullptr) StepObserver->OnStep(step);
  }

  // TRUE while the layout reads the document's text.
  BOOL HasText() const { return Layout.Text != nullptr; }

  int KillFocusAnchor = 0;
  int KillFocusCaret = 0;
  CViewTextLayout Layout;
  int Vertical = 0;
  int Direction = 0;
  int WrapMode = 2;
  int LineStartMargin = 0;
  int LineEndMargin = 0;
  int NotDisplayVaryCode = 0;
  int ShowParagraphMarks = 0;
  int RowGap = 0;
  CScrollBar* ScrollBarCtrl = nullptr;  // a sibling bar standing in for the window's own
  POINT ScrollPos{0, 0};  // x: pixels along the lines; y: the first displayed line
  int MaxCodeWidth = 0;
  int LineHeight = 0;
  int LineAscent = 0;
  SIZE ClientSize{0, 0};
  SIZE TextAreaSize{0, 0};  // along, across the lines
  SIZE LineBoxSize{0, 0};   // maximum line extent, line pitch
  CVkPos Anchor;
  CVkPos Caret;
  int GoalExtent = -1;
  CLineDibCache LineBitmaps;
  CLayoutParams LayoutParams;
  POINT LastClickPoint{0, 0};
  CKeyComposer Composer;
  int IsDragSource = 0;
  COLORREF BackgroundColor = RGB(255, 255, 255);
  CBrush BackgroundBrush;
};
