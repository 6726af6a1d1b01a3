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
  virtual void RecalcLayoutRect();
  virtual void LoadFrameSettings() {}
  virtual int ColumnToExtent(const CVkPos& pos);
  virtual void ExtentToColumn(CVkPos* out, int line, int extent);
  // Whole lines in the text area, at least 1.
  int VisibleLineCount() const;
  // LineHeight + RowGap; a pitch of 0 counts as 1.
  int LinePitch() const;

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
