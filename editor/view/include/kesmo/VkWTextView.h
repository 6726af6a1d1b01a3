#pragma once
// The text view: the window that shows one text document and follows its
// edits.  It owns its layout (with the screen fonts) and the parameter block
// every relayout and measurement of it uses.
//
// Painting, the caret, scrolling and the line-bitmap cache come later; their
// steps here only record that they ran (`Steps`), so that callers can be
// checked for what they asked.
#include <string>
#include <vector>

#include "kesmo/FontManager.h"
#include "kesmo/VkPos.h"
#include "kesmo/VkWTextDoc.h"
#include "platform/document.h"

class CVkWTextView : public CView, public CVkWTextDocViewSink {
  DECLARE_DYNCREATE(CVkWTextView)

 public:
  CVkWTextView();
  ~CVkWTextView() override;

  CVkWTextDoc* GetDocument() const;
  // Points the layout at the document's text, sets up the fonts and lays
  // out every line; the selection becomes (0, 0).
  void OnInitialUpdate() override;

  // ---- The document's notifications ----
  // Relays out the edited region (or, for a notification that does not fit
  // the layout, everything) and refreshes the changed lines.  Null pointers
  // count as 0.  1 when the layout followed the edit; 0 when the view has no
  // text yet.
  int OnTextReplaced(int position, int removed, int now, int* before, int* after) override;
  virtual int OnTextDeleted(int position, int count, int* before, int* after);
  virtual int OnTextInserted(int position, int count, int* before, int* after);
  void GetSelOffsets(int* anchor, int* caret) override;
  void SetSelOffsets(int anchor, int caret) override;
  virtual void SetSel(const CVkPos& anchor, const CVkPos& caret, BOOL keepGoal, HWND keepOff);

  // ---- Display settings; any non-zero flag counts as 1 ----
  virtual void SetProStyle(int vertical, int direction);
  // Modes 0-2; another mode is refused and the current one kept.
  virtual void SetProTextWrap(int mode);
  virtual void SetProNotDisplayVaryCode(int hide);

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
  // LineHeight + RowGap; a pitch of 0 counts as 1.
  int LinePitch() const;
  // Width and height of a line's bitmap: the text area along the line (and
  // one chunk more in wrap mode 0, so that a line scrolled along is in it)
  // by one pitch.
  SIZE LineBitmapSize() const;
  // The rectangle cut to the text area's extent from the client origin.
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

  // ---- Caret, keys and scrolling ----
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

  // What the steps of later parts were asked (one text a call).
  void RecordStep(const std::string& step) { Steps.push_back(step); }
  std::vector<std::string> Steps;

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
  CLayoutParams LayoutParams;
};
